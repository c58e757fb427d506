// Offsets and constraints read from the parse's events as they come, while they keep the
// common form; each event is kept until the value ends.
#include "common_form.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit.h"

// A state machine that takes one JSON value event by event. Each event call looks at state_,
// refuses what does not fit there, and otherwise records the event on tape_ and moves to the next
// state, while the values gather in offset_, moves_ and constraints_. A begin call must come
// first, since it resets all of these; the take calls hand the result over once the state is Done.
// A refused event is not added to the tape, which still holds just the events taken before it.
void CommonForm::begin(State start)
{
    state_ = start;
    // Only the count goes back to zero: the old entries stay in tape_, and take() reuses them with
    // their string storage.
    taken_ = 0;
    seen_ = side_seen_ = 0;
    offset_ = CommonOffset();
    moves_.clear();
    constraints_.clear();
}

void CommonForm::begin_offset()
{
    begin(State::OffsetStart);
}

void CommonForm::begin_constraints()
{
    begin(State::ListStart);
}

// Keeps the event of the given type (its text or numbers are filled in by the caller) and
// moves on to next.
bool CommonForm::take(SaxEvent::Type type, State next)
{
    if (taken_ == tape_.size())
        tape_.emplace_back();
    // A reused entry still has its former text and numbers, so only the fields that belong to its
    // new type mean anything.
    tape_[taken_++].type = type;
    state_ = next;
    return true;
}

// The same for a key or a string, with its text.
bool CommonForm::take_text(SaxEvent::Type type, State next, const std::string &text)
{
    take(type, next);
    tape_[taken_ - 1].text = text;
    return true;
}

// A key of the object being read, given once.
bool CommonForm::first_key(unsigned &seen, unsigned bit, State next, const std::string &k)
{
    // A repeated key is refused rather than replacing the first value: after "from" seen_ is 1,
    // and a second "from" finds 1 & 1 set.
    if (seen & bit)
        return false;
    seen |= bit;
    return take_text(SaxEvent::Key, next, k);
}

bool CommonForm::open(bool array)
{
    SaxEvent::Type type = array ? SaxEvent::OpenArray : SaxEvent::Open;
    switch (state_) {
    case State::OffsetStart:
        return !array && take(type, State::Offset);
    case State::MovesStart:
        return array && take(type, State::Moves);
    case State::Moves:
        return !array && take(type, State::MoveKey);
    case State::ListStart:
        return array && take(type, State::List);
    case State::List:
        if (array)
            return false;
        // Without this reset the second constraint of a list would find its "type" already given.
        // string() then fills the entry added here through constraints_.back().
        seen_ = 0;
        constraints_.emplace_back();
        return take(type, State::Constraint);
    case State::SideStart:
        // seen_ is left alone: it holds the keys of the constraint around this side, needed again
        // once the side closes.
        side_seen_ = 0;
        return !array && take(type, State::Side);
    case State::PathStart:
        return array && take(type, State::Path);
    default:
        return false;
    }
}

bool CommonForm::close()
{
    switch (state_) {
    case State::Offset:
        // Bit 1 is "from", which an offset must have; "moves" may be missing.
        return (seen_ & 1) && take(SaxEvent::Close, State::Done);
    case State::Moves:
        return take(SaxEvent::Close, State::Offset);
    // A move closes only after its number, and no key is taken in this state, so {} and an object
    // with two kinds both leave the common form.
    case State::MoveEnd:
        return take(SaxEvent::Close, State::Moves);
    case State::List:
        return take(SaxEvent::Close, State::Done);
    case State::Constraint:
        // 7 is 1 + 2 + 4: "type", "component_csys" and "assembly_csys" were all given, in whatever
        // order.
        return seen_ == 7 && take(SaxEvent::Close, State::List);
    case State::Side:
        return (side_seen_ & 1) && take(SaxEvent::Close, State::Constraint);
    case State::Path:
        return take(SaxEvent::Close, State::Side);
    default:
        return false;
    }
}

bool CommonForm::key(const std::string &k)
{
    switch (state_) {
    case State::Offset:
        if (k == "from")
            return first_key(seen_, 1, State::From, k);
        return k == "moves" && first_key(seen_, 2, State::MovesStart, k);
    case State::MoveKey:
        for (int kind = 0; kind < move_kind_count; ++kind)
            if (k == move_names[kind]) {
                // Held until number() pairs it with the value that follows.
                kind_ = static_cast<MoveKind>(kind);
                return take_text(SaxEvent::Key, State::MoveValue, k);
            }
        return false;
    case State::Constraint:
        if (k == "type")
            return first_key(seen_, 1, State::Type, k);
        if (k == "component_csys")
            return first_key(seen_, 2, State::ComponentCsys, k);
        return k == "assembly_csys" && first_key(seen_, 4, State::SideStart, k);
    case State::Side:
        if (k == "csys")
            return first_key(side_seen_, 1, State::Csys, k);
        return k == "path" && first_key(side_seen_, 2, State::PathStart, k);
    default:
        return false;
    }
}

bool CommonForm::string(const std::string &s)
{
    std::string *into = nullptr;
    // A path step keeps this default, so further steps may follow until the array closes.
    State next = state_;
    switch (state_) {
    case State::From:
        into = &offset_.from;
        next = State::Offset;
        break;
    case State::Type:
        if (s != "csys")
            return false;
        next = State::Constraint;
        break;
    case State::ComponentCsys:
        into = &constraints_.back().component_csys;
        next = State::Constraint;
        break;
    case State::Csys:
        into = &constraints_.back().csys;
        next = State::Side;
        break;
    case State::Path: {
        // The NULs count the steps: after "A" and "B" the text is "A\0B\0" and the count 2. A step
        // with a NUL inside would read as two.
        std::string &path = constraints_.back().path;
        if (s.find('\0') != std::string::npos ||
            std::count(path.begin(), path.end(), '\0') == PRO_MAX_ASSEMBLY_LEVEL)
            return false;
        path += s;
        path += '\0';
        break;
    }
    default:
        return false;
    }
    if (into)
        *into = s;
    return take_text(SaxEvent::String, next, s);
}

bool CommonForm::number(SaxEvent::Type type, long long integer, double value)
{
    double v = type == SaxEvent::Integer ? static_cast<double>(integer) : value;
    if (state_ != State::MoveValue || !std::isfinite(v))
        return false;
    moves_.push_back({kind_, v});
    take(type, State::MoveEnd);
    // The tape keeps the integer itself beside the double: 9007199254740993 would come back from a
    // double as 9007199254740992.
    tape_[taken_ - 1].integer = integer;
    tape_[taken_ - 1].number = value;
    return true;
}

CommonOffset CommonForm::take_offset()
{
    // Copied, not moved, so that moves_ keeps its room for the next offset.
    offset_.moves.assign(moves_.begin(), moves_.end());
    return std::move(offset_);
}

CommonConstraint CommonForm::take_constraint()
{
    // There must be exactly one constraint: an empty list has no front(), and clear() would drop
    // any others.
    CommonConstraint c = std::move(constraints_.front());
    constraints_.clear();
    return c;
}

std::vector<CommonConstraint> CommonForm::take_constraints()
{
    return std::move(constraints_);
}

// Offsets and constraints read from the parse's events as they come (placing_read.h).
#include "placing_read.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "toolkit.h"

namespace {

const char *const one_move = "one move (e.g. {\"rotate_x\": 30}) is expected";
const char *const a_string = "a string is expected";
const char *const long_path = "an array of at most 25 components is expected";

// Each object's own keys, by the bit they are given in its frame; a move's are its kinds.
const char *const own_keys[][8] = {
    {"from", "moves", nullptr, nullptr, nullptr, nullptr, nullptr, "resolved"},   // Offset
    {},                                                                           // Moves
    {"move_x", "move_y", "move_z", "rotate_x", "rotate_y", "rotate_z", nullptr, nullptr},
    {},   // Constraints
    {"type", "component_csys", "assembly_csys", nullptr, nullptr, nullptr, nullptr,
     "resolved"},                                                                // Constraint
    {"csys", "path", nullptr, nullptr, nullptr, nullptr, nullptr, "resolved"},   // Side
};

// The length goes before the bytes, so a step may hold any character and needs no separator. A
// 300-byte step is preceded by AC 02: the low seven bits, 44, with the high bit set because more
// follows, then 300 >> 7 = 2.
void append_step(std::string &path, const std::string &step)
{
    for (std::size_t n = step.size();; n >>= 7) {   // the length, 7 bits a byte, low bits first
        path += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
        // Tested after a byte is written, so an empty step still leaves its single zero byte and
        // is counted as a step.
        if (n <= 0x7F)
            break;
    }
    path += step;
}

}   // namespace

// The reverse of append_step. `at` must stand on the first length byte of a step, inside path,
// since nothing here checks the end; a caller walks the steps from 0 until `at` reaches
// path.size().
std::string path_step(const std::string &path, std::size_t &at)
{
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        unsigned char c = static_cast<unsigned char>(path[at++]);
        n |= static_cast<std::size_t>(c & 0x7F) << shift;
        if (!(c & 0x80))
            break;
    }
    std::string step = path.substr(at, n);
    at += n;
    return step;
}

// The frames keep their memory, as only depth_ goes back to 0. move_ and constraint_ are not reset
// here because child_role starts them afresh for each element, and refusal_ means something only
// after key() has returned false.
void PlacingReader::begin(Role start)
{
    start_ = start;
    depth_ = 0;
    offset_ = ReadOffset();
    constraints_.clear();
    problem_.reset();
}

// At least one constraint must have been read, as front() of an empty list is undefined. Any
// beyond the first are dropped by the clear, which keeps the list's capacity.
ReadConstraint PlacingReader::take_constraint()
{
    ReadConstraint c = std::move(constraints_.front());
    constraints_.clear();
    return c;
}

void PlacingReader::push(Role role, bool array)
{
    // Growing frames_ can move every frame, so a Frame reference obtained before a push must not
    // be used after it.
    if (depth_ == frames_.size())
        frames_.emplace_back();
    // A reused frame still holds what its last user left, so the state that later code reads is
    // set anew here; clearing others keeps its room.
    Frame &f = frames_[depth_++];
    f.role = role;
    f.array = array;
    f.index = 0;
    f.seen = 0;
    f.slot = -1;
    f.others.clear();
}

// A value of the open array has ended: the next element.
void PlacingReader::after_value()
{
    // With depth_ at 0 the value itself has just ended, and in an object the next key moves the
    // slot, so only arrays count.
    if (depth_ > 0 && top().array)
        ++top().index;
}

// Kept when it comes before every problem found so far.
void PlacingReader::note(Place place, std::string where, std::string why)
{
    // Of two problems at the same place the first found stays. For {"moves": 5, "from": 3} the
    // problem of "moves" (stage 4) is found first, then replaced by that of "from" (stage 2).
    if (!problem_ || place < problem_->place)
        problem_.reset(new Problem{place, std::move(where), std::move(why)});
}

// Where the innermost open object or array stands within the value: ".moves[2]".
std::string PlacingReader::inside() const
{
    std::string where;
    // The innermost frame is left out: each outer frame tells where its child stands, and the last
    // has no open child. For a key repeated in the third move, the offset's slot gives ".moves"
    // and the array's index "[2]".
    for (std::size_t i = 0; i + 1 < depth_; ++i) {
        const Frame &f = frames_[i];
        if (f.array)
            where += "[" + std::to_string(f.index) + "]";
        else
            where += "." + (f.slot >= 0 ? std::string(own_keys[static_cast<int>(f.role)][f.slot])
                                        : f.others.back());
    }
    return where;
}

// Holds only while a constraints array is read, when frames_[0] is that array.
std::string PlacingReader::constraint_at() const
{
    return "[" + std::to_string(frames_[0].index) + "]";
}

// Holds only while an offset is read: frames_[0] is the offset and frames_[1] its array of moves.
std::string PlacingReader::move_at() const
{
    return ".moves[" + std::to_string(frames_[1].index) + "]";
}

std::string PlacingReader::path_at() const
{
    return constraint_at() + ".assembly_csys.path";
}

// Skip lets the events of the wrong value pass without further problems, while key() still refuses
// a key given twice inside it.
PlacingReader::Role PlacingReader::wrong(Place place, const char *where, const char *why)
{
    note(place, where, why);
    return Role::Skip;
}

// A problem of the constraint being read, at `where` within it.
PlacingReader::Role PlacingReader::wrong_in_constraint(int at_stage, const char *where,
                                                       const char *why)
{
    note({frames_[0].index, at_stage}, constraint_at() + where, why);
    return Role::Skip;
}

bool PlacingReader::open(bool array)
{
    if (depth_ == 0) {   // the value itself
        Role role = start_;
        // Constraints must open as an array, an offset as an object. The empty Place sorts before
        // or level with every other, so no later problem can displace this one.
        if (array != (start_ == Role::Constraints))
            role = wrong({}, "", array ? "an object is expected" : "an array is expected");
        push(role, array);
        return true;
    }
    // The role is worked out first, while top() is still the parent.
    Role role = child_role(array);
    push(role, array);
    return true;
}

// What an array or object inside the open one is.
PlacingReader::Role PlacingReader::child_role(bool array)
{
    // other() also calls this with array false for some plain values, just for the problem it
    // notes; no frame is pushed then.
    const Frame &f = top();
    switch (f.role) {
    case Role::Offset:
        if (f.slot == 0)
            return wrong({0, stage::from_text}, ".from", a_string);
        if (f.slot == 1)
            return array ? Role::Moves
                         : wrong({0, stage::moves_array}, ".moves", "an array is expected");
        // "resolved" or an unknown key; the latter is reported when the object closes.
        return Role::Skip;
    case Role::Moves:
        move_ = MoveRead();
        // The element becomes Skip, so close_move does not run for it and the problem has to be
        // noted here.
        if (array)
            note({0, stage::each_move, f.index}, move_at(), one_move);
        return array ? Role::Skip : Role::Move;
    case Role::Move:
        // Only the first key's value matters, as close_move refuses a move of several keys
        // whatever they hold.
        if (move_.keys == 1)
            move_.number = false;
        return Role::Skip;
    case Role::Constraints:
        // An entry is added even for a wrong element, here and in other(), so the list has one
        // entry per element and back() is the constraint being read.
        constraints_.emplace_back();
        constraint_ = ConstraintRead();
        return array ? wrong_in_constraint(stage::keys, "", "an object is expected")
                     : Role::Constraint;
    case Role::Constraint:
        // Only recorded: close_constraint judges the type once, whether it is missing, wrong or no
        // text.
        if (f.slot == 0)
            constraint_.type = TypeGiven::NotText;
        if (f.slot == 1)
            return wrong_in_constraint(stage::component_text, ".component_csys", a_string);
        if (f.slot == 2)
            return array ? wrong_in_constraint(stage::side_keys, ".assembly_csys",
                                               "an object is expected")
                         : Role::Side;
        return Role::Skip;
    case Role::Side:
        if (f.slot == 0)
            return wrong_in_constraint(stage::csys_text, ".assembly_csys.csys", a_string);
        if (f.slot == 1)
            return array ? Role::Path
                         : wrong_in_constraint(stage::path_array, ".assembly_csys.path", long_path);
        return Role::Skip;
    case Role::Path:
        // The step is not added to the path, so the path is complete only when no problem was
        // noted.
        note({frames_[0].index, stage::each_step, f.index, 0},
             path_at() + "[" + std::to_string(f.index) + "]", a_string);
        return Role::Skip;
    default:
        return Role::Skip;
    }
}

// Missing and unknown keys can be told only now that the object is complete. Everything is noted
// before the frame is popped, while the indexes in frames_ still point at the element that is
// ending.
void PlacingReader::close()
{
    assert(depth_ > 0);
    const Frame &f = top();
    switch (f.role) {
    case Role::Offset:
        unknown_keys(f, {0, stage::offset_keys}, "");
        // Bit 0 is "from". It is set by the key alone, so a "from" of the wrong kind is reported
        // as such and not as missing.
        if (!(f.seen & 1))
            note({0, stage::from_given}, "", "\"from\" is missing");
        break;
    case Role::Move:
        close_move();
        break;
    case Role::Constraint:
        close_constraint(f);
        break;
    case Role::Side:
        unknown_keys(f, {frames_[0].index, stage::side_keys}, constraint_at() + ".assembly_csys");
        if (!(f.seen & 1))
            note({frames_[0].index, stage::csys_given}, constraint_at() + ".assembly_csys",
                 "\"csys\" is missing");
        break;
    case Role::Path:
        // At the end the index equals the number of elements, wrong ones included. The limit is
        // also spelled out as 25 in long_path, so the two must change together.
        if (f.index > PRO_MAX_ASSEMBLY_LEVEL)
            note({frames_[0].index, stage::path_array}, path_at(), long_path);
        break;
    default:
        break;
    }
    // after_value must see the parent on top, as it is the parent's index that moves on.
    --depth_;
    after_value();
}

// The first key of the object's keys not its own, in the order of their texts, is unknown.
void PlacingReader::unknown_keys(const Frame &f, Place place, const std::string &where)
{
    // The smallest text makes the message independent of the order the keys were written in.
    // others itself stays unsorted because inside() takes its back() as the last key.
    if (!f.others.empty())
        note(place, where,
             "unknown key \"" + *std::min_element(f.others.begin(), f.others.end()) + "\"");
}

// A move is an object of one key, a move's kind, whose value is a finite number.
void PlacingReader::close_move()
{
    // The last number of each place orders the checks within one move. A kind is the key's bit in
    // own_keys, so that row, move_names and MoveKind must keep the same order: "rotate_x" is 3 in
    // each.
    std::size_t k = frames_[1].index;
    if (move_.keys != 1)
        note({0, stage::each_move, k, 0}, move_at(), one_move);
    else if (move_.kind < 0)
        note({0, stage::each_move, k, 1}, move_at(), "unknown move \"" + move_.first + "\"");
    else if (!move_.number || !std::isfinite(move_.value))
        note({0, stage::each_move, k, 2}, move_at() + "." + move_names[move_.kind],
             move_.number ? "the number is not finite" : "a number is expected");
    else
        offset_.moves.push_back({static_cast<MoveKind>(move_.kind), move_.value});
}

void PlacingReader::close_constraint(const Frame &f)
{
    // The checks below are independent; note() keeps whichever comes first in the order of the
    // stages.
    std::size_t k = frames_[0].index;
    std::string at = constraint_at();
    unknown_keys(f, {k, stage::keys}, at);
    if (constraint_.type == TypeGiven::NotText)
        note({k, stage::type}, at + ".type", a_string);
    else if (constraint_.type != TypeGiven::Csys)
        note({k, stage::type}, at, "\"type\": \"csys\" is expected");
    // Bit 1 is "component_csys" and bit 2 "assembly_csys". With only "type" and "component_csys"
    // given, seen is 1 | 2 = 3, and 3 & 4 is 0, so the problem is noted.
    if (!(f.seen & 2) || !(f.seen & 4))
        note({k, stage::sides_given}, at, "\"component_csys\" and \"assembly_csys\" are needed");
}

int PlacingReader::own_key(Role role, const std::string &k) const
{
    // These roles have no keys of their own, and Path and Skip lie past the last row of own_keys,
    // so they must return before the table is indexed.
    if (role == Role::Skip || role == Role::Moves || role == Role::Constraints ||
        role == Role::Path)
        return -1;
    const char *const *names = own_keys[static_cast<int>(role)];
    for (int bit = 0; bit < 8; ++bit)
        if (names[bit] && names[bit][0] == k[0] && k == names[bit])
            return bit;
    return -1;
}

// Returns false only for a repeated key, in skipped objects too, where every key goes to others.
// The reader is then left in the middle of the value until the next begin.
bool PlacingReader::key(const std::string &k)
{
    Frame &f = top();
    assert(!f.array);
    int bit = own_key(f.role, k);
    // A second "from" finds bit 0 of seen already set; a key not the object's own is searched for
    // by its text.
    bool twice = bit >= 0 ? (f.seen >> bit & 1) != 0
                          : std::find(f.others.begin(), f.others.end(), k) != f.others.end();
    if (twice) {
        refusal_ = Problem{Place(), inside(), "the key \"" + k + "\" is given twice"};
        return false;
    }
    if (bit >= 0)
        f.seen |= 1u << bit;
    else
        f.others.push_back(k);
    // A slot of -1 goes with the key just added to others, which is what inside() relies on.
    f.slot = bit;
    // Every key of a move is counted, but only the first is remembered. Keys of an object nested
    // in the move are not counted, as its frame is a Skip.
    if (f.role == Role::Move && ++move_.keys == 1) {
        move_.kind = bit;
        if (bit < 0)
            move_.first = k;
    }
    return true;
}

// Needs an open array or object, as do number() and other(), since top() reads the frame below
// depth_. A text that is not wanted goes to other(), which calls after_value itself; returning
// there keeps the index from moving twice.
void PlacingReader::string(const std::string &s)
{
    Frame &f = top();
    if (f.role == Role::Offset && f.slot == 0)
        offset_.from = s;
    else if (f.role == Role::Constraint && f.slot == 0)
        constraint_.type = s == "csys" ? TypeGiven::Csys : TypeGiven::Other;
    else if (f.role == Role::Constraint && f.slot == 1)
        constraints_.back().component_csys = s;
    else if (f.role == Role::Side && f.slot == 0)
        constraints_.back().csys = s;
    else if (f.role == Role::Path)
        append_step(constraints_.back().path, s);
    else
        return other();
    after_value();
}

void PlacingReader::number(double v)
{
    Frame &f = top();
    if (f.role != Role::Move)
        return other();
    if (move_.keys == 1) {
        move_.number = true;
        move_.value = v;
    }
    after_value();
}

// A value that is no text (or a text where none is wanted), no object and no array.
void PlacingReader::other()
{
    const Frame &f = top();
    switch (f.role) {
    case Role::Offset:
        // Called for the problem it notes; the role it returns is not used.
        if (f.slot == 0 || f.slot == 1)
            child_role(false);
        break;
    case Role::Moves:
        note({0, stage::each_move, f.index}, move_at(), one_move);
        break;
    case Role::Move:
        if (move_.keys == 1)
            move_.number = false;
        break;
    case Role::Constraints:
        // constraint_ needs no reset, as no Constraint frame opens for this element and
        // close_constraint will not read it.
        constraints_.emplace_back();
        wrong_in_constraint(stage::keys, "", "an object is expected");
        break;
    case Role::Constraint:
        // Not left to child_role: with array false it would take the value for an object, return
        // Side and note nothing.
        if (f.slot == 2)
            wrong_in_constraint(stage::side_keys, ".assembly_csys", "an object is expected");
        else if (f.slot == 0 || f.slot == 1)
            child_role(false);
        break;
    case Role::Side:
    case Role::Path:
        if (f.role == Role::Path || f.slot == 0 || f.slot == 1)
            child_role(false);
        break;
    default:
        break;
    }
    after_value();
}

// Offsets and constraints in the form nearly every scene writes them, read straight from the
// JSON library's SAX events into a compact form: the references as written, the moves read.
// The events taken are kept, so that a value which leaves that form anywhere can be handed on
// whole, from its first event, to the reader that takes any form with every check.
#ifndef STANDIN_COMMON_FORM_H
#define STANDIN_COMMON_FORM_H

#include <cstddef>
#include <string>
#include <vector>

#include "geometry.h"

// {"from": NAME, "moves": [{KIND: NUMBER}...]} ("moves" optional)
struct CommonOffset {
    std::string from;
    std::vector<Move> moves;
};

// {"type": "csys", "component_csys": NAME, "assembly_csys": {"path": [NAME...], "csys":
// NAME}} ("path" optional, at most 25 long), in an array of them. The path's steps are kept
// one after another in one text, each ended by a NUL (a step that holds a NUL leaves the
// common form): a constraint of the usual short names allocates nothing of its own.
struct CommonConstraint {
    std::string component_csys;
    std::string path;
    std::string csys;
};

// One event of the parse as it came: a number with its whole value when it has one.
struct SaxEvent {
    enum Type { Open, OpenArray, Close, Key, String, Integer, Float } type = Open;
    long long integer = 0;
    double number = 0;
    std::string text;
};

// Reads one offset or one constraints array. Each call is the next event of the value: true
// when it is taken, false when the value leaves the common form there (that event is not
// taken; the events taken so far are events()).
class CommonForm {
public:
    void begin_offset();
    void begin_constraints();

    bool open(bool array);
    bool close();
    bool key(const std::string &k);
    bool string(const std::string &s);
    bool number(SaxEvent::Type type, long long integer, double value);

    bool done() const { return state_ == State::Done; }
    SaxEvent *events() { return tape_.data(); }   // a replay may take their texts
    std::size_t event_count() const { return taken_; }

    CommonOffset take_offset();
    // The constraints read. One alone, as nearly always, is taken by itself, so the list keeps
    // its room for the next value.
    std::size_t constraint_count() const { return constraints_.size(); }
    CommonConstraint take_constraint();
    std::vector<CommonConstraint> take_constraints();

private:
    enum class State {
        OffsetStart, Offset, From, MovesStart, Moves, MoveKey, MoveValue, MoveEnd,
        ListStart, List, Constraint, Type, ComponentCsys, SideStart, Side, Csys, PathStart, Path,
        Done
    };

    State state_ = State::Done;
    unsigned seen_ = 0;        // keys given in the object being read (one bit each)
    unsigned side_seen_ = 0;   // keys given in the assembly side being read
    MoveKind kind_ = MoveKind::MoveX;
    CommonOffset offset_;
    std::vector<Move> moves_;   // reused from one offset to the next
    std::vector<CommonConstraint> constraints_;
    std::vector<SaxEvent> tape_;   // reused: the first taken_ are this value's
    std::size_t taken_ = 0;

    void begin(State start);
    bool take(SaxEvent::Type type, State next);
    bool take_text(SaxEvent::Type type, State next, const std::string &text);
    bool first_key(unsigned &seen, unsigned bit, State next, const std::string &k);
};

#endif

// Offsets and constraints (what places a csys or a component) read from the JSON library's SAX
// events as they come: the one reader of their grammar, whatever form they are written in.
// What is read keeps what the references need (the references as written, the moves read);
// what is wrong with the value is kept too, as the first problem in the order the link step
// checks the value (Place), since its references can only be checked once every feature is
// known and a reference that does not resolve is refused before a problem found later in that
// order. Only a key given twice is refused at once, as everywhere in a scene.
//
//   offset:      {"from": NAME, "moves": [{KIND: NUMBER}...]}   ("moves" optional)
//   constraints: [{"type": "csys", "component_csys": NAME,
//                  "assembly_csys": {"path": [NAME...], "csys": NAME}}...]   ("path" optional,
//                  at most 25 long)
// "resolved", which a save writes, may stand in any of their objects but a move.
#ifndef STANDIN_PLACING_READ_H
#define STANDIN_PLACING_READ_H

#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "geometry.h"

struct ReadOffset {
    std::string from;
    std::vector<Move> moves;
};

// The path's steps are kept one after another in one text, each after its length (path_step
// reads them back): a constraint of the usual short names allocates nothing of its own.
struct ReadConstraint {
    std::string component_csys;
    std::string path;
    std::string csys;
};
// The step of path at `at` (a byte offset), and at moved on to the next.
std::string path_step(const std::string &path, std::size_t &at);

// A place in the order the link step checks an offset or constraints: the constraint (0 for an
// offset), the check within it (a Stage), the path step or move, and the check within that.
struct Place {
    std::size_t item = 0;
    int stage = 0;
    std::size_t step = 0;
    int sub = 0;
    bool operator<(const Place &o) const
    {
        return std::tie(item, stage, step, sub) < std::tie(o.item, o.stage, o.step, o.sub);
    }
};

// The checks in their order. An offset: its keys, "from" given, "from" a text, the reference
// "from" (Link), "moves" an array, then each move (sub: one key, a move's, a number). A
// constraint: its keys, its type, both sides given, "component_csys" a text, that reference
// (Link), the assembly side's keys, its "csys" given, its "path", each step of the path (sub: a
// text, then the reference), its "csys" a text, that reference (Link).
namespace stage {
const int offset_keys = 0, from_given = 1, from_text = 2, from_link = 3, moves_array = 4,
          each_move = 5;
const int keys = 0, type = 1, sides_given = 2, component_text = 3, component_link = 4,
          side_keys = 5, csys_given = 6, path_array = 7, each_step = 8, csys_text = 9,
          csys_link = 10;
}   // namespace stage

// What is wrong with a value read: where within it (".moves[2]", "[0].assembly_csys"), why.
struct Problem {
    Place place;
    std::string where, why;
};

// Reads one offset or one constraints array. Each call is the next event of the value; false
// when the value is refused at once (a key given twice: refusal() says where within the value
// and why). The value has ended once done().
class PlacingReader {
public:
    void begin_offset() { begin(Role::Offset); }
    void begin_constraints() { begin(Role::Constraints); }

    bool open(bool array);
    void close();
    bool key(const std::string &k);
    void string(const std::string &s);
    void number(double v);
    void other();   // true, false or null
    bool done() const { return depth_ == 0; }
    const Problem &refusal() const { return refusal_; }

    ReadOffset take_offset() { return std::move(offset_); }
    // The constraints read. One alone, as nearly always, is taken by itself, so the list keeps
    // its room for the next value.
    std::size_t constraint_count() const { return constraints_.size(); }
    ReadConstraint take_constraint();
    std::vector<ReadConstraint> take_constraints() { return std::move(constraints_); }
    // The first problem in the order of the checks, or null.
    std::unique_ptr<Problem> take_problem() { return std::move(problem_); }

private:
    // What an open array or object of the value is; Skip: one whose content does not matter
    // (beyond its keys given once).
    enum class Role : unsigned char {
        Offset,
        Moves,
        Move,
        Constraints,
        Constraint,
        Side,
        Path,
        Skip
    };
    enum class TypeGiven : unsigned char { None, Csys, Other, NotText };

    struct Frame {
        Role role = Role::Skip;
        bool array = false;
        std::size_t index = 0;             // an array: the element being read
        unsigned seen = 0;                 // an object: its own keys given, a bit each
        int slot = -1;                     // an object: the bit of the last key; -1 another key
        std::string key;                   // an object: the last key
        std::vector<std::string> others;   // an object: the keys not its own
    };

    // The move being read: its keys, the first one's kind (-1: not a move's), its number.
    struct MoveRead {
        int keys = 0, kind = -1;
        std::string first;
        bool number = false;
        double value = 0;
    };
    // The constraint being read: its type; whether a problem was found inside it.
    struct ConstraintRead {
        TypeGiven type = TypeGiven::None;
    };

    Role start_ = Role::Offset;
    std::vector<Frame> frames_;   // reused: the first depth_ are open
    std::size_t depth_ = 0;
    ReadOffset offset_;
    std::vector<ReadConstraint> constraints_;
    MoveRead move_;
    ConstraintRead constraint_;
    std::unique_ptr<Problem> problem_;
    Problem refusal_;

    void begin(Role start);
    Frame &top() { return frames_[depth_ - 1]; }
    void push(Role role, bool array);
    void after_value();
    Role child_role(bool array);
    Role wrong(Place place, const char *where, const char *why);
    Role wrong_in_constraint(int stage, const char *where, const char *why);
    void note(Place place, std::string where, std::string why);
    std::string inside() const;
    std::string constraint_at() const;
    std::string move_at() const;
    std::string path_at() const;
    int own_key(Role role, const std::string &k) const;
    void close_move();
    void close_constraint(const Frame &f);
    void unknown_keys(const Frame &f, Place place, const std::string &where);
};

#endif

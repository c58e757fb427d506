// The reader of scene files (scene_read.cpp): the JSON library's SAX events routed as they
// come, over a table of the scene's keys (SceneReader::keys_), to the model builder; what waits
// for every feature to be known goes to SceneLinks (scene_link.h). The keys' handlers and what
// an object's end checks are in scene_load.cpp, with the load itself.
#ifndef STANDIN_SCENE_READER_H
#define STANDIN_SCENE_READER_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "scene_link.h"

namespace scene_file {

// What a frame of the reader is: the scene's objects and arrays, an offset or constraints (read
// by PlacingReader), a value taken whole as a small document.
enum class Kind { Top, Scene, Models, Model, Features, Feature, Position, Axis, Placing, Document };
const int kind_count = static_cast<int>(Kind::Document) + 1;

// What a key's value is.
enum class Takes {
    Text,          // a string, handed to the row's handler
    Id,            // a positive whole number
    List,          // an array, its elements read in a frame of the row's kind
    Object,        // an object, read in a frame of the row's kind
    Axis,          // three numbers, into the row's axis
    Whole,         // an object taken whole and handed to the row's handler as it ends
    Offset,        // an object, read by PlacingReader and linked at the end
    Constraints,   // an array, the same
};

// The types of feature a key of a feature may stand in.
const unsigned csys_type = 1, component_type = 2, other_type = 4, any_type = 7;

class SceneReader;

// One key of the scene: the object it may stand in, what its value is, what a value of another
// kind is told; in a feature, the types of feature that may have it; whether its object is
// refused without it; the frame its value is read in (List, Object), its axis (Axis), and
// what takes its value (Text, Whole).
struct KeyRow {
    Kind in;
    const char *name;
    Takes takes;
    const char *refusal;
    unsigned feature_types;
    bool needed;
    Kind frame;
    int axis;
    bool (SceneReader::*text)(std::string &);
    bool (SceneReader::*whole)(json &);
};

const unsigned resolved_bit = 1u << 31;   // "resolved", which a save writes, in any object

// Where a frame's keys begin and end in the table.
struct KeySpan {
    const KeyRow *begin = nullptr, *end = nullptr;
};

// The SAX events of a scene, turned into models as they come. Each open array or object is a
// frame on a stack; the frame says what its values are, and where it is for messages. A key's
// row in the table (keys_) says what its value is and what takes it. The offsets and
// constraints of features are read as they come (one frame for the whole value, PlacingReader)
// and wait for every feature to be known; boxes, shapes and the values of keys passed over
// ("resolved") are taken whole as small documents, the last dropped.
//
// A refusal ends the parse: the handler records it (status()) and answers false.
class SceneReader : public nlohmann::json_sax<json> {
public:
    explicit SceneReader(SceneLinks &links) : links_(links), next_(links.next) {}

    // Why the parse was ended; ok when it was not.
    const Status &status() const { return failure_; }
    // After a successful parse: the checks that need the whole scene.
    Status finish() { return links_.finish(has_current_ ? &current_ : nullptr); }

    // JSON syntax: the library's message after "invalid JSON "; a number out of range has no
    // place in it, so its byte offset is kept for the caller to tell line and column.
    std::string syntax_error;
    long long out_of_range_at = -1;

    bool parse_error(std::size_t position, const std::string &token,
                     const json::exception &e) override;

    bool null() override { return scalar(Scalar::Null); }
    bool boolean(bool) override { return scalar(Scalar::Boolean); }
    bool number_integer(number_integer_t v) override
    {
        integer_ = v;
        return on_number(static_cast<double>(v), Scalar::Integer);
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        // 2^63 or more: a number as any other, kept as the double it is; no place that wants
        // a whole number takes it
        if (v > static_cast<number_unsigned_t>(LLONG_MAX))
            return on_number(static_cast<double>(v), Scalar::Float);
        integer_ = static_cast<long long>(v);
        return on_number(static_cast<double>(v), Scalar::Integer);
    }
    bool number_float(number_float_t v, const string_t &) override
    {
        return on_number(v, Scalar::Float);
    }
    bool string(string_t &v) override
    {
        string_ = &v;
        return scalar(Scalar::String);
    }
    bool binary(binary_t &) override { return scalar(Scalar::Null); }

    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t &k) override;

private:
    enum class Scalar { Null, Boolean, Integer, Float, String };

    static const KeyRow keys_[];
    static const std::size_t key_count_;

    struct Frame {
        explicit Frame(Kind k) : kind(k) {}
        Kind kind;
        const KeyRow *row = nullptr;   // an object's key being read (null: "resolved")
        std::size_t index = 0;         // an array's next element
        unsigned seen = 0;             // an object's keys given so far: a bit per row
        // Axis: the numbers so far, and the first element that is not a number
        Vec3 *axis = nullptr;
        long bad = -1;
    };

    // The value a Document frame takes whole (never more than one at a time: what is inside it
    // goes to it, not to frames of its own), its open arrays and objects, and their keys.
    struct Whole {
        json document;
        std::vector<json *> documents;
        std::vector<std::string> document_keys;
        std::function<bool(json &)> done;
    };

    // The feature being read, and what is left to check when its object ends.
    struct FeatureRead {
        std::string type;
        bool has_type = false;
    };

    // The model being read and its features' ids.
    struct ModelRead {
        bool has_name = false, has_type = false;
        long first_component = -1;   // a part may hold none
    };

    SceneLinks &links_;
    ModelState &next_;
    std::vector<Frame> frames_;
    Whole whole_;
    PlacingReader placing_;   // the offset or constraints being read
    FeatureRead feature_;
    ModelRead model_;
    Vec3 axes_[3];
    std::string current_;
    bool has_current_ = false;
    long long integer_ = 0;
    string_t *string_ = nullptr;
    Status failure_;

    static KeySpan span_of(Kind in);
    static const KeyRow *find_key(Kind in, const std::string &k);
    static bool keyed(Kind kind)
    {
        return kind == Kind::Scene || kind == Kind::Model || kind == Kind::Feature ||
               kind == Kind::Position;
    }
    static bool listed(Kind kind)
    {
        return kind == Kind::Models || kind == Kind::Features || kind == Kind::Axis;
    }
    static unsigned bit_of(const KeyRow *row) { return row ? 1u << (row - keys_) : resolved_bit; }
    static std::string twice(const std::string &key)
    {
        return "the key \"" + key + "\" is given twice";
    }

    std::string where_of(std::size_t n) const;
    static std::string document_where(const Whole &f);
    std::string object_where() const
    {
        return frames_.size() == 2 ? "the scene" : where_of(frames_.size());
    }
    std::string value_where() const;

    std::size_t model_at() const { return next_.models.size() - 1; }
    std::size_t feature_at() const { return next_.models.back().features.size() - 1; }
    Model &model() { return next_.models.back(); }
    Feature &feature() { return model().features.back(); }

    // Records the refusal; false, for the handler to answer.
    bool refuse(const std::string &where, const std::string &why);
    bool check(Status status);

    bool take_whole(bool array, std::function<bool(json &)> done);
    json *add_to_document(json value);
    bool open(bool array);
    bool open_element(bool array);
    bool open_value(Frame &top, bool array);
    bool end_placing();
    bool close();
    bool close_frame(Frame &top);
    bool after_value();
    bool on_number(double v, Scalar kind);
    bool on_id(const KeyRow &row);
    bool scalar(Scalar kind, double v = 0);
    void document_scalar(Scalar kind, double v);
    bool scalar_value(const Frame &top, Scalar kind);
    void placing_scalar(Scalar kind, double v);

    // what the keys' rows call
    bool take_current(std::string &s);
    bool take_model_name(std::string &s);
    bool take_model_type(std::string &s);
    bool take_feature_type(std::string &s);
    bool take_feature_name(std::string &s);
    bool take_status(std::string &s);
    bool take_placed_model(std::string &s);
    bool take_box(json &j);
    bool take_shape(json &j);
    bool take_colours(json &j);

    bool needed_keys(const Frame &top);
    bool end_position();
    bool end_feature();
    bool end_csys(const Frame &top);
    bool end_component(const Frame &top);
    bool forbid_keys(const Frame &top, unsigned type);
    bool end_model();
};

}   // namespace scene_file

#endif

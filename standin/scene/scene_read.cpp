// Reading scene files: the JSON library's SAX events routed as they come, over a table of the
// scene's keys, to the model builder, so no document of the scene is ever held (scene_reader.h).
#include "scene_reader.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cmath>

namespace scene_file {

// The scene's keys. A new key is a row here (and its handler, when it takes a text or a whole
// value); the rows of one object stay together, in the order its refusals name them.
const KeyRow SceneReader::keys_[] = {
    // clang-format off
    // in            name           takes               refusal
    //   feature types   needed  frame            axis  text handler                whole handler
    {Kind::Scene,    "current",     Takes::Text,        "a string is expected",
         any_type,       false,  Kind::Top,       0,    &SceneReader::take_current, nullptr},
    {Kind::Scene,    "models",      Takes::List,        "an array is expected",
         any_type,       true,   Kind::Models,    0,    nullptr,                    nullptr},
    {Kind::Model,    "name",        Takes::Text,        "a string is expected",
         any_type,       false,  Kind::Top,       0,    &SceneReader::take_model_name, nullptr},
    {Kind::Model,    "type",        Takes::Text,        "a string is expected",
         any_type,       false,  Kind::Top,       0,    &SceneReader::take_model_type, nullptr},
    {Kind::Model,    "features",    Takes::List,        "an array is expected",
         any_type,       false,  Kind::Features,  0,    nullptr,                    nullptr},
    {Kind::Model,    "box",         Takes::Whole,       "an object is expected",
         any_type,       false,  Kind::Top,       0,    nullptr,
                                                                    &SceneReader::take_box},
    {Kind::Model,    "shape",       Takes::Whole,       "an object is expected",
         any_type,       false,  Kind::Top,       0,    nullptr,
                                                                    &SceneReader::take_shape},
    {Kind::Model,    "colours",     Takes::Whole,       "an object is expected",
         any_type,       false,  Kind::Top,       0,    nullptr,
                                                                    &SceneReader::take_colours},
    {Kind::Feature,  "type",        Takes::Text,        "a string is expected",
         any_type,       false,  Kind::Top,       0,    &SceneReader::take_feature_type,
                                                                                    nullptr},
    {Kind::Feature,  "id",          Takes::Id,          "a positive whole number is expected",
         any_type,       false,  Kind::Top,       0,    nullptr,                    nullptr},
    {Kind::Feature,  "name",        Takes::Text,        "a string is expected",
         any_type,       false,  Kind::Top,       0,    &SceneReader::take_feature_name,
                                                                                    nullptr},
    {Kind::Feature,  "status",      Takes::Text,        "a string is expected",
         any_type,       false,  Kind::Top,       0,    &SceneReader::take_status,  nullptr},
    {Kind::Feature,  "position",    Takes::Object,      "an object is expected",
         csys_type | component_type, false, Kind::Position, 0, nullptr,         nullptr},
    {Kind::Feature,  "offset",      Takes::Offset,      "an object is expected",
         csys_type,      false,  Kind::Top,       0,    nullptr,                    nullptr},
    {Kind::Feature,  "model",       Takes::Text,        "a string is expected",
         component_type, false,  Kind::Top,       0,    &SceneReader::take_placed_model,
                                                                                    nullptr},
    {Kind::Feature,  "constraints", Takes::Constraints, "an array is expected",
         component_type, false,  Kind::Top,       0,    nullptr,                    nullptr},
    {Kind::Position, "origin",      Takes::Axis,        "three numbers are expected",
         any_type,       true,   Kind::Top,       0,    nullptr,                    nullptr},
    {Kind::Position, "x_axis",      Takes::Axis,        "three numbers are expected",
         any_type,       true,   Kind::Top,       1,    nullptr,                    nullptr},
    {Kind::Position, "y_axis",      Takes::Axis,        "three numbers are expected",
         any_type,       true,   Kind::Top,       2,    nullptr,                    nullptr},
    // clang-format on
};
// Counted from the table, so a new row needs no change here.
const std::size_t SceneReader::key_count_ = sizeof keys_ / sizeof keys_[0];

// The rows of the keys of an object of kind `in`, found once.
KeySpan SceneReader::span_of(Kind in)
{
    // Frame::seen marks the keys met, one bit for each row of the whole table. The 19 rows fit; a
    // table of 31 or more must not compile, as its bits would run out.
    static_assert(sizeof keys_ / sizeof(KeyRow) < 31, "a bit per key, and resolved_bit");
    // Built on the first call and then just indexed. A kind with no rows keeps an empty span, over
    // which the callers' loops do nothing.
    static const std::array<KeySpan, kind_count> spans = [] {
        std::array<KeySpan, kind_count> s{};
        for (const KeyRow *row = keys_; row != keys_ + key_count_; ++row) {
            KeySpan &span = s[static_cast<int>(row->in)];
            // A span is just a first and a last row: if another object's row stood between two
            // rows of this one, it would fall inside the span and its key would be accepted here.
            // The model's rows, 2 to 7 of the table, give begin at 2 and end at 8.
            assert(!span.begin || span.end == row);   // the rows of one object stay together
            if (!span.begin)
                span.begin = row;
            span.end = row + 1;
        }
        return s;
    }();
    return spans[static_cast<int>(in)];
}

// The row of key k in an object of kind `in`, or null.
const KeyRow *SceneReader::find_key(Kind in, const std::string &k)
{
    KeySpan span = span_of(in);
    // An empty key is fine: k[0] is then the terminating zero, which begins no name in the table.
    for (const KeyRow *row = span.begin; row != span.end; ++row)
        if (row->name[0] == k[0] && k == row->name)   // first letters first
            return row;
    return nullptr;
}

// The parser calls this for text it cannot read; the scene's own refusals go through failure_
// instead. load_from uses syntax_error when the reader's status is ok but the parse failed.
bool SceneReader::parse_error(std::size_t position, const std::string &token,
                              const json::exception &e)
{
    std::string what = e.what();
    syntax_error = what.substr(what.find("] ") + 2);
    if (syntax_error.rfind("parse error ", 0) == 0)
        syntax_error.erase(0, 12);
    // A number out of range comes with no line or column in its message, so the offset where its
    // token starts is kept for place_at to count from. With position 20 and a token of 5
    // characters that is 15, column 16 of a one-line text. The min keeps the unsigned subtraction
    // from wrapping.
    if (e.id == 406)
        out_of_range_at = static_cast<long long>(position - std::min(position, token.size()));
    return false;
}

// The false goes back through the handlers to the parser, which stops there, so the first refusal
// is the one reported.
bool SceneReader::refuse(const std::string &where, const std::string &why)
{
    failure_ = refusal(where, why);
    return false;
}

// For a Status that already says where it happened: it is kept as it is and turned into the
// parser's go on or stop.
bool SceneReader::check(Status status)
{
    if (status.is_ok())
        return true;
    failure_ = std::move(status);
    return false;
}

bool SceneReader::key(string_t &k)
{
    Frame &top = frames_.back();
    // The placing reader knows the path only within its own value, so the path down to that value
    // is put before it.
    if (top.kind == Kind::Placing)
        return placing_.key(k) ||
               refuse(where_of(frames_.size()) + placing_.refusal().where, placing_.refusal().why);
    if (top.kind == Kind::Document) {
        json &object = *whole_.documents.back();
        // Checked here because storing the value later would silently overwrite the first one. The
        // key is just noted now; add_to_document uses it when the value arrives.
        if (object.contains(k))
            return refuse(where_of(frames_.size()) + document_where(whole_), twice(k));
        whole_.document_keys.back() = k;
        return true;
    }
    assert(keyed(top.kind));   // keys come only in objects, and these are the scene's
    const KeyRow *row = find_key(top.kind, k);
    // "resolved" is taken in each of the scene's objects and its value dropped. It has no row, so
    // a null top.row stands for it from here on, and bit_of(null) gives it a bit of its own.
    if (!row && k != "resolved")
        return refuse(object_where(), "unknown key \"" + k + "\"");
    if (top.seen & bit_of(row))
        return refuse(object_where(), twice(k));
    // These bits are read again when the object ends, by needed_keys, forbid_keys and the checks
    // of keys that exclude each other.
    top.seen |= bit_of(row);
    top.row = row;
    return true;
}

// Where frame n-1 stands: "models[2].features[3].position"; the scene itself "the scene".
std::string SceneReader::where_of(std::size_t n) const
{
    std::string where;
    // frames_[0] is Kind::Top and frames_[1] the scene, neither of which adds a step; each later
    // frame is named by its parent's index or key. With Scene, Models, Model, Features, Feature
    // and Position open, n is 7 and the steps are "models", "[2]", ".features", "[3]",
    // ".position".
    for (std::size_t i = 2; i < n; ++i) {
        const Frame &parent = frames_[i - 1];
        if (listed(parent.kind))
            where += "[" + std::to_string(parent.index) + "]";
        else
            where += (where.empty() ? "" : ".") +
                     std::string(parent.row ? parent.row->name : "resolved");
    }
    return where;
}

// Inside a document: the path from its root to its innermost open value.
std::string SceneReader::document_where(const Whole &f)
{
    std::string where;
    // The innermost value adds no step of its own. An open child is already stored in its parent,
    // so in an array it is the last element, hence size() - 1: the third element of "a" gives
    // ".a[2]".
    for (std::size_t i = 0; i + 1 < f.documents.size(); ++i) {
        if (f.documents[i]->is_array())
            where += "[" + std::to_string(f.documents[i]->size() - 1) + "]";
        else
            where += "." + f.document_keys[i];
    }
    return where;
}

// Where the value being read stands.
std::string SceneReader::value_where() const
{
    const Frame &top = frames_.back();
    std::string where = where_of(frames_.size());
    // where_of stops at the top frame, so the element or key being read is added here: the second
    // number of an x_axis ends in ".x_axis[1]".
    if (listed(top.kind))
        return where + "[" + std::to_string(top.index) + "]";
    assert(keyed(top.kind));
    return where + (where.empty() ? "" : ".") + std::string(top.row ? top.row->name : "resolved");
}

// A value taken whole: a document frame, done(document) when it closes.
bool SceneReader::take_whole(bool array, std::function<bool(json &)> done)
{
    assert(whole_.documents.empty());   // one document at a time
    frames_.emplace_back(Kind::Document);
    whole_.document = array ? json::array() : json::object();
    // documents holds pointers to the open values, outermost first, with document_keys in step
    // with it: both are pushed and popped together.
    whole_.documents.push_back(&whole_.document);
    whole_.document_keys.emplace_back();
    whole_.done = std::move(done);
    return true;
}

// A value inside a document.
json *SceneReader::add_to_document(json value)
{
    // The pointer returned stays good while the child is open: a parent gains no further element
    // until that child has closed, so its storage does not move under it.
    json &parent = *whole_.documents.back();
    if (parent.is_array()) {
        parent.push_back(std::move(value));
        return &parent.back();
    }
    return &(parent[whole_.document_keys.back()] = std::move(value));
}

bool SceneReader::open(bool array)
{
    // Top stays at the bottom for the whole parse, so an empty stack means that nothing has been
    // read yet.
    if (frames_.empty()) {   // the document: the scene object
        frames_.emplace_back(Kind::Top);
        if (array)
            return refuse("the scene", "an object is expected");
        frames_.emplace_back(Kind::Scene);
        return true;
    }
    Frame &top = frames_.back();
    if (top.kind == Kind::Placing)
        return placing_.open(array);
    if (top.kind == Kind::Document) {
        // The child is put into its parent first and filled in place, so closing it has nothing to
        // move.
        json *inner = add_to_document(array ? json::array() : json::object());
        whole_.documents.push_back(inner);
        whole_.document_keys.emplace_back();
        return true;
    }
    return keyed(top.kind) ? open_value(top, array) : open_element(array);
}

// An array or object as an element of the scene's arrays.
bool SceneReader::open_element(bool array)
{
    Frame &top = frames_.back();
    assert(listed(top.kind));
    if (top.kind == Kind::Axis) {
        // Noted, not refused, so that the axis is read to its end and a wrong count is reported
        // first: [1, [2], 3, 4] is refused for its four elements, not for element 1. The nested
        // value is read and dropped.
        if (top.bad < 0)
            top.bad = static_cast<long>(top.index);
        return take_whole(array, [](json &) { return true; });
    }
    if (array)
        return refuse(value_where(), "an object is expected");
    if (top.kind == Kind::Models) {
        links_.build.add_model();
        // Cleared for each model: a first_component or has_type left from the model before would
        // mislead end_component and end_model.
        model_ = ModelRead();
        frames_.emplace_back(Kind::Model);
    } else {
        links_.build.add_feature(model_at());
        // Cleared likewise, or a feature without a "type" would pass with the one before's.
        feature_ = FeatureRead();
        frames_.emplace_back(Kind::Feature);
    }
    return true;
}

// An array or object as the value of the key being read.
bool SceneReader::open_value(Frame &top, bool array)
{
    const KeyRow *row = top.row;
    if (!row)   // "resolved"
        return take_whole(array, [](json &) { return true; });
    switch (row->takes) {
    case Takes::List:
    case Takes::Object:
        // One test for both: a List must open as an array, an Object must not.
        if (array != (row->takes == Takes::List))
            return refuse(value_where(), row->refusal);
        frames_.emplace_back(row->frame);
        return true;
    case Takes::Axis:
        if (!array)
            return refuse(value_where(), row->refusal);
        frames_.emplace_back(Kind::Axis);
        // The numbers go straight into axes_, which positions share. Old values cannot slip
        // through: all three keys are needed, and an axis without exactly three numbers is
        // refused.
        frames_.back().axis = &axes_[row->axis];
        return true;
    case Takes::Whole:
        // The row is captured, not the frame: it lives in the static table and is still there when
        // the value closes.
        return take_whole(array, [this, row](json &j) { return (this->*row->whole)(j); });
    case Takes::Offset:
    case Takes::Constraints:
        // The placing reader must be started before it gets the opening bracket. Whether an array
        // or an object opened is not checked here but passed on to it.
        if (row->takes == Takes::Offset)
            placing_.begin_offset();
        else
            placing_.begin_constraints();
        frames_.emplace_back(Kind::Placing);
        return placing_.open(array);
    default:   // a text or an id
        return refuse(value_where(), row->refusal);
    }
}

// The offset or constraints read have ended: they wait for every feature to be known.
bool SceneReader::end_placing()
{
    // Popped first, so that the feature's frame, whose row tells offset from constraints, is on
    // top.
    frames_.pop_back();
    assert(keyed(frames_.back().kind) && frames_.back().row);
    Pending &p = links_.pending.emplace_back();
    p.model = model_at();
    p.feature = feature_at();
    // A problem in the value does not stop the parse: it waits with the value, and
    // SceneLinks::link reports whichever comes first, this or a reference that does not resolve.
    p.problem = placing_.take_problem();
    if (frames_.back().row->takes == Takes::Offset)
        p.value = placing_.take_offset();
    else if (placing_.constraint_count() == 1)
        p.value = placing_.take_constraint();
    else
        p.value = placing_.take_constraints();
    return after_value();
}

bool SceneReader::close()
{
    Frame &top = frames_.back();
    if (top.kind == Kind::Placing) {
        placing_.close();
        return placing_.done() ? end_placing() : true;
    }
    if (top.kind == Kind::Document) {
        whole_.documents.pop_back();
        whole_.document_keys.pop_back();
        // An inner value has ended, and its parent already holds it.
        if (!whole_.documents.empty())
            return true;
        // The document and its handler are taken out and the frame popped before the call, because
        // the handler asks value_where(), which needs the frame of the key on top, not the
        // document's.
        std::function<bool(json &)> done = std::move(whole_.done);
        json document = std::move(whole_.document);
        frames_.pop_back();
        return done(document) && after_value();
    }
    // Run with the frame still on the stack, since the end_ checks read frames_.back() and name
    // the object by it; then its parent moves on.
    if (!close_frame(top))
        return false;
    frames_.pop_back();
    return after_value();
}

bool SceneReader::close_frame(Frame &top)
{
    switch (top.kind) {
    case Kind::Scene:
        return needed_keys(top);
    case Kind::Model:
        return end_model();
    case Kind::Features:
        // Waits for the array's end, when the ids the scene gives have all been passed to give_id.
        return check(links_.build.number_features(model_at()));
    case Kind::Feature:
        return end_feature();
    case Kind::Position:
        return end_position();
    case Kind::Axis:
        // index has moved past each element, good or bad, so here it is the count.
        if (top.index != 3)
            return refuse(where_of(frames_.size()), "three numbers are expected");
        if (top.bad >= 0)
            return refuse(where_of(frames_.size()) + "[" + std::to_string(top.bad) + "]",
                          "a number is expected");
        return true;
    default:
        return true;
    }
}

// A value of the frame below has ended: an array moves on to its next element.
bool SceneReader::after_value()
{
    if (frames_.empty())
        return true;
    Frame &top = frames_.back();
    // An object needs nothing here: its next key() sets the row.
    if (listed(top.kind))
        ++top.index;
    return true;
}

bool SceneReader::on_number(double v, Scalar kind)
{
    if (!frames_.empty() && frames_.back().kind == Kind::Axis) {
        Frame &top = frames_.back();
        assert(top.axis);
        // Further numbers are counted but not stored, as the axis has room for three; close_frame
        // then refuses the count.
        if (top.index < 3)
            (*top.axis)[top.index] = v;
        // After an earlier bad element this one is passed over, and the axis is refused at its
        // end.
        if (!std::isfinite(v) && top.bad < 0)
            return refuse(value_where(), "the number is not finite");
        return after_value();
    }
    if (!frames_.empty() && frames_.back().kind == Kind::Feature && frames_.back().row &&
        frames_.back().row->takes == Takes::Id) {
        // 5.0 is refused as an id: the library reads it as a floating number, not an integer.
        if (kind != Scalar::Integer)
            return refuse(value_where(), frames_.back().row->refusal);
        return on_id(*frames_.back().row);
    }
    return scalar(kind, v);
}

// A feature's id, the whole number just read.
bool SceneReader::on_id(const KeyRow &row)
{
    // Tested on the wide integer_ before it is narrowed to int, which could otherwise turn a large
    // id into another valid one.
    if (integer_ <= 0 || integer_ > INT_MAX)
        return refuse(value_where(), row.refusal);
    int id = static_cast<int>(integer_);
    if (!links_.build.give_id(model_at(), feature_at(), id))
        return refuse(value_where(), "a second feature with id " + std::to_string(id));
    return after_value();
}

bool SceneReader::scalar(Scalar kind, double v)
{
    if (frames_.empty()) {
        frames_.emplace_back(Kind::Top);
        return refuse("the scene", "an object is expected");
    }
    Frame &top = frames_.back();
    if (top.kind == Kind::Placing) {
        // Nothing is refused here, whatever the value: the placing reader keeps the problem for
        // end_placing to take.
        placing_scalar(kind, v);
        return true;
    }
    if (top.kind == Kind::Document) {
        document_scalar(kind, v);
        return true;
    }
    if (top.kind == Kind::Models || top.kind == Kind::Features)
        return refuse(value_where(), "an object is expected");
    // Numbers of an axis were dealt with in on_number, so whatever arrives here for one is of the
    // wrong kind.
    if (top.kind == Kind::Axis && top.bad < 0)
        top.bad = static_cast<long>(top.index);
    if (keyed(top.kind) && !scalar_value(top, kind))
        return false;
    return after_value();
}

void SceneReader::document_scalar(Scalar kind, double v)
{
    // Starts as null, which is why the Null case has nothing to set.
    json value;
    switch (kind) {
    case Scalar::Null:
        break;
    case Scalar::Boolean:
        value = true;
        break;
    case Scalar::Integer:
        // Taken from integer_, not v: a double would round whole numbers past 2^53,
        // 9007199254740993 to 9007199254740992.
        value = integer_;
        break;
    case Scalar::Float:
        value = v;
        break;
    case Scalar::String:
        value = std::move(*string_);
        break;
    }
    add_to_document(std::move(value));
}

// A string, number, true, false or null as the value of the key being read.
bool SceneReader::scalar_value(const Frame &top, Scalar kind)
{
    const KeyRow *row = top.row;
    if (!row)   // "resolved"
        return true;
    // The handler gets the parser's own string and may move its text out, so it is not to be read
    // afterwards.
    if (row->takes == Takes::Text && kind == Scalar::String)
        return (this->*row->text)(*string_);
    if (row->takes == Takes::Whole)   // named as the whole value's refusals name it
        return refuse(value_where(), std::string(row->refusal) + " (the " + row->name + " of " +
                                         model().name + ")");
    return refuse(value_where(), row->refusal);
}

// A string, number, true, false or null inside an offset or constraints.
void SceneReader::placing_scalar(Scalar kind, double v)
{
    // Whole numbers come through v as well, so an offset or constraint sees 5 and 5.0 alike.
    if (kind == Scalar::String)
        placing_.string(*string_);
    else if (kind == Scalar::Integer || kind == Scalar::Float)
        placing_.number(v);
    else
        placing_.other();
}

}   // namespace scene_file

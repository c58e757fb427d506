// Writing JSON text: numbers, strings and the commas between values, appended to a text that
// is handed on in pieces as it grows. The one writer of saved scenes and of the 3D page's data,
// in two dialects that keep each file's text as it has always been:
//   Scene: numbers and escapes as the JSON library dumps them, so a scene saved feature by
//          feature reads the same as one the library would dump whole;
//   Page:  the shortest digits that read back ("1" for one), and every control character and
//          < > & escaped as \u00XX, so that the text cannot end the page's script element.
#ifndef STANDIN_JSON_WRITER_H
#define STANDIN_JSON_WRITER_H

#include <cstdio>
#include <string>
#include <vector>

#include "api.h"

enum class JsonDialect { Scene, Page };

// Appends v (finite) as the library dumps it: digits that read back as v, in plain notation
// when the decimal point falls from 4 places after the first digit to 15 places into the number
// (a whole number gets ".0"), otherwise as "d.ddde+XX" with at least two exponent digits.
STANDIN_API void append_json_number(std::string &out, double v);
// Appends v in the dialect's form.
STANDIN_API void append_json_number(std::string &out, double v, JsonDialect dialect);
// Appends v with at most `digits` significant digits, trailing zeros dropped.
STANDIN_API void append_json_digits(std::string &out, double v, int digits);
// Appends s (UTF-8) quoted and escaped in the dialect's form.
STANDIN_API void append_json_string(std::string &out, const std::string &s, JsonDialect dialect);

// Values appended one after another; a comma goes before each but the first in its object or
// array, also across a piece handed on. Two ways to write: the structural calls (begin and end
// an object or an array, key, value), which keep the nesting and the commas and assert that
// each call stands where JSON allows it (a value in an object after its key, a key only in an
// object, an end only of what is open); or text pieces (raw, string, number) that the caller
// places, as the saver does for its own layout.
class STANDIN_API JsonWriter {
public:
    explicit JsonWriter(JsonDialect dialect) : dialect_(dialect) {}

    std::string text;   // what is not handed on yet

    JsonDialect dialect() const { return dialect_; }
    void raw(const char *s) { text += s; }
    void raw(const std::string &s) { text += s; }
    void string(const std::string &s) { append_json_string(text, s, dialect_); }
    void number(double v) { append_json_number(text, v, dialect_); }
    void number(long long v) { text += std::to_string(v); }
    void number(int v) { number(static_cast<long long>(v)); }
    void number(std::size_t v) { text += std::to_string(v); }
    // A value shown to a person: ten significant digits, enough and half the bytes.
    void shown(double v) { append_json_digits(text, v, 10); }

    // ---- structural calls ----
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // "name": in the object open (name is a plain key); its value comes next.
    void key(const char *name);
    void value(const std::string &s);
    void value(const char *s) { value(std::string(s)); }
    void value(double v);
    void value(long long v);
    void value(int v) { value(static_cast<long long>(v)); }
    void value(std::size_t v);
    void value(bool v);
    void null();
    // A number shown to a person (shown()), as a value.
    void shown_value(double v);
    // Whether every object and array begun has ended.
    bool closed() const { return open_.empty(); }

    // Hands the text to write (which answers false on a failure) and starts it afresh.
    template <class Write>
    bool hand_on(Write write)
    {
        bool ok = write(text);
        if (!text.empty())
            handed_last_ = text.back();
        text.clear();
        return ok;
    }
    // Writes the text to out and starts it afresh; false on a write error.
    bool flush(std::FILE *out);

private:
    // A comma unless the value is the first in its object or array.
    void comma();
    // Before a value: asserts that one may stand here, and writes its comma.
    void before_value();

    JsonDialect dialect_;
    char handed_last_ = 0;
    std::vector<char> open_;   // '{' or '[' for each object and array open, innermost last
    bool keyed_ = false;       // a member's key is written and its value not yet
};

#endif

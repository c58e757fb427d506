// Writing JSON text. The library's numbers come from its own shortest-digits search, which now
// and then gives one digit more than the shortest (std::to_chars gives "-1182729817.409217"
// where the library writes "-1182729817.4092169", about one double in a thousand drawn at
// random); both read back exactly, but saved scenes keep the library's text, so this is the one
// place that reaches the library's number writer directly.
// Why not a public way: std::to_chars would change those digits in saved scenes (none of the
// numbers in the repository's scene fixtures, but about 1 in 1,000 of the doubles a session
// computes), and the public json(v).dump() gives the same digits but makes a string per number,
// about 1.6 times the cost of this call in the saver's busiest loop. The writer's tests hold
// this call to the public dump, so a library that changed it fails there, never silently.
#include "json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

void append_json_number(std::string &out, double v)
{
    assert(std::isfinite(v));
    char buffer[64];
    char *end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}

void append_json_number(std::string &out, double v, JsonDialect dialect)
{
    if (dialect == JsonDialect::Scene) {
        append_json_number(out, v);
        return;
    }
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void append_json_digits(std::string &out, double v, int digits)
{
    char buffer[32];
    out.append(
        buffer,
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits).ptr);
}

namespace {

// Whether byte c is written as it is in the dialect.
bool plain(unsigned char c, JsonDialect dialect)
{
    if (c < 0x20 || c == '"' || c == '\\')
        return false;
    return dialect == JsonDialect::Scene || (c != '<' && c != '>' && c != '&');
}

// The library's short escapes for the control characters that have one; 0 for the others.
char short_escape(unsigned char c)
{
    switch (c) {
    case '\b':
        return 'b';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\f':
        return 'f';
    case '\r':
        return 'r';
    default:
        return 0;
    }
}

}   // namespace

void append_json_string(std::string &out, const std::string &s, JsonDialect dialect)
{
    out += '"';
    std::size_t run = 0;   // the start of the bytes not yet appended, all plain
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (plain(c, dialect))
            continue;
        out.append(s, run, i - run);
        run = i + 1;
        char letter = dialect == JsonDialect::Scene ? short_escape(c) : 0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (letter) {
            out += '\\';
            out += letter;
        } else {
            static const char hex[] = "0123456789abcdef";
            char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escape, sizeof escape);
        }
    }
    out.append(s, run, s.size() - run);
    out += '"';
}

void JsonWriter::comma()
{
    char last = text.empty() ? handed_last_ : text.back();
    if (last && last != '{' && last != '[')
        text += ',';
}


bool JsonWriter::flush(std::FILE *out)
{
    return hand_on([out](const std::string &piece) {
        return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    });
}

void JsonWriter::before_value()
{
    if (!open_.empty() && open_.back() == '{') {
        assert(keyed_ && "a value in an object follows its key");
        keyed_ = false;
        return;
    }
    assert((!open_.empty() || (text.empty() && !handed_last_)) && "one value at the top");
    comma();
}

void JsonWriter::begin_object()
{
    before_value();
    open_.push_back('{');
    text += '{';
}

void JsonWriter::end_object()
{
    assert(!open_.empty() && open_.back() == '{' && !keyed_ && "an end of the object open");
    open_.pop_back();
    text += '}';
}

void JsonWriter::begin_array()
{
    before_value();
    open_.push_back('[');
    text += '[';
}

void JsonWriter::end_array()
{
    assert(!open_.empty() && open_.back() == '[' && "an end of the array open");
    open_.pop_back();
    text += ']';
}

void JsonWriter::key(const char *name)
{
    assert(!open_.empty() && open_.back() == '{' && !keyed_ && "a key in an object");
    comma();
    text += '"';
    text += name;
    text += "\":";
    keyed_ = true;
}

void JsonWriter::value(const std::string &s)
{
    before_value();
    string(s);
}

void JsonWriter::value(double v)
{
    before_value();
    number(v);
}

void JsonWriter::value(long long v)
{
    before_value();
    number(v);
}

void JsonWriter::value(std::size_t v)
{
    before_value();
    number(v);
}

void JsonWriter::value(bool v)
{
    before_value();
    text += v ? "true" : "false";
}

void JsonWriter::null()
{
    before_value();
    text += "null";
}

void JsonWriter::shown_value(double v)
{
    before_value();
    shown(v);
}

// The one JSON writer of saved scenes and the page's data. The scene dialect's numbers and
// strings are the JSON library's own dump of the same value (the saver reaches its number writer
// directly): numbers at the edges of the plain notation, whole numbers, signs, the extremes, and
// random values across every exponent; strings with every kind of escape. The page dialect's
// escapes keep the text from ending a script element; commas fall right across pieces handed on.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "json_writer.h"

namespace {

// Holds the writer's free functions and its JsonWriter class to two yardsticks: the scene dialect
// to what nlohmann::json dumps for the same value, the page dialect to texts written out here. The
// append functions add to a string of the caller's, so ours and quoted wrap them to return a fresh
// text for one value. The later tests drive JsonWriter as a sequence of calls, first a valid one
// whose text is handed to a callback in pieces, then short invalid ones that have to end the
// process.
std::string ours(double v)
{
    std::string text;
    append_json_number(text, v);
    return text;
}

TEST(JsonNumber, EdgesOfEachNotationReadAsTheLibraryWritesThem)
{
    // The library turns from plain to exponent notation between 1e-4 and 9.99e-5 at the small end
    // and between 1e14 and 1e15 at the large end. 299.99999999999994 is the double just below 300,
    // so a writer that cuts digits would show 300 here.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             10.0,
                             123.456,
                             1e-4,
                             1.5e-4,
                             9.99e-5,
                             1e-5,
                             0.001,
                             1e14,
                             1e15,
                             1e16,
                             1.5e15,
                             123456789012345.0,
                             1234567890123456.0,
                             1e100,
                             -2.5e-300,
                             DBL_MAX,
                             DBL_MIN,
                             DBL_TRUE_MIN,
                             0.1 + 0.2,
                             1.0 / 3.0,
                             299.99999999999994,
                             45.0,
                             -90.0};
    // Texts are compared, not doubles: -0.0 equals 0.0 as a number, but its text has to keep the
    // sign.
    for (double v : values)
        EXPECT_EQ(ours(v), nlohmann::json(v).dump()) << "for " << v;
}

TEST(JsonNumber, RandomDoublesOfEveryMagnitudeReadAsTheLibraryWritesThem)
{
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 random(20261215);
    int differing = 0;
    for (int i = 0; i < 200000; ++i) {
        // Random bits spread evenly over the exponents; a uniform draw between two bounds would
        // give almost only values near the larger one's magnitude.
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // JSON has no number for infinity or NaN, so these patterns are passed over and slightly
        // fewer than 200000 values are compared.
        if (!std::isfinite(v))
            continue;
        // Half of them scaled into the range positions and boxes hold.
        if (i % 2)
            v = std::fmod(v, 1e4);
        std::string expected = nlohmann::json(v).dump();
        // The count rises only when the texts differ, and the first five are printed; the rest are
        // just counted, so a broken writer does not flood the log.
        if (ours(v) != expected && ++differing <= 5)
            ADD_FAILURE() << ours(v) << " != " << expected;
    }
    EXPECT_EQ(differing, 0);
}

std::string quoted(const std::string &s, JsonDialect dialect)
{
    std::string text;
    append_json_string(text, s, dialect);
    return text;
}

TEST(JsonString, SceneDialectEscapesAsTheLibraryDumps)
{
    // Holds 0x01 to 0x1f; the zero character has its own string below.
    std::string every_control;
    for (char c = 1; c < 0x20; ++c)
        every_control += c;
    // The string with the zero character is given its length, 6, because a plain literal would end
    // at "nul". The script text has to come out unescaped here, unlike in the page dialect.
    const std::string strings[] = {"",
                                   "PLANT",
                                   "a\"b\\c",
                                   "tab\there, line\nend\r",
                                   "\b\f\x01\x1f\x7f",
                                   std::string("nul\0in", 6),
                                   every_control,
                                   "</script> & <!--",
                                   "配置レイアウト",
                                   "mixed é \"ü\" \\ 部品"};
    for (const std::string &s : strings)
        EXPECT_EQ(quoted(s, JsonDialect::Scene), nlohmann::json(s).dump()) << "for " << s;
}

TEST(JsonString, PageDialectEscapesWhatCouldEndTheScriptElement)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"PLANT", "\"PLANT\""},
        {"</SCRIPT>", "\"\\u003c/SCRIPT\\u003e\""},
        {"a&b", "\"a\\u0026b\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {"line\nend\t\x1f", "\"line\\u000aend\\u0009\\u001f\""},
        {"部品\x7f", "\"部品\x7f\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoted(c.in, JsonDialect::Page), c.out) << "for " << c.in;
}

TEST(JsonNumber, PageDialectWritesTheShortestDigitsAndShownValuesTenDigits)
{
    // 1e6 shows the two notations apart: the page takes the shorter 1e+06, while ten significant
    // digits have room for 1000000. 123456789.125 has twelve digits, so its shown form is rounded
    // to 123456789.1.
    const struct {
        double v;
        const char *page, *shown;
    } cases[] = {
        {1.0, "1", "1"},
        {-0.5, "-0.5", "-0.5"},
        {1e6, "1e+06", "1000000"},
        {0.1 + 0.2, "0.30000000000000004", "0.3"},
        {1.0 / 3.0, "0.3333333333333333", "0.3333333333"},
        {123456789.125, "123456789.125", "123456789.1"},
        {-1.5e-7, "-1.5e-07", "-1.5e-07"},
    };
    for (const auto &c : cases) {
        std::string page, shown;
        append_json_number(page, c.v, JsonDialect::Page);
        append_json_digits(shown, c.v, 10);
        EXPECT_EQ(page, c.page) << "for " << c.v;
        EXPECT_EQ(shown, c.shown) << "for " << c.v;
    }
    // The same 1.0 is "1" in the page dialect.
    std::string scene;
    append_json_number(scene, 1.0, JsonDialect::Scene);
    EXPECT_EQ(scene, "1.0");
}

TEST(JsonWriter, CommasFallBetweenValuesAlsoAcrossPiecesHandedOn)
{
    std::string written;
    // Returning true tells the writer that the piece was taken.
    auto write = [&written](const std::string &piece) {
        written += piece;
        return true;
    };
    JsonWriter json(JsonDialect::Page);
    json.begin_object();
    json.key("a");
    json.begin_array();
    json.value(1);
    // The text so far ends in the array's 1. The 2 that follows still needs its comma, so the
    // writer has to know that a value came before even after its text has left.
    EXPECT_TRUE(json.hand_on(write));
    json.value(std::size_t{2});
    json.begin_array();
    json.end_array();
    json.begin_object();
    // Handed on just after an opening brace: the object has to close as {} with no comma.
    EXPECT_TRUE(json.hand_on(write));
    json.end_object();
    json.value(true);
    json.null();
    json.end_array();
    EXPECT_TRUE(json.hand_on(write));
    json.key("b");
    json.value("<");
    json.key("c");
    json.begin_object();
    json.key("d");
    json.shown_value(2.5);
    json.key("e");
    json.value(0.25);
    json.end_object();
    // Only the object under "c" has ended; the outermost one is still open.
    EXPECT_FALSE(json.closed());
    json.end_object();
    EXPECT_TRUE(json.closed());
    EXPECT_TRUE(json.hand_on(write));
    EXPECT_EQ(written, "{\"a\":[1,2,[],{},true,null],\"b\":\"\\u003c\",\"c\":{\"d\":2.5,\"e\":0.25}}");
    EXPECT_TRUE(json.text.empty());
    // Nothing is left to hand on, yet the callback's refusal still has to come back as false.
    EXPECT_FALSE(json.hand_on([](const std::string &) { return false; }));
}

// Each structural call that would make text other than JSON stops on its assertion (in a
// build that keeps assertions).
TEST(JsonWriterDeathTest, CallsOutOfTheirPlaceAreStopped)
{
#ifdef NDEBUG
    // With NDEBUG, assert expands to nothing, so the calls would run on and no case would die.
    GTEST_SKIP() << "assertions are off in this build";
#else
    const struct {
        const char *what;
        void (*calls)(JsonWriter &);
    } cases[] = {
        {"a value in an object without its key", [](JsonWriter &j) { j.begin_object(); j.value(1); }},
        {"a key outside an object", [](JsonWriter &j) { j.begin_array(); j.key("a"); }},
        {"a key at the top", [](JsonWriter &j) { j.key("a"); }},
        {"two keys in a row", [](JsonWriter &j) { j.begin_object(); j.key("a"); j.key("b"); }},
        {"an object ended after a key", [](JsonWriter &j) { j.begin_object(); j.key("a"); j.end_object(); }},
        {"an array ended as an object", [](JsonWriter &j) { j.begin_array(); j.end_object(); }},
        {"an object ended as an array", [](JsonWriter &j) { j.begin_object(); j.end_array(); }},
        {"an end with nothing open", [](JsonWriter &j) { j.end_array(); }},
        {"two values at the top", [](JsonWriter &j) { j.value(1); j.value(2); }},
    };
    // EXPECT_DEATH runs its block in a child process, so one stopped case does not end the others.
    // The empty pattern accepts whatever message the assertion prints.
    for (const auto &c : cases)
        EXPECT_DEATH(
            {
                JsonWriter json(JsonDialect::Page);
                c.calls(json);
            },
            "")
            << c.what;
#endif
}

}   // namespace

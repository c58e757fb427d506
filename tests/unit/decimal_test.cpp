// Counts and ids as written: plain decimal digits in range, and nothing else, wherever they
// are read (a pick path's "#ID" and "[k]", a scene's "#ID").
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "decimal.h"
#include "scene.h"

namespace {

TEST(Decimal, PlainDigitsInRangeOnly)
{
    struct {
        const char *text;
        long most;
        bool ok;
        long value;
    } cases[] = {
        {"1", 10, true, 1},
        {"10", 10, true, 10},
        {"07", 10, false, 0},
        {"11", 10, false, 0},
        {"0", 10, false, 0},
        {"", 10, false, 0},
        {"+2", 10, false, 0},
        {" 2", 10, false, 0},
        {"2 ", 10, false, 0},
        {"2x", 10, false, 0},
        {"-1", 10, false, 0},
        {"2147483647", INT_MAX, true, INT_MAX},
        {"2147483648", INT_MAX, false, 0},
        {"999999999999999999", INT_MAX, false, 0},
        {"9999999999999999999", LONG_MAX, false, 0},   // more digits than any id: not read at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        long value = -5;
        EXPECT_EQ(plain_decimal(c.text, c.most, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -5);
    }
}

// A scene's "#ID" reference: "#" and plain digits without a leading zero, 1 to 2147483647.
TEST(Decimal, SceneIdReferences)
{
    struct {
        const char *ref;
        bool ok;
    } cases[] = {
        {"#1", true}, {"#01", false}, {"#0", false}, {"#+1", false}, {"#2147483648", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ref);
        std::string json = std::string(R"({"models": [{"name": "P", "type": "part", "features": [
            {"type": "csys", "name": "CS0"},
            {"type": "csys", "name": "CS1", "offset": {"from": ")") +
                           c.ref + R"(", "moves": [{"move_x": 1}]}}]}]})";
        ModelState state;
        Status loaded = load_scene_text(state, json, "ids.json");
        const std::string &error = loaded.message();
        EXPECT_EQ(loaded.is_ok(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(
                error.find(std::string("\"") + c.ref + "\" is not \"#\" and an id of plain digits"),
                std::string::npos)
                << error;
        }
    }
}

}   // namespace

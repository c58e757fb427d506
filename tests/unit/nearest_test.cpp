// Names near a mistyped one: the edit distance in characters with ASCII case ignored, which names
// are near enough to offer, and the "did you mean" text.
#include <gtest/gtest.h>

#include "nearest.h"

namespace {

TEST(Nearest, EditDistanceCountsCharactersAndIgnoresAsciiCase)
{
    struct {
        const char *a, *b;
        std::size_t distance;
    } cases[] = {
        {"", "", 0},
        {"", "pick", 4},
        {"pick", "PICK", 0},   // ASCII case ignored
        {"pik", "pick", 1},    // a letter left out
        {"pcik", "pick", 2},   // two letters swapped: two edits
        {"--scen", "--scene", 1},
        {"拘束配置", "拘束配置.", 1},    // a Japanese name without its final dot
        {"拘束配置.", "一括配置.", 2},   // two characters, six bytes, apart
        {"ｓｃｅｎｅ", "scene", 5},      // full-width letters are other characters
        {"kitten", "sitting", 3},
        // what both begin and end with, overlapping or in other case, costs nothing
        {"abcXdef", "ABCYDEF", 1},
        {"aba", "aaba", 1},
        {"aaa", "aa", 1},
        {"ab", "ba", 2},
        {"a/BRACKT/b", "a/BRACKET/b", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(Nearest, OffersTheNearestWithinTwoEditsAndShorterThanTheWord)
{
    const std::vector<std::string> buttons = {"名前設定.", "四捨五入.", "拘束配置.", "一括配置.",
                                              "QUIT"};
    const std::vector<std::string> models = {"A1", "A2", "B", "MOTOR", "ROTOR"};
    struct {
        const char *typed;
        const std::vector<std::string> &names;
        std::vector<std::string> nearest;
    } cases[] = {
        {"拘束配置", buttons, {"拘束配置."}},
        {"quit", buttons, {"QUIT"}},    // differs in case alone
        {"QUIT", buttons, {}},          // a name as it stands: nothing to offer
        {"配置", buttons, {}},          // three edits from every button
        {"MOTER", models, {"MOTOR"}},   // one edit beats ROTOR's two
        {"MOTTOR", models, {"MOTOR"}},
        {"XOTOR", models, {"MOTOR", "ROTOR"}},   // ties, in the names' order
        {"A3", models, {"A1", "A2"}},            // a two-letter word: one edit at most
        {"C", models, {}},                       // a single letter offers nothing
        {"", models, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nearest_names(c.typed, c.names), c.nearest) << c.typed;
}

// A word past nearest_longest characters is no slip: nothing is offered, however near a name
// is; up to it a slip is found among names of any length.
TEST(Nearest, OffersNothingForAWordTooLongToBeASlip)
{
    for (std::size_t length : {nearest_longest - 1, nearest_longest + 1, std::size_t(1) << 20}) {
        SCOPED_TRACE(length);
        std::string typed = std::string(length, 'a') + "b";
        std::string near = std::string(length, 'a') + "c";
        std::vector<std::string> found = nearest_names(typed, {"ab", near, typed + "cde"});
        EXPECT_EQ(found, length < nearest_longest ? std::vector<std::string>{near}
                                                  : std::vector<std::string>{});
    }
    std::string japanese;   // three bytes a character: the limit counts characters
    for (std::size_t i = 0; i + 1 < nearest_longest; ++i)
        japanese += "配";
    EXPECT_EQ(nearest_names(japanese + "置", {japanese + "間"}),
              std::vector<std::string>{japanese + "間"});
}

TEST(Nearest, DidYouMeanNamesAtMostThree)
{
    EXPECT_EQ(did_you_mean("--scen", {"--scene", "--script", "--save"}), "; did you mean --scene?");
    EXPECT_EQ(did_you_mean("ab", {"aa", "bb", "xx"}), "; did you mean aa or bb?");
    EXPECT_EQ(did_you_mean("xy", {"xa", "xb", "xc", "xd"}), "; did you mean xa, xb or xc?");
    EXPECT_EQ(did_you_mean("--verbose", {"--view", "--save"}), "");
}

}   // namespace

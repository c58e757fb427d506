// Names from STEP files as scene names: what is replaced, where a name is cut, and how a second
// product of a taken name is told apart.
#include <gtest/gtest.h>

#include "platform.h"
#include "scene_names.h"

namespace {

struct NameCase {
    const char *what;
    std::string text, name;
};

TEST(ImportNames, ValidNames)
{
    const std::string a16 =
        "ああああああああああああああああ";   // 16 characters, 32 bytes in EUC-JP
    const NameCase cases[] = {
        {"kept as it is", "l-bracket_1", "l-bracket_1"},
        {"case kept", "Nut", "Nut"},
        {"control characters",
         "a\tb\x7f"
         "c\r",
         "a_b_c_"},
        {"a NUL inside", std::string("cs\0x", 4), "cs_x"},
        {"a C1 control",
         "a\xc2\x85"
         "b",
         "a_b"},
        {"leading #", "#12", "_12"},
        {"# further on", "a#12", "a#12"},
        {"the marks of a pick path", "X[2]/A", "X_2__A"},
        {"blanks at either end", " nut ", "_nut_"},
        {"a blank inside kept", "hex nut", "hex nut"},
        {"no EUC-JP form",
         "bolt\xf0\x9f\x94\xa9"
         "M6",
         "bolt_M6"},
        {"invalid UTF-8",
         "x\xff"
         "y",
         "x_y"},
        {"a question mark stays", "what?", "what?"},
        {"31 ASCII bytes", std::string(31, 'a'), std::string(31, 'a')},
        {"cut to 31 bytes", std::string(40, 'b'), std::string(31, 'b')},
        {"cut at a character", a16, a16.substr(0, 15 * 3)},
        {"kana kept", "ボルトM6", "ボルトM6"},
        {"empty", "", ""},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = valid_name(c.text);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(wide_to_euc(utf8_to_wide(name)).size(), name_bytes);
    }
    EXPECT_EQ(valid_name("abcdef", 4), "abcd");
    EXPECT_EQ(valid_name("ab cd", 3), "ab_");   // cut before a blank, which would end it
}

TEST(ImportNames, SecondProductOfANameGetsASuffix)
{
    ModelNames names;
    EXPECT_TRUE(names.reserve("LAYOUT"));
    EXPECT_FALSE(names.reserve("layout"));   // ASCII case ignored, as scenes compare names
    EXPECT_FALSE(names.reserve("#L"));
    EXPECT_FALSE(names.reserve(""));
    EXPECT_EQ(names.claim("nut", "UNNAMED"), "NUT");
    EXPECT_EQ(names.claim("Nut", "UNNAMED"), "NUT_2");
    EXPECT_EQ(names.claim("NUT", "UNNAMED"), "NUT_3");
    EXPECT_EQ(names.claim("nut_2", "UNNAMED"), "NUT_2_2");
    EXPECT_EQ(names.claim("layout", "UNNAMED"), "LAYOUT_2");
    EXPECT_EQ(names.claim("", "UNNAMED"), "UNNAMED");
    EXPECT_EQ(names.claim("", "UNNAMED"), "UNNAMED_2");
    // a suffix still fits in 31 bytes: the name before it is cut
    std::string long_name(31, 'q');
    EXPECT_EQ(names.claim(long_name, "UNNAMED"), std::string(31, 'Q'));
    EXPECT_EQ(names.claim(long_name, "UNNAMED"), std::string(29, 'Q') + "_2");
    const std::string kanji = "ねじねじねじねじねじねじねじねじ";   // 16 characters, 32 bytes
    EXPECT_EQ(names.claim(kanji, "UNNAMED"), kanji.substr(0, 15 * 3));
    EXPECT_EQ(names.claim(kanji, "UNNAMED"), kanji.substr(0, 14 * 3) + "_2");
}

}   // namespace

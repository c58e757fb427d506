// The saver's numbers are the JSON library's own dump of the same double (the saver reaches its
// number writer directly): at the edges of the plain notation, whole numbers, signs, the
// extremes, and random values across every exponent.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "json_number.h"

namespace {

std::string ours(double v)
{
    std::string text;
    append_json_number(text, v);
    return text;
}

TEST(JsonNumber, EdgesOfEachNotationReadAsTheLibraryWritesThem)
{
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
    for (double v : values)
        EXPECT_EQ(ours(v), nlohmann::json(v).dump()) << "for " << v;
}

TEST(JsonNumber, RandomDoublesOfEveryMagnitudeReadAsTheLibraryWritesThem)
{
    std::mt19937_64 random(20261215);
    int differing = 0;
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        // Half of them scaled into the range positions and boxes hold.
        if (i % 2)
            v = std::fmod(v, 1e4);
        std::string expected = nlohmann::json(v).dump();
        if (ours(v) != expected && ++differing <= 5)
            ADD_FAILURE() << ours(v) << " != " << expected;
    }
    EXPECT_EQ(differing, 0);
}

}   // namespace

// The features' sequence: every element where it was put, across the blocks' edges, and never
// moved by what is appended after it, in the sequence or in a copy of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks.h"

namespace {

// 0, 1, ... n - 1 as text, so that a copy that shared or lost an element shows.
Blocks<std::string> numbered(int n)
{
    Blocks<std::string> blocks;
    for (int i = 0; i < n; ++i)
        blocks.push_back(std::to_string(i));
    return blocks;
}

void expect_numbered(const Blocks<std::string> &blocks, int n)
{
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(blocks.empty(), n == 0);
    int i = 0;
    for (const std::string &text : blocks)
        EXPECT_EQ(text, std::to_string(i++));
    EXPECT_EQ(i, n);
    for (i = 0; i < n; ++i)
        ASSERT_EQ(blocks[i], std::to_string(i)) << "at " << i;
}

TEST(Blocks, EachElementIsWhereItWasPutAcrossTheBlocksEdges)
{
    // The edges fall at 2^k - 1 up to a chunk's worth, then every chunk's worth (65,536 texts
    // of 32 bytes where a chunk is 2 MiB, so the doubling ends at 2^17 - 1): the counts around
    // them, and none.
    const int chunk = static_cast<int>(chunk_bytes / sizeof(std::string));
    const int doubled = 2 * chunk - 1;
    for (int n : {0, 1, 2, 3, 4, 7, 8, 255, 256, 510, 511, 512, 1000, 4097, chunk - 1, chunk,
                  doubled - 1, doubled, doubled + 1, doubled + chunk - 1, doubled + chunk,
                  doubled + chunk + 1, doubled + 2 * chunk + 7}) {
        SCOPED_TRACE(n);
        Blocks<std::string> blocks = numbered(n);
        expect_numbered(blocks, n);
        if (n > 0) {
            EXPECT_EQ(blocks.back(), std::to_string(n - 1));
        }
    }
}

// Memory in proportion to the sequence: many small sequences (a scene of many models of a few
// hundred features each) never take a chunk apiece.
TEST(Blocks, TheRoomTakenIsNeverMoreThanTwiceTheElements)
{
    const std::size_t chunk = chunk_bytes / sizeof(std::string);
    Blocks<std::string> blocks;
    for (std::size_t n = 1; n <= 3 * chunk + 5; ++n) {
        blocks.emplace_back();
        if (blocks.capacity() >= 2 * n) {
            FAIL() << n << " elements hold room for " << blocks.capacity();
        }
    }
}

TEST(Blocks, WhatIsAppendedMovesNothingAlreadyThere)
{
    Blocks<std::string> blocks;
    std::vector<const std::string *> where;
    for (int i = 0; i < 5000; ++i) {
        blocks.emplace_back() = std::to_string(i);
        where.push_back(&blocks.back());
    }
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(where[i], &blocks[i]) << "element " << i << " moved";
    expect_numbered(blocks, 5000);
}

TEST(Blocks, ACopyIsItsOwnAndGrowsWithoutMoving)
{
    Blocks<std::string> original = numbered(100);
    Blocks<std::string> copy = original;
    copy[3] = "changed";
    EXPECT_EQ(original[3], "3");

    // The copy's blocks have all their room too: appending to it moves none of its elements.
    const std::string *first = &copy[0], *last = &copy[99];
    for (int i = 100; i < 1000; ++i)
        copy.push_back(std::to_string(i));
    EXPECT_EQ(first, &copy[0]);
    EXPECT_EQ(last, &copy[99]);
    expect_numbered(original, 100);

    copy = original;   // assigned over a longer one
    expect_numbered(copy, 100);
}

TEST(Blocks, AMoveTakesEverythingAndLeavesItEmpty)
{
    Blocks<std::string> from = numbered(300);
    const std::string *element = &from[200];
    Blocks<std::string> to = std::move(from);
    EXPECT_EQ(element, &to[200]);
    expect_numbered(to, 300);
    expect_numbered(from, 0);   // NOLINT(bugprone-use-after-move): a moved-from sequence is empty

    from = numbered(5);   // and can be used again
    from.push_back("5");
    expect_numbered(from, 6);
    to = std::move(from);
    expect_numbered(to, 6);
    expect_numbered(from, 0);
}

}   // namespace

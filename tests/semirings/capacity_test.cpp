// The capacity semiring driven through its plug-in record: its operations and
// the texts it reads and writes, oo among its values.
#include "semiring_loader.h"

#include <gtest/gtest.h>

namespace {

class CapacityTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from using a semiring that did not load.
  void SetUp() override { ASSERT_EQ(s.error(), ""); }
  LoadedSemiring s{"capacity"};
};

TEST_F(CapacityTest, Operations) {
  // Zero is 0 and one is oo, and the rows trace add as a maximum and mult as a minimum: add(3,
  // 5/2) is 3, mult(3, 5/2) is 5/2, and oo is neutral in mult. equals compares values, so 6/2
  // equals 3, while copy keeps the written form 6/8 rather than 3/4.
  expect_operations(s.get(), {
                                 {"zero", nullptr, nullptr, "0"},
                                 {"one", nullptr, nullptr, "oo"},
                                 {"star", "0", nullptr, "oo"},
                                 {"star", "5/2", nullptr, "oo"},
                                 {"add", "3", "oo", "oo"},
                                 {"add", "oo", "3", "oo"},
                                 {"add", "3", "5/2", "3"},
                                 // The maximum; the first operand on a tie.
                                 {"add", "6/2", "3", "6/2"},
                                 {"mult", "3", "oo", "3"},
                                 {"mult", "oo", "5/2", "5/2"},
                                 {"mult", "oo", "oo", "oo"},
                                 {"mult", "3", "5/2", "5/2"},
                                 // The minimum; the second operand on a tie.
                                 {"mult", "6/2", "3", "3"},
                                 {"equals", "oo", "oo", "1"},
                                 {"equals", "oo", "0", "0"},
                                 {"equals", "0", "oo", "0"},
                                 {"equals", "6/2", "3", "1"},
                                 {"copy", "oo", nullptr, "oo"},
                                 {"copy", "6/8", nullptr, "6/8"},
                             });
}

TEST_F(CapacityTest, Reading) {
  // Each row gives a text, the text written back and the count of characters read. oo takes two
  // characters and 5/2 takes three, but "oo " and "ooo" read nothing at all, while "7 km" gives 7
  // after one character. "-1" and "2/0" are refused, and "-0" reads as 0.
  expect_reads(s.get(), {
                            {"oo", "oo", 2},
                            {"5/2", "5/2", 3},
                            {"-0", "0", 2},
                            {"-1", "0", 0},
                            {"oo ", "0", 0},
                            {"ooo", "0", 0},
                            {"o", "0", 0},
                            {"x", "0", 0},
                            {"", "0", 0},
                            {"2/0", "0", 0},
                            {"7 km", "7", 1},
                        });
}

} // namespace

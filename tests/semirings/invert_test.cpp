// The invert semiring driven through its plug-in record: its operations and
// the texts it reads and writes, u among its values.
#include "semiring_loader.h"

#include <gtest/gtest.h>

namespace {

class InvertTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from using a semiring that did not load.
  void SetUp() override { ASSERT_EQ(s.error(), ""); }
  LoadedSemiring s{"invert"};
};

TEST_F(InvertTest, Operations) {
  // The star rows follow 1/(1 - a): 1/2 gives 2, 2 gives 1/(1 - 2) = -1 and -1 gives 1/2. The
  // value 1, in any form such as 3/3, has no such inverse and gives u, as u itself does. add and
  // mult behave as sum and product, and u spreads through both, even through a product with 0. A
  // result such as star(2/4) comes out as 2, while copy keeps -2/4 as written.
  expect_operations(s.get(),
                    {
                        {"zero", nullptr, nullptr, "0"},
                        {"one", nullptr, nullptr, "1"},
                        {"star", "0", nullptr, "1"},
                        {"star", "1/2", nullptr, "2"},
                        {"star", "2/4", nullptr, "2"},
                        {"star", "2", nullptr, "-1"},
                        {"star", "-1", nullptr, "1/2"},
                        {"star", "1", nullptr, "u"},
                        {"star", "3/3", nullptr, "u"},
                        {"star", "u", nullptr, "u"},
                        {"add", "1/2", "1/3", "5/6"},
                        {"add", "1/2", "u", "u"},
                        {"add", "u", "-3/4", "u"},
                        {"add", "-3/4", "3/4", "0"},
                        {"mult", "0", "u", "u"},
                        {"mult", "u", "0", "u"},
                        {"mult", "-2", "0", "0"},
                        {"mult", "-2/3", "-3/4", "1/2"},
                        {"mult", "4294967296/3", "4294967296/5", "18446744073709551616/15"},
                        {"equals", "u", "u", "1"},
                        {"equals", "u", "0", "0"},
                        {"equals", "0", "u", "0"},
                        {"equals", "2/4", "1/2", "1"},
                        {"equals", "1/2", "-1/2", "0"},
                        {"copy", "u", nullptr, "u"},
                        {"copy", "-2/4", nullptr, "-2/4"},
                    });
}

TEST_F(InvertTest, Reading) {
  // u is read only on its own: "u1" and "u " are refused with a count of 0. Numbers are read as
  // fractions, so a zero denominator is refused, and a 30-digit negative number is read in full,
  // 31 characters with its sign.
  expect_reads(s.get(),
               {
                   {"u", "u", 1},
                   {"-3/4", "-3/4", 4},
                   {"0", "0", 1},
                   {"x", "0", 0},
                   {"u1", "0", 0},
                   {"u ", "0", 0},
                   {"", "0", 0},
                   {"-1/0", "0", 0},
                   {"-123456789012345678901234567890", "-123456789012345678901234567890", 31},
               });
}

} // namespace

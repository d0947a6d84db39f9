// The frimmel semiring driven through its plug-in record: its operations and
// the texts it reads and writes, -oo among its values.
#include "semiring_loader.h"

#include <gtest/gtest.h>

namespace {

class FrimmelTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from using a semiring that did not load.
  void SetUp() override { ASSERT_EQ(s.error(), ""); }
  LoadedSemiring s{"frimmel"};
};

TEST_F(FrimmelTest, Operations) {
  // Zero is -oo and one is 0, and the star of both 5 and -oo is 0. add keeps the smaller operand
  // and mult adds, so mult(4, 7/3) is 12/3 + 7/3 = 19/3. -oo is neutral in add and absorbs in
  // mult, so mult(-oo, 0) is -oo. The large pair checks that mult stays exact past 64 bits: it
  // gives the same sum as fraction_add does in the fraction tests.
  expect_operations(s.get(), {
                                 {"zero", nullptr, nullptr, "-oo"},
                                 {"one", nullptr, nullptr, "0"},
                                 {"star", "5", nullptr, "0"},
                                 {"star", "-oo", nullptr, "0"},
                                 // The minimum; the second operand on a tie.
                                 {"add", "4", "7/3", "7/3"},
                                 {"add", "4", "8/2", "8/2"},
                                 {"add", "8/2", "4", "4"},
                                 {"add", "4", "-oo", "4"},
                                 {"add", "-oo", "4", "4"},
                                 {"add", "-oo", "-oo", "-oo"},
                                 {"mult", "4", "7/3", "19/3"},
                                 {"mult", "4", "-oo", "-oo"},
                                 {"mult", "-oo", "0", "-oo"},
                                 {"mult", "0", "5", "5"},
                                 {"mult", "1/18446744073709551616", "1/18446744073709551615",
                                  "36893488147419103231/340282366920938463444927863358058659840"},
                                 {"equals", "-oo", "-oo", "1"},
                                 {"equals", "-oo", "0", "0"},
                                 {"equals", "0", "-oo", "0"},
                                 {"equals", "14/6", "7/3", "1"},
                                 {"copy", "-oo", nullptr, "-oo"},
                                 {"copy", "14/6", nullptr, "14/6"},
                             });
}

TEST_F(FrimmelTest, Reading) {
  // Reading -oo takes three characters, and -0 reads as 0. "-2" is read with a count of 0, and so
  // are "oo" without its sign, "-oo " with a trailing space, "x", the empty text and 4/0.
  expect_reads(s.get(), {
                            {"-oo", "-oo", 3},
                            {"7/3", "7/3", 3},
                            {"-0", "0", 2},
                            {"-2", "-oo", 0},
                            {"x", "0", 0},
                            {"", "0", 0},
                            {"-oo ", "0", 0},
                            {"oo", "0", 0},
                            {"4/0", "0", 0},
                        });
}

} // namespace

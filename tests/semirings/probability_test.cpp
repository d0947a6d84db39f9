// The probability semiring driven through its plug-in record: its operations and
// the texts it reads and writes, its range from 0 to 1.
#include "semiring_loader.h"

#include <gtest/gtest.h>

namespace {

class ProbabilityTest : public ::testing::Test {
protected:
  // SetUp stops a test at once when the plug-in did not load or left an operation empty.
  void SetUp() override { ASSERT_EQ(s.error(), ""); }
  LoadedSemiring s{"probability"};
};

TEST_F(ProbabilityTest, Operations) {
  // Values are written as read and not reduced, so 2/4 stays 2/4 and the tie rule of add can be
  // seen in the text. Results of mult are written reduced: 2/4 times 1 gives 1/2. Star gives 1 for
  // every operand shown, 0 included.
  expect_operations(s.get(), {
                                 {"zero", nullptr, nullptr, "0"},
                                 {"one", nullptr, nullptr, "1"},
                                 {"star", "0", nullptr, "1"},
                                 {"star", "1/2", nullptr, "1"},
                                 // The maximum; the first operand on a tie.
                                 {"add", "1/2", "2/4", "1/2"},
                                 {"add", "2/4", "1/2", "2/4"},
                                 {"add", "1/3", "1/2", "1/2"},
                                 {"mult", "1/2", "2/3", "1/3"},
                                 {"mult", "0", "3/4", "0"},
                                 {"mult", "2/4", "1", "1/2"},
                                 {"equals", "2/4", "1/2", "1"},
                                 {"equals", "1/3", "1/2", "0"},
                                 {"copy", "2/4", nullptr, "2/4"},
                                 // Exact beyond machine integers.
                                 {"mult", "1/4294967296", "1/4294967296", "1/18446744073709551616"},
                             });
}

TEST_F(ProbabilityTest, Reading) {
  // The count is the number of characters read. 1.5 reads only its leading 1, and -0 reads as 0
  // with both characters counted. Values above 1, negatives, a zero denominator, anything that is
  // not a number and the empty text give 0 with a count of 0. Numbers beyond 64 bits stay exact in
  // both directions.
  expect_reads(s.get(), {
                            {"1/2", "1/2", 3},
                            {"2/4", "2/4", 3},
                            {"1", "1", 1},
                            {"0", "0", 1},
                            {"-0", "0", 2},
                            {"1.5", "1", 1},
                            {"3/2", "0", 0},
                            {"-1/2", "0", 0},
                            {"2", "0", 0},
                            {"x", "0", 0},
                            {"", "0", 0},
                            {"1/0", "0", 0},
                            {"999999999999999999999/1000000000000000000000",
                             "999999999999999999999/1000000000000000000000", 44},
                            {"1000000000000000000001/1000000000000000000000", "0", 0},
                        });
}

} // namespace

// The boolean semiring driven through its plug-in record: its operations and
// the texts it reads and writes, its values 0 and 1.
#include "semiring_loader.h"

#include <gtest/gtest.h>

namespace {

class BooleanTest : public ::testing::Test {
protected:
  // The fixture is built before SetUp runs, so SetUp can check its error text; a non-empty error
  // is a fatal failure here, and gtest then skips the test body, so the tables never run against a
  // plug-in that failed to load.
  void SetUp() override { ASSERT_EQ(s.error(), ""); }
  LoadedSemiring s{"boolean"};
};

TEST_F(BooleanTest, Operations) {
  // Each row names an operation, up to two operand texts and the text the result is expected to
  // have; nullptr marks an operand the operation does not take, as for zero and one.
  expect_operations(s.get(), {
                                 {"zero", nullptr, nullptr, "0"},
                                 {"one", nullptr, nullptr, "1"},
                                 {"star", "0", nullptr, "1"},
                                 {"star", "1", nullptr, "1"},
                                 {"add", "0", "0", "0"},
                                 {"add", "0", "1", "1"},
                                 {"add", "1", "1", "1"},
                                 {"mult", "1", "0", "0"},
                                 {"mult", "1", "1", "1"},
                                 {"equals", "1", "1", "1"},
                                 {"equals", "0", "1", "0"},
                                 {"copy", "1", nullptr, "1"},
                             });
}

TEST_F(BooleanTest, Reading) {
  // Reading stops at the first character that cannot belong to 0 or 1: "10" and "1x" give 1 after
  // one character, while "", "x", "2" and " 1" read nothing and give 0, so a leading space is not
  // skipped.
  expect_reads(s.get(), {
                            {"0", "0", 1},
                            {"1", "1", 1},
                            {"10", "1", 1},
                            {"1x", "1", 1},
                            {"", "0", 0},
                            {"x", "0", 0},
                            {"2", "0", 0},
                            {" 1", "0", 0},
                        });
}

} // namespace

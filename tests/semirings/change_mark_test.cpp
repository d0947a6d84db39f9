// The text format of quorlane-cli marks a changed cell with a mark written
// right after the cell's text.  For every shipped semiring: no element's
// text holds the mark, and no text with the mark in it reads whole, so a
// marked cell can never be taken for another element.
#include "formats.h"
#include "semiring_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MarkCase {
  const char *id;
  // Texts the semiring reads whole; sums, products and stars of them are
  // made too, so that the texts the algorithms produce are covered.
  std::vector<const char *> texts;
};

class ChangeMark : public ::testing::TestWithParam<MarkCase> {};

// Every element of the case: zero, one, the texts read, their stars, and the
// sums and products of every pair and of their stars.
std::vector<Elem> elements_of(MSemiring *s, const MarkCase &c) {
  std::vector<Elem> read_ones;
  read_ones.emplace_back(s, s->zero());
  read_ones.emplace_back(s, s->one());
  for (const char *text : c.texts)
    read_ones.push_back(read(s, text));
  const size_t count = read_ones.size();
  for (size_t k = 0; k < count; k++)
    read_ones.emplace_back(s, s->star(read_ones[k].get()));
  std::vector<Elem> all;
  for (const Elem &a : read_ones) {
    for (const Elem &b : read_ones) {
      all.emplace_back(s, s->add(a.get(), b.get()));
      all.emplace_back(s, s->mult(a.get(), b.get()));
    }
  }
  for (Elem &e : read_ones)
    all.push_back(std::move(e));
  return all;
}

TEST_P(ChangeMark, NoCellTextHoldsItAndNoneReadsItIn) {
  const MarkCase &c = GetParam();
  LoadedSemiring loaded(c.id);
  ASSERT_EQ(loaded.error(), "");
  MSemiring *s = loaded.get();
  const std::string mark = TEXT_CHANGE_MARK;
  ASSERT_FALSE(mark.empty());
  for (const Elem &e : elements_of(s, c)) {
    const std::string text = e.text();
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find(mark), std::string::npos);
    // The text followed by the mark, as the text format prints a changed
    // cell: the semiring stops before the mark.
    int32_t count = -1;
    const std::string marked = text + mark;
    Elem after = read(s, marked.c_str(), &count);
    EXPECT_LE(count, static_cast<int32_t>(text.size()));
    // The mark before a text, or alone: nothing of it is read.
    for (const std::string &other : {mark + text, mark}) {
      count = -1;
      Elem before = read(s, other.c_str(), &count);
      EXPECT_LE(count, 0) << other;
    }
  }
}

const std::vector<MarkCase> _cases = {
    {"boolean", {"0", "1"}},
    {"probability", {"1/2", "3/4", "2/3"}},
    {"capacity", {"oo", "3", "5/2"}},
    {"frimmel", {"-oo", "4", "7/3"}},
    {"invert", {"u", "2", "-3/4", "1/2"}},
    {"lexorin", {"a", "b*", "a+b", "(a+b)*d", "ab*"}},
};

INSTANTIATE_TEST_SUITE_P(AllSemirings, ChangeMark, ::testing::ValuesIn(_cases),
                         [](const ::testing::TestParamInfo<MarkCase> &info) {
                           return std::string(info.param.id);
                         });

TEST(ChangeMarkTable, HoldsEveryShippedSemiring) {
  std::vector<std::string> ids;
  for (const MarkCase &c : _cases)
    ids.push_back(c.id);
  EXPECT_EQ(ids, all_semiring_ids());
}

} // namespace

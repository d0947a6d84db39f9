// The semiring laws on a handful of elements of every plug-in: zero is
// neutral in add, one in mult, zero absorbs in mult, and the star satisfies
// a* = 1 + a a* where the semiring's equality can see it.
#include "semiring_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LawCase {
  const char *id;
  std::vector<const char *> elements;
  // Elements that zero does not absorb ("u" spreads through every product).
  std::vector<const char *> notAbsorbed;
  // The star law compares values; word expressions compare trees, where
  // a* and E + a a* are different trees.
  bool starLaw;
};

class SemiringLaws : public ::testing::TestWithParam<LawCase> {};

bool equal(MSemiring *s, const Elem &a, const Elem &b) {
  return s->equals(a.get(), b.get()) != 0;
}

TEST_P(SemiringLaws, Hold) {
  const LawCase &c = GetParam();
  LoadedSemiring loaded(c.id);
  ASSERT_EQ(loaded.error(), "");
  MSemiring *s = loaded.get();
  Elem zero(s, s->zero()), one(s, s->one());
  for (const char *text : c.elements) {
    SCOPED_TRACE(text);
    int32_t count = -1;
    Elem a = read(s, text, &count);
    ASSERT_EQ(count, static_cast<int32_t>(std::string(text).size()));
    Elem copied(s, s->copy(a.get()));
    EXPECT_TRUE(equal(s, copied, a));
    EXPECT_EQ(copied.text(), a.text());
    EXPECT_TRUE(equal(s, Elem(s, s->add(zero.get(), a.get())), a));
    EXPECT_TRUE(equal(s, Elem(s, s->add(a.get(), zero.get())), a));
    EXPECT_TRUE(equal(s, Elem(s, s->mult(one.get(), a.get())), a));
    EXPECT_TRUE(equal(s, Elem(s, s->mult(a.get(), one.get())), a));
    bool absorbed = true;
    for (const char *other : c.notAbsorbed)
      absorbed = absorbed && std::string(other) != text;
    if (absorbed) {
      EXPECT_TRUE(equal(s, Elem(s, s->mult(zero.get(), a.get())), zero));
      EXPECT_TRUE(equal(s, Elem(s, s->mult(a.get(), zero.get())), zero));
    }
    if (c.starLaw) {
      Elem star(s, s->star(a.get()));
      Elem product(s, s->mult(a.get(), star.get()));
      EXPECT_TRUE(equal(s, Elem(s, s->add(one.get(), product.get())), star));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllSemirings, SemiringLaws,
    ::testing::Values(LawCase{"boolean", {"0", "1"}, {}, true},
                      LawCase{"probability", {"0", "1", "1/2", "2/4", "3/4"}, {}, true},
                      LawCase{"capacity", {"0", "oo", "3", "5/2", "6/2"}, {}, true},
                      LawCase{"frimmel", {"-oo", "0", "4", "7/3"}, {}, true},
                      LawCase{"invert", {"u", "0", "1", "2", "-3/4", "1/2"}, {"u"}, true},
                      LawCase{"lexorin", {"O", "E", "a", "a+b", "(a+b)*d", "ab*"}, {}, false}),
    [](const ::testing::TestParamInfo<LawCase> &info) { return std::string(info.param.id); });

} // namespace

// How values are shown to readers: decimals where the choice asks for them,
// only in the semirings whose values are numbers.
#include "model.semirings.h"
#include "model.text.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Program;

MSemiring *semiring_named(const std::string &id) {
  for (guint k = 0; k < m_semirings_all_length(); k++)
    if (id == m_semirings_all_get(k)->id)
      return m_semirings_all_get(k);
  return nullptr;
}

std::string take(char *text) {
  std::string result = text;
  g_free(text);
  return result;
}

// Each element is read by its semiring and shown with and without the
// choice of decimals; the stored text never changes.
TEST(Shown, DecimalsOnlyWhereChosenAndOnlyForNumbers) {
  struct Case {
    const char *semiring, *text, *fractions, *decimals;
  };
  const Case cases[] = {
      {"frimmel", "37/4", "37/4", "9.25"},
      {"frimmel", "15/2", "15/2", "7.5"},
      {"frimmel", "1/3", "1/3", "1/3"},
      {"frimmel", "1/1000000", "1/1000000", "0.000001"},
      {"frimmel", "1/10000000", "1/10000000", "1/10000000"},
      {"frimmel", "12", "12", "12"},
      {"frimmel", "-oo", "-oo", "-oo"},
      {"capacity", "oo", "oo", "oo"},
      {"capacity", "13/4", "13/4", "3.25"},
      {"probability", "3/8", "3/8", "0.375"},
      {"boolean", "1", "1", "1"},
  };
  Program program(4, {"frimmel", "capacity", "probability", "boolean"}, {"fixture"});
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.semiring) + " " + c.text);
    MSemiring *semiring = semiring_named(c.semiring);
    ASSERT_NE(semiring, nullptr);
    gboolean whole = FALSE;
    MElement element = m_semiring_read_text(semiring, c.text, &whole);
    ASSERT_TRUE(whole);
    EXPECT_EQ(take(m_text_of_element_shown(semiring, element, false)), c.fractions);
    EXPECT_EQ(take(m_text_of_element_shown(semiring, element, true)), c.decimals);
    EXPECT_EQ(take(m_text_of_element(semiring, element, nullptr)), c.fractions);
    semiring->release(element);
  }
  // A negative value, as a semiring of signed fractions writes it.
  EXPECT_EQ(take(m_text_shown(semiring_named("frimmel"), "-1/8", true)), "-0.125");
  // A semiring that declares no numbers keeps every text, even one that
  // looks like a fraction.
  EXPECT_EQ(take(m_text_shown(semiring_named("boolean"), "1/4", true)), "1/4");
  EXPECT_EQ(take(m_text_shown(nullptr, "1/4", true)), "1/4");
  EXPECT_EQ(take(m_text_shown(semiring_named("frimmel"), nullptr, true)), "");
}

} // namespace

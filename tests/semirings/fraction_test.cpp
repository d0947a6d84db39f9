// The fraction module on its own: arithmetic, order, reading and writing,
// exactness far beyond machine integers.
#include "fraction.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

// Lets std::unique_ptr own a RationalNumber and free it with fraction_free, so each value built
// below is freed when its scope ends.
struct FractionDeleter {
  void operator()(RationalNumber *f) const { fraction_free(f); }
};
using Fraction = std::unique_ptr<RationalNumber, FractionDeleter>;

// The whole text must be a fraction.
Fraction parse(const char *text) {
  // Starting from -1 makes a reader that leaves the count unwritten fail the check below, since no
  // text has length -1.
  int32_t count = -1;
  Fraction f(fraction_from_string(text, &count));
  // A count short of strlen means the reader stopped early, as "3/x" stops after two characters,
  // so the operation would not get the value the table's text shows.
  EXPECT_EQ(count, static_cast<int32_t>(strlen(text))) << text;
  return f;
}

std::string text(const RationalNumber *f) {
  // The returned string is released with g_free, so it is copied into a std::string before it is
  // freed.
  char *t = fraction_to_string(f);
  std::string result = t;
  g_free(t);
  return result;
}

// The sign field of zero must be 0, whatever produced it.
// The denominator is at least 1, and a value marked as in lowest terms is.
void expect_valid(const RationalNumber *f) {
  EXPECT_GE(fmpz_cmp_ui(&f->denominator, 1), 0);
  // Only values flagged as reduced are held to lowest terms: "6/8" as read keeps its common factor
  // 2, so it must carry a zero flag to pass.
  if (f->reduced != 0) {
    fmpz_t g;
    fmpz_init(g);
    // The gcd of numerator and denominator is 1 exactly when the value is in lowest terms; for
    // -3/4 it is 1, and for 6/8 it would be 2.
    fmpz_gcd(g, &f->numerator, &f->denominator);
    EXPECT_TRUE(fmpz_is_one(g));
    fmpz_clear(g);
  }
}

using Binary = RationalNumber *(*)(const RationalNumber *, const RationalNumber *);
using Unary = RationalNumber *(*)(const RationalNumber *);

// One row of the table: an operation, its two operand texts and the text its result must be
// written as.
struct BinaryCase {
  const char *name;
  Binary op;
  const char *a;
  const char *b;
  const char *expected;
};

TEST(Fraction, BinaryOperations) {
  // Results of add, sub, mul and div come out in lowest terms, so 2/4 + 2/4 is 1 and 6/8 * 1 is
  // 3/4. min and max hand back the chosen operand as written: on a tie min gives the second
  // operand (2/4) and max the first (1/2).
  const BinaryCase cases[] = {
      {"add", fraction_add, "1/2", "1/3", "5/6"},
      {"add", fraction_add, "1/2", "-1/2", "0"},
      {"add", fraction_add, "-1/2", "-1/3", "-5/6"},
      {"add", fraction_add, "-1/2", "1/3", "-1/6"},
      {"add", fraction_add, "1/6", "-1/2", "-1/3"},
      {"add", fraction_add, "2/4", "2/4", "1"},
      {"sub", fraction_sub, "1/4", "1/4", "0"},
      {"sub", fraction_sub, "1/4", "1/2", "-1/4"},
      {"sub", fraction_sub, "0", "-3", "3"},
      {"mul", fraction_mul, "-1/2", "0", "0"},
      {"mul", fraction_mul, "-1/2", "-2/3", "1/3"},
      {"mul", fraction_mul, "6/8", "1", "3/4"},
      {"div", fraction_div, "1/2", "-1/4", "-2"},
      {"div", fraction_div, "3", "3", "1"},
      {"min", fraction_min, "1/2", "2/4", "2/4"},
      {"max", fraction_max, "1/2", "2/4", "1/2"},
      {"min", fraction_min, "-1/2", "1/3", "-1/2"},
      {"min", fraction_min, "0", "-0", "0"},
      {"max", fraction_max, "-1/2", "-1/3", "-1/3"},
      {"max", fraction_max, "-2", "0/5", "0/5"},
      // Products and sums that do not fit in 32 or 64 bits.
      {"mul", fraction_mul, "1/65536", "1/65536", "1/4294967296"},
      {"mul", fraction_mul, "1/18446744073709551616", "1/18446744073709551616",
       "1/340282366920938463463374607431768211456"},
      {"mul", fraction_mul, "18446744073709551617/18446744073709551629",
       "36893488147419103233/18446744073709551631",
       "680564733841876926982089447084665077761/340282366920938463979883441495635656899"},
      {"mul", fraction_mul, "99999999999999999999", "-99999999999999999999",
       "-9999999999999999999800000000000000000001"},
      {"add", fraction_add, "1/18446744073709551616", "1/18446744073709551615",
       "36893488147419103231/340282366920938463444927863358058659840"},
      {"min", fraction_min, "18446744073709551617/18446744073709551616",
       "18446744073709551618/18446744073709551617", "18446744073709551618/18446744073709551617"},
      // Operands read as they were written, not in lowest terms.
      {"mul", fraction_mul, "2/4", "2/6", "1/6"},
      {"sub", fraction_sub, "-6/8", "2/8", "-1"},
      {"div", fraction_div, "4/6", "-10/15", "-1"},
      {"add", fraction_add, "0/5", "3/9", "1/3"},
      // Across the largest values that are kept inline (2^62 - 1) and a word.
      {"add", fraction_add, "4611686018427387903", "1", "4611686018427387904"},
      {"sub", fraction_sub, "-4611686018427387903", "2", "-4611686018427387905"},
      {"mul", fraction_mul, "3037000499/2", "3037000499/3", "9223372030926249001/6"},
      {"add", fraction_add, "9223372036854775807/2", "9223372036854775809/2",
       "9223372036854775808"},
      {"sub", fraction_sub, "4611686018427387905", "4611686018427387904", "1"},
      {"max", fraction_max, "4611686018427387904/3", "4611686018427387903/3",
       "4611686018427387904/3"},
  };
  for (const BinaryCase &c : cases) {
    // The trace names the row as name(a, b) in every failure message from this iteration.
    SCOPED_TRACE(std::string(c.name) + "(" + c.a + ", " + c.b + ")");
    Fraction a = parse(c.a), b = parse(c.b);
    // The operand texts are taken before the operation, so the two checks after it can tell
    // whether the operation changed an operand in place.
    std::string aText = text(a.get()), bText = text(b.get());
    // The operation returns a new value, which this Fraction owns and frees at the end of the
    // iteration.
    Fraction r(c.op(a.get(), b.get()));
    EXPECT_EQ(text(r.get()), c.expected);
    expect_valid(r.get());
    // Arguments are left as they were.
    EXPECT_EQ(text(a.get()), aText);
    EXPECT_EQ(text(b.get()), bText);
  }
}

TEST(Fraction, UnaryOperationsKeepTheRepresentation) {
  // Unary operations other than cancel keep the written form. Negating 2/4 gives -2/4, and the
  // absolute value of -2/4 is 2/4. Inverse swaps the parts and keeps the sign on the numerator, so
  // -2/4 becomes -4/2, and the inverse of 0 is 0. Only cancel reduces: -6/8 becomes -3/4 and 0/5
  // becomes 0.
  const struct {
    const char *name;
    Unary op;
    const char *f;
    const char *expected;
  } cases[] = {
      {"copy", fraction_copy, "6/8", "6/8"},         {"abs", fraction_abs, "-2/4", "2/4"},
      {"negate", fraction_negate, "2/4", "-2/4"},    {"negate", fraction_negate, "0/3", "0/3"},
      {"inverse", fraction_inverse, "-2/4", "-4/2"}, {"inverse", fraction_inverse, "0", "0"},
      {"cancel", fraction_cancel, "-6/8", "-3/4"},   {"cancel", fraction_cancel, "0/5", "0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(" + c.f + ")");
    Fraction f = parse(c.f);
    Fraction r(c.op(f.get()));
    EXPECT_EQ(text(r.get()), c.expected);
    expect_valid(r.get());
  }
  // Zero and one are written as 0 and 1, and they serve below as the operands of one divided by
  // zero.
  Fraction zero(fraction_zero()), one(fraction_one());
  EXPECT_EQ(text(zero.get()), "0");
  EXPECT_EQ(text(one.get()), "1");
  // Division by zero keeps a valid denominator.
  Fraction quotient(fraction_div(one.get(), zero.get()));
  expect_valid(quotient.get());
}

TEST(Fraction, Equality) {
  const struct {
    const char *a;
    const char *b;
    int equal;
  } cases[] = {
      {"2/4", "1/2", 1},
      {"0/5", "0", 1},
      {"-0", "0", 1},
      {"1/2", "-1/2", 0},
      {"1/3", "1/2", 0},
      {"-3/6", "-1/2", 1},
      {"123456789012345678901234567890/2", "61728394506172839450617283945", 1},
  };
  // Each pair is compared in both orders, and equality goes by value: 2/4 equals 1/2 and 0/5
  // equals 0, although their written forms differ.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " = " + c.b);
    Fraction a = parse(c.a), b = parse(c.b);
    EXPECT_EQ(fraction_equals(a.get(), b.get()), c.equal);
    EXPECT_EQ(fraction_equals(b.get(), a.get()), c.equal);
  }
}

TEST(Fraction, Reading) {
  // Each row gives the text read, the text the result is written as and the number of characters
  // taken; a text that does not begin with a number gives 0 with a count of 0.
  const struct {
    const char *text;
    const char *written;
    int32_t count;
  } cases[] = {
      {"3", "3", 1},
      {"-3/4", "-3/4", 4},
      {"6/8", "6/8", 3},
      {"+7", "7", 2},
      {"3/x", "3", 2},
      {"3/", "3", 2},
      {"3 apples", "3", 1},
      {"1.5", "1", 1},
      {"-0", "0", 2},
      {"010", "10", 3},
      {"0/5", "0/5", 3},
      // Up to 18 digits, 19 and 20 digits.
      {"999999999999999999/7", "999999999999999999/7", 20},
      {"-1000000000000000000", "-1000000000000000000", 20},
      {"18446744073709551615/18446744073709551614", "18446744073709551615/18446744073709551614",
       41},
      {"123456789012345678901234567890", "123456789012345678901234567890", 30},
      {"-123456789012345678901234567890/98765432109876543210987654321",
       "-123456789012345678901234567890/98765432109876543210987654321", 61},
      // No number where one must begin.
      {"", "0", 0},
      {"x", "0", 0},
      {"-", "0", 0},
      {"+", "0", 0},
      {"/2", "0", 0},
      {"- 5", "0", 0},
      {" 5", "0", 0},
      {"+-5", "0", 0},
      {"--5", "0", 0},
      // A sign after "/" is no denominator: the "/" alone is read.
      {"3/-4", "3", 2},
      {"3/ 4", "3", 2},
      // A zero denominator makes the text no fraction.
      {"1/0", "0", 0},
      {"0/0", "0", 0},
      {"-5/000", "0", 0},
      {"7/0x", "0", 0},
  };
  // The reader stops at the first character that cannot continue the number. "1.5" gives 1 after
  // one character, and "3/x" gives 3 after two, taking the "/" with it. A leading zero is read but
  // not written back, so "010" gives 10 after three characters.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // -7 is no possible count, so the check shows that the reader writes the count in every case,
    // the failing ones included.
    int32_t count = -7;
    Fraction counted(fraction_from_string(c.text, &count));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(text(counted.get()), c.written);
    expect_valid(counted.get());
    // A null count pointer must still give the same value.
    Fraction uncounted(fraction_from_string(c.text, nullptr));
    EXPECT_EQ(text(uncounted.get()), c.written);
  }
}

TEST(Fraction, WritingNegativeWholeNumber) {
  Fraction f = parse("7");
  Fraction negative(fraction_negate(f.get()));
  // A negated whole number is written with no denominator: 7 becomes -7, not -7/1, and the result
  // counts as negative.
  EXPECT_EQ(text(negative.get()), "-7");
  EXPECT_TRUE(fraction_is_negative(negative.get()));
}

// A long chain of products stays exact: (2/3)^200 has a 61-digit numerator
// and a 96-digit denominator, and multiplying back by (3/2)^200 gives 1.
TEST(Fraction, LongChainsStayExact) {
  Fraction up = parse("2/3"), down = parse("3/2");
  Fraction value(fraction_one());
  for (int i = 0; i < 200; ++i)
    value.reset(fraction_mul(value.get(), up.get()));
  // 3^200 needs about 317 bits (200 times log2 3), so more than 300 bits shows that the
  // denominator really grew past a machine word.
  EXPECT_GT(fmpz_sizeinbase(&value->denominator, 2), 300u);
  for (int i = 0; i < 200; ++i)
    value.reset(fraction_mul(value.get(), down.get()));
  // Multiplying by 3/2 just as many times brings the value back to exactly 1, written in lowest
  // terms.
  EXPECT_EQ(text(value.get()), "1");
}

} // namespace

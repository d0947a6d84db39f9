// The fraction reader and the arithmetic on what it reads.  The reader's
// count lies within the text and the value keeps the invariants (denominator
// at least 1, zero never negative); the written text reads back whole to the
// same text.  With a line break in the input, the two parts are combined and
// the results must be in lowest terms and obey the usual identities.
#include "fraction.h"
#include "fuzz_common.h"

namespace {

// The numerator carries the sign, so zero cannot be negative.
void check_invariants(const RationalNumber *f) {
  FUZZ_CHECK(fmpz_sgn(&f->denominator) > 0);
  FUZZ_CHECK(fraction_is_negative(f) == (fmpz_sgn(&f->numerator) < 0));
  // A value marked as in lowest terms must be so.
  if (f->reduced != 0) {
    fmpz_t g;
    fmpz_init(g);
    fmpz_gcd(g, &f->numerator, &f->denominator);
    FUZZ_CHECK(fmpz_is_one(g));
    fmpz_clear(g);
  }
}

void check_lowest_terms(const RationalNumber *f) {
  check_invariants(f);
  FUZZ_CHECK(f->reduced != 0);
  fmpz_t g;
  fmpz_init(g);
  fmpz_gcd(g, &f->numerator, &f->denominator);
  FUZZ_CHECK(fmpz_is_one(g));
  fmpz_clear(g);
}

std::string text_of(const RationalNumber *f) {
  char *text = fraction_to_string(f);
  std::string result = text;
  g_free(text);
  return result;
}

RationalNumber *read(const std::string &text) {
  int32_t count = -1;
  RationalNumber *f = fraction_from_string(text.c_str(), &count);
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= text.size());
  check_invariants(f);
  if (count == 0)
    FUZZ_CHECK(fmpz_is_zero(&f->numerator));
  std::string written = text_of(f);
  int32_t again = -1;
  RationalNumber *back = fraction_from_string(written.c_str(), &again);
  FUZZ_CHECK(again == static_cast<int32_t>(written.size()));
  FUZZ_CHECK(text_of(back) == written);
  FUZZ_CHECK(fraction_equals(back, f));
  fraction_free(back);
  return f;
}

// Takes over result and checks that it equals expected.
void expect_equal(RationalNumber *result, const RationalNumber *expected) {
  FUZZ_CHECK(fraction_equals(result, expected));
  fraction_free(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text = fuzz::text_of(data, size);
  fraction_free(read(text));
  size_t split = text.find('\n');
  if (split == std::string::npos)
    return 0;
  RationalNumber *a = read(text.substr(0, split));
  RationalNumber *b = read(text.substr(split + 1));
  RationalNumber *sum = fraction_add(a, b);
  RationalNumber *difference = fraction_sub(a, b);
  RationalNumber *product = fraction_mul(a, b);
  for (const RationalNumber *f : {sum, difference, product})
    check_lowest_terms(f);
  expect_equal(fraction_add(b, a), sum);
  expect_equal(fraction_mul(b, a), product);
  expect_equal(fraction_add(difference, b), a);
  if (!fmpz_is_zero(&b->numerator)) {
    RationalNumber *quotient = fraction_div(a, b);
    check_lowest_terms(quotient);
    expect_equal(fraction_mul(quotient, b), a);
    fraction_free(quotient);
  }
  RationalNumber *low = fraction_min(a, b);
  RationalNumber *high = fraction_max(a, b);
  expect_equal(fraction_add(low, high), sum);
  FUZZ_CHECK(fraction_equals(a, b) == fraction_equals(b, a));
  fraction_free(low);
  fraction_free(high);
  fraction_free(sum);
  fraction_free(difference);
  fraction_free(product);
  fraction_free(a);
  fraction_free(b);
  return 0;
}

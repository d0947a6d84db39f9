// Exact signed fractions for the semiring plug-ins that compute with rational
// numbers.  Numerator and denominator are integers of any size, so every
// result is exact however large the numbers grow.  They are FLINT integers:
// a value that fits in a machine word is kept inline and computed on without
// any heap traffic, and only larger values move to GMP.
//
// Conventions kept by every operation:
// - the numerator carries the sign, so a fraction with numerator 0 is never
//   negative;
// - the denominator is at least 1;
// - every operation returns a new record that the caller frees with
//   fraction_free, and never changes its arguments;
// - add, sub, mul, div and cancel return lowest terms; reading, copy, abs,
//   negate and inverse keep numerator and denominator as they are, so the
//   text 2/4 stays 2/4 until it takes part in arithmetic.
//
// The module is linked into plug-ins with hidden visibility; none of these
// functions leaves the plug-in that uses it.  Records come from a free list of
// the plug-in that links the module; it is not meant for use from several
// threads at once.
#ifndef QUORLANE_FRACTION_H
#define QUORLANE_FRACTION_H

#include <flint/fmpz.h>
#include <stdint.h>

struct RationalNumber {
  fmpz numerator;   // negative for negative values
  fmpz denominator; // at least 1
  int32_t reduced;  // nonzero when numerator and denominator are known coprime
};

RationalNumber *fraction_zero();
RationalNumber *fraction_one();
RationalNumber *fraction_abs(const RationalNumber *f);
RationalNumber *fraction_negate(const RationalNumber *f);
// Numerator and denominator exchanged, sign kept.  Zero has no inverse; its
// "inverse" is 0/1 so that the denominator never becomes 0.
RationalNumber *fraction_inverse(const RationalNumber *f);
RationalNumber *fraction_cancel(const RationalNumber *f);
RationalNumber *fraction_add(const RationalNumber *a, const RationalNumber *b);
RationalNumber *fraction_sub(const RationalNumber *a, const RationalNumber *b);
RationalNumber *fraction_mul(const RationalNumber *a, const RationalNumber *b);
// a / b; a division by zero yields 0/1 (see fraction_inverse).
RationalNumber *fraction_div(const RationalNumber *a, const RationalNumber *b);
int fraction_equals(const RationalNumber *a, const RationalNumber *b);
RationalNumber *fraction_copy(const RationalNumber *f);
// A copy of the smaller value; of b when the values are equal.
RationalNumber *fraction_min(const RationalNumber *a, const RationalNumber *b);
// A copy of the larger value; of a when the values are equal.
RationalNumber *fraction_max(const RationalNumber *a, const RationalNumber *b);
// The fraction at the start of text ([+|-]digits[/digits]).  When count is
// given it receives the number of bytes read, 0 when the text does not begin
// with a fraction; the value is then 0.  A denominator of 0 makes the text no
// fraction.
RationalNumber *fraction_from_string(const char *text, int32_t *count);
// "n" or "n/d", with "-" in front of negative values; free with g_free.
char *fraction_to_string(const RationalNumber *f);
void fraction_free(RationalNumber *f);

// True for a negative value.
inline bool fraction_is_negative(const RationalNumber *f) {
  return fmpz_sgn(&f->numerator) < 0;
}

#endif // QUORLANE_FRACTION_H

// Exact fractions on GMP integers.  Records come from GLib's allocator; the
// digits of the integers from GMP's, released by mpz_clear in fraction_free.
#include "fraction.h"

#include <glib.h>

#include <string.h>

namespace {

RationalNumber *new_fraction() {
  RationalNumber *f = g_new0(RationalNumber, 1);
  mpz_init(f->numerator);
  mpz_init_set_ui(f->denominator, 1);
  return f;
}

// Zero is never negative.
void normalise_sign(RationalNumber *f) {
  if (mpz_sgn(f->numerator) == 0)
    f->sign = 0;
}

// Divides numerator and denominator by their greatest common divisor.
void cancel_in_place(RationalNumber *f) {
  mpz_t g;
  mpz_init(g);
  mpz_gcd(g, f->numerator, f->denominator);
  if (mpz_cmp_ui(g, 1) > 0) {
    mpz_divexact(f->numerator, f->numerator, g);
    mpz_divexact(f->denominator, f->denominator, g);
  }
  mpz_clear(g);
}

// Negative, zero or positive as a is less than, equal to or greater than b.
int compare(const RationalNumber *a, const RationalNumber *b) {
  if (a->sign != b->sign)
    return a->sign != 0 ? -1 : 1;
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  mpz_mul(x, a->numerator, b->denominator);
  mpz_mul(y, b->numerator, a->denominator);
  int result = mpz_cmp(x, y);
  mpz_clear(x);
  mpz_clear(y);
  if (a->sign != 0)
    result = -result;
  return result;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

const char *skip_digits(const char *p) {
  while (is_digit(*p))
    ++p;
  return p;
}

// Sets target to the decimal number in [begin, end), which holds digits only.
void set_decimal(mpz_t target, const char *begin, const char *end) {
  char *digits = g_strndup(begin, end - begin);
  mpz_set_str(target, digits, 10);
  g_free(digits);
}

} // namespace

RationalNumber *fraction_zero() {
  return new_fraction();
}

RationalNumber *fraction_one() {
  RationalNumber *f = new_fraction();
  mpz_set_ui(f->numerator, 1);
  return f;
}

RationalNumber *fraction_copy(const RationalNumber *f) {
  RationalNumber *result = new_fraction();
  result->sign = f->sign;
  mpz_set(result->numerator, f->numerator);
  mpz_set(result->denominator, f->denominator);
  return result;
}

RationalNumber *fraction_abs(const RationalNumber *f) {
  RationalNumber *result = fraction_copy(f);
  result->sign = 0;
  return result;
}

RationalNumber *fraction_negate(const RationalNumber *f) {
  RationalNumber *result = fraction_copy(f);
  result->sign = f->sign != 0 ? 0 : 1;
  normalise_sign(result);
  return result;
}

RationalNumber *fraction_inverse(const RationalNumber *f) {
  RationalNumber *result = new_fraction();
  if (mpz_sgn(f->numerator) == 0)
    return result;
  result->sign = f->sign;
  mpz_set(result->numerator, f->denominator);
  mpz_set(result->denominator, f->numerator);
  return result;
}

RationalNumber *fraction_cancel(const RationalNumber *f) {
  RationalNumber *result = fraction_copy(f);
  cancel_in_place(result);
  return result;
}

RationalNumber *fraction_add(const RationalNumber *a, const RationalNumber *b) {
  RationalNumber *result = new_fraction();
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  // Both numerators brought to the least common denominator.
  mpz_lcm(result->denominator, a->denominator, b->denominator);
  mpz_divexact(x, result->denominator, a->denominator);
  mpz_mul(x, x, a->numerator);
  mpz_divexact(y, result->denominator, b->denominator);
  mpz_mul(y, y, b->numerator);
  if (a->sign == b->sign) {
    mpz_add(result->numerator, x, y);
    result->sign = a->sign;
  } else {
    int order = mpz_cmp(x, y);
    if (order > 0) {
      mpz_sub(result->numerator, x, y);
      result->sign = a->sign;
    } else if (order < 0) {
      mpz_sub(result->numerator, y, x);
      result->sign = b->sign;
    }
  }
  mpz_clear(x);
  mpz_clear(y);
  normalise_sign(result);
  cancel_in_place(result);
  return result;
}

RationalNumber *fraction_sub(const RationalNumber *a, const RationalNumber *b) {
  RationalNumber *negated = fraction_negate(b);
  RationalNumber *result = fraction_add(a, negated);
  fraction_free(negated);
  return result;
}

RationalNumber *fraction_mul(const RationalNumber *a, const RationalNumber *b) {
  RationalNumber *result = new_fraction();
  mpz_mul(result->numerator, a->numerator, b->numerator);
  mpz_mul(result->denominator, a->denominator, b->denominator);
  result->sign = a->sign != b->sign ? 1 : 0;
  normalise_sign(result);
  cancel_in_place(result);
  return result;
}

RationalNumber *fraction_div(const RationalNumber *a, const RationalNumber *b) {
  RationalNumber *inverse = fraction_inverse(b);
  RationalNumber *result = fraction_mul(a, inverse);
  fraction_free(inverse);
  return result;
}

int fraction_equals(const RationalNumber *a, const RationalNumber *b) {
  return compare(a, b) == 0 ? 1 : 0;
}

RationalNumber *fraction_min(const RationalNumber *a, const RationalNumber *b) {
  return fraction_copy(compare(a, b) < 0 ? a : b);
}

RationalNumber *fraction_max(const RationalNumber *a, const RationalNumber *b) {
  return fraction_copy(compare(a, b) >= 0 ? a : b);
}

// A number starts only with a digit: a blank or a second sign where the
// digits should begin makes the text no fraction.  After "/" without digits
// the denominator is 1 and the "/" is still read.
RationalNumber *fraction_from_string(const char *text, int32_t *count) {
  RationalNumber *result = new_fraction();
  int32_t used = 0;
  const char *p = text != nullptr ? text : "";
  int32_t sign = 0;
  if (*p == '-') {
    sign = 1;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  const char *numeratorEnd = skip_digits(p);
  if (numeratorEnd != p) {
    const char *denominator = nullptr;
    const char *end = numeratorEnd;
    if (*end == '/') {
      ++end;
      if (is_digit(*end)) {
        denominator = end;
        end = skip_digits(end);
      }
    }
    // The count must be able to hold the length that was read.
    if (end - text <= G_MAXINT32) {
      set_decimal(result->numerator, p, numeratorEnd);
      if (denominator != nullptr)
        set_decimal(result->denominator, denominator, end);
      if (mpz_sgn(result->denominator) == 0) {
        mpz_set_ui(result->numerator, 0);
        mpz_set_ui(result->denominator, 1);
      } else {
        result->sign = sign;
        normalise_sign(result);
        used = static_cast<int32_t>(end - text);
      }
    }
  }
  if (count != nullptr)
    *count = used;
  return result;
}

char *fraction_to_string(const RationalNumber *f) {
  bool whole = mpz_cmp_ui(f->denominator, 1) == 0;
  // mpz_get_str needs the digits, a sign and the terminating NUL.
  size_t size = 1 + mpz_sizeinbase(f->numerator, 10) + 2;
  if (!whole)
    size += 1 + mpz_sizeinbase(f->denominator, 10) + 2;
  char *text = static_cast<char *>(g_malloc(size));
  char *p = text;
  if (f->sign != 0)
    *p++ = '-';
  mpz_get_str(p, 10, f->numerator);
  if (!whole) {
    p += strlen(p);
    *p++ = '/';
    mpz_get_str(p, 10, f->denominator);
  }
  return text;
}

void fraction_free(RationalNumber *f) {
  if (f == nullptr)
    return;
  mpz_clear(f->numerator);
  mpz_clear(f->denominator);
  g_free(f);
}

// Exact fractions on FLINT integers.  Sums and products take FLINT's
// gcd-aware routines, which need operands in lowest terms: an operand read
// from text that is not (2/4) is brought to lowest terms in a temporary
// first, so the result is the same as for its reduced form.
#include "fraction.h"

#include <flint/fmpq.h>
#include <glib.h>

#include <string.h>

#include "element_pool.h"

namespace {

ElementPool<RationalNumber> pool;

RationalNumber *new_fraction() {
  RationalNumber *f = pool.take();
  fmpz_init(&f->numerator);
  fmpz_init_set_ui(&f->denominator, 1);
  f->reduced = 1;
  return f;
}

// Numerator and denominator of a fraction in lowest terms: the fraction's own
// when it is, else reduced copies held by this object.
class Reduced {
public:
  explicit Reduced(const RationalNumber *f) {
    if (f->reduced != 0) {
      num_ = &f->numerator;
      den_ = &f->denominator;
      return;
    }
    fmpz_init_set(own_ + 0, &f->numerator);
    fmpz_init_set(own_ + 1, &f->denominator);
    _fmpq_canonicalise(own_ + 0, own_ + 1);
    num_ = own_ + 0;
    den_ = own_ + 1;
    owned_ = true;
  }
  ~Reduced() {
    if (owned_) {
      fmpz_clear(own_ + 0);
      fmpz_clear(own_ + 1);
    }
  }
  Reduced(const Reduced &) = delete;
  Reduced &operator=(const Reduced &) = delete;
  const fmpz *num() const { return num_; }
  const fmpz *den() const { return den_; }

private:
  fmpz own_[2];
  const fmpz *num_;
  const fmpz *den_;
  bool owned_ = false;
};

// Negative, zero or positive as a is less than, equal to or greater than b.
// Denominators are positive, so comparing the cross products is exact in
// either form.
int compare(const RationalNumber *a, const RationalNumber *b) {
  if (fmpz_is_one(&a->denominator) && fmpz_is_one(&b->denominator))
    return fmpz_cmp(&a->numerator, &b->numerator);
  int signA = fmpz_sgn(&a->numerator);
  int signB = fmpz_sgn(&b->numerator);
  if (signA != signB)
    return signA < signB ? -1 : 1;
  fmpz_t x, y;
  fmpz_init(x);
  fmpz_init(y);
  fmpz_mul(x, &a->numerator, &b->denominator);
  fmpz_mul(y, &b->numerator, &a->denominator);
  int result = fmpz_cmp(x, y);
  fmpz_clear(x);
  fmpz_clear(y);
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
void set_decimal(fmpz_t target, const char *begin, const char *end) {
  // Up to 18 digits fit in a machine word.
  if (end - begin <= 18) {
    ulong value = 0;
    for (const char *p = begin; p != end; ++p)
      value = value * 10 + static_cast<ulong>(*p - '0');
    fmpz_set_ui(target, value);
    return;
  }
  char *digits = g_strndup(begin, end - begin);
  fmpz_set_str(target, digits, 10);
  g_free(digits);
}

} // namespace

RationalNumber *fraction_zero() {
  return new_fraction();
}

RationalNumber *fraction_one() {
  RationalNumber *f = new_fraction();
  fmpz_one(&f->numerator);
  return f;
}

RationalNumber *fraction_copy(const RationalNumber *f) {
  RationalNumber *result = pool.take();
  fmpz_init_set(&result->numerator, &f->numerator);
  fmpz_init_set(&result->denominator, &f->denominator);
  result->reduced = f->reduced;
  return result;
}

RationalNumber *fraction_abs(const RationalNumber *f) {
  RationalNumber *result = fraction_copy(f);
  fmpz_abs(&result->numerator, &result->numerator);
  return result;
}

RationalNumber *fraction_negate(const RationalNumber *f) {
  RationalNumber *result = fraction_copy(f);
  fmpz_neg(&result->numerator, &result->numerator);
  return result;
}

RationalNumber *fraction_inverse(const RationalNumber *f) {
  RationalNumber *result = new_fraction();
  if (fmpz_is_zero(&f->numerator))
    return result;
  fmpz_abs(&result->numerator, &f->denominator);
  if (fmpz_sgn(&f->numerator) < 0)
    fmpz_neg(&result->numerator, &result->numerator);
  fmpz_abs(&result->denominator, &f->numerator);
  result->reduced = f->reduced;
  return result;
}

RationalNumber *fraction_cancel(const RationalNumber *f) {
  RationalNumber *result = fraction_copy(f);
  if (result->reduced == 0) {
    _fmpq_canonicalise(&result->numerator, &result->denominator);
    result->reduced = 1;
  }
  return result;
}

RationalNumber *fraction_add(const RationalNumber *a, const RationalNumber *b) {
  RationalNumber *result = new_fraction();
  Reduced x(a), y(b);
  _fmpq_add(&result->numerator, &result->denominator, x.num(), x.den(), y.num(), y.den());
  return result;
}

RationalNumber *fraction_sub(const RationalNumber *a, const RationalNumber *b) {
  RationalNumber *result = new_fraction();
  Reduced x(a), y(b);
  _fmpq_sub(&result->numerator, &result->denominator, x.num(), x.den(), y.num(), y.den());
  return result;
}

RationalNumber *fraction_mul(const RationalNumber *a, const RationalNumber *b) {
  RationalNumber *result = new_fraction();
  Reduced x(a), y(b);
  _fmpq_mul(&result->numerator, &result->denominator, x.num(), x.den(), y.num(), y.den());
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
  bool negative = false;
  if (*p == '-') {
    negative = true;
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
      set_decimal(&result->numerator, p, numeratorEnd);
      if (denominator != nullptr)
        set_decimal(&result->denominator, denominator, end);
      if (fmpz_is_zero(&result->denominator)) {
        fmpz_zero(&result->numerator);
        fmpz_one(&result->denominator);
      } else {
        if (negative)
          fmpz_neg(&result->numerator, &result->numerator);
        // Only a whole number is known to be in lowest terms without a gcd.
        result->reduced = fmpz_is_one(&result->denominator) ? 1 : 0;
        used = static_cast<int32_t>(end - text);
      }
    }
  }
  if (count != nullptr)
    *count = used;
  return result;
}

char *fraction_to_string(const RationalNumber *f) {
  bool whole = fmpz_is_one(&f->denominator);
  // fmpz_get_str needs the digits, a sign and the terminating NUL.
  size_t size = fmpz_sizeinbase(&f->numerator, 10) + 2;
  if (!whole)
    size += 1 + fmpz_sizeinbase(&f->denominator, 10) + 2;
  char *text = static_cast<char *>(g_malloc(size));
  fmpz_get_str(text, 10, &f->numerator);
  if (!whole) {
    char *p = text + strlen(text);
    *p++ = '/';
    fmpz_get_str(p, 10, &f->denominator);
  }
  return text;
}

void fraction_free(RationalNumber *f) {
  if (f == nullptr)
    return;
  fmpz_clear(&f->numerator);
  fmpz_clear(&f->denominator);
  pool.give_back(f);
}

// Rational numbers with ordinary addition and multiplication, extended by an
// undefined element "u".  The star is the sum of the geometric series,
// 1 / (1 - a); where that series diverges (a = 1) it is "u", and "u" spreads
// through every sum and product it enters.  An element is a pointer to a
// Number record that its holder owns.
#include "fraction.h"
#include "quorlane-plugin.h"

#include <glib.h>
#include <string.h>

namespace {

struct Number {
  int32_t special;       // 1 for "u"
  RationalNumber *value; // the number; 0 for "u"
};

MElement make(int32_t special, RationalNumber *value) {
  Number *n = g_new0(Number, 1);
  n->special = special;
  n->value = value;
  return n;
}

const Number *number_of(MElement a) {
  return static_cast<const Number *>(a);
}
bool is_undefined(MElement a) {
  return number_of(a)->special != 0;
}
const RationalNumber *value_of(MElement a) {
  return number_of(a)->value;
}

MElement undefined() {
  return make(1, fraction_zero());
}
MElement number(RationalNumber *value) {
  return make(0, value);
}

MElement copy(MElement a) {
  return make(number_of(a)->special, fraction_copy(value_of(a)));
}

MElement zero() {
  return number(fraction_zero());
}
MElement one() {
  return number(fraction_one());
}

MElement star(MElement a) {
  if (is_undefined(a))
    return copy(a);
  RationalNumber *unit = fraction_one();
  MElement result;
  if (fraction_equals(value_of(a), unit)) {
    result = undefined();
  } else {
    RationalNumber *difference = fraction_sub(unit, value_of(a));
    result = number(fraction_div(unit, difference));
    fraction_free(difference);
  }
  fraction_free(unit);
  return result;
}

MElement add(MElement a, MElement b) {
  if (is_undefined(a))
    return copy(a);
  if (is_undefined(b))
    return copy(b);
  return number(fraction_add(value_of(a), value_of(b)));
}

MElement mult(MElement a, MElement b) {
  if (is_undefined(a))
    return copy(a);
  if (is_undefined(b))
    return copy(b);
  return number(fraction_mul(value_of(a), value_of(b)));
}

int equals(MElement a, MElement b) {
  if (is_undefined(a) || is_undefined(b))
    return is_undefined(a) && is_undefined(b) ? 1 : 0;
  return fraction_equals(value_of(a), value_of(b));
}

// "u" only as the whole text; numbers of either sign.
MElement from_string(const char *text, int32_t *count) {
  if (text != nullptr && strcmp(text, "u") == 0) {
    if (count != nullptr)
      *count = 1;
    return undefined();
  }
  return number(fraction_from_string(text, count));
}

char *to_string(MElement a) {
  return is_undefined(a) ? g_strdup("u") : fraction_to_string(value_of(a));
}

void release(MElement a) {
  Number *n = static_cast<Number *>(a);
  if (n == nullptr)
    return;
  fraction_free(n->value);
  g_free(n);
}

} // namespace

extern "C" M_PLUGIN_EXPORT void semiring_initialize(MSemiring *record) {
  record->zero = zero;
  record->one = one;
  record->star = star;
  record->add = add;
  record->mult = mult;
  record->equals = equals;
  record->copy = copy;
  record->from_string = from_string;
  record->to_string = to_string;
  record->release = release;
}

// Rational numbers with ordinary addition and multiplication, extended by an
// undefined element "u".  The star is the sum of the geometric series,
// 1 / (1 - a); where that series diverges (a = 1) it is "u", and "u" spreads
// through every sum and product it enters.  The closure of A is the inverse
// of I - A where it exists.
#include "flagged_fraction.h"
#include "quorlane-plugin.h"

#include <glib.h>

namespace {

constexpr const char *_undefinedText = "u";

bool is_undefined(MElement a) {
  return flagged_is_special(a);
}
const RationalNumber *value_of(MElement a) {
  return flagged_value(a);
}

MElement zero() {
  return flagged_number(fraction_zero());
}
MElement one() {
  return flagged_number(fraction_one());
}

MElement star(MElement a) {
  if (is_undefined(a))
    return flagged_copy(a);
  RationalNumber *unit = fraction_one();
  MElement result;
  if (fraction_equals(value_of(a), unit)) {
    result = flagged_special();
  } else {
    RationalNumber *difference = fraction_sub(unit, value_of(a));
    result = flagged_number(fraction_div(unit, difference));
    fraction_free(difference);
  }
  fraction_free(unit);
  return result;
}

MElement add(MElement a, MElement b) {
  if (is_undefined(a))
    return flagged_copy(a);
  if (is_undefined(b))
    return flagged_copy(b);
  return flagged_number(fraction_add(value_of(a), value_of(b)));
}

MElement mult(MElement a, MElement b) {
  if (is_undefined(a))
    return flagged_copy(a);
  if (is_undefined(b))
    return flagged_copy(b);
  return flagged_number(fraction_mul(value_of(a), value_of(b)));
}

// "u" only as the whole text; numbers of either sign.
MElement from_string(const char *text, int32_t *count) {
  if (flagged_reads_special(text, _undefinedText, count))
    return flagged_special();
  return flagged_number(fraction_from_string(text, count));
}

char *to_string(MElement a) {
  return flagged_to_string(a, _undefinedText);
}

} // namespace

extern "C" M_PLUGIN_EXPORT void semiring_initialize(MSemiring *record) {
  record->zero = zero;
  record->one = one;
  record->star = star;
  record->add = add;
  record->mult = mult;
  record->equals = flagged_equals;
  record->copy = flagged_copy;
  record->from_string = from_string;
  record->to_string = to_string;
  record->release = flagged_release;
}

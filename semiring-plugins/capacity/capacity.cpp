// Path capacities: non-negative fractions and an infinite element "oo", with
// the maximum as addition and the minimum as multiplication.  The closure
// gives the widest path between every pair of nodes.
#include "flagged_fraction.h"
#include "quorlane-plugin.h"

#include <glib.h>

namespace {

constexpr const char *_infinityText = "oo";

bool is_infinite(MElement a) {
  return flagged_is_special(a);
}
const RationalNumber *value_of(MElement a) {
  return flagged_value(a);
}

MElement zero() {
  return flagged_number(fraction_zero());
}
MElement one() {
  return flagged_special();
}
MElement star(MElement) {
  return flagged_special();
}

MElement add(MElement a, MElement b) {
  if (is_infinite(a))
    return flagged_copy(a);
  if (is_infinite(b))
    return flagged_copy(b);
  return flagged_number(fraction_max(value_of(a), value_of(b)));
}

MElement mult(MElement a, MElement b) {
  if (is_infinite(a))
    return flagged_copy(b);
  if (is_infinite(b))
    return flagged_copy(a);
  return flagged_number(fraction_min(value_of(a), value_of(b)));
}

// "oo" only as the whole text; a negative fraction is no element.
MElement from_string(const char *text, int32_t *count) {
  if (flagged_reads_special(text, _infinityText, count))
    return flagged_special();
  RationalNumber *value = fraction_from_string(text, count);
  if (fraction_is_negative(value)) {
    fraction_free(value);
    if (count != nullptr)
      *count = 0;
    return zero();
  }
  return flagged_number(value);
}

char *to_string(MElement a) {
  return flagged_to_string(a, _infinityText);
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

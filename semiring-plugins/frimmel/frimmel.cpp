// Shortest paths: non-negative fractions and an element "-oo" for "no path",
// with the minimum as addition and the sum as multiplication.  "-oo" is
// neutral for the minimum and absorbs in the sum.  The closure gives the
// length of a shortest path between every pair of nodes.
#include "flagged_fraction.h"
#include "quorlane-plugin.h"

#include <glib.h>

namespace {

constexpr const char *_noPathText = "-oo";

bool is_none(MElement a) {
  return flagged_is_special(a);
}
const RationalNumber *value_of(MElement a) {
  return flagged_value(a);
}

MElement zero() {
  return flagged_special();
}
MElement one() {
  return flagged_number(fraction_zero());
}
MElement star(MElement) {
  return flagged_number(fraction_zero());
}

MElement add(MElement a, MElement b) {
  if (is_none(a))
    return flagged_copy(b);
  if (is_none(b))
    return flagged_copy(a);
  return flagged_number(fraction_min(value_of(a), value_of(b)));
}

MElement mult(MElement a, MElement b) {
  if (is_none(a) || is_none(b))
    return flagged_special();
  return flagged_number(fraction_add(value_of(a), value_of(b)));
}

// "-oo" only as the whole text; a negative fraction reads as "-oo" but is no
// element (count 0).
MElement from_string(const char *text, int32_t *count) {
  if (flagged_reads_special(text, _noPathText, count))
    return flagged_special();
  RationalNumber *value = fraction_from_string(text, count);
  if (fraction_is_negative(value)) {
    fraction_free(value);
    if (count != nullptr)
      *count = 0;
    return flagged_special();
  }
  return flagged_number(value);
}

char *to_string(MElement a) {
  return flagged_to_string(a, _noPathText);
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

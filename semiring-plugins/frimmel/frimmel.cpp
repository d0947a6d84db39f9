// Shortest paths: non-negative fractions and an element "-oo" for "no path",
// with the minimum as addition and the sum as multiplication.  "-oo" is
// neutral for the minimum and absorbs in the sum.  An element is a pointer to
// a Distance record that its holder owns.
#include "fraction.h"
#include "quorlane-plugin.h"

#include <glib.h>
#include <string.h>

namespace {

struct Distance {
  int32_t special;       // 1 for "-oo"
  RationalNumber *value; // the finite value; 0 for "-oo"
};

MElement make(int32_t special, RationalNumber *value) {
  Distance *d = g_new0(Distance, 1);
  d->special = special;
  d->value = value;
  return d;
}

const Distance *distance_of(MElement a) {
  return static_cast<const Distance *>(a);
}
bool is_none(MElement a) {
  return distance_of(a)->special != 0;
}
const RationalNumber *value_of(MElement a) {
  return distance_of(a)->value;
}

MElement none() {
  return make(1, fraction_zero());
}
MElement finite(RationalNumber *value) {
  return make(0, value);
}

MElement copy(MElement a) {
  return make(distance_of(a)->special, fraction_copy(value_of(a)));
}

MElement zero() {
  return none();
}
MElement one() {
  return finite(fraction_zero());
}
MElement star(MElement) {
  return finite(fraction_zero());
}

MElement add(MElement a, MElement b) {
  if (is_none(a))
    return copy(b);
  if (is_none(b))
    return copy(a);
  return finite(fraction_min(value_of(a), value_of(b)));
}

MElement mult(MElement a, MElement b) {
  if (is_none(a) || is_none(b))
    return none();
  return finite(fraction_add(value_of(a), value_of(b)));
}

int equals(MElement a, MElement b) {
  if (is_none(a) || is_none(b))
    return is_none(a) && is_none(b) ? 1 : 0;
  return fraction_equals(value_of(a), value_of(b));
}

// "-oo" only as the whole text; a negative fraction reads as "-oo" but is no
// element (count 0).
MElement from_string(const char *text, int32_t *count) {
  if (text != nullptr && strcmp(text, "-oo") == 0) {
    if (count != nullptr)
      *count = 3;
    return none();
  }
  RationalNumber *value = fraction_from_string(text, count);
  if (fraction_is_negative(value)) {
    fraction_free(value);
    if (count != nullptr)
      *count = 0;
    return none();
  }
  return finite(value);
}

char *to_string(MElement a) {
  return is_none(a) ? g_strdup("-oo") : fraction_to_string(value_of(a));
}

void release(MElement a) {
  Distance *d = static_cast<Distance *>(a);
  if (d == nullptr)
    return;
  fraction_free(d->value);
  g_free(d);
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

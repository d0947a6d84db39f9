// Path capacities: non-negative fractions and an infinite element "oo", with
// the maximum as addition and the minimum as multiplication.  An element is a
// pointer to a Capacity record that its holder owns.
#include "fraction.h"
#include "quorlane-plugin.h"

#include <glib.h>
#include <string.h>

namespace {

struct Capacity {
  int32_t special;       // 1 for the infinite element
  RationalNumber *value; // the finite value; 0 for the infinite element
};

MElement make(int32_t special, RationalNumber *value) {
  Capacity *c = g_new0(Capacity, 1);
  c->special = special;
  c->value = value;
  return c;
}

const Capacity *capacity_of(MElement a) {
  return static_cast<const Capacity *>(a);
}
bool is_infinite(MElement a) {
  return capacity_of(a)->special != 0;
}
const RationalNumber *value_of(MElement a) {
  return capacity_of(a)->value;
}

MElement infinite() {
  return make(1, fraction_zero());
}
MElement finite(RationalNumber *value) {
  return make(0, value);
}

MElement copy(MElement a) {
  return make(capacity_of(a)->special, fraction_copy(value_of(a)));
}

MElement zero() {
  return finite(fraction_zero());
}
MElement one() {
  return infinite();
}
MElement star(MElement) {
  return infinite();
}

MElement add(MElement a, MElement b) {
  if (is_infinite(a))
    return copy(a);
  if (is_infinite(b))
    return copy(b);
  return finite(fraction_max(value_of(a), value_of(b)));
}

MElement mult(MElement a, MElement b) {
  if (is_infinite(a))
    return copy(b);
  if (is_infinite(b))
    return copy(a);
  return finite(fraction_min(value_of(a), value_of(b)));
}

int equals(MElement a, MElement b) {
  if (is_infinite(a) || is_infinite(b))
    return is_infinite(a) && is_infinite(b) ? 1 : 0;
  return fraction_equals(value_of(a), value_of(b));
}

// "oo" only as the whole text; a negative fraction is no element.
MElement from_string(const char *text, int32_t *count) {
  if (text != nullptr && strcmp(text, "oo") == 0) {
    if (count != nullptr)
      *count = 2;
    return infinite();
  }
  RationalNumber *value = fraction_from_string(text, count);
  if (fraction_is_negative(value)) {
    fraction_free(value);
    if (count != nullptr)
      *count = 0;
    return zero();
  }
  return finite(value);
}

char *to_string(MElement a) {
  return is_infinite(a) ? g_strdup("oo") : fraction_to_string(value_of(a));
}

void release(MElement a) {
  Capacity *c = static_cast<Capacity *>(a);
  if (c == nullptr)
    return;
  fraction_free(c->value);
  g_free(c);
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

// Exact probabilities: fractions from 0 to 1 with the maximum as addition and
// the product as multiplication.  An element is a pointer to a fraction that
// its holder owns.
#include "fraction.h"
#include "quorlane-plugin.h"

#include <glib.h>

namespace {

const RationalNumber *value_of(MElement a) {
  return static_cast<const RationalNumber *>(a);
}

MElement zero() {
  return fraction_zero();
}
MElement one() {
  return fraction_one();
}
MElement star(MElement) {
  return fraction_one();
}
MElement add(MElement a, MElement b) {
  return fraction_max(value_of(a), value_of(b));
}
MElement mult(MElement a, MElement b) {
  return fraction_mul(value_of(a), value_of(b));
}
int equals(MElement a, MElement b) {
  return fraction_equals(value_of(a), value_of(b));
}
MElement copy(MElement a) {
  return fraction_copy(value_of(a));
}

// A fraction outside [0, 1] is no element: the result is 0 with count 0.
MElement from_string(const char *text, int32_t *count) {
  RationalNumber *value = fraction_from_string(text, count);
  if (fraction_is_negative(value)) {
    fraction_free(value);
    value = nullptr;
  } else {
    RationalNumber *limit = fraction_one();
    RationalNumber *larger = fraction_max(value, limit);
    bool above = !fraction_equals(larger, limit);
    fraction_free(larger);
    fraction_free(limit);
    if (above) {
      fraction_free(value);
      value = nullptr;
    }
  }
  if (value == nullptr) {
    if (count != nullptr)
      *count = 0;
    return fraction_zero();
  }
  return value;
}

char *to_string(MElement a) {
  return fraction_to_string(value_of(a));
}
void release(MElement a) {
  fraction_free(static_cast<RationalNumber *>(a));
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

// The Boolean semiring ({0, 1}, or, and).  An element is the value 0 or 1
// stored in the MElement itself, so nothing is ever allocated: copying is the
// identity and releasing does nothing.
#include "quorlane-plugin.h"

#include <glib.h>

namespace {

MElement make(bool value) {
  return GINT_TO_POINTER(value ? 1 : 0);
}
bool value_of(MElement a) {
  return GPOINTER_TO_INT(a) != 0;
}

MElement zero() {
  return make(false);
}
MElement one() {
  return make(true);
}
MElement star(MElement) {
  return make(true);
}
MElement add(MElement a, MElement b) {
  return make(value_of(a) || value_of(b));
}
MElement mult(MElement a, MElement b) {
  return make(value_of(a) && value_of(b));
}
int equals(MElement a, MElement b) {
  return GPOINTER_TO_INT(a) == GPOINTER_TO_INT(b);
}
MElement copy(MElement a) {
  return a;
}

// Only the first character is looked at: "0" and "1" are elements one byte
// long, anything else (the empty text included) is no element.
MElement from_string(const char *text, int32_t *count) {
  int32_t used = 0;
  MElement result = make(false);
  if (text != nullptr && (text[0] == '0' || text[0] == '1')) {
    result = make(text[0] == '1');
    used = 1;
  }
  if (count != nullptr)
    *count = used;
  return result;
}

char *to_string(MElement a) {
  return g_strdup_printf("%d", GPOINTER_TO_INT(a));
}
void release(MElement) {}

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

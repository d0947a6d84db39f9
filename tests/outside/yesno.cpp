// A semiring written outside the program's tree, as a user would write one:
// the truth values "n" and "y" with "or" as addition and "and" as
// multiplication.  It shows that a semiring brings everything the program
// needs in its own description: exercises, the lesson page's judge and the
// meanings of its texts, with no source file of the program changed.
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
  return value_of(a) == value_of(b);
}
MElement copy(MElement a) {
  return a;
}

// "n" or "y", one byte; anything else is no element.
MElement from_string(const char *text, int32_t *count) {
  const bool known = text != nullptr && (text[0] == 'n' || text[0] == 'y');
  if (count != nullptr)
    *count = known ? 1 : 0;
  return make(known && text[0] == 'y');
}

char *to_string(MElement a) {
  return g_strdup(value_of(a) ? "y" : "n");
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

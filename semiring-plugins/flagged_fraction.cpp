// The fraction with one special element of its own, shared by the semirings
// that extend the fractions: making, copying, comparing, releasing and
// writing it.
#include "flagged_fraction.h"

#include <glib.h>
#include <string.h>

#include "element_pool.h"

namespace {

ElementPool<FlaggedFraction> pool;

// The record from the pool is uninitialised, so both fields are set here; the element takes over
// value.
MElement make(int32_t special, RationalNumber *value) {
  FlaggedFraction *f = pool.take();
  f->special = special;
  f->value = value;
  return f;
}

const FlaggedFraction *of(MElement a) {
  return static_cast<const FlaggedFraction *>(a);
}

} // namespace

MElement flagged_number(RationalNumber *value) {
  return make(0, value);
}

MElement flagged_special() {
  // The special element still carries a fraction (0/1), so copy and release handle every record
  // alike.
  return make(1, fraction_zero());
}

bool flagged_is_special(MElement a) {
  return of(a)->special != 0;
}

const RationalNumber *flagged_value(MElement a) {
  return of(a)->value;
}

MElement flagged_copy(MElement a) {
  // The fraction is copied too, so each holder frees its own value exactly once.
  return make(of(a)->special, fraction_copy(of(a)->value));
}

int flagged_equals(MElement a, MElement b) {
  // The flags are checked first: the special element's value is 0/1, so comparing values alone
  // would make it equal the number 0.
  if (flagged_is_special(a) || flagged_is_special(b))
    return flagged_is_special(a) && flagged_is_special(b) ? 1 : 0;
  return fraction_equals(of(a)->value, of(b)->value);
}

void flagged_release(MElement a) {
  auto *f = static_cast<FlaggedFraction *>(a);
  if (f == nullptr)
    return;
  fraction_free(f->value);
  pool.give_back(f);
}

char *flagged_to_string(MElement a, const char *special_text) {
  return flagged_is_special(a) ? g_strdup(special_text) : fraction_to_string(of(a)->value);
}

bool flagged_reads_special(const char *text, const char *special_text, int32_t *count) {
  // strcmp needs the whole text to match, so "oo1" is not read as "oo"; the count is then 2 for
  // "oo" and 3 for "-oo".
  if (text == nullptr || strcmp(text, special_text) != 0)
    return false;
  if (count != nullptr)
    *count = static_cast<int32_t>(strlen(special_text));
  return true;
}

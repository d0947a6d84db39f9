// Semirings for the checker's tests.  Without a definition this is a sound
// one: the natural numbers with max as addition, 0 absorbing and max of the
// rest as multiplication, and max(1, a) as star.  Each definition breaks one
// thing:
//   ADD_KEEPS_LEFT  addition keeps its left argument unless that is zero,
//                   so a + b and b + a differ (the star is 1 to keep the
//                   star laws);
//   STAR_IS_ONE     the star of every element is 1, so a* = 1 + a . a*
//                   fails for every a above 1;
//   NO_STAR         the entry point leaves the star empty;
//   ADD_CHANGES_LEFT  addition also stores the sum in its left argument;
//   ADD_SUMS        addition is the ordinary sum, which keeps neither
//                   operand (its description claims otherwise).
// Hostile ones, which a checker must outlive; each misbehaves only on an
// element of 2 or more, so that zero and one are made as usual:
//   ADD_LOOPS         addition never returns;
//   MULT_CRASHES      multiplication of two such elements writes to a bad
//                     address;
//   STAR_ABORTS       the star aborts;
//   ADD_EXITS         addition ends the process with status 0;
//   TEXT_NULL         to_string gives no text;
//   COPY_SHARES       copy returns its argument, so that releasing both
//                     frees one element twice;
//   UNRESOLVED        addition calls a function that no library defines;
//   ENTRY_ABORTS      the entry point aborts.
#include "quorlane-plugin.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

#ifdef UNRESOLVED
extern "C" void quorlane_fixture_missing(void);
#endif

namespace {

MElement make(uint64_t value) {
  auto *element = g_new(uint64_t, 1);
  *element = value;
  return element;
}

uint64_t value_of(MElement a) {
  return *static_cast<uint64_t *>(a);
}

MElement zero() {
  return make(0);
}

MElement one() {
  return make(1);
}

MElement add(MElement a, MElement b) {
#ifdef ADD_LOOPS
  while (value_of(a) >= 2 || value_of(b) >= 2)
    g_usleep(G_USEC_PER_SEC);
#endif
#ifdef ADD_EXITS
  if (value_of(a) >= 2 || value_of(b) >= 2)
    exit(0);
#endif
#ifdef UNRESOLVED
  quorlane_fixture_missing();
#endif
#ifdef ADD_CHANGES_LEFT
  *static_cast<uint64_t *>(a) = std::max(value_of(a), value_of(b));
#endif
#ifdef ADD_KEEPS_LEFT
  return make(value_of(a) != 0 ? value_of(a) : value_of(b));
#elif defined(ADD_SUMS)
  return make(value_of(a) + value_of(b));
#else
  return make(std::max(value_of(a), value_of(b)));
#endif
}

MElement mult(MElement a, MElement b) {
#ifdef MULT_CRASHES
  // An address in the first page, which is never mapped.
  if (value_of(a) >= 2 && value_of(b) >= 2)
    *reinterpret_cast<volatile uint64_t *>(value_of(a) * 8) = 1;
#endif
  if (value_of(a) == 0 || value_of(b) == 0)
    return make(0);
  return make(std::max(value_of(a), value_of(b)));
}

[[maybe_unused]] MElement star(MElement a) {
#ifdef STAR_ABORTS
  if (value_of(a) >= 2)
    abort();
#endif
#if defined(ADD_KEEPS_LEFT) || defined(STAR_IS_ONE)
  (void)a;
  return make(1);
#else
  return make(std::max<uint64_t>(1, value_of(a)));
#endif
}

int equals(MElement a, MElement b) {
  return value_of(a) == value_of(b);
}

MElement copy(MElement a) {
#ifdef COPY_SHARES
  return a;
#else
  return make(value_of(a));
#endif
}

MElement from_string(const char *text, int32_t *count) {
  char *end = nullptr;
  uint64_t value = g_ascii_isdigit(text[0]) ? g_ascii_strtoull(text, &end, 10) : 0;
  if (count != nullptr)
    *count = end != nullptr ? static_cast<int32_t>(end - text) : 0;
  return make(value);
}

char *to_string(MElement a) {
#ifdef TEXT_NULL
  if (value_of(a) >= 2)
    return nullptr;
#endif
  return g_strdup_printf("%" G_GUINT64_FORMAT, value_of(a));
}

void release(MElement a) {
  g_free(a);
}

} // namespace

extern "C" M_PLUGIN_EXPORT void semiring_initialize(MSemiring *record) {
#ifdef ENTRY_ABORTS
  abort();
#endif
  record->zero = zero;
  record->one = one;
#ifndef NO_STAR
  record->star = star;
#endif
  record->add = add;
  record->mult = mult;
  record->equals = equals;
  record->copy = copy;
  record->from_string = from_string;
  record->to_string = to_string;
  record->release = release;
}

/* SPDX-License-Identifier: MIT */
/* counting: how many walks lead from one node to another.
 *
 * The elements are the natural numbers and oo, "infinitely many".  Addition
 * and multiplication are the ordinary ones, with oo + x = oo and oo . x = oo
 * for every x but 0.  Zero is 0 and one is 1.  The star of 0 is 1 and the
 * star of every other element is oo: a loop that can be walked once can be
 * walked any number of times.  In the closure of a matrix, cell (i, j) is
 * then the number of walks from node i to node j, or oo when a cycle lies on
 * one of them.
 *
 * Each element is a 64-bit number of its own on the heap, where UINT64_MAX
 * stands for oo.  A count that does not fit into 64 bits becomes oo as well,
 * so every result is either exact or "too many to count".  Taking every sum
 * and product up to that bound keeps all the semiring laws intact.
 */
#include <quorlane-plugin.h>

#include <glib.h>
#include <string.h>

#define INFINITELY_MANY UINT64_MAX

static MElement make(uint64_t value) {
  uint64_t *element = g_new(uint64_t, 1);
  *element = value;
  return element;
}

static uint64_t value_of(MElement a) {
  return *(const uint64_t *)a;
}

static MElement zero(void) {
  return make(0);
}

static MElement one(void) {
  return make(1);
}

static MElement add(MElement a, MElement b) {
  uint64_t x = value_of(a), y = value_of(b);
  return make(x > INFINITELY_MANY - y ? INFINITELY_MANY : x + y);
}

static MElement mult(MElement a, MElement b) {
  uint64_t x = value_of(a), y = value_of(b);
  if (x == 0 || y == 0)
    return make(0);
  return make(x > INFINITELY_MANY / y ? INFINITELY_MANY : x * y);
}

static MElement star(MElement a) {
  return make(value_of(a) == 0 ? 1 : INFINITELY_MANY);
}

static int equals(MElement a, MElement b) {
  return value_of(a) == value_of(b);
}

static MElement copy(MElement a) {
  return make(value_of(a));
}

/* Reads "oo" or a decimal number; count receives how many bytes formed the
 * element, 0 when the text starts with neither. */
static MElement from_string(const char *text, int32_t *count) {
  uint64_t value = 0;
  int32_t used = 0;
  if (strncmp(text, "oo", 2) == 0) {
    value = INFINITELY_MANY;
    used = 2;
  } else {
    while (text[used] >= '0' && text[used] <= '9' && used < INT32_MAX) {
      uint64_t digit = (uint64_t)(text[used] - '0');
      value = value > (INFINITELY_MANY - digit) / 10 ? INFINITELY_MANY : value * 10 + digit;
      used++;
    }
  }
  if (count != NULL)
    *count = used;
  return make(value);
}

static char *to_string(MElement a) {
  if (value_of(a) == INFINITELY_MANY)
    return g_strdup("oo");
  return g_strdup_printf("%" G_GUINT64_FORMAT, value_of(a));
}

static void release(MElement a) {
  g_free(a);
}

M_PLUGIN_EXPORT void semiring_initialize(MSemiring *record) {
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

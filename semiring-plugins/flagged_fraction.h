// The element shape shared by the semirings that extend the fractions with
// one element of their own ("oo", "-oo", "u"): a fraction and a flag for
// that special element.  An element is a pointer to a FlaggedFraction that
// its holder owns; the value of the special element is 0/1 and has no
// meaning.
#ifndef QUORLANE_FLAGGED_FRACTION_H
#define QUORLANE_FLAGGED_FRACTION_H

#include "fraction.h"
#include "quorlane-plugin.h"

struct FlaggedFraction {
  int32_t special;       // 1 for the special element
  RationalNumber *value; // owned
};

// A new element holding value, which it takes over.
MElement flagged_number(RationalNumber *value);
// A new special element.
MElement flagged_special();
bool flagged_is_special(MElement a);
const RationalNumber *flagged_value(MElement a);

// The operations that are the same in every such semiring.
MElement flagged_copy(MElement a);
// Special equals special; a special element equals no number.
int flagged_equals(MElement a, MElement b);
void flagged_release(MElement a);
// special_text for the special element, else the fraction's text.
char *flagged_to_string(MElement a, const char *special_text);
// Whether the whole text is special_text; if so the count, when asked for,
// is its length.
bool flagged_reads_special(const char *text, const char *special_text, int32_t *count);

#endif

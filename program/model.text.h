// How the texts of elements are fitted to the places that show them: a cell
// of a matrix grid holds a few characters, a tooltip a readable page.  The
// full text stays with the semiring (the command-line companion prints it);
// these rules only decide what a widget is given.
#pragma once

#include "quorlane-plugin.h"

#include <glib.h>

#include <string>

// The width of a matrix cell in characters.  A text longer than this many
// bytes is shortened in the grids and also offered as the cell's tooltip.
constexpr gsize M_TEXT_CELL_WIDTH = 5;

// The number of characters a tooltip shows before it is cut.  Texts of some
// semirings grow to megabytes; a tooltip of that size is unreadable and takes
// the toolkit seconds to lay out.
constexpr glong M_TEXT_TOOLTIP_CHARACTERS = 2000;

// The number of characters of a refused cell text that the editor's hint
// line quotes.  The line wraps, so a pasted text of thousands of characters
// would otherwise stretch the dialog far beyond the screen.
constexpr glong M_TEXT_HINT_CHARACTERS = 60;

// What is shown in place of an element's text when the semiring's to_string
// gives none.  It holds '<', which no matrix file keeps in a cell, so it is
// never taken for the text of an element.
#define M_TEXT_NO_TEXT "<no text>"

// The text of element as semiring writes it.  A semiring whose to_string
// gives none has made no text; the result is then M_TEXT_NO_TEXT and valid
// (nullable) receives FALSE, otherwise TRUE.  Every place that shows or
// writes the text of an element takes it from here, so that a faulty
// plug-in is shown as such and never read through a null pointer.
// Returns: (transfer full): the text, to be freed with g_free.
char *m_text_of_element(MSemiring *semiring, MElement element, gboolean *valid);

// Whether text is longer than a cell shows (more than M_TEXT_CELL_WIDTH
// bytes).  This function can't fail.
gboolean m_text_exceeds_cell(const char *text);

// Returns: (transfer full): the text a grid cell shows for text: text itself
// when it fits, otherwise its first three bytes followed by "...", the cut
// moved back so that no character is split.  NULL is taken as "".
char *m_text_for_cell(const char *text);

// Returns: (transfer full): the tooltip for text: text itself when it has at
// most M_TEXT_TOOLTIP_CHARACTERS characters, otherwise its first
// M_TEXT_TOOLTIP_CHARACTERS characters followed by "… (N characters)", N the
// number of characters of the whole text.  Bytes that are not UTF-8 are
// replaced, so the result is always valid UTF-8.  NULL is taken as "".
char *m_text_for_tooltip(const char *text);

// Returns: (transfer full): text itself when it has at most limit
// characters, otherwise its first limit characters followed by
// "… (N characters)", as m_text_for_tooltip does with its own bound.  Bytes
// that are not UTF-8 are replaced.  NULL is taken as "".
char *m_text_cut(const char *text, glong limit);

// Returns: (transfer full): as m_text_cut, but a cut text ends in "…"
// alone: the form for a text quoted inside a message line, where the count
// would only add noise.  Bytes that are not UTF-8 are replaced.  NULL is
// taken as "".
char *m_text_head(const char *text, glong limit);

// Returns: (transfer full): text with every control character written out,
// so that a text from a file or a plug-in cannot drive the terminal that
// shows a message: C0 controls and DEL as "\xNN", C1 controls (U+0080 to
// U+009F) as "\uNNNN".  Everything else is kept byte for byte.  NULL is
// taken as "".
char *m_text_escape_controls(const char *text);

// Returns: (transfer full) (nullable): the fraction in lowest terms that a
// plain decimal ([-+]digits.digits, with a point or a decimal comma) writes
// exactly, as the semirings of fractions read it: "7.5" and "7,5" give
// "15/2", "-0.25" "-1/4", "3.0" "3".  NULL
// for every other text, and for a decimal longer than a cell is meant to be.
char *m_text_decimal_as_fraction(const char *text);

// Returns: (transfer full): the fraction text ([-]digits/digits, in lowest
// terms, as the semirings of fractions write it) as a decimal where that
// decimal is exact and has at most 6 places: "37/4" gives "9.25", "-1/8"
// "-0.125".  Every other text comes back unchanged ("1/3", "1/128", "-oo",
// "7").  NULL is taken as "".  This function can't fail.
char *m_text_fraction_as_decimal(const char *text);

// Returns: (transfer full): text, an element's text as semiring writes
// it, as a reader is shown it.  With decimals, in a semiring whose
// description declares its values to be numbers, a fraction is written as
// m_text_fraction_as_decimal writes it ("37/4" as "9.25", "1/3" kept);
// without decimals, and for every other semiring, text comes back
// unchanged.  This is the one place that decides how a value is shown:
// grids, tooltips, explanations, paths, graph labels and the pages written
// for readers all take their values through it, while matrix files, CSV,
// JSON and the values that are edited and judged keep the exact text.
// NULL is taken as "".  This function can't fail.
char *m_text_shown(const MSemiring *semiring, const char *text, bool decimals);

// Returns: (transfer full): the text of element as m_text_of_element makes
// it (valid likewise), shown as m_text_shown gives it.
char *m_text_of_element_shown(MSemiring *semiring, MElement element, bool decimals,
                              gboolean *valid = nullptr);

// Returns: the key that sorts name among others in the order users expect
// a list of names in: numbers compared by value (M2 before M10) and case
// set aside in every locale (b between A and M).  Names that differ only
// in case keep a fixed order.  Keys are compared as byte strings.
std::string m_text_natural_key(const char *name);

// Where a JSON string is put: a JSON document of its own, or the data of an
// HTML <script> element, where a text must neither end the element nor be
// read as markup.
enum class MJsonUse { Document, Script };

// Returns: the JSON string (quotes included) for text.  Quotes and
// backslashes are escaped, line breaks and tabs written as \n and \t, every
// other control character as \u00XX; bytes that are not UTF-8 (a plug-in's
// cell text may hold them) are replaced, so the result is always valid JSON.
// For a script, "<", ">", "&" and the line separators U+2028 and U+2029 are
// written as \u escapes too.  This function can't fail.
std::string m_text_json_string(const std::string &text, MJsonUse use = MJsonUse::Document);

// How the texts of elements are fitted to the places that show them: a cell
// of a matrix grid holds a few characters, a tooltip a readable page.  The
// full text stays with the semiring (the command-line companion prints it);
// these rules only decide what a widget is given.
#pragma once

#include <glib.h>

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

// The semiring plug-ins: all loaded ones, and those the selected algorithm
// accepts (the suitable ones), of which one may be selected.
//
// Every record is owned by the registry and valid until
// m_semirings_clean_up; pointers are annotated as in model.matrix.h.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

// Loads the semiring plug-ins beside the program; a refused one is left out
// with a line on standard error.
void m_semirings_initialize(void);
void m_semirings_clean_up(void);
// Whether an algorithm is selected, so that the suitable list is made
// (nonzero).
int m_semirings_is_selecting_possible(void);
guint m_semirings_length(void);
// Returns: (transfer none) (nullable): the suitable semiring at index.
MSemiring *m_semirings_get(guint index);
// Selects the suitable semiring at index (-1: none); nothing without a
// selected algorithm.
void m_semirings_select(gint32 index);
// Returns: (transfer none) (nullable): the selected semiring.
MSemiring *m_semirings_get_selected(void);
gint32 m_semirings_get_selected_index(void);
void m_semirings_add_hook(int event, MHook hook);

// Every loaded semiring, whether the selected algorithm accepts it or not.
guint m_semirings_all_length(void);
// Returns: (transfer none) (nullable): the loaded semiring at index.
MSemiring *m_semirings_all_get(guint index);

// Reads text as an element of semiring, by the one rule that every reader of
// cell texts follows (matrix files, the editor, import and the checker):
// blanks (ASCII white space) at the end of text are no part of it, and the
// text reads whole when the semiring takes at least one character and all of
// the rest.  So "7 " is 7 everywhere, and a capacity "oo " is oo.
// Returns: (transfer full): the element the semiring made of text, whether
// it read whole or not; *whole (nullable) receives whether it did.
MElement m_semiring_read_text(MSemiring *semiring, const char *text, gboolean *whole);

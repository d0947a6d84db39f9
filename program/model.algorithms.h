// The algorithm plug-ins: loaded at start-up, one of them selected.  Each
// receives the one matrix table of the core (m_matrix_get_functions).
//
// Every record is owned by the registry and valid until
// m_algorithms_clean_up; pointers are annotated as in model.matrix.h.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

// Loads the algorithm plug-ins beside the program; a refused one is left
// out with a line on standard error.
void m_algorithms_initialize(void);
void m_algorithms_clean_up(void);
guint m_algorithms_length(void);
// Returns: (transfer none) (nullable): the algorithm at index.
MAlgorithm *m_algorithms_get(guint index);
// Selects the algorithm at index (-1: none); the suitable semirings follow.
void m_algorithms_select(gint32 index);
// Returns: (transfer none) (nullable): the selected algorithm.
MAlgorithm *m_algorithms_get_selected(void);
void m_algorithms_add_hook(int event, MHook hook);

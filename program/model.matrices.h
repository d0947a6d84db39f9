// The matrices of the selected semiring, read from and written back to the
// matrices directory.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

void m_matrices_initialize(void);
void m_matrices_clean_up(void);
int m_matrices_is_selecting_possible(void);
guint m_matrices_length(void);
MMatrix *m_matrices_get(guint index);
void m_matrices_select(gint32 index);
MMatrix *m_matrices_get_selected(void);
gint32 m_matrices_get_selected_index(void);
void m_matrices_selected_modified(void);
void m_matrices_add_new_matrix(void);
void m_matrices_remove_matrix(guint index);
void m_matrices_add_hook(int event, MHook hook);

// Runs the selected algorithm on the selected matrix and keeps the
// matrices that the user pages through, two at a time.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

enum {
  M_COMPUTATION_NONE = 0,
  M_COMPUTATION_RESULT = 1,
  M_COMPUTATION_ALL_STEPS = 2,
};

void m_computation_initialize(void);
void m_computation_clean_up(void);
void m_computation_execute(int all_steps);
int m_computation_get_last(void);
int m_computation_has_next(void);
int m_computation_has_previous(void);
void m_computation_select_next(void);
void m_computation_select_previous(void);
gint32 m_computation_get_selected_index(void);
MMatrix *m_computation_get_selected(void);
MMatrix *m_computation_get_2nd_selected(void);
void m_computation_add_hook(int event, MHook hook);

// The algorithm plug-ins: loaded at start-up, one of them selected.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

void m_algorithms_initialize(void);
void m_algorithms_clean_up(void);
guint m_algorithms_length(void);
MAlgorithm *m_algorithms_get(guint index);
void m_algorithms_select(gint32 index);
MAlgorithm *m_algorithms_get_selected(void);
void m_algorithms_add_hook(int event, MHook hook);

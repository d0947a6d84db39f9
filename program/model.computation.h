// Runs the selected algorithm on the selected matrix and keeps the
// matrices that the user pages through, two at a time.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

// What a run computes, and what the last run computed.
enum MComputation {
  M_COMPUTATION_NONE = 0,
  M_COMPUTATION_RESULT = 1,
  M_COMPUTATION_ALL_STEPS = 2,
};

void m_computation_initialize(void);
void m_computation_clean_up(void);
// Computes the result only (M_COMPUTATION_RESULT) or every step
// (M_COMPUTATION_ALL_STEPS) of the selected algorithm on the selected matrix.
// Does nothing without both, when the same kind was computed last, or when
// kind is M_COMPUTATION_NONE.
void m_computation_execute(MComputation kind);
MComputation m_computation_get_last(void);
int m_computation_has_next(void);
int m_computation_has_previous(void);
void m_computation_select_next(void);
void m_computation_select_previous(void);
gint32 m_computation_get_selected_index(void);
MMatrix *m_computation_get_selected(void);
MMatrix *m_computation_get_2nd_selected(void);

// Returns: (transfer full): the caption of the matrix at position in the
// list of the computation, translated: "Initial matrix" for position 0,
// "Final matrix" for the last position (and any beyond it), "N. step" for
// a step N in between.  The window and the command-line companion both
// caption their matrices with it.
char *m_computation_get_caption(gint32 position);
void m_computation_add_hook(int event, MHook hook);

// Whether m_computation_execute(kind) would compute now: an algorithm and a
// matrix are selected and kind is not what was computed last.  The window
// enables its controls for each kind by this.  This function can't fail.
gboolean m_computation_can_execute(MComputation kind);

// The number of matrices in the list of the computation (the initial matrix
// and every computed one).  This function can't fail.
guint m_computation_length(void);
// Returns: (transfer none) (nullable): the matrix at position in the list of
// the computation, owned by the computation; none beyond its end.
MMatrix *m_computation_get(guint position);

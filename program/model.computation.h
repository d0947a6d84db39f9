// Runs an algorithm on a matrix, and keeps the matrices of the window's
// computation that the user pages through, two at a time.
//
// Pointers are annotated as in model.matrix.h: (transfer full) the
// receiver owns it, (transfer none) the giver keeps it, (nullable) it may be
// none; a pointer without (nullable) must not be none.
#pragma once

#include "model.list.h"
#include "model.matrix.h"
#include "quorlane-plugin.h"

#include <vector>

// What a run computes, and what the last run computed.
enum MComputation {
  M_COMPUTATION_NONE = 0,
  M_COMPUTATION_RESULT = 1,
  M_COMPUTATION_ALL_STEPS = 2,
};

// Why a run gave no matrices (domain M_COMPUTATION_ERROR).  Each message is
// one English line that names the algorithm.
enum MComputationError {
  M_COMPUTATION_ERROR_ENDLESS = 0, // the step-wise run had not ended within its bound
  M_COMPUTATION_ERROR_SIZE,        // a result or step of a size beyond its room
  M_COMPUTATION_ERROR_STOPPED,     // the progress function asked to stop
};
GQuark m_computation_error_quark(void);
#define M_COMPUTATION_ERROR (m_computation_error_quark())

// The matrices a run made, in order; each is owned by the list.
using MSteps = std::vector<MMatrixPointer>;

// Called between the steps of a run with the number of steps made so far
// and the most the run may take; returns FALSE to stop the run there.
typedef gboolean (*MComputationProgress)(guint64 steps_done, guint64 bound, gpointer user_data);

// The most steps a step-wise run on a matrix of size n may take before it
// counts as endless: n³ + 1000.  An algorithm that treats one cell per step
// takes n³ steps at most.  This function can't fail.
guint64 m_computation_step_bound(guint32 size);

// Runs algorithm (transfer none) on matrix (transfer none): the result only
// (M_COMPUTATION_RESULT, one compute) or every step (M_COMPUTATION_ALL_STEPS,
// prepare and then compute_next_step until it says it was the last).  The
// algorithm receives matrix itself, which a sound algorithm leaves as it is.
// The matrix table is bound to matrix's semiring and capacity for the run,
// so every matrix made is of that context; the binding before is restored.
// progress (nullable) is called before each step with progress_data; a
// result-only run is one step.
// Fails, with error (nullable) set and every matrix of the run freed, when
// the run takes more steps than m_computation_step_bound of the size, when
// the algorithm sets a result's or step's size beyond its capacity, or when
// progress asks to stop.  An interrupted step-wise run is then ended by a
// run on the empty matrix (prepare and one step), so that the algorithm
// holds nothing of it.
// Every matrix made has the node names of matrix.
// Returns: (transfer full): the result alone or each step in order, the last
// step being the result; empty exactly when the run failed.
MSteps m_computation_run(MAlgorithm *algorithm, MMatrix *matrix, MComputation kind, GError **error,
                         MComputationProgress progress = nullptr, gpointer progress_data = nullptr);

// Returns: (transfer full): the caption of the matrix at position in a list
// of count matrices that starts with the initial matrix, translated:
// "Initial matrix" for position 0, "Final matrix" for the last position
// (and any beyond it), "N. step" for a step N in between.  The window, the
// graph window and the command-line companion caption their matrices with
// it.
char *m_computation_caption(guint position, guint count);

// --- The window's computation ---------------------------------------------
// A list that starts with a copy of the selected matrix (made again whenever
// the selected matrix changes or is announced changed) followed by what the
// last run made of it, and a cursor on it.  The matrices are owned by the
// computation and valid until the next change of the selected matrix, the
// next run or m_computation_clean_up.

void m_computation_initialize(void);
void m_computation_clean_up(void);

// Computes the result only (M_COMPUTATION_RESULT) or every step
// (M_COMPUTATION_ALL_STEPS) of the selected algorithm on the copy of the
// selected matrix, through m_computation_run, and puts the cursor on the
// start.  Does nothing, successfully, without both, when the same kind was
// computed last, or when kind is M_COMPUTATION_NONE.  A run that fails
// leaves the list with the copy alone, as if nothing had been computed, and
// returns FALSE with error (nullable) set.  Triggers
// M_EVENT_COMPUTATION_FINISHED after a run that succeeded.
gboolean m_computation_execute(MComputation kind, GError **error);
MComputation m_computation_get_last(void);
int m_computation_has_next(void);
int m_computation_has_previous(void);
void m_computation_select_next(void);
void m_computation_select_previous(void);
// The position of the cursor; -1 when the list is empty.
gint32 m_computation_get_selected_index(void);
// Returns: (transfer none) (nullable): the matrix under the cursor.
MMatrix *m_computation_get_selected(void);
// Returns: (transfer none) (nullable): the matrix after the one under the
// cursor (the right one of the pair shown).
MMatrix *m_computation_get_after_selected(void);

// Returns: (transfer full): m_computation_caption of position in the list
// of the window's computation.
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

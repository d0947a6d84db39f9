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

// Runs algorithm (transfer none) step-wise on matrix (transfer none) as
// m_computation_run does for M_COMPUTATION_ALL_STEPS, but keeps the last
// step alone, freeing each step as soon as the next one is made: the
// result, reached through the steps, so that progress sees each of them
// and may stop the run.  Fails as m_computation_run does.  The step has the
// node names of matrix.
// Returns: (transfer full): the last step alone; empty exactly when the run
// failed.
MSteps m_computation_run_last_step(MAlgorithm *algorithm, MMatrix *matrix, GError **error,
                                   MComputationProgress progress = nullptr,
                                   gpointer progress_data = nullptr);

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
// M_EVENT_COMPUTATION_FINISHED after a run that succeeded.  A run on the
// worker thread (m_computation_start) is stopped first.
gboolean m_computation_execute(MComputation kind, GError **error);
MComputation m_computation_get_last(void);

// --- Runs on the worker thread ---------------------------------------------
// The window computes on one worker thread, so that it stays responsive and
// a run can be stopped.  Only that thread calls the plug-ins during a run:
// the caller keeps every window that could reach a plug-in insensitive from
// the start of a run to its end, since plug-ins keep unshared state (free
// lists of elements, caches per thread).  The worker computes into a list
// of its own; the list of the computation is untouched until the run ends,
// on the main thread.

// Called on the main thread once for every run that m_computation_start
// started, after the run's end has been applied.  computed is TRUE when the
// run's matrices are in the list; otherwise error (transfer none) says why:
// M_COMPUTATION_ERROR_STOPPED for a run that was stopped, which left the
// list, the cursor and the last kind as they were before it; any other
// failure leaves the list as m_computation_execute leaves it.
typedef void (*MComputationDone)(gboolean computed, const GError *error, gpointer user_data);

// Starts a run of kind on the worker thread (started at the first run), as
// m_computation_execute would compute it, and returns at once; done is
// called with done_data when the run has ended.  The result only is computed
// step-wise and the last step kept, so that the run counts its steps and can
// be stopped between them; the result is the same as compute gives.  The run
// works on a copy of the initial matrix, made here.
// Returns FALSE, starting nothing and never calling done, when
// m_computation_execute would do nothing (see there) or a run is under way.
// Should no thread be available, the run is made here and done is called
// before this returns.
gboolean m_computation_start(MComputation kind, MComputationDone done, gpointer done_data);
// Whether a run started by m_computation_start has not yet ended.  This
// function can't fail.
gboolean m_computation_is_running(void);
// The steps the running run has made and the most it may take; both 0
// before its first step or without a run.  This function can't fail.
void m_computation_get_progress(guint64 *steps_done, guint64 *bound);
// Asks the running run to stop before its next step; it then ends as
// stopped, also when it had made its last step already (its result is not
// applied yet: done has not been called).  The plug-in is reset on the
// worker thread.  Returns at once; without a run it does nothing.
void m_computation_cancel(void);
// Stops the running run and waits for the worker to end it; done is called
// before this returns, always as stopped, so the list stays as before the
// run.  Without a run it does nothing.  m_computation_clean_up calls it.
void m_computation_stop(void);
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

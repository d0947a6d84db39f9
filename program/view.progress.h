// A computation in the window: it runs on the computation's worker thread
// while the window waits in a loop of its own, as a modal dialog does, so
// that it keeps drawing and the run can be stopped.  From the start of a
// run to its end every window of the program is insensitive, and nothing
// the user does can reach a plug-in from the main thread.  A run that has
// not ended after half a second shows a progress dialog (the step, the most
// steps the run may take, the time so far) with a Cancel button.
#pragma once

#include "model.computation.h"

#include <gtk/gtk.h>

// Runs kind as m_computation_start does and returns when the run has
// ended, its matrices in the computation.  Returns TRUE when it computed,
// or when there was nothing to compute; FALSE with error (nullable) set
// when it failed, with M_COMPUTATION_ERROR_STOPPED when it was stopped by
// Cancel or by v_progress_stop, which leaves the computation as it was.
gboolean v_progress_run(MComputation kind, GError **error);

// Whether a run started by v_progress_run has not ended.  This function
// can't fail.
gboolean v_progress_is_running(void);

// Stops a running run and waits for the worker to end it, for a window that
// closes or a program that quits: the computation stays as before the run.
// Without a run it does nothing.
void v_progress_stop(void);

// For tests: the progress dialog while it is shown, else none.
GtkWidget *v_progress_get_dialog(void);

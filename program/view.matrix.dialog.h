// The modal dialog for choosing, creating, removing and editing matrices.
#pragma once

#include <glib.h>

void v_show_matrix_dialog(void);

// Shows one message box listing the matrices that could not be written
// since the last report; nothing when every store succeeded.
void v_report_matrices_not_stored(void);

// Writes the changed matrices now, while the window is still there to
// report what could not be written.
void v_store_matrices(void);

// Writes the changed matrices before the program quits or the semiring may
// change, and asks about every matrix that is not written: whose version a
// file changed elsewhere keeps, and for a failed write "Save as …" (another
// file), "Cancel" or "Discard".  FALSE when the user chose Cancel: the
// caller then goes back to the program and changes nothing.
gboolean v_store_matrices_asking(void);

// Tells the user in an error box why a name typed for a new matrix was
// refused; check is the refusal of m_matrices_check_name.  Returns when the
// box is closed.
void v_show_name_refusal(int check);

// The modal dialog for choosing, creating, removing and editing matrices.
#pragma once

void v_show_matrix_dialog(void);

// Shows one message box listing the matrices that could not be written
// since the last report; nothing when every store succeeded.
void v_report_matrices_not_stored(void);

// Writes the changed matrices now, while the window is still there to
// report what could not be written.
void v_store_matrices(void);

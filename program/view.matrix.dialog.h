// The modal dialog for choosing, creating, removing and editing matrices.
#pragma once

void v_show_matrix_dialog(void);

#include "view.matrix.dialog.h"

void v_show_matrix_dialog(void) {}

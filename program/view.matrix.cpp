#include "view.matrix.h"

void v_init_matrix_panel(GtkBox *) {}
void v_compute(int) {}

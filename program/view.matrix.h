// The computation panel: the initial matrix, the compute buttons and the two
// grids of the selected pair of steps.
#pragma once

#include <gtk/gtk.h>

void v_init_matrix_panel(GtkBox *box);
// mode 0: the result only; otherwise all steps.
void v_compute(int mode);

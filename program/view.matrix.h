// The computation panel: the initial matrix, the compute buttons and the two
// grids of the selected pair of steps.
#pragma once

#include "model.computation.h"

#include <gtk/gtk.h>

void v_init_matrix_panel(GtkBox *box);
// Computes the result only or all steps and shows the first pair.
void v_compute(MComputation kind);

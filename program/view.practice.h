// Practice in the window: the right-hand matrix of every page is hidden and
// the student types its cells, has them checked or shows the step.  A bar
// under the grids holds the buttons, the result of the last check, the
// score of the run and the making of random exercises.
#pragma once

#include "quorlane-plugin.h"

#include <gtk/gtk.h>

// Packs the bar (hidden until practice is turned on) into box.  redraw
// draws the grids of the selected page again.
void v_practice_init(GtkBox *box, void (*redraw)(void));

// Turns practice on or off; off, the window is as it was before.
void v_practice_set_on(gboolean on);
gboolean v_practice_is_on(void);

// Whether the matrix at position in the computation's list is hidden from
// the student now: nothing may show its cells, its graph or its
// explanations until it is checked or shown.
gboolean v_practice_hides_step(guint position);

// Called by the computation panel after it has drawn the right grid, whose
// cells (the whole maximum-size table) show right, the matrix at position,
// from offset: blanks and opens the cells of a hidden step, marks those of
// a checked one, and leaves them read-only otherwise.
void v_practice_dress_grid(GtkWidget ***cells, guint offset, MMatrix *right, guint position);

// The tooltip of a marked cell of a checked step (TRUE), or nothing.
gboolean v_practice_cell_tooltip(GtkWidget *cell, GtkTooltip *tooltip);

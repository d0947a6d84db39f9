// The computation panel: the initial matrix, the compute buttons and the two
// grids of the selected pair of steps.
#pragma once

#include "model.computation.h"

#include <gtk/gtk.h>

void v_init_matrix_panel(GtkBox *box);
// Computes the result only or all steps and shows the first pair.
void v_compute(MComputation kind);

// Where paging goes: one step forward or back, or to the first or last pair.
enum VPage { V_PAGE_NEXT, V_PAGE_PREVIOUS, V_PAGE_FIRST, V_PAGE_LAST };

// Pages as the arrow buttons do, and only where they allow it.  Returns
// whether the pair shown moved.
gboolean v_page(VPage where);

// Lets the window page with a presenter's keys before its focus widget sees
// them: Page Down / Page Up always, Right, Left, space, Home and End unless
// the focus is in an editable text.  Called once for each window that
// shows the steps: the main window and the graph window.
void v_init_page_keys(GtkWindow *window);

// Scales the texts of the grids, their captions, step lines and headers and
// the explanation line by zoom (1 is the normal size, which looks exactly as
// without zoom).  Zoomed, only the cells in use take room.  At every size
// the grids sit in a scrolled area that has the room the main window leaves
// them within the screen's work area.
void v_matrix_set_zoom(double zoom);
double v_matrix_get_zoom(void);

// Shows or hides the row and column headers of the grids: each node's
// number, or where the matrix names it the name with the number where
// there is room.  Hidden, the grids look exactly as without headers.  The
// panel starts with the choice kept in the user's settings.
void v_matrix_show_headers(gboolean shown);

// Writes the values of the grids, their tooltips and the explanation line
// again, after the choice of decimals (prop_get_decimals) changed.  The
// chosen cell stays chosen.
void v_matrix_refresh_values(void);

// Moves the grid row (both steps, their captions and step lines) and the
// explanation line into box, without the arrow buttons beside them, and
// scales them
// together to the largest size at which they fit width by height; or,
// with box none, puts them back where they were, at the user's zoom.  For the presentation view.
void v_matrix_present_in(GtkBox *box, gint width, gint height);

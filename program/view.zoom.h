// The zoom of the window for presenting: the grids' texts and the graph
// window's drawing grow together, in fixed steps from the normal size.  The
// zoom chosen is kept in the user's settings file for the next start.
#pragma once

// The zoom factors, from the normal size (1) up.
double v_zoom_get(void);

// One step larger or smaller, or back to the normal size; each change is
// applied at once and written to the user's settings.  Steps beyond the
// largest or below the normal size change nothing.
void v_zoom_in(void);
void v_zoom_out(void);
void v_zoom_reset(void);

// Applies the zoom kept in the user's settings; called once, after the
// window is built.  A value that is no zoom step gives the nearest step.
void v_zoom_restore(void);

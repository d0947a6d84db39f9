// The presentation view (View > "Presentation", F5): a window that fills
// the screen with the two steps shown, their captions and step lines, the
// explanation and its path, nothing else, all scaled together to fill it.
// The presenter's keys page as in the main window; Escape or F5 leaves.
#pragma once

#include <gtk/gtk.h>

// Opens or leaves the presentation view.
void v_presentation_set_on(gboolean on);
gboolean v_presentation_is_on(void);
// The presentation's window while it is open, else none.
GtkWidget *v_presentation_get_window(void);

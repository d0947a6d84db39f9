// The algorithm panel: the selected algorithm's name and its pseudo-code or
// description, and the button that opens the algorithm dialog.
#pragma once

#include <gtk/gtk.h>

void v_init_algorithm_panel(GtkBox *box);
void v_show_algorithm_description(gboolean show);

// The main window and the layout of its panels.
#pragma once

#include <gtk/gtk.h>

GtkWindow *v_get_main_window(void);
void v_init_main_window(void);
void v_init_main_panel(GtkContainer *container);

// The menu bar of the main window.
#pragma once

#include <gtk/gtk.h>

void v_init_menu(GtkBox *box);

// Lets the zoom keys of the View menu (Ctrl and +, -, 0) work in another
// window too.  Call after v_init_menu.
void v_menu_add_zoom_keys(GtkWindow *window);

// The menu bar of the main window.
#pragma once

#include <gtk/gtk.h>

void v_init_menu(GtkBox *box);

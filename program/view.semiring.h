// The semiring panel: the selected semiring's name and description, and the
// button that opens the semiring dialog.
#pragma once

#include <gtk/gtk.h>

void v_init_semiring_panel(GtkBox *box);

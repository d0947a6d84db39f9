#include "view.menu.h"

void v_init_menu(GtkBox *) {}

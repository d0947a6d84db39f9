#include "view.semiring.h"

void v_init_semiring_panel(GtkBox *) {}

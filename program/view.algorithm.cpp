#include "view.algorithm.h"

void v_init_algorithm_panel(GtkBox *) {}
void v_show_algorithm_description(gboolean) {}

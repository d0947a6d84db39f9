#include "view.algorithm.dialog.h"

void v_show_algorithm_dialog(void) {}

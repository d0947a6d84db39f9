#include "view.semiring.dialog.h"

void v_show_semiring_dialog(void) {}

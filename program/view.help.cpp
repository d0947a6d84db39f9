#include "view.help.h"

void v_show_about_dialog(void) {}

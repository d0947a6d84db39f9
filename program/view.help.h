// The About dialog.
#pragma once

void v_show_about_dialog(void);

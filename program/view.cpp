// The toolkit's start, the main loop and the shut-down of the window.
#include "view.h"

#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.progress.h"
#include "view.utils.h"

#include <gtk/gtk.h>

void v_initialize(int argc, char **argv) {
  // GTK may strip its own options; only these local copies change.
  gtk_init(&argc, &argv);
  v_utils_initialize();
  v_init_main_window();
}

void v_run(void) {
  gtk_main();
}

// Widgets are left to the toolkit and to the end of the process.  A
// computation still running is stopped.  The matrices are written here,
// before the core stops, so that a failure can still be shown.
void v_clean_up(void) {
  v_progress_stop();
  v_store_matrices();
}

// The main window: its three panels, the menu bar and their layout.
#include "view.main.h"

#include "view.algorithm.h"
#include "view.matrix.dialog.h"
#include "view.matrix.h"
#include "view.menu.h"
#include "view.progress.h"
#include "view.semiring.h"
#include "view.zoom.h"

namespace {

GtkWidget *_mainWindow = nullptr;

// The close control: a running computation is stopped first; the window
// stays when the user goes back to the program from a matrix that could not
// be written.
gboolean _on_delete(GtkWidget *, GdkEvent *, gpointer) {
  v_progress_stop();
  return !v_store_matrices_asking();
}

void _on_destroy(GtkWidget *, gpointer) {
  _mainWindow = nullptr;
  // The window may go before the main loop runs or after it ended (a
  // start-up that fails, a test); there is then no loop to end.
  if (gtk_main_level() > 0)
    gtk_main_quit();
}

GtkWidget *_new_box(bool vertical) {
  return vertical ? gtk_vbox_new(FALSE, 0) : gtk_hbox_new(FALSE, 0);
}

} // namespace

GtkWindow *v_get_main_window(void) {
  return _mainWindow != nullptr ? GTK_WINDOW(_mainWindow) : nullptr;
}

void v_init_main_window(void) {
  _mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The title is the product's name and is not translated.
  gtk_window_set_title(GTK_WINDOW(_mainWindow), "Tessivane");
  gtk_window_set_resizable(GTK_WINDOW(_mainWindow), FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(_mainWindow), 0);
  g_signal_connect(_mainWindow, "delete-event", G_CALLBACK(_on_delete), nullptr);
  g_signal_connect(_mainWindow, "destroy", G_CALLBACK(_on_destroy), nullptr);
  v_init_main_panel(GTK_CONTAINER(_mainWindow));
  v_init_page_keys(GTK_WINDOW(_mainWindow));
  v_zoom_restore();
  gtk_widget_show(_mainWindow);
}

// Every box is not homogeneous with spacing 0; every child is packed without
// expanding or filling, with the padding given.  The menu bar goes first in
// the outer box; the panels fill the two columns of the upper row and the
// computation area.
void v_init_main_panel(GtkContainer *container) {
  GtkWidget *outer = _new_box(true);
  gtk_container_add(container, outer);
  v_init_menu(GTK_BOX(outer));

  GtkWidget *upper = _new_box(false);
  gtk_box_pack_start(GTK_BOX(outer), upper, FALSE, FALSE, 12);

  GtkWidget *algorithm_column = _new_box(true);
  gtk_box_pack_start(GTK_BOX(upper), algorithm_column, FALSE, FALSE, 12);
  v_init_algorithm_panel(GTK_BOX(algorithm_column));
  gtk_widget_show(algorithm_column);

  GtkWidget *gap = _new_box(false);
  gtk_box_pack_start(GTK_BOX(upper), gap, FALSE, FALSE, 6);
  gtk_widget_show(gap);

  GtkWidget *semiring_column = _new_box(true);
  gtk_box_pack_end(GTK_BOX(upper), semiring_column, FALSE, FALSE, 12);
  v_init_semiring_panel(GTK_BOX(semiring_column));
  gtk_widget_show(semiring_column);

  gtk_widget_show(upper);

  GtkWidget *computation_area = _new_box(true);
  gtk_box_pack_start(GTK_BOX(outer), computation_area, FALSE, FALSE, 12);
  v_init_matrix_panel(GTK_BOX(computation_area));
  gtk_widget_show(computation_area);

  gtk_widget_show(outer);
}

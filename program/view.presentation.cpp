// The presentation window: the two steps shown, scaled to fill the screen.
#include "view.presentation.h"

#include "view.main.h"
#include "view.matrix.h"

#include <gdk/gdkkeysyms.h>

namespace {

GtkWidget *_window = nullptr;

// Escape and F5 leave; the paging keys were connected before.
gboolean _on_key_press(GtkWidget *, GdkEventKey *event, gpointer) {
  if (event->keyval == GDK_Escape || event->keyval == GDK_F5) {
    v_presentation_set_on(FALSE);
    return TRUE;
  }
  return FALSE;
}

// Closed by the window manager: the parts go back all the same.
gboolean _on_delete(GtkWidget *, GdkEvent *, gpointer) {
  v_presentation_set_on(FALSE);
  return TRUE;
}

} // namespace

void v_presentation_set_on(gboolean on) {
  if ((on != FALSE) == (_window != nullptr))
    return;
  if (!on) {
    v_matrix_present_in(nullptr, 0, 0);
    gtk_widget_destroy(_window);
    _window = nullptr;
    if (v_get_main_window() != nullptr)
      gtk_window_present(v_get_main_window());
    return;
  }
  // The screen of the main window, its whole monitor: a presentation
  // covers the desktop's panels too.
  GdkScreen *screen = v_get_main_window() != nullptr
                          ? gtk_widget_get_screen(GTK_WIDGET(v_get_main_window()))
                          : gdk_screen_get_default();
  GdkRectangle area;
  gdk_screen_get_monitor_geometry(screen, 0, &area);
  _window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The title is the product's name and is not translated.
  gtk_window_set_title(GTK_WINDOW(_window), "Tessivane");
  gtk_window_set_screen(GTK_WINDOW(_window), screen);
  gtk_window_set_decorated(GTK_WINDOW(_window), FALSE);
  gtk_window_move(GTK_WINDOW(_window), area.x, area.y);
  gtk_window_set_default_size(GTK_WINDOW(_window), area.width, area.height);
  gtk_widget_set_size_request(_window, area.width, area.height);
  gtk_window_fullscreen(GTK_WINDOW(_window));
  GtkWidget *centre = gtk_alignment_new(0.5, 0.5, 0, 0);
  gtk_container_add(GTK_CONTAINER(_window), centre);
  GtkWidget *box = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(centre), box);
  constexpr gint margin = 24;
  v_matrix_present_in(GTK_BOX(box), area.width - 2 * margin, area.height - 2 * margin);
  g_signal_connect(_window, "key-press-event", G_CALLBACK(_on_key_press), nullptr);
  g_signal_connect(_window, "delete-event", G_CALLBACK(_on_delete), nullptr);
  v_init_page_keys(GTK_WINDOW(_window));
  // Shown one by one: the parts moved in keep their own visibility (the
  // cells beyond the matrix stay hidden).
  for (GtkWidget *widget : {box, centre, _window})
    gtk_widget_show(widget);
}

gboolean v_presentation_is_on(void) {
  return _window != nullptr ? TRUE : FALSE;
}

GtkWidget *v_presentation_get_window(void) {
  return _window;
}

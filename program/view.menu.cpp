// The menu bar of the main window and its items.
#include "view.menu.h"

#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "prop.h"
#include "view.algorithm.dialog.h"
#include "view.algorithm.h"
#include "view.graph.h"
#include "view.help.h"
#include "view.lesson.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.matrix.h"
#include "view.semiring.dialog.h"
#include "view.story.h"
#include "view.utils.h"
#include "view.practice.h"
#include "view.presentation.h"
#include "view.zoom.h"

#include <gdk/gdkkeysyms.h>

#include <initializer_list>

namespace {

// The command number that every item carries as its signal's user data.
enum Command {
  SELECT_ALGORITHM = 0,
  SELECT_SEMIRING = 1,
  SELECT_MATRIX = 2,
  COMPUTE_RESULT = 3,
  COMPUTE_ALL_STEPS = 4,
  QUIT = 5,
  SHOW_DESCRIPTION = 6,
  SHOW_TOOLTIPS = 7,
  ABOUT = 8,
  SHOW_GRAPH = 9,
  EXPORT_LESSON = 10,
  PRACTICE = 11,
  SHOW_GRID_HEADERS = 12,
  SHOW_PANELS = 13,
  DECIMALS = 14,
};

GtkWidget *_changeSemiringItem = nullptr;
GtkWidget *_changeMatrixItem = nullptr;
GtkWidget *_computeItem = nullptr;
GtkWidget *_computeStepwiseItem = nullptr;
GtkWidget *_exportLessonItem = nullptr;

void _on_menu_item(GtkMenuItem *, gpointer data) {
  switch (GPOINTER_TO_INT(data)) {
  case SELECT_ALGORITHM:
    v_show_algorithm_dialog();
    break;
  case SELECT_SEMIRING:
    v_show_semiring_dialog();
    break;
  case SELECT_MATRIX:
    v_show_matrix_dialog();
    break;
  case COMPUTE_RESULT:
    v_compute(M_COMPUTATION_RESULT);
    break;
  case COMPUTE_ALL_STEPS:
    v_compute(M_COMPUTATION_ALL_STEPS);
    break;
  case EXPORT_LESSON:
    v_export_lesson();
    break;
  case QUIT:
    // The matrices are written while the user can still decide about
    // those that cannot be.
    if (v_store_matrices_asking())
      gtk_main_quit();
    break;
  case ABOUT:
    v_show_about_dialog();
    break;
  default:
    break;
  }
}

// Shows or hides the grids' headers and keeps the choice for the next
// start; a choice that could not be kept still holds for this run.
void _show_grid_headers(gboolean shown) {
  v_matrix_show_headers(shown);
  GError *error = nullptr;
  if (!prop_set_show_grid_headers(shown, &error)) {
    g_printerr("quorlane: the choice of row and column numbers could not be kept in the "
               "settings: %s\n",
               error->message);
    g_error_free(error);
  }
}

// Shows the values of fractions as decimals where exact, or as the
// semirings write them, everywhere the window shows values, and keeps the
// choice for the next start; a choice that could not be kept still holds
// for this run.
void _show_decimals(gboolean decimals) {
  GError *error = nullptr;
  if (!prop_set_decimals(decimals, &error)) {
    g_printerr("quorlane: the choice of decimals could not be kept in the settings: %s\n",
               error->message);
    g_error_free(error);
  }
  v_matrix_refresh_values();
  v_graph_refresh();
}

void _on_check_menu_item(GtkCheckMenuItem *item, gpointer data) {
  gboolean active = gtk_check_menu_item_get_active(item);
  switch (GPOINTER_TO_INT(data)) {
  case SHOW_DESCRIPTION:
    v_show_algorithm_description(active);
    break;
  case SHOW_TOOLTIPS:
    v_show_tooltips(active);
    break;
  case SHOW_GRAPH:
    v_show_graph_window(active);
    break;
  case PRACTICE:
    v_practice_set_on(active);
    break;
  case SHOW_GRID_HEADERS:
    _show_grid_headers(active);
    break;
  case SHOW_PANELS:
    v_main_show_panels(active);
    break;
  case DECIMALS:
    _show_decimals(active);
    break;
  default:
    break;
  }
}

void _on_algorithm_changed(void) {
  if (m_algorithms_get_selected() != nullptr) {
    gtk_widget_set_sensitive(_changeSemiringItem, TRUE);
  } else {
    gtk_widget_set_sensitive(_changeSemiringItem, FALSE);
    gtk_widget_set_sensitive(_changeMatrixItem, FALSE);
  }
}

void _on_semiring_changed(void) {
  gtk_widget_set_sensitive(_changeMatrixItem, m_semirings_get_selected() != nullptr);
}

// On a new matrix and after each computation: each compute item is
// enabled while computing its kind would do something; a lesson needs every
// step.
void _update_compute_items(void) {
  gtk_widget_set_sensitive(_computeItem, m_computation_can_execute(M_COMPUTATION_RESULT));
  gtk_widget_set_sensitive(_computeStepwiseItem,
                           m_computation_can_execute(M_COMPUTATION_ALL_STEPS));
  gtk_widget_set_sensitive(_exportLessonItem, m_computation_get_last() == M_COMPUTATION_ALL_STEPS);
}

// Creates an item with its translated label, appends it and connects it.
GtkWidget *_append_item(GtkWidget *menu, const char *label, Command command,
                        gboolean sensitive = TRUE) {
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(_T(label));
  gtk_widget_set_sensitive(item, sensitive);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  g_signal_connect(item, "activate", G_CALLBACK(_on_menu_item), GINT_TO_POINTER(command));
  gtk_widget_show(item);
  return item;
}

GtkWidget *_append_check_item(GtkWidget *menu, const char *label, Command command,
                              gboolean active) {
  GtkWidget *item = gtk_check_menu_item_new_with_mnemonic(_T(label));
  // Set before connecting, so that building the menu calls nothing.
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  g_signal_connect(item, "toggled", G_CALLBACK(_on_check_menu_item), GINT_TO_POINTER(command));
  gtk_widget_show(item);
  return item;
}

// An item whose submenu another module fills.
GtkWidget *_append_submenu_item(GtkWidget *menu, const char *label) {
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(_T(label));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  return item;
}

void _append_separator(GtkWidget *menu) {
  GtkWidget *separator = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), separator);
  gtk_widget_show(separator);
}

GtkWidget *_top_level_item(const char *label, GtkWidget *menu) {
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(_T(label));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_widget_show(item);
  return item;
}

GtkWidget *_create_application_menu(void) {
  GtkWidget *menu = gtk_menu_new();
  _append_item(menu, "Select algorithm ...", SELECT_ALGORITHM);
  _changeSemiringItem = _append_item(menu, "Select semiring ...", SELECT_SEMIRING, FALSE);
  _changeMatrixItem = _append_item(menu, "Select initial matrix ...", SELECT_MATRIX, FALSE);
  _append_separator(menu);
  _computeItem = _append_item(menu, "Compute result", COMPUTE_RESULT, FALSE);
  _computeStepwiseItem = _append_item(menu, "Compute all steps", COMPUTE_ALL_STEPS, FALSE);
  _append_separator(menu);
  GtkWidget *story = _append_submenu_item(menu, "Open story");
  GtkWidget *another = _append_submenu_item(menu, "Run with another algorithm");
  v_story_init_menus(GTK_MENU_ITEM(story), GTK_MENU_ITEM(another));
  _append_separator(menu);
  _exportLessonItem = _append_item(menu, "Export lesson ...", EXPORT_LESSON, FALSE);
  _append_separator(menu);
  _append_item(menu, "Quit", QUIT);

  m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_algorithm_changed);
  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_semiring_changed);
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _update_compute_items);
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _update_compute_items);
  GtkWidget *top = _top_level_item("Application", menu);
  g_signal_connect_swapped(top, "activate", G_CALLBACK(v_story_refresh_menus), nullptr);
  return top;
}

GtkWidget *_create_view_menu(void) {
  GtkWidget *menu = gtk_menu_new();
  _append_check_item(menu, "Show algorithm description", SHOW_DESCRIPTION, FALSE);
  _append_check_item(menu, "Show pseudo-code and description", SHOW_PANELS, TRUE);
  _append_check_item(menu, "Show tooltips", SHOW_TOOLTIPS, v_tooltips_shown());
  GtkWidget *graph = _append_check_item(menu, "Show graph", SHOW_GRAPH, FALSE);
  v_graph_set_menu_item(GTK_CHECK_MENU_ITEM(graph));
  _append_check_item(menu, "Practice", PRACTICE, FALSE);
  _append_check_item(menu, "Show row and column numbers", SHOW_GRID_HEADERS,
                     prop_get_show_grid_headers());
  _append_check_item(menu, "Decimals where exact", DECIMALS, prop_get_decimals());
  return _top_level_item("View", menu);
}

// The accelerators of the zoom items, held by the main window.
GtkAccelGroup *_zoomAccelerators = nullptr;

// A zoom item with its accelerator shown, and further keys that do the same
// (the key pad's, and Control with = for a plus that needs Shift).
GtkWidget *_append_zoom_item(GtkWidget *menu, GtkAccelGroup *accelerators, const char *label,
                             void (*action)(void), std::initializer_list<guint> keys) {
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(_T(label));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  g_signal_connect_swapped(item, "activate", G_CALLBACK(action), nullptr);
  bool first = true;
  for (guint key : keys) {
    gtk_widget_add_accelerator(item, "activate", accelerators, key, GDK_CONTROL_MASK,
                               first ? GTK_ACCEL_VISIBLE : GtkAccelFlags(0));
    first = false;
  }
  gtk_widget_show(item);
  return item;
}

void _open_presentation(void) {
  v_presentation_set_on(TRUE);
}

// View > "Zoom in", "Zoom out", "Normal size", with Control and plus, minus
// and 0 on the window that holds the menu bar.
void _append_zoom_items(GtkWidget *menu, GtkWidget *window) {
  GtkAccelGroup *accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window), accelerators);
  g_object_unref(accelerators);
  _zoomAccelerators = accelerators;
  gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
  _append_separator(menu);
  _append_zoom_item(menu, accelerators, "Zoom in", v_zoom_in, {GDK_plus, GDK_equal, GDK_KP_Add});
  _append_zoom_item(menu, accelerators, "Zoom out", v_zoom_out, {GDK_minus, GDK_KP_Subtract});
  _append_zoom_item(menu, accelerators, "Normal size", v_zoom_reset, {GDK_0, GDK_KP_0});
  _append_separator(menu);
  GtkWidget *presentation = gtk_menu_item_new_with_mnemonic(_T("Presentation"));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), presentation);
  g_signal_connect_swapped(presentation, "activate", G_CALLBACK(_open_presentation), nullptr);
  gtk_widget_add_accelerator(presentation, "activate", accelerators, GDK_F5, GdkModifierType(0),
                             GTK_ACCEL_VISIBLE);
  gtk_widget_show(presentation);
}

GtkWidget *_create_help_menu(void) {
  GtkWidget *menu = gtk_menu_new();
  _append_item(menu, "About Quorlane", ABOUT);
  return _top_level_item("Help", menu);
}

} // namespace

void v_menu_add_zoom_keys(GtkWindow *window) {
  if (_zoomAccelerators != nullptr)
    gtk_window_add_accel_group(window, _zoomAccelerators);
}

void v_init_menu(GtkBox *box) {
  GtkWidget *bar = gtk_menu_bar_new();
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), _create_application_menu());
  GtkWidget *view = _create_view_menu();
  GtkWidget *window = gtk_widget_get_toplevel(GTK_WIDGET(box));
  if (GTK_IS_WINDOW(window))
    _append_zoom_items(gtk_menu_item_get_submenu(GTK_MENU_ITEM(view)), window);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), view);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), _create_help_menu());
  gtk_widget_show(bar);
}

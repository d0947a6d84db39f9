// The semiring dialog: the semirings the selected algorithm accepts, with
// the highlighted one's description.
#include "view.semiring.dialog.h"

#include "model.algorithms.h"
#include "model.semirings.h"
#include "prop.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.utils.h"

#include <gtk/gtk.h>

namespace {

// Row k always describes suitable semiring k: column 0 holds k, column 1 a
// copy of its display name.  The module keeps its own reference, so the
// algorithm hook, which stays registered for the rest of the run, always
// has a store to refill.
GtkListStore *_listStore = nullptr;
GtkWidget *_listView = nullptr;
GtkTreeSelection *_selection = nullptr;
GtkTextBuffer *_descriptionBuffer = nullptr;

void _fill_list(void) {
  for (guint i = 0; i < m_semirings_length(); i++) {
    GtkTreeIter iter;
    gtk_list_store_append(_listStore, &iter);
    gtk_list_store_set(_listStore, &iter, 0, i, 1, m_semirings_get(i)->name, -1);
  }
}

void _on_active_item_changed(GtkTreeSelection *selection, gpointer) {
  gint index = v_get_selected_list_item_index(selection);
  const MSemiring *semiring = index >= 0 ? m_semirings_get(static_cast<guint>(index)) : nullptr;
  gtk_text_buffer_set_text(
      _descriptionBuffer,
      semiring != nullptr ? semiring->description : _T("No semiring description available."), -1);
}

// Runs after the registry's own hook, so the suitable semirings are already
// those of the new algorithm.  The highlight goes with the old rows.
void _on_algorithm_changed(void) {
  gtk_list_store_clear(_listStore);
  _fill_list();
  gtk_text_buffer_set_text(_descriptionBuffer, _T("No semiring description available."), -1);
}

void _create_list(GtkBox *box) {
  _listStore = gtk_list_store_new(2, G_TYPE_UINT, G_TYPE_STRING);
  _fill_list();

  _listView = v_create_choice_list(box, _T("Available semirings:"), _listStore, 13);

  _selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(_listView));
  g_signal_connect(_selection, "changed", G_CALLBACK(_on_active_item_changed), nullptr);

  m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_algorithm_changed);
}

void _create_info(GtkBox *box) {
  GtkWidget *info = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, info, FALSE, FALSE, 0);
  GtkWidget *label = v_new_label(_T("Semiring description:"));
  gtk_box_pack_start(GTK_BOX(info), label, FALSE, FALSE, 6);
  gtk_widget_show(label);
  GtkTextView *view = v_create_text_field(GTK_BOX(info), 300, 13);
  _descriptionBuffer = gtk_text_view_get_buffer(view);
  gtk_text_buffer_set_text(_descriptionBuffer, _T("No semiring description available."), -1);
  gtk_widget_show(info);
}

void _create_main_panel(GtkBox *box) {
  // The introduction is markup; a translation of it is escaped so that it
  // shows exactly as written.
  GtkWidget *intro = v_new_label(nullptr);
  char *markup = g_markup_escape_text(_T("Please select a semiring from the list below."), -1);
  gtk_label_set_markup(GTK_LABEL(intro), markup);
  g_free(markup);
  gtk_misc_set_padding(GTK_MISC(intro), 6, 0);
  gtk_box_pack_start(box, intro, FALSE, FALSE, 6);
  gtk_widget_show(intro);

  v_create_two_columns(box, _create_list, _create_info);
}

GtkWidget *_create_dialog(void) {
  GtkWidget *dialog = v_create_choice_dialog(_T("Select a semiring"));
  _create_main_panel(GTK_BOX(GTK_DIALOG(dialog)->vbox));
  return dialog;
}

// The three texts are translated one by one and joined; the message is set
// as plain text, never read as a format string or as markup.
void _show_warning_dialog(void) {
  char *message = g_strconcat(
      _T("Selecting a semiring is not possible because either there is no matching semiring for "
         "the selected algorithm or there are no semirings in the semirings' directory."),
      "\n\n",
      _T("Please make sure there is at least one semiring file in the semirings' directory which "
         "fulfills the selected algorithm's prerequisites."),
      "\n", _T("Note that new semirings are only available after a restart of this application."),
      nullptr);
  v_run_message_box(GTK_MESSAGE_WARNING, _T("No matching semiring was found"), message,
                    {{_T("OK"), GTK_RESPONSE_ACCEPT}});
  g_free(message);
}

} // namespace

void v_show_semiring_dialog(void) {
  static GtkWidget *dialog = nullptr;

  // Also the case while no algorithm is selected.
  if (m_semirings_length() == 0) {
    _show_warning_dialog();
    return;
  }
  if (dialog != nullptr) {
    gtk_widget_grab_focus(_listView);
  } else {
    dialog = _create_dialog();
    gint32 selected = m_semirings_get_selected_index();
    GtkTreePath *path = gtk_tree_path_new_from_indices(selected >= 0 ? selected : 0, -1);
    gtk_tree_selection_select_path(_selection, path);
    gtk_tree_path_free(path);
  }

  // Without a highlighted row -1 is passed, which leaves no semiring
  // selected.  Cancel, Escape and the close button change nothing.
  // The matrices of the semiring are written back before the selection
  // changes (a new algorithm can change the semiring too); going back from
  // one that could not be written keeps the selection.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT && v_store_matrices_asking())
    m_semirings_select(v_get_selected_list_item_index(_selection));
  gtk_widget_hide(dialog);
}

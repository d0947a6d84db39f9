// The algorithm dialog: the list of algorithms with the highlighted one's
// description and pseudo-code.
#include "view.algorithm.dialog.h"

#include "model.algorithms.h"
#include "prop.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.utils.h"

#include <gtk/gtk.h>

namespace {

GtkWidget *_listView = nullptr;
GtkTreeSelection *_selection = nullptr;
GtkTextBuffer *_descriptionBuffer = nullptr;
GtkTextBuffer *_codeBuffer = nullptr;

// Shows the highlighted algorithm's description and pseudo-code, or the
// fallbacks when no row is highlighted.
void _on_active_item_changed(GtkTreeSelection *selection, gpointer) {
  gint index = v_get_selected_list_item_index(selection);
  const MAlgorithm *algorithm = index >= 0 ? m_algorithms_get(static_cast<guint>(index)) : nullptr;
  gtk_text_buffer_set_text(
      _descriptionBuffer,
      algorithm != nullptr ? algorithm->description : _T("No algorithm description available"), -1);
  gtk_text_buffer_set_text(
      _codeBuffer,
      algorithm != nullptr ? algorithm->code : _T("No algorithm pseudo-code available"), -1);
}

// Column 0 holds the algorithm's position in the registry, column 1 its
// display name; the registry does not change while the program runs.
void _create_list(GtkBox *box) {
  GtkListStore *store = gtk_list_store_new(2, G_TYPE_UINT, G_TYPE_STRING);
  for (guint i = 0; i < m_algorithms_length(); i++) {
    GtkTreeIter iter;
    gtk_list_store_append(store, &iter);
    gtk_list_store_set(store, &iter, 0, i, 1, m_algorithms_get(i)->name, -1);
  }

  _listView = v_create_choice_list(box, _T("Available algorithms:"), store, 13);
  g_object_unref(store); // the view keeps it

  _selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(_listView));
  g_signal_connect(_selection, "changed", G_CALLBACK(_on_active_item_changed), nullptr);
}

void _create_info(GtkBox *box) {
  GtkWidget *description_box = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, description_box, FALSE, FALSE, 0);
  GtkWidget *description_label = v_new_label(_T("Algorithm description:"));
  gtk_box_pack_start(GTK_BOX(description_box), description_label, FALSE, FALSE, 6);
  gtk_widget_show(description_label);
  GtkTextView *description_view = v_create_text_field(GTK_BOX(description_box), 550, 4);
  _descriptionBuffer = gtk_text_view_get_buffer(description_view);
  gtk_text_buffer_set_text(_descriptionBuffer, _T("No algorithm description available."), -1);
  gtk_widget_show(description_box);

  GtkWidget *code_box = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, code_box, FALSE, FALSE, 6);
  GtkWidget *code_label = v_new_label(_T("Algorithm pseudo-code:"));
  gtk_box_pack_start(GTK_BOX(code_box), code_label, FALSE, FALSE, 6);
  gtk_widget_show(code_label);
  GtkTextView *code_view = v_create_text_field(GTK_BOX(code_box), 550, 13);
  v_set_monospace_font(code_view, TRUE);
  _codeBuffer = gtk_text_view_get_buffer(code_view);
  gtk_text_buffer_set_text(_codeBuffer, _T("No algorithm pseudo-code available."), -1);
  gtk_widget_show(code_box);
}

void _create_main_panel(GtkBox *box) {
  GtkWidget *intro = v_new_label(_T("Please select an algorithm from the list below."));
  gtk_misc_set_padding(GTK_MISC(intro), 6, 0);
  gtk_box_pack_start(box, intro, FALSE, FALSE, 6);
  gtk_widget_show(intro);

  v_create_two_columns(box, _create_list, _create_info);
}

GtkWidget *_create_dialog(void) {
  GtkWidget *dialog = v_create_choice_dialog(_T("Select an algorithm"));
  _create_main_panel(GTK_BOX(GTK_DIALOG(dialog)->vbox));
  return dialog;
}

// The three texts are translated one by one and joined; the message is set
// as plain text, never read as a format string or as markup.
void _show_warning_dialog(void) {
  char *message = g_strconcat(_T("Selecting an algorithm is not possible because no algorithm "
                                 "was found in the algorithms' directory."),
                              "\n\n",
                              _T("Please make sure there is at least one algorithm file in the "
                                 "algorithms' directory."),
                              "\n",
                              _T("Note that new algorithms are only available after a restart "
                                 "of this application."),
                              nullptr);
  v_run_message_box(GTK_MESSAGE_WARNING, _T("No algorithm was found"), message,
                    {{_T("OK"), GTK_RESPONSE_ACCEPT}});
  g_free(message);
}

} // namespace

void v_show_algorithm_dialog(void) {
  static GtkWidget *dialog = nullptr;

  if (m_algorithms_length() == 0) {
    _show_warning_dialog();
    return;
  }
  if (dialog != nullptr) {
    gtk_widget_grab_focus(_listView);
  } else {
    dialog = _create_dialog();
    GtkTreePath *first = gtk_tree_path_new_first();
    gtk_tree_selection_select_path(_selection, first);
    gtk_tree_path_free(first);
  }

  // Without a highlighted row -1 is passed, which leaves no algorithm
  // selected.  Cancel, Escape and the close button change nothing.
  // The matrices of the semiring are written back before the selection
  // changes (a new algorithm can change the semiring too); going back from
  // one that could not be written keeps the selection.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT && v_store_matrices_asking())
    m_algorithms_select(v_get_selected_list_item_index(_selection));
  gtk_widget_hide(dialog);
}

// The algorithm panel: the selected algorithm's name, its pseudo-code or
// description, and the button that opens the algorithm dialog.
#include "view.algorithm.h"

#include "model.algorithms.h"
#include "prop.h"
#include "view.algorithm.dialog.h"
#include "view.utils.h"

namespace {

GtkTextBuffer *_nameBuffer = nullptr;
GtkTextView *_codeView = nullptr;
GtkTextBuffer *_codeBuffer = nullptr;
gboolean _isCodeVisible = TRUE;

// Fills both fields from the selected algorithm; the algorithm's own texts
// are shown as loaded, the fallbacks are translated.
void _refresh(void) {
  const MAlgorithm *algorithm = m_algorithms_get_selected();
  const char *name = nullptr;
  const char *lower = nullptr;
  if (algorithm != nullptr) {
    name = algorithm->name;
    lower = _isCodeVisible ? algorithm->code : algorithm->description;
  } else {
    name = _T("No algorithm selected.");
    lower = _isCodeVisible ? _T("No algorithm pseudo-code available.")
                           : _T("No algorithm description available.");
  }
  gtk_text_buffer_set_text(_nameBuffer, name, -1);
  gtk_text_buffer_set_text(_codeBuffer, lower, -1);
}

void _on_algorithm_changed(void) {
  _refresh();
}

void _on_change_algorithm_clicked(GtkButton *, gpointer) {
  v_show_algorithm_dialog();
}

} // namespace

// Boxes are not homogeneous with spacing 0; every child is packed without
// expanding or filling, with the padding given, and shown right after it.
void v_init_algorithm_panel(GtkBox *box) {
  GtkWidget *header = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(box, header, FALSE, FALSE, 0);

  GtkWidget *title = v_new_title_label(_T("1. Algorithm"));
  gtk_box_pack_start(GTK_BOX(header), title, FALSE, FALSE, 0);
  gtk_widget_show(title);

  GtkWidget *buttons = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_START);
  gtk_box_pack_end(GTK_BOX(header), buttons, FALSE, FALSE, 6);
  GtkWidget *button = gtk_button_new_with_mnemonic(_T("Select algorithm ..."));
  v_set_tooltip(button, _T("Press this button to select another algorithm."));
  g_signal_connect(button, "clicked", G_CALLBACK(_on_change_algorithm_clicked), nullptr);
  gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
  gtk_widget_show(button);
  gtk_widget_show(buttons);
  gtk_widget_show(header);

  GtkWidget *name_block = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, name_block, FALSE, FALSE, 6);
  GtkWidget *name_label = v_new_label(_T("Algorithm name:"));
  gtk_box_pack_start(GTK_BOX(name_block), name_label, FALSE, FALSE, 6);
  gtk_widget_show(name_label);
  GtkTextView *name_view = v_create_text_field(GTK_BOX(name_block), 550, 1);
  _nameBuffer = gtk_text_view_get_buffer(name_view);
  gtk_text_buffer_set_text(_nameBuffer, _T("No algorithm selected."), -1);
  gtk_widget_show(name_block);

  GtkWidget *code_block = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, code_block, FALSE, FALSE, 6);
  GtkWidget *code_label = v_new_label(_T("Algorithm pseudo-code:"));
  gtk_box_pack_start(GTK_BOX(code_block), code_label, FALSE, FALSE, 6);
  gtk_widget_show(code_label);
  _codeView = v_create_text_field(GTK_BOX(code_block), 550, 13);
  v_set_monospace_font(_codeView, TRUE);
  _codeBuffer = gtk_text_view_get_buffer(_codeView);
  gtk_text_buffer_set_text(_codeBuffer, _T("No algorithm pseudo-code available."), -1);
  gtk_widget_show(code_block);

  _isCodeVisible = TRUE;
  m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_algorithm_changed);
}

// The label above the lower field stays the same in both modes; only the
// field's content, font and wrapping change.
void v_show_algorithm_description(gboolean show) {
  _isCodeVisible = !show;
  v_set_monospace_font(_codeView, _isCodeVisible);
  _refresh();
}

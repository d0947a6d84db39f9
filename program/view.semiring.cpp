// The semiring panel: the selected semiring's name and description, and the
// button that opens the semiring dialog.
#include "view.semiring.h"

#include "model.algorithms.h"
#include "model.semirings.h"
#include "prop.h"
#include "view.semiring.dialog.h"
#include "view.utils.h"

namespace {

GtkWidget *_changeButton = nullptr;
GtkTextBuffer *_nameBuffer = nullptr;
GtkTextBuffer *_descriptionBuffer = nullptr;

// A semiring can only be chosen among those the selected algorithm accepts,
// so the button works only while an algorithm is selected.
void _on_algorithm_changed(void) {
  gtk_widget_set_sensitive(_changeButton, m_algorithms_get_selected() != nullptr);
}

// The semiring's own texts are shown as loaded, the fallbacks translated.
void _on_semiring_changed(void) {
  const MSemiring *semiring = m_semirings_get_selected();
  if (semiring != nullptr) {
    gtk_text_buffer_set_text(_nameBuffer, semiring->name, -1);
    gtk_text_buffer_set_text(_descriptionBuffer, semiring->description, -1);
  } else {
    gtk_text_buffer_set_text(_nameBuffer, _T("No semiring selected."), -1);
    gtk_text_buffer_set_text(_descriptionBuffer, _T("No semiring description available."), -1);
  }
}

void _on_change_semiring_clicked(GtkButton *, gpointer) {
  v_show_semiring_dialog();
}

} // namespace

// Boxes are not homogeneous with spacing 0; every child is packed without
// expanding or filling, with the padding given, and shown right after it.
void v_init_semiring_panel(GtkBox *box) {
  GtkWidget *header = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(box, header, FALSE, FALSE, 0);

  GtkWidget *title = v_new_title_label(_T("2. Semiring"));
  gtk_box_pack_start(GTK_BOX(header), title, FALSE, FALSE, 0);
  gtk_widget_show(title);

  GtkWidget *buttons = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_START);
  gtk_box_pack_end(GTK_BOX(header), buttons, FALSE, FALSE, 6);
  _changeButton = gtk_button_new_with_mnemonic(_T("Select semiring ..."));
  gtk_widget_set_sensitive(_changeButton, FALSE);
  v_set_tooltip(_changeButton, _T("Press this button to select another semiring."));
  g_signal_connect(_changeButton, "clicked", G_CALLBACK(_on_change_semiring_clicked), nullptr);
  gtk_box_pack_start(GTK_BOX(buttons), _changeButton, FALSE, FALSE, 0);
  gtk_widget_show(_changeButton);
  gtk_widget_show(buttons);
  gtk_widget_show(header);

  GtkWidget *name_block = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, name_block, FALSE, FALSE, 6);
  GtkWidget *name_label = v_new_label(_T("Semiring name:"));
  gtk_box_pack_start(GTK_BOX(name_block), name_label, FALSE, FALSE, 6);
  gtk_widget_show(name_label);
  _nameBuffer = gtk_text_view_get_buffer(v_create_text_field(GTK_BOX(name_block), 350, 1));
  gtk_text_buffer_set_text(_nameBuffer, _T("No semiring selected."), -1);
  gtk_widget_show(name_block);

  GtkWidget *description_block = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, description_block, FALSE, FALSE, 6);
  GtkWidget *description_label = v_new_label(_T("Semiring description:"));
  gtk_box_pack_start(GTK_BOX(description_block), description_label, FALSE, FALSE, 6);
  gtk_widget_show(description_label);
  _descriptionBuffer =
      gtk_text_view_get_buffer(v_create_text_field(GTK_BOX(description_block), 300, 13));
  gtk_text_buffer_set_text(_descriptionBuffer, _T("No semiring description available."), -1);
  gtk_widget_show(description_block);

  m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_algorithm_changed);
  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_semiring_changed);
}

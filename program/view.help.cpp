#include "view.help.h"

#include "prop.h"
#include "view.main.h"

#include <gtk/gtk.h>

namespace {

GtkWidget *dialog = nullptr;

constexpr const char *_credits =
    "Computes the closure of a matrix over a semiring and shows every step.\n"
    "Semirings and algorithms are plug-ins: add your own beside the program.\n"
    "\n"
    "Written by the Quorlane team.";

GtkWidget *_add_label(GtkWidget *box) {
  GtkWidget *label = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0);
  gtk_misc_set_padding(GTK_MISC(label), 12, 12);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
  gtk_widget_show(label);
  return label;
}

} // namespace

void v_show_about_dialog(void) {
  if (dialog == nullptr) {
    dialog = gtk_dialog_new_with_buttons(
        _T("About Quorlane"), v_get_main_window(),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), _T("OK"),
        GTK_RESPONSE_ACCEPT, nullptr);
    // The dialog is kept for later openings; forget it if its parent goes.
    g_signal_connect(dialog, "destroy",
                     G_CALLBACK(+[](GtkWidget *, gpointer) { dialog = nullptr; }), nullptr);
    GtkWidget *box = GTK_DIALOG(dialog)->vbox;
    gtk_label_set_markup(GTK_LABEL(_add_label(box)), "<b><big>Quorlane - Tessivane</big></b>");
    gtk_label_set_text(GTK_LABEL(_add_label(box)), _credits);
  }
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_hide(dialog);
}

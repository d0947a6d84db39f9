// The About dialog.
#include "view.help.h"

#include "model.plugins.h"
#include "prop.h"
#include "view.main.h"

#include <gtk/gtk.h>

namespace {

GtkWidget *dialog = nullptr;

// The credits: what the program does and where the user's own plug-ins
// go.  That is the user's plug-in directory, which both a build and the
// installed program load from; the installed program's own directory is
// not the user's to write into.
// Returns: (transfer full): the text, freed with g_free.
char *_credits(void) {
  char *semirings = m_plugins_user_directory("semirings");
  char *algorithms = m_plugins_user_directory("algorithms");
  char *text =
      g_strdup_printf("Computes the closure of a matrix over a semiring and shows every step.\n"
                      "Semirings and algorithms are plug-ins. Put your own into\n"
                      "  %s\n"
                      "  %s\n"
                      "(each library with its description file beside it).\n"
                      "\n"
                      "Written by the Quorlane developers. Released under the MIT licence.",
                      semirings, algorithms);
  g_free(algorithms);
  g_free(semirings);
  return text;
}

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
    char *credits = _credits();
    gtk_label_set_text(GTK_LABEL(_add_label(box)), credits);
    g_free(credits);
  }
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_hide(dialog);
}

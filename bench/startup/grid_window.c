/* The second reference for start-up: a GTK 2 window with what the toolkit
 * alone costs for the main window's heaviest part, two 10 by 10 grids of
 * read-only entries five characters wide and a line of text, shown as soon
 * as the toolkit is up.  Between it and the program lies what the program
 * itself adds: its plug-ins, settings, menus and lists. */
#include <gtk/gtk.h>

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget *row = gtk_hbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), row);
  for (int grid = 0; grid < 2; grid++) {
    GtkWidget *table = gtk_table_new(10, 10, TRUE);
    for (guint i = 0; i < 10; i++)
      for (guint j = 0; j < 10; j++) {
        GtkWidget *cell = gtk_entry_new();
        gtk_entry_set_width_chars(GTK_ENTRY(cell), 5);
        gtk_editable_set_editable(GTK_EDITABLE(cell), FALSE);
        gtk_table_attach_defaults(GTK_TABLE(table), cell, j, j + 1, i, i + 1);
      }
    gtk_box_pack_start(GTK_BOX(row), table, FALSE, FALSE, 12);
  }
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Initial matrix"), FALSE, FALSE, 12);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

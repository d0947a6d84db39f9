// Widget services shared by the panels and dialogs.
#pragma once

#include <gtk/gtk.h>

void v_utils_initialize(void);
int v_get_line_height(void);
GtkTextView *v_create_text_field(GtkBox *box, int width, int lines);
void v_set_monospace_font(GtkTextView *view, gboolean monospace);
void v_set_tooltip(GtkWidget *widget, const char *text);
void v_show_tooltips(gboolean show);
gint v_get_selected_list_item_index(GtkTreeSelection *selection);
// A double click on a row of the list (or Enter on it) answers the dialog
// that holds the list as its OK button does.
void v_accept_on_row_activated(GtkWidget *list_view);

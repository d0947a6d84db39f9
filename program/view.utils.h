// Widget services shared by the panels and dialogs.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>
#include <utility>

void v_utils_initialize(void);
int v_get_line_height(void);
GtkTextView *v_create_text_field(GtkBox *box, int width, int lines);
void v_set_monospace_font(GtkTextView *view, gboolean monospace);
void v_set_tooltip(GtkWidget *widget, const char *text);
void v_show_tooltips(gboolean show);
gint v_get_selected_list_item_index(GtkTreeSelection *selection);
// A dialog titled title with the buttons "OK" (accept) and "Cancel"
// (reject), transient for the main window, not resizable, OK the default.
GtkWidget *v_create_choice_dialog(const char *title);

// Runs a message box of the given type with the buttons (text, response,
// ...), the accept response the default, and destroys it; returns the
// response.  The message is shown as it is, never read as a format.
gint v_run_message_box(GtkMessageType type, const char *title, const char *message,
                       std::initializer_list<std::pair<const char *, gint>> buttons);

// A double click on a row of the list (or Enter on it) answers the dialog
// that holds the list as its OK button does.
void v_accept_on_row_activated(GtkWidget *list_view);

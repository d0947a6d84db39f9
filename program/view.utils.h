// Widget services shared by the panels and dialogs.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>
#include <utility>

void v_utils_initialize(void);
int v_get_line_height(void);
GtkTextView *v_create_text_field(GtkBox *box, int width, int lines);
void v_set_monospace_font(GtkTextView *view, gboolean monospace);
// Gives widget the tooltip text (a copy), or none with NULL.
void v_set_tooltip(GtkWidget *widget, const char *text);
// Shows text (transfer none) in tooltip, wrapped at about 100 characters,
// within a word where a line holds no blank: an element's text, such as a
// fraction of 500 digits, is one word, which a tooltip's own label leaves
// on one line wider than the screen.
void v_tooltip_set_wrapped_text(GtkTooltip *tooltip, const char *text);
// Gives widget the tooltip text (a copy), shown as
// v_tooltip_set_wrapped_text shows it, or none with NULL.
void v_set_wrapped_tooltip(GtkWidget *widget, const char *text);
// Shows or hides every tooltip of the program at once.
void v_show_tooltips(gboolean show);
// Whether tooltips are shown.
gboolean v_tooltips_shown(void);
gint v_get_selected_list_item_index(GtkTreeSelection *selection);
// A label showing text (none: empty), aligned to the top left.
GtkWidget *v_new_label(const char *text);

// A panel's title: the text in bold and big, aligned to the top left.  The
// text is escaped, so a translation is shown as written, never as markup.
GtkWidget *v_new_title_label(const char *text);

// A dialog titled title with the buttons "OK" (accept) and "Cancel"
// (reject), transient for the main window, not resizable, OK the default.
GtkWidget *v_create_choice_dialog(const char *title);

// Runs a message box of the given type with the buttons (text, response,
// ...), the accept response the default, and destroys it; returns the
// response.  The message is shown as it is, never read as a format.
gint v_run_message_box(GtkMessageType type, const char *title, const char *message,
                       std::initializer_list<std::pair<const char *, gint>> buttons);

// The list of a choice dialog, packed into box: a caption label, then a
// scrolled window 200 pixels wide and lines text lines high holding a tree
// view of store that shows column 1 without a header (column 0 holds each
// item's position in the model).  A double click on a row confirms the
// dialog.  Returns the tree view, which keeps its own reference to store.
GtkWidget *v_create_choice_list(GtkBox *box, const char *caption, GtkListStore *store, int lines);

// The two columns of a dialog's main panel: a row packed into box holding
// two vertical boxes, filled by fill_left and fill_right.
void v_create_two_columns(GtkBox *box, void (*fill_left)(GtkBox *), void (*fill_right)(GtkBox *));

// A double click on a row of the list (or Enter on it) answers the dialog
// that holds the list as its OK button does.
void v_accept_on_row_activated(GtkWidget *list_view);

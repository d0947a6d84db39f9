// Support for the tests of the matrix grids and the matrix dialog.
#include "gui_support_matrix.h"

#include "gui_support.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace guisupport {

std::vector<std::vector<GtkWidget *>> grid_cells(GtkWidget *table) {
  guint rows = 0;
  guint columns = 0;
  // The row and column counts come from the table's own properties, so cells with no child
  // attached stay nullptr.
  g_object_get(table, "n-rows", &rows, "n-columns", &columns, nullptr);
  std::vector<std::vector<GtkWidget *>> cells(rows, std::vector<GtkWidget *>(columns, nullptr));
  for (GtkWidget *child : children(table)) {
    guint row = 0;
    guint column = 0;
    gtk_container_child_get(GTK_CONTAINER(table), child, "top-attach", &row, "left-attach", &column,
                            nullptr);
    // at() throws std::out_of_range when a child is attached outside the counts the table reports.
    cells.at(row).at(column) = child;
  }
  return cells;
}

GtkWidget *grid_label(GtkWidget *table, int which) {
  // The grid's column holds the table (within its headers), then the labels.
  for (GtkWidget *inner = table; GtkWidget *outer = gtk_widget_get_parent(inner); inner = outer) {
    const std::vector<GtkWidget *> parts = children(outer);
    if (parts.size() == 3 && GTK_IS_LABEL(parts[1]) && GTK_IS_LABEL(parts[2]))
      return parts.at(1 + which);
  }
  return nullptr;
}

TooltipShown tooltip_shown(GtkWidget *widget) {
  TooltipShown shown;
  if (!gtk_widget_get_has_tooltip(widget))
    return shown;
  // Asks the widget as GTK does when the pointer rests on it, with a tooltip
  // of GTK's own; its text ends up in a label of the tooltip's window, the
  // one top-level window that the new tooltip added.
  GList *before = gtk_window_list_toplevels();
  // Creating the tooltip adds its window to the top-level list, and comparing the list before and
  // after finds that window.
  GObject *tooltip = G_OBJECT(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
  GList *after = gtk_window_list_toplevels();
  GtkWidget *window = nullptr;
  for (GList *l = after; l != nullptr; l = l->next)
    if (g_list_find(before, l->data) == nullptr)
      window = GTK_WIDGET(l->data);
  g_list_free(before);
  g_list_free(after);
  gboolean answered = FALSE;
  // The arguments are x 1, y 1 and keyboard mode FALSE; answered becomes TRUE only when a handler
  // fills the tooltip and asks for it to be shown.
  g_signal_emit_by_name(widget, "query-tooltip", 1, 1, FALSE, tooltip, &answered);
  if (answered && window != nullptr)
    for (GtkWidget *label : find_all(window, GTK_TYPE_LABEL))
      if (gtk_widget_get_visible(label)) {
        shown.text = gtk_label_get_text(GTK_LABEL(label));
        GtkRequisition size;
        gtk_widget_size_request(label, &size);
        shown.width = size.width;
        PangoLayout *layout = gtk_label_get_layout(GTK_LABEL(label));
        int drawn = 0;
        pango_layout_get_pixel_size(layout, &drawn, nullptr);
        // The wider of the requested size and the drawn text is kept. For example, a request of
        // 120 and a drawn width of 134 give 134.
        shown.width = std::max(shown.width, drawn);
        shown.lines = pango_layout_get_line_count(layout);
      }
  g_object_unref(tooltip);
  return shown;
}

std::string tooltip_of(GtkWidget *widget) {
  return tooltip_shown(widget).text;
}

bool has_base_color(GtkWidget *widget) {
  GtkRcStyle *style = gtk_widget_get_modifier_style(widget);
  // The flag says whether the modifier style overrides the base colour; base_color returns the
  // stored value even when it does not.
  return (style->color_flags[GTK_STATE_NORMAL] & GTK_RC_BASE) != 0;
}

GdkColor base_color(GtkWidget *widget) {
  return gtk_widget_get_modifier_style(widget)->base[GTK_STATE_NORMAL];
}

bool same_color(const GdkColor &a, const GdkColor &b) {
  // Only the channels are compared; the pixel field is ignored.
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void pass_focus_through(GtkWidget *widget) {
  for (gint16 in : {1, 0}) {
    GdkEvent *event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window =
        widget->window != nullptr ? GDK_WINDOW(g_object_ref(widget->window)) : nullptr;
    event->focus_change.send_event = TRUE;
    event->focus_change.in = in;
    gtk_widget_send_focus_change(widget, event);
    gdk_event_free(event);
  }
}

std::string entry_text(GtkWidget *entry) {
  return gtk_entry_get_text(GTK_ENTRY(entry));
}

DialogAnswerer::DialogAnswerer(std::string title, gint response)
    : title_(std::move(title)), response_(response), source_(g_timeout_add(10, poll, this)) {}

DialogAnswerer::~DialogAnswerer() {
  // Removing the source keeps poll from running on a destroyed answerer.
  g_source_remove(source_);
}

gboolean DialogAnswerer::poll(gpointer data) {
  auto *self = static_cast<DialogAnswerer *>(data);
  if (GtkWidget *window = visible_window(self->title_)) {
    std::string text;
    if (GTK_IS_MESSAGE_DIALOG(window)) {
      char *message = nullptr;
      g_object_get(window, "text", &message, nullptr);
      text = message != nullptr ? message : "";
      g_free(message);
    }
    // A dialog that is not a message dialog is recorded with an empty text.
    self->messages_.push_back(text);
    gtk_dialog_response(GTK_DIALOG(window), self->response_);
  }
  // Returning TRUE keeps the timer running, so later dialogs with the same title are answered too.
  return TRUE;
}

} // namespace guisupport

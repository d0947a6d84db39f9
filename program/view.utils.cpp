// Widget helpers shared by the panels and dialogs: message boxes, choice
// lists and dialogs, labels, text fields, fonts and tooltips.
#include "view.utils.h"

#include "prop.h"
#include "view.main.h"

namespace {

// Pixel height of one line of the default label font, set by v_utils_initialize; until it runs it
// stays 0, so a text field or choice list made earlier is only its 6 extra pixels high.
int _lineHeight = 0;

} // namespace

void v_utils_initialize(void) {
  // One line of the default label font, measured once.
  GtkWidget *label = gtk_label_new("");
  // The label is never packed, so its floating reference is sunk here; this module then holds the
  // one reference, which the unref below releases after the label is destroyed.
  g_object_ref_sink(label);
  PangoLayout *layout = gtk_widget_create_pango_layout(label, "Some funny text.");
  int width = 0;
  int height = 0;
  // Only the height is kept. Any one-line text gives the font's line height; the width is never
  // read.
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  gtk_widget_destroy(label);
  g_object_unref(label);
  _lineHeight = height;
}

int v_get_line_height(void) {
  return _lineHeight;
}

GtkTextView *v_create_text_field(GtkBox *box, int width, int lines) {
  GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  // With 13 lines of a 17-pixel font the area is 13 * 17 + 6 = 227 pixels high. The caller chooses
  // the width.
  gtk_widget_set_size_request(scrolled, width, lines * _lineHeight + 6);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
  gtk_box_pack_start(box, scrolled, FALSE, FALSE, 0);

  // Insensitive: readable and scrollable, but not editable, focusable or
  // selectable.
  GtkWidget *view = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD);
  gtk_widget_set_sensitive(view, FALSE);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_widget_show(view);
  gtk_widget_show(scrolled);
  return GTK_TEXT_VIEW(view);
}

void v_set_monospace_font(GtkTextView *view, gboolean monospace) {
  // Monospace text is set not to wrap. Other text wraps at word ends, as a new text field does.
  PangoFontDescription *font = pango_font_description_from_string(monospace ? "Monospace" : "Sans");
  gtk_widget_modify_font(GTK_WIDGET(view), font);
  pango_font_description_free(font);
  gtk_text_view_set_wrap_mode(view, monospace ? GTK_WRAP_NONE : GTK_WRAP_WORD);
}

void v_set_tooltip(GtkWidget *widget, const char *text) {
  gtk_widget_set_tooltip_text(widget, text);
}

void v_tooltip_set_wrapped_text(GtkTooltip *tooltip, const char *text) {
  // The label is not shown here; gtk_tooltip_set_custom at the end hands it to the tooltip.
  GtkWidget *label = gtk_label_new(text);
  // A wrapping label of this toolkit wraps at the width asked of it: a text
  // wider than about 100 characters gets that width and breaks within words
  // where a line has no blank.
  PangoLayout *layout = gtk_widget_create_pango_layout(label, text);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  PangoFontMetrics *metrics = pango_context_get_metrics(
      pango_layout_get_context(layout), gtk_widget_get_style(label)->font_desc, nullptr);
  // The limit is 100 approximate character widths, turned from Pango units into pixels. With
  // 7-pixel characters it is 700 pixels.
  const int limit = PANGO_PIXELS(100 * pango_font_metrics_get_approximate_char_width(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  // A text no wider than the limit keeps a plain one-line label at its natural width.
  if (width > limit) {
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_widget_set_size_request(label, limit, -1);
  }
  gtk_tooltip_set_custom(tooltip, label);
}

namespace {

constexpr const char *_wrappedTooltipKey = "v-wrapped-tooltip";

// A widget that has no stored text shows no tooltip, because the handler returns FALSE. Otherwise
// it builds the wrapped label from the widget's own copy of the text.
gboolean _on_query_wrapped_tooltip(GtkWidget *widget, gint, gint, gboolean, GtkTooltip *tooltip,
                                   gpointer) {
  const auto *text =
      static_cast<const char *>(g_object_get_data(G_OBJECT(widget), _wrappedTooltipKey));
  if (text == nullptr)
    return FALSE;
  v_tooltip_set_wrapped_text(tooltip, text);
  return TRUE;
}

} // namespace

void v_set_wrapped_tooltip(GtkWidget *widget, const char *text) {
  // The handler is connected once per widget. g_signal_handler_find returns 0 only while no
  // handler with this function is connected, so later calls just replace the stored text.
  if (g_signal_handler_find(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                            reinterpret_cast<gpointer>(_on_query_wrapped_tooltip), nullptr) == 0)
    g_signal_connect(widget, "query-tooltip", G_CALLBACK(_on_query_wrapped_tooltip), nullptr);
  // Replacing the data frees the previous copy with g_free, and the last copy is freed along with
  // the widget. With NULL the stored text is NULL and has-tooltip is turned off.
  g_object_set_data_full(G_OBJECT(widget), _wrappedTooltipKey, g_strdup(text), g_free);
  gtk_widget_set_has_tooltip(widget, text != nullptr);
}

// Every tooltip of the program, the cells' included, goes through GTK's
// tooltip machinery, which asks this setting before it shows any.
void v_show_tooltips(gboolean show) {
  g_object_set(gtk_settings_get_default(), "gtk-enable-tooltips", show, nullptr);
}

gboolean v_tooltips_shown(void) {
  gboolean shown = TRUE;
  g_object_get(gtk_settings_get_default(), "gtk-enable-tooltips", &shown, nullptr);
  return shown;
}

// Returns the value in column 0 of the highlighted row, or -1 when no row is highlighted. The
// caller's store must hold an integer in column 0.
gint v_get_selected_list_item_index(GtkTreeSelection *selection) {
  gint index = -1;
  GtkTreeModel *model = nullptr;
  GtkTreeIter iter;
  if (gtk_tree_selection_get_selected(selection, &model, &iter))
    gtk_tree_model_get(model, &iter, 0, &index, -1);
  return index;
}

void v_accept_on_row_activated(GtkWidget *list_view) {
  // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK. Rows
  // in a window that is not a dialog answer nothing.
  g_signal_connect(list_view, "row-activated",
                   G_CALLBACK(+[](GtkTreeView *view, GtkTreePath *, GtkTreeViewColumn *, gpointer) {
                     GtkWidget *top = gtk_widget_get_toplevel(GTK_WIDGET(view));
                     if (GTK_IS_DIALOG(top))
                       gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_ACCEPT);
                   }),
                   nullptr);
}

GtkWidget *v_create_choice_dialog(const char *title) {
  // Cancel answers with REJECT, and Escape or the close button give other responses. Callers that
  // test only for ACCEPT therefore treat all three alike.
  GtkWidget *dialog = gtk_dialog_new_with_buttons(
      title, v_get_main_window(), GTK_DIALOG_DESTROY_WITH_PARENT, _T("OK"), GTK_RESPONSE_ACCEPT,
      _T("Cancel"), GTK_RESPONSE_REJECT, nullptr);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  // Enter anywhere in the dialog then acts as OK.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return dialog;
}

gint v_run_message_box(GtkMessageType type, const char *title, const char *message,
                       std::initializer_list<std::pair<const char *, gint>> buttons) {
  GtkWidget *box = gtk_message_dialog_new(v_get_main_window(), GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                          GTK_BUTTONS_NONE, "%s", message);
  gtk_window_set_title(GTK_WINDOW(box), title);
  for (const auto &[text, response] : buttons)
    gtk_dialog_add_button(GTK_DIALOG(box), text, response);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
  // This blocks in a nested main loop until a button is pressed or the box is closed. Closing it
  // returns GTK_RESPONSE_DELETE_EVENT rather than a button's response.
  const gint response = gtk_dialog_run(GTK_DIALOG(box));
  // The box is destroyed on every call, so each message builds a new one.
  gtk_widget_destroy(box);
  return response;
}

GtkWidget *v_create_choice_list(GtkBox *box, const char *caption, GtkListStore *store, int lines) {
  GtkWidget *label = v_new_label(caption);
  gtk_box_pack_start(box, label, FALSE, FALSE, 6);
  gtk_widget_show(label);

  GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(scrolled, 200, lines * _lineHeight + 6);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
  gtk_box_pack_start(box, scrolled, FALSE, FALSE, 0);

  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  v_accept_on_row_activated(view);
  GtkTreeViewColumn *column = gtk_tree_view_column_new_with_attributes(
      "", gtk_cell_renderer_text_new(), "text", 1, nullptr);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_widget_show(view);
  gtk_widget_show(scrolled);
  return view;
}

void v_create_two_columns(GtkBox *box, void (*fill_left)(GtkBox *), void (*fill_right)(GtkBox *)) {
  GtkWidget *row = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(box, row, FALSE, FALSE, 6);
  // The left filler runs first, and its column is packed first. Each filler gets a vertical box of
  // its own.
  for (auto fill : {fill_left, fill_right}) {
    GtkWidget *column = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, FALSE, FALSE, 6);
    fill(GTK_BOX(column));
    gtk_widget_show(column);
  }
  gtk_widget_show(row);
}

GtkWidget *v_new_label(const char *text) {
  GtkWidget *label = gtk_label_new(text);
  // Alignment 0, 0 puts the text at the top left of whatever space the label is given.
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0);
  return label;
}

GtkWidget *v_new_title_label(const char *text) {
  // The text is escaped before the tags are added, so characters such as "<" or "&" show as
  // written. Both temporary strings are freed once the label has the markup.
  char *escaped = g_markup_escape_text(text, -1);
  char *markup = g_strconcat("<b><big>", escaped, "</big></b>", nullptr);
  GtkWidget *label = v_new_label(nullptr);
  gtk_label_set_markup(GTK_LABEL(label), markup);
  g_free(markup);
  g_free(escaped);
  return label;
}

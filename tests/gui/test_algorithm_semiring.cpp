// The algorithm and semiring panels of the main window and the two modal
// dialogs that choose an algorithm and a semiring, with the real plug-ins
// under a virtual display.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.algorithms.h"
#include "model.semirings.h"
#include "prop.h"
#include "support.h"
#include "view.algorithm.dialog.h"
#include "view.algorithm.h"
#include "view.h"
#include "view.main.h"
#include "view.semiring.dialog.h"
#include "view.utils.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using guisupport::children;
using guisupport::find_all;
using guisupport::find_button;
using guisupport::find_label;
using guisupport::text_of;
using guisupport::when_shown;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view_with_dialog_timeout;
namespace {

// Window titles that the tests match exactly: toplevel() compares them with gtk_window_get_title,
// and when_shown is given the same strings. If the view's wording changes, these must change with
// it, or the handlers never run and the lookups return null.
const char *const kAlgorithmDialog = "Select an algorithm";
const char *const kSemiringDialog = "Select a semiring";
// Titles of the warning boxes that the view runs instead of a dialog when there is nothing to
// choose from.
const char *const kNoAlgorithm = "No algorithm was found";
const char *const kNoSemiring = "No matching semiring was found";

// Compared whole with the box's "text" property. The message has three sentences: the first, then
// a blank line ("\n\n"), the request, then a single "\n" and the note. The Translation tests show
// each sentence is looked up on its own, so a translated part can sit next to English parts.
const std::string kAlgorithmWarning =
    "Selecting an algorithm is not possible because no algorithm was found in the algorithms' "
    "directory.\n\nPlease make sure there is at least one algorithm file in the algorithms' "
    "directory.\nNote that new algorithms are only available after a restart of this "
    "application.";
// Joined the same way as the algorithm warning: explanation, "\n\n", request, "\n", note. The
// Translation test replaces only the middle sentence and expects the other two in English.
const std::string kSemiringWarning =
    "Selecting a semiring is not possible because either there is no matching semiring for the "
    "selected algorithm or there are no semirings in the semirings' directory.\n\nPlease make "
    "sure there is at least one semiring file in the semirings' directory which fulfills the "
    "selected algorithm's prerequisites.\nNote that new semirings are only available after a "
    "restart of this application.";

// Column 0 of the upper row is the algorithm panel, the last one the
// semiring panel.
GtkWidget *panel_column(bool semiring) {
  // Walks the main window's layout: its first child holds the rows, and the row second from last
  // holds the panels' columns. This assumes at least two rows; the first column is the algorithm
  // panel and the last one is the semiring panel.
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window()))[0];
  auto rows = children(outer);
  auto columns = children(rows[rows.size() - 2]);
  return semiring ? columns.back() : columns.front();
}

// Counts text views in the order find_all returns them. The tests take 0 as the name field and 1
// as the lower field (in the dialogs, description and code). An index past the end gives null
// instead of reading out of range.
GtkTextView *text_view(GtkWidget *root, size_t index) {
  auto views = find_all(root, GTK_TYPE_TEXT_VIEW);
  return index < views.size() ? GTK_TEXT_VIEW(views[index]) : nullptr;
}

// Only a font set on the widget's own modifier style is seen. A font that comes from the theme
// gives "", so "Monospace" and "Sans" in the tests mean the view set them explicitly.
std::string font_family(GtkTextView *view) {
  GtkRcStyle *style = gtk_widget_get_modifier_style(GTK_WIDGET(view));
  if (style->font_desc == nullptr)
    return "";
  const char *family = pango_font_description_get_family(style->font_desc);
  return family != nullptr ? family : "";
}

// The explicit size request; GTK reports -1 for a dimension that was never set, so a field without
// a fixed size would not match the expected pairs.
std::pair<int, int> size_request(GtkWidget *widget) {
  int width = 0, height = 0;
  gtk_widget_get_size_request(widget, &width, &height);
  return {width, height};
}

// The field around a text view: the scrolled window that is sized.
std::pair<int, int> field_size(GtkTextView *view) {
  // Expected heights are whole lines plus 6 pixels. For example, with a line height of 17 a
  // one-line field is 23 and a thirteen-line field is 13*17+6 = 227.
  return size_request(gtk_widget_get_parent(GTK_WIDGET(view)));
}

// Kept as a local name so the tests read uniformly; the text comes from the shared helper.
std::string tooltip(GtkWidget *widget) {
  return guisupport::tooltip_of(widget);
}

// A top-level window with the title, shown or hidden.
GtkWidget *toplevel(const std::string &title) {
  // Searches every toplevel, hidden ones included, so a dialog that was only hidden is still
  // found. Null therefore means the window was destroyed or never built, and the warning tests
  // rely on this. If titles repeat, the last match wins. g_list_free frees only the list, not the
  // windows.
  GtkWidget *found = nullptr;
  GList *windows = gtk_window_list_toplevels();
  for (GList *l = windows; l != nullptr; l = l->next) {
    const char *t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t != nullptr && title == t)
      found = GTK_WIDGET(l->data);
  }
  g_list_free(windows);
  return found;
}

// The first tree view inside the dialog, or null when the dialog has none.
GtkTreeView *list_of(GtkWidget *dialog) {
  auto views = find_all(dialog, GTK_TYPE_TREE_VIEW);
  return views.empty() ? nullptr : GTK_TREE_VIEW(views[0]);
}

// The rows of a dialog's list: the position stored in column 0 and the
// display name in column 1.
std::vector<std::pair<guint, std::string>> rows_of(GtkTreeView *list) {
  // Each row carries the model index in column 0 and the shown name in column 1. Comparing with
  // algorithm_rows() or semiring_rows() checks order and indices together. gtk_tree_model_get
  // returns a copy of the string, hence the g_free.
  std::vector<std::pair<guint, std::string>> rows;
  GtkTreeModel *model = gtk_tree_view_get_model(list);
  GtkTreeIter iter;
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    guint index = 0;
    char *name = nullptr;
    gtk_tree_model_get(model, &iter, 0, &index, 1, &name, -1);
    rows.emplace_back(index, name != nullptr ? name : "");
    g_free(name);
  }
  return rows;
}

// The highlighted row's place in the list, -1 for none.
int highlighted(GtkTreeView *list) {
  // gtk_tree_selection_get_selected works only in single or browse selection mode. Only the
  // top-level index is read, since the lists are flat.
  GtkTreeModel *model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(list), &model, &iter))
    return -1;
  GtkTreePath *path = gtk_tree_model_get_path(model, &iter);
  int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

// As a click on a row does.
void highlight(GtkTreeView *list, int row) {
  // Setting the cursor also selects the row. The dialogs update their description and code fields
  // from that selection, so the tests can check the fields right after this call.
  GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_view_set_cursor(list, path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

// The expected list: every loaded algorithm, in model order, with its model index.
std::vector<std::pair<guint, std::string>> algorithm_rows() {
  std::vector<std::pair<guint, std::string>> rows;
  for (guint i = 0; i < m_algorithms_length(); i++)
    rows.emplace_back(i, m_algorithms_get(i)->name);
  return rows;
}

// Built from m_semirings_*, which the tests treat as the semirings that suit the selected
// algorithm. m_semirings_all_get in the Translation test reaches the full set.
std::vector<std::pair<guint, std::string>> semiring_rows() {
  std::vector<std::pair<guint, std::string>> rows;
  for (guint i = 0; i < m_semirings_length(); i++)
    rows.emplace_back(i, m_semirings_get(i)->name);
  return rows;
}

// A set, so the suitability checks do not depend on load order.
std::set<std::string> suitable_ids() {
  std::set<std::string> ids;
  for (guint i = 0; i < m_semirings_length(); i++)
    ids.insert(m_semirings_get(i)->id);
  return ids;
}

// Matches by pointer identity against the model's entries; -1 when nothing is selected.
int selected_algorithm_index() {
  const MAlgorithm *selected = m_algorithms_get_selected();
  for (guint i = 0; i < m_algorithms_length(); i++)
    if (m_algorithms_get(i) == selected)
      return static_cast<int>(i);
  return -1;
}

// A key press delivered to a window as the display server would.
void press_key(GtkWidget *window, guint keyval) {
  // The keyval must be on the current keymap, or the assertion ends this helper early. ASSERT in a
  // void helper returns from the helper only, and the test goes on. The first keymap entry
  // supplies the keycode and group so the event looks like a real keystroke.
  GdkKeymapKey *keys = nullptr;
  gint count = 0;
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(nullptr, keyval, &keys, &count));
  GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
  // The window must be realized, that is shown, for window->window to exist. gdk_event_free drops
  // the reference taken here.
  event->key.window = GDK_WINDOW(g_object_ref(window->window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  event->key.group = static_cast<guint8>(keys[0].group);
  g_free(keys);
  // Dispatched synchronously: by the time this returns, the dialog's handlers for the key, such as
  // Escape ending its run, have already run.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// As the window manager does when the user closes a window.
void close_window(GtkWidget *window) {
  // A delete event, as from the title bar's close button. A GtkDialog turns it into a response,
  // which ends its run like the other ways out.
  GdkEvent *event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(window->window));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Looks the button up by its shown caption, so a translated caption must be given in the
// translation. A missing button fails here and skips the click.
void click(GtkWidget *root, const std::string &caption) {
  GtkWidget *button = find_button(root, caption);
  ASSERT_NE(button, nullptr) << caption;
  gtk_button_clicked(GTK_BUTTON(button));
}

// The ways of leaving a dialog without choosing.
enum class Dismiss { Cancel, Escape, Close };

// The three exits have to leave the same state behind. The dialog tests run each one once and
// check that the selection is kept.
void dismiss(GtkWidget *dialog, Dismiss how) {
  switch (how) {
  case Dismiss::Cancel:
    click(dialog, "Cancel");
    break;
  case Dismiss::Escape:
    press_key(dialog, GDK_Escape);
    break;
  case Dismiss::Close:
    close_window(dialog);
    break;
  }
}

// A dialog's two buttons and what they answer.
void expect_ok_and_cancel(GtkWidget *dialog) {
  // Exactly two buttons. The view tells OK from Cancel by their response ids, ACCEPT and REJECT,
  // so both are checked as well as the captions.
  EXPECT_EQ(children(GTK_DIALOG(dialog)->action_area).size(), 2u);
  GtkWidget *ok = find_button(dialog, "OK");
  GtkWidget *cancel = find_button(dialog, "Cancel");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), ok), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), cancel), GTK_RESPONSE_REJECT);
}

// The primary text of a message box. g_object_get hands out a copy, which is freed here.
std::string message_of(GtkWidget *message_dialog) {
  char *text = nullptr;
  g_object_get(message_dialog, "text", &text, nullptr);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// Checks a warning box while it runs and confirms it with its only button.
void expect_warning(GtkWidget *box, const std::string &message, const std::string &ok = "OK") {
  // Run from inside a when_shown handler while the box is up. Markup must be off so that "<b>" and
  // "%" in translated parts show literally. The box must be modal and transient for the main
  // window. Clicking its single ACCEPT button ends the box's run.
  ASSERT_TRUE(GTK_IS_MESSAGE_DIALOG(box));
  GtkMessageType type = GTK_MESSAGE_INFO;
  gboolean markup = TRUE;
  g_object_get(box, "message-type", &type, "use-markup", &markup, nullptr);
  EXPECT_EQ(type, GTK_MESSAGE_WARNING);
  EXPECT_FALSE(markup);
  EXPECT_EQ(message_of(box), message);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), v_get_main_window());
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
  auto buttons = children(GTK_DIALOG(box)->action_area);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(buttons[0])), ok.c_str());
  EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(box), buttons[0]), GTK_RESPONSE_ACCEPT);
  gtk_button_clicked(GTK_BUTTON(buttons[0]));
}

// Replaces the settings by ones that name a language file with these
// items (English key, translation); the view must start afterwards.
void use_language(Program &program, const std::vector<std::pair<std::string, std::string>> &items) {
  // Keys and values are escaped so that "<", "&" and "'" in translations survive as XML. The file
  // maps each English text to its translation.
  std::string language = "<language>";
  for (const auto &[key, value] : items) {
    char *k = g_markup_escape_text(key.c_str(), -1);
    char *v = g_markup_escape_text(value.c_str(), -1);
    language += std::string("<item key=\"") + k + "\">" + v + "</item>";
    g_free(k);
    g_free(v);
  }
  // The language file is written before the settings that name it. prop_clean_up followed by
  // prop_initialize then reloads both, so widgets built afterwards take the new texts.
  // max_matrix_size matches the 10 given to Program.
  program.dir.write("lang.xml", language + "</language>");
  program.dir.write("settings.xml", "<settings><item key=\"matrices_directory\">$matrices</item>"
                                    "<item key=\"max_matrix_size\">10</item>"
                                    "<item key=\"language_file\">lang.xml</item></settings>");
  prop_clean_up();
  prop_initialize();
}

// What the panel shows, in the order of the state table.
struct PanelState {
  // name is the upper field's text; lower, font and wrap describe the lower field, which switches
  // between code and description.
  std::string name, lower, font;
  GtkWrapMode wrap;
};

// Reads the panel afresh each time, so every check sees the current widgets rather than a cached
// copy.
PanelState algorithm_panel_state() {
  GtkWidget *column = panel_column(false);
  GtkTextView *lower = text_view(column, 1);
  return {text_of(text_view(column, 0)), text_of(lower), font_family(lower),
          gtk_text_view_get_wrap_mode(lower)};
}

// The step label is appended to each failure to show which row of the state table broke.
void expect_panel(const PanelState &expected, const char *step) {
  PanelState actual = algorithm_panel_state();
  EXPECT_EQ(actual.name, expected.name) << step;
  EXPECT_EQ(actual.lower, expected.lower) << step;
  EXPECT_EQ(actual.font, expected.font) << step;
  EXPECT_EQ(actual.wrap, expected.wrap) << step;
}

// Checks a fixed layout: three parts under the column, a two-child header, sized fields, and every
// descendant visible after start-up.
TEST(AlgorithmPanel, LayoutTextsAndButton) {
  Program program(10, {"boolean"}, {"trisket"});
  start_view_with_dialog_timeout();
  GtkWidget *column = panel_column(false);
  auto parts = children(column);
  ASSERT_EQ(parts.size(), 3u); // header, name block, code block
  auto header = children(parts[0]);
  ASSERT_EQ(header.size(), 2u);
  // get_label returns the markup source, while get_text returns the text with the tags removed.
  EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(header[0])), "<b><big>1. Algorithm</big></b>");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(header[0])), "1. Algorithm");
  GtkWidget *button = find_button(column, "Select algorithm ...");
  ASSERT_NE(button, nullptr);
  // With use_underline, an "_" in a caption marks a mnemonic and is not shown. That is why the
  // Translation test's "_Choisir l'algorithme ..." is found as "Choisir l'algorithme ...".
  EXPECT_TRUE(gtk_button_get_use_underline(GTK_BUTTON(button)));
  EXPECT_TRUE(gtk_widget_get_sensitive(button));
  EXPECT_EQ(tooltip(button), "Press this button to select another algorithm.");
  EXPECT_NE(find_label(column, "Algorithm name:"), nullptr);
  EXPECT_NE(find_label(column, "Algorithm pseudo-code:"), nullptr);

  int h = v_get_line_height();
  // Both fields are 550 wide; the name field is one line tall and the code field thirteen, each
  // plus 6.
  EXPECT_EQ(field_size(text_view(column, 0)), std::make_pair(550, h + 6));
  EXPECT_EQ(field_size(text_view(column, 1)), std::make_pair(550, 13 * h + 6));
  for (GtkWidget *w : find_all(column, GTK_TYPE_WIDGET))
    EXPECT_TRUE(gtk_widget_get_visible(w)) << G_OBJECT_TYPE_NAME(w);
  close_main_window();
}

// The state table: both fields across selections and display modes; the
// label above the lower field never changes.
TEST(AlgorithmPanel, FieldsFollowSelectionAndDisplayMode) {
  // Two algorithms, so the display mode can be checked across a change of selection.
  Program program(10, {"boolean"}, {"trisket", "kelvor"});
  start_view_with_dialog_timeout();
  // Load order is not assumed: trisket is found by its id and kelvor is the other entry.
  const MAlgorithm *trisket =
      m_algorithms_get(0)->id == std::string("trisket") ? m_algorithms_get(0) : m_algorithms_get(1);
  const MAlgorithm *kelvor =
      m_algorithms_get(0) == trisket ? m_algorithms_get(1) : m_algorithms_get(0);

  expect_panel(
      {"No algorithm selected.", "No algorithm pseudo-code available.", "Monospace", GTK_WRAP_NONE},
      "start-up");
  // Description mode switches the lower field to Sans with word wrap; code mode uses Monospace
  // with no wrap. The fallback text changes with the mode even when nothing is selected.
  v_show_algorithm_description(TRUE);
  expect_panel(
      {"No algorithm selected.", "No algorithm description available.", "Sans", GTK_WRAP_WORD},
      "description mode, none selected");
  v_show_algorithm_description(FALSE);
  expect_panel(
      {"No algorithm selected.", "No algorithm pseudo-code available.", "Monospace", GTK_WRAP_NONE},
      "back to pseudo-code");

  // Selecting goes through the model; the panel is expected to follow without any call on the
  // view.
  ASSERT_TRUE(program.select_algorithm("trisket"));
  // The pseudo-code keeps its line breaks and indentation.
  ASSERT_NE(std::string(trisket->code).find("\n  "), std::string::npos);
  expect_panel({trisket->name, trisket->code, "Monospace", GTK_WRAP_NONE}, "trisket, code");
  v_show_algorithm_description(TRUE);
  expect_panel({trisket->name, trisket->description, "Sans", GTK_WRAP_WORD},
               "trisket, description");
  // The mode survives a change of algorithm: kelvor, chosen while in description mode, shows its
  // description first.
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  expect_panel({kelvor->name, kelvor->description, "Sans", GTK_WRAP_WORD}, "kelvor, description");
  v_show_algorithm_description(FALSE);
  expect_panel({kelvor->name, kelvor->code, "Monospace", GTK_WRAP_NONE}, "kelvor, code");
  // The label above the lower field stays "Algorithm pseudo-code:" in both modes.
  EXPECT_NE(find_label(panel_column(false), "Algorithm pseudo-code:"), nullptr);
  close_main_window();
}

// Two semirings and two algorithms, so the semiring panel can be checked while the algorithm
// changes.
TEST(SemiringPanel, ButtonAndFieldsFollowBothLists) {
  Program program(10, {"boolean", "probability"}, {"trisket", "kelvor"});
  start_view_with_dialog_timeout();
  GtkWidget *column = panel_column(true);
  auto header = children(children(column)[0]);
  ASSERT_EQ(header.size(), 2u);
  EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(header[0])), "<b><big>2. Semiring</big></b>");
  GtkWidget *button = find_button(column, "Select semiring ...");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(tooltip(button), "Press this button to select another semiring.");
  EXPECT_NE(find_label(column, "Semiring name:"), nullptr);
  EXPECT_NE(find_label(column, "Semiring description:"), nullptr);
  int h = v_get_line_height();
  GtkTextView *name = text_view(column, 0);
  GtkTextView *description = text_view(column, 1);
  // These widths differ from the algorithm panel's 550: 350 for the name field and 300 for the
  // description field.
  EXPECT_EQ(field_size(name), std::make_pair(350, h + 6));
  EXPECT_EQ(field_size(description), std::make_pair(300, 13 * h + 6));

  // One row of the semiring panel's state table: whether the button is sensitive, plus both
  // fields.
  auto expect_state = [&](bool sensitive, const std::string &n, const std::string &d,
                          const char *step) {
    EXPECT_EQ(gtk_widget_get_sensitive(button), sensitive) << step;
    EXPECT_EQ(text_of(name), n) << step;
    EXPECT_EQ(text_of(description), d) << step;
  };
  const char *none = "No semiring selected.";
  const char *no_description = "No semiring description available.";
  // The button stays insensitive until an algorithm is selected, because semirings are chosen for
  // an algorithm.
  expect_state(false, none, no_description, "start-up");
  ASSERT_TRUE(program.select_algorithm("trisket"));
  expect_state(true, none, no_description, "algorithm, no semiring");
  ASSERT_TRUE(program.select_semiring("probability"));
  const MSemiring *probability = m_semirings_get_selected();
  ASSERT_NE(probability, nullptr);
  expect_state(true, probability->name, probability->description, "algorithm and semiring");
  // Kelvor accepts probability too, yet the semiring must be chosen again.
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  expect_state(true, none, no_description, "another algorithm");
  close_main_window();
}

// The panels' buttons open the dialogs; a confirmed choice reaches the
// panels only through the model.
TEST(Panels, ButtonsOpenTheDialogsAndTheChoiceShows) {
  // The buttons run the dialogs modally; the handler clicks OK while each dialog is up, and the
  // panels are checked once the run returns.
  Program program(10, {"boolean"}, {"trisket"});
  start_view_with_dialog_timeout();
  when_shown(kAlgorithmDialog, [](GtkWidget *dialog) { click(dialog, "OK"); });
  click(panel_column(false), "Select algorithm ...");
  EXPECT_EQ(text_of(text_view(panel_column(false), 0)), m_algorithms_get(0)->name);
  GtkWidget *semiring_button = find_button(panel_column(true), "Select semiring ...");
  EXPECT_TRUE(gtk_widget_get_sensitive(semiring_button));

  when_shown(kSemiringDialog, [](GtkWidget *dialog) { click(dialog, "OK"); });
  gtk_button_clicked(GTK_BUTTON(semiring_button));
  ASSERT_NE(m_semirings_get_selected(), nullptr);
  EXPECT_EQ(text_of(text_view(panel_column(true), 0)), m_semirings_get_selected()->name);
  // After OK the dialogs are hidden, not destroyed. toplevel still finds them, which the later
  // openings rely on to keep their highlight.
  EXPECT_FALSE(gtk_widget_get_visible(toplevel(kAlgorithmDialog)));
  EXPECT_FALSE(gtk_widget_get_visible(toplevel(kSemiringDialog)));
  close_main_window();
}

// Two openings, to show that the warning comes every time and not only the first. The algorithm
// dialog itself is never built.
TEST(AlgorithmDialog, WarningAtEveryOpeningWithoutAlgorithms) {
  Program program(10, {"boolean"}, {});
  start_view_with_dialog_timeout();
  for (int opening = 0; opening < 2; opening++) {
    bool shown = false;
    when_shown(kNoAlgorithm, [&](GtkWidget *box) {
      shown = true;
      expect_warning(box, kAlgorithmWarning);
    });
    v_show_algorithm_dialog();
    EXPECT_TRUE(shown);
    // The warning box is destroyed after its run, unlike the choice dialogs, which are kept
    // hidden.
    EXPECT_EQ(toplevel(kNoAlgorithm), nullptr); // destroyed after its run
    EXPECT_EQ(toplevel(kAlgorithmDialog), nullptr);
    EXPECT_EQ(m_algorithms_get_selected(), nullptr);
  }
  close_main_window();
}

// Three algorithms, so the first opening's default highlight (row 0) can be told from any later
// one.
TEST(AlgorithmDialog, FirstOpeningHighlightsTheFirstAndOkSelects) {
  Program program(10, {"boolean"}, {"trisket", "kelvor", "dunmere"});
  start_view_with_dialog_timeout();
  bool shown = false;
  when_shown(kAlgorithmDialog, [&](GtkWidget *dialog) {
    shown = true;
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), v_get_main_window());
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_TRUE(gtk_window_get_destroy_with_parent(GTK_WINDOW(dialog)));
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(dialog)));
    expect_ok_and_cancel(dialog);
    for (const char *label :
         {"Please select an algorithm from the list below.",
          "Available algorithms:", "Algorithm description:", "Algorithm pseudo-code:"})
      EXPECT_NE(find_label(dialog, label), nullptr) << label;

    GtkTreeView *list = list_of(dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(gtk_tree_view_get_headers_visible(list));
    // The list is 200 wide and thirteen lines tall; the description below is 550 wide and four
    // lines tall.
    EXPECT_EQ(size_request(gtk_widget_get_parent(GTK_WIDGET(list))),
              std::make_pair(200, 13 * v_get_line_height() + 6));
    EXPECT_EQ(rows_of(list), algorithm_rows());
    // On the first opening nothing is selected, so row 0 is highlighted and its description and
    // code fill the fields.
    EXPECT_EQ(highlighted(list), 0);
    GtkTextView *description = text_view(dialog, 0);
    GtkTextView *code = text_view(dialog, 1);
    EXPECT_EQ(field_size(description), std::make_pair(550, 4 * v_get_line_height() + 6));
    EXPECT_EQ(text_of(description), m_algorithms_get(0)->description);
    EXPECT_EQ(gtk_text_view_get_wrap_mode(description), GTK_WRAP_WORD);
    EXPECT_EQ(text_of(code), m_algorithms_get(0)->code);
    EXPECT_EQ(font_family(code), "Monospace");
    EXPECT_EQ(gtk_text_view_get_wrap_mode(code), GTK_WRAP_NONE);
    click(dialog, "OK");
  });
  v_show_algorithm_dialog();
  EXPECT_TRUE(shown);
  // OK selects the highlighted row, here index 0.
  EXPECT_EQ(selected_algorithm_index(), 0);
  EXPECT_FALSE(gtk_widget_get_visible(toplevel(kAlgorithmDialog)));
  close_main_window();
}

// Every way of leaving without OK keeps the selected algorithm; the next
// opening shows the row highlighted last, whichever way the dialog closed.
TEST(AlgorithmDialog, CancelEscapeAndCloseChangeNothingAndKeepTheHighlight) {
  // After OK selects row 1, each exit is tried in turn.
  Program program(10, {"boolean"}, {"trisket", "kelvor", "dunmere"});
  start_view_with_dialog_timeout();
  when_shown(kAlgorithmDialog, [](GtkWidget *dialog) {
    highlight(list_of(dialog), 1);
    click(dialog, "OK");
  });
  v_show_algorithm_dialog();
  ASSERT_EQ(selected_algorithm_index(), 1);

  struct Case {
    Dismiss how;
    int expected_highlight, new_highlight;
  };
  // Each case expects the highlight left by the one before. Cancel finds 1 and leaves 2; Escape
  // finds 2 and leaves 0; Close finds 0 and leaves 2. The selection stays 1 throughout.
  for (Case c :
       {Case{Dismiss::Cancel, 1, 2}, Case{Dismiss::Escape, 2, 0}, Case{Dismiss::Close, 0, 2}}) {
    bool shown = false;
    when_shown(kAlgorithmDialog, [&](GtkWidget *dialog) {
      shown = true;
      GtkTreeView *list = list_of(dialog);
      EXPECT_EQ(highlighted(list), c.expected_highlight);
      highlight(list, c.new_highlight);
      // The fields follow the highlight at once, before any OK.
      const MAlgorithm *a = m_algorithms_get(static_cast<guint>(c.new_highlight));
      EXPECT_EQ(text_of(text_view(dialog, 0)), a->description);
      EXPECT_EQ(text_of(text_view(dialog, 1)), a->code);
      dismiss(dialog, c.how);
    });
    v_show_algorithm_dialog();
    EXPECT_TRUE(shown);
    EXPECT_EQ(selected_algorithm_index(), 1) << static_cast<int>(c.how);
    EXPECT_FALSE(gtk_widget_get_visible(toplevel(kAlgorithmDialog)));
  }
  // The panel still names algorithm 1 after three exits without OK.
  EXPECT_EQ(text_of(text_view(panel_column(false), 0)), m_algorithms_get(1)->name);
  close_main_window();
}

// Clearing the highlight and pressing OK deselects the algorithm. The semiring button then goes
// insensitive again, as at start-up.
TEST(AlgorithmDialog, OkWithoutHighlightedRowLeavesNoAlgorithmSelected) {
  Program program(10, {"boolean"}, {"trisket", "kelvor"});
  start_view_with_dialog_timeout();
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  when_shown(kAlgorithmDialog, [](GtkWidget *dialog) {
    GtkTreeView *list = list_of(dialog);
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(list));
    // The fallbacks here end without a full stop.
    EXPECT_EQ(text_of(text_view(dialog, 0)), "No algorithm description available");
    EXPECT_EQ(text_of(text_view(dialog, 1)), "No algorithm pseudo-code available");
    click(dialog, "OK");
  });
  v_show_algorithm_dialog();
  EXPECT_EQ(m_algorithms_get_selected(), nullptr);
  EXPECT_EQ(text_of(text_view(panel_column(false), 0)), "No algorithm selected.");
  EXPECT_FALSE(gtk_widget_get_sensitive(find_button(panel_column(true), "Select semiring ...")));

  // The next opening still has no row highlighted.
  when_shown(kAlgorithmDialog, [](GtkWidget *dialog) {
    // The empty highlight is kept for the next opening, instead of falling back to row 0.
    EXPECT_EQ(highlighted(list_of(dialog)), -1);
    click(dialog, "OK");
  });
  v_show_algorithm_dialog();
  EXPECT_EQ(m_algorithms_get_selected(), nullptr);
  close_main_window();
}

// No algorithm selected, an algorithm that accepts none of the loaded
// semirings, and the same after the dialog was built for another one.
TEST(SemiringDialog, WarningWheneverNothingCanBeChosen) {
  // trisket accepts neither loaded semiring; dunmere accepts at least one, so its dialog can be
  // built.
  Program program(10, {"invert", "lexorin"}, {"trisket", "dunmere"});
  start_view_with_dialog_timeout();
  auto expect_warning_only = [&](const char *step) {
    bool shown = false;
    when_shown(kNoSemiring, [&](GtkWidget *box) {
      shown = true;
      expect_warning(box, kSemiringWarning);
    });
    v_show_semiring_dialog();
    EXPECT_TRUE(shown) << step;
    EXPECT_EQ(toplevel(kNoSemiring), nullptr) << step;
    GtkWidget *dialog = toplevel(kSemiringDialog);
    // Either absent or hidden is accepted, since the dialog may have been built in an earlier
    // step.
    EXPECT_TRUE(dialog == nullptr || !gtk_widget_get_visible(dialog)) << step;
    EXPECT_EQ(m_semirings_get_selected(), nullptr) << step;
  };
  expect_warning_only("no algorithm");
  ASSERT_TRUE(program.select_algorithm("trisket"));
  expect_warning_only("trisket accepts neither");
  // Both warnings came before any semiring dialog was built.
  EXPECT_EQ(toplevel(kSemiringDialog), nullptr);

  // dunmere builds the dialog and Cancel hides it. Switching back to trisket empties its list, and
  // the warning must still come instead of the empty dialog.
  ASSERT_TRUE(program.select_algorithm("dunmere"));
  bool shown = false;
  when_shown(kSemiringDialog, [&](GtkWidget *dialog) {
    shown = true;
    click(dialog, "Cancel");
  });
  v_show_semiring_dialog();
  EXPECT_TRUE(shown);
  ASSERT_TRUE(program.select_algorithm("trisket"));
  expect_warning_only("trisket after the dialog was built");
  close_main_window();
}

TEST(SemiringDialog, FirstOpeningHighlightsTheSelectedSemiring) {
  Program program(10, {"boolean", "probability", "capacity"}, {"kelvor"});
  start_view_with_dialog_timeout();
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  // Selecting through the model before the first opening decides which row the dialog highlights.
  m_semirings_select(2);
  bool shown = false;
  when_shown(kSemiringDialog, [&](GtkWidget *dialog) {
    shown = true;
    GtkTreeView *list = list_of(dialog);
    EXPECT_EQ(highlighted(list), 2);
    EXPECT_EQ(text_of(text_view(dialog, 0)), m_semirings_get(2)->description);
    click(dialog, "Cancel");
  });
  v_show_semiring_dialog();
  EXPECT_TRUE(shown);
  // Cancel keeps the model's selection at index 2.
  EXPECT_EQ(m_semirings_get_selected_index(), 2);
  close_main_window();
}

TEST(SemiringDialog, OkSelectsOrDeselectsAndCancelEscapeCloseKeepTheSelection) {
  Program program(10, {"boolean", "probability", "capacity"}, {"kelvor"});
  start_view_with_dialog_timeout();
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  bool shown = false;
  when_shown(kSemiringDialog, [&](GtkWidget *dialog) {
    shown = true;
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), v_get_main_window());
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_TRUE(gtk_window_get_destroy_with_parent(GTK_WINDOW(dialog)));
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(dialog)));
    expect_ok_and_cancel(dialog);
    for (const char *label : {"Please select a semiring from the list below.",
                              "Available semirings:", "Semiring description:"})
      EXPECT_NE(find_label(dialog, label), nullptr) << label;
    GtkTreeView *list = list_of(dialog);
    EXPECT_FALSE(gtk_tree_view_get_headers_visible(list));
    EXPECT_EQ(rows_of(list), semiring_rows());
    // None selected: the first row is highlighted.
    EXPECT_EQ(highlighted(list), 0);
    EXPECT_EQ(text_of(text_view(dialog, 0)), m_semirings_get(0)->description);
    // The description field is 300 wide and thirteen lines tall, plus 6.
    EXPECT_EQ(field_size(text_view(dialog, 0)), std::make_pair(300, 13 * v_get_line_height() + 6));
    highlight(list, 1);
    click(dialog, "OK");
  });
  v_show_semiring_dialog();
  EXPECT_TRUE(shown);
  ASSERT_EQ(m_semirings_get_selected_index(), 1);
  EXPECT_EQ(text_of(text_view(panel_column(true), 0)), m_semirings_get(1)->name);

  struct Case {
    Dismiss how;
    int expected_highlight, new_highlight;
  };
  // The same chain as the algorithm dialog: Cancel finds 1 and leaves 2; Escape finds 2 and leaves
  // 0; Close finds 0 and leaves 2. The selection stays at index 1.
  for (Case c :
       {Case{Dismiss::Cancel, 1, 2}, Case{Dismiss::Escape, 2, 0}, Case{Dismiss::Close, 0, 2}}) {
    shown = false;
    when_shown(kSemiringDialog, [&](GtkWidget *dialog) {
      shown = true;
      GtkTreeView *list = list_of(dialog);
      EXPECT_EQ(highlighted(list), c.expected_highlight);
      highlight(list, c.new_highlight);
      EXPECT_EQ(text_of(text_view(dialog, 0)),
                m_semirings_get(static_cast<guint>(c.new_highlight))->description);
      dismiss(dialog, c.how);
    });
    v_show_semiring_dialog();
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_semirings_get_selected_index(), 1) << static_cast<int>(c.how);
    EXPECT_FALSE(gtk_widget_get_visible(toplevel(kSemiringDialog)));
  }

  // OK without a highlighted row leaves no semiring selected.
  when_shown(kSemiringDialog, [](GtkWidget *dialog) {
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(list_of(dialog)));
    // This fallback ends with a full stop, unlike the algorithm dialog's fallbacks.
    EXPECT_EQ(text_of(text_view(dialog, 0)), "No semiring description available.");
    click(dialog, "OK");
  });
  v_show_semiring_dialog();
  // -1 means no semiring is selected.
  EXPECT_EQ(m_semirings_get_selected_index(), -1);
  EXPECT_EQ(text_of(text_view(panel_column(true), 0)), "No semiring selected.");
  close_main_window();
}

// Once built, the dialog's list follows every change of algorithm, also
// while it is hidden; the new list has no highlighted row.
TEST(SemiringDialog, ListFollowsTheSelectedAlgorithm) {
  // Six semirings: trisket accepts four, and kelvor accepts those four plus lexorin, so the list
  // changes between the two.
  Program program(10, {"boolean", "probability", "capacity", "frimmel", "invert", "lexorin"},
                  {"trisket", "kelvor"});
  start_view_with_dialog_timeout();
  ASSERT_TRUE(program.select_algorithm("trisket"));
  EXPECT_EQ(suitable_ids(),
            (std::set<std::string>{"boolean", "probability", "capacity", "frimmel"}));
  when_shown(kSemiringDialog, [](GtkWidget *dialog) {
    EXPECT_EQ(rows_of(list_of(dialog)), semiring_rows());
    highlight(list_of(dialog), 3);
    click(dialog, "OK");
  });
  v_show_semiring_dialog();
  // Index 3 is a place in trisket's list of suitable semirings.
  ASSERT_EQ(m_semirings_get_selected_index(), 3);

  // The selection changes while the dialog is hidden. The hidden dialog's list must already be
  // rebuilt for kelvor, with no row highlighted and the fallback description.
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  EXPECT_EQ(suitable_ids(),
            (std::set<std::string>{"boolean", "probability", "capacity", "frimmel", "lexorin"}));
  GtkWidget *hidden = toplevel(kSemiringDialog);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(rows_of(list_of(hidden)), semiring_rows());
  EXPECT_EQ(highlighted(list_of(hidden)), -1);
  EXPECT_EQ(text_of(text_view(hidden, 0)), "No semiring description available.");

  when_shown(kSemiringDialog, [](GtkWidget *dialog) {
    EXPECT_EQ(rows_of(list_of(dialog)), semiring_rows());
    EXPECT_EQ(highlighted(list_of(dialog)), -1);
    EXPECT_EQ(text_of(text_view(dialog, 0)), "No semiring description available.");
    click(dialog, "OK");
  });
  v_show_semiring_dialog();
  // OK with no highlighted row leaves the semiring unselected.
  EXPECT_EQ(m_semirings_get_selected_index(), -1);
  EXPECT_EQ(text_of(text_view(panel_column(true), 0)), "No semiring selected.");

  when_shown(kSemiringDialog, [](GtkWidget *dialog) {
    highlight(list_of(dialog), 4);
    click(dialog, "OK");
  });
  v_show_semiring_dialog();
  EXPECT_EQ(m_semirings_get_selected_index(), 4);
  // Row 4 of kelvor's list is expected to be lexorin, the semiring that only kelvor accepts.
  EXPECT_EQ(m_semirings_get_selected()->id, std::string("lexorin"));
  close_main_window();
}

// Fixed texts come from the language file; translations that look like
// markup or format directives show exactly as written, and the plug-ins'
// own texts stay as loaded even when the language file has them as keys.
TEST(Translation, PanelsAndDialogsShowTranslatedFixedTexts) {
  Program program(10, {"boolean"}, {"trisket"});
  // Both names are read before the language file is loaded, so they can be used as keys.
  // m_semirings_all_get is used because no algorithm is selected yet.
  std::string algorithm_name = m_algorithms_get(0)->name;
  std::string semiring_name = m_semirings_all_get(0)->name;
  use_language(program, {
                            {"1. Algorithm", "1. <i>Algorithme</i> & %s"},
                            {"2. Semiring", "2. Demi-anneau"},
                            {"Select algorithm ...", "_Choisir l'algorithme ..."},
                            {"Select semiring ...", "Choisir le demi-anneau ..."},
                            {"Algorithm name:", "Nom de l'algorithme :"},
                            {"No algorithm selected.", "Aucun algorithme."},
                            {"No algorithm pseudo-code available.", "Pas de pseudo-code."},
                            {"No semiring selected.", "Aucun demi-anneau."},
                            {"Select an algorithm", "Choisir un algorithme"},
                            {"Select a semiring", "Choisir un demi-anneau"},
                            {"OK", "D'accord"},
                            {"Cancel", "Annuler"},
                            {"Available algorithms:", "Algorithmes :"},
                            {"Please select a semiring from the list below.",
                             "Choisissez <b>un</b> demi-anneau & %n"},
                            {algorithm_name, "traduit"},
                            {semiring_name, "traduit"},
                        });
  start_view_with_dialog_timeout();
  GtkWidget *algorithm_column = panel_column(false);
  auto header = children(children(algorithm_column)[0]);
  // The label shows the translation as plain text: the tags and "%s" stay as written.
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(header[0])), "1. <i>Algorithme</i> & %s");
  EXPECT_NE(find_label(panel_column(true), "2. Demi-anneau"), nullptr);
  GtkWidget *button = find_button(algorithm_column, "Choisir l'algorithme ...");
  ASSERT_NE(button, nullptr);
  // The tooltip has no entry in the language file, so it stays in English.
  EXPECT_EQ(tooltip(button), "Press this button to select another algorithm.");
  EXPECT_NE(find_button(panel_column(true), "Choisir le demi-anneau ..."), nullptr);
  EXPECT_NE(find_label(algorithm_column, "Nom de l'algorithme :"), nullptr);
  EXPECT_NE(find_label(algorithm_column, "Algorithm pseudo-code:"), nullptr); // not translated
  // The fallbacks of both fields are translated like the other fixed texts.
  EXPECT_EQ(text_of(text_view(algorithm_column, 0)), "Aucun algorithme.");
  EXPECT_EQ(text_of(text_view(algorithm_column, 1)), "Pas de pseudo-code.");
  EXPECT_EQ(text_of(text_view(panel_column(true), 0)), "Aucun demi-anneau.");

  // The dialog's title comes from the translation, so the handler is keyed to the French title.
  // The rows still show the plug-ins' names unchanged.
  when_shown("Choisir un algorithme", [&](GtkWidget *dialog) {
    EXPECT_NE(find_label(dialog, "Algorithmes :"), nullptr);
    EXPECT_EQ(rows_of(list_of(dialog)), algorithm_rows());
    EXPECT_NE(find_button(dialog, "Annuler"), nullptr);
    click(dialog, "D'accord");
  });
  v_show_algorithm_dialog();
  // The panel shows the algorithm's own name, not the "traduit" entry.
  EXPECT_EQ(text_of(text_view(algorithm_column, 0)), algorithm_name);

  when_shown("Choisir un demi-anneau", [&](GtkWidget *dialog) {
    EXPECT_NE(find_label(dialog, "Choisissez <b>un</b> demi-anneau & %n"), nullptr);
    EXPECT_EQ(rows_of(list_of(dialog)), semiring_rows());
    click(dialog, "D'accord");
  });
  v_show_semiring_dialog();
  EXPECT_EQ(text_of(text_view(panel_column(true), 0)), semiring_name);
  close_main_window();
}

// Each sentence of a warning is translated on its own. Where a sentence has no translation it
// stays in English, and the parts are joined with "\n\n" and "\n" with no formatting.
TEST(Translation, WarningBoxesJoinTranslatedPartsLiterally) {
  Program program(10, {"boolean"}, {});
  use_language(program,
               {
                   {"No algorithm was found", "Aucun algorithme"},
                   {"No matching semiring was found", "Aucun demi-anneau"},
                   {"OK", "D'accord"},
                   {"Selecting an algorithm is not possible because no algorithm was found in "
                    "the algorithms' directory.",
                    "Impossible %s %n <b>1</b>"},
                   {"Note that new algorithms are only available after a restart of this "
                    "application.",
                    "Redémarrez & %d."},
                   {"Please make sure there is at least one semiring file in the semirings' "
                    "directory which fulfills the selected algorithm's prerequisites.",
                    "Installez-en un %x."},
               });
  start_view_with_dialog_timeout();
  when_shown("Aucun algorithme", [](GtkWidget *box) {
    // The first and third parts are translated and the middle one stays in English; "%s", "%n",
    // "<b>" and "%d" appear as written.
    expect_warning(box,
                   "Impossible %s %n <b>1</b>\n\nPlease make sure there is at least one "
                   "algorithm file in the algorithms' directory.\nRedémarrez & %d.",
                   "D'accord");
  });
  v_show_algorithm_dialog();
  when_shown("Aucun demi-anneau", [](GtkWidget *box) {
    expect_warning(box,
                   "Selecting a semiring is not possible because either there is no matching "
                   "semiring for the selected algorithm or there are no semirings in the "
                   "semirings' directory.\n\nInstallez-en un %x.\nNote that new semirings are "
                   "only available after a restart of this application.",
                   "D'accord");
  });
  // No algorithm is selected, so the semiring warning comes too. Only its middle sentence is
  // translated.
  v_show_semiring_dialog();
  close_main_window();
}

} // namespace

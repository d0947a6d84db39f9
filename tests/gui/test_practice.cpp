// Practice in the window, driven by real clicks and key presses: View >
// Practice hides the right-hand step, the student types cells (Enter and Tab
// move on), has the step or one cell checked, corrects a wrong cell, shows a
// step, pages on with a score, and turning Practice off gives the window
// back as it was.  While a step is hidden neither the graph
// window, the explanation line nor a tooltip shows anything of it.  With
// QUORLANE_SCREENSHOTS set, the window in practice is saved there
// (window-practice.png).
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.practice.h"
#include "model.semirings.h"
#include "support.h"
#include "view.graph.h"
#include "view.h"
#include "view.main.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using guisupport::children;
using guisupport::find_all;
using testsupport::Program;

namespace {

using Grid = std::vector<std::vector<GtkWidget *>>;

// Every item of the menu bar and its submenus, by label.
std::map<std::string, GtkWidget *> menu_items() {
  std::map<std::string, GtkWidget *> items;
  auto bars = find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  std::vector<GtkWidget *> pending = children(bars.at(0));
  while (!pending.empty()) {
    GtkWidget *item = pending.back();
    pending.pop_back();
    if (GtkWidget *child = gtk_bin_get_child(GTK_BIN(item)); child && GTK_IS_LABEL(child))
      items[gtk_label_get_text(GTK_LABEL(child))] = item;
    if (GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
      for (GtkWidget *inner : children(submenu))
        pending.push_back(inner);
  }
  return items;
}

// Chooses View > label with the keyboard: F10, Right to the menu, Down to
// the item, Return.
void choose_view_item(const std::string &label) {
  auto items = menu_items();
  ASSERT_TRUE(items.count(label)) << label;
  GtkWidget *window = GTK_WIDGET(v_get_main_window());
  GtkMenuShell *bar = GTK_MENU_SHELL(gtk_widget_get_parent(items["View"]));
  GtkMenuShell *menu = GTK_MENU_SHELL(gtk_menu_item_get_submenu(GTK_MENU_ITEM(items["View"])));
  guisupport::press_key(window, GDK_F10);
  for (int k = 0; k < 5 && bar->active_menu_item != items["View"]; k++)
    guisupport::press_key(window, GDK_Right);
  ASSERT_EQ(bar->active_menu_item, items["View"]);
  guisupport::settle(50);
  for (int k = 0; k < 12 && menu->active_menu_item != items[label]; k++)
    guisupport::press_key(window, GDK_Down);
  ASSERT_EQ(menu->active_menu_item, items[label]) << label;
  guisupport::press_key(window, GDK_Return);
  guisupport::settle();
}

// What a cell of a grid shows: its text, whether it can be typed into,
// whether its background is set, and its tooltip.
struct CellLook {
  std::string text;
  bool editable;
  bool coloured;
  bool has_tooltip;
  bool operator==(const CellLook &) const = default;
};

std::vector<CellLook> look(const Grid &grid) {
  std::vector<CellLook> cells;
  for (const auto &row : grid)
    for (GtkWidget *cell : row)
      cells.push_back(
          {guisupport::entry_text(cell), gtk_editable_get_editable(GTK_EDITABLE(cell)) != FALSE,
           guisupport::has_base_color(cell), gtk_widget_get_has_tooltip(cell) != FALSE});
  return cells;
}

// The text of the element (i, j) of the matrix right of the selected page.
std::string step_text(guint i, guint j) {
  MMatrix *right = m_computation_get_after_selected();
  char *text = right->semiring->to_string(right->rows[i][j]);
  std::string result = text;
  g_free(text);
  return result;
}

GtkWidget *explanation_line(GtkWidget *area) {
  for (GtkWidget *label : find_all(area, GTK_TYPE_LABEL))
    if (gtk_label_get_selectable(GTK_LABEL(label)))
      return label;
  return nullptr;
}

bool label_shown(GtkWidget *area, const std::string &text) {
  GtkWidget *label = guisupport::find_label(area, text);
  return label != nullptr && gtk_widget_get_visible(label);
}

struct Window {
  GtkWidget *area = nullptr;
  Grid left, right;
};

Window start(Program &program) {
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
  EXPECT_TRUE(program.select_algorithm("kelvor"));
  EXPECT_TRUE(program.select_semiring("frimmel"));
  Window w;
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  w.area = children(outer).back();
  auto tables = find_all(w.area, GTK_TYPE_TABLE);
  EXPECT_EQ(tables.size(), 2u);
  w.left = guisupport::grid_cells(tables.at(0));
  w.right = guisupport::grid_cells(tables.at(1));
  return w;
}

TEST(Practice, TypedCellsAreCheckedShownScoredAndTheWindowComesBack) {
  Program program(4, {"frimmel"}, {"kelvor"});
  program.dir.write("matrices/Pair.frimmel.matrix",
                    testsupport::matrix_text({{"0", "3"}, {"4", "0"}}));
  Window w = start(program);
  m_matrices_select(0);
  guisupport::settle();
  guisupport::click(guisupport::find_button(w.area, "Compute all steps"));
  ASSERT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  auto items = menu_items();
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(items["Show graph"]), TRUE);
  guisupport::settle();
  ASSERT_NE(v_graph_get_shown(1), nullptr);
  const std::vector<CellLook> before = look(w.right);
  GtkWidget *line = explanation_line(w.area);
  ASSERT_NE(line, nullptr);

  choose_view_item("Practice");
  ASSERT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items["Practice"])));
  // The 2 x 2 step sits at (1, 1) of the 4 x 4 grid: blank and open.
  for (int i = 1; i <= 2; i++)
    for (int j = 1; j <= 2; j++) {
      EXPECT_EQ(guisupport::entry_text(w.right[i][j]), "");
      EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(w.right[i][j])));
      EXPECT_FALSE(gtk_widget_get_has_tooltip(w.right[i][j]));
    }
  EXPECT_TRUE(
      label_shown(w.area, "The score is kept until Practice is turned off or the matrix changes."));
  // Nothing else gives the hidden step away.
  EXPECT_EQ(v_graph_get_shown(1), nullptr);
  EXPECT_NE(v_graph_get_shown(0), nullptr);
  guisupport::click(w.right[1][1]);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)), "");

  // Enter and Tab move row by row, Shift+Tab back: a right answer with a
  // blank after it, a wrong one, two left empty.
  guisupport::type_text(w.right[1][1], step_text(0, 0) + " ");
  guisupport::press_key(w.right[1][1], GDK_Return);
  EXPECT_TRUE(gtk_widget_is_focus(w.right[1][2]));
  guisupport::type_text(w.right[1][2], "12345");
  guisupport::press_key(w.right[1][2], GDK_Tab);
  EXPECT_TRUE(gtk_widget_is_focus(w.right[2][1]));
  guisupport::press_key(w.right[2][1], GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_TRUE(gtk_widget_is_focus(w.right[1][2]));
  // Ctrl+Enter asks about the empty cells first; going back judges nothing.
  GtkWidget *score = nullptr;
  guisupport::respond_when_shown("Check", GTK_RESPONSE_CANCEL);
  guisupport::press_key(w.right[1][2], GDK_Return, GDK_CONTROL_MASK);
  EXPECT_EQ(guisupport::entry_text(w.right[1][2]), "12345");
  EXPECT_FALSE(guisupport::has_base_color(w.right[1][2]));
  guisupport::when_shown("Check", [](GtkWidget *dialog) {
    EXPECT_NE(guisupport::find_label(dialog, "2 cells are empty: check anyway?"), nullptr);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
  guisupport::press_key(w.right[1][2], GDK_Return, GDK_CONTROL_MASK);
  // The right cell is kept with its sign; the wrong one stays open to be
  // corrected, marked by its colour, what was typed whole in its tooltip.
  EXPECT_EQ(guisupport::entry_text(w.right[1][1]), "\u2713 " + step_text(0, 0) + " ");
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(w.right[1][1])));
  EXPECT_EQ(guisupport::entry_text(w.right[1][2]), "12345");
  EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(w.right[1][2])));
  EXPECT_TRUE(gtk_widget_get_has_tooltip(w.right[1][2]));
  EXPECT_TRUE(guisupport::has_base_color(w.right[1][1]));
  EXPECT_FALSE(guisupport::same_color(guisupport::base_color(w.right[1][1]),
                                      guisupport::base_color(w.right[1][2])));
  EXPECT_TRUE(gtk_widget_is_sensitive(guisupport::find_button(w.area, "Check")));
  const std::string first_check =
      "1 of 4 right at the first try; 0 after tries, 0 after a hint, 0 shown";
  EXPECT_TRUE(label_shown(w.area, first_check));
  score = guisupport::find_label(w.area, "Score: " + first_check);
  ASSERT_NE(score, nullptr);
  // The long result and score lines wrap: the window still fits a screen
  // 1024 pixels wide.
  GtkRequisition wanted;
  gtk_widget_size_request(GTK_WIDGET(v_get_main_window()), &wanted);
  EXPECT_LE(wanted.width, 1024);
  if (g_getenv("QUORLANE_SCREENSHOTS") != nullptr) {
    // The graph window would cover part of the main window in the picture.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(items["Show graph"]), FALSE);
    guisupport::settle(300);
    guisupport::save_screenshot(GTK_WIDGET(v_get_main_window()), "window-practice");
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(items["Show graph"]), TRUE);
    guisupport::settle();
  }
  // Not yet right, the step is still hidden.
  EXPECT_EQ(v_graph_get_shown(1), nullptr);
  guisupport::click(w.right[1][2]);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)), "");

  // Corrected and checked on its own (Shift+Enter), the cell counts as a
  // try; the whole step right opens it.
  guisupport::press_key(w.right[1][2], GDK_End);
  for (int k = 0; k < 5; k++)
    guisupport::press_key(w.right[1][2], GDK_BackSpace);
  guisupport::type_text(w.right[1][2], step_text(0, 1));
  guisupport::press_key(w.right[1][2], GDK_Return, GDK_SHIFT_MASK);
  EXPECT_TRUE(label_shown(w.area, "Row 1, column 2: " + step_text(0, 1) + " is right"));
  EXPECT_EQ(guisupport::entry_text(w.right[1][2]), "\u2713 " + step_text(0, 1));
  EXPECT_TRUE(gtk_widget_is_focus(w.right[1][2]));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(score)),
               "Score: 1 of 4 right at the first try; 1 after tries, 0 after a hint, 0 shown");
  guisupport::click(w.right[2][1]);
  guisupport::type_text(w.right[2][1], step_text(1, 0));
  guisupport::press_key(w.right[2][1], GDK_Return);
  guisupport::type_text(w.right[2][2], step_text(1, 1));
  guisupport::click(guisupport::find_button(w.area, "Check"));
  const std::string done = "3 of 4 right at the first try; 1 after tries, 0 after a hint, 0 shown";
  EXPECT_TRUE(label_shown(w.area, "Step done: " + done));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(score)), ("Score: " + done).c_str());
  EXPECT_FALSE(gtk_widget_is_sensitive(guisupport::find_button(w.area, "Check")));
  EXPECT_TRUE(gtk_widget_is_sensitive(guisupport::find_button(w.area, "Show step")));
  // Right, the step may be explained and drawn.
  EXPECT_NE(v_graph_get_shown(1), nullptr);
  guisupport::click(w.right[1][2]);
  EXPECT_STRNE(gtk_label_get_text(GTK_LABEL(line)), "");

  // The next page hides its step again; Show reveals it as without practice.
  guisupport::press_key(w.right[1][2], GDK_Page_Down);
  ASSERT_EQ(m_computation_get_selected_index(), 1);
  EXPECT_EQ(guisupport::entry_text(w.right[1][2]), "");
  EXPECT_EQ(v_graph_get_shown(1), nullptr);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(score)), ("Score: " + done).c_str());
  // What was typed stays with its step over paging, and the texts of the
  // pages in between never count as typed.
  guisupport::click(w.right[1][1]);
  guisupport::type_text(w.right[1][1], "77");
  guisupport::press_key(w.right[1][1], GDK_Page_Down);
  ASSERT_EQ(m_computation_get_selected_index(), 2);
  EXPECT_EQ(guisupport::entry_text(w.right[1][1]), "");
  guisupport::press_key(w.right[1][1], GDK_Page_Up);
  ASSERT_EQ(m_computation_get_selected_index(), 1);
  EXPECT_EQ(guisupport::entry_text(w.right[1][1]), "77");
  EXPECT_EQ(guisupport::entry_text(w.right[1][2]), "");
  guisupport::click(guisupport::find_button(w.area, "Show step"));
  EXPECT_EQ(guisupport::entry_text(w.right[1][2]), step_text(0, 1));
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(w.right[1][2])));
  EXPECT_NE(v_graph_get_shown(1), nullptr);

  // Off: the first page looks exactly as before.
  guisupport::press_key(w.right[1][2], GDK_Page_Up);
  ASSERT_EQ(m_computation_get_selected_index(), 0);
  choose_view_item("Practice");
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items["Practice"])));
  EXPECT_EQ(look(w.right), before);
  EXPECT_FALSE(label_shown(w.area, "Score: " + done));
  EXPECT_NE(v_graph_get_shown(1), nullptr);
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

TEST(Practice, ANewExerciseComesFromTheTypedSeedAndIsWrittenNowhere) {
  Program program(6, {"frimmel"}, {"kelvor"});
  program.dir.write("matrices/Pair.frimmel.matrix",
                    testsupport::matrix_text({{"0", "3"}, {"4", "0"}}));
  Window w = start(program);
  m_matrices_select(0);
  guisupport::settle();
  choose_view_item("Practice");
  GtkWidget *seed = nullptr;
  for (GtkWidget *entry : find_all(w.area, GTK_TYPE_ENTRY))
    if (gtk_widget_get_visible(entry) && !GTK_IS_SPIN_BUTTON(entry) &&
        gtk_entry_get_width_chars(GTK_ENTRY(entry)) == 20)
      seed = entry;
  ASSERT_NE(seed, nullptr);
  auto spins = find_all(w.area, GTK_TYPE_SPIN_BUTTON);
  ASSERT_EQ(spins.size(), 1u);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spins[0]), 3);

  // A seed that is no number is refused and nothing is made.
  guisupport::click(seed);
  guisupport::type_text(seed, "12a");
  guisupport::click(guisupport::find_button(w.area, "New exercise"));
  EXPECT_TRUE(label_shown(w.area, "The seed is a whole number from 0 to 18446744073709551615."));
  EXPECT_EQ(m_matrices_length(), 1u);

  gtk_editable_delete_text(GTK_EDITABLE(seed), 0, -1);
  guisupport::click(seed);
  guisupport::type_text(seed, "4711");
  guisupport::click(guisupport::find_button(w.area, "New exercise"));
  MMatrix *exercise = m_matrices_get_selected();
  ASSERT_NE(exercise, nullptr);
  EXPECT_EQ(exercise->name, nullptr);
  ASSERT_EQ(exercise->size, 3u);
  const auto texts = m_practice_exercise_texts(m_semirings_get_selected(), 3, 4711);
  for (guint i = 0; i < 3; i++)
    for (guint j = 0; j < 3; j++) {
      char *text = exercise->semiring->to_string(exercise->rows[i][j]);
      EXPECT_EQ(text, texts[i * 3 + j]);
      g_free(text);
    }
  EXPECT_EQ(guisupport::entry_text(seed), "4711");
  // Computed at once, its first step hidden.
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  EXPECT_EQ(guisupport::entry_text(w.right[2][2]), "");

  // Another exercise replaces this one; the seed shown makes it again.
  guisupport::click(guisupport::find_button(w.area, "New exercise"));
  EXPECT_EQ(m_matrices_length(), 2u);
  guint64 shown = 0;
  ASSERT_TRUE(m_practice_parse_seed(guisupport::entry_text(seed).c_str(), &shown));
  // Nothing was written to the matrices directory.
  EXPECT_EQ(testsupport::list_dir(program.matrices()).size(), 1u);

  // Saved as a matrix, under the dialog's name rules: a taken name is
  // refused, a free one is written.
  auto name_it = [](const char *name) {
    guisupport::when_shown("Matrix name", [name](GtkWidget *prompt) {
      guisupport::settle(150);
      GtkWidget *entry = find_all(prompt, GTK_TYPE_ENTRY).at(0);
      guisupport::click(entry);
      guisupport::type_text(entry, name);
      guisupport::press_key(entry, GDK_Return);
    });
  };
  GtkWidget *save = guisupport::find_button(w.area, "Save as matrix ...");
  ASSERT_NE(save, nullptr);
  name_it("Pair");
  guisupport::respond_when_shown("Error", GTK_RESPONSE_ACCEPT);
  guisupport::click(save);
  EXPECT_EQ(m_matrices_get_selected()->name, nullptr);
  EXPECT_EQ(testsupport::list_dir(program.matrices()).size(), 1u);
  name_it("Drill");
  guisupport::click(save);
  EXPECT_STREQ(m_matrices_get_selected()->name, "Drill");
  EXPECT_TRUE(testsupport::exists(program.matrices() + "/Drill.frimmel.matrix"));
  EXPECT_FALSE(gtk_widget_is_sensitive(save));
  // A named exercise stays when the next one is made.
  gtk_editable_delete_text(GTK_EDITABLE(seed), 0, -1);
  guisupport::click(guisupport::find_button(w.area, "New exercise"));
  EXPECT_EQ(m_matrices_length(), 3u);
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

} // namespace

// The window as a screen-reader user and a keyboard user meet it: each grid
// is a table for assistive technologies with headers named after the nodes
// and cells that say where they are, their whole value and whether they
// changed; the window is used by keys alone from the first control to an
// explained cell, and paging and explaining are told through the status
// line.  A changed cell carries a mark in its corner that does not depend on
// its colour.
//
// The accessibility module of the toolkit (gail) is loaded in the test's own
// process and the accessibles are asked through ATK, as the bridge to the
// desktop's accessibility bus would ask them.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.h"
#include "view.practice.h"
#include "view.presentation.h"

#include <atk/atk.h>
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

// The road map of the examples, its first four nodes named, and a 2 by 2
// matrix whose values are longer than a cell shows.
void write_matrices(Program &program) {
  std::string named =
      testsupport::read_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix");
  const std::string start = "<matrix size=\"5\">";
  named.insert(named.find(start) + start.size(),
               "<names><name>Aston</name><name>Brook</name><name>Crewe</name>"
               "<name>Dale</name><name/></names>");
  program.dir.write("matrices/Named.frimmel.matrix", named);
  program.dir.write("matrices/Long.frimmel.matrix",
                    testsupport::matrix_text({{"0", "1234567"}, {"7654321", "0"}}));
}

void start_view() {
  // The toolkit loads its accessibility module at start-up, as it does on
  // a desktop with assistive technologies enabled.
  g_setenv("GTK_MODULES", "gail", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
}

GtkWidget *computation_area() {
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  return children(outer).back();
}

void select_matrix(const std::string &wanted) {
  for (guint i = 0; i < m_matrices_length(); i++)
    if (wanted == m_matrices_get(i)->name)
      m_matrices_select(static_cast<gint32>(i));
}

std::string name_of(AtkObject *accessible) {
  const char *name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
  return name != nullptr ? name : "";
}

// The accessible name of the table's cell at row and column, asked as a
// reader asks: through the table.
std::string cell_name(AtkObject *table, gint row, gint column) {
  AtkObject *cell = atk_table_ref_at(ATK_TABLE(table), row, column);
  const std::string name = name_of(cell);
  if (cell != nullptr)
    g_object_unref(cell);
  return name;
}

// The status line: the label whose accessible is a status bar.
AtkObject *status_of(GtkWidget *area) {
  for (GtkWidget *label : find_all(area, GTK_TYPE_LABEL)) {
    AtkObject *accessible = gtk_widget_get_accessible(label);
    if (atk_object_get_role(accessible) == ATK_ROLE_STATUSBAR)
      return accessible;
  }
  return nullptr;
}

// Whether the top right corner of a window is dark: the mark of a change,
// which reads without colour.
bool corner_is_dark(GdkWindow *window) {
  gint width = 0, height = 0;
  gdk_drawable_get_size(window, &width, &height);
  GdkPixbuf *pixels =
      gdk_pixbuf_get_from_drawable(nullptr, window, nullptr, width - 2, 1, 0, 0, 1, 1);
  if (pixels == nullptr)
    return false;
  const guchar *p = gdk_pixbuf_get_pixels(pixels);
  const int grey = (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100;
  g_object_unref(pixels);
  return grey < 60;
}

// The same for a cell's text area.
bool corner_is_dark(GtkWidget *cell) {
  return corner_is_dark(gtk_entry_get_text_window(GTK_ENTRY(cell)));
}

// With QUORLANE_SCREENSHOTS set, saves what the window shows there as
// NAME.png in shades of grey, as a grey printer or a reader who cannot tell
// the colours apart sees it.
void save_greyscale(GtkWidget *window, const std::string &name) {
  const char *directory = g_getenv("QUORLANE_SCREENSHOTS");
  if (directory == nullptr)
    return;
  guisupport::settle(300);
  gdk_window_process_all_updates();
  gint width = 0, height = 0;
  gdk_drawable_get_size(window->window, &width, &height);
  GdkPixbuf *picture =
      gdk_pixbuf_get_from_drawable(nullptr, window->window, nullptr, 0, 0, 0, 0, width, height);
  ASSERT_NE(picture, nullptr);
  gdk_pixbuf_saturate_and_pixelate(picture, picture, 0.0, FALSE);
  const std::string path = std::string(directory) + "/" + name + ".png";
  EXPECT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
}

class Access : public testing::Test {
protected:
  void SetUp() override {
    write_matrices(program);
    start_view();
    ASSERT_TRUE(program.select_algorithm("kelvor"));
    ASSERT_TRUE(program.select_semiring("frimmel"));
    area = computation_area();
    tables = find_all(area, GTK_TYPE_TABLE);
    ASSERT_EQ(tables.size(), 2u);
    left = guisupport::grid_cells(tables[0]);
    right = guisupport::grid_cells(tables[1]);
    guisupport::settle();
  }
  void TearDown() override {
    guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  }
  Program program{10, {"frimmel"}, {"kelvor"}};
  GtkWidget *area = nullptr;
  std::vector<GtkWidget *> tables;
  Grid left, right;
};

TEST_F(Access, EachGridIsATableWithNodeHeadersAndCellsThatSayWhatTheyHold) {
  select_matrix("Named");
  v_compute(M_COMPUTATION_ALL_STEPS);
  for (int k = 0; k < 3; k++)
    m_computation_select_next();
  guisupport::settle();
  ASSERT_EQ(m_computation_get_selected_index(), 3);

  AtkObject *table = gtk_widget_get_accessible(tables[1]);
  ASSERT_TRUE(ATK_IS_TABLE(table));
  EXPECT_EQ(atk_object_get_role(table), ATK_ROLE_TABLE);
  EXPECT_EQ(name_of(table), gtk_label_get_text(GTK_LABEL(guisupport::grid_label(tables[1], 0))));
  // Only the 5 by 5 block in use, not the grid's 10 by 10 places.
  EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 5);
  EXPECT_EQ(atk_table_get_n_columns(ATK_TABLE(table)), 5);
  EXPECT_EQ(atk_object_get_n_accessible_children(table), 25);
  EXPECT_EQ(name_of(atk_table_get_row_header(ATK_TABLE(table), 0)), "1 Aston");
  EXPECT_EQ(name_of(atk_table_get_column_header(ATK_TABLE(table), 3)), "4 Dale");
  EXPECT_EQ(name_of(atk_table_get_column_header(ATK_TABLE(table), 4)), "5");
  EXPECT_EQ(atk_table_get_column_header(ATK_TABLE(table), 5), nullptr);
  EXPECT_EQ(atk_table_get_index_at(ATK_TABLE(table), 1, 3), 8);
  EXPECT_EQ(atk_table_get_row_at_index(ATK_TABLE(table), 8), 1);
  EXPECT_EQ(atk_table_get_column_at_index(ATK_TABLE(table), 8), 3);

  // The fourth step changed (1,4) to 20; (1,2) kept its 7.
  EXPECT_EQ(cell_name(table, 0, 3), "Row 1 Aston, column 4 Dale: 20 (changed)");
  EXPECT_EQ(cell_name(table, 0, 1), "Row 1 Aston, column 2 Brook: 7");
  AtkObject *child = atk_object_ref_accessible_child(table, 3);
  AtkObject *at = atk_table_ref_at(ATK_TABLE(table), 0, 3);
  EXPECT_EQ(child, at);
  EXPECT_EQ(atk_object_get_parent(child), table);
  g_object_unref(child);
  g_object_unref(at);
  // The cell is the entry that shows (1,4), at the grid's offset 0 while
  // the headers are shown or 2 when the block is centred.
  GtkWidget *shown = right[2][5];
  EXPECT_EQ(gtk_widget_get_accessible(shown), atk_table_ref_at(ATK_TABLE(table), 0, 3));
  g_object_unref(gtk_widget_get_accessible(shown));

  // Paging names the cells again.
  m_computation_select_previous();
  guisupport::settle();
  EXPECT_EQ(cell_name(table, 0, 3), "Row 1 Aston, column 4 Dale: 22 (changed)");

  // A value longer than the cell: the entry shows it cut, the name whole.
  select_matrix("Long");
  guisupport::settle();
  AtkObject *initial = gtk_widget_get_accessible(tables[0]);
  EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(initial)), 2);
  EXPECT_NE(guisupport::entry_text(left[4][5]), "1234567");
  EXPECT_EQ(cell_name(initial, 0, 1), "Row 1, column 2: 1234567");
  EXPECT_EQ(cell_name(initial, 1, 0), "Row 2, column 1: 7654321");
}

TEST_F(Access, AChangedCellHasACornerMarkThatReadsWithoutColour) {
  select_matrix("Named");
  v_compute(M_COMPUTATION_ALL_STEPS);
  for (int k = 0; k < 3; k++)
    m_computation_select_next();
  guisupport::settle(200);
  // (1,4) changed at this step, (1,2) did not; the left grid has no marks.
  EXPECT_TRUE(corner_is_dark(right[2][5]));
  EXPECT_FALSE(corner_is_dark(right[2][3]));
  EXPECT_FALSE(corner_is_dark(left[2][5]));
  // The legend says what the mark means, beside a sample cell that has it.
  GtkWidget *legend =
      guisupport::find_label(area, "marks a cell that changed from the step before");
  ASSERT_NE(legend, nullptr);
  GtkWidget *sample = children(gtk_widget_get_parent(legend)).at(0);
  ASSERT_TRUE(GTK_IS_DRAWING_AREA(sample));
  EXPECT_TRUE(corner_is_dark(sample->window));
  save_greyscale(GTK_WIDGET(v_get_main_window()), "greyscale-window");

  // In practice the step to compute shows no mark, as it shows no colour.
  v_practice_set_on(TRUE);
  guisupport::settle(200);
  EXPECT_FALSE(corner_is_dark(right[2][5]));
  v_practice_set_on(FALSE);
  guisupport::settle(200);
  EXPECT_TRUE(corner_is_dark(right[2][5]));

  // The presentation shows the grids with their marks and the legend.
  v_presentation_set_on(TRUE);
  guisupport::settle(300);
  EXPECT_EQ(gtk_widget_get_toplevel(legend), v_presentation_get_window());
  EXPECT_TRUE(corner_is_dark(right[2][5]));
  EXPECT_TRUE(corner_is_dark(sample->window));
  v_presentation_set_on(FALSE);
  guisupport::settle(200);
  EXPECT_EQ(gtk_widget_get_toplevel(legend), GTK_WIDGET(v_get_main_window()));

  // A new matrix has no computed step: no mark is left behind.
  select_matrix("Long");
  guisupport::settle(200);
  for (const auto &row : right) {
    for (GtkWidget *cell : row) {
      if (gtk_widget_get_visible(cell)) {
        EXPECT_FALSE(corner_is_dark(cell));
      }
    }
  }
}

// The widget that has the keyboard focus in the main window.
GtkWidget *focus() {
  return gtk_window_get_focus(v_get_main_window());
}

// The grid (0, 1) a widget is a cell of, or -1.
int grid_of(const Grid &left, const Grid &right, GtkWidget *widget) {
  for (int grid = 0; grid < 2; grid++)
    for (const auto &row : grid == 0 ? left : right)
      for (GtkWidget *cell : row)
        if (cell == widget)
          return grid;
  return -1;
}

TEST_F(Access, TheWindowIsUsedByKeysAloneAndTellsWhatHappened) {
#if defined(__SANITIZE_ADDRESS__)
  // The accessibility module and the bus's libraries are built without
  // frame pointers: the leak checker sees their one-time allocations with
  // no library in the stack and cannot tell them from ours.
  GTEST_SKIP() << "not under the address sanitizer's leak checker";
#endif
  select_matrix("Named");
  guisupport::settle();
  GtkWidget *window = GTK_WIDGET(v_get_main_window());
  GtkWidget *compute = guisupport::find_button(area, "Compute all steps");
  ASSERT_NE(compute, nullptr);
  AtkObject *status = status_of(area);
  ASSERT_NE(status, nullptr);

  // Tab goes round every control; each grid is a single stop.
  std::vector<GtkWidget *> stops;
  for (int k = 0; k < 60 && focus() != compute; k++) {
    guisupport::press_key(window, GDK_Tab);
    stops.push_back(focus());
  }
  ASSERT_EQ(focus(), compute);
  guisupport::press_key(window, GDK_Return);
  guisupport::settle();
  ASSERT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  std::map<int, int> grid_stops;
  for (int k = 0; k < 60 && grid_of(left, right, focus()) != 1; k++) {
    guisupport::press_key(window, GDK_Tab);
    grid_stops[grid_of(left, right, focus())]++;
  }
  ASSERT_EQ(grid_of(left, right, focus()), 1);
  EXPECT_EQ(grid_stops[0], 1);
  EXPECT_EQ(grid_stops[1], 1);
  // The stop is the block's first cell.
  EXPECT_EQ(focus(), right[2][2]);

  // The arrows move between the cells and stop at the block's edge; they
  // do not page while a cell has the focus.
  for (guint key : {GDK_Right, GDK_Right, GDK_Right, GDK_Up})
    guisupport::press_key(window, key);
  EXPECT_EQ(focus(), right[2][5]);
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  guisupport::press_key(window, GDK_Down);
  EXPECT_EQ(focus(), right[3][5]);
  guisupport::press_key(window, GDK_Up);

  // Enter explains the cell, and the status says the explanation.
  guisupport::press_key(window, GDK_Return);
  guisupport::settle();
  const std::string explained = name_of(status);
  EXPECT_NE(explained.find("(1,4)"), std::string::npos) << explained;

  // Page Down pages; the status says the step's caption, what it did and
  // the explanation of the cell at the new step.
  std::vector<std::string> said;
  for (int k = 0; k < 3; k++) {
    guisupport::press_key(window, GDK_Page_Down);
    said.push_back(name_of(status));
  }
  ASSERT_EQ(m_computation_get_selected_index(), 3);
  const std::string caption = gtk_label_get_text(GTK_LABEL(guisupport::grid_label(tables[1], 0)));
  EXPECT_EQ(said.back(),
            caption + ": pivot 3 (Crewe). nodes: 1 = Aston, 3 = Crewe, 4 = Dale; "
                      "(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4) = min(22, 9 + 0 + 11) "
                      "= 20; Aston \u2192 Crewe \u2192 Dale: 9 + 11 = 20");
  EXPECT_NE(said[0], said[1]);
  // The focus stayed in the cell all the while.
  EXPECT_EQ(focus(), right[2][5]);

  // F10 opens the menu bar; Escape closes it again.
  guisupport::press_key(window, GDK_F10);
  guisupport::settle();
  GtkWidget *bar = find_all(window, GTK_TYPE_MENU_BAR).at(0);
  EXPECT_TRUE(GTK_MENU_SHELL(bar)->active);
  guisupport::press_key(window, GDK_Escape);
  guisupport::press_key(window, GDK_Escape);
  guisupport::settle();
  EXPECT_FALSE(GTK_MENU_SHELL(bar)->active);
}

} // namespace

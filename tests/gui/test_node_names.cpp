// Node names in the window: set and changed in the matrix dialog with real
// key presses, written with the matrix, taken back by Revert and kept over
// a size change; and the row and column headers of the grids, which show
// the numbers and names under View > "Show row and column numbers".
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.matrix.h"
#include "view.practice.h"
#include "view.zoom.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using guisupport::children;
using guisupport::entry_text;
using guisupport::find_all;
using testsupport::Program;

namespace {

const char *const Title = "Select or enter a matrix";

// A matrix file of size rows whose names element is written as given.
std::string named_matrix(guint size, const std::string &names) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<matrix size=\"" +
                     std::to_string(size) + "\">\n" + names;
  for (guint i = 0; i < size; i++) {
    text += "<row>";
    for (guint j = 0; j < size; j++)
      text += i == j ? "<item>0</item>" : "<item>" + std::to_string(i + j + 1) + "</item>";
    text += "</row>\n";
  }
  return text + "</matrix>\n";
}

MMatrix *matrix_named(const char *name) {
  for (guint k = 0; k < m_matrices_length(); k++)
    if (g_strcmp0(m_matrices_get(k)->name, name) == 0)
      return m_matrices_get(k);
  return nullptr;
}

std::string node_name(const char *matrix, guint node) {
  MMatrix *m = matrix_named(matrix);
  const char *name = m != nullptr ? m_matrix_get_node_name(m, node) : nullptr;
  return name != nullptr ? name : "";
}

void screenshot(GtkWidget *window, const char *name) {
  guisupport::save_screenshot(window, name);
}

void screenshot(const char *name) {
  screenshot(GTK_WIDGET(v_get_main_window()), name);
}

// ---- The matrix dialog -----------------------------------------------------

struct Dialog {
  GtkWidget *window = nullptr;
  GtkWidget *spin = nullptr;
  GtkWidget *revert = nullptr;
  std::vector<GtkWidget *> names; // one entry per node, in order
  std::vector<std::vector<GtkWidget *>> cells;
};

Dialog parts(GtkWidget *window) {
  Dialog d;
  d.window = window;
  d.spin = find_all(window, GTK_TYPE_SPIN_BUTTON).at(0);
  d.revert = guisupport::find_button(window, "Revert");
  GtkWidget *table = find_all(window, GTK_TYPE_TABLE).at(0);
  d.cells = guisupport::grid_cells(table);
  // The entries outside the cells' table, other than the size.
  for (GtkWidget *entry : find_all(window, GTK_TYPE_ENTRY))
    if (!GTK_IS_SPIN_BUTTON(entry) && gtk_widget_get_parent(entry) != table)
      d.names.push_back(entry);
  return d;
}

// Clicks into the entry, selects its text and types text over it.
void type_into(GtkWidget *entry, const std::string &text) {
  guisupport::click(entry);
  guisupport::press_key(entry, GDK_a, GDK_CONTROL_MASK);
  guisupport::type_text(entry, text);
}

// The text of the hint under the cells, "" when none shows.
std::string hint(GtkWidget *window) {
  for (GtkWidget *label : find_all(window, GTK_TYPE_LABEL)) {
    const std::string text = gtk_label_get_text(GTK_LABEL(label));
    if (text.rfind("Not accepted", 0) == 0 && gtk_widget_get_mapped(label))
      return text;
  }
  return "";
}

void click_spin_arrow(GtkWidget *spin, bool up) {
  GdkWindow *panel = GTK_SPIN_BUTTON(spin)->panel;
  int width = 0, height = 0;
  gdk_drawable_get_size(panel, &width, &height);
  const int y = up ? height / 4 : height * 3 / 4;
  gdk_test_simulate_button(panel, width / 2, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
  gdk_test_simulate_button(panel, width / 2, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
  guisupport::settle();
}

class NamesDialog : public testing::Test {
protected:
  void SetUp() override {
    program = std::make_unique<Program>(4, std::vector<std::string>{"frimmel"},
                                        std::vector<std::string>{"kelvor"});
    program->dir.write("matrices/Roads.frimmel.matrix", original);
    ASSERT_TRUE(program->select_algorithm("kelvor"));
    ASSERT_TRUE(program->select_semiring("frimmel"));
    guisupport::start_view();
    m_matrices_select(0);
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::close_main_window();
  }
  // Runs action on the open dialog, then cancels it when still open.
  void with_dialog(std::function<void(const Dialog &)> action) {
    bool ran = false;
    guisupport::when_shown(Title, [action, &ran](GtkWidget *window) {
      ran = true;
      guisupport::settle(150);
      action(parts(window));
      if (guisupport::visible_window(Title) != nullptr)
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_REJECT);
    });
    v_show_matrix_dialog();
    EXPECT_TRUE(ran) << "the dialog did not show";
  }
  // Ends the window as Quit does and returns the matrix file it left; the
  // names the file gives back when read again go to reloaded.
  std::string written_file(std::vector<std::string> *reloaded = nullptr) {
    guisupport::close_main_window();
    v_clean_up();
    const std::string path = program->matrices() + "/Roads.frimmel.matrix";
    if (reloaded != nullptr) {
      MMatrix *back = m_matrix_load(path.c_str());
      EXPECT_NE(back, nullptr);
      for (guint k = 0; back != nullptr && k < back->size; k++) {
        const char *name = m_matrix_get_node_name(back, k);
        reloaded->push_back(name != nullptr ? name : "");
      }
      if (back != nullptr)
        m_matrix_free(back);
    }
    program->stop();
    return testsupport::read_file(path);
  }
  const std::string original =
      named_matrix(3, "<names><name>Aston</name><name>Brook</name><name/></names>\n");
  std::unique_ptr<Program> program;
};

// Typed names reach the matrix without the blanks around them, on Tab and
// on Enter, and are written to its file, which gives them back; an emptied
// name is taken away.
TEST_F(NamesDialog, TypedNamesAreTrimmedStoredAndWritten) {
  with_dialog([](const Dialog &d) {
    ASSERT_EQ(d.names.size(), 4u);
    EXPECT_EQ(entry_text(d.names[0]), "Aston");
    EXPECT_EQ(entry_text(d.names[1]), "Brook");
    EXPECT_EQ(entry_text(d.names[2]), "");
    EXPECT_FALSE(gtk_widget_get_visible(gtk_widget_get_parent(d.names[3]))) << "beyond the size";

    type_into(d.names[2], "  Crewe & Co ");
    guisupport::press_key(d.names[2], GDK_Return);
    EXPECT_EQ(node_name("Roads", 2), "Crewe & Co");
    EXPECT_EQ(entry_text(d.names[2]), "Crewe & Co");
    screenshot(d.window, "dialog-names");
    type_into(d.names[0], "Dale");
    guisupport::press_key(d.names[0], GDK_Tab);
    EXPECT_EQ(node_name("Roads", 0), "Dale");
    type_into(d.names[1], "");
    guisupport::press_key(d.names[1], GDK_BackSpace);
    guisupport::click(guisupport::find_button(d.window, "OK"));
    EXPECT_EQ(hint(d.window), "");
  });
  EXPECT_EQ(node_name("Roads", 1), "");
  std::vector<std::string> reloaded;
  const std::string written = written_file(&reloaded);
  EXPECT_EQ(reloaded, (std::vector<std::string>{"Dale", "", "Crewe & Co"}));
  EXPECT_NE(written.find("<matrix size=\"3\">\n<names>\n<name>Dale</name>\n<name/>\n"
                         "<name>Crewe &amp; Co</name>\n</names>\n<row>"),
            std::string::npos)
      << written;
}

// A name the rule refuses leaves the node's name as it was, puts it back in
// the entry and says why in the dialog's hint, naming the node.
TEST_F(NamesDialog, RefusedNamesShowTheReasonAndChangeNothing) {
  struct Case {
    guint node;
    std::string typed;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {1, "Aston", "'Aston' is already the name of node 1"},
      {2, std::string(33, 'x'), "at most 32 characters"},
      {0, "Brook", "'Brook' is already the name of node 2"},
  };
  with_dialog([&cases](const Dialog &d) {
    for (const Case &c : cases) {
      const std::string before = node_name("Roads", c.node);
      type_into(d.names[c.node], c.typed);
      guisupport::press_key(d.names[c.node], GDK_Tab);
      EXPECT_EQ(node_name("Roads", c.node), before) << c.typed;
      EXPECT_EQ(entry_text(d.names[c.node]), before) << c.typed;
      const std::string text = hint(d.window);
      EXPECT_NE(text.find("name of node " + std::to_string(c.node + 1)), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_EQ(guisupport::visible_window("Error"), nullptr);
      if (c.node == 2)
        screenshot(d.window, "dialog-name-refused");
    }
    EXPECT_FALSE(gtk_widget_is_sensitive(d.revert)) << "nothing changed";
  });
  EXPECT_EQ(written_file(), original) << "an unchanged matrix is not written";
}

// Revert takes a name change back with the cells; the names of the nodes
// beyond a smaller size are kept and come back with the size.
TEST_F(NamesDialog, RevertAndSizeChangesKeepTheNames) {
  with_dialog([](const Dialog &d) {
    type_into(d.names[2], "Crewe");
    guisupport::press_key(d.names[2], GDK_Tab);
    EXPECT_EQ(node_name("Roads", 2), "Crewe");
    EXPECT_TRUE(gtk_widget_is_sensitive(d.revert));
    guisupport::click(d.revert);
    EXPECT_EQ(node_name("Roads", 2), "");
    EXPECT_EQ(entry_text(d.names[2]), "");
    EXPECT_FALSE(gtk_widget_is_sensitive(d.revert));

    // Only a name change: Revert is offered for it alone, too.
    type_into(d.names[1], "Elm");
    guisupport::press_key(d.names[1], GDK_Tab);
    EXPECT_TRUE(gtk_widget_is_sensitive(d.revert));
    click_spin_arrow(d.spin, false);
    click_spin_arrow(d.spin, false);
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.spin)), 1);
    EXPECT_FALSE(gtk_widget_get_visible(gtk_widget_get_parent(d.names[1])));
    click_spin_arrow(d.spin, true);
    click_spin_arrow(d.spin, true);
    click_spin_arrow(d.spin, true);
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.spin)), 4);
    EXPECT_TRUE(gtk_widget_get_visible(gtk_widget_get_parent(d.names[3])));
    EXPECT_EQ(entry_text(d.names[0]), "Aston");
    EXPECT_EQ(entry_text(d.names[1]), "Elm");
    EXPECT_EQ(node_name("Roads", 1), "Elm");
    guisupport::click(d.revert);
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.spin)), 3);
    EXPECT_EQ(entry_text(d.names[1]), "Brook");
    guisupport::click(guisupport::find_button(d.window, "OK"));
  });
  EXPECT_EQ(node_name("Roads", 1), "Brook");
  EXPECT_EQ(written_file(), original);
}

// ---- The grids' headers ---------------------------------------------------

// The user's configuration directory of one test; set before anything asks
// GLib for it, which keeps the first answer.
struct UserConfig {
  UserConfig() { g_setenv("XDG_CONFIG_HOME", dir.path().c_str(), TRUE); }
  std::string settings() const { return dir.file("quorlane/settings.xml"); }
  testsupport::TempDir dir;
};

GtkWidget *computation_area() {
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  return children(outer).back();
}

GtkWidget *headers_item() {
  auto bars = find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  for (GtkWidget *top : children(bars.at(0)))
    if (GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top)))
      for (GtkWidget *item : children(menu))
        if (GTK_IS_CHECK_MENU_ITEM(item) &&
            std::string(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))))) ==
                "Show row and column numbers")
          return item;
  return nullptr;
}

// One grid of the main window: its cells and, of its headers, the labels
// that show now (mapped, with a text), each with the cells beside it.
struct Grid {
  std::vector<std::vector<GtkWidget *>> cells;
  std::vector<GtkWidget *> columns; // labels above the cells, left to right
  std::vector<GtkWidget *> rows;    // labels before the cells, top down
};

std::vector<GtkWidget *> shown_labels(GtkWidget *box) {
  std::vector<GtkWidget *> shown;
  for (GtkWidget *label : find_all(box, GTK_TYPE_LABEL))
    if (gtk_widget_get_mapped(label) && *gtk_label_get_text(GTK_LABEL(label)) != '\0')
      shown.push_back(label);
  return shown;
}

Grid grid(int which) {
  Grid g;
  GtkWidget *table = find_all(computation_area(), GTK_TYPE_TABLE).at(which);
  g.cells = guisupport::grid_cells(table);
  // The table sits beside the row headers, under the column headers.
  GtkWidget *body = gtk_widget_get_parent(table);
  GtkWidget *holder = gtk_widget_get_parent(body);
  g.columns = shown_labels(children(holder).at(0));
  g.rows = shown_labels(children(body).at(0));
  return g;
}

std::vector<std::string> texts(const std::vector<GtkWidget *> &labels) {
  std::vector<std::string> result;
  for (GtkWidget *label : labels)
    result.push_back(gtk_label_get_text(GTK_LABEL(label)));
  return result;
}

// Every header label sits beside its own row or column of the shown block,
// which starts at offset, and the labels are as many as its nodes.
void expect_lined_up(const Grid &g, guint offset) {
  const guint n = static_cast<guint>(g.rows.size());
  EXPECT_EQ(g.columns.size(), n);
  for (guint i = 0; i < g.cells.size(); i++)
    for (guint j = 0; j < g.cells.size(); j++) {
      const bool inside = i >= offset && i < offset + n && j >= offset && j < offset + n;
      EXPECT_EQ(gtk_widget_get_visible(g.cells[i][j]), inside) << i << ", " << j;
    }
  for (guint k = 0; k < g.columns.size(); k++) {
    const GtkAllocation label = g.columns[k]->allocation;
    const GtkAllocation cell = g.cells[offset][offset + k]->allocation;
    EXPECT_EQ(label.width, cell.width) << "column " << k + 1;
    EXPECT_LE(label.y + label.height, cell.y) << "column " << k + 1;
    gint x = 0, y = 0;
    gtk_widget_translate_coordinates(g.columns[k], g.cells[offset][offset + k], 0, 0, &x, &y);
    EXPECT_EQ(x, 0) << "column " << k + 1;
  }
  for (guint k = 0; k < g.rows.size(); k++) {
    gint x = 0, y = 0;
    gtk_widget_translate_coordinates(g.rows[k], g.cells[offset + k][offset], 0, 0, &x, &y);
    EXPECT_EQ(y, 0) << "row " << k + 1;
    EXPECT_LT(x, 0) << "row " << k + 1;
    EXPECT_EQ(g.rows[k]->allocation.height, g.cells[offset + k][offset]->allocation.height);
  }
}

GtkRequisition window_size() {
  GtkRequisition size;
  gtk_widget_size_request(GTK_WIDGET(v_get_main_window()), &size);
  return size;
}

// A 4-node road map in a window for 6 nodes, three of its towns named; as
// installed, with the user's settings file.  Without headers the block of
// cells is centred (from row and column 1); with them it moves to the top
// left, beside them.
class Headers : public testing::Test {
protected:
  void SetUp() override {
    program = std::make_unique<Program>(6, std::vector<std::string>{"frimmel"},
                                        std::vector<std::string>{"kelvor"},
                                        "<item key=\"user_settings\">quorlane/settings.xml</item>");
    program->dir.write("matrices/Roads.frimmel.matrix",
                       named_matrix(4, "<names><name>Aston</name><name>Brook</name>"
                                       "<name>Crewe &amp; Co</name><name/></names>\n"));
    guisupport::start_view();
    ASSERT_TRUE(program->select_algorithm("kelvor"));
    ASSERT_TRUE(program->select_semiring("frimmel"));
    m_matrices_select(0);
    guisupport::settle();
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::close_main_window();
  }
  std::string settings() const {
    return testsupport::exists(config.settings()) ? testsupport::read_file(config.settings()) : "";
  }
  UserConfig config; // before the program, which reads the settings
  std::unique_ptr<Program> program;
};

const std::vector<std::string> rowTexts = {"1 Aston", "2 Brook", "3 Crewe & Co", "4"};
const std::vector<std::string> columnTexts = {"Aston", "Brook", "Crewe & Co", "4"};

TEST_F(Headers, TheMenuItemShowsNumbersAndNamesAndTheChoiceIsKept) {
  GtkWidget *item = headers_item();
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) << "off by default";
  EXPECT_TRUE(grid(0).rows.empty());
  EXPECT_TRUE(grid(0).columns.empty());
  const GtkRequisition without = window_size();

  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  guisupport::settle();
  EXPECT_NE(settings().find("<item key=\"grid_headers\">true</item>"), std::string::npos)
      << settings();
  for (int which : {0, 1}) {
    const Grid g = grid(which);
    EXPECT_EQ(texts(g.rows), rowTexts) << "grid " << which;
    EXPECT_EQ(texts(g.columns), columnTexts) << "grid " << which;
    expect_lined_up(g, 0);
  }
  EXPECT_EQ(guisupport::tooltip_of(grid(0).columns[2]), "3 Crewe & Co");
  EXPECT_EQ(guisupport::tooltip_of(grid(0).columns[3]), "") << "a number needs no tooltip";

  // The steps carry the names; zoomed, only the cells in use take room.
  v_compute(M_COMPUTATION_ALL_STEPS);
  v_page(V_PAGE_NEXT);
  guisupport::settle();
  EXPECT_EQ(texts(grid(1).rows), rowTexts);
  screenshot("grid-headers");
  v_zoom_in();
  v_zoom_in();
  guisupport::settle(200);
  for (int which : {0, 1}) {
    const Grid g = grid(which);
    EXPECT_EQ(texts(g.rows), rowTexts) << "grid " << which;
    expect_lined_up(g, 0);
  }
  screenshot("grid-headers-zoomed");
  v_zoom_reset();

  // Off again, the window is as it was.
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  guisupport::settle();
  EXPECT_EQ(m_computation_get_selected_index(), 1) << "the page stays";
  EXPECT_EQ(entry_text(grid(0).cells[1][2]), "2");
  EXPECT_FALSE(gtk_widget_get_visible(grid(1).cells[0][0]));
  EXPECT_TRUE(grid(1).rows.empty());
  EXPECT_TRUE(grid(0).columns.empty());
  EXPECT_EQ(window_size().width, without.width);
  EXPECT_EQ(window_size().height, without.height);
  EXPECT_NE(settings().find("<item key=\"grid_headers\">false</item>"), std::string::npos)
      << settings();
}

// A name changed in the matrix dialog shows in the headers at once; a
// smaller matrix has fewer headers.
TEST_F(Headers, HeadersFollowTheMatrix) {
  v_matrix_show_headers(TRUE);
  MMatrix *roads = m_matrices_get_selected();
  ASSERT_TRUE(m_matrix_set_node_name(roads, 3, "Dale", nullptr));
  roads->size = 2;
  m_matrices_announce_selected_changed();
  guisupport::settle();
  EXPECT_EQ(texts(grid(0).rows), (std::vector<std::string>{"1 Aston", "2 Brook"}));
  expect_lined_up(grid(0), 0);
  roads->size = 4;
  m_matrices_announce_selected_changed();
  guisupport::settle();
  EXPECT_EQ(texts(grid(0).rows).back(), "4 Dale");
}

// In practice the open cells move with the block and keep what the student
// typed; the step stays hidden.
TEST_F(Headers, PracticeCellsMoveWithTheBlock) {
  v_compute(M_COMPUTATION_ALL_STEPS);
  v_practice_set_on(TRUE);
  guisupport::settle();
  GtkWidget *typed = grid(1).cells[1][2]; // node (1, 2), whose answer is 2
  ASSERT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(typed)));
  gtk_entry_set_text(GTK_ENTRY(typed), "7");
  v_matrix_show_headers(TRUE);
  guisupport::settle();
  Grid g = grid(1);
  EXPECT_EQ(texts(g.rows), rowTexts);
  for (guint i = 0; i < 4; i++)
    for (guint j = 0; j < 4; j++) {
      EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(g.cells[i][j]))) << i << ", " << j;
      EXPECT_EQ(entry_text(g.cells[i][j]), i == 0 && j == 1 ? "7" : "") << i << ", " << j;
    }
  v_matrix_show_headers(FALSE);
  guisupport::settle();
  EXPECT_EQ(entry_text(grid(1).cells[1][2]), "7");
  EXPECT_EQ(entry_text(grid(1).cells[1][1]), "");
  v_practice_set_on(FALSE);
}

// The choice kept in the settings applies at the next start.
class HeadersKept : public Headers {
protected:
  void SetUp() override {
    config.dir.write("quorlane/settings.xml",
                     "<settings><item key=\"grid_headers\">true</item></settings>");
    Headers::SetUp();
  }
};

TEST_F(HeadersKept, TheKeptChoiceAppliesAtTheNextStart) {
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(headers_item())));
  EXPECT_EQ(texts(grid(0).rows), rowTexts);
  EXPECT_EQ(texts(grid(1).columns), columnTexts);
}

} // namespace

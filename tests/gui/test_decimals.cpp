// View > "Decimals where exact", driven by real keys: the grids and the
// explanation line show 37/4 as 9.25 while it is on, the choice is written
// to the user's settings and read again at the next start, and the stored
// matrix keeps its fractions.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "support.h"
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
using testsupport::read_file;
using testsupport::TempDir;

namespace {

constexpr const char *_item = "Decimals where exact";

// Every item of the menu bar and its submenus, by label.
std::map<std::string, GtkWidget *> menu_items() {
  std::map<std::string, GtkWidget *> items;
  auto bars = find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  std::vector<GtkWidget *> pending = bars.empty() ? std::vector<GtkWidget *>{} : children(bars[0]);
  while (!pending.empty()) {
    GtkWidget *item = pending.back();
    pending.pop_back();
    if (!GTK_IS_MENU_ITEM(item))
      continue;
    if (GtkWidget *child = gtk_bin_get_child(GTK_BIN(item)); child && GTK_IS_LABEL(child))
      items[gtk_label_get_text(GTK_LABEL(child))] = item;
    if (GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
      for (GtkWidget *inner : children(submenu))
        pending.push_back(inner);
  }
  return items;
}

// Chooses View > label with the keyboard: F10 opens the menu bar, Right
// moves to View, Down to the item, Return activates it.
void choose_view_item(const std::string &label) {
  auto items = menu_items();
  ASSERT_TRUE(items.count("View"));
  ASSERT_TRUE(items.count(label)) << label;
  GtkWidget *window = GTK_WIDGET(v_get_main_window());
  GtkMenuShell *bar = GTK_MENU_SHELL(gtk_widget_get_parent(items["View"]));
  GtkMenuShell *menu = GTK_MENU_SHELL(gtk_menu_item_get_submenu(GTK_MENU_ITEM(items["View"])));
  guisupport::press_key(window, GDK_F10);
  for (int k = 0; k < 5 && bar->active_menu_item != items["View"]; k++)
    guisupport::press_key(window, GDK_Right);
  ASSERT_EQ(bar->active_menu_item, items["View"]);
  guisupport::settle(50);
  for (int k = 0; k < 20 && menu->active_menu_item != items[label]; k++)
    guisupport::press_key(window, GDK_Down);
  ASSERT_EQ(menu->active_menu_item, items[label]) << label;
  guisupport::press_key(window, GDK_Return);
  guisupport::settle();
}

bool item_active() {
  return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(menu_items().at(_item))) != FALSE;
}

// The selectable label of the panel: the explanation line.
std::string explanation(GtkWidget *area) {
  for (GtkWidget *label : find_all(area, GTK_TYPE_LABEL))
    if (gtk_label_get_selectable(GTK_LABEL(label)))
      return gtk_label_get_text(GTK_LABEL(label));
  return "";
}

// The user's configuration directory, made before the program reads the
// settings.
struct Config {
  Config() { g_setenv("XDG_CONFIG_HOME", dir.path().c_str(), TRUE); }
  TempDir dir;
};

// The window on three towns: 1 to 2 is 13/4, 2 to 3 is 6, so the closure
// reaches 3 from 1 at 37/4 = 9.25 through 2.  The user's settings file
// holds items when the program starts; every step is computed and the last
// pair shown.
struct Towns {
  explicit Towns(const std::string &items)
      : settings(config.dir.write("quorlane/settings.xml", "<?xml version=\"1.0\"?>\n<settings>\n" +
                                                               items + "</settings>\n")) {
    program.dir.write(
        "matrices/Towns.frimmel.matrix",
        testsupport::matrix_text({{"0", "13/4", "-oo"}, {"-oo", "0", "6"}, {"-oo", "-oo", "0"}}));
    guisupport::start_view();
    EXPECT_TRUE(program.select_algorithm("kelvor"));
    EXPECT_TRUE(program.select_semiring("frimmel"));
    m_matrices_select(0);
    GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
    area = children(outer).back();
    gtk_button_clicked(GTK_BUTTON(guisupport::find_button(area, "Compute all steps")));
    guisupport::settle();
    while (m_computation_has_next())
      m_computation_select_next();
    guisupport::settle();
    auto tables = find_all(area, GTK_TYPE_TABLE);
    EXPECT_EQ(tables.size(), 2u);
    left = guisupport::grid_cells(tables.at(0));
    right = guisupport::grid_cells(tables.at(1));
  }
  ~Towns() {
    if (v_get_main_window() != nullptr)
      guisupport::close_main_window();
  }

  Config config;
  std::string settings;
  Program program{
      3, {"frimmel"}, {"kelvor"}, "<item key=\"user_settings\">quorlane/settings.xml</item>"};
  GtkWidget *area = nullptr;
  std::vector<std::vector<GtkWidget *>> left, right;
};

TEST(Decimals, TheMenuItemSwitchesTheShownValuesAndIsKept) {
  Towns towns("");
  GtkWidget *area = towns.area;
  const std::string &settings = towns.settings;
  GtkWidget *far = towns.right.at(0).at(2); // (1,3) of the final matrix
  GtkWidget *near = towns.right.at(0).at(1);
  EXPECT_FALSE(item_active());
  EXPECT_EQ(guisupport::entry_text(far), "37/4");
  guisupport::click(far);
  EXPECT_NE(explanation(area).find("37/4"), std::string::npos) << explanation(area);

  choose_view_item(_item);
  EXPECT_TRUE(item_active());
  EXPECT_EQ(guisupport::entry_text(far), "9.25");
  EXPECT_EQ(guisupport::entry_text(near), "3.25");
  // The chosen cell's explanation is written again with the same values.
  const std::string line = explanation(area);
  EXPECT_NE(line.find("9.25"), std::string::npos) << line;
  EXPECT_EQ(line.find("/4"), std::string::npos) << line;
  EXPECT_NE(read_file(settings).find("<item key=\"decimals\">true</item>"), std::string::npos)
      << read_file(settings);
  // The values themselves stay exact: the matrix keeps the fraction.
  MMatrix *initial = m_matrices_get_selected();
  char *stored = initial->semiring->to_string(initial->rows[0][1]);
  EXPECT_STREQ(stored, "13/4");
  g_free(stored);

  choose_view_item(_item);
  EXPECT_FALSE(item_active());
  EXPECT_EQ(guisupport::entry_text(far), "37/4");
  EXPECT_NE(read_file(settings).find("<item key=\"decimals\">false</item>"), std::string::npos)
      << read_file(settings);
}

TEST(Decimals, TheKeptChoiceHoldsFromTheStart) {
  Towns towns("  <item key=\"decimals\">true</item>\n");
  EXPECT_TRUE(item_active());
  EXPECT_EQ(guisupport::entry_text(towns.right.at(0).at(2)), "9.25");
  EXPECT_EQ(guisupport::entry_text(towns.left.at(0).at(1)), "3.25");
}

} // namespace

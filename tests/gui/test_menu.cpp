// The menu bar: its items, their availability following the model, the view
// switches, Quit, and the About dialog.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.h"
#include "model.matrices.h"
#include "model.plugins.h"
#include "prop.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.utils.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using guisupport::children;
using testsupport::matrix_text;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view;
namespace {

// Every item of the menu bar and its submenus, by label.
std::map<std::string, GtkWidget *> menu_items() {
  std::map<std::string, GtkWidget *> items;
  auto bars = guisupport::find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  if (bars.empty())
    return items;
  std::vector<GtkWidget *> pending = children(bars[0]);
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

// Item label -> expected sensitivity.
using Availability = std::map<std::string, bool>;

void expect_availability(const Availability &expected, const char *when) {
  auto items = menu_items();
  for (const auto &[label, sensitive] : expected) {
    ASSERT_TRUE(items.count(label)) << label;
    EXPECT_EQ(static_cast<bool>(gtk_widget_get_sensitive(items[label])), sensitive)
        << label << " " << when;
  }
}

TEST(Menu, ItemsInOrderAndAvailabilityFollowsTheModel) {
  Program program(10, {"boolean"}, {"trisket"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"0", "1"}, {"0", "0"}}));
  program.dir.write("matrices/B.boolean.matrix", matrix_text({{"1"}}));
  start_view();

  auto bars = guisupport::find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  ASSERT_EQ(bars.size(), 1u);
  std::vector<std::string> top;
  for (GtkWidget *item : children(bars[0]))
    top.push_back(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item)))));
  EXPECT_EQ(top, (std::vector<std::string>{"Application", "View", "Help"}));
  std::vector<std::string> application;
  auto items = menu_items();
  for (GtkWidget *item : children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(items["Application"]))))
    application.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item)
                              ? "-"
                              : gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item)))));
  EXPECT_EQ(application, (std::vector<std::string>{"Select algorithm ...", "Select semiring ...",
                                                   "Select initial matrix ...", "-",
                                                   "Compute result", "Compute all steps", "-",
                                                   "Open story", "Run with another algorithm", "-",
                                                   "Export lesson ...", "-", "Quit"}));

  const Availability start = {{"Select algorithm ...", true},
                              {"Select semiring ...", false},
                              {"Select initial matrix ...", false},
                              {"Compute result", false},
                              {"Compute all steps", false},
                              {"Export lesson ...", false},
                              {"Quit", true},
                              {"Show algorithm description", true},
                              {"Show tooltips", true},
                              {"About Quorlane", true}};
  expect_availability(start, "at start-up");
  EXPECT_FALSE(
      gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items["Show algorithm description"])));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items["Show tooltips"])));

  ASSERT_TRUE(program.select_algorithm("trisket"));
  expect_availability({{"Select semiring ...", true}, {"Select initial matrix ...", false}},
                      "with an algorithm");
  ASSERT_TRUE(program.select_semiring("boolean"));
  expect_availability({{"Select initial matrix ...", true}, {"Compute result", false}},
                      "with a semiring");
  m_matrices_select(0);
  expect_availability({{"Compute result", true}, {"Compute all steps", true}}, "with a matrix");
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  expect_availability({{"Compute result", false}, {"Compute all steps", true}}, "after a result");
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  expect_availability(
      {{"Compute result", true}, {"Compute all steps", false}, {"Export lesson ...", true}},
      "after all steps");
  m_matrices_select(1);
  expect_availability({{"Compute result", true}, {"Compute all steps", true}},
                      "with another matrix");
  m_algorithms_select(-1);
  expect_availability({{"Select semiring ...", false},
                       {"Select initial matrix ...", false},
                       {"Compute result", false},
                       {"Compute all steps", false}},
                      "without an algorithm");
  close_main_window();
}

// Chooses the item of the top-level menu with the keyboard, as a user does:
// F10 opens the menu bar, Right moves to the menu, Down to the item, Return
// activates it.  Fails when the item cannot be reached (an insensitive item
// is skipped by the keys).
void choose_menu_item(const std::string &top, const std::string &label) {
  auto items = menu_items();
  ASSERT_TRUE(items.count(top)) << top;
  ASSERT_TRUE(items.count(label)) << label;
  GtkWidget *window = GTK_WIDGET(v_get_main_window());
  GtkMenuShell *bar = GTK_MENU_SHELL(gtk_widget_get_parent(items[top]));
  GtkMenuShell *menu = GTK_MENU_SHELL(gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[top])));
  guisupport::press_key(window, GDK_F10);
  for (int k = 0; k < 5 && bar->active_menu_item != items[top]; k++)
    guisupport::press_key(window, GDK_Right);
  ASSERT_EQ(bar->active_menu_item, items[top]) << top;
  guisupport::settle(50);
  for (int k = 0; k < 12 && menu->active_menu_item != items[label]; k++)
    guisupport::press_key(window, GDK_Down);
  ASSERT_EQ(menu->active_menu_item, items[label]) << label;
  guisupport::press_key(window, GDK_Return);
}

// Whether GTK shows a tooltip for the widget when the pointer rests on it.
// The pointer first leaves for the menu bar, which has no tooltip, so that
// every rest starts afresh.
std::string tooltip_on_rest(GtkWidget *widget) {
  auto bars = guisupport::find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  guisupport::hover(bars.at(0));
  guisupport::settle(150);
  return guisupport::tooltip_after_rest(widget, 700);
}

// The item switches GTK's own tooltip setting, so every tooltip of the
// program goes and comes at once: a button's and a grid cell's, which is
// made only when GTK asks for it.
TEST(Menu, ShowTooltipsSwitchesEveryTooltip) {
  Program program(3, {"probability"}, {"trisket"});
  program.dir.write("matrices/L.probability.matrix", matrix_text({{"12345/99999"}}));
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("probability"));
  start_view();
  m_matrices_select(0);
  g_object_set(gtk_settings_get_default(), "gtk-tooltip-timeout", 20, "gtk-tooltip-browse-timeout",
               20, nullptr);
  guisupport::settle(200);
  GtkWidget *window = GTK_WIDGET(v_get_main_window());
  GtkWidget *button = guisupport::find_button(window, "Compute result");
  ASSERT_NE(button, nullptr);
  // The middle cell of the left grid holds the 1 by 1 matrix.
  auto tables = guisupport::find_all(window, GTK_TYPE_TABLE);
  ASSERT_GE(tables.size(), 1u);
  GtkWidget *cell = guisupport::grid_cells(tables[0])[1][1];

  auto items = menu_items();
  GtkCheckMenuItem *item = GTK_CHECK_MENU_ITEM(items["Show tooltips"]);
  EXPECT_EQ(tooltip_on_rest(button), "Press this button to compute the result only.");
  EXPECT_EQ(tooltip_on_rest(cell), "12345/99999");

  choose_menu_item("View", "Show tooltips");
  EXPECT_FALSE(gtk_check_menu_item_get_active(item));
  EXPECT_EQ(tooltip_on_rest(button), "");
  EXPECT_EQ(tooltip_on_rest(cell), "");

  choose_menu_item("View", "Show tooltips");
  EXPECT_TRUE(gtk_check_menu_item_get_active(item));
  EXPECT_EQ(tooltip_on_rest(button), "Press this button to compute the result only.");
  EXPECT_EQ(tooltip_on_rest(cell), "12345/99999");
  close_main_window();
}

// Every item chosen through the menu with the keyboard, each with what it
// must cause: a dialog shown (answered with Cancel or OK), a computation, a
// switch, or the end of the run.
TEST(Menu, EveryItemWorksWhenChosenThroughTheMenu) {
  Program program(3, {"boolean"}, {"trisket"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"0", "1"}, {"0", "0"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  guisupport::settle(150);
  auto items = menu_items();
  struct Case {
    const char *top, *item;
    const char *dialog; // the title of the dialog it shows, if any
    std::function<bool()> done;
  };
  const std::vector<Case> cases = {
      {"Application", "Select algorithm ...", "Select an algorithm", nullptr},
      {"Application", "Select semiring ...", "Select a semiring", nullptr},
      {"Application", "Select initial matrix ...", "Select or enter a matrix", nullptr},
      {"Application", "Compute result", nullptr,
       [] { return m_computation_get_last() == M_COMPUTATION_RESULT; }},
      {"Application", "Compute all steps", nullptr,
       [] { return m_computation_get_last() == M_COMPUTATION_ALL_STEPS; }},
      {"View", "Show algorithm description", nullptr,
       [&items] {
         return gtk_check_menu_item_get_active(
                    GTK_CHECK_MENU_ITEM(items["Show algorithm description"])) == TRUE;
       }},
      {"Help", "About Quorlane", "About Quorlane", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    bool shown = false;
    if (c.dialog != nullptr)
      guisupport::when_shown(c.dialog, [&shown](GtkWidget *w) {
        shown = true;
        gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_REJECT);
      });
    choose_menu_item(c.top, c.item);
    guisupport::settle(100);
    if (c.dialog != nullptr) {
      EXPECT_TRUE(shown);
      EXPECT_EQ(guisupport::visible_window(c.dialog), nullptr);
    }
    if (c.done) {
      EXPECT_TRUE(c.done());
    }
  }
  // Quit ends the main loop.
  g_idle_add(
      [](gpointer) -> gboolean {
        choose_menu_item("Application", "Quit");
        return FALSE;
      },
      nullptr);
  v_run();
  ASSERT_NE(v_get_main_window(), nullptr);
  close_main_window();
}

TEST(Menu, QuitEndsTheRunWithTheNormalShutDown) {
  Program program(10, {"boolean"}, {"trisket"});
  const std::string path = program.dir.write("matrices/Q.boolean.matrix",
                                             "<m size=\"1\"><row><item>1 </item></row></m>");
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  // A changed matrix, so that there is something to write.
  MMatrix *m = m_matrices_get(0);
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->zero();
  start_view();
  g_idle_add(
      [](gpointer) -> gboolean {
        gtk_menu_item_activate(GTK_MENU_ITEM(menu_items()["Quit"]));
        return FALSE;
      },
      nullptr);
  v_run();
  // The window still exists: Quit ends the loop without destroying it.
  ASSERT_NE(v_get_main_window(), nullptr);
  v_clean_up();
  program.stop();
  EXPECT_EQ(testsupport::read_file(path), matrix_text({{"0"}}));
}

TEST(Menu, AboutDialogIsBuiltOnceAndClosesLikeOk) {
  Program program(10, {}, {});
  start_view();
  static GtkWidget *first = nullptr;
  static GtkWidget *second = nullptr;
  // First opening: OK.
  guisupport::when_shown("About Quorlane", [](GtkWidget *w) {
    first = w;
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(w)), v_get_main_window());
    GtkWidget *header = guisupport::find_label(w, "Quorlane - Tessivane");
    ASSERT_NE(header, nullptr);
    EXPECT_NE(std::string(gtk_label_get_label(GTK_LABEL(header))).find("<b><big>"),
              std::string::npos);
    // The credits send the user's own plug-ins to the user's plug-in
    // directories, which a build and the installed program both load.
    std::string credits;
    for (GtkWidget *label : guisupport::find_all(w, GTK_TYPE_LABEL))
      credits += std::string(gtk_label_get_text(GTK_LABEL(label))) + "\n";
    for (const char *kind : {"semirings", "algorithms"}) {
      char *directory = m_plugins_user_directory(kind);
      EXPECT_NE(credits.find(directory), std::string::npos) << credits;
      g_free(directory);
    }
    EXPECT_EQ(credits.find("beside the program"), std::string::npos) << credits;
    GtkWidget *ok = guisupport::find_button(w, "OK");
    ASSERT_NE(ok, nullptr);
    gtk_button_clicked(GTK_BUTTON(ok));
  });
  guisupport::run_in_main_loop(
      [] { gtk_menu_item_activate(GTK_MENU_ITEM(menu_items()["About Quorlane"])); });
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(first));
  // Second opening: closed with the window's close control.
  guisupport::when_shown("About Quorlane", [](GtkWidget *w) {
    second = w;
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(w->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
  });
  guisupport::run_in_main_loop(
      [] { gtk_menu_item_activate(GTK_MENU_ITEM(menu_items()["About Quorlane"])); });
  EXPECT_EQ(second, first);
  EXPECT_FALSE(gtk_widget_get_visible(first));
  close_main_window();
}

TEST(Menu, LabelsAreTranslatedButTheTitleIsNot) {
  Program program(10, {}, {});
  program.dir.write("lang.xml", "<l><item key=\"Quit\">Beenden</item>"
                                "<item key=\"Application\">_Programm</item>"
                                "<item key=\"Tessivane\">Translated</item></l>");
  program.dir.write("settings.xml", "<s><item key=\"language_file\">lang.xml</item></s>");
  program.stop();
  // Restart on the same directory, now with the language file.
  m_initialize((program.dir.path() + "/quorlane").c_str());
  prop_initialize();
  start_view();
  auto items = menu_items();
  EXPECT_TRUE(items.count("Beenden"));
  EXPECT_TRUE(items.count("Programm")); // the underscore marks the access key
  EXPECT_STREQ(gtk_window_get_title(v_get_main_window()), "Tessivane");
  close_main_window();
  m_clean_up();
  prop_clean_up();
}

} // namespace

// Stories: Application > "Open story" with the shipped stories and the
// recent runs, and "Run with another algorithm", with real clicks.
#include "gui_support.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.h"
#include "view.story.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using guisupport::children;
using guisupport::find_all;
using testsupport::Program;

namespace {

const std::string source = QUORLANE_SOURCE_DIR;

// Every story the file ships is a lesson of the examples' README, with the
// same algorithm, semiring and matrix, and every lesson of an example is a
// story.
TEST(Stories, TheShippedStoriesAreTheExamplesLessons) {
  GError *error = nullptr;
  const std::vector<VStory> stories =
      v_story_read_file((source + "/data/stories.xml").c_str(), &error);
  ASSERT_EQ(error, nullptr) << error->message;
  std::set<std::tuple<std::string, std::string, std::string>> shipped, lessons;
  for (const VStory &story : stories) {
    EXPECT_FALSE(story.title.empty());
    shipped.insert({story.algorithm, story.semiring, story.matrix});
  }
  // The lessons: the README's commands on the shipped examples, up to the
  // section on the user's own edge lists.
  std::string readme = testsupport::read_file(source + "/examples/README.md");
  readme = readme.substr(0, readme.find("## From an edge list"));
  const std::regex command(
      R"(\./quorlane-cli compute --steps --format html (\S+) (\S+) matrices/(\w+)\.(\w+)\.matrix)");
  for (std::sregex_iterator it(readme.begin(), readme.end(), command), end; it != end; ++it) {
    EXPECT_EQ((*it)[2], (*it)[4]) << "the matrix is one of the semiring";
    lessons.insert({(*it)[1], (*it)[2], (*it)[3]});
  }
  EXPECT_EQ(stories.size(), 6u);
  EXPECT_EQ(shipped, lessons);
}

GtkWidget *main_window() {
  return GTK_WIDGET(v_get_main_window());
}

// The item of a menu shell with the label text.
GtkWidget *menu_item(GtkWidget *shell, const std::string &text) {
  for (GtkWidget *item : children(shell)) {
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(item));
    if (label != nullptr && GTK_IS_LABEL(label) && text == gtk_label_get_text(GTK_LABEL(label)))
      return item;
  }
  return nullptr;
}

GtkWidget *submenu(GtkWidget *item) {
  return gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
}

class Story : public testing::Test {
protected:
  void SetUp() override {
    g_setenv("XDG_CONFIG_HOME", config.path().c_str(), TRUE);
    program = std::make_unique<Program>(10, std::vector<std::string>{"frimmel", "boolean"},
                                        std::vector<std::string>{"kelvor", "iteration", "skimwell"},
                                        "<item key=\"user_settings\">quorlane/settings.xml</item>");
    program->dir.write("stories.xml", testsupport::read_file(source + "/data/stories.xml"));
    program->dir.write("matrices/Roads.frimmel.matrix",
                       testsupport::read_file(source + "/examples/Roads.frimmel.matrix"));
    int argc = 1;
    char name[] = "quorlane";
    char *argv[] = {name, nullptr};
    v_initialize(argc, argv);
    guisupport::settle(200);
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::run_in_main_loop([] { gtk_widget_destroy(main_window()); });
  }

  // Waits until the menu is on the screen, and then as long as a person
  // does before the next click: a menu takes a release soon after it opened
  // as the end of the click that opened it.
  static void until_mapped(GtkWidget *menu) {
    for (int k = 0; k < 40 && !gtk_widget_get_mapped(menu); k++)
      guisupport::settle(50);
    ASSERT_TRUE(gtk_widget_get_mapped(menu));
    guisupport::settle(600);
  }

  // Clicks Application, then the item, then chooses the entry of its
  // submenu: three steps.
  void choose(const std::string &item, const std::string &entry) {
    GtkWidget *bar = find_all(main_window(), GTK_TYPE_MENU_BAR).at(0);
    GtkWidget *application = menu_item(bar, "Application");
    guisupport::click(application);
    until_mapped(submenu(application));
    GtkWidget *parent = menu_item(submenu(application), item);
    ASSERT_NE(parent, nullptr) << item;
    guisupport::click(parent);
    until_mapped(submenu(parent));
    GtkWidget *chosen = menu_item(submenu(parent), entry);
    ASSERT_NE(chosen, nullptr) << entry;
    // The pointer rests on the entry, which the menu then highlights, and
    // Return chooses it.  (A simulated click inside a submenu does not reach
    // the item under the virtual display, so the last step is the key.)
    guisupport::hover(chosen);
    guisupport::settle(150);
    ASSERT_EQ(GTK_MENU_SHELL(submenu(parent))->active_menu_item, chosen);
    // Return goes to the menu's window; the menu closes on the press, so
    // the release would go to a window that is gone and is not sent.
    GdkWindow *window = gtk_widget_get_window(chosen);
    int x = 0, y = 0;
    gdk_window_get_pointer(window, &x, &y, nullptr);
    gdk_test_simulate_key(window, x, y, GDK_Return, GdkModifierType(0), GDK_KEY_PRESS);
    guisupport::settle(250);
  }

  // The selections and the pair shown.
  void expect_run(const char *algorithm, const char *semiring, const char *matrix, gint32 page) {
    ASSERT_NE(m_algorithms_get_selected(), nullptr);
    EXPECT_STREQ(m_algorithms_get_selected()->id, algorithm);
    ASSERT_NE(m_semirings_get_selected(), nullptr);
    EXPECT_STREQ(m_semirings_get_selected()->id, semiring);
    ASSERT_NE(m_matrices_get_selected(), nullptr);
    EXPECT_STREQ(m_matrices_get_selected()->name, matrix);
    EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
    if (page >= 0)
      EXPECT_EQ(m_computation_get_selected_index(), page);
    else
      EXPECT_FALSE(m_computation_has_next()) << "the final pair";
  }

  testsupport::TempDir config;
  std::unique_ptr<Program> program;
};

// From a fresh start, three clicks show the first step of a story; the run
// is then a recent run, kept in the user's settings, and shown unavailable
// with the reason once its matrix is gone.
TEST_F(Story, AStoryIsThreeClicksAwayAndBecomesARecentRun) {
  choose("Open story", "Roads: shortest routes");
  expect_run("kelvor", "frimmel", "Roads", 0);
  EXPECT_NE(testsupport::read_file(config.file("quorlane/settings.xml"))
                .find("<item key=\"recent_runs\">kelvor frimmel Roads</item>"),
            std::string::npos);
  const std::vector<VStory> recent = v_story_recent();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].matrix, "Roads");
  EXPECT_EQ(v_story_unavailable(recent[0]), "");

  // A story whose plug-in is not loaded says so and is not offered.
  const std::vector<VStory> shipped = v_story_shipped();
  ASSERT_EQ(shipped.size(), 6u);
  EXPECT_EQ(v_story_unavailable(shipped[1]), "the algorithm trisket is not installed");
  GError *error = nullptr;
  EXPECT_FALSE(v_story_open(shipped[1], FALSE, &error));
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->message, "the algorithm trisket is not installed");
  g_error_free(error);

  // Another semiring is selected, then the matrix file goes.
  ASSERT_TRUE(program->select_algorithm("kelvor"));
  ASSERT_TRUE(program->select_semiring("boolean"));
  ASSERT_EQ(g_unlink(program->dir.file("matrices/Roads.frimmel.matrix").c_str()), 0);
  EXPECT_EQ(v_story_unavailable(recent[0]), "the matrix Roads is gone");
  v_story_refresh_menus();
  GtkWidget *bar = find_all(main_window(), GTK_TYPE_MENU_BAR).at(0);
  GtkWidget *stories = submenu(menu_item(submenu(menu_item(bar, "Application")), "Open story"));
  GtkWidget *gone = menu_item(stories, "Kelvor, Shortest distance, Roads (unavailable: the matrix "
                                       "Roads is gone)");
  ASSERT_NE(gone, nullptr);
  EXPECT_FALSE(gtk_widget_is_sensitive(gone));
}

// Another algorithm on the same map: the final pair stays the final pair,
// the initial one the initial one, and the window keeps its width.
TEST_F(Story, AnotherAlgorithmRunsTheSameMapAgain) {
  choose("Open story", "Roads: shortest routes");
  v_page(V_PAGE_LAST);
  guisupport::settle(150);
  const gint width = main_window()->allocation.width;
  choose("Run with another algorithm", "Iteration");
  expect_run("iteration", "frimmel", "Roads", -1);
  EXPECT_EQ(main_window()->allocation.width, width);
  v_page(V_PAGE_FIRST);
  choose("Run with another algorithm", "Skimwell");
  expect_run("skimwell", "frimmel", "Roads", 0);
  EXPECT_EQ(main_window()->allocation.width, width);
  // The list holds the algorithms that accept the semiring, but not the
  // one selected.
  GtkWidget *bar = find_all(main_window(), GTK_TYPE_MENU_BAR).at(0);
  GtkWidget *others =
      submenu(menu_item(submenu(menu_item(bar, "Application")), "Run with another algorithm"));
  EXPECT_NE(menu_item(others, "Kelvor"), nullptr);
  EXPECT_NE(menu_item(others, "Iteration"), nullptr);
  EXPECT_EQ(menu_item(others, "Skimwell"), nullptr);
}

} // namespace

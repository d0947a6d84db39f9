// The graph window: its edges are the non-zero cells of the pair of steps
// the panel shows, the highlight follows paging, the node positions stay
// while paging, it shows a hint when there is nothing to draw, and closing
// it clears the menu's check item.
#include "gui_support.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.h"
#include "model.matrices.h"
#include "prop.h"
#include "support.h"
#include "view.graph.h"
#include "view.h"
#include "view.main.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using testsupport::matrix_text;
using testsupport::Program;

namespace {

void start_view() {
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
}

void close_main_window() {
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

GtkCheckMenuItem *show_graph_item() {
  // Submenus are not children of the bar's items; walk them one by one.
  auto bars = guisupport::find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  for (GtkWidget *top : guisupport::children(bars.at(0))) {
    GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
    for (GtkWidget *item : guisupport::children(menu)) {
      GtkWidget *label = gtk_bin_get_child(GTK_BIN(item));
      if (label != nullptr && GTK_IS_LABEL(label) &&
          std::string(gtk_label_get_text(GTK_LABEL(label))) == "Show graph")
        return GTK_CHECK_MENU_ITEM(item);
    }
  }
  return nullptr;
}

// (from, to, changed) for every edge of a graph.
using Edges = std::set<std::tuple<guint32, guint32, bool>>;

Edges edges_of(const MGraph &graph) {
  Edges edges;
  for (const MGraphEdge &edge : graph.edges)
    edges.insert({edge.from, edge.to, edge.changed});
  return edges;
}

// The same set read straight from the cells: non-zero cells of matrix,
// changed where they differ from previous.
Edges expected_edges(const MMatrix *matrix, const MMatrix *previous) {
  Edges edges;
  MSemiring *s = matrix->semiring;
  MElement zero = s->zero();
  for (guint32 i = 0; i < matrix->size; i++)
    for (guint32 j = 0; j < matrix->size; j++)
      if (!s->equals(matrix->rows[i][j], zero))
        edges.insert(
            {i, j, previous != nullptr && !s->equals(matrix->rows[i][j], previous->rows[i][j])});
  s->release(zero);
  return edges;
}

// Lets the window draw, then checks both sides against the model.
void expect_window_matches_step(const char *when) {
  guisupport::run_in_main_loop([] { gdk_window_process_all_updates(); });
  MMatrix *left = m_computation_get_selected();
  MMatrix *right = m_computation_get_after_selected();
  ASSERT_NE(v_graph_get_shown(0), nullptr) << when;
  EXPECT_EQ(edges_of(*v_graph_get_shown(0)), expected_edges(left, nullptr)) << when;
  EXPECT_EQ(v_graph_get_drawn(0).size(), v_graph_get_shown(0)->edges.size()) << when;
  if (right == nullptr) {
    EXPECT_EQ(v_graph_get_shown(1), nullptr) << when;
    return;
  }
  ASSERT_NE(v_graph_get_shown(1), nullptr) << when;
  EXPECT_EQ(edges_of(*v_graph_get_shown(1)), expected_edges(right, left)) << when;
  EXPECT_EQ(v_graph_get_drawn(1).size(), v_graph_get_shown(1)->edges.size()) << when;
}

TEST(GraphWindow, EdgesAreTheNonZeroCellsAndTheHighlightFollowsPaging) {
  Program program(10, {"boolean"}, {"trisket"});
  // A path 1 -> 2 -> 3 -> 4: each pivot step adds edges, so the changed
  // edges differ from step to step.
  program.dir.write("matrices/Path.boolean.matrix", matrix_text({{"0", "1", "0", "0"},
                                                                 {"0", "0", "1", "0"},
                                                                 {"0", "0", "0", "1"},
                                                                 {"0", "0", "0", "0"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);

  GtkCheckMenuItem *item = show_graph_item();
  ASSERT_NE(item, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  ASSERT_NE(v_graph_get_window(), nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(v_graph_get_window()));
  EXPECT_FALSE(v_graph_is_hint_shown());
  expect_window_matches_step("before computing");
  EXPECT_EQ(v_graph_get_shown(0)->caption, "Initial matrix");

  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  const MGraphLayout layout = v_graph_get_layout();
  ASSERT_EQ(layout.x.size(), 4u);
  std::set<std::tuple<guint32, guint32>> changed_seen;
  for (int step = 0;; step++) {
    expect_window_matches_step(("step " + std::to_string(step)).c_str());
    for (const MGraphEdge &edge : v_graph_get_shown(1)->edges)
      if (edge.changed)
        changed_seen.insert({edge.from, edge.to});
    EXPECT_EQ(v_graph_get_layout().x, layout.x);
    EXPECT_EQ(v_graph_get_layout().y, layout.y);
    if (!m_computation_has_next())
      break;
    m_computation_select_next();
  }
  EXPECT_EQ(v_graph_get_shown(1)->caption, "Final matrix");
  // Every edge of the closure that the path lacks was highlighted once.
  EXPECT_EQ(changed_seen, (std::set<std::tuple<guint32, guint32>>{{0, 2}, {0, 3}, {1, 3}}));

  m_computation_select_previous();
  expect_window_matches_step("paged back");
  close_main_window();
}

TEST(GraphWindow, HintWhenThereIsNothingToDraw) {
  Program program(10, {"boolean"}, {"trisket"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"1", "1"}, {"0", "1"}}));
  start_view();
  gtk_menu_item_activate(GTK_MENU_ITEM(show_graph_item()));
  EXPECT_TRUE(v_graph_is_hint_shown());
  EXPECT_EQ(v_graph_get_shown(0), nullptr);

  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  EXPECT_FALSE(v_graph_is_hint_shown());
  expect_window_matches_step("with a matrix");
  // Self-loops are edges like any other.
  EXPECT_EQ(edges_of(*v_graph_get_shown(0)), (Edges{{0, 0, false}, {0, 1, false}, {1, 1, false}}));

  m_matrices_select(-1);
  EXPECT_TRUE(v_graph_is_hint_shown());
  close_main_window();
}

TEST(GraphWindow, ClosingTheWindowClearsTheCheckItem) {
  Program program(10, {}, {});
  start_view();
  GtkCheckMenuItem *item = show_graph_item();
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(gtk_check_menu_item_get_active(item));
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  EXPECT_TRUE(gtk_check_menu_item_get_active(item));
  GtkWidget *window = v_graph_get_window();
  ASSERT_NE(window, nullptr);
  guisupport::run_in_main_loop([] {});

  // The window's close control.
  GdkEvent *event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(window->window));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
  EXPECT_FALSE(gtk_widget_get_visible(window));
  EXPECT_FALSE(gtk_check_menu_item_get_active(item));

  // Checking the item again shows the same window; unchecking hides it.
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  EXPECT_EQ(v_graph_get_window(), window);
  EXPECT_TRUE(gtk_widget_get_visible(window));
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  EXPECT_FALSE(gtk_widget_get_visible(window));
  close_main_window();
}

// Every shipped example, run with all steps and paged to its end: the
// window shows each pair of steps exactly.
struct ExampleRun {
  const char *file, *semiring, *algorithm;
};
void PrintTo(const ExampleRun &r, std::ostream *os) {
  *os << r.file;
}

class GraphWindowExamples : public testing::TestWithParam<ExampleRun> {};

TEST_P(GraphWindowExamples, FollowsARunToItsEnd) {
  const ExampleRun &run = GetParam();
  Program program(10, {run.semiring}, {run.algorithm});
  program.dir.write(
      std::string("matrices/") + run.file,
      testsupport::read_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/" + run.file));
  start_view();
  ASSERT_TRUE(program.select_algorithm(run.algorithm));
  ASSERT_TRUE(program.select_semiring(run.semiring));
  ASSERT_EQ(m_matrices_length(), 1u);
  m_matrices_select(0);
  gtk_menu_item_activate(GTK_MENU_ITEM(show_graph_item()));
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  for (int step = 0;; step++) {
    expect_window_matches_step(("step " + std::to_string(step)).c_str());
    if (!m_computation_has_next())
      break;
    m_computation_select_next();
  }
  EXPECT_EQ(v_graph_get_shown(1)->caption, "Final matrix");
  close_main_window();
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GraphWindowExamples,
    testing::Values(ExampleRun{"Roads.frimmel.matrix", "frimmel", "kelvor"},
                    ExampleRun{"Reachability.boolean.matrix", "boolean", "trisket"},
                    ExampleRun{"Pipes.capacity.matrix", "capacity", "dunmere"},
                    ExampleRun{"Reliability.probability.matrix", "probability", "pelvast"},
                    ExampleRun{"Automaton.lexorin.matrix", "lexorin", "pelvast"},
                    ExampleRun{"System.invert.matrix", "invert", "pelvast"}),
    [](const testing::TestParamInfo<ExampleRun> &info) {
      return std::string(info.param.semiring);
    });

} // namespace

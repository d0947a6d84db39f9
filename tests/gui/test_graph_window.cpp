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
#include <string>
#include <tuple>
#include <vector>

using testsupport::matrix_text;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view;
namespace {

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

// (from, to, changed) for every edge of a graph, nodes numbered from 0.
using Edges = std::set<std::tuple<guint32, guint32, bool>>;

Edges edges_of(const MGraph &graph) {
  Edges edges;
  for (const MGraphEdge &edge : graph.edges)
    edges.insert({edge.from, edge.to, edge.changed});
  return edges;
}

// The panel's "Compute all steps" button and its two paging arrows.
struct PagingButtons {
  GtkWidget *stepwise = nullptr, *previous = nullptr, *next = nullptr;
};

PagingButtons paging_buttons() {
  PagingButtons buttons;
  GtkWidget *main = GTK_WIDGET(v_get_main_window());
  buttons.stepwise = guisupport::find_button(main, "Compute all steps");
  auto arrows = guisupport::find_all(main, GTK_TYPE_ARROW);
  EXPECT_EQ(arrows.size(), 2u);
  if (arrows.size() == 2) {
    buttons.previous = gtk_widget_get_parent(arrows[0]);
    buttons.next = gtk_widget_get_parent(arrows[1]);
  }
  return buttons;
}

// Opens the graph window through the menu and moves it off the main window,
// so that clicks on the panel reach the panel.
void open_graph_window() {
  gtk_menu_item_activate(GTK_MENU_ITEM(show_graph_item()));
  ASSERT_NE(v_graph_get_window(), nullptr);
  gint width = 0, height = 0;
  gtk_window_get_size(v_get_main_window(), &width, &height);
  gtk_window_move(GTK_WINDOW(v_graph_get_window()), width + 20, 0);
  guisupport::settle();
}

// Lets the window draw; every edge shown has its label drawn.
void let_window_draw() {
  guisupport::run_in_main_loop([] { gdk_window_process_all_updates(); });
  for (int side : {0, 1})
    if (v_graph_get_shown(side) != nullptr) {
      EXPECT_EQ(v_graph_get_drawn(side).size(), v_graph_get_shown(side)->edges.size());
    }
}

TEST(GraphWindow, EdgesAreTheNonZeroCellsAndTheHighlightFollowsPaging) {
  Program program(10, {"boolean"}, {"trisket"});
  // A path 1 -> 2 -> 3 -> 4: the pivots through 2 and 3 add edges, so the
  // changed edges differ from step to step.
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
  open_graph_window();
  EXPECT_TRUE(gtk_widget_get_visible(v_graph_get_window()));
  EXPECT_FALSE(v_graph_is_hint_shown());
  let_window_draw();
  const Edges path = {{0, 1, false}, {1, 2, false}, {2, 3, false}};
  ASSERT_NE(v_graph_get_shown(0), nullptr);
  EXPECT_EQ(edges_of(*v_graph_get_shown(0)), path);
  EXPECT_EQ(v_graph_get_shown(0)->caption, "Initial matrix");
  EXPECT_EQ(v_graph_get_shown(1), nullptr);

  // Each page: the captions and edges of both sides; the right side marks
  // what changed from the left.
  struct Page {
    const char *left, *right;
    Edges leftEdges, rightEdges;
  };
  const Edges withStep2 = {{0, 1, false}, {0, 2, false}, {1, 2, false}, {2, 3, false}};
  const Edges closure = {{0, 1, false}, {0, 2, false}, {0, 3, false},
                         {1, 2, false}, {1, 3, false}, {2, 3, false}};
  const std::vector<Page> pages = {
      {"Initial matrix", "1. step", path, path},
      {"1. step", "2. step", path, {{0, 1, false}, {0, 2, true}, {1, 2, false}, {2, 3, false}}},
      {"2. step",
       "3. step",
       withStep2,
       {{0, 1, false}, {0, 2, false}, {0, 3, true}, {1, 2, false}, {1, 3, true}, {2, 3, false}}},
      {"3. step", "Final matrix", closure, closure},
  };
  PagingButtons buttons = paging_buttons();
  guisupport::click(buttons.stepwise);
  const MGraphLayout layout = v_graph_get_layout();
  ASSERT_EQ(layout.x.size(), 4u);
  auto expect_page = [&](size_t k, const char *when) {
    SCOPED_TRACE(std::string(when) + ", page " + std::to_string(k));
    let_window_draw();
    ASSERT_NE(v_graph_get_shown(0), nullptr);
    ASSERT_NE(v_graph_get_shown(1), nullptr);
    EXPECT_EQ(v_graph_get_shown(0)->caption, pages[k].left);
    EXPECT_EQ(v_graph_get_shown(1)->caption, pages[k].right);
    EXPECT_EQ(edges_of(*v_graph_get_shown(0)), pages[k].leftEdges);
    EXPECT_EQ(edges_of(*v_graph_get_shown(1)), pages[k].rightEdges);
    // The nodes stay where they are while paging.
    EXPECT_EQ(v_graph_get_layout().x, layout.x);
    EXPECT_EQ(v_graph_get_layout().y, layout.y);
  };
  // A click on an arrow that cannot page (insensitive) changes nothing.
  EXPECT_FALSE(gtk_widget_get_sensitive(buttons.previous));
  guisupport::click(buttons.previous);
  expect_page(0, "previous clicked on the first page");
  for (size_t k = 1; k < pages.size(); k++) {
    guisupport::click(buttons.next);
    expect_page(k, "paged forward");
  }
  EXPECT_FALSE(gtk_widget_get_sensitive(buttons.next));
  guisupport::click(buttons.next);
  expect_page(pages.size() - 1, "next clicked on the last page");

  guisupport::click(buttons.previous);
  expect_page(pages.size() - 2, "paged back");
  close_main_window();
}

TEST(GraphWindow, HintWhenThereIsNothingToDraw) {
  Program program(10, {"boolean"}, {"trisket"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"1", "1"}, {"0", "1"}}));
  start_view();
  open_graph_window();
  EXPECT_TRUE(v_graph_is_hint_shown());
  EXPECT_EQ(v_graph_get_shown(0), nullptr);

  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  EXPECT_FALSE(v_graph_is_hint_shown());
  let_window_draw();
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
  open_graph_window();
  PagingButtons buttons = paging_buttons();
  guisupport::click(buttons.stepwise);
  for (int step = 0;; step++) {
    SCOPED_TRACE("page " + std::to_string(step));
    let_window_draw();
    // Both sides are the graphs of the pair of matrices the panel shows.
    MMatrix *left = m_computation_get_selected();
    MMatrix *right = m_computation_get_2nd_selected();
    ASSERT_NE(v_graph_get_shown(0), nullptr);
    ASSERT_NE(v_graph_get_shown(1), nullptr);
    EXPECT_EQ(edges_of(*v_graph_get_shown(0)), edges_of(m_graph_from_matrix(left, nullptr, "")));
    EXPECT_EQ(edges_of(*v_graph_get_shown(1)), edges_of(m_graph_from_matrix(right, left, "")));
    if (!gtk_widget_get_sensitive(buttons.next))
      break;
    guisupport::click(buttons.next);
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

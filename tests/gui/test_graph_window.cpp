// The graph window: its edges are the non-zero cells of the pair of steps
// the panel shows, the highlight follows paging, the node positions stay
// while paging, it shows a hint when there is nothing to draw, and closing
// it clears the menu's check item.  A cell chosen in the panel has its path
// drawn, and the pivot of the step shown is marked; with
// QUORLANE_SCREENSHOTS set, both windows are saved there (window-explain-graph.png).
#include "gui_support.h"
#include "gui_support_matrix.h"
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

#include <algorithm>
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

// The check box of the graph window with that label.
GtkToggleButton *graph_check_box(const char *label) {
  for (GtkWidget *button : guisupport::find_all(v_graph_get_window(), GTK_TYPE_CHECK_BUTTON))
    if (std::string(gtk_button_get_label(GTK_BUTTON(button))) == label)
      return GTK_TOGGLE_BUTTON(button);
  return nullptr;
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
  // The legend says what the line styles mean.
  ASSERT_NE(v_graph_get_legend(), nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(v_graph_get_legend()));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(v_graph_get_legend())),
               "A changed edge is drawn as a double line. A broad dashed line is the path of "
               "the chosen cell.");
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

// A click on a cell of the right grid draws the cell's path on the graph
// window, and the window marks the pivot of the step on the right; both
// follow paging and go with another matrix.
TEST(GraphWindow, TheChosenCellsPathAndTheStepsPivotAreMarked) {
  Program program(10, {"frimmel"}, {"kelvor"});
  program.dir.write(
      "matrices/Roads.frimmel.matrix",
      testsupport::read_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix"));
  program.dir.write("matrices/Zed.frimmel.matrix", matrix_text({{"0"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  gint32 roads = -1, zed = -1;
  for (guint i = 0; i < m_matrices_length(); i++)
    (std::string(m_matrices_get(i)->name) == "Roads" ? roads : zed) = static_cast<gint32>(i);
  m_matrices_select(roads);
  open_graph_window();
  using Path = std::vector<std::pair<guint32, guint32>>;
  EXPECT_EQ(v_graph_get_path(), Path{});
  EXPECT_EQ(v_graph_get_pivot(), -1);

  GtkWidget *outer = guisupport::children(GTK_WIDGET(v_get_main_window())).at(0);
  auto tables = guisupport::find_all(guisupport::children(outer).back(), GTK_TYPE_TABLE);
  ASSERT_EQ(tables.size(), 2u);
  // Roads has five nodes: its cells sit from row and column 2 of the grid.
  const auto left = guisupport::grid_cells(tables[0]), right = guisupport::grid_cells(tables[1]);
  PagingButtons buttons = paging_buttons();
  guisupport::click(buttons.stepwise);
  let_window_draw();
  // The first step adds the identity: no pivot.
  EXPECT_EQ(v_graph_get_pivot(), -1);
  for (int k = 0; k < 3; k++)
    guisupport::click(buttons.next);
  let_window_draw();
  EXPECT_EQ(v_graph_get_shown(1)->caption, "4. step");
  EXPECT_EQ(v_graph_get_pivot(), 2);

  // Cell (1,4) of the step through node 3: 1 -> 3 -> 4.
  guisupport::click(right[2][5]);
  guisupport::settle();
  let_window_draw();
  EXPECT_EQ(v_graph_get_path(), (Path{{0, 2}, {2, 3}}));
  const char *dir = g_getenv("QUORLANE_SCREENSHOTS");
  if (dir != nullptr) {
    // Both windows as they stand side by side on the screen.
    guisupport::settle(300);
    guisupport::run_in_main_loop([] { gdk_window_process_all_updates(); });
    GtkWidget *graph = v_graph_get_window();
    gint x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_origin(graph->window, &x, &y);
    width = x + graph->allocation.width;
    height =
        MAX(y + graph->allocation.height, GTK_WIDGET(v_get_main_window())->allocation.height + 40);
    GdkPixbuf *shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr,
                                                   0, 0, 0, 0, width, height);
    ASSERT_NE(shot, nullptr);
    const std::string path = std::string(dir) + "/window-explain-graph.png";
    EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(shot);
  }

  // The next pair: the pivot moves on; the chosen cell keeps its path.
  guisupport::click(buttons.next);
  let_window_draw();
  EXPECT_EQ(v_graph_get_pivot(), 3);
  EXPECT_EQ(v_graph_get_path(), (Path{{0, 2}, {2, 3}}));

  // A cell of the initial matrix's side on the first page has no path.
  for (int k = 0; k < 4; k++)
    guisupport::click(buttons.previous);
  guisupport::click(left[2][5]);
  guisupport::settle();
  EXPECT_EQ(v_graph_get_path(), Path{});

  // Another matrix forgets the chosen cell and its path.
  guisupport::click(right[2][4]);
  guisupport::settle();
  EXPECT_FALSE(v_graph_get_path().empty());
  m_matrices_select(zed);
  guisupport::settle();
  EXPECT_EQ(v_graph_get_path(), Path{});
  EXPECT_EQ(v_graph_get_pivot(), -1);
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
  // Loops that hold the one (here 1) are left out, unless asked for; then
  // they are edges like any other.
  EXPECT_EQ(edges_of(*v_graph_get_shown(0)), (Edges{{0, 1, false}}));
  gtk_toggle_button_set_active(graph_check_box("Show loops that hold the one"), TRUE);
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

// Saves the graph window as NAME.png, when screenshots are asked for.
void save_graph_screenshot(const std::string &name) {
  guisupport::save_screenshot(v_graph_get_window(), name);
}

// Whether two label boxes cover each other (a merged pair's two boxes are
// one box).
bool overlap(const GraphLabelBox &a, const GraphLabelBox &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Road maps of six and ten towns with two-way roads: the closure is a
// complete graph with a distance on every edge and the one (0) on every
// loop.
struct RoadMap {
  const char *name;
  std::vector<std::vector<std::string>> rows;
  // The towns' names, when the map names them.
  std::vector<std::string> towns = {};
};
void PrintTo(const RoadMap &map, std::ostream *os) {
  *os << map.name;
}

// The road map of size towns: a ring of roads, and a road across from
// every third town.
std::vector<std::vector<std::string>> ring_of_towns(size_t size) {
  std::vector<std::vector<std::string>> rows(size, std::vector<std::string>(size, "-oo"));
  for (size_t i = 0; i < size; i++) {
    rows[i][i] = "0";
    const size_t next = (i + 1) % size, across = (i + size / 2) % size;
    rows[i][next] = rows[next][i] = std::to_string(2 + (i * 7) % 11);
    if (i % 3 == 0)
      rows[i][across] = rows[across][i] = std::to_string(5 + i);
  }
  return rows;
}

// A matrix file of rows whose nodes carry names.
std::string named_matrix_text(const std::vector<std::vector<std::string>> &rows,
                              const std::vector<std::string> &names) {
  std::string text = matrix_text(rows);
  std::string element = "<names>\n";
  for (const std::string &name : names) {
    char *escaped = g_markup_escape_text(name.c_str(), -1);
    element += std::string("<name>") + escaped + "</name>\n";
    g_free(escaped);
  }
  const size_t rowsStart = text.find("<row>");
  return text.insert(rowsStart, element + "</names>\n");
}

// Neither a label nor another name covers a node's name in the window's
// last drawing of side; returns the names' boxes.
std::vector<GraphNameBox> expect_names_clear(int side) {
  const std::vector<GraphNameBox> &names = v_graph_get_drawn_names(side);
  const MGraph &graph = *v_graph_get_shown(side);
  for (const GraphNameBox &name : names) {
    for (const GraphLabelBox &label : v_graph_get_drawn(side)) {
      const MGraphEdge &edge = graph.edges[label.edge];
      EXPECT_FALSE(name.x < label.x + label.width && label.x < name.x + name.width &&
                   name.y < label.y + label.height && label.y < name.y + name.height)
          << "name of " << name.node + 1 << ", label of " << edge.from + 1 << "->" << edge.to + 1;
    }
    for (const GraphNameBox &other : names) {
      if (&other != &name) {
        EXPECT_FALSE(name.x < other.x + other.width && other.x < name.x + name.width &&
                     name.y < other.y + other.height && other.y < name.y + name.height)
            << name.node + 1 << " and " << other.node + 1;
      }
    }
  }
  return names;
}

class ReadableGraph : public testing::TestWithParam<RoadMap> {};

TEST_P(ReadableGraph, AClosureStaysReadable) {
  const RoadMap &map = GetParam();
  Program program(10, {"frimmel"}, {"kelvor"});
  program.dir.write("matrices/Towns.frimmel.matrix", map.towns.empty()
                                                         ? matrix_text(map.rows)
                                                         : named_matrix_text(map.rows, map.towns));
  start_view();
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  m_matrices_select(0);
  gtk_menu_item_activate(GTK_MENU_ITEM(show_graph_item()));
  // Ten towns are shown as on a projector of 1280 by 800.
  if (map.rows.size() > 6) {
    gtk_window_resize(GTK_WINDOW(v_graph_get_window()), 1240, 700);
    guisupport::run_in_main_loop([] {
      while (gtk_events_pending())
        gtk_main_iteration();
    });
  }
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  while (m_computation_has_next())
    m_computation_select_next();
  let_window_draw();
  // No loop by default: each holds the one.
  for (const MGraphEdge &edge : v_graph_get_shown(1)->edges)
    EXPECT_NE(edge.from, edge.to);
  // No label covers another, unless both stand for one two-way edge.
  const std::vector<GraphLabelBox> &boxes = v_graph_get_drawn(1);
  const MGraph &graph = *v_graph_get_shown(1);
  for (size_t a = 0; a < boxes.size(); a++)
    for (size_t b = a + 1; b < boxes.size(); b++) {
      const MGraphEdge &ea = graph.edges[boxes[a].edge], &eb = graph.edges[boxes[b].edge];
      if (ea.from == eb.to && ea.to == eb.from && ea.text == eb.text)
        continue;
      EXPECT_FALSE(overlap(boxes[a], boxes[b]))
          << ea.from + 1 << "->" << ea.to + 1 << " and " << eb.from + 1 << "->" << eb.to + 1;
    }
  save_graph_screenshot(std::string("graph-") + map.name);
  if (!map.towns.empty()) {
    // Every town's name is drawn on both sides, clear of the labels, in
    // the window as it is, with the nodes placed by their edges, and zoomed
    // for a projector.
    EXPECT_EQ(graph.names, map.towns);
    for (int side : {0, 1})
      EXPECT_EQ(expect_names_clear(side).size(), map.towns.size()) << side;
    GtkToggleButton *force = graph_check_box("Arrange the nodes by their edges");
    gtk_toggle_button_set_active(force, TRUE);
    let_window_draw();
    for (int side : {0, 1})
      EXPECT_EQ(expect_names_clear(side).size(), map.towns.size()) << side;
    save_graph_screenshot(std::string("graph-") + map.name + "-by-edges");
    gtk_toggle_button_set_active(force, FALSE);
    let_window_draw();
    // Zoomed, the names grow as the labels do (the window, grown too, may
    // give both a little less than twice their size within 1280 by 800).
    const double normal = v_graph_get_drawn_names(1).at(0).height;
    const double normalLabel = v_graph_get_drawn(1).at(0).height;
    v_graph_set_scale(2);
    guisupport::settle(300);
    let_window_draw();
    const double zoomed = expect_names_clear(1).at(0).height;
    EXPECT_GE(zoomed, 1.8 * normal);
    EXPECT_NEAR(zoomed / normal, v_graph_get_drawn(1).at(0).height / normalLabel, 0.01);
    save_graph_screenshot(std::string("graph-") + map.name + "-zoomed");
    v_graph_set_scale(1);
    guisupport::settle(300);
  }

  // The check boxes bring the loops back and thin the edges out.
  GtkToggleButton *loops = graph_check_box("Show loops that hold the one");
  GtkToggleButton *changed = graph_check_box("Only the initial edges and the changed ones");
  ASSERT_TRUE(loops != nullptr && changed != nullptr);
  gtk_toggle_button_set_active(loops, TRUE);
  guint32 shown_loops = 0;
  for (const MGraphEdge &edge : v_graph_get_shown(1)->edges)
    shown_loops += edge.from == edge.to;
  EXPECT_EQ(shown_loops, map.rows.size());
  gtk_toggle_button_set_active(loops, FALSE);
  const size_t all_edges = v_graph_get_shown(1)->edges.size();
  gtk_toggle_button_set_active(changed, TRUE);
  for (const MGraphEdge &edge : v_graph_get_shown(1)->edges) {
    MMatrix *initial = m_matrices_get_selected();
    MElement zero = initial->semiring->zero();
    EXPECT_TRUE(edge.changed || !initial->semiring->equals(initial->rows[edge.from][edge.to], zero))
        << edge.from + 1 << "->" << edge.to + 1;
    initial->semiring->release(zero);
  }
  EXPECT_LT(v_graph_get_shown(1)->edges.size(), all_edges);
  save_graph_screenshot(std::string("graph-") + map.name + "-changed-only");
  close_main_window();
}

INSTANTIATE_TEST_SUITE_P(
    RoadMaps, ReadableGraph,
    testing::Values(RoadMap{"six-nodes",
                            {{"0", "7", "9", "-oo", "-oo", "14"},
                             {"7", "0", "10", "15", "-oo", "-oo"},
                             {"9", "10", "0", "11", "-oo", "2"},
                             {"-oo", "15", "11", "0", "6", "-oo"},
                             {"-oo", "-oo", "-oo", "6", "0", "9"},
                             {"14", "-oo", "2", "-oo", "9", "0"}}},
                    RoadMap{"ten-nodes", ring_of_towns(10)},
                    RoadMap{"named-six-nodes",
                            {{"0", "7", "9", "-oo", "-oo", "14"},
                             {"7", "0", "10", "15", "-oo", "-oo"},
                             {"9", "10", "0", "11", "-oo", "2"},
                             {"-oo", "15", "11", "0", "6", "-oo"},
                             {"-oo", "-oo", "-oo", "6", "0", "9"},
                             {"14", "-oo", "2", "-oo", "9", "0"}},
                            {"Aston", "Brook", "Crewe & Co", "Dale", "Elm", "Fenwick"}},
                    RoadMap{"named-ten-nodes",
                            ring_of_towns(10),
                            {"Aston", "Brook", "Crewe", "Dale", "Elm", "Fenwick", "Gorton", "Hale",
                             "Irlam", "Jericho"}}),
    [](const testing::TestParamInfo<RoadMap> &info) {
      std::string name = info.param.name;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name.substr(0, name.find("nodes"));
    });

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
    MMatrix *right = m_computation_get_after_selected();
    ASSERT_NE(v_graph_get_shown(0), nullptr);
    ASSERT_NE(v_graph_get_shown(1), nullptr);
    EXPECT_EQ(edges_of(*v_graph_get_shown(0)),
              edges_of(m_graph_from_matrix(left, nullptr, "", M_GRAPH_READABLE)));
    EXPECT_EQ(edges_of(*v_graph_get_shown(1)),
              edges_of(m_graph_from_matrix(right, left, "", M_GRAPH_READABLE)));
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

// The graph model behind the graph window and the exports: which cells
// become edges, their labels and changed flags, and where nodes go.
#include "model.graph.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using testsupport::matrix_text;
using testsupport::Program;

namespace {

TEST(GraphModel, EdgesAreNonZeroCellsWithLabelsAndChangedFlags) {
  Program program(10, {"frimmel"}, {"kelvor"});
  // -oo is the zero; the diagonal's 0 is an edge (a loop) like any value.
  program.dir.write(
      "matrices/A.frimmel.matrix",
      matrix_text({{"0", "1234567", "-oo"}, {"-oo", "-oo", "2"}, {"5", "-oo", "-oo"}}));
  program.dir.write("matrices/B.frimmel.matrix",
                    matrix_text({{"0", "1234567", "3"}, {"-oo", "-oo", "4"}, {"5", "-oo", "-oo"}}));
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  ASSERT_EQ(m_matrices_length(), 2u);
  MMatrix *a = m_matrices_get(0), *b = m_matrices_get(1);
  if (std::string(a->name) != "A")
    std::swap(a, b);

  const MGraph graph = m_graph_from_matrix(b, a, "1. step");
  EXPECT_EQ(graph.caption, "1. step");
  EXPECT_EQ(graph.size, 3u);
  using Row = std::tuple<guint32, guint32, std::string, std::string, bool>;
  std::vector<Row> edges;
  for (const MGraphEdge &e : graph.edges)
    edges.push_back({e.from, e.to, e.label, e.text, e.changed});
  EXPECT_EQ(edges, (std::vector<Row>{{0, 0, "0", "0", false},
                                     {0, 1, "123...", "1234567", false},
                                     {0, 2, "3", "3", true},
                                     {1, 2, "4", "4", true},
                                     {2, 0, "5", "5", false}}));
  // Without a previous matrix nothing is changed.
  for (const MGraphEdge &e : m_graph_from_matrix(b, nullptr, "").edges)
    EXPECT_FALSE(e.changed);
}

// A graph carries the names of its matrix's nodes, one per node, and none
// at all for a matrix without names, whose graph stays as it was.
TEST(GraphModel, NodesCarryTheMatrixsNames) {
  Program program(10, {"frimmel"}, {"kelvor"});
  program.dir.write("matrices/Towns.frimmel.matrix",
                    matrix_text({{"0", "7", "-oo"}, {"7", "0", "2"}, {"-oo", "2", "0"}}));
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  MMatrix *towns = m_matrices_get(0);
  EXPECT_TRUE(m_graph_from_matrix(towns, nullptr, "").names.empty());

  ASSERT_TRUE(m_matrix_set_node_name(towns, 0, "Aston", nullptr));
  ASSERT_TRUE(m_matrix_set_node_name(towns, 2, "Crewe & Co", nullptr));
  const MGraph graph = m_graph_from_matrix(towns, nullptr, "");
  EXPECT_EQ(graph.names, (std::vector<std::string>{"Aston", "", "Crewe & Co"}));
  const std::vector<std::string> texts = {m_graph_node_text(graph, 0), m_graph_node_text(graph, 1),
                                          m_graph_node_text(graph, 2)};
  EXPECT_EQ(texts, (std::vector<std::string>{"1 Aston", "2", "3 Crewe & Co"}));
  // A node beyond the names has none.
  EXPECT_EQ(m_graph_node_name(graph, 7), "");

  // Names taken away again: the graph of an unnamed matrix.
  ASSERT_TRUE(m_matrix_set_node_name(towns, 0, nullptr, nullptr));
  ASSERT_TRUE(m_matrix_set_node_name(towns, 2, "", nullptr));
  EXPECT_TRUE(m_graph_from_matrix(towns, nullptr, "").names.empty());
}

TEST(GraphModel, LayoutsPlaceEveryNodeInTheUnitSquare) {
  const MGraphLayout one = m_graph_circle_layout(1);
  EXPECT_EQ(one.x, std::vector<double>{0.5});
  EXPECT_EQ(one.y, std::vector<double>{0.5});
  const MGraphLayout four = m_graph_circle_layout(4);
  ASSERT_EQ(four.x.size(), 4u);
  // Node 1 at the top, then clockwise (y grows downwards).
  const double expected[4][2] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(four.x[i], expected[i][0], 1e-9) << i;
    EXPECT_NEAR(four.y[i], expected[i][1], 1e-9) << i;
  }

  MGraph path;
  path.size = 6;
  for (guint32 i = 0; i + 1 < 6; i++)
    path.edges.push_back({i, i + 1, "1", "1", false});
  path.edges.push_back({2, 2, "1", "1", false});
  // The same path with long names, which the layout takes as wide nodes.
  MGraph named = path;
  named.names = {"Aston upon Water", "Brook", "", "Dale", "Elm", "Fenwick on the Hill"};
  for (const MGraph *graph : {&path, &named}) {
    SCOPED_TRACE(graph->names.empty() ? "without names" : "with names");
    const MGraphLayout force = m_graph_force_layout(*graph);
    const MGraphLayout again = m_graph_force_layout(*graph);
    EXPECT_EQ(force.x, again.x);
    EXPECT_EQ(force.y, again.y);
    ASSERT_EQ(force.x.size(), 6u);
    for (int i = 0; i < 6; i++) {
      EXPECT_GE(force.x[i], 0.0);
      EXPECT_LE(force.x[i], 1.0);
      EXPECT_GE(force.y[i], 0.0);
      EXPECT_LE(force.y[i], 1.0);
      for (int j = 0; j < i; j++)
        EXPECT_GT(std::hypot(force.x[i] - force.x[j], force.y[i] - force.y[j]), 0.05) << i << j;
    }
  }
  // Names count: the named path is laid out otherwise.
  EXPECT_NE(m_graph_force_layout(named).x, m_graph_force_layout(path).x);
}

// Which edges the readable pictures keep: the initial matrix I, the step
// before P and the step B of a shortest-distance run, where 0 is the one
// and -oo the zero.
struct FilterCase {
  const char *name;
  bool oneLoops;
  bool changedOnly;
  // (from, to, label, changed) of every edge of B against P, in order.
  std::vector<std::tuple<guint32, guint32, std::string, bool>> edges;
};

class GraphFilters : public ::testing::TestWithParam<FilterCase> {};

MMatrix *matrix_named(const std::string &name) {
  for (guint k = 0; k < m_matrices_length(); k++)
    if (name == m_matrices_get(k)->name)
      return m_matrices_get(k);
  return nullptr;
}

TEST_P(GraphFilters, KeepTheEdgesAsked) {
  const FilterCase &c = GetParam();
  Program program(10, {"frimmel"}, {"kelvor"});
  // I: the one on node 1's loop, 2 on node 2's, an edge 1->2.  P: 1->2
  // shorter, 1->3 and 2->3 found.  B: 3->1 found and the one on node 3's
  // loop; the rest as in P.
  program.dir.write("matrices/I.frimmel.matrix",
                    matrix_text({{"0", "5", "-oo"}, {"-oo", "2", "-oo"}, {"-oo", "-oo", "-oo"}}));
  program.dir.write("matrices/P.frimmel.matrix",
                    matrix_text({{"0", "4", "5"}, {"-oo", "2", "1"}, {"-oo", "-oo", "-oo"}}));
  program.dir.write("matrices/B.frimmel.matrix",
                    matrix_text({{"0", "4", "5"}, {"-oo", "2", "1"}, {"3", "-oo", "0"}}));
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  MMatrix *initial = matrix_named("I"), *previous = matrix_named("P"), *step = matrix_named("B");
  ASSERT_TRUE(initial != nullptr && previous != nullptr && step != nullptr);

  MGraphFilter filter = M_GRAPH_READABLE;
  filter.oneLoops = c.oneLoops;
  filter.initial = c.changedOnly ? initial : nullptr;
  std::vector<std::tuple<guint32, guint32, std::string, bool>> edges;
  for (const MGraphEdge &e : m_graph_from_matrix(step, previous, "", filter).edges)
    edges.push_back({e.from, e.to, e.label, e.changed});
  EXPECT_EQ(edges, c.edges);
}

INSTANTIATE_TEST_SUITE_P(
    Readable, GraphFilters,
    ::testing::Values(
        // The loop of the one at node 1 is left out; the loop of 2 stays,
        // and so does node 3's, which has just become the one.
        FilterCase{"Default",
                   false,
                   false,
                   {{0, 1, "4", false},
                    {0, 2, "5", false},
                    {1, 1, "2", false},
                    {1, 2, "1", false},
                    {2, 0, "3", true},
                    {2, 2, "0", true}}},
        FilterCase{"WithLoops",
                   true,
                   false,
                   {{0, 0, "0", false},
                    {0, 1, "4", false},
                    {0, 2, "5", false},
                    {1, 1, "2", false},
                    {1, 2, "1", false},
                    {2, 0, "3", true},
                    {2, 2, "0", true}}},
        // 1->3 and 2->3 are neither edges of I nor changed in this step.
        FilterCase{"ChangedOnly",
                   false,
                   true,
                   {{0, 1, "4", false}, {1, 1, "2", false}, {2, 0, "3", true}, {2, 2, "0", true}}},
        FilterCase{"ChangedOnlyWithLoops",
                   true,
                   true,
                   {{0, 0, "0", false},
                    {0, 1, "4", false},
                    {1, 1, "2", false},
                    {2, 0, "3", true},
                    {2, 2, "0", true}}}),
    [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

} // namespace

// The graph model behind the graph window and the exports: which cells
// become edges, their labels and changed flags, and where nodes go.
#include "model.graph.h"
#include "model.matrices.h"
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
  const MGraphLayout force = m_graph_force_layout(path);
  const MGraphLayout again = m_graph_force_layout(path);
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

} // namespace

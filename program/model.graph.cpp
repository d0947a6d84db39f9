// A matrix as a directed graph: its edges with bounded labels, and the
// circle and force-directed layouts of its nodes.
#include "model.graph.h"

#include "model.matrix.h"
#include "model.text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rounds of the force-directed layout.
constexpr int _forceRounds = 200;
// How near, as a share of the ideal edge length, a node may come to the
// middle of an edge it is no end of before it is pushed away.
constexpr double _labelClearance = 0.6;

// A text of the text rules as a string; takes ownership of text.
std::string _take(char *text) {
  std::string result = text;
  g_free(text);
  return result;
}

// Half the width a node's name takes beside it, as a share of the side of
// the square the layout fills: a drawing of up to six nodes gives its nodes
// a square of about 240 units, where a character of a name takes about 7
// and its box 10 more; a drawing of more nodes is larger by
// graph_natural_scale's rule, so a character takes less of it.  0 for a node
// without a name.
double _name_half_width(const MGraph &graph, guint32 node) {
  const std::string &name = m_graph_node_name(graph, node);
  if (name.empty())
    return 0;
  const double side = 350 * (graph.size > 6 ? 1 + 0.15 * (graph.size - 6) : 1) - 110;
  // A name longer than a drawing shows is cut there.
  const double characters = std::min<double>(g_utf8_strlen(name.c_str(), -1), 16);
  return (characters * 7 + 10) / 2 / side;
}

// The distance between two points ex, ey apart, the horizontal part less
// widths (the half widths of names beside the two): how near the nodes'
// names come.  Without names it is the plain distance.
double _distance(double ex, double ey, double widths) {
  if (widths == 0)
    return std::max(std::hypot(ex, ey), 1e-4);
  return std::max(std::hypot(std::max(std::abs(ex) - widths, 0.0), ey), 1e-4);
}

const std::string _noName;

} // namespace

const std::string &m_graph_node_name(const MGraph &graph, guint32 node) {
  return node < graph.names.size() ? graph.names[node] : _noName;
}

std::string m_graph_node_text(const MGraph &graph, guint32 node) {
  const std::string &name = m_graph_node_name(graph, node);
  const std::string number = std::to_string(node + 1);
  return name.empty() ? number : number + " " + name;
}

MGraph m_graph_from_matrix(const MMatrix *matrix, const MMatrix *previous,
                           const std::string &caption, const MGraphFilter &filter, bool decimals) {
  MGraph graph;
  graph.caption = caption;
  graph.size = matrix->size;
  if (m_matrix_has_node_names(matrix)) {
    for (guint32 i = 0; i < matrix->size; i++) {
      const char *name = m_matrix_get_node_name(matrix, i);
      graph.names.emplace_back(name != nullptr ? name : "");
    }
  }
  MSemiring *semiring = matrix->semiring;
  MElement zero = semiring->zero();
  MElement one = semiring->one();
  const MMatrix *initial = filter.initial;
  for (guint32 i = 0; i < matrix->size; i++) {
    for (guint32 j = 0; j < matrix->size; j++) {
      MElement element = matrix->rows[i][j];
      if (semiring->equals(element, zero) != 0)
        continue;
      const bool changed = m_matrix_cell_changed(matrix, previous, i, j) != FALSE;
      // A loop that has just become the one is news of the step (a cycle
      // found, the identity added) and stays.
      if (i == j && !filter.oneLoops && !changed && semiring->equals(element, one) != 0)
        continue;
      // The initial matrix's cells are read with their own semiring, which is
      // the same one for every step of a run.
      const bool initialEdge = initial != nullptr && i < initial->size && j < initial->size &&
                               semiring->equals(initial->rows[i][j], zero) == 0;
      if (initial != nullptr && !changed && !initialEdge)
        continue;
      char *text = m_text_of_element_shown(semiring, element, decimals);
      MGraphEdge edge;
      edge.from = i;
      edge.to = j;
      edge.label = _take(m_text_for_cell(text));
      edge.text = _take(m_text_for_tooltip(text));
      g_free(text);
      edge.changed = changed;
      graph.edges.push_back(std::move(edge));
    }
  }
  semiring->release(one);
  semiring->release(zero);
  return graph;
}

MGraphLayout m_graph_circle_layout(guint32 size) {
  MGraphLayout layout;
  for (guint32 i = 0; i < size; i++) {
    const double angle = 2 * M_PI * i / (size > 0 ? size : 1) - M_PI / 2;
    // A single node sits in the middle.
    const double radius = size > 1 ? 0.5 : 0;
    layout.x.push_back(0.5 + radius * std::cos(angle));
    layout.y.push_back(0.5 + radius * std::sin(angle));
  }
  return layout;
}

MGraphLayout m_graph_force_layout(const MGraph &graph) {
  MGraphLayout layout = m_graph_circle_layout(graph.size);
  const guint32 n = graph.size;
  if (n < 3)
    return layout;
  // Spring forces along edges, inverse-distance repulsion between every
  // pair, and a step that cools from a tenth of the square to nothing.
  const double ideal = 1.0 / std::sqrt(static_cast<double>(n));
  std::vector<double> widths(n);
  for (guint32 a = 0; a < n; a++)
    widths[a] = _name_half_width(graph, a);
  std::vector<double> dx(n), dy(n);
  for (int round = 0; round < _forceRounds; round++) {
    std::fill(dx.begin(), dx.end(), 0.0);
    std::fill(dy.begin(), dy.end(), 0.0);
    for (guint32 a = 0; a < n; a++) {
      for (guint32 b = a + 1; b < n; b++) {
        double ex = layout.x[a] - layout.x[b], ey = layout.y[a] - layout.y[b];
        double d = std::max(std::hypot(ex, ey), 1e-4);
        // Named nodes push as hard as their names are near.
        double push = ideal * ideal / _distance(ex, ey, widths[a] + widths[b]);
        dx[a] += ex / d * push, dy[a] += ey / d * push;
        dx[b] -= ex / d * push, dy[b] -= ey / d * push;
      }
    }
    for (const MGraphEdge &edge : graph.edges) {
      if (edge.from == edge.to)
        continue;
      double ex = layout.x[edge.from] - layout.x[edge.to];
      double ey = layout.y[edge.from] - layout.y[edge.to];
      double d = std::max(std::hypot(ex, ey), 1e-4);
      double pull = d * d / ideal;
      dx[edge.from] -= ex / d * pull, dy[edge.from] -= ey / d * pull;
      dx[edge.to] += ex / d * pull, dy[edge.to] += ey / d * pull;
    }
    // A node near the middle of an edge it is no end of would sit under
    // that edge's label: it is pushed away from the middle, and the edge's
    // ends are pulled the other way as much.
    for (const MGraphEdge &edge : graph.edges) {
      if (edge.from == edge.to)
        continue;
      const double mx = (layout.x[edge.from] + layout.x[edge.to]) / 2;
      const double my = (layout.y[edge.from] + layout.y[edge.to]) / 2;
      for (guint32 c = 0; c < n; c++) {
        if (c == edge.from || c == edge.to)
          continue;
        double ex = layout.x[c] - mx, ey = layout.y[c] - my;
        double d = std::max(std::hypot(ex, ey), 1e-4);
        // A named node keeps its name, too, off the label.
        const double near = _distance(ex, ey, widths[c]);
        if (near >= _labelClearance * ideal)
          continue;
        double push = ideal * ideal / near;
        dx[c] += ex / d * push, dy[c] += ey / d * push;
        dx[edge.from] -= ex / d * push / 2, dy[edge.from] -= ey / d * push / 2;
        dx[edge.to] -= ex / d * push / 2, dy[edge.to] -= ey / d * push / 2;
      }
    }
    const double step = 0.1 * (1.0 - static_cast<double>(round) / _forceRounds);
    for (guint32 a = 0; a < n; a++) {
      double d = std::max(std::hypot(dx[a], dy[a]), 1e-9);
      double move = std::min(d, step);
      layout.x[a] += dx[a] / d * move;
      layout.y[a] += dy[a] / d * move;
    }
  }
  // Scaled back into the unit square.
  auto [minx, maxx] = std::minmax_element(layout.x.begin(), layout.x.end());
  auto [miny, maxy] = std::minmax_element(layout.y.begin(), layout.y.end());
  const double lx = *minx, ly = *miny;
  const double span = std::max({*maxx - lx, *maxy - ly, 1e-9});
  for (guint32 a = 0; a < n; a++) {
    layout.x[a] = (layout.x[a] - lx) / span;
    layout.y[a] = (layout.y[a] - ly) / span;
  }
  return layout;
}

// A matrix seen as a directed graph: one node per row and column, an edge
// i -> j for every cell that is not the semiring's zero, and the layout that
// places the nodes.  The window and the command line draw from this model,
// so both show the same edges with the same labels; it needs no toolkit.
//
// Nodes are numbered from 0 here and shown numbered from 1, as the grids
// number their rows and columns.
//
// Pointers and references are annotated as in model.matrix.h: (transfer
// full) the receiver owns it, (transfer none) the giver keeps it, (nullable)
// it may be none; a pointer without (nullable) must not be none.  A value
// returned by value is the caller's and holds no pointer into its
// arguments unless it says so.
#pragma once

#include "quorlane-plugin.h"

#include <glib.h>

#include <string>
#include <vector>

// One edge: from and to are node indices, label is the cell's text
// shortened as in the grids, text the cell's text bounded for a tooltip,
// changed whether the cell differs from the same cell of the previous
// matrix (the semiring's equals decides).
struct MGraphEdge {
  guint32 from = 0;
  guint32 to = 0;
  std::string label;
  std::string text;
  bool changed = false;
};

// The graph of one matrix under a caption.  Edges are ordered by row, then
// column.  names holds one entry per node when the matrix names some of its
// nodes ("" for a node without a name), and is empty when it names none, so
// that a graph without names is the graph it always was.
struct MGraph {
  std::string caption;
  guint32 size = 0;
  std::vector<MGraphEdge> edges;
  std::vector<std::string> names;
};

// Returns: (transfer none): the name of node (0-based) of graph, or "" when
// it has none; valid while graph lives.  This function can't fail.
const std::string &m_graph_node_name(const MGraph &graph, guint32 node);

// Returns: the text a node is shown by where there is room for the number
// and the name: "1 Aston", or "1" for a node without a name.  Numbered from
// 1.  This function can't fail.
std::string m_graph_node_text(const MGraph &graph, guint32 node);

// Node positions in the unit square, x and y from 0 to 1, one per node.
struct MGraphLayout {
  std::vector<double> x;
  std::vector<double> y;
};

// Which edges a picture leaves out, so that the graphs of a closure, which
// tend towards complete graphs, stay readable.  The default leaves nothing
// out; the window and the drawings start from M_GRAPH_READABLE.
struct MGraphFilter {
  // Loops whose cell holds the semiring's one and did not change from the
  // previous matrix: a closure puts the one on every diagonal cell, where it
  // says only "a node reaches itself".
  bool oneLoops = true;
  // When set, only the edges of this matrix's non-zero cells and the edges
  // that changed from the previous matrix are kept: what a step added or
  // changed stands out against the initial graph.  (transfer none)
  // (nullable): it must outlive the filter's use.
  const MMatrix *initial = nullptr;
};

// The filter the window and the drawings start with: loops that hold the
// one and did not change are left out, every other edge is kept.
constexpr MGraphFilter M_GRAPH_READABLE = {false, nullptr};

// The graph of matrix (transfer none) under caption, with the matrix's node
// names.  With a previous matrix (transfer none) (nullable), every edge
// whose cell the semiring finds different from the same cell of previous is
// marked changed.  Cells that filter leaves out make no edge.  Cell texts are
// made one at a time, shown with decimals where chosen (m_text_shown), and
// only their bounded forms are kept (the grid cells' and tooltips' text
// rules).
// Returns: the graph, which keeps nothing of the matrices.  This function
// can't fail.
MGraph m_graph_from_matrix(const MMatrix *matrix, const MMatrix *previous,
                           const std::string &caption, const MGraphFilter &filter = {},
                           bool decimals = false);

// Returns: size nodes evenly on a circle, node 0 at the top, clockwise.
// This function can't fail.
MGraphLayout m_graph_circle_layout(guint32 size);

// Size nodes placed by a force-directed rule on the edges of graph
// (attraction along edges, repulsion between all nodes, and a push of every
// node away from the middle of each edge it is not an end of, where that
// edge's label goes), started from the circle and run a fixed number of
// rounds, so equal graphs give equal layouts.  A named node is drawn with its
// name beside it, so it is taken as wider by the name's length: named nodes
// keep their names apart side by side, and away from the edges' labels.
// Returns: one position per node of graph.  This function can't fail.
MGraphLayout m_graph_force_layout(const MGraph &graph);

// Drawing a matrix's graph.  Where everything goes is decided once, in a
// GraphDrawing; cairo paints it on the screen and into PNG files, and the SVG
// writer (graph.svg.h) and the lesson page paint the same description, so a
// picture in a file looks like the one in the window.
//
// Pointers and references are annotated as in model.matrix.h: (transfer
// full) the receiver owns it, (transfer none) the giver keeps it, (nullable)
// it may be none; a pointer without (nullable) must not be none.  A value
// returned by value is the caller's and holds no pointer into its
// arguments unless it says so.
#pragma once

#include "model.graph.h"

#include <cairo.h>

#include <string>
#include <vector>

// A colour as cairo takes it, each part from 0 to 1; at first the program's
// default highlight colour, #ffaa88.
struct GraphColour {
  double red = 1.0;
  double green = 170.0 / 255.0;
  double blue = 136.0 / 255.0;
};

// Returns: the colour text (transfer none) (nullable) names, or fallback
// when text is none or names none.  A text is a colour name such as "red"
// or "light blue" (case and blanks do not matter) or a hexadecimal "#rgb",
// "#rrggbb", "#rrrgggbbb" or "#rrrrggggbbbb".  This function can't fail.
GraphColour graph_parse_colour(const char *text, GraphColour fallback);

// Returns: the highlight colour of changed cells and edges, for the grids,
// the graph window, the drawings and the handout alike: the colour text
// (transfer none) (nullable) names, or the program's default
// PROP_DEFAULT_HIGHLIGHT_COLOR when it names none.  This function can't
// fail.
GraphColour graph_highlight_colour_of(const char *text);

// Returns: graph_highlight_colour_of the matrix_highlight_color setting, for
// the callers that draw in the window's context.  Needs the settings read.
GraphColour graph_highlight_colour(void);

// Returns: colour as "#rrggbb", lower case, for a style sheet, a page or a
// Graphviz file: only "#" and hexadecimal digits, whatever text the colour
// was read from.  This function can't fail.
std::string graph_colour_hex(GraphColour colour);

// Where an edge's label sits once drawn, in the drawing's coordinates; the
// window finds the edge under the pointer with it.
struct GraphLabelBox {
  double x = 0, y = 0, width = 0, height = 0;
  size_t edge = 0; // index into MGraph::edges
};

// Where a node's name sits once drawn, in the drawing's coordinates; the
// window finds the node under the pointer with it.
struct GraphNameBox {
  double x = 0, y = 0, width = 0, height = 0;
  guint32 node = 0; // counted from 0
};

// What a drawing marks beside the edges: a path through the nodes (counted
// from 0), drawn as a broad dashed line along its edges, and a pivot node,
// drawn with a second ring.  Both are told apart from the change highlight
// by their shape as well as their colour, so that they survive print in
// grey.
struct GraphMarks {
  std::vector<guint32> path; // nodes, the first the path's start
  long pivot = -1;           // none when negative
};

// The colour of the path and the pivot's ring: a dark blue, away from the
// default highlight.
constexpr GraphColour GRAPH_PATH_COLOUR = {31.0 / 255.0, 79.0 / 255.0, 191.0 / 255.0};

// The size of one drawing with its caption, in the units of the surface.
constexpr double GRAPH_DRAWING_WIDTH = 360;
constexpr double GRAPH_DRAWING_HEIGHT = 380;

// How much larger than GRAPH_DRAWING_WIDTH by GRAPH_DRAWING_HEIGHT a graph
// of that many nodes is drawn at its natural size: 1 up to six nodes, more
// beyond, so that the labels of a larger graph find room.  This function
// can't fail.
double graph_natural_scale(guint32 nodes);

// A point and a cubic curve in a drawing's coordinates.
struct GraphPoint {
  double x = 0, y = 0;
};
struct GraphCurve {
  GraphPoint start, control1, control2, end;
};

// A rectangle given by its centre and its size.
struct GraphRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// One node as drawn: its circle, its number, and its name (the name as
// shown, cut with "…" where it is too wide; "" for a node without one) in
// a box with round ends beside it.
struct GraphDrawnNode {
  guint32 node = 0; // counted from 0
  GraphPoint centre;
  std::string number;
  std::string name;
  GraphRect nameBox;
  bool pivot = false;
};

// One line as drawn.  edge indexes MGraph::edges; reverse indexes the
// reverse edge when both are this one line with an arrow head at each end
// and one label (two-way roads of equal value), else it is -1.  The label
// sits in labelBox.
struct GraphDrawnEdge {
  size_t edge = 0;
  long reverse = -1;
  bool changed = false;
  bool loop = false;
  GraphCurve curve;
  std::string label;
  GraphRect labelBox;
};

// Everything one drawing shows, decided once and painted alike by cairo
// (the window, PNG) and by the SVG writer, and carried into the lesson
// page: the same places, sizes and marks everywhere.  Lines are listed in
// the order of the graph's edges.  Sizes of fonts and strokes are in the
// drawing's units, already multiplied by scale.
struct GraphDrawing {
  GraphRect area; // the whole drawing, caption included
  double scale = 1;
  double radius = 0; // of a node's circle
  std::vector<GraphDrawnNode> nodes;
  std::vector<GraphDrawnEdge> edges;
  // The marked path, one curve per step of it.
  std::vector<GraphCurve> path;
  std::string caption;
  GraphPoint captionAt;
  double labelFont = 0, nodeFont = 0, nameFont = 0, captionFont = 0;
};

// The drawing of graph with its nodes at layout (which holds graph.size
// positions) in the rectangle x, y, width, height: nodes as numbered
// circles, each edge as an arrow (a loop for a cell on the diagonal) with
// its label, and the caption centred below.  A node's name is placed in a
// box with round ends beside its circle, where it covers least of other
// nodes, loops, names and edges (away from the drawing's middle where there
// is room), cut with "…" when it is wider than a drawing shows.  An edge and
// its reverse with the same text, changed alike, are one line with an arrow
// head at each end and one label.  Labels are placed where they cover no
// node and no name.  Nodes, labels and lines grow with a rectangle larger
// than the natural size (up to two and a half times).  marks, when given,
// adds a path and a pivot (see GraphMarks); nodes outside the graph are
// passed over.  Texts are measured with cr's font machinery; cr is left as
// it was found.  This function can't fail.
GraphDrawing graph_describe(cairo_t *cr, const MGraph &graph, const MGraphLayout &layout, double x,
                            double y, double width, double height,
                            const GraphMarks *marks = nullptr);

// graph_describe measuring with a scratch surface of cairo's, for writers
// that paint no cairo surface.
GraphDrawing graph_describe_unpainted(const MGraph &graph, const MGraphLayout &layout, double x,
                                      double y, double width, double height,
                                      const GraphMarks *marks = nullptr);

// Whether text on colour is drawn white rather than black: the core's
// m_contrast_white_text_on for a GraphColour.  This function can't fail.
bool graph_white_text_on(GraphColour colour);

// The colour of text on colour: black or white by graph_white_text_on.
GraphColour graph_text_colour_on(GraphColour colour);

// Widths of a line as drawn: a changed edge is a double line (two dark
// strokes with a white gap), set apart from the dashed path by its shape,
// so that a change reads in grey and in print; beneath it a broad stroke in
// the highlight colour.
constexpr double GRAPH_LINE_WIDTH = 1.2;
constexpr double GRAPH_DOUBLE_LINE_WIDTH = 4.4;
constexpr double GRAPH_DOUBLE_GAP_WIDTH = 1.8;
constexpr double GRAPH_MARKER_WIDTH = 9;

// Paints drawing onto cr: changed lines' highlight beneath, lines and arrow
// heads, the path, nodes, names, labels (a changed edge's label box in
// highlight, its text black or white by graph_text_colour_on) and the
// caption.  Leaves cr's state as it found it.
void graph_paint(cairo_t *cr, const GraphDrawing &drawing, GraphColour highlight);

// graph_describe then graph_paint.  The label boxes are appended to boxes
// when it is given, one per edge (a merged pair's box twice, once for each
// edge), in the units of cr, and the names' boxes to names when it is given,
// one per named node.
void graph_draw(cairo_t *cr, const MGraph &graph, const MGraphLayout &layout, double x, double y,
                double width, double height, GraphColour highlight,
                std::vector<GraphLabelBox> *boxes = nullptr, const GraphMarks *marks = nullptr,
                std::vector<GraphNameBox> *names = nullptr);

// Drawing a matrix's graph with cairo, on the screen or into an SVG
// document: nodes, edges, labels and names placed so they do not overlap.
#include "graph.draw.h"

#include "model.contrast.h"
#include "prop.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr double _captionHeight = 30;
constexpr double _labelFontSize = 11;
constexpr double _nodeFontSize = 12;
constexpr double _captionFontSize = 14;
constexpr double _nameFontSize = 12;
// The widest a node's name is drawn; a longer name is cut with "…".
constexpr double _nameWidth = 110;
// The most that nodes, labels and lines grow in a large drawing.
constexpr double _largestScale = 2.5;
// How far an edge bows to its right, as a share of its length; an edge and
// its reverse thereby take different ways.
constexpr double _bend = 0.15;

struct Point {
  double x, y;
};

Point _along(Point from, Point to, double distance) {
  const double d = std::max(std::hypot(to.x - from.x, to.y - from.y), 1e-9);
  return {from.x + (to.x - from.x) / d * distance, from.y + (to.y - from.y) / d * distance};
}

void _set_font(cairo_t *cr, double size, bool bold) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Text centred on a point.
void _centred_text(cairo_t *cr, const std::string &text, Point at) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, at.x - extents.width / 2 - extents.x_bearing,
                at.y - extents.height / 2 - extents.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void _arrow_head(cairo_t *cr, Point tip, Point from, double length) {
  const double angle = std::atan2(tip.y - from.y, tip.x - from.x);
  cairo_move_to(cr, tip.x, tip.y);
  cairo_line_to(cr, tip.x - length * std::cos(angle - 0.4), tip.y - length * std::sin(angle - 0.4));
  cairo_line_to(cr, tip.x - length * std::cos(angle + 0.4), tip.y - length * std::sin(angle + 0.4));
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The path of one edge as a cubic curve, and where its label goes.
struct EdgePath {
  Point start, control1, control2, end;
  Point label;
  // For a loop, the unit direction away from its node: the label is pushed
  // that way by half its size, so that it never covers the loop.
  Point outward = {0, 0};
};

EdgePath _edge_path(Point from, Point to, Point centre, double radius, double bend) {
  EdgePath path;
  if (from.x == to.x && from.y == to.y) {
    // A loop on the outer side of the node, away from the drawing's centre.
    double out = std::atan2(from.y - centre.y, from.x - centre.x);
    if (std::hypot(from.y - centre.y, from.x - centre.x) < 1)
      out = -M_PI / 2;
    const double spread = 0.45, reach = 3.6 * radius;
    path.start = {from.x + radius * std::cos(out - spread),
                  from.y + radius * std::sin(out - spread)};
    path.end = {from.x + radius * std::cos(out + spread), from.y + radius * std::sin(out + spread)};
    path.control1 = {from.x + reach * std::cos(out - 2 * spread),
                     from.y + reach * std::sin(out - 2 * spread)};
    path.control2 = {from.x + reach * std::cos(out + 2 * spread),
                     from.y + reach * std::sin(out + 2 * spread)};
    path.label = {from.x + 2.3 * radius * std::cos(out), from.y + 2.3 * radius * std::sin(out)};
    path.outward = {std::cos(out), std::sin(out)};
    return path;
  }
  // A quadratic bow to the right of the direction of travel, written as a
  // cubic, cut back to the rims of the two nodes.
  const Point middle = {(from.x + to.x) / 2, (from.y + to.y) / 2};
  const Point bow = {middle.x - (to.y - from.y) * bend, middle.y + (to.x - from.x) * bend};
  path.start = _along(from, bow, radius);
  path.end = _along(to, bow, radius);
  path.control1 = {path.start.x + 2.0 / 3 * (bow.x - path.start.x),
                   path.start.y + 2.0 / 3 * (bow.y - path.start.y)};
  path.control2 = {path.end.x + 2.0 / 3 * (bow.x - path.end.x),
                   path.end.y + 2.0 / 3 * (bow.y - path.end.y)};
  path.label = {0.25 * from.x + 0.5 * bow.x + 0.25 * to.x,
                0.25 * from.y + 0.5 * bow.y + 0.25 * to.y};
  return path;
}

// The point at t (0 to 1) of the edge's curve.
Point _at(const EdgePath &path, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * path.start.x + b * path.control1.x + c * path.control2.x + d * path.end.x,
          a * path.start.y + b * path.control1.y + c * path.control2.y + d * path.end.y};
}

// A label's box, centred on its point.
struct Box {
  double x, y, width, height;
  // Whether the box comes within clearance of a circle.
  bool touches(Point centre, double radius, double clearance) const {
    const double nearestX = std::clamp(centre.x, x - width / 2, x + width / 2);
    const double nearestY = std::clamp(centre.y, y - height / 2, y + height / 2);
    return std::hypot(centre.x - nearestX, centre.y - nearestY) < radius + clearance;
  }
};

// How much of box other covers, as an area.
double _overlap(const Box &box, const Box &other) {
  const double wide = (box.width + other.width) / 2 - std::abs(box.x - other.x);
  const double high = (box.height + other.height) / 2 - std::abs(box.y - other.y);
  return wide > 0 && high > 0 ? wide * high : 0;
}

// The area two boxes have in common.
double _common(const Box &box, const Box &other) {
  const double wide = std::min(box.x + box.width / 2, other.x + other.width / 2) -
                      std::max(box.x - box.width / 2, other.x - other.width / 2);
  const double high = std::min(box.y + box.height / 2, other.y + other.height / 2) -
                      std::max(box.y - box.height / 2, other.y - other.height / 2);
  return wide > 0 && high > 0 ? wide * high : 0;
}

// Where on its edge a label goes: of a few places along the curve, from
// the middle outwards, the first where it covers no node, no node's name
// (the boxes in names) and no label placed before; failing that, the place
// clear of nodes where it covers the least of names, then of other labels;
// failing that, the middle.  A loop's label stays outside its loop.
Point _label_place(const EdgePath &path, double width, double height,
                   const std::vector<Point> &nodes, double radius, const std::vector<Box> &names,
                   const std::vector<Box> &placed) {
  if (path.outward.x != 0 || path.outward.y != 0) {
    const double push =
        std::abs(path.outward.x) * width / 2 + std::abs(path.outward.y) * height / 2;
    return {path.label.x + path.outward.x * push, path.label.y + path.outward.y * push};
  }
  Point best = _at(path, 0.5);
  double bestCovered = -1;
  for (int k = 0; k <= 16; k++) {
    // 0.5, 0.46, 0.54, 0.42, 0.58, ... 0.18, 0.82.
    const double t = 0.5 + (k % 2 == 0 ? 1 : -1) * 0.04 * ((k + 1) / 2);
    const Point at = _at(path, t);
    const Box box = {at.x, at.y, width, height};
    bool onNode = false;
    for (const Point &node : nodes)
      onNode = onNode || box.touches(node, radius, 2);
    if (onNode)
      continue;
    // Labels keep a gap of about half their height, so that each stays
    // readable as the label of its own line where lines cross.
    const Box spaced = {at.x, at.y, width + height / 2, height * 1.5};
    double covered = 0;
    for (const Box &other : placed)
      covered += _overlap(spaced, other);
    // A node's name belongs to the node, with the same clearance; a place
    // on a name is taken only where every place clear of nodes is on one.
    for (const Box &name : names)
      covered += 1e6 * _common(box, {name.x, name.y, name.width + 4, name.height + 4});
    if (covered == 0)
      return at;
    if (bestCovered < 0 || covered < bestCovered) {
      best = at;
      bestCovered = covered;
    }
  }
  return best;
}

// Where an edge's label is drawn, and its size.
struct LabelPlace {
  size_t edge = 0;
  Point at;
  double width = 0, height = 0;
};

// The size of an edge's label box.
Point _label_size(cairo_t *cr, const MGraphEdge &edge, double scale) {
  _set_font(cr, _labelFontSize * scale, false);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, edge.label.c_str(), &extents);
  return {extents.x_advance + 6 * scale, (_labelFontSize + 4) * scale};
}

// Finds the place of an edge's label where it covers no node and no name
// (see _label_place) and adds its box to placed.
LabelPlace _place_label(cairo_t *cr, const MGraphEdge &edge, const EdgePath &path, double scale,
                        const std::vector<Point> &nodes, double radius,
                        const std::vector<Box> &names, std::vector<Box> &placed, size_t index) {
  const Point size = _label_size(cr, edge, scale);
  const double width = size.x, height = size.y;
  const Point at = _label_place(path, width, height, nodes, radius, names, placed);
  placed.push_back({at.x, at.y, width, height});
  return {index, at, width, height};
}

// A node's name as drawn: the name, cut with "…" where it is wider than a
// drawing gives a name.  The font is the name's.
std::string _shown_name(cairo_t *cr, const std::string &name, double scale) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, name.c_str(), &extents);
  if (extents.x_advance <= _nameWidth * scale)
    return name;
  std::string shown;
  for (glong keep = g_utf8_strlen(name.c_str(), -1) - 1; keep >= 1; keep--) {
    // The first keep characters, without the blank a cut may end on.
    const char *end = g_utf8_offset_to_pointer(name.c_str(), keep);
    std::string head(name.c_str(), end);
    while (!head.empty() && head.back() == ' ')
      head.pop_back();
    shown = head + "\u2026";
    cairo_text_extents(cr, shown.c_str(), &extents);
    if (extents.x_advance <= _nameWidth * scale)
      break;
  }
  return shown;
}

// Where a node's name is drawn: its text and its box.
struct NamePlace {
  guint32 node = 0;
  std::string text;
  Box box = {0, 0, 0, 0};
};

// What a name's box must keep clear of, and what it should.
struct NameObstacles {
  const std::vector<Point> &nodes;
  double radius;
  // Loops with their labels, and the names placed before.
  std::vector<Box> boxes;
  // The curves of the edges drawn, which a name would hide.
  const std::vector<EdgePath> &paths;
  std::vector<size_t> drawn;
  // The drawing's rectangle less its caption.
  Box area;
};

// How badly a name's box placed there sits: first how much it covers other
// nodes, loops, names or the outside of the drawing, then how many edges it
// hides.
std::pair<double, int> _name_cost(const Box &box, guint32 node, const NameObstacles &around) {
  double covered = 0;
  for (guint32 i = 0; i < around.nodes.size(); i++)
    if (i != node && box.touches(around.nodes[i], around.radius, 2))
      covered += box.width * box.height;
  for (const Box &other : around.boxes)
    covered += _common(box, other);
  covered += box.width * box.height - _common(box, around.area);
  // In whole square units, so that rounding never decides between places
  // that cover nothing.
  covered = std::round(covered);
  int hidden = 0;
  for (size_t e : around.drawn) {
    for (int k = 0; k <= 20; k++) {
      const Point at = _at(around.paths[e], k / 20.0);
      if (std::abs(at.x - box.x) < box.width / 2 && std::abs(at.y - box.y) < box.height / 2) {
        hidden++;
        break;
      }
    }
  }
  return {covered, hidden};
}

// The box of a name width by height next to the node at centre, in
// direction (a unit vector), as near as gap from the node's rim allows.
Box _name_box(Point centre, Point direction, double width, double height, double radius,
              double gap) {
  double near = 0, far = radius + gap + std::hypot(width / 2, height / 2);
  for (int k = 0; k < 30; k++) {
    const double middle = (near + far) / 2;
    const Box box = {centre.x + direction.x * middle, centre.y + direction.y * middle, width,
                     height};
    (box.touches(centre, radius, gap) ? near : far) = middle;
  }
  return {centre.x + direction.x * far, centre.y + direction.y * far, width, height};
}

// Places the name of every named node next to it: of eight directions,
// from the one pointing away from the drawing's middle (where the ring of
// nodes has room) round to the one pointing at it, the first where the box
// covers least (see _name_cost).  Each name placed is an obstacle for the
// next.
std::vector<NamePlace> _place_names(cairo_t *cr, const MGraph &graph, NameObstacles &around,
                                    Point middle, double scale, long pivot) {
  std::vector<NamePlace> places;
  _set_font(cr, _nameFontSize * scale, false);
  for (guint32 i = 0; i < around.nodes.size(); i++) {
    const std::string &name = m_graph_node_name(graph, i);
    if (name.empty())
      continue;
    NamePlace place;
    place.node = i;
    place.text = _shown_name(cr, name, scale);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, place.text.c_str(), &extents);
    // At least twice as wide as high, so that a short name never looks
    // like a node of its own.
    const double height = (_nameFontSize + 6) * scale;
    const double width = std::max(extents.x_advance + 10 * scale, 2 * height);
    const Point at = around.nodes[i];
    // The pivot's second ring stays free.
    const double gap = (pivot == static_cast<long>(i) ? 7 : 2) * scale;
    double out = std::atan2(at.y - middle.y, at.x - middle.x);
    if (std::hypot(at.x - middle.x, at.y - middle.y) < 1)
      out = M_PI / 2; // a node in the middle: its name below it
    std::pair<double, int> best = {-1, 0};
    for (int k = 0; k < 8; k++) {
      // out, then a quarter turn each way, growing.
      const double turn = (k % 2 == 0 ? 1 : -1) * M_PI / 4 * ((k + 1) / 2);
      // The nearest of the eight compass directions, so that a name stands
      // straight above, below or beside its node, or at a corner.
      const double angle = std::round((out + turn) / (M_PI / 4)) * (M_PI / 4);
      const Box box =
          _name_box(at, {std::cos(angle), std::sin(angle)}, width, height, around.radius, gap);
      const std::pair<double, int> cost = _name_cost(box, i, around);
      if (best.first < 0 || cost < best) {
        best = cost;
        place.box = box;
      }
    }
    around.boxes.push_back(place.box);
    places.push_back(place);
  }
  return places;
}

// The names of a graph's nodes placed beside them (see _place_names),
// around the loops and edges that drawn says are drawn, inside area; none
// for a graph without names.
template <typename Drawn>
std::vector<NamePlace> _names_of(cairo_t *cr, const MGraph &graph, const std::vector<Point> &nodes,
                                 double radius, const std::vector<EdgePath> &paths,
                                 const Drawn &drawn, Box area, Point middle, double scale,
                                 long pivot) {
  if (graph.names.empty())
    return {};
  NameObstacles around{nodes, radius, {}, paths, {}, area};
  for (size_t e = 0; e < graph.edges.size(); e++) {
    if (!drawn(e))
      continue;
    const MGraphEdge &edge = graph.edges[e];
    if (edge.from != edge.to) {
      around.drawn.push_back(e);
      continue;
    }
    // A loop, and its label where _label_place puts it.
    const EdgePath &path = paths[e];
    const double left = std::min({path.start.x, path.control1.x, path.control2.x, path.end.x});
    const double right = std::max({path.start.x, path.control1.x, path.control2.x, path.end.x});
    const double top = std::min({path.start.y, path.control1.y, path.control2.y, path.end.y});
    const double bottom = std::max({path.start.y, path.control1.y, path.control2.y, path.end.y});
    around.boxes.push_back({(left + right) / 2, (top + bottom) / 2, right - left, bottom - top});
    const Point size = _label_size(cr, edge, scale);
    const Point at = _label_place(path, size.x, size.y, nodes, radius, {}, {});
    around.boxes.push_back({at.x, at.y, size.x, size.y});
  }
  return _place_names(cr, graph, around, middle, scale, pivot);
}

} // namespace

// Pango's parser is the one GTK's colour parser uses, so the drawings accept
// exactly the colours the window does.
GraphColour graph_parse_colour(const char *text, GraphColour fallback) {
  PangoColor colour;
  if (text == nullptr || !pango_color_parse(&colour, text))
    return fallback;
  return {colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0};
}

GraphColour graph_highlight_colour_of(const char *text) {
  return graph_parse_colour(text, graph_parse_colour(PROP_DEFAULT_HIGHLIGHT_COLOR, GraphColour{}));
}

GraphColour graph_highlight_colour(void) {
  return graph_highlight_colour_of(prop_get_matrix_highlight_color());
}

std::string graph_colour_hex(GraphColour colour) {
  const auto part = [](double value) {
    return static_cast<unsigned>(std::lround(CLAMP(value, 0.0, 1.0) * 255));
  };
  char hex[8];
  g_snprintf(hex, sizeof hex, "#%02x%02x%02x", part(colour.red), part(colour.green),
             part(colour.blue));
  return hex;
}

namespace {

// For every edge, the index of its reverse edge when the two are drawn as
// one line with an arrow head at each end: both ways hold the same text and
// are changed alike, as on a map of two-way roads.  -1 for an edge drawn on
// its own.  A closure tends towards a complete graph, so this halves the
// lines and labels of such maps.
std::vector<long> _merged_pairs(const MGraph &graph) {
  std::map<std::pair<guint32, guint32>, size_t> index;
  for (size_t e = 0; e < graph.edges.size(); e++)
    index[{graph.edges[e].from, graph.edges[e].to}] = e;
  std::vector<long> partner(graph.edges.size(), -1);
  for (size_t e = 0; e < graph.edges.size(); e++) {
    const MGraphEdge &edge = graph.edges[e];
    if (edge.from >= edge.to)
      continue;
    auto reverse = index.find({edge.to, edge.from});
    if (reverse == index.end())
      continue;
    const MGraphEdge &back = graph.edges[reverse->second];
    if (back.text == edge.text && back.changed == edge.changed) {
      partner[e] = static_cast<long>(reverse->second);
      partner[reverse->second] = static_cast<long>(e);
    }
  }
  return partner;
}

} // namespace

double graph_natural_scale(guint32 nodes) {
  return nodes > 6 ? 1 + 0.15 * (nodes - 6) : 1;
}

namespace {

GraphCurve _curve_of(const EdgePath &path) {
  return {{path.start.x, path.start.y},
          {path.control1.x, path.control1.y},
          {path.control2.x, path.control2.y},
          {path.end.x, path.end.y}};
}

void _stroke_curve(cairo_t *cr, const GraphCurve &curve) {
  cairo_new_path(cr);
  cairo_move_to(cr, curve.start.x, curve.start.y);
  cairo_curve_to(cr, curve.control1.x, curve.control1.y, curve.control2.x, curve.control2.y,
                 curve.end.x, curve.end.y);
  cairo_stroke(cr);
}

void _set_colour(cairo_t *cr, GraphColour colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

// Draws a node's name in a box with round ends, set apart from the edges'
// square label boxes by its shape.
void _paint_name(cairo_t *cr, const GraphDrawnNode &node, const GraphDrawing &drawing) {
  const GraphRect &box = node.nameBox;
  const double round = box.height / 2;
  const double left = box.x - box.width / 2, right = box.x + box.width / 2;
  const double top = box.y - box.height / 2, bottom = box.y + box.height / 2;
  cairo_new_path(cr);
  cairo_arc(cr, left + round, top + round, round, M_PI / 2, 3 * M_PI / 2);
  cairo_arc(cr, right - round, top + round, round, 3 * M_PI / 2, M_PI / 2);
  cairo_line_to(cr, left + round, bottom);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1 * drawing.scale);
  cairo_stroke(cr);
  _set_font(cr, drawing.nameFont, false);
  _centred_text(cr, node.name, {box.x, box.y});
}

// Draws an edge's label in its box: a changed edge's box in highlight, its
// text in the colour that reads on it.
void _paint_label(cairo_t *cr, const GraphDrawnEdge &edge, const GraphDrawing &drawing,
                  GraphColour highlight) {
  const GraphRect &box = edge.labelBox;
  _set_font(cr, drawing.labelFont, false);
  cairo_new_path(cr);
  cairo_rectangle(cr, box.x - box.width / 2, box.y - box.height / 2, box.width, box.height);
  if (edge.changed)
    _set_colour(cr, highlight);
  else
    cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  _set_colour(cr, edge.changed ? graph_text_colour_on(highlight) : GraphColour{0, 0, 0});
  _centred_text(cr, edge.label, {box.x, box.y});
}

} // namespace

bool graph_white_text_on(GraphColour colour) {
  return m_contrast_white_text_on(colour.red, colour.green, colour.blue);
}

GraphColour graph_text_colour_on(GraphColour colour) {
  return graph_white_text_on(colour) ? GraphColour{1, 1, 1} : GraphColour{0, 0, 0};
}

GraphDrawing graph_describe(cairo_t *cr, const MGraph &graph, const MGraphLayout &layout, double x,
                            double y, double width, double height, const GraphMarks *marks) {
  cairo_save(cr);
  GraphDrawing drawing;
  drawing.area = {x + width / 2, y + height / 2, width, height};
  // Nodes, labels and lines grow with the drawing beyond its natural size,
  // so that a large window or a projector shows them larger, not only
  // further apart.
  const double natural = graph_natural_scale(graph.size);
  const double scale = std::clamp(
      std::min(width / (GRAPH_DRAWING_WIDTH * natural), height / (GRAPH_DRAWING_HEIGHT * natural)),
      1.0, _largestScale);
  drawing.scale = scale;
  drawing.labelFont = _labelFontSize * scale;
  drawing.nodeFont = _nodeFontSize * scale;
  drawing.nameFont = _nameFontSize * scale;
  drawing.captionFont = _captionFontSize * scale;
  const double area = std::max(height - _captionHeight * scale, 1.0);
  // Smaller nodes for many of them; the margin leaves room for loops.
  const double radius = (graph.size > 12 ? 9 : 13) * scale;
  drawing.radius = radius;
  const double margin = 4.2 * radius;
  const Point centre = {x + width / 2, y + area / 2};
  std::vector<Point> nodes;
  const guint32 placed = std::min<guint32>(graph.size, layout.x.size());
  const double span = std::max(std::min(width, area) - 2 * margin, 0.0);
  for (guint32 i = 0; i < placed; i++)
    nodes.push_back({centre.x + (layout.x[i] - 0.5) * span, centre.y + (layout.y[i] - 0.5) * span});

  const std::vector<long> partner = _merged_pairs(graph);
  // An edge is drawn unless it is the second of a merged pair, or one of
  // its nodes has no place.
  auto drawn = [&](size_t e) {
    const MGraphEdge &edge = graph.edges[e];
    return edge.from < placed && edge.to < placed && (partner[e] < 0 || edge.from < edge.to);
  };
  std::vector<EdgePath> paths;
  for (size_t e = 0; e < graph.edges.size(); e++) {
    const MGraphEdge &edge = graph.edges[e];
    paths.push_back(drawn(e) ? _edge_path(nodes[edge.from], nodes[edge.to], centre, radius,
                                          partner[e] >= 0 ? 0 : _bend)
                             : EdgePath{});
  }
  const long pivot = marks != nullptr ? marks->pivot : -1;
  const std::vector<NamePlace> names =
      _names_of(cr, graph, nodes, radius, paths, drawn, {x + width / 2, y + area / 2, width, area},
                centre, scale, pivot);
  std::vector<Box> named;
  for (const NamePlace &name : names)
    named.push_back(name.box);
  for (guint32 i = 0; i < placed; i++)
    drawing.nodes.push_back({i,
                             {nodes[i].x, nodes[i].y},
                             std::to_string(i + 1),
                             "",
                             {},
                             pivot == static_cast<long>(i)});
  for (const NamePlace &name : names) {
    drawing.nodes[name.node].name = name.text;
    drawing.nodes[name.node].nameBox = {name.box.x, name.box.y, name.box.width, name.box.height};
  }
  // Labels are placed where they cover no node; changed edges are placed
  // first, so that theirs get the best places.  Lines stay in the order of
  // the edges, so that a reader of the drawing finds each edge's label in
  // its turn.
  std::vector<Box> labels;
  std::vector<LabelPlace> places;
  for (int changed = 1; changed >= 0; changed--)
    for (size_t e = 0; e < graph.edges.size(); e++)
      if (graph.edges[e].changed == (changed != 0) && drawn(e))
        places.push_back(
            _place_label(cr, graph.edges[e], paths[e], scale, nodes, radius, named, labels, e));
  std::sort(places.begin(), places.end(),
            [](const LabelPlace &a, const LabelPlace &b) { return a.edge < b.edge; });
  for (const LabelPlace &place : places) {
    const MGraphEdge &edge = graph.edges[place.edge];
    drawing.edges.push_back({place.edge,
                             partner[place.edge],
                             edge.changed,
                             edge.from == edge.to,
                             _curve_of(paths[place.edge]),
                             edge.label,
                             {place.at.x, place.at.y, place.width, place.height}});
  }
  // The marked path follows the same curve as each edge's own line
  // (straight for a merged pair).
  if (marks != nullptr && marks->path.size() > 1) {
    std::map<std::pair<guint32, guint32>, size_t> index;
    for (size_t e = 0; e < graph.edges.size(); e++)
      index[{graph.edges[e].from, graph.edges[e].to}] = e;
    for (size_t k = 0; k + 1 < marks->path.size(); k++) {
      const guint32 from = marks->path[k], to = marks->path[k + 1];
      if (from >= placed || to >= placed || from == to)
        continue;
      auto found = index.find({from, to});
      const bool straight = found != index.end() && partner[found->second] >= 0;
      drawing.path.push_back(
          _curve_of(_edge_path(nodes[from], nodes[to], centre, radius, straight ? 0 : _bend)));
    }
  }
  drawing.caption = graph.caption;
  drawing.captionAt = {x + width / 2, y + height - _captionHeight * scale / 2};
  cairo_restore(cr);
  return drawing;
}

GraphDrawing graph_describe_unpainted(const MGraph &graph, const MGraphLayout &layout, double x,
                                      double y, double width, double height,
                                      const GraphMarks *marks) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t *cr = cairo_create(surface);
  GraphDrawing drawing = graph_describe(cr, graph, layout, x, y, width, height, marks);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return drawing;
}

void graph_paint(cairo_t *cr, const GraphDrawing &drawing, GraphColour highlight) {
  cairo_save(cr);
  const double scale = drawing.scale;
  // Changed edges first get a broad stroke in the highlight colour, like a
  // marker pen, beneath their double line.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const GraphDrawnEdge &edge : drawing.edges) {
    if (!edge.changed)
      continue;
    _set_colour(cr, highlight);
    cairo_set_line_width(cr, GRAPH_MARKER_WIDTH * scale);
    _stroke_curve(cr, edge.curve);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (const GraphDrawnEdge &edge : drawing.edges) {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, (edge.changed ? GRAPH_DOUBLE_LINE_WIDTH : GRAPH_LINE_WIDTH) * scale);
    _stroke_curve(cr, edge.curve);
    if (edge.changed) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, GRAPH_DOUBLE_GAP_WIDTH * scale);
      _stroke_curve(cr, edge.curve);
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    }
    const Point start = {edge.curve.start.x, edge.curve.start.y};
    const Point end = {edge.curve.end.x, edge.curve.end.y};
    _arrow_head(cr, end, {edge.curve.control2.x, edge.curve.control2.y}, 9 * scale);
    if (edge.reverse >= 0)
      _arrow_head(cr, start, {edge.curve.control1.x, edge.curve.control1.y}, 9 * scale);
  }
  // The marked path: a broad dashed line over each of its edges.
  if (!drawing.path.empty()) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double dash[] = {8 * scale, 5 * scale};
    cairo_set_dash(cr, dash, 2, 0);
    _set_colour(cr, GRAPH_PATH_COLOUR);
    cairo_set_line_width(cr, 4 * scale);
    for (const GraphCurve &curve : drawing.path)
      _stroke_curve(cr, curve);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  for (const GraphDrawnNode &node : drawing.nodes) {
    cairo_new_path(cr);
    cairo_arc(cr, node.centre.x, node.centre.y, drawing.radius, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.5 * scale);
    cairo_stroke(cr);
    if (node.pivot) {
      // The pivot: a second, outer ring in the path's colour.
      cairo_new_path(cr);
      cairo_arc(cr, node.centre.x, node.centre.y, drawing.radius + 4 * scale, 0, 2 * M_PI);
      _set_colour(cr, GRAPH_PATH_COLOUR);
      cairo_set_line_width(cr, 2.5 * scale);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
    }
    _set_font(cr, drawing.nodeFont, true);
    _centred_text(cr, node.number, {node.centre.x, node.centre.y});
  }
  for (const GraphDrawnNode &node : drawing.nodes)
    if (!node.name.empty())
      _paint_name(cr, node, drawing);
  for (const GraphDrawnEdge &edge : drawing.edges)
    _paint_label(cr, edge, drawing, highlight);
  cairo_set_source_rgb(cr, 0, 0, 0);
  _set_font(cr, drawing.captionFont, false);
  _centred_text(cr, drawing.caption, {drawing.captionAt.x, drawing.captionAt.y});
  cairo_restore(cr);
}

void graph_draw(cairo_t *cr, const MGraph &graph, const MGraphLayout &layout, double x, double y,
                double width, double height, GraphColour highlight,
                std::vector<GraphLabelBox> *boxes, const GraphMarks *marks,
                std::vector<GraphNameBox> *nameBoxes) {
  const GraphDrawing drawing = graph_describe(cr, graph, layout, x, y, width, height, marks);
  graph_paint(cr, drawing, highlight);
  if (nameBoxes != nullptr)
    for (const GraphDrawnNode &node : drawing.nodes)
      if (!node.name.empty())
        nameBoxes->push_back({node.nameBox.x - node.nameBox.width / 2,
                              node.nameBox.y - node.nameBox.height / 2, node.nameBox.width,
                              node.nameBox.height, node.node});
  if (boxes == nullptr)
    return;
  for (const GraphDrawnEdge &edge : drawing.edges) {
    const GraphRect &r = edge.labelBox;
    const GraphLabelBox box = {r.x - r.width / 2, r.y - r.height / 2, r.width, r.height, edge.edge};
    boxes->push_back(box);
    if (edge.reverse >= 0) {
      GraphLabelBox reverse = box;
      reverse.edge = static_cast<size_t>(edge.reverse);
      boxes->push_back(reverse);
    }
  }
}

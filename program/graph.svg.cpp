// The SVG writer of a graph drawing: text, title, description and lines.
#include "graph.svg.h"

#include "model.text.h"
#include "prop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace {

// A number as SVG and JSON take it: the C locale's decimal point, two
// places at most, whatever the user's locale.
std::string _number(double value) {
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  // g_ascii_formatd always writes '.' as the decimal point, whatever the locale. Values nearer
  // zero than 0.005 are clamped first, so -0.004 becomes "0" rather than "-0".
  g_ascii_formatd(text, sizeof text, "%.2f", std::abs(value) < 0.005 ? 0.0 : value);
  std::string result = text;
  // 12.50 as 12.5 and 12.00 as 12: the same number, shorter.
  while (result.back() == '0')
    result.pop_back();
  // "%.2f" always writes a decimal point, so the zero-stripping loop stops at it and never eats
  // integer digits. For example, "100.00" becomes "100." and then "100", and "0.00" becomes "0".
  if (result.back() == '.')
    result.pop_back();
  return result;
}

// Text for an element's content or an attribute's value.
std::string _escaped(const std::string &text) {
  // g_markup_escape_text escapes markup characters and quotes, so the result fits both element
  // content and a double-quoted attribute. The copy it returns is freed with g_free once taken
  // into the std::string.
  char *escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// A single cubic Bézier segment: move to start, then curve through both control points to end.
std::string _curve(const GraphCurve &curve) {
  return "M " + _number(curve.start.x) + " " + _number(curve.start.y) + " C " +
         _number(curve.control1.x) + " " + _number(curve.control1.y) + " " +
         _number(curve.control2.x) + " " + _number(curve.control2.y) + " " + _number(curve.end.x) +
         " " + _number(curve.end.y);
}

// An arrow head at tip, pointing away from from, as graph_paint draws it.
std::string _arrow(GraphPoint tip, GraphPoint from, double length) {
  // The end tangent of a cubic runs from its neighbouring control point to the tip, so the head
  // follows the curve's last direction. Its two base corners sit length back from tip, turned 0.4
  // radians either side. Z closes them into a filled triangle.
  const double angle = std::atan2(tip.y - from.y, tip.x - from.x);
  return "M " + _number(tip.x) + " " + _number(tip.y) + " L " +
         _number(tip.x - length * std::cos(angle - 0.4)) + " " +
         _number(tip.y - length * std::sin(angle - 0.4)) + " L " +
         _number(tip.x - length * std::cos(angle + 0.4)) + " " +
         _number(tip.y - length * std::sin(angle + 0.4)) + " Z";
}

void _stroke(std::string &svg, const GraphCurve &curve, const std::string &colour, double width,
             const char *extra = "") {
  // extra is appended as it stands, so it must begin with a space, as the dash and linecap strings
  // do.
  svg += "<path d=\"" + _curve(curve) + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"" + _number(width) + "\"" + extra + "/>\n";
}

void _text(std::string &svg, const std::string &text, GraphPoint at, double size,
           const std::string &colour, bool bold = false) {
  // With text-anchor middle and dominant-baseline central, the text is centred on at, so callers
  // pass the centre of a node or box.
  svg += "<text x=\"" + _number(at.x) + "\" y=\"" + _number(at.y) +
         "\" font-family=\"sans-serif\" font-size=\"" + _number(size) + "\"" +
         (bold ? " font-weight=\"bold\"" : "") +
         " text-anchor=\"middle\" dominant-baseline=\"central\" fill=\"" + colour + "\">" +
         _escaped(text) + "</text>\n";
}

std::string _rect(const GraphRect &box, double round) {
  // GraphRect holds a centre, and SVG wants the top-left corner. For example, x 50, y 20, width
  // 40, height 10 gives x="30" y="15".
  return "x=\"" + _number(box.x - box.width / 2) + "\" y=\"" + _number(box.y - box.height / 2) +
         "\" width=\"" + _number(box.width) + "\" height=\"" + _number(box.height) + "\"" +
         (round > 0 ? " rx=\"" + _number(round) + "\"" : "");
}

const char *const _lineColour = "#333333";

} // namespace

const char *graph_change_legend(void) {
  return _T("A changed edge is drawn as a double line.");
}

std::string graph_svg_description(const MGraph &graph, const GraphDrawing &drawing) {
  std::string nodes;
  for (guint32 node = 0; node < graph.size; node++)
    nodes += (node > 0 ? ", " : "") + m_graph_node_text(graph, node);
  std::string edges;
  bool changed = false;
  // line.edge indexes graph.edges, so each drawn edge names its record there.
  for (const GraphDrawnEdge &line : drawing.edges) {
    const MGraphEdge &edge = graph.edges[line.edge];
    // A two-way road is one line, and one entry.
    edges += (edges.empty() ? "" : "; ") + m_graph_node_text(graph, edge.from) +
             (line.reverse >= 0 ? " \u2194 " : " \u2192 ") + m_graph_node_text(graph, edge.to) +
             ": " + edge.label;
    if (edge.changed)
      edges += std::string(" (") + _T("changed") + ")";
    changed = changed || edge.changed;
  }
  // With no drawn edges the sentence reads "Edges: none.". The legend is added once, and only if
  // some edge changed.
  std::string text = std::string(_T("Nodes:")) + " " + nodes + ". " + _T("Edges:") + " " +
                     (edges.empty() ? std::string(_T("none")) : edges) + ".";
  if (changed)
    text += std::string(" ") + graph_change_legend();
  return text;
}

void graph_svg_append(std::string &svg, const MGraph &graph, const GraphDrawing &drawing,
                      GraphColour highlight) {
  // Every stroke width, arrow length and dash is multiplied by scale, so the drawing keeps its
  // proportions at any size.
  const double scale = drawing.scale;
  svg += "<g>\n<title>" + _escaped(drawing.caption) + "</title>\n<desc>" +
         _escaped(graph_svg_description(graph, drawing)) + "</desc>\n";
  const std::string marker = graph_colour_hex(highlight);
  // Later SVG elements paint over earlier ones. The highlight strokes come first so the lines lie
  // on top of them.
  for (const GraphDrawnEdge &edge : drawing.edges)
    if (edge.changed)
      _stroke(svg, edge.curve, marker, GRAPH_MARKER_WIDTH * scale, " stroke-linecap=\"round\"");
  for (const GraphDrawnEdge &edge : drawing.edges) {
    _stroke(svg, edge.curve, _lineColour,
            (edge.changed ? GRAPH_DOUBLE_LINE_WIDTH : GRAPH_LINE_WIDTH) * scale);
    // A white stroke over the dark one, along the same curve, leaves the dark visible only where
    // it is wider: the changed edge's double line.
    if (edge.changed)
      _stroke(svg, edge.curve, "#ffffff", GRAPH_DOUBLE_GAP_WIDTH * scale);
    svg += "<path d=\"" + _arrow(edge.curve.end, edge.curve.control2, 9 * scale) + "\" fill=\"" +
           _lineColour + "\"/>\n";
    // A two-way edge also gets a head at its start, aimed along control1 to start.
    if (edge.reverse >= 0)
      svg += "<path d=\"" + _arrow(edge.curve.start, edge.curve.control1, 9 * scale) +
             "\" fill=\"" + _lineColour + "\"/>\n";
  }
  // Built once for all path curves: dashes of 8 and gaps of 5, times scale.
  const std::string dash = " stroke-linecap=\"round\" stroke-dasharray=\"" + _number(8 * scale) +
                           " " + _number(5 * scale) + "\"";
  for (const GraphCurve &curve : drawing.path)
    _stroke(svg, curve, graph_colour_hex(GRAPH_PATH_COLOUR), 4 * scale, dash.c_str());
  // Nodes come after lines and path, so their white-filled circles cover the line ends.
  // drawing.radius is used as given, not multiplied by scale.
  for (const GraphDrawnNode &node : drawing.nodes) {
    svg += "<circle cx=\"" + _number(node.centre.x) + "\" cy=\"" + _number(node.centre.y) +
           "\" r=\"" + _number(drawing.radius) + "\" fill=\"#ffffff\" stroke=\"#000000\" " +
           "stroke-width=\"" + _number(1.5 * scale) + "\"/>\n";
    if (node.pivot)
      svg += "<circle cx=\"" + _number(node.centre.x) + "\" cy=\"" + _number(node.centre.y) +
             "\" r=\"" + _number(drawing.radius + 4 * scale) + "\" fill=\"none\" stroke=\"" +
             graph_colour_hex(GRAPH_PATH_COLOUR) + "\" stroke-width=\"" + _number(2.5 * scale) +
             "\"/>\n";
    _text(svg, node.number, node.centre, drawing.nodeFont, "#000000", true);
  }
  // Names are drawn in a second pass after every node, so no later circle covers a name box.
  for (const GraphDrawnNode &node : drawing.nodes) {
    if (node.name.empty())
      continue;
    // A corner radius of half the height rounds the box's short ends fully.
    svg += "<rect " + _rect(node.nameBox, node.nameBox.height / 2) +
           " fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"" + _number(scale) + "\"/>\n";
    _text(svg, node.name, {node.nameBox.x, node.nameBox.y}, drawing.nameFont, "#000000");
  }
  for (const GraphDrawnEdge &edge : drawing.edges) {
    // A changed edge's label box takes the highlight colour, and its text takes
    // graph_text_colour_on(highlight) so it stays readable on it.
    svg += "<rect " + _rect(edge.labelBox, 0) + " fill=\"" +
           (edge.changed ? marker : std::string("#ffffff")) +
           "\" stroke=\"#999999\" stroke-width=\"0.8\"/>\n";
    _text(svg, edge.label, {edge.labelBox.x, edge.labelBox.y}, drawing.labelFont,
          edge.changed ? graph_colour_hex(graph_text_colour_on(highlight)) : "#000000");
  }
  _text(svg, drawing.caption, drawing.captionAt, drawing.captionFont, "#000000");
  svg += "</g>\n";
}

std::string graph_svg(const std::vector<MGraph> &graphs, GraphColour highlight) {
  // Zero or one graph gives one column; more give two. Rows are half the count rounded up, at
  // least one. For example, 3 graphs give 2 columns by 2 rows, and 0 graphs give one blank cell.
  const size_t columns = graphs.size() > 1 ? 2 : 1;
  const size_t rows = std::max<size_t>((graphs.size() + 1) / 2, 1);
  guint32 largest = 0;
  for (const MGraph &graph : graphs)
    largest = std::max(largest, graph.size);
  // Every cell has the same size, taken from the natural scale of the largest graph.
  const double width = GRAPH_DRAWING_WIDTH * graph_natural_scale(largest);
  const double height = GRAPH_DRAWING_HEIGHT * graph_natural_scale(largest);
  // The same numbers serve as the size in points and as the viewBox, so one user unit is one
  // point.
  const std::string total = _number(columns * width), high = _number(rows * height);
  std::string title;
  for (const MGraph &graph : graphs)
    title += (title.empty() ? "" : "; ") + graph.caption;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    total + "pt\" height=\"" + high + "pt\" viewBox=\"0 0 " + total + " " + high +
                    "\" role=\"img\">\n<title>" + _escaped(title) + "</title>\n";
  // A white background under all cells, so empty cells and margins are not transparent.
  svg +=
      "<rect x=\"0\" y=\"0\" width=\"" + total + "\" height=\"" + high + "\" fill=\"#ffffff\"/>\n";
  for (size_t k = 0; k < graphs.size(); k++) {
    const MGraph &graph = graphs[k];
    // Graph k fills column k % 2 and row k / 2. For example, k = 3 starts at x = width, y =
    // height.
    const GraphDrawing drawing = graph_describe_unpainted(
        graph, m_graph_circle_layout(graph.size), (k % 2) * width, (k / 2) * height, width, height);
    graph_svg_append(svg, graph, drawing, highlight);
  }
  return svg + "</svg>\n";
}

namespace {

// Unlike _rect, the JSON keeps the box's centre in x and y.
std::string _json_rect(const GraphRect &box) {
  return "{\"x\":" + _number(box.x) + ",\"y\":" + _number(box.y) +
         ",\"width\":" + _number(box.width) + ",\"height\":" + _number(box.height) + "}";
}

std::string _json_point(GraphPoint point) {
  return "[" + _number(point.x) + "," + _number(point.y) + "]";
}

std::string _json_string(const std::string &text) {
  // Strings go through m_text_json_string in its Script use, for embedding in a script element.
  return m_text_json_string(text, MJsonUse::Script);
}

} // namespace

std::string graph_drawing_json(const MGraph &graph, const GraphDrawing &drawing) {
  std::string nodes, edges;
  for (const GraphDrawnNode &node : drawing.nodes) {
    nodes += std::string(nodes.empty() ? "" : ",") + "{\"node\":" + std::to_string(node.node) +
             ",\"at\":" + _json_point(node.centre) + ",\"name\":" + _json_string(node.name) +
             ",\"nameBox\":" + _json_rect(node.nameBox) + "}";
  }
  for (const GraphDrawnEdge &edge : drawing.edges) {
    // from and to are the edge record's node indices, not positions in drawing.nodes.
    const MGraphEdge &cell = graph.edges[edge.edge];
    const GraphCurve &c = edge.curve;
    // The curve is listed as four points in the SVG path's order: start, control1, control2, end.
    edges += std::string(edges.empty() ? "" : ",") + "{\"from\":" + std::to_string(cell.from) +
             ",\"to\":" + std::to_string(cell.to) +
             ",\"twoWay\":" + (edge.reverse >= 0 ? "true" : "false") +
             ",\"changed\":" + (edge.changed ? "true" : "false") + ",\"curve\":[" +
             _json_point(c.start) + "," + _json_point(c.control1) + "," + _json_point(c.control2) +
             "," + _json_point(c.end) + "],\"label\":" + _json_string(edge.label) +
             ",\"labelBox\":" + _json_rect(edge.labelBox) + "}";
  }
  // Numbers go through _number as in the SVG, and the description is the same text as the SVG's
  // desc.
  return "{\"width\":" + _number(drawing.area.width) +
         ",\"height\":" + _number(drawing.area.height) + ",\"scale\":" + _number(drawing.scale) +
         ",\"radius\":" + _number(drawing.radius) +
         ",\"fonts\":{\"label\":" + _number(drawing.labelFont) +
         ",\"node\":" + _number(drawing.nodeFont) + ",\"name\":" + _number(drawing.nameFont) +
         "},\"nodes\":[" + nodes + "],\"edges\":[" + edges +
         "],\"description\":" + _json_string(graph_svg_description(graph, drawing)) +
         ",\"legend\":" + _json_string(graph_change_legend()) + "}";
}

// Reading the drawings of the SVG and HTML outputs back into nodes, edges,
// labels, marks and colours for the golden comparisons.
#include "drawing_structure.h"

#include "graph.draw.h"

#include <cairo-svg.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace drawingstructure {
namespace {

struct Point {
  double x = 0, y = 0;
};

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// A colour as "#rrggbb", or "none".
std::string colour_of(const std::string &text) {
  // Spaces are removed first, so "rgb(50%, 0%, 100%)" and "rgb(50%,0%,100%)" both match the
  // pattern below.
  std::string bare;
  for (char c : text)
    if (c != ' ')
      bare += c;
  double red = 0, green = 0, blue = 0;
  char end = 0;
  // Only the percentage form is read, and the trailing %c must catch the ')' to count as four
  // fields. For example, "rgb(100%,50%,0%)" gives 255, 127.5 (rounded to 128) and 0, which is
  // "#ff8000".
  if (std::sscanf(bare.c_str(), "rgb(%lf%%,%lf%%,%lf%%%c", &red, &green, &blue, &end) == 4 &&
      end == ')') {
    // Eight bytes hold the '#', six hex digits and the terminating zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02lx%02lx%02lx", std::lround(red * 2.55),
                  std::lround(green * 2.55), std::lround(blue * 2.55));
    return hex;
  }
  // A seven-character hex colour is lowercased so later comparisons, such as the one with
  // "#ffffff", do not depend on case. Any other text, including an empty one or a colour name,
  // becomes "none".
  if (bare.size() == 7 && bare[0] == '#') {
    for (char &c : bare)
      c = g_ascii_tolower(c);
    return bare;
  }
  return "none";
}

// A shape outside the definitions: its path data, the points it passes
// (every coordinate pair of its commands), and how it is painted.
struct Shape {
  // The path data is kept as written, so strokes drawn along the same path can be grouped by equal
  // strings.
  std::string data;
  // These are consecutive numbers of the data taken in pairs, whatever command they belong to.
  std::vector<Point> points;
  // Set by an uppercase C command, by any circle, or by a rectangle with a positive rx. The set
  // value sorts filled shapes into nodes and names rather than label boxes.
  bool curved = false;
  // True whenever a stroke-dasharray attribute is present, whatever its value.
  bool dashed = false;
  // Read only from the stroke-width attribute, never from the style; it is 0 when that attribute
  // is absent.
  double width = 0;
  std::string fill = "none", stroke = "none";
};

// A text element: its characters, where it is anchored and its colour.
struct TextRun {
  std::string text;
  Point at;
  std::string fill = "none";
};

// Holds the size from the viewBox and every kept shape and text run, in document order.
struct Document {
  double width = 0, height = 0;
  std::vector<Shape> shapes;
  std::vector<TextRun> runs;

  // While reading.
  bool inText = false;
};

// Searches GMarkup's null-terminated name array and returns the value at the same index, or null
// when the name is absent.
const char *attribute(const gchar **names, const gchar **values, const char *name) {
  for (size_t i = 0; names[i] != nullptr; i++)
    if (g_str_equal(names[i], name))
      return values[i];
  return nullptr;
}

// A paint property from the style attribute or from its own attribute.
std::string property(const gchar **names, const gchar **values, const std::string &name) {
  // The style is split on ';' and the last matching declaration wins. An empty value falls through
  // to the plain attribute.
  if (const char *style = attribute(names, values, "style")) {
    gchar **parts = g_strsplit(style, ";", -1);
    std::string found;
    for (gchar **part = parts; *part != nullptr; part++) {
      std::string item = g_strstrip(*part);
      // This is a prefix test; the colon in the prefix keeps "fill" from matching "fill-opacity:".
      if (item.rfind(name + ":", 0) == 0)
        found = item.substr(name.size() + 1);
    }
    g_strfreev(parts);
    if (!found.empty())
      return found;
  }
  const char *own = attribute(names, values, name.c_str());
  // Gives an empty string when the property is set nowhere, and colour_of turns that into "none".
  return own != nullptr ? own : "";
}

Shape shape_of_path(const char *data) {
  Shape shape;
  shape.data = data != nullptr ? data : "";
  std::vector<double> numbers;
  const char *at = shape.data.c_str();
  while (*at != '\0') {
    // Command letters are stepped over. Only an uppercase C sets curved.
    if (g_ascii_isalpha(*at)) {
      shape.curved = shape.curved || *at == 'C';
      at++;
      continue;
    }
    char *end = nullptr;
    // g_ascii_strtod reads a decimal point the same in every locale. Commas, spaces and other
    // characters it cannot parse are skipped one at a time.
    const double value = g_ascii_strtod(at, &end);
    if (end == at) {
      at++;
      continue;
    }
    numbers.push_back(value);
    at = end;
  }
  // An odd trailing number is dropped. For example, "M10,20 C30,40 50,60 70,80" yields the points
  // (10,20), (30,40), (50,60) and (70,80).
  for (size_t i = 0; i + 1 < numbers.size(); i += 2)
    shape.points.push_back({numbers[i], numbers[i + 1]});
  return shape;
}

double number_of(const gchar **names, const gchar **values, const char *name) {
  const char *text = attribute(names, values, name);
  // A missing or non-numeric attribute reads as 0.
  return text != nullptr ? g_ascii_strtod(text, nullptr) : 0;
}

void start_element(GMarkupParseContext *, const gchar *name, const gchar **names,
                   const gchar **values, gpointer data, GError **) {
  // The user data is the Document given to the parse context in read_document.
  auto *document = static_cast<Document *>(data);
  const std::string element = name;
  if (element == "svg") {
    // The viewBox's min-x and min-y are skipped. Its width and height become the document size,
    // which describe_svg uses to count columns of drawings.
    if (const char *box = attribute(names, values, "viewBox"))
      std::sscanf(box, "%*f %*f %lf %lf", &document->width, &document->height);
    return;
  }
  if (element == "path" || element == "rect" || element == "circle") {
    Shape shape;
    if (element == "path") {
      shape = shape_of_path(attribute(names, values, "d"));
    } else if (element == "circle") {
      const double x = number_of(names, values, "cx"), y = number_of(names, values, "cy");
      const double r = number_of(names, values, "r");
      // The circle is stored as two opposite corners of its bounding square, so bounds and centre
      // recover its box and centre, and half the box width gives its radius.
      shape.points = {{x - r, y - r}, {x + r, y + r}};
      shape.curved = true;
    } else {
      const double x = number_of(names, values, "x"), y = number_of(names, values, "y");
      const double width = number_of(names, values, "width");
      const double height = number_of(names, values, "height");
      // The corners go clockwise from the top left.
      shape.points = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
      shape.curved = number_of(names, values, "rx") > 0;
    }
    shape.fill = colour_of(property(names, values, "fill"));
    shape.stroke = colour_of(property(names, values, "stroke"));
    shape.dashed = attribute(names, values, "stroke-dasharray") != nullptr;
    shape.width = number_of(names, values, "stroke-width");
    // A rectangle painted without an outline is the background; a ring
    // without a fill is the pivot's mark.
    if (element == "path" || (shape.stroke != "none" && shape.fill != "none"))
      document->shapes.push_back(shape);
  } else if (element == "text") {
    // Character data is appended to this newly pushed run until the matching end tag clears the
    // flag.
    document->inText = true;
    document->runs.push_back({"",
                              {number_of(names, values, "x"), number_of(names, values, "y")},
                              colour_of(property(names, values, "fill"))});
  }
}

void text(GMarkupParseContext *, const gchar *characters, gsize length, gpointer data, GError **) {
  auto *document = static_cast<Document *>(data);
  // GMarkup may deliver one text in several pieces, so they are appended rather than assigned.
  // Text outside a text element is ignored.
  if (document->inText)
    document->runs.back().text.append(characters, length);
}

void end_element(GMarkupParseContext *, const gchar *name, gpointer data, GError **) {
  auto *document = static_cast<Document *>(data);
  if (g_str_equal(name, "text"))
    document->inText = false;
}

// The document read, or none with the parser's message in error.
bool read_document(const std::string &svg, Document &document, std::string &error) {
  // Zero-initialising leaves the passthrough and error callbacks null.
  GMarkupParser parser = {};
  parser.start_element = start_element;
  parser.end_element = end_element;
  parser.text = text;
  GMarkupParseContext *context =
      g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &document, nullptr);
  GError *failure = nullptr;
  // end_parse reports a document that stops before its closing tags. The && skips it once parse
  // has already failed.
  const bool ok = g_markup_parse_context_parse(context, svg.c_str(), -1, &failure) &&
                  g_markup_parse_context_end_parse(context, &failure);
  if (!ok)
    error = failure != nullptr ? failure->message : "unreadable";
  g_clear_error(&failure);
  g_markup_parse_context_free(context);
  return ok;
}

// ---- The description ---------------------------------------------------

struct Box {
  double left, top, right, bottom;
  // The tolerance of one unit on each side lets text anchored exactly on an edge still count.
  bool contains(Point p) const {
    return p.x >= left - 1 && p.x <= right + 1 && p.y >= top - 1 && p.y <= bottom + 1;
  }
};

Box bounds(const Shape &shape) {
  // With no points the box stays inverted, so describe_svg drops pointless shapes before they get
  // here.
  Box box{1e300, 1e300, -1e300, -1e300};
  for (Point p : shape.points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

Point centre(const Box &box) {
  return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

struct Text {
  std::string text, colour;
  Point at;
  // Set once a node, name or label claims the text. A claimed text cannot be claimed again and is
  // not reported as a caption.
  bool used = false;
};

// What one drawing holds, in the order drawn.
struct Drawing {
  // Stroke-only shapes go in curves and fill-only shapes in arrows. Shapes both filled and stroked
  // are split into nodes, names and boxes by their outline.
  std::vector<const Shape *> curves, arrows, nodes, boxes, names;
  std::vector<Text> texts;
};

std::string quoted(const std::string &text) {
  return "\"" + text + "\"";
}

// The text drawn inside the area, marked as used; "" when none is.
Text *text_within(Drawing &drawing, const std::function<bool(Point)> &inside) {
  // Texts are tried in drawing order, and the first unclaimed one inside the area is taken.
  for (Text &text : drawing.texts)
    if (!text.used && inside(text.at)) {
      text.used = true;
      return &text;
    }
  return nullptr;
}

// The order of the sections matters because each claims texts: nodes first, then names, then edge
// labels. Whatever is left becomes the caption and the other texts.
std::string describe_drawing(Drawing &drawing) {
  std::string lines;
  std::vector<std::string> nodeNames;
  std::vector<Point> nodeCentres;
  std::vector<std::string> nodeLines;
  for (const Shape *node : drawing.nodes) {
    const Box box = bounds(*node);
    const Point middle = centre(box);
    // A node's number is the first free text anchored within half its box width of its centre.
    const double radius = (box.right - box.left) / 2;
    Text *number = text_within(drawing, [&](Point p) { return distance(p, middle) <= radius; });
    nodeNames.push_back(number != nullptr ? number->text : "?");
    nodeCentres.push_back(middle);
    nodeLines.push_back("  node " + quoted(nodeNames.back()) + " fill " + node->fill + " ring " +
                        node->stroke + " text " + (number != nullptr ? number->colour : "none"));
  }
  // A name belongs to the node nearest to its box.
  for (const Shape *name : drawing.names) {
    const Box box = bounds(*name);
    // Holding size() means no owner yet. With no nodes it stays there, and the name is reported
    // without a node.
    size_t owner = nodeCentres.size();
    double nearest = 0;
    for (size_t i = 0; i < nodeCentres.size(); i++) {
      const Point p = nodeCentres[i];
      // Clamping the centre into the box finds the box's nearest point, which gives distance 0
      // when the centre lies inside. For example, centre (0,0) and a box spanning x 10 to 30, y -5
      // to 5 clamp to (10,0), a distance of 10.
      const double d =
          distance(p, {std::clamp(p.x, box.left, box.right), std::clamp(p.y, box.top, box.bottom)});
      if (owner == nodeCentres.size() || d < nearest) {
        owner = i;
        nearest = d;
      }
    }
    Text *text = text_within(drawing, [&](Point p) { return box.contains(p); });
    const std::string line = " name " + quoted(text != nullptr ? text->text : "") + " box " +
                             name->fill + " ring " + name->stroke + " text " +
                             (text != nullptr ? text->colour : "none");
    if (owner < nodeLines.size())
      nodeLines[owner] += line;
    else
      nodeLines.push_back("  name without node" + line);
  }
  // Returns the index of the node centre nearest to p, with ties kept by the earlier node. It
  // returns size() when there are no nodes, and that is printed as "?".
  auto nearest = [&](Point p) {
    size_t best = nodeCentres.size();
    for (size_t i = 0; i < nodeCentres.size(); i++)
      if (best == nodeCentres.size() ||
          distance(p, nodeCentres[i]) < distance(p, nodeCentres[best]))
        best = i;
    return best;
  };
  // The strokes along one curve make one edge: a broad one beneath in
  // another colour is its marker; a thin white one over a dark one makes
  // that a double line.  Edges are taken in the order of their last
  // stroke, the order their labels are drawn in.  Dashed strokes mark a
  // path and are listed on their own.
  std::map<std::string, std::vector<const Shape *>> strokes;
  std::vector<const Shape *> lines_drawn;
  std::string pathLines;
  for (size_t i = 0; i < drawing.curves.size(); i++) {
    const Shape *curve = drawing.curves[i];
    if (curve->dashed) {
      // Every curve has at least one point, because describe_svg skips empty shapes.
      const size_t from = nearest(curve->points.front()), to = nearest(curve->points.back());
      pathLines += "  path " + (from < nodeNames.size() ? nodeNames[from] : "?") + " -> " +
                   (to < nodeNames.size() ? nodeNames[to] : "?") + " dashed " + curve->stroke +
                   "\n";
      continue;
    }
    // Strokes with identical path data are treated as parts of one edge.
    strokes[curve->data].push_back(curve);
    bool later = false;
    // Only the last undashed stroke for each path enters lines_drawn, which gives the edges their
    // order.
    for (size_t k = i + 1; k < drawing.curves.size(); k++)
      later = later || (!drawing.curves[k]->dashed && drawing.curves[k]->data == curve->data);
    if (!later)
      lines_drawn.push_back(curve);
  }
  std::map<std::string, std::string> markers;
  std::map<std::string, const Shape *> lineOf;
  std::map<std::string, bool> doubled;
  for (auto &[data, list] : strokes) {
    std::vector<const Shape *> rest = list;
    // For example, the strokes red width 8, black width 3, white width 1 lose the white stroke and
    // mark the edge doubled. The black stroke becomes the line and red the marker.
    if (rest.size() >= 2 && rest.back()->stroke == "#ffffff" &&
        rest.back()->width < rest[rest.size() - 2]->width) {
      rest.pop_back();
      doubled[data] = true;
    }
    // The line is the last remaining stroke. The first stroke is the marker only when at least two
    // remain.
    lineOf[data] = rest.back();
    if (rest.size() >= 2)
      markers[data] = rest.front()->stroke;
  }
  std::vector<std::pair<std::pair<size_t, size_t>, std::string>> edges;
  for (size_t e = 0; e < lines_drawn.size(); e++) {
    // Each entry of lines_drawn has its data in strokes, so lineOf holds a line for it.
    const Shape &line = *lineOf[lines_drawn[e]->data];
    const size_t from = nearest(line.points.front());
    const size_t to = nearest(line.points.back());
    std::string edge = "  edge " + (from < nodeNames.size() ? nodeNames[from] : "?") + " -> " +
                       (to < nodeNames.size() ? nodeNames[to] : "?") + " line " + line.stroke +
                       (doubled[line.data] ? " double" : "");
    for (const Shape *arrow : drawing.arrows)
      if (distance(arrow->points.front(), line.points.back()) < 0.5)
        edge += " arrow " + arrow->fill;
    auto marker = markers.find(line.data);
    if (marker != markers.end())
      edge += " marker " + marker->second;
    // The labels are drawn in the order of the edges.
    if (e < drawing.boxes.size()) {
      // Label boxes are paired by index with edges in lines_drawn order.
      const Box box = bounds(*drawing.boxes[e]);
      Text *label = text_within(drawing, [&](Point p) { return box.contains(p); });
      edge += " label " + quoted(label != nullptr ? label->text : "") + " box " +
              drawing.boxes[e]->fill + " text " + (label != nullptr ? label->colour : "none");
    }
    edges.push_back({{from, to}, edge + "\n"});
  }
  // Sorting by the (from, to) indices makes the output independent of drawing order. The stable
  // sort keeps edges with the same ends in drawing order.
  std::stable_sort(edges.begin(), edges.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::string edgeLines;
  for (const auto &edge : edges)
    edgeLines += edge.second;
  // Boxes beyond the number of edges have no edge to pair with.
  for (size_t e = lines_drawn.size(); e < drawing.boxes.size(); e++) {
    const Box box = bounds(*drawing.boxes[e]);
    Text *label = text_within(drawing, [&](Point p) { return box.contains(p); });
    edgeLines += "  label without edge " + quoted(label != nullptr ? label->text : "") + " box " +
                 drawing.boxes[e]->fill + "\n";
  }
  std::string caption = "no caption";
  std::string otherTexts;
  for (Text &text : drawing.texts) {
    if (text.used)
      continue;
    // The first unclaimed text in drawing order becomes the caption.
    if (caption == "no caption")
      caption = "caption " + quoted(text.text) + " " + text.colour;
    else
      otherTexts += "  text " + quoted(text.text) + " " + text.colour + "\n";
  }
  std::string nodes;
  for (const std::string &line : nodeLines)
    nodes += line + "\n";
  return caption + "\n" + nodes + edgeLines + pathLines + otherTexts;
}

} // namespace

std::string describe_svg(const std::string &svg) {
  Document document;
  std::string error;
  if (!read_document(svg, document, error))
    return "not readable as XML: " + error + "\n";
  // A document three times GRAPH_DRAWING_WIDTH wide gives three columns, and anything narrower
  // than half a drawing still gives one.
  const int columns =
      std::max(1, static_cast<int>(std::lround(document.width / GRAPH_DRAWING_WIDTH)));
  std::map<int, Drawing> drawings;
  // Cells are numbered row by row, and negative coordinates count as 0. With three columns, the
  // second column of the third row is 1 + 3 × 2 = 7, printed as "drawing 8".
  auto cell = [&](Point p) {
    return static_cast<int>(std::floor(std::max(p.x, 0.0) / GRAPH_DRAWING_WIDTH)) +
           columns * static_cast<int>(std::floor(std::max(p.y, 0.0) / GRAPH_DRAWING_HEIGHT));
  };
  for (const Shape &shape : document.shapes) {
    if (shape.points.empty())
      continue;
    const bool filled = shape.fill != "none", stroked = shape.stroke != "none";
    // Paint alone decides the kind of shape. Shapes with neither fill nor stroke are dropped.
    if (stroked && !filled)
      drawings[cell(shape.points.front())].curves.push_back(&shape);
    else if (filled && !stroked)
      drawings[cell(shape.points.front())].arrows.push_back(&shape);
    else if (filled && stroked) {
      // Round shapes are nodes, round-ended ones much wider than high the
      // nodes' names, square ones the labels' boxes.
      const Box box = bounds(shape);
      // Filled and stroked shapes are placed by the centre of their box, while curves and arrows
      // are placed by their first point.
      Drawing &drawing = drawings[cell(centre(box))];
      if (!shape.curved)
        drawing.boxes.push_back(&shape);
      else if (box.right - box.left > 1.5 * (box.bottom - box.top))
        drawing.names.push_back(&shape);
      else
        drawing.nodes.push_back(&shape);
    }
  }
  // Texts are placed in a drawing by their anchor point.
  for (const TextRun &run : document.runs)
    drawings[cell(run.at)].texts.push_back({run.text, run.fill, run.at});

  char size[64];
  std::snprintf(size, sizeof size, "document %g x %g\n", document.width, document.height);
  std::string description = size;
  // The map is iterated in ascending order, so drawings come out row by row and empty cells are
  // never listed.
  for (auto &[index, drawing] : drawings)
    description += "drawing " + std::to_string(index + 1) + ": " + describe_drawing(drawing);
  return description;
}

// Each svg block is replaced by its description between "<svg>" and "</svg>" lines, and the HTML
// around the blocks is copied unchanged.
std::string describe_html(const std::string &page) {
  std::string described;
  size_t done = 0;
  for (size_t start = page.find("<svg"); start != std::string::npos;
       start = page.find("<svg", done)) {
    const size_t end = page.find("</svg>", start);
    // An svg element that is never closed stops the scan, and the rest of the page is copied as it
    // is.
    if (end == std::string::npos)
      break;
    described += page.substr(done, start - done);
    // The 6 is the length of "</svg>", so the closing tag is included in the block passed to
    // describe_svg.
    described += "<svg>\n" + describe_svg(page.substr(start, end + 6 - start)) + "</svg>";
    done = end + 6;
  }
  return described + page.substr(done);
}

} // namespace drawingstructure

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
  std::string bare;
  for (char c : text)
    if (c != ' ')
      bare += c;
  double red = 0, green = 0, blue = 0;
  char end = 0;
  if (std::sscanf(bare.c_str(), "rgb(%lf%%,%lf%%,%lf%%%c", &red, &green, &blue, &end) == 4 &&
      end == ')') {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02lx%02lx%02lx", std::lround(red * 2.55),
                  std::lround(green * 2.55), std::lround(blue * 2.55));
    return hex;
  }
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
  std::string data;
  std::vector<Point> points;
  bool curved = false;
  std::string fill = "none", stroke = "none";
};

struct GlyphUse {
  std::string glyph;
  Point at;
};

// The glyphs of one text drawn at once, and their colour.
struct Run {
  std::vector<GlyphUse> uses;
  std::string fill = "none";
};

struct Document {
  double width = 0, height = 0;
  std::map<std::string, std::string> glyphs; // id: the path data of its outline
  std::vector<Shape> shapes;
  std::vector<Run> runs;

  // While reading.
  std::vector<std::string> open;
  size_t defsDepth = 0;       // depth of the open <defs>, 0 outside
  std::string glyph;          // the glyph definition being read
  size_t glyphDepth = 0;      // its depth
  std::vector<long> groupRun; // per open <g> outside <defs>: its run, -1 none
  std::vector<std::string> groupFill;
};

const char *attribute(const gchar **names, const gchar **values, const char *name) {
  for (size_t i = 0; names[i] != nullptr; i++)
    if (g_str_equal(names[i], name))
      return values[i];
  return nullptr;
}

// A paint property from the style attribute or from its own attribute.
std::string property(const gchar **names, const gchar **values, const std::string &name) {
  if (const char *style = attribute(names, values, "style")) {
    gchar **parts = g_strsplit(style, ";", -1);
    std::string found;
    for (gchar **part = parts; *part != nullptr; part++) {
      std::string item = g_strstrip(*part);
      if (item.rfind(name + ":", 0) == 0)
        found = item.substr(name.size() + 1);
    }
    g_strfreev(parts);
    if (!found.empty())
      return found;
  }
  const char *own = attribute(names, values, name.c_str());
  return own != nullptr ? own : "";
}

Shape shape_of_path(const char *data) {
  Shape shape;
  shape.data = data != nullptr ? data : "";
  std::vector<double> numbers;
  const char *at = shape.data.c_str();
  while (*at != '\0') {
    if (g_ascii_isalpha(*at)) {
      shape.curved = shape.curved || *at == 'C';
      at++;
      continue;
    }
    char *end = nullptr;
    const double value = g_ascii_strtod(at, &end);
    if (end == at) {
      at++;
      continue;
    }
    numbers.push_back(value);
    at = end;
  }
  for (size_t i = 0; i + 1 < numbers.size(); i += 2)
    shape.points.push_back({numbers[i], numbers[i + 1]});
  return shape;
}

void start_element(GMarkupParseContext *, const gchar *name, const gchar **names,
                   const gchar **values, gpointer data, GError **) {
  auto *document = static_cast<Document *>(data);
  const std::string element = name;
  document->open.push_back(element);
  const size_t depth = document->open.size();
  if (element == "svg" && depth == 1) {
    if (const char *box = attribute(names, values, "viewBox"))
      std::sscanf(box, "%*f %*f %lf %lf", &document->width, &document->height);
    return;
  }
  if (element == "defs" && document->defsDepth == 0) {
    document->defsDepth = depth;
    return;
  }
  if (document->defsDepth != 0) {
    const char *id = attribute(names, values, "id");
    if (id != nullptr && (element == "symbol" || element == "g") && document->glyph.empty()) {
      document->glyph = id;
      document->glyphDepth = depth;
      document->glyphs[id] = "";
    } else if (element == "path" && !document->glyph.empty()) {
      // A blank has no outline: no path, or one without data.
      const char *d = attribute(names, values, "d");
      if (d != nullptr && *d != '\0')
        document->glyphs[document->glyph] += std::string(d) + "|";
    }
    return;
  }
  if (element == "g") {
    document->groupRun.push_back(-1);
    document->groupFill.push_back(property(names, values, "fill"));
  } else if (element == "path" || element == "rect") {
    Shape shape;
    if (element == "path") {
      shape = shape_of_path(attribute(names, values, "d"));
    } else {
      double x = 0, y = 0, width = 0, height = 0;
      for (auto [key, value] :
           {std::pair{"x", &x}, {"y", &y}, {"width", &width}, {"height", &height}})
        if (const char *text = attribute(names, values, key))
          *value = g_ascii_strtod(text, nullptr);
      shape.points = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    }
    shape.fill = colour_of(property(names, values, "fill"));
    shape.stroke = colour_of(property(names, values, "stroke"));
    // A rectangle painted without an outline is the background.
    if (element == "path" || shape.stroke != "none")
      document->shapes.push_back(shape);
  } else if (element == "use") {
    const char *reference = attribute(names, values, "xlink:href");
    if (reference == nullptr)
      reference = attribute(names, values, "href");
    GlyphUse use;
    use.glyph = reference != nullptr && reference[0] == '#' ? reference + 1 : "";
    if (const char *x = attribute(names, values, "x"))
      use.at.x = g_ascii_strtod(x, nullptr);
    if (const char *y = attribute(names, values, "y"))
      use.at.y = g_ascii_strtod(y, nullptr);
    if (document->groupRun.empty() || document->groupRun.back() < 0) {
      document->runs.emplace_back();
      document->runs.back().fill =
          colour_of(document->groupFill.empty() ? property(names, values, "fill")
                                                : document->groupFill.back());
      if (!document->groupRun.empty())
        document->groupRun.back() = static_cast<long>(document->runs.size() - 1);
    }
    document->runs.back().uses.push_back(use);
  }
}

void end_element(GMarkupParseContext *, const gchar *name, gpointer data, GError **) {
  auto *document = static_cast<Document *>(data);
  const size_t depth = document->open.size();
  document->open.pop_back();
  if (depth == document->glyphDepth) {
    document->glyph.clear();
    document->glyphDepth = 0;
  }
  if (depth == document->defsDepth) {
    document->defsDepth = 0;
  } else if (document->defsDepth == 0 && g_str_equal(name, "g") && !document->groupRun.empty()) {
    document->groupRun.pop_back();
    document->groupFill.pop_back();
  }
}

// The document read, or none with the parser's message in error.
bool read_document(const std::string &svg, Document &document, std::string &error) {
  GMarkupParser parser = {};
  parser.start_element = start_element;
  parser.end_element = end_element;
  GMarkupParseContext *context =
      g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &document, nullptr);
  GError *failure = nullptr;
  const bool ok = g_markup_parse_context_parse(context, svg.c_str(), -1, &failure) &&
                  g_markup_parse_context_end_parse(context, &failure);
  if (!ok)
    error = failure != nullptr ? failure->message : "unreadable";
  g_clear_error(&failure);
  g_markup_parse_context_free(context);
  return ok;
}

// ---- The glyph table ---------------------------------------------------

// Every character a label or caption of ours may hold, but the blank: its
// outline is empty.
const char *const kKnownCharacters =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz"
    "{|}~\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df\u00e9\u00e8\u00e0\u00e7\u00b7\u00bd\u2192"
    "\u221e\u03b5\u2205\u2026";

std::vector<std::string> characters_of(const std::string &text) {
  std::vector<std::string> characters;
  for (const char *at = text.c_str(); *at != '\0';) {
    const char *next = g_utf8_next_char(at);
    characters.emplace_back(at, next);
    at = next;
  }
  return characters;
}

cairo_status_t append(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One drawing of graph with its nodes at layout, as an SVG document.
std::string drawing_of(const MGraph &graph, const MGraphLayout &layout) {
  std::string svg;
  cairo_surface_t *surface =
      cairo_svg_surface_create_for_stream(append, &svg, GRAPH_DRAWING_WIDTH, GRAPH_DRAWING_HEIGHT);
  cairo_t *cr = cairo_create(surface);
  graph_draw(cr, graph, layout, 0, 0, GRAPH_DRAWING_WIDTH, GRAPH_DRAWING_HEIGHT, GraphColour{});
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return svg;
}

// Enters the outlines of the run of document that holds as many glyphs as
// text has characters as those characters.
void learn(std::map<std::string, std::string> &table, const std::string &svg,
           const std::string &text) {
  Document document;
  std::string error;
  if (!read_document(svg, document, error))
    return;
  const std::vector<std::string> characters = characters_of(text);
  for (const Run &run : document.runs) {
    if (run.uses.size() != characters.size())
      continue;
    for (size_t i = 0; i < characters.size(); i++)
      table.emplace(document.glyphs[run.uses[i].glyph], characters[i]);
  }
}

// Outline to character, for the fonts of node numbers, labels and captions.
const std::map<std::string, std::string> &glyph_table() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> learnt;
    learnt[""] = " ";
    // A few characters at a time, so that every text fits the drawing.
    const std::vector<std::string> all = characters_of(kKnownCharacters);
    for (size_t first = 0; first < all.size(); first += 8) {
      std::string chunk;
      for (size_t i = first; i < all.size() && i < first + 8; i++)
        chunk += all[i];
      MGraph caption;
      caption.caption = chunk;
      learn(learnt, drawing_of(caption, MGraphLayout{}), chunk);
      MGraph label;
      label.size = 1;
      label.edges.push_back({0, 0, chunk, chunk, false});
      learn(learnt, drawing_of(label, MGraphLayout{{0.5}, {0.5}}), chunk);
      MGraph name;
      name.size = 1;
      name.names = {chunk};
      learn(learnt, drawing_of(name, MGraphLayout{{0.5}, {0.5}}), chunk);
    }
    // Node numbers, one node per run: the nodes on a line, read by place.
    MGraph numbers;
    numbers.size = 10;
    MGraphLayout line;
    for (int i = 0; i < 10; i++) {
      line.x.push_back(i / 9.0);
      line.y.push_back(0.5);
    }
    Document document;
    std::string error;
    if (read_document(drawing_of(numbers, line), document, error)) {
      std::vector<Run> runs = document.runs;
      std::sort(runs.begin(), runs.end(),
                [](const Run &a, const Run &b) { return a.uses[0].at.x < b.uses[0].at.x; });
      for (size_t i = 0; i < runs.size(); i++) {
        const std::vector<std::string> digits = characters_of(std::to_string(i + 1));
        for (size_t k = 0; k < digits.size() && k < runs[i].uses.size(); k++)
          learnt.emplace(document.glyphs[runs[i].uses[k].glyph], digits[k]);
      }
    }
    return learnt;
  }();
  return table;
}

std::string text_of(const Document &document, const Run &run) {
  const auto &table = glyph_table();
  std::string text;
  for (const GlyphUse &use : run.uses) {
    auto outline = document.glyphs.find(use.glyph);
    auto found = outline == document.glyphs.end() ? table.end() : table.find(outline->second);
    text += found != table.end() ? found->second : "\ufffd";
  }
  return text;
}

// ---- The description ---------------------------------------------------

struct Box {
  double left, top, right, bottom;
  bool contains(Point p) const {
    return p.x >= left - 1 && p.x <= right + 1 && p.y >= top - 1 && p.y <= bottom + 1;
  }
};

Box bounds(const Shape &shape) {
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
  bool used = false;
};

// What one drawing holds, in the order drawn.
struct Drawing {
  std::vector<const Shape *> curves, arrows, nodes, boxes, names;
  std::vector<Text> texts;
};

std::string quoted(const std::string &text) {
  return "\"" + text + "\"";
}

// The text drawn inside the area, marked as used; "" when none is.
Text *text_within(Drawing &drawing, const std::function<bool(Point)> &inside) {
  for (Text &text : drawing.texts)
    if (!text.used && inside(text.at)) {
      text.used = true;
      return &text;
    }
  return nullptr;
}

std::string describe_drawing(Drawing &drawing) {
  std::string lines;
  std::vector<std::string> nodeNames;
  std::vector<Point> nodeCentres;
  std::vector<std::string> nodeLines;
  for (const Shape *node : drawing.nodes) {
    const Box box = bounds(*node);
    const Point middle = centre(box);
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
    size_t owner = nodeCentres.size();
    double nearest = 0;
    for (size_t i = 0; i < nodeCentres.size(); i++) {
      const Point p = nodeCentres[i];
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
  auto nearest = [&](Point p) {
    size_t best = nodeCentres.size();
    for (size_t i = 0; i < nodeCentres.size(); i++)
      if (best == nodeCentres.size() ||
          distance(p, nodeCentres[i]) < distance(p, nodeCentres[best]))
        best = i;
    return best;
  };
  // A broad stroke along the same path as a later one marks that edge.
  std::vector<const Shape *> lines_drawn;
  std::map<std::string, std::string> markers;
  for (size_t i = 0; i < drawing.curves.size(); i++) {
    bool marker = false;
    for (size_t k = i + 1; k < drawing.curves.size(); k++)
      marker = marker || drawing.curves[k]->data == drawing.curves[i]->data;
    if (marker)
      markers[drawing.curves[i]->data] = drawing.curves[i]->stroke;
    else
      lines_drawn.push_back(drawing.curves[i]);
  }
  std::vector<std::pair<std::pair<size_t, size_t>, std::string>> edges;
  for (size_t e = 0; e < lines_drawn.size(); e++) {
    const Shape &line = *lines_drawn[e];
    const size_t from = nearest(line.points.front());
    const size_t to = nearest(line.points.back());
    std::string edge = "  edge " + (from < nodeNames.size() ? nodeNames[from] : "?") + " -> " +
                       (to < nodeNames.size() ? nodeNames[to] : "?") + " line " + line.stroke;
    for (const Shape *arrow : drawing.arrows)
      if (distance(arrow->points.front(), line.points.back()) < 0.5)
        edge += " arrow " + arrow->fill;
    auto marker = markers.find(line.data);
    if (marker != markers.end())
      edge += " marker " + marker->second;
    // The labels are drawn in the order of the edges.
    if (e < drawing.boxes.size()) {
      const Box box = bounds(*drawing.boxes[e]);
      Text *label = text_within(drawing, [&](Point p) { return box.contains(p); });
      edge += " label " + quoted(label != nullptr ? label->text : "") + " box " +
              drawing.boxes[e]->fill + " text " + (label != nullptr ? label->colour : "none");
    }
    edges.push_back({{from, to}, edge + "\n"});
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::string edgeLines;
  for (const auto &edge : edges)
    edgeLines += edge.second;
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
    if (caption == "no caption")
      caption = "caption " + quoted(text.text) + " " + text.colour;
    else
      otherTexts += "  text " + quoted(text.text) + " " + text.colour + "\n";
  }
  std::string nodes;
  for (const std::string &line : nodeLines)
    nodes += line + "\n";
  return caption + "\n" + nodes + edgeLines + otherTexts;
}

} // namespace

std::string describe_svg(const std::string &svg) {
  Document document;
  std::string error;
  if (!read_document(svg, document, error))
    return "not readable as XML: " + error + "\n";
  const int columns =
      std::max(1, static_cast<int>(std::lround(document.width / GRAPH_DRAWING_WIDTH)));
  std::map<int, Drawing> drawings;
  auto cell = [&](Point p) {
    return static_cast<int>(std::floor(std::max(p.x, 0.0) / GRAPH_DRAWING_WIDTH)) +
           columns * static_cast<int>(std::floor(std::max(p.y, 0.0) / GRAPH_DRAWING_HEIGHT));
  };
  for (const Shape &shape : document.shapes) {
    if (shape.points.empty())
      continue;
    const bool filled = shape.fill != "none", stroked = shape.stroke != "none";
    if (stroked && !filled)
      drawings[cell(shape.points.front())].curves.push_back(&shape);
    else if (filled && !stroked)
      drawings[cell(shape.points.front())].arrows.push_back(&shape);
    else if (filled && stroked) {
      // Round shapes are nodes, round-ended ones much wider than high the
      // nodes' names, square ones the labels' boxes.
      const Box box = bounds(shape);
      Drawing &drawing = drawings[cell(centre(box))];
      if (!shape.curved)
        drawing.boxes.push_back(&shape);
      else if (box.right - box.left > 1.5 * (box.bottom - box.top))
        drawing.names.push_back(&shape);
      else
        drawing.nodes.push_back(&shape);
    }
  }
  for (const Run &run : document.runs)
    if (!run.uses.empty())
      drawings[cell(run.uses[0].at)].texts.push_back(
          {text_of(document, run), run.fill, run.uses[0].at});

  char size[64];
  std::snprintf(size, sizeof size, "document %g x %g\n", document.width, document.height);
  std::string description = size;
  for (auto &[index, drawing] : drawings)
    description += "drawing " + std::to_string(index + 1) + ": " + describe_drawing(drawing);
  return description;
}

std::string describe_html(const std::string &page) {
  std::string described;
  size_t done = 0;
  for (size_t start = page.find("<svg"); start != std::string::npos;
       start = page.find("<svg", done)) {
    const size_t end = page.find("</svg>", start);
    if (end == std::string::npos)
      break;
    described += page.substr(done, start - done);
    described += "<svg>\n" + describe_svg(page.substr(start, end + 6 - start)) + "</svg>";
    done = end + 6;
  }
  return described + page.substr(done);
}

} // namespace drawingstructure

// The one description of a graph's drawing, and the SVG written from it:
// what a road map looks like, that every text is real, escaped text, and
// which colour the text on the highlight takes.
#include "graph.draw.h"
#include "graph.svg.h"
#include "model.graph.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using testsupport::matrix_text;
using testsupport::Program;

namespace {

// Whether a rectangle (centre and size) comes within clearance of a circle.
bool touches(const GraphRect &box, GraphPoint centre, double radius) {
  const double x = std::clamp(centre.x, box.x - box.width / 2, box.x + box.width / 2);
  const double y = std::clamp(centre.y, box.y - box.height / 2, box.y + box.height / 2);
  return std::hypot(centre.x - x, centre.y - y) < radius;
}

// A road map of four towns as a teacher writes it: the one (0) on the
// diagonal, roads both ways with equal lengths, and one one-way road 4 -> 1.
TEST(GraphDrawing, RoadMapIsDrawnWithEachTwoWayRoadOnceAndNoLoopsOfTheOne) {
  Program program(10, {"frimmel"}, {"kelvor"});
  // B is the map; A the matrix before a step that made C: the diagonal cell
  // of town 2 held 1 and becomes the one, and the road 1 <-> 3 appears.
  const std::vector<std::vector<std::string>> map = {{"0", "15/2", "-oo", "-oo"},
                                                     {"15/2", "0", "13/4", "5/2"},
                                                     {"-oo", "13/4", "0", "-oo"},
                                                     {"4", "5/2", "-oo", "0"}};
  std::vector<std::vector<std::string>> before = map, after = map;
  before[1][1] = "1";
  after[0][2] = after[2][0] = "10";
  program.dir.write("matrices/A.frimmel.matrix", matrix_text(before));
  program.dir.write("matrices/B.frimmel.matrix", matrix_text(map));
  program.dir.write("matrices/C.frimmel.matrix", matrix_text(after));
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  ASSERT_EQ(m_matrices_length(), 3u);
  MMatrix *matrices[3] = {};
  for (guint32 k = 0; k < 3; k++)
    matrices[m_matrices_get(k)->name[0] - 'A'] = m_matrices_get(k);
  MMatrix *towns = matrices[1];
  ASSERT_TRUE(m_matrix_set_node_name(towns, 1, "Port Ellen", nullptr));
  ASSERT_TRUE(m_matrix_set_node_name(towns, 2, "Ash & Oak", nullptr));

  const MGraph graph = m_graph_from_matrix(towns, nullptr, "Initial matrix", M_GRAPH_READABLE);
  const GraphDrawing drawing = graph_describe_unpainted(
      graph, m_graph_circle_layout(graph.size), 0, 0, GRAPH_DRAWING_WIDTH, GRAPH_DRAWING_HEIGHT);

  // Lines as (from, to, two-way, label), counted from 1.
  std::set<std::tuple<guint32, guint32, bool, std::string>> lines;
  for (const GraphDrawnEdge &line : drawing.edges) {
    const MGraphEdge &edge = graph.edges[line.edge];
    lines.insert({edge.from + 1, edge.to + 1, line.reverse >= 0, line.label});
    EXPECT_EQ(line.label, edge.label);
  }
  EXPECT_EQ(
      lines,
      (std::set<std::tuple<guint32, guint32, bool, std::string>>{
          {1, 2, true, "15/2"}, {2, 3, true, "13/4"}, {2, 4, true, "5/2"}, {4, 1, false, "4"}}));

  ASSERT_EQ(drawing.nodes.size(), 4u);
  EXPECT_EQ(drawing.nodes[1].name, "Port Ellen");
  EXPECT_EQ(drawing.nodes[2].name, "Ash & Oak");
  for (const GraphDrawnNode &node : drawing.nodes) {
    for (const GraphDrawnNode &other : drawing.nodes) {
      if (other.node > node.node) {
        EXPECT_GT(std::hypot(node.centre.x - other.centre.x, node.centre.y - other.centre.y),
                  4 * drawing.radius)
            << "nodes " << node.node + 1 << " and " << other.node + 1;
      }
    }
    for (const GraphDrawnEdge &line : drawing.edges)
      EXPECT_FALSE(touches(line.labelBox, node.centre, drawing.radius))
          << "label " << line.label << " on node " << node.node + 1;
    for (const GraphDrawnNode &named : drawing.nodes) {
      if (!named.name.empty()) {
        EXPECT_FALSE(touches(named.nameBox, node.centre, drawing.radius))
            << "name " << named.name << " on node " << node.node + 1;
      }
    }
  }

  // The step's loop of the one is news and stays, with the new road; the
  // unchanged loops of the one are still left out.
  const MGraph step = m_graph_from_matrix(matrices[2], matrices[0], "1. step", M_GRAPH_READABLE);
  const GraphDrawing stepDrawing = graph_describe_unpainted(
      step, m_graph_circle_layout(step.size), 0, 0, GRAPH_DRAWING_WIDTH, GRAPH_DRAWING_HEIGHT);
  std::set<std::tuple<guint32, guint32, bool, bool>> changed;
  for (const GraphDrawnEdge &line : stepDrawing.edges)
    if (line.changed)
      changed.insert({step.edges[line.edge].from + 1, step.edges[line.edge].to + 1,
                      line.reverse >= 0, line.loop});
  EXPECT_EQ(changed, (std::set<std::tuple<guint32, guint32, bool, bool>>{{1, 3, true, false},
                                                                         {2, 2, false, true}}));
  size_t loops = 0;
  for (const GraphDrawnEdge &line : stepDrawing.edges)
    loops += line.loop ? 1 : 0;
  EXPECT_EQ(loops, 1u);
}

// Every text of the SVG is an element of its own, escaped, and reads back
// as the characters it was; the title and description say what is drawn.
TEST(GraphSvg, NamesNumbersValuesAndCaptionAreEscapedText) {
  MGraph graph;
  graph.caption = "</svg><script>alert(1)</script>";
  graph.size = 3;
  graph.names = {"<b>A&amp;", "", "\"quoted\" 'town'"};
  graph.edges = {{0, 1, "7", "7", false}, {1, 0, "7", "7", false}, {2, 2, "<x>", "<x>", true}};
  const std::string svg = graph_svg({graph}, GraphColour{});

  struct Read {
    std::vector<std::string> open;
    std::vector<std::string> texts;
    std::string title, desc;
  } read;
  GMarkupParser parser = {};
  parser.start_element = [](GMarkupParseContext *, const gchar *name, const gchar **,
                            const gchar **, gpointer data, GError **) {
    static_cast<Read *>(data)->open.push_back(name);
    if (g_str_equal(name, "text"))
      static_cast<Read *>(data)->texts.emplace_back();
  };
  parser.end_element = [](GMarkupParseContext *, const gchar *, gpointer data, GError **) {
    static_cast<Read *>(data)->open.pop_back();
  };
  parser.text = [](GMarkupParseContext *, const gchar *text, gsize length, gpointer data,
                   GError **) {
    Read *read = static_cast<Read *>(data);
    const std::string &inside = read->open.empty() ? "" : read->open.back();
    // The drawing's own title and description, inside its group.
    if (inside == "text")
      read->texts.back().append(text, length);
    else if (inside == "title" && read->open.size() == 3)
      read->title.append(text, length);
    else if (inside == "desc")
      read->desc.append(text, length);
  };
  GMarkupParseContext *context =
      g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &read, nullptr);
  GError *error = nullptr;
  EXPECT_TRUE(g_markup_parse_context_parse(context, svg.c_str(), -1, &error) &&
              g_markup_parse_context_end_parse(context, &error))
      << (error != nullptr ? error->message : "");
  g_clear_error(&error);
  g_markup_parse_context_free(context);

  // Node numbers, then names, then the labels (a two-way road once), then
  // the caption: the order the drawing is painted in.
  EXPECT_EQ(read.texts, (std::vector<std::string>{"1", "2", "3", "<b>A&amp;", "\"quoted\" 'town'",
                                                  "7", "<x>", "</svg><script>alert(1)</script>"}));
  EXPECT_EQ(read.title, graph.caption);
  EXPECT_EQ(read.desc,
            "Nodes: 1 <b>A&amp;, 2, 3 \"quoted\" 'town'. Edges: 1 <b>A&amp; \u2194 2: 7; "
            "3 \"quoted\" 'town' \u2192 3 \"quoted\" 'town': <x> (changed). A changed "
            "edge is drawn as a double line.");
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_NE(svg.find("&lt;b&gt;A&amp;amp;"), std::string::npos);
}

// As cairo paints it (the window, PNG): a changed edge is a double line,
// two dark strokes with a white gap, on a broad stroke of the highlight; an
// unchanged one a single dark line.  Read across the middle of two
// straight two-way roads, one changed.
TEST(GraphDrawing, CairoPaintsAChangedEdgeAsADoubleLine) {
  MGraph graph;
  graph.size = 4;
  graph.edges = {{0, 2, "5", "5", true},
                 {1, 3, "6", "6", false},
                 {2, 0, "5", "5", true},
                 {3, 1, "6", "6", false}};
  const GraphColour highlight = {0, 0.8, 0};
  cairo_surface_t *surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(GRAPH_DRAWING_WIDTH),
                                 static_cast<int>(GRAPH_DRAWING_HEIGHT));
  cairo_t *cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const GraphDrawing drawing = graph_describe(cr, graph, m_graph_circle_layout(4), 0, 0,
                                              GRAPH_DRAWING_WIDTH, GRAPH_DRAWING_HEIGHT);
  graph_paint(cr, drawing, highlight);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  ASSERT_EQ(drawing.edges.size(), 2u);
  // The colours met walking across a line, a quarter of the way along it
  // (clear of the label in its middle), one pixel at a time: 'w' white,
  // 'd' dark, 'h' highlight, each run once.
  auto across = [&](const GraphDrawnEdge &line) {
    const GraphPoint a = line.curve.start, b = line.curve.end;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double nx = -(b.y - a.y) / length, ny = (b.x - a.x) / length;
    const double mx = a.x + (b.x - a.x) / 4, my = a.y + (b.y - a.y) / 4;
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::string runs;
    for (double t = -8; t <= 8; t += 0.5) {
      const int x = static_cast<int>(std::lround(mx + nx * t));
      const int y = static_cast<int>(std::lround(my + ny * t));
      const auto *pixel = reinterpret_cast<const guint32 *>(data + y * stride) + x;
      const int red = (*pixel >> 16) & 0xff, green = (*pixel >> 8) & 0xff, blue = *pixel & 0xff;
      const char kind = red > 200 && green > 200 && blue > 200 ? 'w'
                        : green > 150 && red < 100             ? 'h'
                        : red < 190 && green < 190             ? 'd'
                                                               : '?';
      if (kind != '?' && (runs.empty() || runs.back() != kind))
        runs += kind;
    }
    return runs;
  };
  for (const GraphDrawnEdge &line : drawing.edges) {
    SCOPED_TRACE(line.label);
    EXPECT_EQ(across(line), line.changed ? "whdwdhw" : "wdw");
  }
  cairo_surface_destroy(surface);
}

// Black or white, whichever reads better, on any highlight: at least 4.5:1.
TEST(GraphColours, TextOnTheHighlightKeepsItsContrast) {
  struct Case {
    GraphColour colour;
    bool white;
  };
  const Case cases[] = {
      {{1, 170.0 / 255, 136.0 / 255}, false},           // the default highlight
      {{1, 1, 0}, false},                               // yellow
      {{0, 0, 0.5}, true},                              // navy
      {{0.8, 0, 0}, true},                              // dark red
      {{119.0 / 255, 119.0 / 255, 119.0 / 255}, false}, // #777: 4.69 on black, 4.48 on white
      {{0, 0, 0}, true},
      {{1, 1, 1}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(graph_white_text_on(c.colour), c.white)
        << c.colour.red << " " << c.colour.green << " " << c.colour.blue;
  // Over every grey and a sweep of colours, the chosen text keeps 4.5:1.
  auto luminance = [](GraphColour c) {
    auto part = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * part(c.red) + 0.7152 * part(c.green) + 0.0722 * part(c.blue);
  };
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15) {
        const GraphColour colour = {r / 255.0, g / 255.0, b / 255.0};
        const double l = luminance(colour);
        const double ratio = graph_white_text_on(colour) ? 1.05 / (l + 0.05) : (l + 0.05) / 0.05;
        EXPECT_GE(ratio, 4.5) << r << " " << g << " " << b;
      }
  EXPECT_EQ(graph_text_colour_on({0, 0, 0.5}).red, 1.0);
  EXPECT_EQ(graph_text_colour_on({1, 1, 0}).red, 0.0);
}

} // namespace

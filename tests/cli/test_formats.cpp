// The text format's columns, on cells a stand-in semiring writes: texts of
// every kind of width, empty cells at the end of a row, and rows of texts too
// long to keep between the measuring and the writing pass.
#include "drawing_structure.h"
#include "formats.h"
#include "graph.draw.h"
#include "graph.svg.h"
#include "prop.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// An element is a pointer to its text; the semiring only writes and compares.
char *text_of(MElement a) {
  return g_strdup(static_cast<const std::string *>(a)->c_str());
}
int same_text(MElement a, MElement b) {
  return *static_cast<const std::string *>(a) == *static_cast<const std::string *>(b);
}

// The zero a new matrix is filled with before its cells are set; elements
// belong to their TextMatrix, so nothing is released.
const std::string _emptyText;
MElement empty_text() {
  return const_cast<std::string *>(&_emptyText);
}
void keep(MElement) {}

MSemiring texts_semiring() {
  MSemiring semiring{};
  semiring.to_string = text_of;
  semiring.equals = same_text;
  semiring.zero = empty_text;
  semiring.release = keep;
  return semiring;
}

// A square matrix of the core over texts_semiring, its cells pointing into
// cells, its nodes named by names ("" for a node without a name).
struct TextMatrix {
  TextMatrix(MSemiring *semiring, std::vector<std::vector<std::string>> texts,
             const std::vector<std::string> &names = {})
      : cells(std::move(texts)) {
    matrix = m_matrix_new_for(semiring, static_cast<guint32>(cells.size()));
    for (size_t i = 0; i < cells.size(); i++)
      for (size_t j = 0; j < cells[i].size(); j++)
        matrix->rows[i][j] = &cells[i][j];
    for (size_t k = 0; k < names.size(); k++)
      EXPECT_TRUE(
          m_matrix_set_node_name(matrix, static_cast<guint32>(k), names[k].c_str(), nullptr))
          << names[k];
  }
  ~TextMatrix() { m_matrix_free(matrix); }
  TextMatrix(const TextMatrix &) = delete;
  TextMatrix &operator=(const TextMatrix &) = delete;
  std::vector<std::vector<std::string>> cells;
  MMatrix *matrix;
};

// What print (print_text unless given) writes to its stream.
std::string printed_text(const std::vector<Shown> &all,
                         void (*print)(FILE *, const std::vector<Shown> &) = print_text) {
  FILE *out = tmpfile();
  print(out, all);
  fflush(out);
  std::string result;
  rewind(out);
  char buffer[4096];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, out)) > 0;)
    result.append(buffer, read);
  fclose(out);
  return result;
}

TEST(TextFormat, DisplayWidthCountsCharactersOrBytesOfBrokenText) {
  struct Case {
    std::string text;
    size_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"abcdefgh", 8},
      {"abcdefghijklmnopq", 17},
      {"\u00e9", 1},                        // two bytes
      {"abcdefg\u2192", 8},                 // a three-byte character across a word's end
      {"abcdefghijklmnop\U0001F600xy", 19}, // four bytes after two whole words
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 9},
      {"abc\xff", 4},                 // not UTF-8: its bytes
      {"abcdefghij\xc3", 11},         // a character cut short
      {"abcdefghij\xc3\xa9\x80", 13}, // a stray continuation byte
  };
  for (const Case &c : cases) {
    EXPECT_EQ(display_width(c.text.data(), c.text.size()), c.width) << c.text;
    EXPECT_EQ(display_width(c.text), c.width) << c.text;
  }
}

TEST(TextFormat, ColumnsAlignByCharactersAndRowsEndWithoutSpaces) {
  MSemiring semiring = texts_semiring();
  TextMatrix before(&semiring, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  TextMatrix after(&semiring,
                   {{"\u00e9\u00e9", "b", ""}, {"d", "long text", " "}, {"g", "h", "trailing  "}});
  // The last matrix changes nothing: its first row ends in an empty cell.
  const std::string printed = printed_text({{"Initial matrix", before.matrix, nullptr},
                                            {"1. step", after.matrix, before.matrix},
                                            {"Final matrix", after.matrix, after.matrix}});
  EXPECT_EQ(printed, "Initial matrix\n"
                     "  a   b   c\n"
                     "  d   e   f\n"
                     "  g   h   i\n"
                     "\n"
                     "1. step\n"
                     "  \u00e9\u00e9!          b             !\n"
                     "   d   long text!            !\n"
                     "   g           h   trailing  !\n"
                     "\n"
                     "Final matrix\n"
                     "  \u00e9\u00e9           b\n"
                     "   d   long text\n"
                     "   g           h   trailing\n");
}

TEST(TextFormat, TextsBeyondWhatIsKeptAreWrittenInFull) {
  // Nine cells of 2 MiB: more than the texts kept between the two passes, so
  // later cells are made again for the writing pass.
  const size_t long_size = 2 << 20;
  MSemiring semiring = texts_semiring();
  std::vector<std::vector<std::string>> texts(4, std::vector<std::string>(4, "x"));
  for (int k = 0; k < 9; k++)
    texts[k / 3][k % 3 + 1] = std::string(long_size - k, static_cast<char>('a' + k));
  TextMatrix shown(&semiring, texts);
  const std::string printed = printed_text({{"Final matrix", shown.matrix, nullptr}});

  std::string expected = "Final matrix\n";
  for (int i = 0; i < 4; i++) {
    std::string line;
    for (int j = 0; j < 4; j++) {
      size_t width = 0;
      for (int r = 0; r < 4; r++)
        width = std::max(width, texts[r][j].size());
      line += std::string(2 + width - texts[i][j].size(), ' ') + texts[i][j] + " ";
    }
    while (line.back() == ' ')
      line.pop_back();
    expected += line + "\n";
  }
  ASSERT_EQ(printed.size(), expected.size());
  EXPECT_TRUE(printed == expected);
}

// The csv and LaTeX writers escape each character that means something in
// their format, at the start, the end and between runs of plain text, and
// write a plain or empty text as it stands.
TEST(CellFormats, SpecialCharactersAreEscapedWherever) {
  struct Case {
    const char *text;
    const char *csv;
    const char *latex;
  };
  const std::vector<Case> cases = {
      {"", "", "$$"},
      {"ab+c*", "ab+c*", "$ab+c*$"},
      {"\"a\",b", "\"\"\"a\"\",b\"", "$\"a\",b$"},
      {"a\nb\"", "\"a\nb\"\"\"", "$a\nb\"$"},
      {",", "\",\"", "$,$"},
      {"\\x_1^{2}", "\\x_1^{2}", "$\\textbackslash{}x\\_1\\textasciicircum{}\\{2\\}$"},
      {"~#$%&", "~#$%&", "$\\textasciitilde{}\\#\\$\\%\\&$"},
  };
  MSemiring semiring = texts_semiring();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TextMatrix one(&semiring, {{c.text}});
    const std::vector<Shown> all = {{"M", one.matrix, nullptr}};
    EXPECT_EQ(printed_text(all, print_csv),
              std::string("matrix,row_from_1,column_from_1,value,changed\nM,1,1,") + c.csv +
                  ",0\n");
    EXPECT_EQ(printed_text(all, print_latex), std::string("% Changed cells are set in bold.\n"
                                                          "\\paragraph{M}\n\\begin{tabular}{c}\n") +
                                                  c.latex + " \\\\\n\\end{tabular}\n\n");
  }
}

// A matrix with node names: the text and LaTeX formats get a header row
// and column ("1 Aston", the number alone for a node without a name),
// aligned by characters in the text format; CSV gets the two name columns
// after the usual ones.  Names are escaped as cells are.
TEST(NamedFormats, HeadersAndNameColumnsWithEveryNameEscaped) {
  MSemiring semiring = texts_semiring();
  TextMatrix named(&semiring, {{"0", "7", "x"}, {"12345", "", "1"}, {"a", "b", "c"}},
                   {"\u00c9lan", "", "Crewe, \"Co\" & #1_~"});
  TextMatrix before(&semiring, {{"0", "7", "y"}, {"12345", "", "1"}, {"a", "b", "c"}});
  const std::vector<Shown> all = {{"M", named.matrix, before.matrix}};
  EXPECT_EQ(printed_text(all), "M\n"
                               "                      1 \u00c9lan   2   3 Crewe, \"Co\" & #1_~\n"
                               "1 \u00c9lan                     0   7                      x!\n"
                               "2                      12345                          1\n"
                               "3 Crewe, \"Co\" & #1_~       a   b                      c\n");
  EXPECT_EQ(printed_text(all, print_latex),
            "% Changed cells are set in bold.\n\\paragraph{M}\n\\begin{tabular}{lccc}\n"
            " & 1 \u00c9lan & 2 & 3 Crewe, \"Co\" \\& \\#1\\_\\textasciitilde{} \\\\\n\\hline\n"
            "1 \u00c9lan & $0$ & $7$ & \\textbf{\\boldmath$x$} \\\\\n"
            "2 & $12345$ & $$ & $1$ \\\\\n"
            "3 Crewe, \"Co\" \\& \\#1\\_\\textasciitilde{} & $a$ & $b$ & $c$ \\\\\n"
            "\\end{tabular}\n\n");
  const std::string csv = printed_text(all, print_csv);
  EXPECT_EQ(csv.substr(0, csv.find('\n', csv.find('\n') + 1) + 1),
            "matrix,row_from_1,column_from_1,value,changed,row_name,column_name\n"
            "M,1,1,0,0,\u00c9lan,\u00c9lan\n");
  EXPECT_NE(csv.find("\nM,1,3,x,1,\u00c9lan,\"Crewe, \"\"Co\"\" & #1_~\"\n"), std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\nM,2,3,1,0,,\"Crewe, \"\"Co\"\" & #1_~\"\n"), std::string::npos) << csv;
}

// LaTeX reads < and > outside math as other glyphs, and | as a dash; a name
// is set as it is written.
TEST(NamedFormats, LatexSetsMarkupCharactersOfNamesAsThemselves) {
  MSemiring semiring = texts_semiring();
  TextMatrix named(&semiring, {{"1"}}, {"<b>|\\{x}$^%"});
  const std::string latex = printed_text({{"M", named.matrix, nullptr}}, print_latex);
  EXPECT_NE(latex.find(" & 1 \\textless{}b\\textgreater{}\\textbar{}\\textbackslash{}\\{x\\}\\$"
                       "\\textasciicircum{}\\% \\\\\n"),
            std::string::npos)
      << latex;
}

// The highlight colour is read as the window reads it: colour names in any
// case and with blanks, and every hexadecimal form; the drawings get it as
// cairo takes it and the style sheet and Graphviz as "#rrggbb".  What names
// no colour gets the fallback, and never reaches the style sheet.
TEST(HighlightColour, NamesAndHexFormsAreReadAndAnythingElseFallsBack) {
  struct ColourCase {
    const char *text;
    bool read;
    const char *hex;
  };
  const ColourCase cases[] = {
      {"red", true, "#ff0000"},
      {"light blue", true, "#add8e6"},
      {"Light Blue", true, "#add8e6"},
      {"LightBlue", true, "#add8e6"},
      {"navy blue", true, "#000080"},
      {"grey50", true, "#7f7f7f"},
      {"#f00", true, "#ff0000"},
      {"#FFAA88", true, "#ffaa88"},
      {"#123456", true, "#123456"},
      {"#fff000000", true, "#ff0000"},
      {"#ffff80000000", true, "#ff8000"},
      {nullptr, false, "#ffaa88"},
      {"", false, "#ffaa88"},
      {"redd", false, "#ffaa88"},
      {"red ", false, "#ffaa88"},
      {"#ff00", false, "#ffaa88"},
      {"#ff000080", false, "#ffaa88"},
      {"#gg0000", false, "#ffaa88"},
      {"rgb(1, 2, 3)", false, "#ffaa88"},
      {"red; } body { display: none", false, "#ffaa88"},
      {"</style><script>alert(1)</script>", false, "#ffaa88"},
  };
  const GraphColour fallback{0.25, 0.5, 0.75};
  for (const ColourCase &c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
    const GraphColour parsed = graph_parse_colour(c.text, fallback);
    const bool fell_back = parsed.red == fallback.red && parsed.green == fallback.green &&
                           parsed.blue == fallback.blue;
    EXPECT_EQ(!fell_back, c.read);
    EXPECT_EQ(css_colour(c.text), c.hex);
  }
  // Each hexadecimal form gives the exact fraction of its digits.
  const GraphColour short_form = graph_parse_colour("#f80", fallback);
  EXPECT_EQ(short_form.red, 1.0);
  EXPECT_EQ(short_form.green, 8.0 / 15.0);
  EXPECT_EQ(short_form.blue, 0.0);
  EXPECT_EQ(graph_parse_colour("#ffaa88", fallback).blue, 136.0 / 255.0);
}

// The description of the drawings that the golden files of the drawing
// formats hold: a known graph reads back exactly, and every fault a reader
// of the picture would see changes it.
MGraph sample_graph() {
  MGraph graph;
  graph.caption = "2. step";
  graph.size = 3;
  graph.edges = {
      {0, 1, "7", "7", false}, {1, 1, "oo", "oo", true}, {2, 0, "\u03b5+a", "\u03b5+a", true}};
  return graph;
}

const GraphColour kRed{1, 0, 0};

TEST(DrawingStructure, ReadsBackNodesEdgesLabelsColoursAndCaption) {
  const std::string svg = graph_svg({sample_graph()}, kRed);
  const std::string description =
      "document 360 x 380\n"
      "drawing 1: caption \"2. step\" #000000\n"
      "  node \"1\" fill #ffffff ring #000000 text #000000\n"
      "  node \"2\" fill #ffffff ring #000000 text #000000\n"
      "  node \"3\" fill #ffffff ring #000000 text #000000\n"
      "  edge 1 -> 2 line #333333 arrow #333333 label \"7\" box #ffffff text #000000\n"
      "  edge 2 -> 2 line #333333 double arrow #333333 marker #ff0000 label \"oo\" box #ff0000 "
      "text #000000\n"
      "  edge 3 -> 1 line #333333 double arrow #333333 marker #ff0000 label \"\u03b5+a\" box #ff0000 "
      "text #000000\n";
  EXPECT_EQ(drawingstructure::describe_svg(svg), description);

  // Two to a row: each drawing is read on its own.
  MGraph second = sample_graph();
  second.caption = "Final matrix";
  const std::string both =
      drawingstructure::describe_svg(graph_svg({sample_graph(), second}, kRed));
  EXPECT_EQ(both.find("document 720 x 380\ndrawing 1: caption \"2. step\""), 0u) << both;
  EXPECT_NE(both.find("drawing 2: caption \"Final matrix\" #000000\n  node \"1\""),
            std::string::npos)
      << both;

  // In a page, each drawing is replaced by its description.
  const size_t start = svg.find("<svg");
  const std::string element = svg.substr(start, svg.find("</svg>") + 6 - start);
  EXPECT_EQ(drawingstructure::describe_html("<p>before</p>\n" + element + "\n<p>after</p>\n"),
            "<p>before</p>\n<svg>\n" + description + "</svg>\n<p>after</p>\n");
}

TEST(DrawingStructure, EveryFaultAReaderSeesChangesTheDescription) {
  struct Fault {
    const char *what;
    std::function<void(MGraph &, GraphColour &)> make;
    const char *gone;  // a line part the right drawing shows
    const char *shown; // what the faulty one shows instead, if anything
  };
  const Fault faults[] = {
      {"wrong label", [](MGraph &g, GraphColour &) { g.edges[0].label = "8"; }, "label \"7\"",
       "label \"8\""},
      {"missing edge", [](MGraph &g, GraphColour &) { g.edges.erase(g.edges.begin()); },
       "edge 1 -> 2", nullptr},
      {"edge to another node", [](MGraph &g, GraphColour &) { g.edges[0].to = 2; }, "edge 1 -> 2",
       "edge 1 -> 3"},
      {"change not marked", [](MGraph &g, GraphColour &) { g.edges[1].changed = false; },
       "edge 2 -> 2 line #333333 double arrow #333333 marker #ff0000 label \"oo\" box #ff0000",
       "edge 2 -> 2 line #333333 arrow #333333 label \"oo\" box #ffffff"},
      {"wrong highlight colour",
       [](MGraph &, GraphColour &c) {
         c = {0, 0, 1};
       },
       "marker #ff0000", "marker #0000ff"},
      {"wrong caption", [](MGraph &g, GraphColour &) { g.caption = "3. step"; },
       "caption \"2. step\"", "caption \"3. step\""},
      {"missing node", [](MGraph &g, GraphColour &) { g.size = 2; }, "node \"3\"", nullptr},
  };
  const std::string right = drawingstructure::describe_svg(graph_svg({sample_graph()}, kRed));
  for (const Fault &fault : faults) {
    SCOPED_TRACE(fault.what);
    MGraph graph = sample_graph();
    GraphColour highlight = kRed;
    fault.make(graph, highlight);
    const std::string faulty = drawingstructure::describe_svg(graph_svg({graph}, highlight));
    EXPECT_NE(right.find(fault.gone), std::string::npos) << right;
    EXPECT_EQ(faulty.find(fault.gone), std::string::npos) << faulty;
    if (fault.shown != nullptr) {
      EXPECT_NE(faulty.find(fault.shown), std::string::npos) << faulty;
    }
  }
}

// Named nodes: each name is drawn beside its own node and reads back as
// drawn; a name is outside text, and markup in it stays text (escaped in
// the document, read back as the characters it was).
TEST(DrawingStructure, NamesReadBackBesideTheirNodes) {
  MGraph graph = sample_graph();
  graph.names = {"Aston", "", "<b>&\"x\""};
  const std::string svg = graph_svg({graph}, kRed);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  const std::string name = " box #ffffff ring #000000 text #000000\n";
  EXPECT_EQ(drawingstructure::describe_svg(svg),
            "document 360 x 380\n"
            "drawing 1: caption \"2. step\" #000000\n"
            "  node \"1\" fill #ffffff ring #000000 text #000000 name \"Aston\"" +
                name +
                "  node \"2\" fill #ffffff ring #000000 text #000000\n"
                "  node \"3\" fill #ffffff ring #000000 text #000000 name \"<b>&\"x\"\"" +
                name +
                "  edge 1 -> 2 line #333333 arrow #333333 label \"7\" box #ffffff text #000000\n"
                "  edge 2 -> 2 line #333333 double arrow #333333 marker #ff0000 label \"oo\" box "
                "#ff0000 text #000000\n"
                "  edge 3 -> 1 line #333333 double arrow #333333 marker #ff0000 label \"\u03b5+a\" box "
                "#ff0000 text #000000\n");

  // The same names on other nodes read back on those nodes.
  graph.names = {"", "Aston", "Brook"};
  const std::string moved = drawingstructure::describe_svg(graph_svg({graph}, kRed));
  EXPECT_NE(moved.find("  node \"1\" fill #ffffff ring #000000 text #000000\n  node \"2\" fill "
                       "#ffffff ring #000000 text #000000 name \"Aston\""),
            std::string::npos)
      << moved;
  EXPECT_NE(moved.find("node \"3\" fill #ffffff ring #000000 text #000000 name \"Brook\""),
            std::string::npos)
      << moved;
}

// A road map of towns, or its closure: a two-way road between every two
// towns, as long as the shortest way between them on the map.
MGraph town_graph(const std::vector<std::string> &names, bool closure = true) {
  const size_t size = names.size();
  const long far = 1000000;
  std::vector<std::vector<long>> distance(size, std::vector<long>(size, far));
  for (size_t i = 0; i < size; i++) {
    distance[i][i] = 0;
    // A ring of roads, and a road across from every third town.
    const size_t next = (i + 1) % size, across = (i + size / 2) % size;
    distance[i][next] = distance[next][i] = 2 + static_cast<long>(i * 7 % 11);
    if (i % 3 == 0)
      distance[i][across] = distance[across][i] = 5 + static_cast<long>(i);
  }
  for (size_t k = 0; k < size && closure; k++)
    for (size_t i = 0; i < size; i++)
      for (size_t j = 0; j < size; j++)
        distance[i][j] = std::min(distance[i][j], distance[i][k] + distance[k][j]);
  MGraph graph;
  graph.caption = "Final matrix";
  graph.size = static_cast<guint32>(size);
  graph.names = names;
  for (guint32 i = 0; i < size; i++)
    for (guint32 j = 0; j < size; j++)
      if (i != j && distance[i][j] < far) {
        const std::string label = std::to_string(distance[i][j]);
        graph.edges.push_back({i, j, label, label, (i + j) % 4 == 0});
      }
  return graph;
}

struct NamedDrawing {
  const char *what;
  std::vector<std::string> names;
  bool force;     // nodes placed by their edges, else on a circle
  bool withLoops; // a loop on every node, as --loops draws them
};

// Where the names go in a crowded drawing: beside their nodes, clear of
// each other and of every edge's label, inside the drawing, cut to the
// width a name is given.
TEST(GraphDrawing, NamesKeepClearOfLabelsAndOfEachOther) {
  const std::vector<std::string> six = {"Aston", "Brook", "Crewe", "Dale", "Elm", "Fenwick"};
  const std::vector<std::string> ten = {"Aston",   "Brook",  "Crewe & Co", "Dale",  "Elm",
                                        "Fenwick", "Gorton", "Hale",       "Irlam", "Jericho"};
  const NamedDrawing cases[] = {
      {"six towns on a circle", six, false, false},
      {"six towns by their edges", six, true, false},
      {"six towns with loops", six, false, true},
      {"some towns unnamed", {"Aston", "", "Crewe", "", "", "Fenwick"}, false, false},
      {"ten towns on a circle", ten, false, false},
      {"ten towns by their edges", ten, true, false},
      {"names of the most characters",
       {"Aston upon the Long Water Meadow", "Brook at the Foot of the Hill 1",
        "Brook at the Foot of the Hill 2", "D", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "F"},
       false,
       false},
  };
  for (const NamedDrawing &c : cases) {
    SCOPED_TRACE(c.what);
    MGraph graph = town_graph(c.names);
    if (c.withLoops)
      for (guint32 i = 0; i < graph.size; i++)
        graph.edges.push_back({i, i, "0", "0", false});
    // The window places the nodes by the edges of the initial matrix.
    const MGraphLayout layout = c.force ? m_graph_force_layout(town_graph(c.names, false))
                                        : m_graph_circle_layout(graph.size);
    const double width = GRAPH_DRAWING_WIDTH * graph_natural_scale(graph.size);
    const double height = GRAPH_DRAWING_HEIGHT * graph_natural_scale(graph.size);
    cairo_surface_t *surface = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    cairo_t *cr = cairo_create(surface);
    std::vector<GraphLabelBox> labels;
    std::vector<GraphNameBox> names;
    graph_draw(cr, graph, layout, 0, 0, width, height, kRed, &labels, nullptr, &names);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    std::vector<guint32> named, drawn;
    for (guint32 i = 0; i < graph.size; i++)
      if (!c.names[i].empty())
        named.push_back(i);
    for (const GraphNameBox &name : names)
      drawn.push_back(name.node);
    EXPECT_EQ(drawn, named);
    auto covers = [](const auto &a, const auto &b) {
      return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
             b.y < a.y + a.height;
    };
    for (const GraphNameBox &name : names) {
      // Within the drawing, and never wider than a name is drawn.
      EXPECT_GE(name.x, 0) << name.node + 1;
      EXPECT_GE(name.y, 0) << name.node + 1;
      EXPECT_LE(name.x + name.width, width) << name.node + 1;
      EXPECT_LE(name.y + name.height, height) << name.node + 1;
      EXPECT_LE(name.width, 120) << name.node + 1;
      for (const GraphNameBox &other : names) {
        if (&other != &name) {
          EXPECT_FALSE(covers(name, other)) << name.node + 1 << " and " << other.node + 1;
        }
      }
      for (const GraphLabelBox &label : labels) {
        const MGraphEdge &edge = graph.edges[label.edge];
        EXPECT_FALSE(covers(name, label))
            << "name of " << name.node + 1 << ", label of " << edge.from + 1 << "->" << edge.to + 1;
      }
    }
  }

  // A name too wide is cut with "…"; what is left of it is shown.
  MGraph graph = town_graph({"Aston upon the Long Water Meadow", "B", "C", "D", "E", "F"});
  const std::string described = drawingstructure::describe_svg(graph_svg({graph}, kRed));
  EXPECT_NE(described.find("name \"Aston upon the"), std::string::npos) << described;
  EXPECT_NE(described.find("\u2026\" box"), std::string::npos) << described;
  EXPECT_EQ(described.find(" \u2026"), std::string::npos) << described;
  EXPECT_EQ(described.find("Meadow"), std::string::npos) << described;
}

// One colour for the grids, the graph window, the drawings and the handout:
// what the setting names, else the program's default, which a colour made
// without one is too.
TEST(HighlightColour, OneResolverWithTheProgramsDefault) {
  const auto hex = [](GraphColour c) {
    char text[8];
    g_snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(std::lround(c.red * 255)),
               static_cast<unsigned>(std::lround(c.green * 255)),
               static_cast<unsigned>(std::lround(c.blue * 255)));
    return std::string(text);
  };
  EXPECT_EQ(hex(GraphColour{}), PROP_DEFAULT_HIGHLIGHT_COLOR);
  const std::pair<const char *, const char *> cases[] = {{nullptr, "#ffaa88"},
                                                         {"no such colour", "#ffaa88"},
                                                         {"Light Blue", "#add8e6"},
                                                         {"#123456", "#123456"}};
  for (const auto &[setting, expected] : cases) {
    EXPECT_EQ(hex(graph_highlight_colour_of(setting)), expected) << (setting ? setting : "(none)");
    EXPECT_EQ(css_colour(setting), expected);
  }
}

} // namespace

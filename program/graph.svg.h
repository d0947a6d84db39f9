// The drawing of a graph (graph.draw.h's GraphDrawing) written for the web:
// as an SVG document whose node names, numbers, edge values and captions
// are real text, with a title and a description that a screen reader reads
// out, and as the data the lesson page paints its graphs from.  Both follow
// the one description, so a file, the handout, the page and the window show
// the same picture.
#pragma once

#include "graph.draw.h"
#include "model.graph.h"

#include <string>
#include <vector>

// Returns: (transfer none): what the mark of a changed edge means, for the
// legends of the drawings, in the language of the language file.
const char *graph_change_legend(void);

// Returns: drawing (of graph) described in words for the SVG's <desc> and
// the page's graph: its nodes (number and name), its lines with their
// values (a two-way road once, as "1 ↔ 2"), which of them changed, and how a
// change is drawn.  In the language of the language file.  This function
// can't fail.
std::string graph_svg_description(const MGraph &graph, const GraphDrawing &drawing);

// Appends the elements of one drawing of graph to svg: a group with its
// <title> (the caption) and <desc> (graph_svg_description), the changed
// lines' highlight, lines, arrow heads, path, nodes, names, labels and
// caption, in the order graph_paint paints them.  Every text is escaped.
void graph_svg_append(std::string &svg, const MGraph &graph, const GraphDrawing &drawing,
                      GraphColour highlight);

// Returns: a self-contained SVG document of the graphs, two drawings to a
// row, each GRAPH_DRAWING_WIDTH by GRAPH_DRAWING_HEIGHT at the natural scale
// of the largest graph, the nodes on a circle; the document's title names
// the captions.  This function can't fail.
std::string graph_svg(const std::vector<MGraph> &graphs, GraphColour highlight);

// Returns: the drawing of graph as the lesson page's JSON (an object of
// plain numbers and strings; a string is safe inside a <script> element):
// its size, radius, font sizes, nodes, lines with their ends and labels,
// the description in words and the legend of the change mark.  The page paints it as
// graph_svg_append writes it.  This function can't fail.
std::string graph_drawing_json(const MGraph &graph, const GraphDrawing &drawing);

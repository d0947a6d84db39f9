// The drawings of the SVG and HTML outputs read back as a reader sees them:
// per drawing its caption, its numbered nodes, and its edges with their
// labels, arrow heads, highlight marks and colours.  Positions and glyph
// outlines depend on the fonts and the cairo version at hand, so the golden
// files hold this description instead of the bytes, and a golden test fails
// only when something a reader sees has changed.
//
// cairo writes text as glyph outlines.  They are read back into characters
// with a table learnt from drawings of known texts, made here with the same
// drawing functions, so the table always fits the fonts in use.
#pragma once

#include <string>

namespace drawingstructure {

// One line per drawing, node and edge of an SVG document made by
// graph_svg, in this form:
//
//   drawing 1: caption "Final matrix" #000000
//     node "1" fill #ffffff ring #000000 text #000000
//     edge 1 -> 2 line #333333 arrow #333333 marker #ffaa88 label "1" box #ffaa88 text #000000
//
// Nodes are listed in the order they are drawn, edges by their nodes.  A
// node with a name drawn beside it has the name added to its line:
//
//     node "2" fill #ffffff ring #000000 text #000000 name "Brook" box
//     #ffffff ring #000000 text #000000
//
// A text that is neither a node's number or name, a label nor the caption,
// a label box without an edge and an edge end without a node are listed as
// such.
// Characters not in the table show as U+FFFD.
std::string describe_svg(const std::string &svg);

// page with every <svg>...</svg> element replaced by "<svg>", its
// description and "</svg>"; the rest stays as it is.
std::string describe_html(const std::string &page);

} // namespace drawingstructure

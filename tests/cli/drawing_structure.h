// The drawings of the SVG and HTML outputs read back as a reader sees them:
// per drawing its caption, its numbered nodes, and its edges with their
// labels, arrow heads, line styles, highlight marks and colours.  Positions
// depend on the fonts at hand (labels are placed by their measured width),
// so the golden files hold this description instead of the bytes, and a
// golden test fails only when something a reader sees has changed.  Texts
// are read from the SVG's text elements, shapes by their geometry: an edge
// belongs to the nodes its curve starts and ends at.
#pragma once

#include <string>

namespace drawingstructure {

// One line per drawing, node and edge of an SVG document made by
// graph_svg, in this form:
//
//   drawing 1: caption "Final matrix" #000000
//     node "1" fill #ffffff ring #000000 text #000000
//     edge 1 -> 2 line #333333 double arrow #333333 marker #ffaa88 label "1" box #ffaa88
//     text #000000
//
// "double" marks a line drawn double (a changed edge).  A dashed path over
// the edges is listed after them as "path 1 -> 2 dashed #1f4fbf".
// Nodes are listed in the order they are drawn, edges by their nodes.  A
// node with a name drawn beside it has the name added to its line:
//
//     node "2" fill #ffffff ring #000000 text #000000 name "Brook" box
//     #ffffff ring #000000 text #000000
//
// A text that is neither a node's number or name, a label nor the caption,
// a label box without an edge and an edge end without a node are listed as
// such.
std::string describe_svg(const std::string &svg);

// page with every <svg>...</svg> element replaced by "<svg>", its
// description and "</svg>"; the rest stays as it is.
std::string describe_html(const std::string &page);

} // namespace drawingstructure

// The graph window: the pair of matrices that the computation panel shows,
// drawn as directed graphs side by side.  It is a separate window beside the
// main window, opened and closed with the check item View > "Show graph".
#pragma once

#include "graph.draw.h"
#include "model.graph.h"

#include <gtk/gtk.h>

#include <utility>
#include <vector>

// Ties the window to the menu's check item: closing the window clears it.
// Called once, when the menu is built.
void v_graph_set_menu_item(GtkCheckMenuItem *item);

// Shows the window (built and hooked to the model at its first showing) or
// hides it.  A hidden window keeps its layout and ignores the model.
void v_show_graph_window(gboolean show);
// Draws the graphs of the selected pair again, when the window is shown.
void v_graph_refresh(void);

// Scales the drawing's labels, nodes and lines by scale (1 is the normal
// size); the graphs keep filling the window.
void v_graph_set_scale(double scale);

// The path of the cell chosen in the computation panel, as nodes counted
// from 0; empty when no cell is chosen or its cell has no single path.  It
// is drawn on the left-hand graph while it is set (the nodes keep their
// places on both sides).
void v_graph_set_path(const std::vector<guint32> &nodes);

// For tests and the screenshot tool.
// The window, or none before it was first shown.
GtkWidget *v_graph_get_window(void);
// The graph shown on the left (side 0) or right (side 1), or none when that
// side is empty.
const MGraph *v_graph_get_shown(int side);
// The node positions in use.
const MGraphLayout &v_graph_get_layout(void);
// The legend under the drawing, which says what the marks mean; none
// before the window was first shown.
GtkWidget *v_graph_get_legend(void);
// Whether the hint is shown instead of the drawing.
gboolean v_graph_is_hint_shown(void);
// The label boxes of the last drawing of a side: one per edge drawn.
const std::vector<GraphLabelBox> &v_graph_get_drawn(int side);
// The name boxes of the last drawing of a side: one per named node.
const std::vector<GraphNameBox> &v_graph_get_drawn_names(int side);
// The edges of the path drawn, as (from, to) counted from 0.
std::vector<std::pair<guint32, guint32>> v_graph_get_path(void);
// The node marked as the pivot of the step shown on the right, counted
// from 0; -1 for none.
long v_graph_get_pivot(void);

// The window as assistive technologies see it: the grids of the computation
// panel as tables, and a status line that speaks what changed.
//
// A grid is a GtkTable of read-only entries, M by M, of which the block of
// n by n from offset on is in use.  Its accessible (made only when an
// assistive technology asks for it, through the toolkit's accessibility
// module) is a table of that block: row and column headers named after the
// nodes, each cell an entry whose name says where it is, its value and
// whether it changed.  Without the accessibility module the grid is a plain
// table and nothing here costs anything.
#pragma once
#include <gtk/gtk.h>

#include <string>
#include <vector>

// A new grid of max by max places, homogeneous, empty.  Returns (transfer
// floating): a GtkTable, to be filled with gtk_table_attach.
GtkWidget *v_access_grid_new(guint max);

// Tells the grid which of its places are cells: cells[row][column] for every
// place, max by max (the array stays the caller's and must outlive the
// grid), and what names its cells (see v_access_grid_is_watched): called
// when an assistive technology first asks for the table.  Called once,
// after the cells are attached.
void v_access_grid_set_cells(GtkWidget *grid, GtkWidget ***cells, void (*name_cells)(GtkWidget *));

// Tells the grid the block in use, from offset on, and its nodes' names
// ("1" or "1 Aston", one per node, n of them), and names the table after
// caption.  Cells outside the block are no part of the table.
void v_access_grid_show(GtkWidget *grid, guint offset, const std::vector<std::string> &nodes,
                        const char *caption);

// Whether an assistive technology has asked for the grid's accessible: only
// then are the cells' names worth making.
gboolean v_access_grid_is_watched(GtkWidget *grid);

// The accessible name of a cell at row and column (counted from 0) of the
// block: "Row 1, column 4: 81/125 (changed)" with the nodes as the grid
// names them.  Returns a new string.
std::string v_access_cell_name(GtkWidget *grid, guint row, guint column, const char *value,
                               gboolean changed);

// Gives widget (a cell) its accessible name, where there is an accessible.
void v_access_set_name(GtkWidget *widget, const char *name);

// A status line for announcements: a label whose accessible is a status bar
// and which screen readers speak when its text changes.  Returns (transfer
// floating) the label, shown.
GtkWidget *v_access_status_new(void);

// Says text through the status line (and shows it there).  The same text
// twice in a row is said again.
void v_access_announce(GtkWidget *status, const char *text);

// The explanation line under the grids of the computation panel: how the
// step made the cell the user clicked, with the path that gives it.
#pragma once

#include "model.explain.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

// Returns: (transfer floating): the line, a selectable, wrapping label with
// its tooltip; empty until a cell is explained.
GtkWidget *v_explain_line_new(void);

// Shows in line the explanation of cell (row, column), counted from 0, of
// the matrix at position in the computation's list, and returns the cells of
// the step before that it read (none when there is no explanation).  This
// function can't fail: what cannot be explained says why.  The graph window
// is given the cell's path, or told there is none.
std::vector<MExplainSource> v_explain_show(GtkWidget *line, guint position, guint row,
                                           guint column);

// What the step at position in the computation's list did, in a few words
// ("pivot 3", "identity added"); empty for the initial matrix, a result
// computed alone, and an algorithm that declares no updates.
std::string v_explain_step_phrase(guint position);

// The pivot of the step at position in the computation's list, counted
// from 0; -1 where the step has none or its rule is unknown.
long v_explain_step_pivot(guint position);

// Empties the line.  This function can't fail.
void v_explain_clear(GtkWidget *line);

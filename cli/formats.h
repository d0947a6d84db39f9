// The output formats of quorlane-cli: each prints the matrices of one run,
// in the order the window pages through them, to standard output.
#pragma once

#include "model.graph.h"
#include "model.matrix.h"
#include "model.text.h"
#include "quorlane-plugin.h"

#include <glib.h>

#include <string>
#include <vector>

class MExplainer;

// One matrix to print: its caption, the matrix (transfer none: owned by the
// run's list of steps or the loaded matrix, which outlive the printing) and
// the matrix its changed cells are measured against (nullable).
//
// Cell texts are made one at a time and freed at once: some semirings'
// texts grow to megabytes per cell, so a whole matrix of them must never be
// held at once.
struct Shown {
  std::string caption;
  MMatrix *matrix;
  MMatrix *previous;
  // What the step did ("pivot 3"), or empty where that is not known.
  std::string phrase = "";
  // The matrix's place in the run (0 the initial matrix), for its
  // explanations; -1 where it has none.
  long step = -1;

  guint32 size() const { return matrix->size; }
  // The cell's text as the semiring writes it (marked when it gives none),
  // to be released with g_free.
  char *new_text(guint32 i, guint32 j) const {
    return m_text_of_element(matrix->semiring, matrix->rows[i][j], nullptr);
  }
  std::string text(guint32 i, guint32 j) const {
    char *text = new_text(i, j);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
  }
  bool changed(guint32 i, guint32 j) const {
    return m_matrix_cell_changed(matrix, previous, i, j) != FALSE;
  }
};

// The number of characters text takes on a terminal (its bytes when it is
// not UTF-8).
size_t display_width(const std::string &text);
// The same for size bytes at text, which hold no NUL.
size_t display_width(const char *text, size_t size);

// The highlight colour as "#rrggbb" for a style sheet or a Graphviz file:
// colour is read as the window reads it, and one it cannot read gives the
// default highlight colour.
std::string css_colour(const char *colour);

// The mark after a changed cell in the text format.  No shipped semiring
// writes it in a cell text or reads it as part of one, so a changed cell
// never looks like another element (a "*" would turn the word expression b*
// into b**).
constexpr const char *TEXT_CHANGE_MARK = "!";

// Plain columns under each caption (and the step's phrase on a line of its
// own, when it has one); changed cells carry TEXT_CHANGE_MARK (in colour on
// a terminal).  A matrix with node names gets a header row and column
// ("1 Aston"), aligned by characters.
void print_text(const std::vector<Shown> &all);
// One line per cell: matrix, row, column, value, changed; when a matrix has
// node names, also row_name and column_name (empty for a node without one),
// so that import reads the names back.
void print_csv(const std::vector<Shown> &all);
// What a handout names at its top.
struct Handout {
  MAlgorithm *algorithm;
  MSemiring *semiring;
  std::string matrix;
  // Explains the cells of the run's steps (borrowed), or none.
  const MExplainer *explainer = nullptr;
  // Each changed cell's explanation: a title on its cell and a list after
  // the step's table.
  bool explain = false;
  // The paths that give the final matrix's cells, after its table.
  bool paths = false;
  // Whether the semiring's addition is selective, so that cells have paths.
  bool selective = false;
};

// A printable handout: the algorithm's, semiring's and matrix's names, the
// algorithm's pseudo-code and a legend, then per matrix its caption (and the
// step's phrase), its
// table with rows and columns numbered from 1 (and named, "1 Aston", when
// the matrix has node names) and its graph beside it, drawn with the edges
// filter keeps.  A cell text longer than a tooltip shows is cut as the
// tooltip cuts it.  False when a drawing could not be made
// (it is then left out).
bool print_html(const std::vector<Shown> &all, const Handout &handout,
                const MGraphFilter &filter = M_GRAPH_READABLE);
// The lesson page of a step-wise run (all holds the initial matrix and then
// every step): one self-contained HTML file.
void print_lesson(const std::vector<Shown> &all, const Handout &handout);
// A tabular per matrix; changed cells in bold; a header row and column
// ("1 Aston") when the matrix has node names.
void print_latex(const std::vector<Shown> &all);
// One Graphviz digraph per matrix: an edge for every non-zero cell that
// filter keeps, labelled with its text, changed edges in the highlight
// colour, the caption as the graph's label.  Nodes keep their numbers as
// IDs; a named node is labelled with its name.
void print_dot(const std::vector<Shown> &all, const MGraphFilter &filter = M_GRAPH_READABLE);
// One SVG document with a drawing of every matrix's graph (the edges filter
// keeps); false (and nothing printed) when cairo cannot make it.
bool print_svg(const std::vector<Shown> &all, const MGraphFilter &filter = M_GRAPH_READABLE);

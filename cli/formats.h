// The output formats of quorlane-cli: each writes the matrices of one run,
// in the order the window pages through them, to the stream it is given.
#pragma once

#include "model.graph.h"
#include "model.lesson.h"
#include "model.matrix.h"
#include "model.text.h"
#include "quorlane-plugin.h"

#include <glib.h>

#include <cstdio>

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
  // Values are shown with decimals where exact (--decimals); the formats
  // that keep values exact are never given it.
  bool decimals = false;

  guint32 size() const { return matrix->size; }
  // The cell's text as the semiring writes it (marked when it gives none),
  // shown with decimals where chosen, to be released with g_free.
  char *new_text(guint32 i, guint32 j) const {
    return m_text_of_element_shown(matrix->semiring, matrix->rows[i][j], decimals);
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
  // The fresh exercises a lesson page carries.
  guint exercises = M_LESSON_EXERCISES;
};

// How a writer fared: problem says why its output is not whole (said
// after "quorlane-cli: "), empty when it is; too_large when a page would
// exceed its bound, and was therefore left unfinished.
struct Written {
  std::string problem;
  bool too_large = false;
};

// Plain columns under each caption (and the step's phrase on a line of its
// own, when it has one); changed cells carry TEXT_CHANGE_MARK (in colour on
// a terminal).  A matrix with node names gets a header row and column
// ("1 Aston"), aligned by characters.
void print_text(FILE *out, const std::vector<Shown> &all);
// A header line "matrix,row_from_1,column_from_1,value,changed", then one
// line per cell with its row and column counted from 1, as every other
// output and explain --cell count them; when a matrix has node names, also
// row_name and column_name (empty for a node without one), so that import
// reads the names back.
void print_csv(FILE *out, const std::vector<Shown> &all);
// A printable handout: the algorithm's, semiring's and matrix's names, the
// algorithm's pseudo-code and a legend, then per matrix its caption (and the
// step's phrase), its table with rows and columns numbered from 1 (and
// named, "1 Aston", when the matrix has node names) and its graph beside
// it, drawn with the edges filter keeps.  A cell text, an explanation or a
// path longer than a tooltip shows is cut as the tooltip cuts it, with its
// full length named.  out must be a file, whose position counts the page's
// bytes: the writing stops at the end of the first section that takes the
// page beyond bound bytes, and the page is then too large.  A drawing that
// could not be made is left out and named as the problem.
Written print_html(FILE *out, const std::vector<Shown> &all, const Handout &handout,
                   const MGraphFilter &filter = M_GRAPH_READABLE, gsize bound = M_PAGE_BOUND);
// The lesson page of a step-wise run (all holds the initial matrix and then
// every step): one self-contained HTML file of at most bound bytes.  False
// when it would be larger; what was written is then incomplete.
bool print_lesson(FILE *out, const std::vector<Shown> &all, const Handout &handout,
                  gsize bound = M_PAGE_BOUND);
// A tabular per matrix; changed cells in bold; a header row and column
// ("1 Aston") when the matrix has node names.
void print_latex(FILE *out, const std::vector<Shown> &all);
// One Graphviz digraph per matrix: an edge for every non-zero cell that
// filter keeps, labelled with its text, changed edges in the highlight
// colour, the caption as the graph's label.  Nodes keep their numbers as
// IDs; a named node is labelled with its name.
void print_dot(FILE *out, const std::vector<Shown> &all,
               const MGraphFilter &filter = M_GRAPH_READABLE);
// One SVG document with a drawing of every matrix's graph (the edges filter
// keeps); false (and nothing printed) when cairo cannot make it.
bool print_svg(FILE *out, const std::vector<Shown> &all,
               const MGraphFilter &filter = M_GRAPH_READABLE);

// What a writer of the table below is given besides its stream.
struct Output {
  const std::vector<Shown> &all;
  const Handout &handout;
  MGraphFilter filter = M_GRAPH_READABLE;
  // The most bytes a page may take.
  gsize page_bound = M_PAGE_BOUND;
  // A package's pass mark in percent, or -1 for none.
  int pass_mark = -1;
};

// A writer of one format: writes output to out and says how it fared.
using FormatWriter = Written (*)(FILE *out, const Output &output);

// One output format of compute.
struct OutputFormat {
  const char *name; // as --format names it
  FormatWriter write;
  // An HTML page for readers: held to the page bound, and written to its
  // destination only once it is whole.
  bool page;
  // Pages through every step whether --steps is given or not.
  bool all_steps;
  // Takes --explain and --paths.
  bool explains;
  // Written for readers, so it takes --decimals; the others keep values
  // exactly as the semiring writes them.
  bool decimals;
};

// Every output format, the default (text) first.
const std::vector<OutputFormat> &output_formats();
// The format named name, or none.
const OutputFormat *output_format(const std::string &name);
// The formats' names joined by separator, and the last by last: "text, csv
// or svg".
std::string output_format_names(const char *separator, const char *last);

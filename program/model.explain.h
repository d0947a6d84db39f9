// Explanations of the cells of a computation: for every cell of every step
// the update that produced it, evaluated again with the semiring's own
// operations, and for semirings whose addition is selective the path that
// gives the cell.
//
// The program learns an algorithm's update from an optional element
// <updates> of the algorithm's description file: one <step> per kind of
// step, each with the rules that make its cells in a small formula language
// (see docs/writing-plugins.md).  The plug-in interface is not involved; a
// plug-in without the element loads and runs as before and its cells have
// no explanation.  The notation of a semiring's operations and whether its
// addition is selective come from the elements <notation> and <selective> of
// the semiring's description file.
//
// An explanation is shown only when evaluating it again on the step before
// (and the initial matrix and the identity) gives a value that the
// semiring's equals finds equal to the cell shown: no wrong explanation is
// ever given, only "no explanation" and why.
#pragma once

#include "model.formula.h"
#include "model.notation.h"
#include "model.paths.h"
#include "model.steps.h"
#include "model.xml.h"
#include "quorlane-plugin.h"

#include <glib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The declared updates of one algorithm, parsed.  Opaque.
struct MUpdates;

// Reads the element <updates> of the description file at info_path.
// Returns: (transfer full) (nullable): the updates; none when the file
// declares none (problem stays empty) or when the declaration cannot be
// read (problem then says why, naming the step and the rule).
std::unique_ptr<MUpdates, void (*)(MUpdates *)> m_updates_read(const char *info_path,
                                                               std::string *problem);

// The same from a parsed description file; root may be none.
std::unique_ptr<MUpdates, void (*)(MUpdates *)> m_updates_from_tree(MXmlNode *root,
                                                                    std::string *problem);

// The same for a loaded algorithm, from its description as read at load.
// Returns: (transfer none): the updates belong to the algorithm's
// description and live as long as the algorithm; the pointer's deleter does
// nothing.  None when the description declares none or they cannot be read
// (problem then says why).
std::unique_ptr<MUpdates, void (*)(MUpdates *)> m_updates_for_algorithm(const MAlgorithm *algorithm,
                                                                        std::string *problem);

// One cell an explanation reads, counted from 0.
struct MExplainSource {
  MSourceMatrix matrix;
  uint32_t row;
  uint32_t column;
};

// The explanation of one cell.  Rows and columns in the texts count from 1.
// Formulas always name cells by their numbers; where the matrix names its
// nodes, a first line says which node each number stands for.
struct MExplanation {
  bool explained = false; // formula and values evaluate again to the cell
  bool changed = false;   // the cell differs from the step before
  std::string cell;       // "(1,4)"
  std::string formula;    // "(1,4) ← (1,4) + (1,3)·(3,3)*·(3,4)"
  std::string values;     // "min(22, 9 + 0 + 11)"
  std::string value;      // the cell as the semiring writes it: "20"
  // The cell as the formula's last term writes it: value, or for a
  // declared special text the words that name it ("no road").
  std::string result;
  std::string reason; // why there is no explanation, or why unchanged
  // Not explained because the update is too large for the explanation code
  // to evaluate (reason says which bound), which says nothing of the
  // plug-in's value.
  bool too_large = false;
  // The line naming the named nodes among the cell's row and column and
  // the nodes the formula reads: "nodes: 1 = Aston, 3 = Crewe, 4 = Dale";
  // empty when none of them has a name.
  std::string legend;
  std::vector<MExplainSource> sources;
  // The most characters text() gives, its note of the cut included; 0 for
  // no bound.  The explainer's bound (MExplainer::set_bound).
  size_t bound = 0;
  // Under a bound values holds only its beginning, as much as a text cut
  // at the bound can show: values_characters counts the characters of the
  // whole values, and values_partial says the explainer stopped writing
  // them (the count is then only what was written).
  size_t values_characters = 0;
  bool values_partial = false;

  // The lines to show, the last one ending with the value:
  //   (1,4) ← (1,4) + (1,3)·(3,3)*·(3,4) = min(22, 9 + 0 + 11) = 20
  // preceded by "unchanged: ..." for a cell that did not change; without
  // an explanation "no explanation: ..." and then "(1,4) = 20".  A legend,
  // when there is one, comes first: "nodes: 1 = Aston, 4 = Dale".  Under a
  // bound a longer text is cut as m_explain_cut cuts it.
  std::string text() const;
};

// text with %1, %2, ... replaced by values[0], values[1], ...: how the
// explanations fill their translated sentences.  A % not followed by the
// number of a value stays as it is.  This function can't fail.
std::string m_explain_fill(const std::string &text, const std::vector<std::string> &values);

// text cut to bound characters (0: no bound), its note of the cut
// included: text itself when it has at most bound characters and more is
// false; otherwise its beginning followed by "… (N characters)", or by
// "… (more than N characters)" when more says the text was not written
// whole.  characters is the length of the whole text as far as it is known
// (at least text's own); bytes that are not UTF-8 are replaced.  This
// function can't fail.
std::string m_explain_cut(const std::string &text, size_t bound, size_t characters = 0,
                          bool more = false);

// "nodes: 1 = Aston, 4 = Dale": the line that names the nodes among nodes
// (counted from 0, below the matrix's size) that have a name in matrix,
// each once, in their order; empty when none of them has one.  This
// function can't fail.
std::string m_explain_node_legend(const MMatrix *matrix, std::vector<uint32_t> nodes);

// What the semiring's values and operations mean, for a reader of its
// explanations, one sentence a line: how ⊕ and ⊗ (and the star, where the
// description says how it is formed) are written, which texts are its zero
// and its one, and what each text its description gives a meaning means
// ("-oo: no road: ...").  In the language of the texts.  Empty for a
// semiring whose description says none of it.  This function can't fail.
std::string m_explain_meaning(const MSemiring *semiring);

// Explains the cells of one computation.  steps[0] is the initial matrix
// and steps[k] the matrix captioned as step k; all belong to one semiring
// and one size.  The matrices are borrowed and must outlive the explainer.
// The node names are those of steps[0]; a matrix without names gets the
// texts it always had, with numbers only.
class MExplainer {
public:
  // updates may be none: every cell then has no explanation.
  MExplainer(const MUpdates *updates, const MNotation &notation,
             const std::vector<MMatrix *> &steps);
  ~MExplainer();
  MExplainer(const MExplainer &) = delete;
  MExplainer &operator=(const MExplainer &) = delete;

  // What step (counted from 1) did, in a few words: "pivot 3" ("pivot 3
  // (Crewe)" when the node has a name), "identity added", "P ← P·A"; empty
  // when the algorithm declares no updates or no rule covers the step.
  std::string step_phrase(size_t step) const;
  // The pivot of step (counted from 1), counted from 0; -1 when the step's
  // rule names no pivot or no rule covers the step.
  long step_pivot(size_t step) const;
  // Bounds every text the explainer gives (explanations and paths) to
  // characters, counted with the note of the cut; 0, the default, gives
  // whole texts.  Under a bound the values of a formula and of a path stop
  // being written once the bound is reached, so that a cell whose values
  // are long costs what a reader can see of it.  This function can't fail.
  void set_bound(size_t characters);
  // The explanation of cell (row, column) of step (counted from 1).
  MExplanation explain(size_t step, uint32_t row, uint32_t column) const;
  // The path that gives the cell, found by following the explanations back
  // to the initial matrix.  Semirings not declared selective get a note.
  MPathWitness path(size_t step, uint32_t row, uint32_t column) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The state of an explainer, shared by the explanations (model.explain.cpp)
// and the path search (model.paths.cpp); the rest of the program sees only
// MExplainer.
#pragma once

#include "model.explain.h"
#include "model.formula.h"
#include "model.matrix.h"
#include "model.text.h"
#include "model.values.h"

#include <glib.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The declared updates of one algorithm, parsed: one rule set per kind of
// step.
struct MUpdates {
  std::vector<formula::StepRule> steps;
};

// The element as the semiring writes it, shown with decimals where chosen
// (m_text_shown); empty for none.
inline std::string m_explain_text(MSemiring *s, MElement e, bool decimals) {
  char *text = s->to_string(e);
  if (text == nullptr)
    return "";
  char *shown = m_text_shown(s, text, decimals);
  std::string result = shown;
  g_free(shown);
  g_free(text);
  return result;
}

// "(1,4)" for row 0, column 3.
inline std::string m_explain_cell_name(uint32_t row, uint32_t column) {
  return "(" + std::to_string(row + 1) + "," + std::to_string(column + 1) + ")";
}

// Text written piece by piece under a bound in characters (0: none).  Every
// piece added is counted, but only the first bound + 1 characters are kept,
// so that a text cut at the bound shows all it can; once the bound is
// passed (full()), callers stop making pieces and say so with skip(), which
// leaves the length of the whole unknown.
class MBoundedText {
public:
  explicit MBoundedText(size_t bound) : bound_(bound) {}

  bool full() const { return bound_ > 0 && characters_ > bound_; }
  void add(const std::string &piece);
  void skip() { partial_ = true; }
  // Counts characters of a piece held elsewhere only in part.
  void count(size_t characters) { characters_ += characters; }

  const std::string &text() const { return text_; }
  // The characters of every piece added, kept or not.
  size_t characters() const { return characters_; }
  // Whether a piece was never made.
  bool partial() const { return partial_; }

private:
  size_t bound_;
  std::string text_;
  size_t characters_ = 0;
  bool partial_ = false;
};

// The characters of text, counted as UTF-8 counts them (every byte that
// does not continue a character starts one), safe on any bytes.
size_t m_explain_characters(const std::string &text);

// A path as its nodes; empty stands for the empty path at any node.
struct MFoundPath {
  bool ok = false;
  std::vector<uint32_t> nodes;
  std::string why;
};

struct MExplainer::Impl {
  const MUpdates *updates;
  MNotation notation;
  MNotationTemplate add, mult;
  std::vector<MMatrix *> steps;
  size_t bound = 0; // characters of a text; 0 for none
  // The semiring's declaration of its values (none where it declares
  // none): the special texts an operand is named by in words.
  const MValues *declared = nullptr;
  std::string star_before, star_after; // the declared star form around a

  // An operand's value as a formula writes it: the semiring's text, or for
  // a declared special text the words that name what it means ("no road"
  // for -oo), so that no value reads as a number it is not.
  std::string written(MElement e) const;
  // The star of operand written as the description says it is formed,
  // "1/(1 − 1/2)"; empty where it declares no form or a special enters.
  std::string star_form(const formula::Node *star) const;
  // A node that is no sum or product as the values write it: its star
  // form, or its value written.
  std::string leaf(const formula::Node *node) const;
  MSemiring *s;
  // The paths found so far, by step, row and column.
  mutable std::map<std::tuple<size_t, uint32_t, uint32_t>, MFoundPath> paths;

  // Whether the initial matrix names some node: only then do the texts
  // differ from those with numbers alone.
  bool named() const { return !steps.empty() && m_matrix_has_node_names(steps[0]); }

  // The name of node, or its number from 1 when it has none.
  std::string label(uint32_t node) const;

  std::string legend(const std::vector<uint32_t> &nodes) const;

  // The rule of a step and its pivot; none with the reason when no rule of
  // the declaration covers the step.
  const formula::StepRule *rule_for(size_t step, formula::Env &env, std::string *why) const;

  // The evaluated update of a cell; none with the reason when there is no
  // rule for it.
  // too_large (nullable) tells whether the reason is a bound on the work of
  // the explanation code rather than a fault of the declaration.
  std::unique_ptr<formula::Node> evaluate(size_t step, uint32_t row, uint32_t column,
                                          std::string *why, bool *too_large = nullptr) const;

  bool needs_group(const std::string &leaf) const;

  // The formula with every cell and star replaced by its value, in the
  // semiring's notation, written into out until out is full.  The same
  // operation nested is written as one.
  void values(const formula::Node *node, MBoundedText &out) const;

  bool equal(MElement x, MElement y) const { return s->equals(x, y) != 0; }

  bool is_zero(MElement e) const;

  // Why an unchanged cell stayed as it was.
  std::string unchanged_reason(const formula::Node *root, uint32_t row, uint32_t column) const;

  // The path search (model.paths.cpp): the path of an edge of the initial
  // matrix, of an evaluated tree, and of a cell of a step.
  MFoundPath edge(uint32_t row, uint32_t column) const;

  MFoundPath path_of(const formula::Node *node, size_t step) const;

  MFoundPath path_cell(size_t step, uint32_t row, uint32_t column) const;

  // The product of the initial matrix's edge values along a walk (transfer
  // full), and the walk with every round trip left out that its product
  // does not need (model.paths.cpp).
  MElement walk_product(const std::vector<uint32_t> &nodes) const;
  void simplify(MFoundPath &walk, MElement value) const;
};

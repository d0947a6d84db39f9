// The formula language of declared updates and step counts: its tokens,
// its parser and its evaluation, over integers for indices and conditions
// and with a semiring's own operations for values.
//
// The language, as a description file writes it inside <step>:
//   rule      := "cell" "(" index "," index ")" (":=" | "←") value
//   value     := product ("+" product)*            left to right: (a + b) + c
//   product   := factor (("*" | "·") factor)*      left to right
//   factor    := "zero" | "one" | "acc" | "star" "(" value ")"
//              | ("prev" | "init" | "id") "(" index "," index ")"
//              | ("fold" | "rfold") "(" name "," value "," value ")"
//              | "(" value ")"
//   index     := term (("+" | "-") term)*,  term := number | name | "(" index ")"
// Rules are separated by line breaks or ";" and tried in order; the first
// whose two indices equal the cell's row and column makes the cell, so
// cell(i,i) is the diagonal and cell(p,p) the pivot cell.  prev is the step
// before, init the initial matrix, id the identity.  fold(k, start, step)
// starts with start and, for k from 0 to n - 1 (rfold: n - 1 down to 0),
// takes step with acc standing for the value so far: the fold order is the
// plug-in's own, which matters where sums compare as trees.  Names: t (the
// step, from 1), n (the size), p (the pivot), i and j (the cell), and the
// fold's own name.  The attribute when of a step is a condition over t and
// n ("t = 1", "n <= 2 or t > 1"); pivot is an index over t and n.
//
// The modules that read declarations (model.explain, model.steps,
// model.paths) share this header; the rest of the program sees only their
// results.
#pragma once

#include "quorlane-plugin.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Which matrix a cell of a formula is read from.
enum class MSourceMatrix { Previous, Initial, Identity };

namespace formula {

// Bounds on what a description file can make the program do: how deeply a
// formula may nest (the parser recurses once per level), how many terms one
// formula may have as written (a chain a + b + c nests one level per term in
// the parsed tree), how many nodes the evaluation of one cell may make
// (nested folds multiply by n each) and how deep the evaluated tree may grow
// (a fold nests one level per index, so folds in folds nest n^2 deep).
// Every walk over a tree recurses once per level; within these bounds the
// deepest walk, the path search through every step, stays well inside a
// thread's stack.
constexpr int kDeepestNesting = 100;
constexpr int kMostTerms = 1000;
constexpr size_t kMostNodes = 200000;
constexpr size_t kDeepestTree = 1000;

// Thrown while parsing or evaluating; caught at the module's edges, where it
// becomes a problem text.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A bound on the work of the explanation code was reached: the formula may
// be sound, but it is too large to explain.
struct TooLarge : Failure {
  using Failure::Failure;
};

// The parsed forms.  An index over integers:
struct Index {
  enum Kind { Number, Name, Add, Subtract } kind = Number;
  long number = 0;
  std::string name;
  std::unique_ptr<Index> a, b;
};

// A comparison of two indices, op one of < <= > >= = == !=.
struct Comparison {
  std::unique_ptr<Index> left, right;
  std::string op;
};

// Alternatives of conjunctions; no alternative at all means "always".
using Condition = std::vector<std::vector<Comparison>>;

// A value, evaluated with the semiring's operations.
struct Expr {
  enum Kind { Cell, Zero, One, Acc, Star, Add, Mult, Fold } kind = Zero;
  MSourceMatrix matrix = MSourceMatrix::Previous;
  std::unique_ptr<Index> row, column;
  std::unique_ptr<Expr> a, b; // Star: a; Add, Mult: a, b; Fold: start a, step b
  std::string name;           // Fold: its index
  bool reverse = false;       // Fold: from n - 1 down to 0
};

// cell(row, column) := value.
struct Rule {
  std::unique_ptr<Index> row, column;
  std::unique_ptr<Expr> value; // none when the rule is too large to explain
  std::string too_large;       // then why
};

// One <step>: the condition on t and n it covers, its pivot and phrase
// (attribute says), and its rules in order.
struct StepRule {
  Condition when;
  std::unique_ptr<Index> pivot;
  std::string says;
  std::vector<Rule> rules;
};

// Parses the rules of a step's text, where names are the names an index may
// use.  A rule too large to explain is kept without its value.  Throws
// Failure naming the rule ("rule 2: ..."), or without a rule when the text
// holds a character the language does not know.
std::vector<Rule> parse_rules(const std::string &text, const std::vector<std::string> &names);
// Parses a whole text as one index, or as one condition.  Throws Failure.
std::unique_ptr<Index> parse_index(const std::string &text, const std::vector<std::string> &names);
Condition parse_condition(const std::string &text, const std::vector<std::string> &names);

// The values of the names while a formula is evaluated.
struct Env {
  long t = 0, n = 0, p = -1, i = 0, j = 0;
  std::vector<std::pair<std::string, long>> loops;

  long get(const std::string &name) const {
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
      if (it->first == name)
        return it->second;
    if (name == "t")
      return t;
    if (name == "n")
      return n;
    if (name == "p")
      return p;
    return name == "i" ? i : j;
  }
};

// The value of an index, and whether a condition holds (no alternative at
// all: always).  These functions can't fail.
long eval(const Index &x, const Env &env);
bool holds(const Condition &condition, const Env &env);

// The step rule that covers step env.t of a matrix of size env.n (both set
// by the caller), the first whose condition holds; env.p receives its
// pivot.  None when no rule covers the step or its pivot lies outside the
// matrix.  This function can't fail.
const StepRule *rule_of_step(const std::vector<StepRule> &steps, Env &env);
// The rule of step that makes cell (env.i, env.j), the first whose indices
// equal them; none when no rule does.  This function can't fail.
const Rule *rule_of_cell(const StepRule &step, const Env &env);

// An evaluated tree: every node holds its value, owned by the node.
struct Node {
  enum Kind { Cell, Zero, One, Star, Add, Mult } kind = Zero;
  MSourceMatrix matrix = MSourceMatrix::Previous;
  uint32_t row = 0, column = 0;
  std::unique_ptr<Node> a, b;
  MSemiring *semiring = nullptr;
  MElement value = nullptr;
  size_t depth = 1; // levels of the tree below and including this node

  Node(Kind k, MSemiring *s) : kind(k), semiring(s) {}
  ~Node() {
    if (value != nullptr)
      semiring->release(value);
  }
  Node(const Node &) = delete;
  Node &operator=(const Node &) = delete;
};

// Evaluates values with the semiring of the run whose matrices are steps
// (steps[0] the initial matrix), borrowed for the evaluator's life.
class Evaluator {
public:
  Evaluator(MSemiring *semiring, const std::vector<MMatrix *> &steps) : s(semiring), steps(steps) {}

  // The evaluated tree of value in step.  Throws TooLarge beyond the
  // bounds and Failure for a cell outside the matrix.
  std::unique_ptr<Node> evaluate(const Expr &value, Env &env, size_t step);

private:
  static void deepen(Node &node);
  std::unique_ptr<Node> build(const Expr &e, Env &env, size_t step, std::unique_ptr<Node> *acc);

  MSemiring *s;
  const std::vector<MMatrix *> &steps;
  size_t built = 0; // nodes made by the evaluation under way
};

} // namespace formula

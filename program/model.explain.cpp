// Explanations of the cells of a computation: the declared updates read
// from a description, the formula and the values of each cell, evaluated
// again with the semiring's own operations, and the phrase of each step.
#include "model.explain.h"

#include "model.descriptions.h"
#include "model.explainer.h"
#include "model.matrix.h"

#include <glib.h>

#include <algorithm>

using formula::Env;
using formula::eval;
using formula::Expr;
using formula::Failure;
using formula::holds;
using formula::Index;
using formula::Node;
using formula::Rule;
using formula::StepRule;
using formula::TooLarge;

namespace {

void _free_updates(MUpdates *updates) {
  delete updates;
}

// Updates borrowed from a description record, which frees them itself.
void _keep_updates(MUpdates *) {}

using UpdatesPointer = std::unique_ptr<MUpdates, void (*)(MUpdates *)>;

StepRule _parse_step(MXmlNode *node) {
  StepRule step;
  if (const char *when = m_xml_get_attribute(node, "when")) {
    try {
      step.when = formula::parse_condition(when, {"t", "n"});
    } catch (const Failure &f) {
      throw Failure(std::string("its condition '") + when + "': " + f.what());
    }
  }
  std::vector<std::string> names = {"t", "n", "i", "j"};
  if (const char *pivot = m_xml_get_attribute(node, "pivot")) {
    try {
      step.pivot = formula::parse_index(pivot, {"t", "n"});
    } catch (const Failure &f) {
      throw Failure(std::string("its pivot '") + pivot + "': " + f.what());
    }
    names.push_back("p");
  }
  if (const char *says = m_xml_get_attribute(node, "says"))
    step.says = says;
  const char *content = m_xml_get_content(node);
  step.rules = formula::parse_rules(content != nullptr ? content : "", names);
  if (step.rules.empty())
    throw Failure("it has no rule");
  return step;
}

std::string _trimmed(const std::string &text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Collects the operands of nested nodes of one operation, left to right.
void _flatten(const Node *node, Node::Kind kind, std::vector<const Node *> &out) {
  if (node->kind == kind) {
    _flatten(node->a.get(), kind, out);
    _flatten(node->b.get(), kind, out);
  } else {
    out.push_back(node);
  }
}

bool _is_operation(const Node *node) {
  return node->kind == Node::Add || node->kind == Node::Mult;
}

// The formula of a tree in the common symbols: + for the sum, · for the
// product, a postfix * for the star, (i,j) for a cell of the step before,
// A(i,j) and I(i,j) for cells of the initial matrix and the identity.
std::string _symbols(const Node *node) {
  switch (node->kind) {
  case Node::Cell:
    return (node->matrix == MSourceMatrix::Initial    ? "A"
            : node->matrix == MSourceMatrix::Identity ? "I"
                                                      : "") +
           m_explain_cell_name(node->row, node->column);
  case Node::Zero:
    return "0";
  case Node::One:
    return "1";
  case Node::Star: {
    std::string inner = _symbols(node->a.get());
    return (_is_operation(node->a.get()) ? "(" + inner + ")" : inner) + "*";
  }
  case Node::Add:
  case Node::Mult: {
    std::vector<const Node *> operands;
    _flatten(node, node->kind, operands);
    std::string text;
    for (const Node *operand : operands) {
      std::string part = _symbols(operand);
      // A sum inside a product needs parentheses; a product binds tighter.
      if (node->kind == Node::Mult && operand->kind == Node::Add)
        part = "(" + part + ")";
      text += (text.empty() ? "" : node->kind == Node::Add ? " + " : "\u00b7") + part;
    }
    return text;
  }
  }
  return "";
}

// Collects the cells a tree reads, each once, in the order they appear.
void _sources(const Node *node, std::vector<MExplainSource> &out) {
  if (node == nullptr)
    return;
  if (node->kind == Node::Cell) {
    for (const MExplainSource &s : out)
      if (s.matrix == node->matrix && s.row == node->row && s.column == node->column)
        return;
    out.push_back({node->matrix, node->row, node->column});
  }
  _sources(node->a.get(), out);
  _sources(node->b.get(), out);
}

} // namespace

UpdatesPointer m_updates_from_tree(MXmlNode *root, std::string *problem) {
  UpdatesPointer none(nullptr, _free_updates);
  MXmlNode *element = root != nullptr ? m_xml_get_next_child(root, "updates", nullptr) : nullptr;
  if (element == nullptr)
    return none;
  auto updates = new MUpdates;
  size_t number = 0;
  try {
    for (MXmlNode *step = m_xml_get_next_child(element, "step", nullptr); step != nullptr;
         step = m_xml_get_next_child(element, "step", step)) {
      number++;
      updates->steps.push_back(_parse_step(step));
    }
    if (number == 0)
      throw Failure("the element 'updates' holds no element 'step'");
  } catch (const Failure &f) {
    if (problem != nullptr)
      *problem = number > 0 ? "step " + std::to_string(number) + " of 'updates': " + f.what()
                            : std::string(f.what());
    delete updates;
    return none;
  }
  return UpdatesPointer(updates, _free_updates);
}

UpdatesPointer m_updates_read(const char *info_path, std::string *problem) {
  MXmlNode *root = m_xml_parse(info_path);
  UpdatesPointer updates = m_updates_from_tree(root, problem);
  m_xml_free(root);
  return updates;
}

UpdatesPointer m_updates_for_algorithm(const MAlgorithm *algorithm, std::string *problem) {
  const MDescription *description = m_description_of(algorithm);
  if (description == nullptr)
    return UpdatesPointer(nullptr, _keep_updates);
  if (problem != nullptr && !description->updates_problem.empty())
    *problem = description->updates_problem;
  return UpdatesPointer(description->updates.get(), _keep_updates);
}

std::string MExplanation::text() const {
  const std::string names = legend.empty() ? "" : legend + "\n";
  if (!explained)
    return names + "no explanation: " + reason + "\n" + cell + " = " + value;
  std::string line = formula + (values.empty() ? "" : " = " + values) + " = " + value;
  return names + (changed ? line : "unchanged: " + reason + "\n" + line);
}

std::string m_explain_node_legend(const MMatrix *matrix, std::vector<uint32_t> nodes) {
  if (!m_matrix_has_node_names(matrix))
    return "";
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  std::string text;
  for (uint32_t node : nodes) {
    const char *name = node < matrix->size ? m_matrix_get_node_name(matrix, node) : nullptr;
    if (name != nullptr)
      text += (text.empty() ? "" : ", ") + std::to_string(node + 1) + " = " + name;
  }
  return text.empty() ? "" : "nodes: " + text;
}

// ---- The explainer

// The name of node, or its number from 1 when it has none.
std::string MExplainer::Impl::label(uint32_t node) const {
  if (steps.empty())
    return std::to_string(node + 1);
  char *text = m_matrix_node_label(steps[0], node);
  std::string result = text;
  g_free(text);
  return result;
}

std::string MExplainer::Impl::legend(const std::vector<uint32_t> &nodes) const {
  return steps.empty() ? "" : m_explain_node_legend(steps[0], nodes);
}

// The rule of a step and its pivot; none with the reason when no rule of
// the declaration covers the step.
const StepRule *MExplainer::Impl::rule_for(size_t step, Env &env, std::string *why) const {
  if (updates == nullptr) {
    *why = "no explanation for this algorithm";
    return nullptr;
  }
  env.t = static_cast<long>(step);
  env.n = steps[step]->size;
  for (const StepRule &rule : updates->steps) {
    if (!holds(rule.when, env))
      continue;
    if (rule.pivot) {
      env.p = eval(*rule.pivot, env);
      if (env.p < 0 || env.p >= env.n) {
        *why = "the declared pivot " + std::to_string(env.p + 1) + " lies outside the matrix";
        return nullptr;
      }
    }
    return &rule;
  }
  *why = "the declared updates cover no step " + std::to_string(step) + " of a matrix of size " +
         std::to_string(env.n);
  return nullptr;
}

// The evaluated update of a cell; none with the reason when there is no
// rule for it.
// too_large (nullable) tells whether the reason is a bound on the work of
// the explanation code rather than a fault of the declaration.
std::unique_ptr<Node> MExplainer::Impl::evaluate(size_t step, uint32_t row, uint32_t column,
                                                 std::string *why, bool *too_large) const {
  Env env;
  const StepRule *rule = rule_for(step, env, why);
  if (rule == nullptr)
    return nullptr;
  env.i = row;
  env.j = column;
  for (const Rule &r : rule->rules) {
    if (eval(*r.row, env) != env.i || eval(*r.column, env) != env.j)
      continue;
    try {
      if (!r.value)
        throw TooLarge(r.too_large);
      return formula::Evaluator(s, steps).evaluate(*r.value, env, step);
    } catch (const TooLarge &f) {
      *why = f.what();
      if (too_large != nullptr)
        *too_large = true;
      return nullptr;
    } catch (const Failure &f) {
      *why = f.what();
      return nullptr;
    }
  }
  *why = "no declared rule covers the cell " + m_explain_cell_name(row, column);
  return nullptr;
}

bool MExplainer::Impl::needs_group(const std::string &leaf) const {
  const std::string op = _trimmed(add.infix);
  return !op.empty() && leaf.find(op) != std::string::npos;
}

// The formula with every cell and star replaced by its value, in the
// semiring's notation.  The same operation nested is written as one.
std::string MExplainer::Impl::values(const Node *node) const {
  if (!_is_operation(node))
    return m_explain_text(s, node->value, notation.decimals);
  const MNotationTemplate &t = node->kind == Node::Add ? add : mult;
  std::vector<const Node *> operands;
  _flatten(node, node->kind, operands);
  std::string text = t.prefix;
  for (size_t k = 0; k < operands.size(); k++) {
    const Node *operand = operands[k];
    std::string part = values(operand);
    bool group = false;
    if (node->kind == Node::Mult && !t.enclosed()) {
      // A sum or a value written like one inside a bare product.
      group = operand->kind == Node::Add ? !add.enclosed()
                                         : !_is_operation(operand) && needs_group(part);
    }
    text += (k > 0 ? t.infix : "") + (group ? "(" + part + ")" : part);
  }
  return text + t.suffix;
}

bool MExplainer::Impl::is_zero(MElement e) const {
  MElement zero = s->zero();
  bool result = equal(e, zero);
  s->release(zero);
  return result;
}

// Why an unchanged cell stayed as it was.
std::string MExplainer::Impl::unchanged_reason(const Node *root, uint32_t row,
                                               uint32_t column) const {
  auto same_cell = [&](const Node *n) {
    return n->kind == Node::Cell && n->matrix == MSourceMatrix::Previous && n->row == row &&
           n->column == column;
  };
  if (same_cell(root))
    return "this step takes the cell over as it was";
  if (root->kind == Node::Add && same_cell(root->a.get())) {
    const Node *term = root->b.get();
    const std::string old = m_explain_text(s, root->a->value, notation.decimals),
                      added = m_explain_text(s, term->value, notation.decimals);
    if (is_zero(term->value))
      return "the new term is " + added + ", the zero, which adds nothing";
    if (notation.selective && !notation.prefers.empty())
      return "the new term " + added + " is not " + notation.prefers + " than " + old;
    return "adding the new term " + added + " to " + old + " gives " + old + " again";
  }
  return "the update gives the value the cell had before";
}

MExplainer::MExplainer(const MUpdates *updates, const MNotation &notation,
                       const std::vector<MMatrix *> &steps)
    : impl_(std::make_unique<Impl>()) {
  impl_->updates = updates;
  impl_->notation = notation;
  impl_->add = m_notation_template(notation.add, "a \u2295 b");
  impl_->mult = m_notation_template(notation.mult, "a \u2297 b");
  impl_->steps = steps;
  impl_->s = steps.empty() ? nullptr : steps[0]->semiring;
}

MExplainer::~MExplainer() = default;

namespace {

bool _is_name(const Index *x, const char *name) {
  return x != nullptr && x->kind == Index::Name && x->name == name;
}

bool _is_cell(const Expr *e, MSourceMatrix matrix, const char *row, const char *column) {
  return e != nullptr && e->kind == Expr::Cell && e->matrix == matrix &&
         _is_name(e->row.get(), row) && _is_name(e->column.get(), column);
}

const char *_matrix_letter(MSourceMatrix matrix) {
  return matrix == MSourceMatrix::Previous ? "P" : matrix == MSourceMatrix::Initial ? "A" : "I";
}

// The phrase of a step whose rules have a shape that says what it does.
std::string _phrase_of(const StepRule &rule) {
  const auto &rules = rule.rules;
  for (const Rule &r : rules)
    if (!r.value)
      return "";
  if (rules.size() == 2 && _is_name(rules[0].row.get(), "i") &&
      _is_name(rules[0].column.get(), "i") && rules[0].value->kind == Expr::Add &&
      _is_cell(rules[0].value->a.get(), MSourceMatrix::Previous, "i", "i") &&
      rules[0].value->b->kind == Expr::One &&
      _is_cell(rules[1].value.get(), MSourceMatrix::Previous, "i", "j"))
    return "identity added";
  if (rules.size() != 1 || !_is_name(rules[0].row.get(), "i") ||
      !_is_name(rules[0].column.get(), "j"))
    return "";
  const Expr *value = rules[0].value.get();
  if (value->kind == Expr::Cell && _is_name(value->row.get(), "i") &&
      _is_name(value->column.get(), "j"))
    return value->matrix == MSourceMatrix::Previous
               ? "no change"
               : std::string("P \u2190 ") + _matrix_letter(value->matrix);
  if (value->kind != Expr::Fold || value->b->kind != Expr::Add)
    return "";
  const Expr *sum = value->b.get();
  const Expr *term = sum->a->kind == Expr::Acc ? sum->b.get() : sum->a.get();
  const char *k = value->name.c_str();
  if (term->kind != Expr::Mult || term->a->kind != Expr::Cell || term->b->kind != Expr::Cell ||
      !_is_name(term->a->row.get(), "i") || !_is_name(term->a->column.get(), k) ||
      !_is_name(term->b->row.get(), k) || !_is_name(term->b->column.get(), "j"))
    return "";
  return std::string("P \u2190 ") + _matrix_letter(term->a->matrix) + "\u00b7" +
         _matrix_letter(term->b->matrix);
}

} // namespace

std::string MExplainer::step_phrase(size_t step) const {
  if (step == 0 || step >= impl_->steps.size())
    return "";
  Env env;
  std::string why;
  const StepRule *rule = impl_->rule_for(step, env, &why);
  if (rule == nullptr)
    return "";
  if (rule->pivot) {
    const char *name = m_matrix_get_node_name(impl_->steps[0], static_cast<uint32_t>(env.p));
    return "pivot " + std::to_string(env.p + 1) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return !rule->says.empty() ? rule->says : _phrase_of(*rule);
}

long MExplainer::step_pivot(size_t step) const {
  if (step == 0 || step >= impl_->steps.size())
    return -1;
  Env env;
  std::string why;
  const StepRule *rule = impl_->rule_for(step, env, &why);
  return rule != nullptr && rule->pivot ? static_cast<long>(env.p) : -1;
}

MExplanation MExplainer::explain(size_t step, uint32_t row, uint32_t column) const {
  MExplanation e;
  e.cell = m_explain_cell_name(row, column);
  if (step == 0 || step >= impl_->steps.size() || row >= impl_->steps[step]->size ||
      column >= impl_->steps[step]->size) {
    e.reason = "there is no such cell";
    return e;
  }
  MSemiring *s = impl_->s;
  MElement shown = impl_->steps[step]->rows[row][column];
  e.value = m_explain_text(s, shown, impl_->notation.decimals);
  e.changed = m_matrix_cell_changed(impl_->steps[step], impl_->steps[step - 1], row, column);
  std::unique_ptr<Node> root = impl_->evaluate(step, row, column, &e.reason, &e.too_large);
  std::vector<uint32_t> nodes = {row, column};
  if (root == nullptr) {
    e.legend = impl_->legend(nodes);
    return e;
  }
  std::vector<MExplainSource> read;
  _sources(root.get(), read);
  for (const MExplainSource &source : read)
    nodes.insert(nodes.end(), {source.row, source.column});
  e.legend = impl_->legend(nodes);
  e.formula = e.cell + " \u2190 " + _symbols(root.get());
  if (_is_operation(root.get()) || root->kind == Node::Star)
    e.values = impl_->values(root.get());
  if (s->equals(root->value, shown) == 0) {
    e.reason = "the declared update " + e.formula + " gives " +
               m_explain_text(s, root->value, impl_->notation.decimals) + ", not " + e.value;
    e.formula.clear();
    e.values.clear();
    return e;
  }
  e.explained = true;
  e.sources = std::move(read);
  if (!e.changed)
    e.reason = impl_->unchanged_reason(root.get(), row, column);
  return e;
}

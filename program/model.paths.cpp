// The path search of the explainer: over a semiring whose addition keeps
// one operand, the path that gives a cell, found by following the
// explanations back to the initial matrix and checked by multiplying its
// edge values.
#include "model.paths.h"

#include "model.explainer.h"
#include "model.matrix.h"

using formula::Node;

namespace {

MFoundPath _fail(const std::string &why) {
  MFoundPath p;
  p.why = why;
  return p;
}

MFoundPath _join(const MFoundPath &left, const MFoundPath &right) {
  if (!left.ok)
    return left;
  if (!right.ok)
    return right;
  if (left.nodes.empty())
    return right;
  if (right.nodes.empty())
    return left;
  if (left.nodes.back() != right.nodes.front())
    return _fail("the paths of a product do not meet");
  MFoundPath joined = left;
  joined.nodes.insert(joined.nodes.end(), right.nodes.begin() + 1, right.nodes.end());
  return joined;
}

size_t _edges(const MFoundPath &p) {
  return p.nodes.empty() ? 0 : p.nodes.size() - 1;
}

} // namespace

std::string MPathWitness::text() const {
  if (!found)
    return note;
  const bool named = labels.size() == nodes.size();
  std::string route;
  for (size_t k = 0; k < nodes.size(); k++)
    route += (k == 0 ? "" : " \u2192 ") + (named ? labels[k] : std::to_string(nodes[k] + 1));
  if (nodes.size() == 1)
    return route + ": the empty path, " + value;
  if (nodes.size() == 2)
    return route + ": " + value;
  return route + ": " + product + " = " + value;
}

MFoundPath MExplainer::Impl::edge(uint32_t row, uint32_t column) const {
  if (is_zero(steps[0]->rows[row][column]))
    return _fail("the initial matrix has no edge from " + label(row) + " to " + label(column));
  MFoundPath p;
  p.ok = true;
  p.nodes = {row, column};
  return p;
}

MFoundPath MExplainer::Impl::path_of(const Node *node, size_t step) const {
  switch (node->kind) {
  case Node::Cell:
    if (node->matrix == MSourceMatrix::Identity) {
      if (node->row != node->column)
        return _fail("an identity cell off the diagonal is the zero");
      return MFoundPath{true, {}, ""};
    }
    if (node->matrix == MSourceMatrix::Initial || step == 1)
      return edge(node->row, node->column);
    return path_cell(step - 1, node->row, node->column);
  case Node::Zero:
    return _fail("the zero is no path");
  case Node::One:
    return MFoundPath{true, {}, ""};
  case Node::Star: {
    MElement one = s->one();
    bool is_one = equal(node->value, one);
    s->release(one);
    if (is_one)
      return MFoundPath{true, {}, ""};
    return _fail("a star that is not the one stands for many paths");
  }
  case Node::Mult:
    return _join(path_of(node->a.get(), step), path_of(node->b.get(), step));
  case Node::Add: {
    // The sum keeps one of its operands; where both are kept the one with
    // fewer edges is taken, then the left one.
    MFoundPath best = _fail("neither operand of a sum gives its value");
    for (const Node *operand : {node->a.get(), node->b.get()}) {
      if (!equal(operand->value, node->value))
        continue;
      MFoundPath p = path_of(operand, step);
      if (p.ok && (!best.ok || _edges(p) < _edges(best)))
        best = p;
      else if (!best.ok && !p.ok)
        best = p;
    }
    return best;
  }
  }
  return _fail("");
}

MFoundPath MExplainer::Impl::path_cell(size_t step, uint32_t row, uint32_t column) const {
  auto key = std::make_tuple(step, row, column);
  auto found = paths.find(key);
  if (found != paths.end())
    return found->second;
  std::string why;
  std::unique_ptr<Node> root = evaluate(step, row, column, &why);
  MFoundPath result;
  if (root == nullptr)
    result = _fail(why);
  else if (!equal(root->value, steps[step]->rows[row][column]))
    result = _fail("the declared update does not give cell " + m_explain_cell_name(row, column) +
                   " of step " + std::to_string(step));
  else
    result = path_of(root.get(), step);
  paths[key] = result;
  return result;
}

MPathWitness MExplainer::path(size_t step, uint32_t row, uint32_t column) const {
  MPathWitness w;
  if (step >= impl_->steps.size() || row >= impl_->steps[step]->size ||
      column >= impl_->steps[step]->size) {
    w.note = "There is no such cell.";
    return w;
  }
  MSemiring *s = impl_->s;
  MElement cell = impl_->steps[step]->rows[row][column];
  w.value = m_explain_text(s, cell, impl_->notation.decimals);
  const std::string from = impl_->label(row), to = impl_->label(column);
  if (!impl_->notation.selective) {
    w.note = "No single path gives this cell: the semiring's addition does not choose one "
             "operand, so a cell combines the values of all paths from " +
             from + " to " + to + ".";
    return w;
  }
  if (impl_->is_zero(cell)) {
    w.note =
        "No path leads from " + from + " to " + to + ": the cell is " + w.value + ", the zero.";
    return w;
  }
  MFoundPath p = step == 0 ? impl_->edge(row, column) : impl_->path_cell(step, row, column);
  if (p.ok && p.nodes.empty())
    p.nodes = {row};
  if (!p.ok || p.nodes.front() != row || p.nodes.back() != column) {
    w.note = "No path could be followed back to the initial matrix" +
             (p.why.empty() ? std::string(".") : ": " + p.why + ".");
    return w;
  }
  // The check: the product of the edge values along the path is the cell.
  MElement product = s->one();
  for (size_t k = 0; k + 1 < p.nodes.size(); k++) {
    MElement edge_value = impl_->steps[0]->rows[p.nodes[k]][p.nodes[k + 1]];
    MElement next = k == 0 ? s->copy(edge_value) : s->mult(product, edge_value);
    s->release(product);
    product = next;
    w.product +=
        (k > 0 ? impl_->mult.infix : "") + m_explain_text(s, edge_value, impl_->notation.decimals);
  }
  if (p.nodes.size() > 2)
    w.product = impl_->mult.prefix + w.product + impl_->mult.suffix;
  const bool holds = s->equals(product, cell) != 0;
  const std::string got = m_explain_text(s, product, impl_->notation.decimals);
  s->release(product);
  if (!holds) {
    w.note = "No path is shown: the edges found multiply to " + got + ", not " + w.value + ".";
    return w;
  }
  w.found = true;
  w.nodes = p.nodes;
  if (impl_->named())
    for (uint32_t node : w.nodes)
      w.labels.push_back(impl_->label(node));
  return w;
}

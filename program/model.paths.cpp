// The path search of the explainer: over a semiring whose addition keeps
// one operand, the path that gives a cell, found by following the
// explanations back to the initial matrix and checked by multiplying its
// edge values.
#include "model.paths.h"

#include "model.explainer.h"
#include "model.matrix.h"
#include "prop.h"

#include <algorithm>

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
    return _fail(_T("the paths of a product do not meet"));
  MFoundPath joined = left;
  joined.nodes.insert(joined.nodes.end(), right.nodes.begin() + 1, right.nodes.end());
  return joined;
}

size_t _edges(const MFoundPath &p) {
  return p.nodes.empty() ? 0 : p.nodes.size() - 1;
}

// The walk without its nodes after first up to and including last.
std::vector<uint32_t> _without(const std::vector<uint32_t> &nodes, size_t first, size_t last) {
  std::vector<uint32_t> kept(nodes.begin(), nodes.begin() + static_cast<long>(first) + 1);
  kept.insert(kept.end(), nodes.begin() + static_cast<long>(last) + 1, nodes.end());
  return kept;
}

} // namespace

// The product of the edge values of the initial matrix along nodes; the one
// for a walk of no edges.  Returns: (transfer full).
MElement MExplainer::Impl::walk_product(const std::vector<uint32_t> &nodes) const {
  MElement product = s->one();
  for (size_t k = 0; k + 1 < nodes.size(); k++) {
    MElement next = s->mult(product, steps[0]->rows[nodes[k]][nodes[k + 1]]);
    s->release(product);
    product = next;
  }
  return product;
}

// Leaves out of the walk every round trip (a stretch from a node back to
// it) whose removal keeps the walk's product equal to value, the longest
// first: a loop that holds the one, or a detour that adds nothing, is not
// a route a reader would draw.  What is left repeats a node only where
// every shorter walk gives another value.
void MExplainer::Impl::simplify(MFoundPath &walk, MElement value) const {
  for (bool removed = true; removed;) {
    removed = false;
    const std::vector<uint32_t> &nodes = walk.nodes;
    for (size_t first = 0; first < nodes.size() && !removed; first++) {
      for (size_t last = nodes.size() - 1; last > first && !removed; last--) {
        if (nodes[first] != nodes[last])
          continue;
        std::vector<uint32_t> shorter = _without(nodes, first, last);
        MElement product = walk_product(shorter);
        removed = equal(product, value);
        s->release(product);
        if (removed)
          walk.nodes = std::move(shorter);
      }
    }
  }
}

std::string MPathWitness::text() const {
  // Written piece by piece, as explanations are.
  MBoundedText out(bound);
  if (!found) {
    out.add(note);
  } else {
    const bool named = labels.size() == nodes.size();
    std::string route;
    for (size_t k = 0; k < nodes.size(); k++)
      route += (k == 0 ? "" : " \u2192 ") + (named ? labels[k] : std::to_string(nodes[k] + 1));
    out.add(route + ": ");
    if (nodes.size() == 1) {
      out.add(m_explain_fill(_T("the empty path, %1"), {value}));
    } else {
      if (nodes.size() > 2) {
        out.add(product);
        const size_t held = m_explain_characters(product);
        out.count(product_characters > held ? product_characters - held : 0);
        if (product_partial)
          out.skip();
        out.add(" = ");
      }
      out.add(value);
    }
  }
  return bound == 0 ? out.text()
                    : m_explain_cut(out.text(), bound, out.characters(), out.partial());
}

MFoundPath MExplainer::Impl::edge(uint32_t row, uint32_t column) const {
  if (is_zero(steps[0]->rows[row][column]))
    return _fail(m_explain_fill(_T("the initial matrix has no edge from %1 to %2"),
                                {label(row), label(column)}));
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
        return _fail(_T("an identity cell off the diagonal is the zero"));
      return MFoundPath{true, {}, ""};
    }
    if (node->matrix == MSourceMatrix::Initial || step == 1)
      return edge(node->row, node->column);
    return path_cell(step - 1, node->row, node->column);
  case Node::Zero:
    return _fail(_T("the zero is no path"));
  case Node::One:
    return MFoundPath{true, {}, ""};
  case Node::Star: {
    MElement one = s->one();
    bool is_one = equal(node->value, one);
    s->release(one);
    if (is_one)
      return MFoundPath{true, {}, ""};
    return _fail(_T("a star that is not the one stands for many paths"));
  }
  case Node::Mult:
    return _join(path_of(node->a.get(), step), path_of(node->b.get(), step));
  case Node::Add: {
    // The sum keeps one of its operands; where both are kept the one with
    // fewer edges, once made simple, is taken, then the left one.
    MFoundPath best = _fail(_T("neither operand of a sum gives its value"));
    for (const Node *operand : {node->a.get(), node->b.get()}) {
      if (!equal(operand->value, node->value))
        continue;
      MFoundPath p = path_of(operand, step);
      if (p.ok)
        simplify(p, node->value);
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
    result = _fail(m_explain_fill(_T("the declared update does not give cell %1 of step %2"),
                                  {m_explain_cell_name(row, column), std::to_string(step)}));
  else
    result = path_of(root.get(), step);
  // Each cell's walk is made simple before the sums above it compare
  // lengths, so that the fewest edges are chosen among simple walks.
  if (result.ok)
    simplify(result, steps[step]->rows[row][column]);
  paths[key] = result;
  return result;
}

MPathWitness MExplainer::path(size_t step, uint32_t row, uint32_t column) const {
  MPathWitness w;
  w.bound = impl_->bound;
  if (step >= impl_->steps.size() || row >= impl_->steps[step]->size ||
      column >= impl_->steps[step]->size) {
    w.note = _T("There is no such cell.");
    return w;
  }
  MSemiring *s = impl_->s;
  MElement cell = impl_->steps[step]->rows[row][column];
  const std::string from = impl_->label(row), to = impl_->label(column);
  // Without a path the cell's text is not needed: a long one is not made.
  if (!impl_->notation.selective) {
    w.note = m_explain_fill(_T("No single path gives this cell: the semiring's addition does not "
                               "choose one operand, so a cell combines the values of all paths "
                               "from %1 to %2."),
                            {from, to});
    return w;
  }
  w.value = m_explain_text(s, cell, impl_->notation.decimals);
  if (impl_->is_zero(cell)) {
    w.note = m_explain_fill(_T("No path leads from %1 to %2: the cell is %3, the zero."),
                            {from, to, w.value});
    return w;
  }
  MFoundPath p = step == 0 ? impl_->edge(row, column) : impl_->path_cell(step, row, column);
  if (p.ok && p.nodes.empty())
    p.nodes = {row};
  if (!p.ok || p.nodes.front() != row || p.nodes.back() != column) {
    w.note = p.why.empty()
                 ? std::string(_T("No path could be followed back to the initial matrix."))
                 : m_explain_fill(_T("No path could be followed back to the initial matrix: %1."),
                                  {p.why});
    return w;
  }
  // The check: the product of the edge values along the path is the cell.
  // The edge values are written only as far as the bound lets them be seen.
  MElement product = s->one();
  MBoundedText written(impl_->bound);
  if (p.nodes.size() > 2)
    written.add(impl_->mult.prefix);
  for (size_t k = 0; k + 1 < p.nodes.size(); k++) {
    MElement edge_value = impl_->steps[0]->rows[p.nodes[k]][p.nodes[k + 1]];
    MElement next = k == 0 ? s->copy(edge_value) : s->mult(product, edge_value);
    s->release(product);
    product = next;
    if (written.full()) {
      written.skip();
      continue;
    }
    written.add((k > 0 ? impl_->mult.infix : "") +
                m_explain_text(s, edge_value, impl_->notation.decimals));
  }
  if (p.nodes.size() > 2 && !written.full())
    written.add(impl_->mult.suffix);
  else if (p.nodes.size() > 2)
    written.skip();
  w.product = written.text();
  w.product_characters = written.characters();
  w.product_partial = written.partial();
  const bool holds = s->equals(product, cell) != 0;
  const std::string got = holds ? "" : m_explain_text(s, product, impl_->notation.decimals);
  s->release(product);
  if (!holds) {
    w.note = m_explain_fill(_T("No path is shown: the edges found multiply to %1, not %2."),
                            {got, w.value});
    return w;
  }
  w.found = true;
  w.nodes = p.nodes;
  if (impl_->named())
    for (uint32_t node : w.nodes)
      w.labels.push_back(impl_->label(node));
  return w;
}

// The plug-in shares expression nodes between elements.  These tests run the
// same operations on a plain model in which every element owns a deep copy
// of its tree, and require the same texts and the same equality answers.
#include "semiring_loader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A node holds its operands by value, so copying a Tree copies the whole subtree and no two
// elements of the model ever share a node; 'O' and 'E' are leaves just as letters are.
struct Tree {
  char symbol;
  std::vector<Tree> operands; // none; the operand of '*'; left and right of '+' and '.'
};

Tree leaf(char c) {
  return Tree{c, {}};
}

// Only O and E collapse, both to E; any other tree is wrapped, even one already starred, so a*
// starred becomes the nested (a*)* rather than a*.
Tree model_star(const Tree &a) {
  if (a.symbol == 'O' || a.symbol == 'E')
    return leaf('E');
  return Tree{'*', {a}};
}

// O is dropped from either side, and nothing else is simplified: a+a keeps two operands and a+b
// stays a different tree from b+a.
Tree model_add(const Tree &a, const Tree &b) {
  if (a.symbol == 'O')
    return b;
  if (b.symbol == 'O')
    return a;
  return Tree{'+', {a, b}};
}

// O absorbs whatever the other side is, even E, and E is dropped. The result is a binary node in
// the given order, never regrouped, so a(bd) and (ab)d are different trees.
Tree model_mult(const Tree &a, const Tree &b) {
  if (a.symbol == 'O' || b.symbol == 'O')
    return leaf('O');
  if (a.symbol == 'E')
    return b;
  if (b.symbol == 'E')
    return a;
  return Tree{'.', {a, b}};
}

// Plain structural equality: same symbol, same operand count and pairwise equal operands, with no
// normalisation, so trees whose texts are the same may still differ.
bool model_equals(const Tree &a, const Tree &b) {
  if (a.symbol != b.symbol || a.operands.size() != b.operands.size())
    return false;
  for (size_t i = 0; i < a.operands.size(); ++i)
    if (!model_equals(a.operands[i], b.operands[i]))
      return false;
  return true;
}

// Parentheses come only from the node above: a star's operand and a product's union operands get
// them, and a union's operands never do, so (a+b)+d is written a+b+d.
std::string model_text(const Tree &a) {
  switch (a.symbol) {
  case '*': {
    std::string s = model_text(a.operands[0]);
    // A one-character operand needs none: a gives a*. Anything longer is wrapped: ab gives (ab)*,
    // and a* gives (a*)*.
    return s.size() == 1 ? s + "*" : "(" + s + ")*";
  }
  case '+':
    return model_text(a.operands[0]) + "+" + model_text(a.operands[1]);
  case '.': {
    std::string s;
    for (const Tree &operand : a.operands)
      s += operand.symbol == '+' ? "(" + model_text(operand) + ")" : model_text(operand);
    return s;
  }
  default:
    return std::string(1, a.symbol);
  }
}

// Counts every node, e.g. 3 for a+b; the random test uses it to keep each tree in its pool small.
size_t model_size(const Tree &a) {
  size_t n = 1;
  for (const Tree &operand : a.operands)
    n += model_size(operand);
  return n;
}

bool is_atom(char c) {
  // Lowercase letters plus the O and E leaves; anything else, upper case included, ends the read
  // at the else branch of model_sequence.
  return (c >= 'a' && c <= 'z') || c == 'O' || c == 'E';
}

// One sequence, read recursively.
bool model_sequence(const std::string &t, size_t &pos, Tree &out) {
  // Factors are multiplied left to right into acc, starting from E, so abd is read as (ab)d. A '+'
  // reads the rest of the sequence as its right operand, so a+b+d is read as a+(b+d). A '(' reads
  // a nested sequence. The loop stops at ')' without consuming it and leaves it for the caller.
  size_t start = pos;
  Tree acc = leaf('E');
  while (pos < t.size() && t[pos] != ')') {
    char c = t[pos];
    if (is_atom(c)) {
      Tree e = leaf(c);
      // At most one star is taken; a second '*' falls through to the rejecting else branch, which
      // is why a** reads as O.
      if (++pos < t.size() && t[pos] == '*') {
        e = model_star(e);
        ++pos;
      }
      acc = model_mult(acc, e);
    } else if (c == '+') {
      Tree operand;
      // ++pos skips the '+'; an empty right operand, as in a+, fails the recursive call through
      // its pos == start check.
      if (!model_sequence(t, ++pos, operand))
        return false;
      acc = model_add(acc, operand);
      // The recursive call already consumed everything up to the closing ')' or the end, so
      // nothing is left for this loop.
      break;
    } else if (c == '(') {
      Tree group;
      if (!model_sequence(t, ++pos, group))
        return false;
      // A missing ')' is tolerated, so (ab reads as ab and (a+b as a+b.
      if (pos < t.size() && t[pos] == ')')
        ++pos;
      if (pos < t.size() && t[pos] == '*') {
        group = model_star(group);
        ++pos;
      }
      acc = model_mult(acc, group);
    } else {
      return false;
    }
  }
  // Nothing was consumed, as in an empty text, () or the operand after a trailing '+'. A lone '+'
  // at the start does consume, so +a reads as E+a.
  if (pos == start)
    return false;
  out = acc;
  return true;
}

Tree model_read(const std::string &t) {
  size_t pos = 0;
  Tree result;
  // Any failure, or input left over such as the second ')' in (a)), gives O, the same answer the
  // plug-in gives for a rejected text.
  if (!model_sequence(t, pos, result) || pos != t.size())
    return leaf('O');
  return result;
}

// An element of the plug-in beside the model's tree for it.
struct Pair {
  Elem e;
  Tree t;
};

// gtest builds a new fixture for each test, so every test loads the plug-in afresh. s is declared
// after loaded so that it is initialised from a record that already exists.
class LexorinModel : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(loaded.error(), ""); }

  // The same text goes to the plug-in reader and to the model reader, so both halves of the pair
  // start from one input.
  Pair pair_of(const std::string &text) { return Pair{read(s, text.c_str()), model_read(text)}; }

  LoadedSemiring loaded{"lexorin"};
  MSemiring *s = loaded.get();
};

TEST_F(LexorinModel, ReadingMatchesTheModel) {
  // The list mixes accepted texts with rejected ones such as a+, a** and (); for those both sides
  // must give O.
  for (const char *text : {"a",       "ab*",     "a+bd",    "(a+b)d",        "a(b+d)",
                           "(ab)*",   "(a+b)*",  "(a*)*",   "(a+b)*d",       "+a",
                           "Ea",      "aO",      "O*",      "(ab",           "a+b+d",
                           "(a+b)+d", "a+(b+d)", "((a)b)c", "(a(b+c)*)*d+E", "a+",
                           "a**",     "(a",      "()",      "x+y+z*(xy)*O+E"}) {
    SCOPED_TRACE(text);
    Pair p = pair_of(text);
    EXPECT_EQ(p.e.text(), model_text(p.t));
  }
}

// A seeded random mix of operations and releases over a pool of elements;
// released elements must leave the others intact.
TEST_F(LexorinModel, RandomOperationsMatchTheModel) {
  std::vector<Pair> pool;
  for (const char *text : {"a", "b", "c", "O", "E", "a+b", "(a+b)*d", "ab*", "+a", "(ab)*"})
    pool.push_back(pair_of(text));
  // The fixed seed makes every run perform the same 1500 steps, so a failing step number can be
  // reproduced.
  std::mt19937 random(20240611);
  // Returns a reference into pool. a and b are used only before the next push_back or erase, which
  // could invalidate them. They may also be the same element.
  auto pick = [&]() -> Pair & { return pool[random() % pool.size()]; };
  for (int step = 0; step < 1500; ++step) {
    Pair &a = pick();
    Pair &b = pick();
    // The placeholder holds a null element, which each case below replaces; the default case never
    // assigns it.
    Pair next{Elem(s, nullptr), leaf('O')};
    switch (random() % 6) {
    case 0:
      next = Pair{Elem(s, s->star(a.e.get())), model_star(a.t)};
      break;
    case 1:
      next = Pair{Elem(s, s->add(a.e.get(), b.e.get())), model_add(a.t, b.t)};
      break;
    case 2:
      next = Pair{Elem(s, s->mult(a.e.get(), b.e.get())), model_mult(a.t, b.t)};
      break;
    case 3:
      // The plug-in copy may share nodes, while the model's copy is a full deep copy of the tree.
      next = Pair{Elem(s, s->copy(a.e.get())), a.t};
      break;
    case 4:
      // A round trip through the text; pair_of reads that text with both readers, so grouping lost
      // in writing is lost on both sides alike.
      next = pair_of(a.e.text());
      break;
    default:
      // Erasing destroys that Elem and releases its element, while elements built from it earlier
      // must stay readable; at least three are always kept.
      if (pool.size() > 3)
        pool.erase(pool.begin() + random() % pool.size());
      continue;
    }
    ASSERT_EQ(next.e.text(), model_text(next.t)) << "step " << step;
    // Products of pool members can double a tree's size at every step, so a result over 300 nodes
    // is dropped and its element released at once.
    if (model_size(next.t) <= 300)
      pool.push_back(std::move(next));
  }
  // Every ordered pair, each element with itself included, must get the same equality answer from
  // the plug-in as from the model.
  for (const Pair &x : pool)
    for (const Pair &y : pool)
      ASSERT_EQ(s->equals(x.e.get(), y.e.get()) != 0, model_equals(x.t, y.t))
          << x.e.text() << " = " << y.e.text();
}

// Closure by pivots (identity first, then each pivot computed from the matrix
// before it) on a dense matrix of letters: every cell after every step as in
// the model, and the same answers to equals between consecutive steps.
TEST_F(LexorinModel, PivotClosureMatchesTheModel) {
  // Cell (i,j) starts as the letter 'a' + 4i + j, so (1,2) is g and the sixteen cells hold a to p.
  const int n = 4;
  std::vector<std::vector<Pair>> m(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[i].push_back(pair_of(std::string(1, static_cast<char>('a' + i * n + j))));
  Pair one{Elem(s, s->one()), leaf('E')};
  // Each diagonal cell gets E added, e.g. a becomes a+E and f becomes f+E.
  for (int d = 0; d < n; ++d)
    m[d][d] = Pair{Elem(s, s->add(m[d][d].e.get(), one.e.get())), model_add(m[d][d].t, one.t)};
  for (int p = 0; p < n; ++p) {
    // Every cell of next reads only the matrix of the previous step: next[i][j] = m[i][j] +
    // m[i][p]·m[p][p]*·m[p][j].
    std::vector<std::vector<Pair>> next(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // star, left and term are released at the end of each cell, while the pair just pushed may
        // still share their nodes.
        Elem star(s, s->star(m[p][p].e.get()));
        Elem left(s, s->mult(m[i][p].e.get(), star.get()));
        Elem term(s, s->mult(left.get(), m[p][j].e.get()));
        Tree modelTerm = model_mult(model_mult(m[i][p].t, model_star(m[p][p].t)), m[p][j].t);
        next[i].push_back(
            Pair{Elem(s, s->add(m[i][j].e.get(), term.get())), model_add(m[i][j].t, modelTerm)});
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        SCOPED_TRACE("pivot " + std::to_string(p) + " cell " + std::to_string(i) + "," +
                     std::to_string(j));
        EXPECT_EQ(next[i][j].e.text(), model_text(next[i][j].t));
        EXPECT_EQ(s->equals(next[i][j].e.get(), m[i][j].e.get()) != 0,
                  model_equals(next[i][j].t, m[i][j].t));
        // The transposed cell is compared too; that pair is a different one for each off-diagonal
        // cell.
        EXPECT_EQ(s->equals(next[i][j].e.get(), next[j][i].e.get()) != 0,
                  model_equals(next[i][j].t, next[j][i].t));
      }
    // Moving next in releases the old matrix, whose elements the new cells were built from.
    m = std::move(next);
  }
}

} // namespace

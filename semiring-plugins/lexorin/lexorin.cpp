// Word expressions over the letters a to z: union "+", concatenation (written
// by juxtaposition) and iteration "*", with "O" (no word) as zero and "E" (the
// empty word) as one.  Expressions are simplified only by the identities of O
// and E; everything else is kept as written.
//
// Representation.  The closure algorithms nest their operands over and over,
// so the written form of a cell grows exponentially with the number of
// pivots.  Expression nodes are therefore immutable and shared: a node is
// made once for each distinct (symbol, left, right) and kept in a table while
// anything refers to it, so structurally equal expressions are the same node.
// An element is a small handle of its own that holds one reference to its root
// node; copy takes a new reference and release drops one.  Memory then grows
// with the number of operations, equality is a comparison of roots, and every
// walk over an expression (writing, releasing, reading) uses an explicit stack
// so that deep expressions cannot overflow the call stack.
//
// Writing.  A shared subexpression is written once per text: where it occurs
// again its text is copied from where it was first written.  Every node knows
// the length of its written form, so a text that would pass _textLimit bytes
// is never built: to_string gives its first _textLimit bytes followed by the
// marker "...[cut: N characters]" with the full length N.  from_string refuses
// such a text, as it refuses anything that is not an expression.
#include "quorlane-plugin.h"

#include <glib.h>
#include <string.h>

#include <vector>

namespace {

struct Node {
  char symbol;  // 'a'..'z', 'O', 'E', '*' (left only), '+' or '.' (both)
  Node *left;   // a reference held by this node, or none
  Node *right;  // a reference held by this node, or none
  gsize refs;   // references from handles, other nodes and the reader
  gsize length; // bytes of the written form, saturating at G_MAXSIZE
  // Where the node's text was last written completely: the offset in the
  // text of to_string call number writtenIn.
  gsize writtenIn;
  gsize writtenAt;
};

// The handle that an MElement points to.
struct Expression {
  Node *root; // one reference
};

// Every live node, keyed by (symbol, left, right); created with the first
// node and destroyed with the last so that nothing outlives its elements.
GHashTable *nodes = nullptr;

guint node_hash(gconstpointer key) {
  const Node *n = static_cast<const Node *>(key);
  guint64 h = reinterpret_cast<guintptr>(n->left) * 0x9E3779B97F4A7C15ull;
  h ^= reinterpret_cast<guintptr>(n->right) + static_cast<guchar>(n->symbol);
  // Final mixing so that neighbouring addresses spread over the whole table.
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return static_cast<guint>(h ^ (h >> 31));
}

gboolean node_equal(gconstpointer a, gconstpointer b) {
  const Node *x = static_cast<const Node *>(a);
  const Node *y = static_cast<const Node *>(b);
  return x->symbol == y->symbol && x->left == y->left && x->right == y->right;
}

gsize sum(gsize a, gsize b) {
  return a > G_MAXSIZE - b ? G_MAXSIZE : a + b;
}

bool is_leaf(const Node *n) {
  return n->left == nullptr;
}

// Length of the written form, from the lengths of the operands.
gsize written_length(char symbol, const Node *left, const Node *right) {
  switch (symbol) {
  case '*':
    return is_leaf(left) ? 2 : sum(left->length, 3);
  case '+':
    return sum(sum(left->length, right->length), 1);
  case '.':
    return sum(sum(left->length, left->symbol == '+' ? 2 : 0),
               sum(right->length, right->symbol == '+' ? 2 : 0));
  default:
    return 1;
  }
}

Node *ref(Node *n) {
  ++n->refs;
  return n;
}

// A new reference to the node (symbol, left, right); left and right are
// borrowed.
Node *intern(char symbol, Node *left = nullptr, Node *right = nullptr) {
  if (nodes == nullptr)
    nodes = g_hash_table_new(node_hash, node_equal);
  Node probe = {symbol, left, right, 0, 0, 0, 0};
  if (Node *found = static_cast<Node *>(g_hash_table_lookup(nodes, &probe)))
    return ref(found);
  Node *n = g_new0(Node, 1);
  n->symbol = symbol;
  n->left = left != nullptr ? ref(left) : nullptr;
  n->right = right != nullptr ? ref(right) : nullptr;
  n->refs = 1;
  n->length = written_length(symbol, left, right);
  g_hash_table_add(nodes, n);
  return n;
}

// Drops one reference; nodes that nothing refers to any more are freed, and
// so are their operands in turn.
void unref(Node *n) {
  if (--n->refs != 0)
    return;
  std::vector<Node *> orphans{n};
  while (!orphans.empty()) {
    Node *orphan = orphans.back();
    orphans.pop_back();
    g_hash_table_remove(nodes, orphan);
    for (Node *operand : {orphan->left, orphan->right})
      if (operand != nullptr && --operand->refs == 0)
        orphans.push_back(operand);
    g_free(orphan);
  }
  if (g_hash_table_size(nodes) == 0) {
    g_hash_table_destroy(nodes);
    nodes = nullptr;
  }
}

// The operations on nodes: operands borrowed, a new reference returned.
Node *node_star(Node *a) {
  if (a->symbol == 'O' || a->symbol == 'E')
    return intern('E');
  return intern('*', a);
}

Node *node_add(Node *a, Node *b) {
  if (a->symbol == 'O')
    return ref(b);
  if (b->symbol == 'O')
    return ref(a);
  return intern('+', a, b);
}

Node *node_mult(Node *a, Node *b) {
  if (a->symbol == 'O' || b->symbol == 'O')
    return intern('O');
  if (a->symbol == 'E')
    return ref(b);
  if (b->symbol == 'E')
    return ref(a);
  return intern('.', a, b);
}

// Takes over the reference to root.
MElement wrap(Node *root) {
  Expression *e = g_new0(Expression, 1);
  e->root = root;
  return e;
}

// The root of an element; none is read as O.
Node *root_of(MElement a) {
  static Node none = {'O', nullptr, nullptr, 1, 1, 0, 0};
  return a != nullptr ? static_cast<Expression *>(a)->root : &none;
}

MElement zero() {
  return wrap(intern('O'));
}
MElement one() {
  return wrap(intern('E'));
}
MElement star(MElement a) {
  return wrap(node_star(root_of(a)));
}
MElement add(MElement a, MElement b) {
  return wrap(node_add(root_of(a), root_of(b)));
}
MElement mult(MElement a, MElement b) {
  return wrap(node_mult(root_of(a), root_of(b)));
}

int equals(MElement a, MElement b) {
  if (a == nullptr || b == nullptr)
    return a == nullptr && b == nullptr ? 1 : 0;
  return root_of(a) == root_of(b) ? 1 : 0;
}

MElement copy(MElement a) {
  return a != nullptr ? wrap(ref(root_of(a))) : nullptr;
}

void release(MElement a) {
  if (a == nullptr)
    return;
  unref(root_of(a));
  g_free(a);
}

// Longest text that to_string builds: 4 MiB.  That is far beyond what a
// person reads in a cell, above the longest cell of a dense 10 x 10 closure
// over single letters (3.5 MB), and small enough that a whole matrix of cut
// cells can still be shown and written in seconds.
constexpr gsize _textLimit = gsize{1} << 22;

// Subexpressions shorter than this are written out again rather than copied.
constexpr gsize _copyFrom = 32;

// Counts the to_string calls, so that a node can tell whether its recorded
// offset belongs to the text being written.
gsize writeCall = 0;

// Writes the expression into a text of exactly its length, or its first
// _textLimit bytes and the marker.  The stack holds nodes still to write,
// single characters (node none) between them, and the ends of nodes whose
// start offset is recorded once they are complete.
char *to_string(MElement a) {
  Node *root = root_of(a);
  const bool cut = root->length > _textLimit;
  const gsize limit = cut ? _textLimit : root->length;
  char *marker =
      cut ? g_strdup_printf("...[cut: %" G_GSIZE_FORMAT " characters]", root->length) : nullptr;
  const gsize markerLength = marker != nullptr ? strlen(marker) : 0;
  char *text = static_cast<char *>(g_malloc(limit + markerLength + 1));
  gsize out = 0;
  const gsize call = ++writeCall;
  auto put = [&](char c) {
    if (out < limit)
      text[out++] = c;
  };
  struct Item {
    Node *node;
    char literal; // with no node: a character to write
    bool end;     // with a node: its text is complete and began at start
    gsize start;
  };
  std::vector<Item> stack;
  stack.push_back({root, 0, false, 0});
  while (!stack.empty() && out < limit) {
    Item item = stack.back();
    stack.pop_back();
    Node *n = item.node;
    if (n == nullptr) {
      put(item.literal);
      continue;
    }
    if (item.end) {
      n->writtenIn = call;
      n->writtenAt = item.start;
      continue;
    }
    if (n->length >= _copyFrom) {
      if (n->writtenIn == call) {
        gsize length = MIN(n->length, limit - out);
        memcpy(text + out, text + n->writtenAt, length);
        out += length;
        continue;
      }
      stack.push_back({n, 0, true, out});
    }
    switch (n->symbol) {
    case '*':
      if (is_leaf(n->left)) {
        put(n->left->symbol);
        put('*');
      } else {
        put('(');
        stack.push_back({nullptr, '*', false, 0});
        stack.push_back({nullptr, ')', false, 0});
        stack.push_back({n->left, 0, false, 0});
      }
      break;
    case '+':
      stack.push_back({n->right, 0, false, 0});
      stack.push_back({nullptr, '+', false, 0});
      stack.push_back({n->left, 0, false, 0});
      break;
    case '.': {
      bool wrapLeft = n->left->symbol == '+';
      bool wrapRight = n->right->symbol == '+';
      if (wrapRight)
        stack.push_back({nullptr, ')', false, 0});
      stack.push_back({n->right, 0, false, 0});
      if (wrapRight)
        stack.push_back({nullptr, '(', false, 0});
      if (wrapLeft) {
        stack.push_back({nullptr, ')', false, 0});
        put('(');
      }
      stack.push_back({n->left, 0, false, 0});
      break;
    }
    default:
      put(n->symbol);
      break;
    }
  }
  if (marker != nullptr) {
    memcpy(text + out, marker, markerLength);
    out += markerLength;
    g_free(marker);
  }
  text[out] = '\0';
  return text;
}

bool is_atom(char c) {
  return (c >= 'a' && c <= 'z') || c == 'O' || c == 'E';
}

// Reads the whole text as one sequence; none when the text is rejected.
// Each open sequence is a frame on an explicit stack: the whole text, a
// parenthesised group, or the right operand of a "+".  A frame accumulates
// the concatenation of what it has read, starting from E.
Node *parse(const char *text) {
  enum Kind { Whole, Group, Union };
  struct Frame {
    Kind kind;
    const char *start; // where the sequence began
    Node *value;       // a reference
  };
  std::vector<Frame> frames;
  frames.push_back({Whole, text, intern('E')});
  const char *p = text;
  Node *result = nullptr;
  while (result == nullptr) {
    char c = *p;
    if (is_atom(c)) {
      Node *atom = intern(c);
      if (*++p == '*') {
        Node *starred = node_star(atom);
        unref(atom);
        atom = starred;
        ++p;
      }
      Node *joined = node_mult(frames.back().value, atom);
      unref(atom);
      unref(frames.back().value);
      frames.back().value = joined;
    } else if (c == '+' || c == '(') {
      ++p;
      frames.push_back({c == '+' ? Union : Group, p, intern('E')});
    } else if (c == '\0' || c == ')') {
      // The innermost sequence stops here.  A right operand of "+" that stops
      // ends the sequence that holds the "+" at the same place.
      bool failed = false;
      while (true) {
        Frame done = frames.back();
        if (p == done.start || (done.kind == Whole && c == ')')) {
          failed = true;
          break;
        }
        if (done.kind == Whole) {
          result = done.value;
          frames.pop_back();
          break;
        }
        frames.pop_back();
        Frame &outer = frames.back();
        if (done.kind == Union) {
          Node *united = node_add(outer.value, done.value);
          unref(done.value);
          unref(outer.value);
          outer.value = united;
          continue;
        }
        // A group ends at its ")" or, unclosed, at the end of the text.
        Node *group = done.value;
        if (c == ')')
          ++p;
        if (*p == '*') {
          Node *starred = node_star(group);
          unref(group);
          group = starred;
          ++p;
        }
        Node *joined = node_mult(outer.value, group);
        unref(group);
        unref(outer.value);
        outer.value = joined;
        break;
      }
      if (failed)
        break;
    } else {
      break;
    }
  }
  for (Frame &frame : frames)
    unref(frame.value);
  return result;
}

// The whole text must be an expression; then the count is its length.
// Anything else gives O and count 0.
MElement from_string(const char *text, int32_t *count) {
  Node *root = nullptr;
  size_t length = text != nullptr ? strlen(text) : 0;
  if (length > 0 && length <= G_MAXINT32)
    root = parse(text);
  if (count != nullptr)
    *count = root != nullptr ? static_cast<int32_t>(length) : 0;
  return wrap(root != nullptr ? root : intern('O'));
}

} // namespace

extern "C" M_PLUGIN_EXPORT void semiring_initialize(MSemiring *record) {
  record->zero = zero;
  record->one = one;
  record->star = star;
  record->add = add;
  record->mult = mult;
  record->equals = equals;
  record->copy = copy;
  record->from_string = from_string;
  record->to_string = to_string;
  record->release = release;
}

// Declared updates: the formula language, its evaluation with a semiring's
// own operations, the texts of explanations and the path witnesses.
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
#include "model.explain.h"

#include "model.matrix.h"
#include "model.xml.h"

#include <glib.h>
#include <gmodule.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace {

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

// ---- Tokens

enum class Tok { End, Name, Number, Open, Close, Comma, Plus, Minus, Times, Assign, Compare, Next };

struct Token {
  Tok kind;
  std::string text;
  long number = 0;
};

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

std::vector<Token> _tokenize(const std::string &text) {
  std::vector<Token> tokens;
  size_t k = 0;
  auto starts = [&](const char *s) { return text.compare(k, strlen(s), s) == 0; };
  while (k < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c == '\n' || c == ';') {
      tokens.push_back({Tok::Next, ";"});
      k++;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      k++;
    } else if (g_ascii_isalpha(c) || c == '_') {
      size_t end = k;
      while (end < text.size() && (g_ascii_isalnum(text[end]) || text[end] == '_'))
        end++;
      tokens.push_back({Tok::Name, text.substr(k, end - k)});
      k = end;
    } else if (g_ascii_isdigit(c)) {
      size_t end = k;
      while (end < text.size() && g_ascii_isdigit(text[end]) && end - k < 6)
        end++;
      Token number{Tok::Number, text.substr(k, end - k)};
      number.number = strtol(number.text.c_str(), nullptr, 10);
      tokens.push_back(number);
      k = end;
    } else if (starts(":=") || starts("\u2190")) {
      tokens.push_back({Tok::Assign, ":="});
      k += starts(":=") ? 2 : strlen("\u2190");
    } else if (starts("\u00b7")) {
      tokens.push_back({Tok::Times, "*"});
      k += strlen("\u00b7");
    } else if (starts("<=") || starts(">=") || starts("!=") || starts("==")) {
      tokens.push_back({Tok::Compare, text.substr(k, 2)});
      k += 2;
    } else if (c == '<' || c == '>' || c == '=') {
      tokens.push_back({Tok::Compare, std::string(1, static_cast<char>(c))});
      k++;
    } else {
      static const std::string singles = "(),+-*";
      static const Tok kinds[] = {Tok::Open, Tok::Close, Tok::Comma,
                                  Tok::Plus, Tok::Minus, Tok::Times};
      size_t found = singles.find(static_cast<char>(c));
      if (found == std::string::npos)
        throw Failure("unexpected character '" + text.substr(k, g_utf8_skip[c]) + "'");
      tokens.push_back({kinds[found], std::string(1, static_cast<char>(c))});
      k++;
    }
  }
  tokens.push_back({Tok::End, "the end"});
  return tokens;
}

// ---- The parsed forms

struct Index {
  enum Kind { Number, Name, Add, Subtract } kind = Number;
  long number = 0;
  std::string name;
  std::unique_ptr<Index> a, b;
};

struct Comparison {
  std::unique_ptr<Index> left, right;
  std::string op;
};

// Alternatives of conjunctions; no alternative at all means "always".
using Condition = std::vector<std::vector<Comparison>>;

struct Expr {
  enum Kind { Cell, Zero, One, Acc, Star, Add, Mult, Fold } kind = Zero;
  MSourceMatrix matrix = MSourceMatrix::Previous;
  std::unique_ptr<Index> row, column;
  std::unique_ptr<Expr> a, b; // Star: a; Add, Mult: a, b; Fold: start a, step b
  std::string name;           // Fold: its index
  bool reverse = false;       // Fold: from n - 1 down to 0
};

struct Rule {
  std::unique_ptr<Index> row, column;
  std::unique_ptr<Expr> value; // none when the rule is too large to explain
  std::string too_large;       // then why
};

struct StepRule {
  Condition when;
  std::unique_ptr<Index> pivot;
  std::string says;
  std::vector<Rule> rules;
};

// ---- Parser

class Parser {
public:
  explicit Parser(const std::string &text) : tokens_(_tokenize(text)) {}

  bool at_end() {
    skip_separators();
    return peek().kind == Tok::End;
  }

  // A rule whose value has more terms than the bound is kept without its
  // value: its cells then have no explanation, and say why.  The rest of
  // its line is skipped (a rule never spans two lines).
  Rule rule(const std::vector<std::string> &names) {
    skip_separators();
    start(names);
    expect_name("cell");
    expect(Tok::Open, "'('");
    Rule r;
    r.row = index();
    expect(Tok::Comma, "','");
    r.column = index();
    expect(Tok::Close, "')'");
    expect(Tok::Assign, "':='");
    try {
      r.value = value();
    } catch (const TooLarge &t) {
      r.too_large = t.what();
      while (peek().kind != Tok::Next && peek().kind != Tok::End)
        take();
      return r;
    }
    if (count_acc(*r.value) != 0)
      throw Failure("'acc' is used outside a fold");
    if (peek().kind != Tok::Next && peek().kind != Tok::End)
      throw Failure("unexpected '" + peek().text + "' after the rule");
    return r;
  }

  std::unique_ptr<Index> whole_index(const std::vector<std::string> &names) {
    start(names);
    auto result = index();
    expect(Tok::End, "the end");
    return result;
  }

  Condition whole_condition(const std::vector<std::string> &names) {
    start(names);
    Condition alternatives;
    do {
      std::vector<Comparison> all;
      do {
        Comparison c;
        c.left = index();
        if (peek().kind != Tok::Compare)
          throw Failure("expected a comparison, not '" + peek().text + "'");
        c.op = take().text;
        c.right = index();
        all.push_back(std::move(c));
      } while (accept_name("and"));
      alternatives.push_back(std::move(all));
    } while (accept_name("or"));
    expect(Tok::End, "the end");
    return alternatives;
  }

private:
  // Starts a formula of its own: a rule, an index or a condition.
  void start(const std::vector<std::string> &names) {
    names_ = names;
    folds_ = depth_ = index_depth_ = terms_ = index_terms_ = 0;
  }
  // Counts one more term as written, of a value or of one index.
  void count_term(int &terms) {
    if (++terms > kMostTerms)
      throw TooLarge("the formula has more than " + std::to_string(kMostTerms) +
                     " terms, too many to explain");
  }
  const Token &peek() const { return tokens_[position_]; }
  Token take() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }
  void skip_separators() {
    while (peek().kind == Tok::Next)
      position_++;
  }
  void expect(Tok kind, const char *what) {
    if (peek().kind != kind)
      throw Failure(std::string("expected ") + what + ", not '" + peek().text + "'");
    take();
  }
  bool accept_name(const char *name) {
    if (peek().kind != Tok::Name || peek().text != name)
      return false;
    take();
    return true;
  }
  void expect_name(const char *name) {
    if (!accept_name(name))
      throw Failure(std::string("expected '") + name + "', not '" + peek().text + "'");
  }

  std::unique_ptr<Index> index() {
    if (index_depth_ == 0)
      index_terms_ = 0;
    auto left = index_term();
    while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
      auto node = std::make_unique<Index>();
      node->kind = take().kind == Tok::Plus ? Index::Add : Index::Subtract;
      node->a = std::move(left);
      node->b = index_term();
      left = std::move(node);
    }
    return left;
  }

  std::unique_ptr<Index> index_term() {
    count_term(index_terms_);
    if (++index_depth_ > kDeepestNesting)
      throw Failure("an index nests more than " + std::to_string(kDeepestNesting) + " levels deep");
    auto node = std::make_unique<Index>();
    if (peek().kind == Tok::Number) {
      node->number = take().number;
    } else if (peek().kind == Tok::Name) {
      node->kind = Index::Name;
      node->name = take().text;
      if (std::find(names_.begin(), names_.end(), node->name) == names_.end())
        throw Failure("unknown name '" + node->name + "' in an index");
    } else if (peek().kind == Tok::Open) {
      take();
      node = index();
      expect(Tok::Close, "')'");
    } else {
      throw Failure("expected an index, not '" + peek().text + "'");
    }
    index_depth_--;
    return node;
  }

  std::unique_ptr<Expr> value() {
    auto left = product();
    while (peek().kind == Tok::Plus) {
      take();
      auto node = std::make_unique<Expr>();
      node->kind = Expr::Add;
      node->a = std::move(left);
      node->b = product();
      left = std::move(node);
    }
    return left;
  }

  std::unique_ptr<Expr> product() {
    auto left = factor();
    while (peek().kind == Tok::Times) {
      take();
      auto node = std::make_unique<Expr>();
      node->kind = Expr::Mult;
      node->a = std::move(left);
      node->b = factor();
      left = std::move(node);
    }
    return left;
  }

  std::unique_ptr<Expr> factor() {
    struct Level {
      int &depth;
      explicit Level(int &d) : depth(d) {
        if (++depth > kDeepestNesting)
          throw Failure("the formula nests more than " + std::to_string(kDeepestNesting) +
                        " levels deep");
      }
      ~Level() { depth--; }
    } level(depth_);
    count_term(terms_);
    auto node = std::make_unique<Expr>();
    if (peek().kind == Tok::Open) {
      take();
      node = value();
      expect(Tok::Close, "')'");
      return node;
    }
    if (peek().kind != Tok::Name)
      throw Failure("expected a value, not '" + peek().text + "'");
    const std::string name = take().text;
    if (name == "zero" || name == "one" || name == "acc") {
      node->kind = name == "zero" ? Expr::Zero : name == "one" ? Expr::One : Expr::Acc;
      if (node->kind == Expr::Acc && folds_ == 0)
        throw Failure("'acc' is used outside a fold");
    } else if (name == "star") {
      node->kind = Expr::Star;
      expect(Tok::Open, "'('");
      node->a = value();
      expect(Tok::Close, "')'");
    } else if (name == "prev" || name == "init" || name == "id") {
      node->kind = Expr::Cell;
      node->matrix = name == "prev"   ? MSourceMatrix::Previous
                     : name == "init" ? MSourceMatrix::Initial
                                      : MSourceMatrix::Identity;
      expect(Tok::Open, "'('");
      node->row = index();
      expect(Tok::Comma, "','");
      node->column = index();
      expect(Tok::Close, "')'");
    } else if (name == "fold" || name == "rfold") {
      node->kind = Expr::Fold;
      node->reverse = name == "rfold";
      expect(Tok::Open, "'('");
      if (peek().kind != Tok::Name)
        throw Failure("a fold needs the name of its index first");
      node->name = take().text;
      expect(Tok::Comma, "','");
      node->a = value();
      expect(Tok::Comma, "','");
      names_.push_back(node->name);
      folds_++;
      node->b = value();
      folds_--;
      names_.pop_back();
      expect(Tok::Close, "')'");
      if (count_acc(*node->b) != 1)
        throw Failure("the step of a fold must use 'acc' exactly once");
    } else {
      throw Failure("unknown name '" + name + "' in a value");
    }
    return node;
  }

  // How often acc of the innermost fold around e occurs in e.
  static int count_acc(const Expr &e) {
    switch (e.kind) {
    case Expr::Acc:
      return 1;
    case Expr::Star:
      return count_acc(*e.a);
    case Expr::Add:
    case Expr::Mult:
      return count_acc(*e.a) + count_acc(*e.b);
    case Expr::Fold:
      return count_acc(*e.a); // the step's acc is the inner fold's own
    default:
      return 0;
    }
  }

  std::vector<Token> tokens_;
  size_t position_ = 0;
  std::vector<std::string> names_;
  int folds_ = 0;
  int depth_ = 0;
  int index_depth_ = 0;
  int terms_ = 0;       // of the value of the formula
  int index_terms_ = 0; // of the outermost index under way
};

} // namespace

struct MUpdates {
  std::vector<StepRule> steps;
};

namespace {

void _free_updates(MUpdates *updates) {
  delete updates;
}

using UpdatesPointer = std::unique_ptr<MUpdates, void (*)(MUpdates *)>;

StepRule _parse_step(MXmlNode *node) {
  StepRule step;
  if (const char *when = m_xml_get_attribute(node, "when")) {
    try {
      step.when = Parser(when).whole_condition({"t", "n"});
    } catch (const Failure &f) {
      throw Failure(std::string("its condition '") + when + "': " + f.what());
    }
  }
  std::vector<std::string> names = {"t", "n", "i", "j"};
  if (const char *pivot = m_xml_get_attribute(node, "pivot")) {
    try {
      step.pivot = Parser(pivot).whole_index({"t", "n"});
    } catch (const Failure &f) {
      throw Failure(std::string("its pivot '") + pivot + "': " + f.what());
    }
    names.push_back("p");
  }
  if (const char *says = m_xml_get_attribute(node, "says"))
    step.says = says;
  const char *content = m_xml_get_content(node);
  Parser parser(content != nullptr ? content : "");
  while (!parser.at_end()) {
    try {
      step.rules.push_back(parser.rule(names));
    } catch (const Failure &f) {
      throw Failure("rule " + std::to_string(step.rules.size() + 1) + ": " + f.what());
    }
  }
  if (step.rules.empty())
    throw Failure("it has no rule");
  return step;
}

// ---- Integer evaluation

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

long _eval(const Index &x, const Env &env) {
  switch (x.kind) {
  case Index::Number:
    return x.number;
  case Index::Name:
    return env.get(x.name);
  case Index::Add:
    return _eval(*x.a, env) + _eval(*x.b, env);
  case Index::Subtract:
    return _eval(*x.a, env) - _eval(*x.b, env);
  }
  return 0;
}

bool _holds(const Condition &condition, const Env &env) {
  if (condition.empty())
    return true;
  for (const auto &all : condition) {
    bool ok = true;
    for (const Comparison &c : all) {
      long l = _eval(*c.left, env), r = _eval(*c.right, env);
      const std::string &op = c.op;
      ok = ok && (op == "<"    ? l < r
                  : op == "<=" ? l <= r
                  : op == ">"  ? l > r
                  : op == ">=" ? l >= r
                  : op == "!=" ? l != r
                               : l == r);
    }
    if (ok)
      return true;
  }
  return false;
}

// ---- Evaluated trees: every node holds its value, owned by the node.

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

std::string _text(MSemiring *s, MElement e) {
  char *text = s->to_string(e);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

std::string _cell_name(uint32_t row, uint32_t column) {
  return "(" + std::to_string(row + 1) + "," + std::to_string(column + 1) + ")";
}

// A notation template split at its two operands.
struct Template {
  std::string prefix, infix, suffix;

  // Operands stand in delimiters of their own, as in "min(a, b)".
  bool enclosed() const { return !prefix.empty() && !suffix.empty(); }
};

// The position of the letter as an operand: not next to another letter or
// digit; npos when there is not exactly one.
size_t _placeholder(const std::string &text, char letter) {
  size_t found = std::string::npos;
  for (size_t k = 0; k < text.size(); k++) {
    if (text[k] != letter)
      continue;
    bool before = k > 0 && g_ascii_isalnum(text[k - 1]);
    bool after = k + 1 < text.size() && g_ascii_isalnum(text[k + 1]);
    if (before || after)
      continue;
    if (found != std::string::npos)
      return std::string::npos;
    found = k;
  }
  return found;
}

bool _split_template(const std::string &text, Template *result) {
  size_t a = _placeholder(text, 'a'), b = _placeholder(text, 'b');
  if (a == std::string::npos || b == std::string::npos || b < a)
    return false;
  *result = {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
  return true;
}

Template _template_or(const std::string &text, const char *fallback) {
  Template t;
  if (!_split_template(text, &t))
    _split_template(fallback, &t);
  return t;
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
           _cell_name(node->row, node->column);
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

// A path as its nodes; empty stands for the empty path at any node.
struct Path {
  bool ok = false;
  std::vector<uint32_t> nodes;
  std::string why;
};

Path _fail(const std::string &why) {
  Path p;
  p.why = why;
  return p;
}

Path _join(const Path &left, const Path &right) {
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
  Path joined = left;
  joined.nodes.insert(joined.nodes.end(), right.nodes.begin() + 1, right.nodes.end());
  return joined;
}

size_t _edges(const Path &p) {
  return p.nodes.empty() ? 0 : p.nodes.size() - 1;
}

} // namespace

// ---- Reading the description files

UpdatesPointer m_updates_read(const char *info_path, std::string *problem) {
  UpdatesPointer none(nullptr, _free_updates);
  MXmlNode *root = m_xml_parse(info_path);
  if (root == nullptr)
    return none;
  MXmlNode *element = m_xml_get_next_child(root, "updates", nullptr);
  if (element == nullptr) {
    m_xml_free(root);
    return none;
  }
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
    m_xml_free(root);
    return none;
  }
  m_xml_free(root);
  return UpdatesPointer(updates, _free_updates);
}

namespace {

// The description file beside a loaded plug-in's library, or empty.
std::string _info_path(GModule *module) {
  const char *library = module != nullptr ? g_module_name(module) : nullptr;
  return library != nullptr ? std::string(library) + ".info" : "";
}

} // namespace

UpdatesPointer m_updates_for_algorithm(const MAlgorithm *algorithm, std::string *problem) {
  const std::string info = _info_path(algorithm->module);
  if (info.empty())
    return UpdatesPointer(nullptr, _free_updates);
  return m_updates_read(info.c_str(), problem);
}

gint64 m_steps_read(const char *info_path, guint32 size, std::string *problem) {
  MXmlNode *root = m_xml_parse(info_path);
  if (root == nullptr)
    return -1;
  Env env;
  env.n = size;
  gint64 steps = -1;
  size_t number = 0;
  try {
    // Every element is read, so a broken one is found whatever the size.
    std::vector<std::pair<Condition, std::unique_ptr<Index>>> declared;
    for (MXmlNode *element = m_xml_get_next_child(root, "steps", nullptr); element != nullptr;
         element = m_xml_get_next_child(root, "steps", element)) {
      number++;
      Condition when;
      if (const char *text = m_xml_get_attribute(element, "when"))
        when = Parser(text).whole_condition({"n"});
      const char *content = m_xml_get_content(element);
      declared.emplace_back(std::move(when),
                            Parser(content != nullptr ? content : "").whole_index({"n"}));
    }
    number = 0;
    for (const auto &[when, count] : declared) {
      number++;
      if (!_holds(when, env))
        continue;
      const long value = _eval(*count, env);
      if (value < 0)
        throw Failure("it gives " + std::to_string(value) + " steps for size " +
                      std::to_string(size));
      steps = value;
      break;
    }
  } catch (const Failure &f) {
    if (problem != nullptr)
      *problem = "element 'steps' " + std::to_string(number) + ": " + f.what();
    steps = -1;
  }
  m_xml_free(root);
  return steps;
}

gint64 m_steps_for_algorithm(const MAlgorithm *algorithm, guint32 size, std::string *problem) {
  const std::string info = _info_path(algorithm->module);
  return info.empty() ? -1 : m_steps_read(info.c_str(), size, problem);
}

MNotation m_notation_read(const char *info_path, std::string *problem) {
  MNotation notation;
  MXmlNode *root = m_xml_parse(info_path);
  if (root == nullptr)
    return notation;
  if (MXmlNode *element = m_xml_get_next_child(root, "notation", nullptr)) {
    Template t;
    for (auto [name, target] :
         {std::pair{"add", &notation.add}, std::pair{"mult", &notation.mult}}) {
      const char *text = m_xml_get_attribute(element, name);
      if (text == nullptr)
        continue;
      if (_split_template(text, &t))
        *target = text;
      else if (problem != nullptr)
        *problem = std::string("the notation '") + text + "' of " + name +
                   " does not hold a and b, each standing alone, in this order";
    }
  }
  if (MXmlNode *element = m_xml_get_next_child(root, "selective", nullptr)) {
    notation.selective = true;
    if (const char *prefers = m_xml_get_attribute(element, "prefers"))
      notation.prefers = prefers;
  }
  m_xml_free(root);
  return notation;
}

MNotation m_notation_for_semiring(const MSemiring *semiring) {
  const std::string info = _info_path(semiring->module);
  return info.empty() ? MNotation() : m_notation_read(info.c_str(), nullptr);
}

// ---- Texts

std::string MExplanation::text() const {
  const std::string names = legend.empty() ? "" : legend + "\n";
  if (!explained)
    return names + "no explanation: " + reason + "\n" + cell + " = " + value;
  std::string line = formula + (values.empty() ? "" : " = " + values) + " = " + value;
  return names + (changed ? line : "unchanged: " + reason + "\n" + line);
}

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

struct MExplainer::Impl {
  const MUpdates *updates;
  MNotation notation;
  Template add, mult;
  std::vector<MMatrix *> steps;
  MSemiring *s;
  mutable std::map<std::tuple<size_t, uint32_t, uint32_t>, Path> paths;
  // Nodes made by the evaluation under way.
  mutable size_t built = 0;

  // Whether the initial matrix names some node: only then do the texts
  // differ from those with numbers alone.
  bool named() const { return !steps.empty() && m_matrix_has_node_names(steps[0]); }

  // The name of node, or its number from 1 when it has none.
  std::string label(uint32_t node) const {
    if (steps.empty())
      return std::to_string(node + 1);
    char *text = m_matrix_node_label(steps[0], node);
    std::string result = text;
    g_free(text);
    return result;
  }

  std::string legend(const std::vector<uint32_t> &nodes) const {
    return steps.empty() ? "" : m_explain_node_legend(steps[0], nodes);
  }

  // The rule of a step and its pivot; none with the reason when no rule of
  // the declaration covers the step.
  const StepRule *rule_for(size_t step, Env &env, std::string *why) const {
    if (updates == nullptr) {
      *why = "no explanation for this algorithm";
      return nullptr;
    }
    env.t = static_cast<long>(step);
    env.n = steps[step]->size;
    for (const StepRule &rule : updates->steps) {
      if (!_holds(rule.when, env))
        continue;
      if (rule.pivot) {
        env.p = _eval(*rule.pivot, env);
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

  // Sets the depth of node from its operands; a tree deeper than the
  // bound is refused before it is evaluated further.
  static void deepen(Node &node) {
    node.depth = 1 + std::max(node.a ? node.a->depth : 0, node.b ? node.b->depth : 0);
    if (node.depth > kDeepestTree)
      throw TooLarge("the update nests more than " + std::to_string(kDeepestTree) +
                     " levels deep, too deep to show");
  }

  std::unique_ptr<Node> build(const Expr &e, Env &env, size_t step,
                              std::unique_ptr<Node> *acc) const {
    if (++built > kMostNodes)
      throw TooLarge("the update makes more than " + std::to_string(kMostNodes) +
                     " terms, too many to show");
    switch (e.kind) {
    case Expr::Acc:
      return std::move(*acc);
    case Expr::Fold: {
      auto value = build(*e.a, env, step, acc);
      const long n = env.n;
      for (long k = 0; k < n; k++) {
        env.loops.push_back({e.name, e.reverse ? n - 1 - k : k});
        auto inner = std::move(value);
        value = build(*e.b, env, step, &inner);
        env.loops.pop_back();
      }
      return value;
    }
    case Expr::Cell: {
      long row = _eval(*e.row, env), column = _eval(*e.column, env);
      if (row < 0 || column < 0 || row >= env.n || column >= env.n)
        throw Failure("the rule reads cell (" + std::to_string(row + 1) + "," +
                      std::to_string(column + 1) + "), which lies outside the matrix");
      auto node = std::make_unique<Node>(Node::Cell, s);
      node->matrix = e.matrix;
      node->row = static_cast<uint32_t>(row);
      node->column = static_cast<uint32_t>(column);
      if (e.matrix == MSourceMatrix::Identity)
        node->value = row == column ? s->one() : s->zero();
      else
        node->value = s->copy(
            (e.matrix == MSourceMatrix::Initial ? steps[0] : steps[step - 1])->rows[row][column]);
      return node;
    }
    case Expr::Zero:
    case Expr::One: {
      auto node = std::make_unique<Node>(e.kind == Expr::Zero ? Node::Zero : Node::One, s);
      node->value = e.kind == Expr::Zero ? s->zero() : s->one();
      return node;
    }
    case Expr::Star: {
      auto node = std::make_unique<Node>(Node::Star, s);
      node->a = build(*e.a, env, step, acc);
      deepen(*node);
      node->value = s->star(node->a->value);
      return node;
    }
    case Expr::Add:
    case Expr::Mult: {
      auto node = std::make_unique<Node>(e.kind == Expr::Add ? Node::Add : Node::Mult, s);
      node->a = build(*e.a, env, step, acc);
      node->b = build(*e.b, env, step, acc);
      deepen(*node);
      node->value = e.kind == Expr::Add ? s->add(node->a->value, node->b->value)
                                        : s->mult(node->a->value, node->b->value);
      return node;
    }
    }
    return nullptr;
  }

  // The evaluated update of a cell; none with the reason when there is no
  // rule for it.
  // too_large (nullable) tells whether the reason is a bound on the work of
  // the explanation code rather than a fault of the declaration.
  std::unique_ptr<Node> evaluate(size_t step, uint32_t row, uint32_t column, std::string *why,
                                 bool *too_large = nullptr) const {
    Env env;
    const StepRule *rule = rule_for(step, env, why);
    if (rule == nullptr)
      return nullptr;
    env.i = row;
    env.j = column;
    for (const Rule &r : rule->rules) {
      if (_eval(*r.row, env) != env.i || _eval(*r.column, env) != env.j)
        continue;
      try {
        if (!r.value)
          throw TooLarge(r.too_large);
        built = 0;
        return build(*r.value, env, step, nullptr);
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
    *why = "no declared rule covers the cell " + _cell_name(row, column);
    return nullptr;
  }

  bool needs_group(const std::string &leaf) const {
    const std::string op = _trimmed(add.infix);
    return !op.empty() && leaf.find(op) != std::string::npos;
  }

  // The formula with every cell and star replaced by its value, in the
  // semiring's notation.  The same operation nested is written as one.
  std::string values(const Node *node) const {
    if (!_is_operation(node))
      return _text(s, node->value);
    const Template &t = node->kind == Node::Add ? add : mult;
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

  bool equal(MElement x, MElement y) const { return s->equals(x, y) != 0; }

  bool is_zero(MElement e) const {
    MElement zero = s->zero();
    bool result = equal(e, zero);
    s->release(zero);
    return result;
  }

  // Why an unchanged cell stayed as it was.
  std::string unchanged_reason(const Node *root, uint32_t row, uint32_t column) const {
    auto same_cell = [&](const Node *n) {
      return n->kind == Node::Cell && n->matrix == MSourceMatrix::Previous && n->row == row &&
             n->column == column;
    };
    if (same_cell(root))
      return "this step takes the cell over as it was";
    if (root->kind == Node::Add && same_cell(root->a.get())) {
      const Node *term = root->b.get();
      const std::string old = _text(s, root->a->value), added = _text(s, term->value);
      if (is_zero(term->value))
        return "the new term is " + added + ", the zero, which adds nothing";
      if (notation.selective && !notation.prefers.empty())
        return "the new term " + added + " is not " + notation.prefers + " than " + old;
      return "adding the new term " + added + " to " + old + " gives " + old + " again";
    }
    return "the update gives the value the cell had before";
  }

  Path edge(uint32_t row, uint32_t column) const {
    if (is_zero(steps[0]->rows[row][column]))
      return _fail("the initial matrix has no edge from " + label(row) + " to " + label(column));
    Path p;
    p.ok = true;
    p.nodes = {row, column};
    return p;
  }

  Path path_of(const Node *node, size_t step) const {
    switch (node->kind) {
    case Node::Cell:
      if (node->matrix == MSourceMatrix::Identity) {
        if (node->row != node->column)
          return _fail("an identity cell off the diagonal is the zero");
        return Path{true, {}, ""};
      }
      if (node->matrix == MSourceMatrix::Initial || step == 1)
        return edge(node->row, node->column);
      return path_cell(step - 1, node->row, node->column);
    case Node::Zero:
      return _fail("the zero is no path");
    case Node::One:
      return Path{true, {}, ""};
    case Node::Star: {
      MElement one = s->one();
      bool is_one = equal(node->value, one);
      s->release(one);
      if (is_one)
        return Path{true, {}, ""};
      return _fail("a star that is not the one stands for many paths");
    }
    case Node::Mult:
      return _join(path_of(node->a.get(), step), path_of(node->b.get(), step));
    case Node::Add: {
      // The sum keeps one of its operands; where both are kept the one with
      // fewer edges is taken, then the left one.
      Path best = _fail("neither operand of a sum gives its value");
      for (const Node *operand : {node->a.get(), node->b.get()}) {
        if (!equal(operand->value, node->value))
          continue;
        Path p = path_of(operand, step);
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

  Path path_cell(size_t step, uint32_t row, uint32_t column) const {
    auto key = std::make_tuple(step, row, column);
    auto found = paths.find(key);
    if (found != paths.end())
      return found->second;
    std::string why;
    std::unique_ptr<Node> root = evaluate(step, row, column, &why);
    Path result;
    if (root == nullptr)
      result = _fail(why);
    else if (!equal(root->value, steps[step]->rows[row][column]))
      result = _fail("the declared update does not give cell " + _cell_name(row, column) +
                     " of step " + std::to_string(step));
    else
      result = path_of(root.get(), step);
    paths[key] = result;
    return result;
  }
};

MExplainer::MExplainer(const MUpdates *updates, const MNotation &notation,
                       const std::vector<MMatrix *> &steps)
    : impl_(std::make_unique<Impl>()) {
  impl_->updates = updates;
  impl_->notation = notation;
  impl_->add = _template_or(notation.add, "a \u2295 b");
  impl_->mult = _template_or(notation.mult, "a \u2297 b");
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
  e.cell = _cell_name(row, column);
  if (step == 0 || step >= impl_->steps.size() || row >= impl_->steps[step]->size ||
      column >= impl_->steps[step]->size) {
    e.reason = "there is no such cell";
    return e;
  }
  MSemiring *s = impl_->s;
  MElement shown = impl_->steps[step]->rows[row][column];
  e.value = _text(s, shown);
  e.changed = row >= impl_->steps[step - 1]->size || column >= impl_->steps[step - 1]->size ||
              s->equals(shown, impl_->steps[step - 1]->rows[row][column]) == 0;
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
    e.reason =
        "the declared update " + e.formula + " gives " + _text(s, root->value) + ", not " + e.value;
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

MPathWitness MExplainer::path(size_t step, uint32_t row, uint32_t column) const {
  MPathWitness w;
  if (step >= impl_->steps.size() || row >= impl_->steps[step]->size ||
      column >= impl_->steps[step]->size) {
    w.note = "There is no such cell.";
    return w;
  }
  MSemiring *s = impl_->s;
  MElement cell = impl_->steps[step]->rows[row][column];
  w.value = _text(s, cell);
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
  Path p = step == 0 ? impl_->edge(row, column) : impl_->path_cell(step, row, column);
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
    w.product += (k > 0 ? impl_->mult.infix : "") + _text(s, edge_value);
  }
  if (p.nodes.size() > 2)
    w.product = impl_->mult.prefix + w.product + impl_->mult.suffix;
  const bool holds = s->equals(product, cell) != 0;
  const std::string got = _text(s, product);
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

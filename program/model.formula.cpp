// The formula language: tokens, the parser and the evaluation (see
// model.formula.h for the grammar).
#include "model.formula.h"

#include "model.matrix.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace formula {

namespace {

// Next is the separator between rules: a line break or ';' in the text both become it.
enum class Tok { End, Name, Number, Open, Close, Comma, Plus, Minus, Times, Assign, Compare, Next };

struct Token {
  Tok kind;
  std::string text;
  long number = 0;
};

// Splits text byte by byte into tokens and always ends the list with one End token. The only
// characters that take more than one byte, "←" and "·", are matched as whole byte strings. Any
// other character outside the language throws Failure before any parsing starts.
std::vector<Token> _tokenize(const std::string &text) {
  std::vector<Token> tokens;
  size_t k = 0;
  // Whether the bytes at k begin with s; compare() clamps at the end of text, so a match near the
  // end is simply false.
  auto starts = [&](const char *s) { return text.compare(k, strlen(s), s) == 0; };
  while (k < text.size()) {
    // The byte is made unsigned so that it can index g_utf8_skip and be passed to the g_ascii_
    // tests for bytes above 127.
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
      // A number takes at most six digits, so "1234567" becomes the two tokens 123456 and 7, and
      // strtol never sees more than 999999.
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
      // kinds is parallel to singles: the position of the character in singles picks its kind, so
      // '*' at position 5 is Times.
      static const Tok kinds[] = {Tok::Open, Tok::Close, Tok::Comma,
                                  Tok::Plus, Tok::Minus, Tok::Times};
      size_t found = singles.find(static_cast<char>(c));
      if (found == std::string::npos)
        throw Failure("unexpected character '" + text.substr(k, g_utf8_skip[c]) + "'");
      tokens.push_back({kinds[found], std::string(1, static_cast<char>(c))});
      k++;
    }
  }
  // The text "the end" lets messages read "expected ')', not 'the end'".
  tokens.push_back({Tok::End, "the end"});
  return tokens;
}
// ---- Parser

class Parser {
public:
  // Tokenizing happens here, so a Failure from an unknown character comes out of the constructor,
  // before any rule is numbered.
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
    // The token position is not reset, so successive calls read successive rules from the same
    // stream.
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
    // Any acc left over here is not bound to any fold.
    if (count_acc(*r.value) != 0)
      throw Failure("'acc' is used outside a fold");
    // A rule must end at a separator or at the end of the text; "cell(i,j) := a - b" fails here at
    // '-', since values have no subtraction.
    if (peek().kind != Tok::Next && peek().kind != Tok::End)
      throw Failure("unexpected '" + peek().text + "' after the rule");
    return r;
  }

  std::unique_ptr<Index> whole_index(const std::vector<std::string> &names) {
    start(names);
    auto result = index();
    // Expecting End rather than a separator means the text must be exactly one index.
    expect(Tok::End, "the end");
    return result;
  }

  Condition whole_condition(const std::vector<std::string> &names) {
    start(names);
    Condition alternatives;
    // 'or' binds looser than 'and': "t = 1 and n > 2 or t > 3" gives the alternatives [[t = 1, n >
    // 2], [t > 3]].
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
    // Every counter is reset per formula, so the bounds apply to each rule separately, not to the
    // whole text.
    folds_ = depth_ = index_depth_ = terms_ = index_terms_ = 0;
  }
  // Counts one more term as written, of a value or of one index.
  void count_term(int &terms) {
    if (++terms > kMostTerms)
      throw TooLarge("the formula has more than " + std::to_string(kMostTerms) +
                     " terms, too many to explain");
  }
  const Token &peek() const { return tokens_[position_]; }
  // take never moves past the last token, which is End, so peek after the end keeps returning End.
  // It returns a copy because position_ has already moved.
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
    // Left-associative: "i - 1 + 2" becomes (i - 1) + 2.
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
    // A number keeps the default kind Number.
    if (peek().kind == Tok::Number) {
      node->number = take().number;
    } else if (peek().kind == Tok::Name) {
      node->kind = Index::Name;
      node->name = take().text;
      // names_ holds the caller's names plus the name of every fold under way, so a fold's index
      // is known only inside its step.
      if (std::find(names_.begin(), names_.end(), node->name) == names_.end())
        throw Failure("unknown name '" + node->name + "' in an index");
    } else if (peek().kind == Tok::Open) {
      take();
      node = index();
      expect(Tok::Close, "')'");
    } else {
      throw Failure("expected an index, not '" + peek().text + "'");
    }
    // The depth is decremented only on success; after a throw, start() resets it for the next
    // formula.
    index_depth_--;
    return node;
  }

  std::unique_ptr<Expr> value() {
    auto left = product();
    // Left-associative: "a + b + c" becomes Add(Add(a, b), c), one level deeper per term.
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
    // Level raises depth_ for the duration of this call and lowers it on every exit, throws
    // included.
    struct Level {
      int &depth;
      explicit Level(int &d) : depth(d) {
        if (++depth > kDeepestNesting)
          throw Failure("the formula nests more than " + std::to_string(kDeepestNesting) +
                        " levels deep");
      }
      ~Level() { depth--; }
    } level(depth_);
    // Every factor counts as a term, a parenthesized one included: "(a)" counts as two terms.
    count_term(terms_);
    auto node = std::make_unique<Expr>();
    if (peek().kind == Tok::Open) {
      take();
      // The node made above is discarded; a parenthesized value is returned as its own node.
      node = value();
      expect(Tok::Close, "')'");
      return node;
    }
    if (peek().kind != Tok::Name)
      throw Failure("expected a value, not '" + peek().text + "'");
    const std::string name = take().text;
    if (name == "zero" || name == "one" || name == "acc") {
      node->kind = name == "zero" ? Expr::Zero : name == "one" ? Expr::One : Expr::Acc;
      // acc is refused where no fold step is being parsed.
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
      // The start value is parsed before the fold's name and folds_ are pushed, so an acc in the
      // start refers to the enclosing fold.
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
      // The step must consume acc exactly once, since build moves the running value into that one
      // place.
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
  // This and index_terms_ are the two counts checked against kMostTerms.
  int terms_ = 0;       // of the value of the formula
  int index_terms_ = 0; // of the outermost index under way
};
} // namespace

std::vector<Rule> parse_rules(const std::string &text, const std::vector<std::string> &names) {
  std::vector<Rule> rules;
  Parser parser(text);
  while (!parser.at_end()) {
    try {
      rules.push_back(parser.rule(names));
    } catch (const Failure &f) {
      // Rules are numbered from 1 in the order parsed. The parser stops at the first rule that
      // fails.
      throw Failure("rule " + std::to_string(rules.size() + 1) + ": " + f.what());
    }
  }
  return rules;
}

std::unique_ptr<Index> parse_index(const std::string &text, const std::vector<std::string> &names) {
  return Parser(text).whole_index(names);
}

Condition parse_condition(const std::string &text, const std::vector<std::string> &names) {
  return Parser(text).whole_condition(names);
}

// An index is evaluated with plain long arithmetic over the names in env.
long eval(const Index &x, const Env &env) {
  switch (x.kind) {
  case Index::Number:
    return x.number;
  case Index::Name:
    return env.get(x.name);
  case Index::Add:
    return eval(*x.a, env) + eval(*x.b, env);
  case Index::Subtract:
    return eval(*x.a, env) - eval(*x.b, env);
  }
  // Reached only for a kind outside the enum.
  return 0;
}

bool holds(const Condition &condition, const Env &env) {
  // An empty condition stands for a step attribute that sets none, so the step always applies.
  if (condition.empty())
    return true;
  for (const auto &all : condition) {
    bool ok = true;
    for (const Comparison &c : all) {
      long l = eval(*c.left, env), r = eval(*c.right, env);
      const std::string &op = c.op;
      // "=" and "==" both fall to the last branch, equality.
      ok = ok && (op == "<"    ? l < r
                  : op == "<=" ? l <= r
                  : op == ">"  ? l > r
                  : op == ">=" ? l >= r
                  : op == "!=" ? l != r
                               : l == r);
    }
    // The first alternative whose every comparison holds decides.
    if (ok)
      return true;
  }
  return false;
}

const StepRule *rule_of_step(const std::vector<StepRule> &steps, Env &env) {
  for (const StepRule &rule : steps) {
    if (!holds(rule.when, env))
      continue;
    if (rule.pivot) {
      // The pivot is evaluated with the t and n the caller set. An out-of-range pivot stops the
      // search rather than trying later step rules. For example, with n = 4 and the pivot "t - 1"
      // at t = 5, it gives 4 and returns none, leaving env.p at 4.
      env.p = eval(*rule.pivot, env);
      if (env.p < 0 || env.p >= env.n)
        return nullptr;
    }
    return &rule;
  }
  return nullptr;
}

const Rule *rule_of_cell(const StepRule &step, const Env &env) {
  for (const Rule &r : step.rules)
    if (eval(*r.row, env) == env.i && eval(*r.column, env) == env.j)
      return &r;
  return nullptr;
}

std::unique_ptr<Node> Evaluator::evaluate(const Expr &value, Env &env, size_t step) {
  // The node count restarts for each evaluated cell, so kMostNodes bounds one cell's tree.
  built = 0;
  return build(value, env, step, nullptr);
}

// Sets the depth of node from its operands; a tree deeper than the
// bound is refused before it is evaluated further.
void Evaluator::deepen(Node &node) {
  // A leaf keeps its depth of 1; an operator node is one level above its deeper operand.
  node.depth = 1 + std::max(node.a ? node.a->depth : 0, node.b ? node.b->depth : 0);
  if (node.depth > kDeepestTree)
    throw TooLarge("the update nests more than " + std::to_string(kDeepestTree) +
                   " levels deep, too deep to show");
}

std::unique_ptr<Node> Evaluator::build(const Expr &e, Env &env, size_t step,
                                       std::unique_ptr<Node> *acc) {
  // The count is checked before the node is made, so a fold nested in a fold is stopped before it
  // can make n² nodes without limit.
  if (++built > kMostNodes)
    throw TooLarge("the update makes more than " + std::to_string(kMostNodes) +
                   " terms, too many to show");
  switch (e.kind) {
  case Expr::Acc:
    // The running value moves out of the fold's slot; the parser checks that each fold step holds
    // one acc, so the slot is read only once.
    return std::move(*acc);
  case Expr::Fold: {
    auto value = build(*e.a, env, step, acc);
    const long n = env.n;
    // n is read once. The index runs 0..n−1, or n−1..0 for rfold: with n = 3 the step sees k = 2,
    // 1, 0. With n = 0 the start value is returned unchanged.
    for (long k = 0; k < n; k++) {
      env.loops.push_back({e.name, e.reverse ? n - 1 - k : k});
      auto inner = std::move(value);
      // The previous value is handed to the step through inner, so each pass nests the value so
      // far one level deeper.
      value = build(*e.b, env, step, &inner);
      env.loops.pop_back();
    }
    return value;
  }
  case Expr::Cell: {
    long row = eval(*e.row, env), column = eval(*e.column, env);
    // The message numbers cells from 1, as the rest of the program names them.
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
    // The depth is checked before the star is computed, so a tree that is too deep is refused
    // before any more semiring operations.
    deepen(*node);
    node->value = s->star(node->a->value);
    return node;
  }
  case Expr::Add:
  case Expr::Mult: {
    auto node = std::make_unique<Node>(e.kind == Expr::Add ? Node::Add : Node::Mult, s);
    // Operands are built left then right, which fixes the order in which terms are counted toward
    // kMostNodes.
    node->a = build(*e.a, env, step, acc);
    node->b = build(*e.b, env, step, acc);
    deepen(*node);
    node->value = e.kind == Expr::Add ? s->add(node->a->value, node->b->value)
                                      : s->mult(node->a->value, node->b->value);
    return node;
  }
  }
  // Reached only for a kind outside the enum.
  return nullptr;
}

} // namespace formula

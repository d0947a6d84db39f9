// quorlane-cli import: the graph and digraph part of Graphviz DOT.
#include "import.internal.h"

#include <cstring>

namespace imports {

namespace {

struct Token {
  enum Kind { Id, Punct, End } kind = End;
  std::string text; // the ID's value, or the punctuation
  bool quoted = false;
  // A quoted string as written between its quotes, line continuations
  // left out: the form a label's own escapes (\N, \n) are read from.
  std::string raw;
  Place place;
};

// Splits a DOT text into IDs (words, numerals, quoted strings) and
// punctuation, skipping comments.
class DotLexer {
public:
  explicit DotLexer(const std::string &text) : text_(text) {}

  std::optional<Failure> next(Token &token) {
    skip_blanks_and_comments();
    token = Token{};
    token.place = place();
    if (at_ >= text_.size()) {
      token.kind = Token::End;
      return std::nullopt;
    }
    const char c = text_[at_];
    if (c == '-' && at_ + 1 < text_.size() && (text_[at_ + 1] == '>' || text_[at_ + 1] == '-')) {
      token.kind = Token::Punct;
      token.text = text_.substr(at_, 2);
      advance(2);
      return std::nullopt;
    }
    if (strchr("{}[];,=:", c) != nullptr) {
      token.kind = Token::Punct;
      token.text = std::string(1, c);
      advance(1);
      return std::nullopt;
    }
    if (c == '"')
      return quoted(token);
    if (c == '<')
      return Failure{token.place, "HTML-like labels are not supported"};
    size_t end = at_;
    while (end < text_.size() &&
           (g_ascii_isalnum(text_[end]) || text_[end] == '_' || text_[end] == '.' ||
            static_cast<guchar>(text_[end]) >= 0x80 || (end == at_ && text_[end] == '-')))
      end++;
    if (end == at_)
      return Failure{token.place, std::string("unexpected character '") + c + "'"};
    token.kind = Token::Id;
    token.text = text_.substr(at_, end - at_);
    advance(end - at_);
    return std::nullopt;
  }

private:
  Place place() { return {line_, columns_.at(at_)}; }
  void advance(size_t count) {
    for (size_t k = 0; k < count && at_ < text_.size(); k++, at_++) {
      if (text_[at_] == '\n') {
        line_++;
        line_start_ = at_ + 1;
        columns_ = Columns(text_, line_start_);
      }
    }
  }
  void skip_blanks_and_comments() {
    for (;;) {
      while (at_ < text_.size() && g_ascii_isspace(text_[at_]))
        advance(1);
      if (text_.compare(at_, 2, "//") == 0 || (text_[at_] == '#' && at_ == line_start_)) {
        while (at_ < text_.size() && text_[at_] != '\n')
          advance(1);
      } else if (text_.compare(at_, 2, "/*") == 0) {
        size_t end = text_.find("*/", at_ + 2);
        advance((end == std::string::npos ? text_.size() : end + 2) - at_);
      } else {
        return;
      }
    }
  }
  std::optional<Failure> quoted(Token &token) {
    advance(1);
    std::string value, raw;
    while (at_ < text_.size() && text_[at_] != '"') {
      if (text_[at_] == '\\' && at_ + 1 < text_.size() &&
          (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\' || text_[at_ + 1] == '\n')) {
        if (text_[at_ + 1] != '\n') {
          value += text_[at_ + 1];
          raw += text_.substr(at_, 2);
        }
        advance(2);
        continue;
      }
      value += text_[at_];
      raw += text_[at_];
      advance(1);
    }
    if (at_ >= text_.size())
      return Failure{token.place, "a quoted string is not closed"};
    advance(1);
    token.kind = Token::Id;
    token.text = value;
    token.raw = raw;
    token.quoted = true;
    return std::nullopt;
  }

  const std::string &text_;
  size_t at_ = 0;
  size_t line_start_ = 0;
  Columns columns_{text_, 0};
  int line_ = 1;
};

// A recursive-descent reader of one DOT graph or digraph: node and
// edge statements (edge chains included) with attribute lists, and the
// graph, node and edge default statements, which are skipped.  An edge's
// label attribute is its value.
class DotReader {
public:
  DotReader(const std::string &text, Parsed &parsed) : lexer_(text), parsed_(parsed) {}

  std::optional<Failure> read() {
    if (auto f = advance())
      return f;
    if (is_keyword("strict"))
      if (auto f = advance())
        return f;
    // A graph's edges (--) stand for both directions, a digraph's (->) for one.
    undirected_ = is_keyword("graph");
    if (!undirected_ && !is_keyword("digraph"))
      return Failure{token_.place, "expected 'digraph' or 'graph'"};
    parsed_.undirected = undirected_;
    if (auto f = advance())
      return f;
    if (token_.kind == Token::Id)
      if (auto f = advance())
        return f;
    if (auto f = expect("{"))
      return f;
    while (!is_punct("}")) {
      if (token_.kind == Token::End)
        return Failure{token_.place, "the graph is not closed with '}'"};
      if (auto f = statement())
        return f;
    }
    if (auto f = advance())
      return f;
    if (token_.kind != Token::End)
      return Failure{token_.place, "only one graph can be imported"};
    names_.give(parsed_);
    // A node's label wins over its ID as its name; an empty label (or one of
    // blanks alone) leaves the ID.
    for (const auto &[node, label] : labels_) {
      const std::string text = label_text(label, names_.list[node]);
      if (text.find_first_not_of(" \t") == std::string::npos)
        continue;
      parsed_.names[node] = text;
      parsed_.name_places[node] = label.place;
      if (label.quoted)
        parsed_.name_places[node].column++; // the name begins after the quote
    }
    return std::nullopt;
  }

private:
  std::optional<Failure> advance() { return lexer_.next(token_); }
  bool is_punct(const char *text) const {
    return token_.kind == Token::Punct && token_.text == text;
  }
  bool is_keyword(const char *word) const {
    return token_.kind == Token::Id && !token_.quoted &&
           g_ascii_strcasecmp(token_.text.c_str(), word) == 0;
  }
  std::optional<Failure> expect(const char *text) {
    if (!is_punct(text))
      return Failure{token_.place, std::string("expected '") + text + "'"};
    return advance();
  }

  // The attributes of an edge that give its value, or of a node that give
  // its name.
  struct ValueAttributes {
    std::optional<Token> label, weight;
  };

  // [ a = b, c = d ] ..., storing label and weight in values when given.
  std::optional<Failure> attributes(ValueAttributes *values) {
    while (is_punct("[")) {
      if (auto f = advance())
        return f;
      while (!is_punct("]")) {
        if (token_.kind != Token::Id)
          return Failure{token_.place, "expected an attribute name or ']'"};
        const std::string name = token_.text;
        if (auto f = advance())
          return f;
        if (is_punct("=")) {
          if (auto f = advance())
            return f;
          if (token_.kind != Token::Id)
            return Failure{token_.place, "expected a value after '='"};
          if (values != nullptr && name == "label")
            values->label = token_;
          if (values != nullptr && name == "weight")
            values->weight = token_;
          if (auto f = advance())
            return f;
        }
        if (is_punct(",") || is_punct(";"))
          if (auto f = advance())
            return f;
      }
      if (auto f = advance())
        return f;
    }
    return std::nullopt;
  }

  std::optional<Failure> statement() {
    if (is_punct(";"))
      return advance();
    if (is_keyword("subgraph") || is_punct("{"))
      return Failure{token_.place, "subgraphs are not supported"};
    if (is_keyword("graph") || is_keyword("node") || is_keyword("edge")) {
      const bool edges = is_keyword("edge");
      if (auto f = advance())
        return f;
      // "edge [...]" sets the attributes of the edges that follow it.
      return attributes(edges ? &defaults_ : nullptr);
    }
    if (token_.kind != Token::Id)
      return Failure{token_.place, "expected a node, an edge or '}'"};
    std::vector<Token> chain = {token_};
    if (auto f = advance())
      return f;
    if (is_punct("=")) { // a graph attribute
      if (auto f = advance())
        return f;
      if (token_.kind != Token::Id)
        return Failure{token_.place, "expected a value after '='"};
      return advance();
    }
    if (is_punct(":"))
      return Failure{token_.place, "ports are not supported"};
    while (is_punct("->") || is_punct("--")) {
      if (is_punct("--") && !undirected_)
        return Failure{token_.place, "'--' is an undirected edge; use '->' in a digraph"};
      if (is_punct("->") && undirected_)
        return Failure{token_.place, "'->' is a directed edge; use '--' in a graph"};
      const std::string arrow = token_.text;
      if (auto f = advance())
        return f;
      if (token_.kind != Token::Id)
        return Failure{token_.place, is_punct("{") ? "subgraphs are not supported"
                                                   : "expected a node after '" + arrow + "'"};
      chain.push_back(token_);
      if (auto f = advance())
        return f;
    }
    ValueAttributes own;
    if (auto f = attributes(&own))
      return f;
    if (chain.size() == 1) {
      // A node statement: its label, if any, names the node.
      const guint32 node = names_.number(chain[0].text, chain[0].place);
      if (own.label)
        labels_[node] = *own.label;
      return std::nullopt;
    }
    // An edge's value is its label or, without one, its weight (as NetworkX
    // and other graph libraries write a weighted graph); an attribute the
    // edge does not set comes from the last "edge [...]" that did.
    const std::optional<Token> &label_attribute = own.label ? own.label : defaults_.label;
    const std::optional<Token> &weight_attribute = own.weight ? own.weight : defaults_.weight;
    const std::optional<Token> &label = label_attribute ? label_attribute : weight_attribute;
    std::vector<guint32> numbers;
    for (const Token &node : chain)
      numbers.push_back(names_.number(node.text, node.place));
    for (size_t k = 0; k + 1 < chain.size(); k++) {
      Edge edge;
      edge.from = numbers[k];
      edge.to = numbers[k + 1];
      edge.place = chain[k].place;
      if (label) {
        edge.value = label->text;
        edge.has_value = true;
        edge.place = label->place;
        if (label->quoted)
          edge.place.column++; // the value begins after the quote
      }
      parsed_.edges.push_back(edge);
    }
    return std::nullopt;
  }

  // The text a node's label shows: in a quoted label \N is the node's ID,
  // the line breaks \n, \l and \r are blanks, and a backslash before any
  // other character stands for that character.
  static std::string label_text(const Token &label, const std::string &id) {
    if (!label.quoted)
      return label.text;
    std::string text;
    const std::string &raw = label.raw;
    // A name is short; the bound only keeps a label of many \N from
    // growing without end.
    for (size_t at = 0; at < raw.size() && text.size() <= INPUT_BOUND; at++) {
      if (raw[at] != '\\' || at + 1 == raw.size()) {
        text += raw[at];
        continue;
      }
      const char escaped = raw[++at];
      if (escaped == 'N')
        text += id;
      else if (escaped == 'n' || escaped == 'l' || escaped == 'r')
        text += ' ';
      else
        text += escaped;
    }
    return text;
  }

  DotLexer lexer_;
  Parsed &parsed_;
  Token token_;
  Names names_;
  std::map<guint32, Token> labels_; // the last label given to each node
  ValueAttributes defaults_;        // set by "edge [...]" statements
  bool undirected_ = false;         // a graph, not a digraph
};

} // namespace

std::optional<Failure> read_dot(const std::string &text, Parsed &parsed) {
  return DotReader(text, parsed).read();
}

} // namespace imports

#include "import.h"

#include "model.algorithms.h"
#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

constexpr const char *_importHelp =
    "Usage: quorlane-cli import --semiring NAME [--from edges|csv|dot] [--force]\n"
    "                           [--max-size N] INPUT OUTPUT.matrix\n"
    "\n"
    "Makes a matrix file for semiring NAME from a graph.\n"
    "\n"
    "  --from edges    one edge per line: FROM TO [VALUE], or FROM,TO[,VALUE] as\n"
    "                  spreadsheets write it; nodes are numbers or words, a line with\n"
    "                  one name adds a node, lines starting with # are comments (the\n"
    "                  default unless INPUT ends in .csv, .dot or .gv)\n"
    "  --from csv      a square table of values, one row per line, separated by\n"
    "                  commas (semicolons or tabs if the first line has no comma);\n"
    "                  an empty cell has no edge\n"
    "  --from dot      a Graphviz digraph; an edge's label attribute is its value,\n"
    "                  or without a label its weight attribute (also as set by\n"
    "                  edge [...] before it)\n"
    "  --force         replace OUTPUT if it exists\n"
    "  --max-size N    the largest matrix size for this run, bounded like the setting\n"
    "\n"
    "INPUT is UTF-8 text (a leading byte order mark, as spreadsheets write, is\n"
    "skipped). Nodes are numbered from 1 in the order they first appear; the\n"
    "numbering is printed. A missing edge is the semiring's zero, an edge without a\n"
    "value its one.\n"
    "\n"
    "Exit status: 0 success, 2 usage, 3 unknown semiring, 6 invalid input,\n"
    "7 output exists or cannot be written.\n";

enum class Source { Edges, Csv, Dot };

struct Options {
  std::string semiring;
  std::optional<Source> from;
  bool force = false;
  std::string max_size;
  std::vector<std::string> files;
};

// A place in the input, counted from 1; the column counts characters.
struct Place {
  int line = 0;
  int column = 0;
};

struct Failure {
  Place place;
  std::string message;
};

// One edge of the input: node numbers from 0, the value text (empty: none)
// and where the value (or, without one, the edge) begins.
struct Edge {
  guint32 from = 0, to = 0;
  std::string value;
  bool has_value = false;
  Place place;
};

// What every reader makes of its input.
struct Parsed {
  std::vector<std::string> names; // by node number; empty for CSV
  guint32 size = 0;
  std::vector<Edge> edges;
};

int usage_error(const std::string &message) {
  fprintf(stderr, "quorlane-cli: %s\n", message.c_str());
  fprintf(stderr, "Try 'quorlane-cli import --help'.\n");
  return 2;
}

// The characters of text from begin up to at, plus 1: the column of at.
int column_at(const std::string &text, size_t begin, size_t at) {
  const char *start = text.c_str() + begin;
  const gssize length = static_cast<gssize>(at - begin);
  if (g_utf8_validate(start, length, nullptr))
    return static_cast<int>(g_utf8_strlen(start, length)) + 1;
  return static_cast<int>(length) + 1;
}

// The lines of text, without their line ends, with the offset each begins at.
std::vector<std::pair<size_t, std::string>> lines_of(const std::string &text) {
  std::vector<std::pair<size_t, std::string>> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back({begin, line});
    begin = end + 1;
  }
  return lines;
}

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

// Numbers the nodes by first appearance.
struct Names {
  std::vector<std::string> list;
  std::map<std::string, guint32> numbers;
  guint32 number(const std::string &name) {
    auto [it, added] = numbers.try_emplace(name, static_cast<guint32>(list.size()));
    if (added)
      list.push_back(name);
    return it->second;
  }
};

// --- Edge lists ----------------------------------------------------------

// The line from at on as FROM,TO[,VALUE]: one part is a node, two an edge,
// and everything after the second comma, trimmed, the edge's value.
std::optional<Failure> read_comma_edge(const std::string &line, int number, size_t at, Names &names,
                                       Parsed &parsed) {
  const auto part = [&line](size_t begin, size_t end) {
    while (begin < end && is_space(line[begin]))
      begin++;
    while (end > begin && is_space(line[end - 1]))
      end--;
    return std::pair{begin, end};
  };
  const size_t first_comma = line.find(',', at);
  const auto [from_begin, from_end] = part(at, first_comma);
  const size_t second_comma = line.find(',', first_comma + 1);
  const auto [to_begin, to_end] =
      part(first_comma + 1, second_comma == std::string::npos ? line.size() : second_comma);
  const std::string from = line.substr(from_begin, from_end - from_begin);
  const std::string to = line.substr(to_begin, to_end - to_begin);
  if (from.empty())
    return Failure{{number, column_at(line, 0, from_begin)}, "a node name is missing before ','"};
  if (to.empty() && second_comma == std::string::npos) {
    names.number(from);
    return std::nullopt;
  }
  if (to.empty())
    return Failure{{number, column_at(line, 0, to_begin)}, "a node name is missing after ','"};
  Edge edge;
  edge.from = names.number(from);
  edge.to = names.number(to);
  edge.place = {number, column_at(line, 0, to_begin)};
  if (second_comma != std::string::npos) {
    const auto [value_begin, value_end] = part(second_comma + 1, line.size());
    if (value_end > value_begin) {
      edge.value = line.substr(value_begin, value_end - value_begin);
      edge.has_value = true;
      edge.place = {number, column_at(line, 0, value_begin)};
    }
  }
  parsed.edges.push_back(edge);
  return std::nullopt;
}

std::optional<Failure> read_edges(const std::string &text, Parsed &parsed) {
  Names names;
  const auto lines = lines_of(text);
  for (size_t l = 0; l < lines.size(); l++) {
    const std::string &line = lines[l].second;
    const int number = static_cast<int>(l + 1);
    size_t at = 0;
    while (at < line.size() && is_space(line[at]))
      at++;
    if (at == line.size() || line[at] == '#')
      continue;
    size_t end = at;
    while (end < line.size() && !is_space(line[end]))
      end++;
    size_t next = end;
    while (next < line.size() && is_space(line[next]))
      next++;
    if (line.find(',', at) < end || (next < line.size() && line[next] == ',')) {
      // A line written as comma-separated values, as spreadsheets export
      // edge lists: FROM,TO[,VALUE], each part trimmed.
      if (auto failure = read_comma_edge(line, number, at, names, parsed))
        return failure;
      continue;
    }
    const std::string from = line.substr(at, end - at);
    at = end;
    while (at < line.size() && is_space(line[at]))
      at++;
    if (at == line.size()) {
      names.number(from);
      continue;
    }
    end = at;
    while (end < line.size() && !is_space(line[end]))
      end++;
    Edge edge;
    edge.from = names.number(from);
    edge.to = names.number(line.substr(at, end - at));
    edge.place = {number, column_at(line, 0, at)};
    at = end;
    while (at < line.size() && is_space(line[at]))
      at++;
    size_t last = line.size();
    while (last > at && is_space(line[last - 1]))
      last--;
    if (last > at) {
      edge.value = line.substr(at, last - at);
      edge.has_value = true;
      edge.place = {number, column_at(line, 0, at)};
    }
    parsed.edges.push_back(edge);
  }
  parsed.names = names.list;
  parsed.size = static_cast<guint32>(names.list.size());
  return std::nullopt;
}

// --- CSV -----------------------------------------------------------------

// The separator of a table: a comma, unless the first line has none outside
// quotes but a semicolon or a tab, as spreadsheets write in locales whose
// decimal mark is the comma.
char csv_separator(const std::string &first_line) {
  bool quoted = false;
  bool semicolon = false, tab = false;
  for (char c : first_line) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == ',')
      return ',';
    else if (!quoted && c == ';')
      semicolon = true;
    else if (!quoted && c == '\t')
      tab = true;
  }
  return semicolon ? ';' : tab ? '\t' : ',';
}

// The fields of one CSV line with the column each begins at; quoted fields
// may hold the separator and doubled quotes.
std::optional<Failure> csv_fields(const std::string &line, int number, char separator,
                                  std::vector<std::pair<std::string, int>> &fields) {
  const auto blank = [separator](char c) { return is_space(c) && c != separator; };
  const std::string separator_name = separator == ','   ? "comma"
                                     : separator == ';' ? "semicolon"
                                                        : "tab";
  size_t at = 0;
  for (;;) {
    while (at < line.size() && blank(line[at]))
      at++;
    const int column = column_at(line, 0, at);
    std::string field;
    if (at < line.size() && line[at] == '"') {
      at++;
      for (;;) {
        if (at >= line.size())
          return Failure{{number, column}, "a quoted value is not closed"};
        if (line[at] == '"' && at + 1 < line.size() && line[at + 1] == '"') {
          field += '"';
          at += 2;
        } else if (line[at] == '"') {
          at++;
          break;
        } else {
          field += line[at++];
        }
      }
      while (at < line.size() && blank(line[at]))
        at++;
      if (at < line.size() && line[at] != separator)
        return Failure{{number, column_at(line, 0, at)},
                       "a " + separator_name + " is missing after a quoted value"};
    } else {
      size_t end = line.find(separator, at);
      if (end == std::string::npos)
        end = line.size();
      size_t last = end;
      while (last > at && blank(line[last - 1]))
        last--;
      field = line.substr(at, last - at);
      at = end;
    }
    fields.push_back({field, column});
    if (at >= line.size())
      return std::nullopt;
    at++; // the separator
  }
}

std::optional<Failure> read_csv(const std::string &text, Parsed &parsed) {
  auto lines = lines_of(text);
  while (!lines.empty() && lines.back().second.find_first_not_of(" \t") == std::string::npos)
    lines.pop_back();
  const guint32 size = static_cast<guint32>(lines.size());
  const char separator = size > 0 ? csv_separator(lines[0].second) : ',';
  for (guint32 i = 0; i < size; i++) {
    const int number = static_cast<int>(i + 1);
    std::vector<std::pair<std::string, int>> fields;
    if (auto failure = csv_fields(lines[i].second, number, separator, fields))
      return failure;
    if (fields.size() != size)
      return Failure{{number, 1},
                     "row " + std::to_string(number) + " has " + std::to_string(fields.size()) +
                         (fields.size() == 1 ? " value" : " values") + "; a matrix of " +
                         std::to_string(size) + " rows needs " + std::to_string(size) +
                         (number == 1 && (fields.size() == 2 || fields.size() == 3)
                              ? " (for an edge list FROM,TO[,VALUE] add --from edges)"
                              : "")};
    for (guint32 j = 0; j < size; j++) {
      if (fields[j].first.empty())
        continue;
      parsed.edges.push_back({i, j, fields[j].first, true, {number, fields[j].second}});
    }
  }
  parsed.size = size;
  return std::nullopt;
}

// --- DOT -----------------------------------------------------------------

struct Token {
  enum Kind { Id, Punct, End } kind = End;
  std::string text; // the ID's value, or the punctuation
  bool quoted = false;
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
  Place place() const { return {line_, column_at(text_, line_start_, at_)}; }
  void advance(size_t count) {
    for (size_t k = 0; k < count && at_ < text_.size(); k++, at_++) {
      if (text_[at_] == '\n') {
        line_++;
        line_start_ = at_ + 1;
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
    std::string value;
    while (at_ < text_.size() && text_[at_] != '"') {
      if (text_[at_] == '\\' && at_ + 1 < text_.size() &&
          (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\' || text_[at_ + 1] == '\n')) {
        if (text_[at_ + 1] != '\n')
          value += text_[at_ + 1];
        advance(2);
        continue;
      }
      value += text_[at_];
      advance(1);
    }
    if (at_ >= text_.size())
      return Failure{token.place, "a quoted string is not closed"};
    advance(1);
    token.kind = Token::Id;
    token.text = value;
    token.quoted = true;
    return std::nullopt;
  }

  const std::string &text_;
  size_t at_ = 0;
  size_t line_start_ = 0;
  int line_ = 1;
};

// A recursive-descent reader of the directed-graph part of DOT: node and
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
    if (is_keyword("graph"))
      return Failure{token_.place, "only directed graphs (digraph) can be imported"};
    if (!is_keyword("digraph"))
      return Failure{token_.place, "expected 'digraph'"};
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
    parsed_.names = names_.list;
    parsed_.size = static_cast<guint32>(names_.list.size());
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

  // The attributes of an edge that give its value.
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
      if (is_punct("--"))
        return Failure{token_.place, "'--' is an undirected edge; use '->'"};
      if (auto f = advance())
        return f;
      if (token_.kind != Token::Id)
        return Failure{token_.place, is_punct("{") ? "subgraphs are not supported"
                                                   : "expected a node after '->'"};
      chain.push_back(token_);
      if (auto f = advance())
        return f;
    }
    ValueAttributes own;
    if (auto f = attributes(chain.size() > 1 ? &own : nullptr))
      return f;
    // An edge's value is its label or, without one, its weight (as NetworkX
    // and other graph libraries write a weighted graph); an attribute the
    // edge does not set comes from the last "edge [...]" that did.
    const std::optional<Token> &label_attribute = own.label ? own.label : defaults_.label;
    const std::optional<Token> &weight_attribute = own.weight ? own.weight : defaults_.weight;
    const std::optional<Token> &label = label_attribute ? label_attribute : weight_attribute;
    std::vector<guint32> numbers;
    for (const Token &node : chain)
      numbers.push_back(names_.number(node.text));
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

  DotLexer lexer_;
  Parsed &parsed_;
  Token token_;
  Names names_;
  ValueAttributes defaults_; // set by "edge [...]" statements
};

std::optional<Failure> read_dot(const std::string &text, Parsed &parsed) {
  return DotReader(text, parsed).read();
}

// --- The command ---------------------------------------------------------

int parse(int argc, char **argv, Options &options) {
  bool options_end = false;
  for (int i = 2; i < argc; i++) {
    const std::string argument = argv[i];
    auto value_of = [&](const char *name, std::string &value) -> int {
      // 1: matched, 0: not this option, -1: value missing.
      const std::string prefix = std::string(name) + "=";
      if (argument == name) {
        if (i + 1 >= argc)
          return -1;
        value = argv[++i];
        return 1;
      }
      if (argument.rfind(prefix, 0) == 0) {
        value = argument.substr(prefix.size());
        return 1;
      }
      return 0;
    };
    if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
      options.files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      fputs(_importHelp, stdout);
      return 0;
    }
    if (argument == "--force") {
      options.force = true;
      continue;
    }
    std::string value;
    int found = value_of("--semiring", value);
    if (found != 0) {
      if (found < 0)
        return usage_error("--semiring needs a value");
      options.semiring = value;
      continue;
    }
    if ((found = value_of("--from", value)) != 0) {
      if (found < 0)
        return usage_error("--from needs a value");
      if (value == "edges")
        options.from = Source::Edges;
      else if (value == "csv")
        options.from = Source::Csv;
      else if (value == "dot")
        options.from = Source::Dot;
      else
        return usage_error("unknown input form '" + value + "' (edges, csv or dot)");
      continue;
    }
    if ((found = value_of("--max-size", value)) != 0) {
      if (found < 0)
        return usage_error("--max-size needs a value");
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return usage_error("--max-size takes a whole number, not '" + value + "'");
      options.max_size = value;
      continue;
    }
    return usage_error("unknown option '" + argument + "'");
  }
  if (options.semiring.empty())
    return usage_error("'import' needs --semiring NAME");
  if (options.files.size() != 2)
    return usage_error("'import' needs INPUT OUTPUT.matrix");
  if (!g_str_has_suffix(options.files[1].c_str(), ".matrix"))
    return usage_error("the output file's name must end in '.matrix'");
  return -1;
}

Source source_for(const Options &options) {
  if (options.from)
    return *options.from;
  const char *input = options.files[0].c_str();
  if (g_str_has_suffix(input, ".csv"))
    return Source::Csv;
  if (g_str_has_suffix(input, ".dot") || g_str_has_suffix(input, ".gv"))
    return Source::Dot;
  return Source::Edges;
}

// The core on a matrices directory that cannot exist: import reads and
// writes only the files named on the command line.
class Core {
public:
  explicit Core(const char *program_path, const std::string &max_size) {
    prop_set_override("matrices_directory", "/nonexistent/quorlane-cli");
    if (!max_size.empty())
      prop_set_override("max_matrix_size", max_size.c_str());
    m_initialize(program_path);
    prop_initialize();
  }
  ~Core() {
    m_clean_up();
    prop_clean_up();
  }
  Core(const Core &) = delete;
  Core &operator=(const Core &) = delete;
};

// Selects the semiring through an algorithm that accepts it, so that the
// core makes matrices of it; false when it is unknown or none accepts it.
bool select_semiring(const std::string &id) {
  for (guint a = 0; a < m_algorithms_length(); a++) {
    m_algorithms_select(static_cast<gint32>(a));
    for (guint s = 0; s < m_semirings_length(); s++) {
      if (id == m_semirings_get(s)->id) {
        m_semirings_select(static_cast<gint32>(s));
        return true;
      }
    }
  }
  return false;
}

std::string located(const std::string &input, const Place &place, const std::string &message) {
  return input + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
         message;
}

// Fills matrix (of size parsed.size, all zeros) with the edges' values;
// the first value the semiring does not read whole, or a second edge
// between the same two nodes, is a failure.
std::optional<Failure> fill(MMatrix *matrix, const Parsed &parsed, const std::string &semiring_id) {
  MSemiring *semiring = matrix->semiring;
  std::map<std::pair<guint32, guint32>, int> seen;
  for (const Edge &edge : parsed.edges) {
    auto [it, added] = seen.try_emplace({edge.from, edge.to}, edge.place.line);
    if (!added) {
      const std::string from =
          parsed.names.empty() ? std::to_string(edge.from + 1) : parsed.names[edge.from];
      const std::string to =
          parsed.names.empty() ? std::to_string(edge.to + 1) : parsed.names[edge.to];
      return Failure{edge.place, "a second edge from '" + from + "' to '" + to +
                                     "' (the first is on line " + std::to_string(it->second) + ")"};
    }
    MElement element;
    if (edge.has_value) {
      gint32 count = 0;
      element = semiring->from_string(edge.value.c_str(), &count);
      if (count <= 0 || static_cast<size_t>(count) != edge.value.size()) {
        semiring->release(element);
        return Failure{edge.place,
                       "'" + edge.value + "' is not a value of semiring '" + semiring_id + "'"};
      }
    } else {
      element = semiring->one();
    }
    semiring->release(matrix->rows[edge.from][edge.to]);
    matrix->rows[edge.from][edge.to] = element;
  }
  return std::nullopt;
}

// Whether the file at path holds exactly matrix.
bool stored_as(const std::string &path, MMatrix *matrix) {
  MMatrix *back = m_matrix_load(path.c_str());
  bool same = back != nullptr && back->size == matrix->size;
  for (guint32 i = 0; same && i < matrix->size; i++)
    for (guint32 j = 0; same && j < matrix->size; j++)
      same = matrix->semiring->equals(matrix->rows[i][j], back->rows[i][j]) != 0;
  m_matrix_free(back);
  return same;
}

// For a maximum size given as text, when the settings lowered it to the
// largest size: "N, more than the largest size L, so L was used" with N as
// written but for blanks and leading zeros; empty otherwise.
std::string max_size_above_limit(const char *text) {
  if (text == nullptr || !prop_max_matrix_size_was_lowered())
    return "";
  const char *digits = text + strspn(text, " \t\n\r\f\v");
  digits += strspn(digits, "0");
  const std::string number = digits;
  const std::string shown = number.size() > 20 ? number.substr(0, 20) + "\u2026" : number;
  return shown + ", more than the largest size " + std::to_string(PROP_MAX_MATRIX_SIZE_LIMIT) +
         ", so " + std::to_string(prop_get_max_matrix_size()) + " was used";
}

// When max_matrix_size in settings.xml is there but no whole number, or a
// number above the largest size, a clause that says so, with the value
// (escaped and cut to fit a line) and the size used instead; empty
// otherwise.
std::string max_size_setting_unread() {
  const char *setting = prop_get(PROP_SETTINGS, "max_matrix_size");
  if (setting == nullptr)
    return "";
  if (!prop_max_matrix_size_fell_back()) {
    const std::string above = max_size_above_limit(setting);
    return above.empty() ? "" : "max_matrix_size in settings.xml is " + above;
  }
  // Line breaks and other control characters shown as escapes, the bytes of
  // non-ASCII characters kept.
  static const std::string kept = [] {
    std::string bytes;
    for (int b = 0x80; b <= 0xff; b++)
      bytes += static_cast<char>(b);
    return bytes;
  }();
  char *escaped = g_strescape(setting, kept.c_str());
  std::string shown = escaped;
  g_free(escaped);
  constexpr glong longest = 60;
  if (g_utf8_validate(shown.c_str(), -1, nullptr) && g_utf8_strlen(shown.c_str(), -1) > longest)
    shown = shown.substr(0, g_utf8_offset_to_pointer(shown.c_str(), longest) - shown.c_str()) +
            "\u2026";
  return "max_matrix_size in settings.xml is '" + shown + "', not a whole number, so the size " +
         std::to_string(prop_get_max_matrix_size()) + " was used instead";
}

// Reads and parses INPUT into parsed; -1 on success, otherwise the exit
// status after the message has been printed.
int read_input(const Options &options, Parsed &parsed) {
  const std::string &input = options.files[0];
  gchar *contents = nullptr;
  gsize length = 0;
  GError *error = nullptr;
  if (!g_file_get_contents(input.c_str(), &contents, &length, &error)) {
    fprintf(stderr, "quorlane-cli: cannot read '%s': %s\n", input.c_str(), error->message);
    g_error_free(error);
    return IMPORT_BAD_INPUT;
  }
  std::string text(contents, length);
  g_free(contents);
  // Spreadsheet programs often begin their text with a byte order mark; it
  // is no part of the table.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text.erase(0, 3);
  // Node names are printed and values read as UTF-8, so other encodings
  // (Latin-1, UTF-16 from a spreadsheet's "Unicode text") are refused where
  // they first show instead of giving a garbled graph.
  const char *bad = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &bad)) {
    const size_t offset = static_cast<size_t>(bad - text.data());
    const size_t newline = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    const Place place = {
        1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n')),
        column_at(text, newline == std::string::npos ? 0 : newline + 1, offset)};
    fprintf(stderr, "quorlane-cli: %s\n",
            located(input, place, "not UTF-8 text; save the file as UTF-8").c_str());
    return IMPORT_BAD_INPUT;
  }
  std::optional<Failure> failure;
  switch (source_for(options)) {
  case Source::Edges:
    failure = read_edges(text, parsed);
    break;
  case Source::Csv:
    failure = read_csv(text, parsed);
    break;
  case Source::Dot:
    failure = read_dot(text, parsed);
    break;
  }
  if (failure) {
    fprintf(stderr, "quorlane-cli: %s\n", located(input, failure->place, failure->message).c_str());
    return IMPORT_BAD_INPUT;
  }
  if (parsed.size == 0) {
    fprintf(stderr, "quorlane-cli: '%s' holds no nodes\n", input.c_str());
    return IMPORT_BAD_INPUT;
  }
  return -1;
}

// Makes the matrix of parsed over the semiring and writes it to OUTPUT,
// with the core running; returns the exit status.
int write_output(const Options &options, const Parsed &parsed) {
  const std::string &input = options.files[0];
  const std::string &output = options.files[1];
  bool known = false;
  for (guint i = 0; i < m_semirings_all_length(); i++)
    known = known || options.semiring == m_semirings_all_get(i)->id;
  if (!known) {
    fprintf(stderr, "quorlane-cli: unknown semiring '%s'%s\n", options.semiring.c_str(),
            unknown_plugin_hint(options.semiring, semiring_names()).c_str());
    return 3;
  }
  const guint32 max = prop_get_max_matrix_size();
  if (parsed.size > max) {
    const std::string remark = max_size_remark(options.max_size);
    const std::string why = remark.empty() ? "" : " (" + remark + ")";
    fprintf(stderr,
            "quorlane-cli: '%s' has %u nodes, more than the maximum matrix size %u%s; "
            "nothing was written\n",
            input.c_str(), parsed.size, max, why.c_str());
    return IMPORT_BAD_INPUT;
  }
  if (!select_semiring(options.semiring)) {
    fprintf(stderr, "quorlane-cli: no algorithm accepts semiring '%s'\n", options.semiring.c_str());
    return 3;
  }
  MMatrix *matrix = m_matrix_new();
  matrix->size = parsed.size;
  if (auto failure = fill(matrix, parsed, options.semiring)) {
    m_matrix_free(matrix);
    fprintf(stderr, "quorlane-cli: %s\n", located(input, failure->place, failure->message).c_str());
    return IMPORT_BAD_INPUT;
  }
  // A file named for another semiring is listed under that one by the
  // window, where its cells would be read wrongly.
  for (guint i = 0; i < m_semirings_all_length(); i++) {
    const std::string id = m_semirings_all_get(i)->id;
    if (id != options.semiring && g_str_has_suffix(output.c_str(), ("." + id + ".matrix").c_str()))
      fprintf(stderr,
              "quorlane-cli: warning: '%s' is named for semiring '%s' but holds a matrix of "
              "semiring '%s'\n",
              output.c_str(), id.c_str(), options.semiring.c_str());
  }
  // The store writes a temporary file and renames it into place, or writes
  // in place behind a recovery copy, and says why when it cannot; reading
  // the result back tells whether it arrived.  Without --force a file that
  // appeared since the start, a dangling link included, is never replaced.
  GError *error = nullptr;
  const int flags = options.force ? 0 : M_MATRIX_STORE_NEW;
  const bool stored = m_matrix_store_checked(matrix, output.c_str(), flags, &error);
  const bool written = stored && stored_as(output, matrix);
  m_matrix_free(matrix);
  if (!written) {
    if (error != nullptr)
      fprintf(stderr, "quorlane-cli: %s\n", error->message); // names the file and the reason
    else
      fprintf(stderr, "quorlane-cli: could not write '%s'\n", output.c_str());
    g_clear_error(&error);
    return IMPORT_OUTPUT_FAILED;
  }
  return 0;
}

} // namespace

std::string max_size_remark(const std::string &option) {
  if (option.empty())
    return max_size_setting_unread();
  const std::string above = max_size_above_limit(option.c_str());
  return above.empty() ? "" : "--max-size is " + above;
}

std::string unknown_plugin_hint(const std::string &given,
                                const std::vector<std::pair<std::string, std::string>> &plugins) {
  char *folded = g_utf8_casefold(given.c_str(), -1);
  std::string match;
  for (const auto &[id, name] : plugins) {
    char *folded_id = g_utf8_casefold(id.c_str(), -1);
    char *folded_name = g_utf8_casefold(name.c_str(), -1);
    if (strcmp(folded, folded_id) == 0 || strcmp(folded, folded_name) == 0)
      match = id;
    g_free(folded_id);
    g_free(folded_name);
  }
  g_free(folded);
  return match.empty() ? " (see 'quorlane-cli list')" : "; did you mean '" + match + "'?";
}

std::vector<std::pair<std::string, std::string>> semiring_names() {
  std::vector<std::pair<std::string, std::string>> names;
  for (guint i = 0; i < m_semirings_all_length(); i++) {
    MSemiring *semiring = m_semirings_all_get(i);
    names.emplace_back(semiring->id, semiring->name != nullptr ? semiring->name : "");
  }
  return names;
}

int import_main(int argc, char **argv) {
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  const std::string &output = options.files[1];
  // Any entry of the name is taken, a dangling symbolic link included.
  struct stat entry;
  if (!options.force && lstat(output.c_str(), &entry) == 0) {
    fprintf(stderr, "quorlane-cli: '%s' exists; add --force to replace it\n", output.c_str());
    return IMPORT_OUTPUT_FAILED;
  }
  Parsed parsed;
  if ((status = read_input(options, parsed)) >= 0)
    return status;
  {
    Core core(argv[0], options.max_size);
    if ((status = write_output(options, parsed)) != 0)
      return status;
  }
  for (size_t i = 0; i < parsed.names.size(); i++)
    printf("%zu = %s\n", i + 1, parsed.names[i].c_str());
  return fflush(stdout) == 0 ? 0 : 1;
}

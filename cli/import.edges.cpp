// quorlane-cli import: edge lists, one edge or node per line, its fields
// separated by blanks or, as spreadsheets write them, by commas, semicolons
// or tabs.
#include "import.internal.h"

#include <algorithm>

namespace imports {

namespace {

// Whether the third field of a first line is a column's title ("km",
// "length") rather than a mistyped value: no value, no digit and no word
// for infinity.
bool names_columns(const std::string &field,
                   const std::function<bool(const std::string &)> &is_value) {
  return !field.empty() && !is_value(field) && !is_infinity_word(field) &&
         std::none_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps line, the first, as the header, with the titles of its first two
// columns, so that the list can be read again if they turn out to be nodes.
void take_header(Parsed &parsed, const std::string &line, int number, const std::string &from,
                 const std::string &to) {
  parsed.header = line;
  parsed.header_line = number;
  parsed.header_titles = {from, to};
}

// The separator of an edge list whose first line is line (blanks at its
// ends trimmed), as field_separator finds it; none where the fields are
// separated by blanks.  One semicolon between blanks is part of a name
// ("&amp;"), not a separator: a list separated by semicolons has two of
// them on a line, or no blank.
std::optional<char> edge_separator(const std::string &line) {
  const std::optional<char> separator = field_separator(line);
  if (separator != ';')
    return separator;
  size_t semicolons = 0;
  bool quoted = false, blank = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == ';')
      semicolons++;
    else if (!quoted && is_space(c))
      blank = true;
  }
  if (semicolons < 2 && blank)
    return std::nullopt;
  return separator;
}

// How the separator is named in a message.
std::string separator_name(char separator) {
  return separator == '\t' ? "a tab" : std::string("'") + separator + "'";
}

// The line as FROM,TO[,VALUE] with fields split at separator, as
// spreadsheets export edge lists: one field is a node, two an edge, the
// third its value (an empty third field is a value too: no road).  Empty
// fields after the third, as spreadsheets add for empty columns, are left
// aside.  A first line whose third field is no value names the columns
// and is kept as parsed's header.
std::optional<Failure>
read_separated_edge(const std::string &line, int number, char separator, bool first, Names &names,
                    Parsed &parsed, const std::function<bool(const std::string &)> &is_value) {
  std::vector<std::pair<std::string, int>> fields;
  if (auto failure = csv_fields(line, number, separator, fields))
    return failure;
  while (fields.size() > 3 && fields.back().first.empty())
    fields.pop_back();
  if (fields.size() > 3)
    return Failure{{number, fields[3].second},
                   "a fourth field; a line of an edge list has at most three: from, to and value"};
  if (first && fields.size() == 3 && names_columns(fields[2].first, is_value)) {
    take_header(parsed, line, number, fields[0].first, fields[1].first);
    return std::nullopt;
  }
  const auto &[from, from_column] = fields[0];
  if (from.empty())
    return Failure{{number, from_column},
                   "a node name is missing before " + separator_name(separator)};
  const Place from_place = {number, from_column};
  if (fields.size() == 1 || (fields.size() == 2 && fields[1].first.empty())) {
    names.number(from, from_place);
    return std::nullopt;
  }
  const auto &[to, to_column] = fields[1];
  if (to.empty())
    return Failure{{number, to_column},
                   "a node name is missing after " + separator_name(separator)};
  Edge edge;
  edge.place = {number, to_column};
  edge.from = names.number(from, from_place);
  edge.to = names.number(to, edge.place);
  if (fields.size() == 3) {
    edge.value = fields[2].first;
    edge.has_value = true;
    edge.place = {number, fields[2].second};
  }
  parsed.edges.push_back(edge);
  return std::nullopt;
}

// The name at line[at]: a word up to the next blank, or a text in double
// quotes, where \" is a quote, \\ a backslash, \t a tab and \n a line end.
// at moves past it.
std::optional<Failure> read_name(const std::string &line, int number, Columns &columns, size_t &at,
                                 std::string &name) {
  name.clear();
  if (line[at] != '"') {
    const size_t begin = at;
    while (at < line.size() && !is_space(line[at]))
      at++;
    name = line.substr(begin, at - begin);
    return std::nullopt;
  }
  const Place opening = {number, columns.at(at)};
  for (at++;; at++) {
    if (at >= line.size())
      return Failure{opening, "a quoted name is not closed"};
    if (line[at] == '"')
      break;
    if (line[at] != '\\') {
      name += line[at];
      continue;
    }
    const char escaped = at + 1 < line.size() ? line[at + 1] : '\0';
    if (escaped == '"' || escaped == '\\')
      name += escaped;
    else if (escaped == 't')
      name += '\t';
    else if (escaped == 'n')
      name += '\n';
    else
      return Failure{{number, columns.at(at)},
                     "unknown escape in a quoted name (use \\\", \\\\, "
                     "\\t or \\n)"};
    at++;
  }
  at++; // the closing quote
  if (at < line.size() && !is_space(line[at]))
    return Failure{{number, columns.at(at)}, "a blank is missing after a quoted name"};
  if (name.empty())
    return Failure{opening, "a quoted name is empty"};
  return std::nullopt;
}

// The line from at on as FROM TO [VALUE], the names words or quoted, the
// value the rest of the line.  A first line whose value is no value names
// the columns and is kept as parsed's header.
std::optional<Failure> read_blank_edge(const std::string &line, int number, size_t at, bool first,
                                       Names &names, Parsed &parsed,
                                       const std::function<bool(const std::string &)> &is_value) {
  Columns columns(line, 0);
  std::string from, to;
  const Place from_place = {number, columns.at(at)};
  if (auto failure = read_name(line, number, columns, at, from))
    return failure;
  while (at < line.size() && is_space(line[at]))
    at++;
  if (at == line.size()) {
    names.number(from, from_place);
    return std::nullopt;
  }
  Edge edge;
  edge.place = {number, columns.at(at)};
  if (auto failure = read_name(line, number, columns, at, to))
    return failure;
  while (at < line.size() && is_space(line[at]))
    at++;
  size_t last = line.size();
  while (last > at && is_space(line[last - 1]))
    last--;
  const Place to_place = edge.place;
  if (last > at) {
    edge.value = line.substr(at, last - at);
    edge.has_value = true;
    edge.place = {number, columns.at(at)};
    if (first && names_columns(edge.value, is_value)) {
      take_header(parsed, line, number, from, to);
      return std::nullopt;
    }
  }
  edge.from = names.number(from, from_place);
  edge.to = names.number(to, to_place);
  parsed.edges.push_back(edge);
  return std::nullopt;
}

// The lines of an edge list into parsed; a first line that names the
// columns is taken as a header only where header is true.  The separator
// is decided once, by the first line that is neither empty nor a comment,
// and every line is split by it: a town "Port Ellen" in a comma-separated
// list is one name on every line, whatever the line holds.
std::optional<Failure> read_lines(const std::string &text, Parsed &parsed,
                                  const std::function<bool(const std::string &)> &is_value,
                                  bool header) {
  Names names;
  const auto lines = lines_of(text);
  std::optional<char> separator;
  bool first = true;
  for (size_t l = 0; l < lines.size(); l++) {
    const std::string &line = lines[l].second;
    const int number = static_cast<int>(l + 1);
    size_t at = 0;
    while (at < line.size() && is_space(line[at]))
      at++;
    if (at == line.size() || line[at] == '#')
      continue;
    if (first) {
      // Blanks at the line's ends do not separate anything.
      size_t end = line.size();
      while (end > at && is_space(line[end - 1]))
        end--;
      separator = edge_separator(line.substr(at, end - at));
    }
    const bool may_be_header = first && header;
    std::optional<Failure> failure =
        separator
            ? read_separated_edge(line, number, *separator, may_be_header, names, parsed, is_value)
            : read_blank_edge(line, number, at, may_be_header, names, parsed, is_value);
    if (failure)
      return failure;
    first = false;
  }
  names.give(parsed);
  return std::nullopt;
}

} // namespace

std::optional<Failure> read_edges(const std::string &text, Parsed &parsed,
                                  const std::function<bool(const std::string &)> &is_value) {
  if (auto failure = read_lines(text, parsed, is_value, true))
    return failure;
  // A header whose titles are nodes of the list, or a list of nothing but
  // a header, was an edge after all: its value is then reported as such.
  const auto titled = [&parsed](const std::string &name) {
    return name == parsed.header_titles.first || name == parsed.header_titles.second;
  };
  if (!parsed.header.empty() &&
      (parsed.size == 0 || std::any_of(parsed.names.begin(), parsed.names.end(), titled))) {
    parsed = Parsed{};
    return read_lines(text, parsed, is_value, false);
  }
  return std::nullopt;
}

} // namespace imports

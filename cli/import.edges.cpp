// quorlane-cli import: edge lists, one edge or node per line.
#include "import.internal.h"

namespace imports {

namespace {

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
  const Place from_place = {number, column_at(line, 0, from_begin)};
  if (to.empty() && second_comma == std::string::npos) {
    names.number(from, from_place);
    return std::nullopt;
  }
  if (to.empty())
    return Failure{{number, column_at(line, 0, to_begin)}, "a node name is missing after ','"};
  Edge edge;
  edge.place = {number, column_at(line, 0, to_begin)};
  edge.from = names.number(from, from_place);
  edge.to = names.number(to, edge.place);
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

} // namespace

std::optional<Failure> read_edges(const std::string &text, Parsed &parsed) {
  Names names;
  const auto lines = lines_of(text);
  for (size_t l = 0; l < lines.size(); l++) {
    const std::string &line = lines[l].second;
    const int number = static_cast<int>(l + 1);
    Columns columns(line, 0);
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
    if (line[at] != '"' &&
        (line.find(',', at) < end || (next < line.size() && line[next] == ','))) {
      // A line written as comma-separated values, as spreadsheets export
      // edge lists: FROM,TO[,VALUE], each part trimmed.
      if (auto failure = read_comma_edge(line, number, at, names, parsed))
        return failure;
      continue;
    }
    std::string from, to;
    const Place from_place = {number, columns.at(at)};
    if (auto failure = read_name(line, number, columns, at, from))
      return failure;
    while (at < line.size() && is_space(line[at]))
      at++;
    if (at == line.size()) {
      names.number(from, from_place);
      continue;
    }
    Edge edge;
    edge.place = {number, columns.at(at)};
    if (auto failure = read_name(line, number, columns, at, to))
      return failure;
    edge.from = names.number(from, from_place);
    edge.to = names.number(to, edge.place);
    while (at < line.size() && is_space(line[at]))
      at++;
    size_t last = line.size();
    while (last > at && is_space(line[last - 1]))
      last--;
    if (last > at) {
      edge.value = line.substr(at, last - at);
      edge.has_value = true;
      edge.place = {number, columns.at(at)};
    }
    parsed.edges.push_back(edge);
  }
  names.give(parsed);
  return std::nullopt;
}

} // namespace imports

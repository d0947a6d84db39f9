// quorlane-cli import: square tables of values, and the fields of a line as
// spreadsheets write them, which the edge lists share.
#include "import.internal.h"

#include <algorithm>

namespace imports {

std::optional<char> field_separator(const std::string &line) {
  bool quoted = false;
  bool semicolon = false, tab = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == ',')
      return ',';
    else if (!quoted && c == ';')
      semicolon = true;
    else if (!quoted && c == '\t')
      tab = true;
  }
  if (semicolon)
    return ';';
  if (tab)
    return '\t';
  return std::nullopt;
}

std::optional<Failure> csv_fields(const std::string &line, int number, char separator,
                                  std::vector<std::pair<std::string, int>> &fields) {
  const auto blank = [separator](char c) { return is_space(c) && c != separator; };
  const std::string separator_name = separator == ','   ? "comma"
                                     : separator == ';' ? "semicolon"
                                                        : "tab";
  Columns columns(line, 0);
  size_t at = 0;
  for (;;) {
    while (at < line.size() && blank(line[at]))
      at++;
    const int column = columns.at(at);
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
        return Failure{{number, columns.at(at)},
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

namespace {

using Fields = std::vector<std::pair<std::string, int>>;

// The header of the table compute --format csv writes, one line per cell;
// a matrix with node names adds the last two columns.  Rows and columns are
// counted from 1; tables written before, whose header says "row" and
// "column", count them from 0 and are still read so.
const std::vector<std::string> _cellListHeader = {"matrix",  "row_from_1", "column_from_1", "value",
                                                  "changed", "row_name",   "column_name"};
constexpr size_t _cellListPlainColumns = 5;

// The first row and column number of a cell list with this header (0 or
// 1), or -1 when the header is no cell list's.
int cell_list_first_index(const Fields &fields) {
  if (fields.size() != _cellListPlainColumns && fields.size() != _cellListHeader.size())
    return -1;
  const bool from_zero = fields[1].first == "row" && fields[2].first == "column";
  for (size_t k = 0; k < fields.size(); k++)
    if (fields[k].first != _cellListHeader[k] && !(from_zero && (k == 1 || k == 2)))
      return -1;
  return from_zero ? 0 : 1;
}

// The row or column index (from 0) of a cell line's number, counted from
// first; false when the text is no such number.  Numbers far beyond any
// matrix are refused here, so that no list of names is made for them; the
// command refuses a size above the maximum with its own message.
bool cell_index(const std::string &text, int first, guint32 &index) {
  guint64 value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      !g_ascii_string_to_unsigned(text.c_str(), 10, static_cast<guint64>(first),
                                  static_cast<guint64>(9999 + first), &value, nullptr))
    return false;
  index = static_cast<guint32>(value) - static_cast<guint32>(first);
  return true;
}

// Gives node the name given on a cell line, which must agree with the name
// an earlier line gave it and be no other node's.
std::optional<Failure> name_from_cell_line(const std::pair<std::string, int> &field, int number,
                                           guint32 node, Parsed &parsed,
                                           std::map<std::string, guint32> &nodes) {
  if (field.first.empty())
    return std::nullopt;
  if (parsed.names.size() <= node) {
    parsed.names.resize(node + 1);
    parsed.name_places.resize(node + 1);
  }
  const Place place = {number, field.second};
  std::string &name = parsed.names[node];
  if (!name.empty() && name != field.first)
    return Failure{place, "node " + std::to_string(node + 1) + " is named '" + field.first +
                              "' here but '" + name + "' on line " +
                              std::to_string(parsed.name_places[node].line)};
  const auto [it, added] = nodes.try_emplace(field.first, node);
  if (!added && it->second != node)
    return Failure{place, "the name '" + field.first + "' is given to nodes " +
                              std::to_string(it->second + 1) + " and " + std::to_string(node + 1)};
  if (name.empty()) {
    name = field.first;
    parsed.name_places[node] = place;
  }
  return std::nullopt;
}

// The table compute --format csv writes: under its header one line per
// cell, "matrix,row_from_1,column_from_1,value,changed[,row_name,
// column_name]", rows and columns counted from first.  The size is the largest row or column plus
// one, a cell without a line or without a value has no edge, and the changed column is left aside.
// It holds one matrix: a second caption (a run written with its steps) is refused.
std::optional<Failure> read_cell_list(const std::vector<Fields> &rows, int first, Parsed &parsed) {
  const std::string numbers =
      " (" + std::to_string(first) + " to " + std::to_string(9999 + first) + ")";
  const size_t columns = rows[0].size();
  std::map<std::pair<guint32, guint32>, int> seen; // the line of each cell
  std::map<std::string, guint32> nodes;            // the node of each name
  guint32 size = 0;
  for (size_t r = 1; r < rows.size(); r++) {
    const Fields &fields = rows[r];
    const int number = static_cast<int>(r + 1);
    if (fields.size() != columns)
      return Failure{{number, 1},
                     "line " + std::to_string(number) + " has " + std::to_string(fields.size()) +
                         (fields.size() == 1 ? " field" : " fields") + "; the header has " +
                         std::to_string(columns)};
    if (fields[0].first != rows[1][0].first)
      return Failure{{number, fields[0].second},
                     "a second matrix '" + fields[0].first +
                         "' begins here; import takes one matrix (write it without --steps)"};
    guint32 row = 0, column = 0;
    if (!cell_index(fields[1].first, first, row))
      return Failure{{number, fields[1].second},
                     "'" + fields[1].first + "' is not a row number" + numbers};
    if (!cell_index(fields[2].first, first, column))
      return Failure{{number, fields[2].second},
                     "'" + fields[2].first + "' is not a column number" + numbers};
    const auto [it, added] = seen.try_emplace({row, column}, number);
    if (!added)
      return Failure{{number, 1},
                     "a second line for row " + std::to_string(row + first) + ", column " +
                         std::to_string(column + first) + " (the first is line " +
                         std::to_string(it->second) + ")"};
    size = std::max({size, row + 1, column + 1});
    if (columns == _cellListHeader.size()) {
      if (auto failure = name_from_cell_line(fields[5], number, row, parsed, nodes))
        return failure;
      if (auto failure = name_from_cell_line(fields[6], number, column, parsed, nodes))
        return failure;
    }
    if (!fields[3].first.empty())
      parsed.edges.push_back({row, column, fields[3].first, true, {number, fields[3].second}});
  }
  // Nodes without a name have an empty one.
  if (!parsed.names.empty()) {
    parsed.names.resize(size);
    parsed.name_places.resize(size, Place{1, 1});
    for (Place &place : parsed.name_places)
      if (place.line == 0)
        place = {1, 1};
  }
  parsed.size = size;
  return std::nullopt;
}

} // namespace

std::optional<Failure> read_csv(const std::string &text, Parsed &parsed,
                                const std::function<bool(const std::string &)> &is_value) {
  auto lines = lines_of(text);
  while (!lines.empty() && lines.back().second.find_first_not_of(" \t") == std::string::npos)
    lines.pop_back();
  // A comma, unless the first line has none outside quotes but a semicolon
  // or a tab, as spreadsheets write in locales whose decimal mark is the
  // comma.
  const char separator = !lines.empty() ? field_separator(lines[0].second).value_or(',') : ',';
  std::vector<Fields> rows(lines.size());
  for (size_t i = 0; i < lines.size(); i++)
    if (auto failure = csv_fields(lines[i].second, static_cast<int>(i + 1), separator, rows[i]))
      return failure;
  if (const int first = rows.empty() ? -1 : cell_list_first_index(rows[0]); first >= 0)
    return read_cell_list(rows, first, parsed);
  // A first row or a first column of names, as spreadsheets keep the
  // towns beside their table: a name is a text that is no value.  With
  // both, the corner cell is a caption and is left aside.
  const auto name = [&is_value](const std::pair<std::string, int> &field) {
    return !field.first.empty() && !is_value(field.first);
  };
  const auto row_names_from = [&](size_t first) {
    return !rows.empty() && rows[0].size() > first &&
           std::all_of(rows[0].begin() + static_cast<long>(first), rows[0].end(), name);
  };
  const auto column_names_from = [&](size_t first) {
    if (rows.size() <= first)
      return false;
    for (size_t i = first; i < rows.size(); i++)
      if (rows[i].empty() || !name(rows[i][0]))
        return false;
    return true;
  };
  bool header_row = false, header_column = false;
  if (row_names_from(1) && column_names_from(1))
    header_row = header_column = true;
  else if (row_names_from(0))
    header_row = true;
  else if (column_names_from(0))
    header_column = true;
  // Names only where the table then is square: an edge list written as a
  // table (FROM,TO,VALUE) keeps the message that names its form.
  if ((header_row || header_column) &&
      rows[0].size() != rows.size() - (header_row ? 1 : 0) + (header_column ? 1 : 0))
    header_row = header_column = false;
  const size_t skip_rows = header_row ? 1 : 0, skip_columns = header_column ? 1 : 0;
  const guint32 size = static_cast<guint32>(rows.size() - skip_rows);
  for (size_t r = skip_rows; r < rows.size(); r++) {
    const int number = static_cast<int>(r + 1);
    const auto &fields = rows[r];
    const size_t values = fields.size() - std::min(fields.size(), skip_columns);
    if (values != size)
      return Failure{{number, 1},
                     "row " + std::to_string(number) + " has " + std::to_string(values) +
                         (values == 1 ? " value" : " values") + "; a matrix of " +
                         std::to_string(size) + " rows needs " + std::to_string(size) +
                         (number == 1 && (values == 2 || values == 3)
                              ? " (for an edge list FROM,TO[,VALUE] add --from edges)"
                              : "")};
  }
  if (header_row && rows[0].size() - skip_columns != size)
    return Failure{{1, 1},
                   "the first row names " + std::to_string(rows[0].size() - skip_columns) +
                       " nodes; the table has " + std::to_string(size) + " rows of values"};
  if (header_row || header_column) {
    std::map<std::string, int> given; // each name with the line or column it is in
    for (guint32 k = 0; k < size; k++) {
      const auto &row_name = header_row ? rows[0][k + skip_columns] : rows[k][0];
      const Place place =
          header_row ? Place{1, row_name.second} : Place{static_cast<int>(k + 1), row_name.second};
      if (header_row && header_column && rows[k + 1][0].first != row_name.first)
        return Failure{{static_cast<int>(k + 2), rows[k + 1][0].second},
                       "row " + std::to_string(k + 2) + " is named '" + rows[k + 1][0].first +
                           "' but its column '" + row_name.first +
                           "'; the names of the rows and columns must agree"};
      if (!given.try_emplace(row_name.first, static_cast<int>(k)).second)
        return Failure{place, "the name '" + row_name.first + "' is given twice"};
      parsed.names.push_back(row_name.first);
      parsed.name_places.push_back(place);
    }
  }
  for (guint32 i = 0; i < size; i++) {
    const auto &fields = rows[i + skip_rows];
    const int number = static_cast<int>(i + skip_rows + 1);
    for (guint32 j = 0; j < size; j++) {
      const auto &field = fields[j + skip_columns];
      if (field.first.empty())
        continue;
      parsed.edges.push_back({i, j, field.first, true, {number, field.second}});
    }
  }
  parsed.size = size;
  return std::nullopt;
}

} // namespace imports

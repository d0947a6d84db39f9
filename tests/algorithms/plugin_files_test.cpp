// What each algorithm plug-in ships: a library that exports its entry point
// and nothing else and needs no library beyond the standard runtime, an entry
// point that fills in only its own fields, and a description file that the
// program can read and show.
#include "harness.h"

#include <gmodule.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

// The library's path in the build directory. The same path with ".info" appended is the
// description file.
std::string library_path(const std::string &name) {
  return QUORLANE_BUILD_DIR "/algorithms/" + name + ".algorithm";
}

// The standard output of a command line.
std::string output_of(const std::string &command) {
  // g_spawn_command_line_sync splits the command line itself, without a shell. If the command
  // cannot be started, the text is empty; a nonzero exit fails the test, but its output is still
  // returned.
  gchar *out = nullptr;
  gchar *err = nullptr;
  gint status = 0;
  GError *error = nullptr;
  bool ran = g_spawn_command_line_sync(command.c_str(), &out, &err, &status, &error);
  std::string text = ran ? out : "";
  EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << command << ": " << err;
  if (error != nullptr)
    g_error_free(error);
  g_free(out);
  g_free(err);
  return text;
}

// Splits on newlines without keeping them. A final newline adds no empty line, so "a\nb\n" gives
// two lines.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// --- The description file, read as the program reads it ----------------

struct Info {
  std::string name;
  // This flag tells a missing name attribute apart from an empty one.
  bool hasName = false;
  // The semiring attributes in file order, duplicates included, so the test can report duplicates.
  std::vector<std::string> accepts;
  int acceptsWithoutSemiring = 0;
  // Content of the first element of that name: the text of its first child
  // with leading white space removed, or absent when that child is no text.
  std::map<std::string, std::string> content;
  // The lowercased names of child elements of the root met so far. Only the first element of each
  // name has its content recorded.
  std::set<std::string> seen;

  // Parser state.
  int depth = 0;
  // Depth 1 is the root element and depth 2 its children; deeper elements are ignored.
  std::string current;
  // True only from the start of a first-of-its-name child until its first text or nested element.
  bool firstChild = false;
};

void on_start(GMarkupParseContext *, const gchar *element, const gchar **names,
              const gchar **values, gpointer data, GError **) {
  Info *info = static_cast<Info *>(data);
  // At depth 2 before the increment, a nested element is opening inside a child. It ends the
  // chance of that child having text content.
  if (info->depth == 2)
    info->firstChild = false; // an element before any text: no content
  info->depth++;
  if (info->depth == 1) {
    for (int i = 0; names[i] != nullptr; i++)
      if (g_strcmp0(names[i], "name") == 0) {
        info->name = values[i];
        info->hasName = true;
      }
    return;
  }
  if (info->depth != 2)
    return;
  // Child names are lowercased, so "Code" and "code" count as the same element.
  gchar *down = g_ascii_strdown(element, -1);
  std::string lower = down;
  g_free(down);
  if (lower == "accepts") {
    const gchar *semiring = nullptr;
    for (int i = 0; names[i] != nullptr; i++)
      if (g_strcmp0(names[i], "semiring") == 0)
        semiring = values[i];
    if (semiring == nullptr)
      info->acceptsWithoutSemiring++;
    else
      info->accepts.push_back(semiring);
  }
  // A repeated name gets an empty current and a false firstChild, so the content of its first
  // occurrence is kept.
  info->current = info->seen.insert(lower).second ? lower : "";
  info->firstChild = !info->current.empty();
}

void on_end(GMarkupParseContext *, const gchar *, gpointer data, GError **) {
  Info *info = static_cast<Info *>(data);
  if (info->depth == 2)
    info->firstChild = false;
  info->depth--;
}

// Only the leading white space is stripped; trailing white space stays. So "\n  x\n" is stored as
// "x\n", which the final newline check catches.
void on_text(GMarkupParseContext *, const gchar *text, gsize length, gpointer data, GError **) {
  Info *info = static_cast<Info *>(data);
  if (info->depth != 2 || !info->firstChild)
    return;
  std::string run(text, length);
  size_t start = 0;
  while (start < run.size() && g_ascii_isspace(run[start]))
    start++;
  // White space before a nested element therefore leaves firstChild set, and that element then
  // clears it.
  if (start == run.size())
    return; // white space alone makes no text node
  info->content[info->current] = run.substr(start);
  info->firstChild = false;
}

Info read_info(const std::string &path) {
  Info info;
  gchar *text = nullptr;
  gsize length = 0;
  // If the file cannot be read, text stays null, parsing is skipped and an empty Info is returned
  // after the failure is reported.
  EXPECT_TRUE(g_file_get_contents(path.c_str(), &text, &length, nullptr)) << path;
  GMarkupParser parser = {on_start, on_end, on_text, nullptr, nullptr};
  GMarkupParseContext *context = g_markup_parse_context_new(&parser, {}, &info, nullptr);
  GError *error = nullptr;
  bool parsed = text != nullptr && g_markup_parse_context_parse(context, text, length, &error) &&
                g_markup_parse_context_end_parse(context, &error);
  EXPECT_TRUE(parsed) << path << ": " << (error != nullptr ? error->message : "");
  if (error != nullptr)
    g_error_free(error);
  g_markup_parse_context_free(context);
  g_free(text);
  return info;
}

class PluginFiles : public testing::TestWithParam<std::string> {};

// nm -D --defined-only lists defined dynamic symbols, with the name in the third field. Exactly
// one name, the entry point, is expected.
TEST_P(PluginFiles, ExportsOnlyItsEntryPoint) {
  std::vector<std::string> symbols;
  for (const std::string &line :
       lines_of(output_of("nm -D --defined-only " + library_path(GetParam())))) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    symbols.push_back(name);
  }
  EXPECT_THAT(symbols, ElementsAre(M_ALGORITHM_ENTRY_POINT));
}

TEST_P(PluginFiles, NeedsOnlyTheStandardRuntime) {
  const std::vector<std::string> allowed = {"libstdc++.so", "libm.so", "libgcc_s.so", "libc.so",
                                            // present only in the sanitizer build
                                            "libasan.so", "libubsan.so"};
  for (const std::string &line : lines_of(output_of("readelf -d " + library_path(GetParam())))) {
    size_t open = line.find("(NEEDED)");
    if (open == std::string::npos)
      continue;
    // readelf prints the needed library between brackets, so the name is the text between '[' and
    // ']'.
    size_t from = line.find('[');
    std::string library = line.substr(from + 1, line.find(']') - from - 1);
    bool known = false;
    for (const std::string &prefix : allowed)
      known = known || library.rfind(prefix, 0) == 0;
    EXPECT_TRUE(known) << "needs " << library;
  }
}

TEST_P(PluginFiles, InitializeFillsOnlyTheEntries) {
  GModule *module = g_module_open(library_path(GetParam()).c_str(), G_MODULE_BIND_LAZY);
  ASSERT_NE(module, nullptr) << g_module_error();
  gpointer entry = nullptr;
  ASSERT_TRUE(g_module_symbol(module, M_ALGORITHM_ENTRY_POINT, &entry));

  // Every program-owned field gets this marker and the test then checks pointer identity. Any
  // write by the entry point, even of equal text, fails.
  char marker[] = "set by the program";
  char *accepts[] = {marker, nullptr};
  // The trailing nulls mean the three EXPECT_NE checks below pass only if the entry point set
  // those fields itself.
  MAlgorithm record = {marker, marker, marker, accepts, marker, module, nullptr, nullptr, nullptr};
  // The plug-in gets a copy of the table, so it cannot alter the one the harness and other tests
  // share.
  MMatrixFunctions functions = *harness::matrix_functions();
  reinterpret_cast<MAlgorithmInitialize>(entry)(&record, &functions);

  EXPECT_EQ(record.id, marker);
  EXPECT_EQ(record.name, marker);
  EXPECT_EQ(record.description, marker);
  EXPECT_EQ(record.accepts, accepts);
  EXPECT_EQ(record.code, marker);
  EXPECT_EQ(record.module, module);
  EXPECT_NE(record.compute, nullptr);
  EXPECT_NE(record.prepare, nullptr);
  EXPECT_NE(record.compute_next_step, nullptr);
  g_module_close(module);
}

TEST_P(PluginFiles, DescriptionFileIsCompleteAndFitsItsField) {
  Info info = read_info(library_path(GetParam()) + ".info");
  EXPECT_TRUE(info.hasName && !info.name.empty());
  ASSERT_TRUE(info.content.count("description")) << "no description text";
  ASSERT_TRUE(info.content.count("code")) << "no code text";
  // Each accepts element must carry a semiring attribute. The ones without it are only counted,
  // and none are allowed.
  EXPECT_EQ(info.acceptsWithoutSemiring, 0);

  const std::set<std::string> semirings = {"boolean", "probability", "capacity",
                                           "frimmel", "invert",      "lexorin"};
  std::set<std::string> unique;
  for (const std::string &id : info.accepts) {
    EXPECT_TRUE(semirings.count(id)) << "unknown semiring " << id;
    EXPECT_TRUE(unique.insert(id).second) << id << " listed twice";
  }

  // The code field is 550 pixels wide and shows 13 lines.
  std::vector<std::string> code = lines_of(info.content["code"]);
  EXPECT_LE(code.size(), 13u);
  for (const std::string &line : code)
    EXPECT_LE(g_utf8_strlen(line.c_str(), -1), 60) << line;
  // back() is safe here: on_text stores only text with something other than white space, so the
  // code text is never empty.
  EXPECT_NE(info.content["code"].back(), '\n') << "the code ends with an empty line";
}

// One instance of every test runs per algorithm name.
INSTANTIATE_TEST_SUITE_P(Algorithms, PluginFiles, testing::ValuesIn(harness::algorithm_names()));

} // namespace

// The command-line companion, run as a user runs it: the built executable in
// a program directory of its own, with the example matrices.
#include "drawing_structure.h"
#include "model.store.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// What a run of the companion gives back: its standard output and standard error as text, and its
// exit status. run() fills all three from one g_spawn_sync call, and every test reads the status
// through this struct.
struct Outcome {
  // Each stream is collected whole after the process ends. A stream that was not captured reads as
  // empty text, so find() and comparisons on it stay well defined.
  std::string out, err;
  // -1 stands for a run that did not end with a normal exit, such as one ended by a signal. A test
  // that expects 0 or another status then fails rather than reading a meaningless number.
  int status = -1;
};

// A program directory holding a copy of the built companion, the plug-ins,
// the shipped settings and the examples in "matrices".
class Cli : public testing::Test {
protected:
  // Runs before each test, so every test starts from a fresh program directory. Tests may change
  // settings.xml, the plug-in descriptions or the examples freely, because nothing from one test
  // reaches the next.
  void SetUp() override {
    // The executable and the plug-in directories come from the build tree. The settings and the
    // examples come from the source tree through QUORLANE_SOURCE_DIR.
    const std::string build = testsupport::build_dir();
    // The companion is run as a copy inside the temporary directory. A missing settings.xml there
    // is reported as one "beside the program" (see the settings_missing case), so the copy finds
    // this directory's settings, not the build tree's.
    fs::copy_file(build + "/quorlane-cli", dir.file("quorlane-cli"));
    fs::copy(build + "/algorithms", dir.mkdir("algorithms"));
    fs::copy(build + "/semirings", dir.mkdir("semirings"));
    fs::copy_file(std::string(QUORLANE_SOURCE_DIR) + "/settings.xml", dir.file("settings.xml"));
    // The examples land under "matrices", where example() and write_towns() find them and where
    // snapshot() looks for changes.
    fs::copy(std::string(QUORLANE_SOURCE_DIR) + "/examples", dir.mkdir("matrices"));
    // The README is the one file of the examples that is no matrix. Removing it leaves matrix
    // files only in the directory that snapshot() compares around each golden run.
    fs::remove(dir.file("matrices/README.md"));
  }
  // Takes the arguments by value so that it can put the program path in front and point argv into
  // its own strings. The working directory is the program directory, so relative names such as
  // "g.txt" or "R.frimmel.matrix" resolve there.
  Outcome run(std::vector<std::string> arguments) {
    // argv[0] is the full path of the copy. G_SPAWN_DEFAULT does not search PATH, so a bare name
    // would not be found.
    arguments.insert(arguments.begin(), dir.file("quorlane-cli"));
    // g_spawn_sync wants a null-terminated array of mutable char pointers. The pointers stay valid
    // while `arguments` lives, which covers the whole call.
    std::vector<char *> argv;
    for (auto &a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    // GLib allocates the captured output and error text. Both are copied into the Outcome and then
    // released with g_free.
    gchar *out = nullptr, *err = nullptr;
    gint wait_status = 0;
    Outcome r;
    // Standard output is a pipe, so the text format has no colours.
    g_spawn_sync(dir.path().c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                 &err, &wait_status, nullptr);
    // A stream that GLib left null becomes empty text instead of a null pointer handed to
    // std::string.
    r.out = out != nullptr ? out : "";
    r.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    // WEXITSTATUS is defined only after a normal exit, so WIFEXITED is checked first; a process
    // ended by a signal yields -1.
    r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return r;
  }
  // Gives the path of a matrix inside the program directory's copy of the examples. A test can
  // change that copy without touching the source tree.
  std::string example(const std::string &name) { return dir.file("matrices/" + name); }
  // Writes matrices/Towns.frimmel.matrix: the roads example with node
  // names, one node without a name and one name of markup characters.
  std::string write_towns() {
    // Starts from the copied roads example and inserts a names element before its first row. The
    // five names give one name per node of that 5 by 5 matrix, and the empty <name/> leaves node 4
    // without one.
    std::string text = testsupport::read_file(example("Roads.frimmel.matrix"));
    // The XML escapes &amp;, &lt; and &gt; make the stored names hold a literal ampersand and
    // angle brackets. Later checks look for those names escaped again in HTML and never raw.
    text.insert(text.find("<row>"), "<names>\n<name>Aston</name>\n<name>Brook</name>\n"
                                    "<name>Crewe &amp; Co</name>\n<name/>\n"
                                    "<name>Dale \"\u00c9lan\" &lt;#1&gt;</name>\n</names>\n");
    // dir.write returns the path of the written file. Callers pass it straight on as the MATRIX
    // argument of compute or import.
    return dir.write("matrices/Towns.frimmel.matrix", text);
  }
  // Every file of the matrices directory with its content and time stamp.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    // Only the top level of matrices is listed, which is where the examples and the towns file
    // live.
    for (const auto &entry : fs::directory_iterator(dir.file("matrices")))
      files[entry.path().filename()] =
          testsupport::read_file(entry.path()) + "@" +
          std::to_string(entry.last_write_time().time_since_epoch().count());
    return files;
  }
  // The temporary program directory. Every helper writes into it, and every run uses it as its
  // working directory.
  TempDir dir;
};

// The expected output is kept in golden/NAME; with QUORLANE_UPDATE_GOLDEN
// set, the files are written instead.
void expect_golden(const std::string &name, const std::string &actual) {
  // Golden files live in the source tree, not the build tree. Running with QUORLANE_UPDATE_GOLDEN
  // set rewrites the source tree's expectations directly.
  const std::string path = std::string(QUORLANE_SOURCE_DIR) + "/tests/cli/golden/" + name;
  // Any value of the variable switches to writing, even an empty one. The comparison is then
  // skipped, so the test cannot fail on the content.
  if (g_getenv("QUORLANE_UPDATE_GOLDEN") != nullptr) {
    // Binary mode writes the bytes exactly as produced, line ends included, so a later comparison
    // against read_file matches byte for byte.
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  // An ASSERT inside a void helper returns from this helper only. A missing golden file stops the
  // comparison and names the path it looked for.
  ASSERT_TRUE(testsupport::exists(path)) << path;
  // The name is streamed with the failure so that the report says which golden file differs.
  EXPECT_EQ(actual, testsupport::read_file(path)) << name;
}

// How the output is kept: as it is, or (for the drawings, whose bytes
// depend on the fonts and the cairo version) as the description of what
// they show.
enum class Kept { bytes, svgStructure, htmlStructure };

// One golden run: the file under golden/ it is checked against, the command line without the
// program, and how the output is reduced before the comparison.
struct GoldenCase {
  // Also gives the test its name through the naming lambda of the instantiation, and is what
  // PrintTo shows for the case.
  const char *golden;
  std::vector<std::string> arguments; // the last one names an example
  // Defaults to a byte-for-byte comparison. Only the svg and html cases choose the structural
  // descriptions.
  Kept kept = Kept::bytes;
};
// gtest calls this overload to print a failing parameter. Printing only the golden name keeps
// failure reports short instead of dumping every argument.
void PrintTo(const GoldenCase &c, std::ostream *os) {
  *os << c.golden;
}

// A parameterized fixture built on Cli. Each GoldenCase gets its own fresh directory from
// Cli::SetUp.
class CliGolden : public Cli, public testing::WithParamInterface<GoldenCase> {};

// Runs one case and then checks three things: a silent success, output equal to the golden file in
// the chosen form, and an untouched matrices directory.
TEST_P(CliGolden, OutputMatchesTheGoldenFile) {
  // A copy, because the last argument is rewritten below into a full path, and GetParam() is
  // const.
  std::vector<std::string> arguments = GetParam().arguments;
  // The towns matrix is not among the examples. It is made from the roads example just before the
  // run, so that it exists when the command reads it.
  if (arguments.back() == "Towns.frimmel.matrix")
    write_towns();
  // Turns the bare example name, for example "Roads.frimmel.matrix", into its path under the
  // program directory's matrices.
  arguments.back() = example(arguments.back());
  // Taken after write_towns, so the towns file counts as part of the starting state and must come
  // through the run unchanged.
  const auto before = snapshot();
  Outcome r = run(arguments);
  // A failing status prints standard error, which holds the companion's one-line reason.
  EXPECT_EQ(r.status, 0) << r.err;
  // Any message on standard error fails a golden case, even when the output matches, so warnings
  // cannot slip into golden runs unnoticed.
  EXPECT_EQ(r.err, "");
  // Picks how the output is reduced before it is compared with the golden file.
  switch (GetParam().kept) {
  case Kept::bytes:
    expect_golden(GetParam().golden, r.out);
    break;
  case Kept::svgStructure:
    // The SVG is compared by what it shows, through describe_svg. Font-dependent positions then do
    // not break the test.
    expect_golden(GetParam().golden, drawingstructure::describe_svg(r.out));
    break;
  case Kept::htmlStructure:
    // describe_html keeps the page as it is but replaces each embedded svg element with its
    // description.
    expect_golden(GetParam().golden, drawingstructure::describe_html(r.out));
    break;
  }
  EXPECT_EQ(snapshot(), before); // nothing in the matrices directory changes
}

// Every case names its golden file; the lambda at the end turns that name into the gtest name of
// the case.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliGolden,
    testing::Values(
        GoldenCase{"reachability_trisket_steps.txt",
                   {"compute", "--steps", "trisket", "boolean", "Reachability.boolean.matrix"}},
        GoldenCase{"reachability_kelvor.txt",
                   {"compute", "kelvor", "boolean", "Reachability.boolean.matrix"}},
        GoldenCase{"roads_kelvor_steps.txt",
                   {"compute", "--steps", "kelvor", "frimmel", "Roads.frimmel.matrix"}},
        GoldenCase{"pipes_dunmere.txt",
                   {"compute", "dunmere", "capacity", "Pipes.capacity.matrix"}},
        GoldenCase{
            "reliability_pelvast_steps.txt",
            {"compute", "--steps", "pelvast", "probability", "Reliability.probability.matrix"}},
        GoldenCase{"automaton_pelvast_steps.txt",
                   {"compute", "--steps", "pelvast", "lexorin", "Automaton.lexorin.matrix"}},
        GoldenCase{"system_pelvast.txt", {"compute", "pelvast", "invert", "System.invert.matrix"}},
        GoldenCase{
            "roads_kelvor_steps.csv",
            {"compute", "--steps", "--format", "csv", "kelvor", "frimmel", "Roads.frimmel.matrix"}},
        GoldenCase{
            "roads_kelvor_steps.html.txt",
            {"compute", "--steps", "--format=html", "kelvor", "frimmel", "Roads.frimmel.matrix"},
            Kept::htmlStructure},
        GoldenCase{"roads_kelvor_steps.tex",
                   {"compute", "--steps", "--format", "latex", "kelvor", "frimmel",
                    "Roads.frimmel.matrix"}},
        GoldenCase{"reachability_trisket_steps.dot",
                   {"compute", "--steps", "--format", "dot", "trisket", "boolean",
                    "Reachability.boolean.matrix"}},
        GoldenCase{
            "reachability_trisket.svg.txt",
            {"compute", "--format", "svg", "trisket", "boolean", "Reachability.boolean.matrix"},
            Kept::svgStructure},
        GoldenCase{
            "roads_kelvor_steps.svg.txt",
            {"compute", "--steps", "--format", "svg", "kelvor", "frimmel", "Roads.frimmel.matrix"},
            Kept::svgStructure},
        // Every loop of the one back, and only the initial and the changed
        // edges of each step.
        GoldenCase{"roads_kelvor_steps_loops.dot",
                   {"compute", "--steps", "--loops", "--format", "dot", "kelvor", "frimmel",
                    "Roads.frimmel.matrix"}},
        GoldenCase{"roads_kelvor_steps_changed_only.dot",
                   {"compute", "--steps", "--changed-only", "--format", "dot", "kelvor", "frimmel",
                    "Roads.frimmel.matrix"}},
        // A matrix with node names: headers, name columns and node labels.
        GoldenCase{"towns_kelvor_steps.txt",
                   {"compute", "--steps", "kelvor", "frimmel", "Towns.frimmel.matrix"}},
        GoldenCase{"towns_kelvor_steps.tex",
                   {"compute", "--steps", "--format", "latex", "kelvor", "frimmel",
                    "Towns.frimmel.matrix"}},
        GoldenCase{
            "towns_kelvor_steps.csv",
            {"compute", "--steps", "--format", "csv", "kelvor", "frimmel", "Towns.frimmel.matrix"}},
        GoldenCase{"towns_kelvor_steps.dot",
                   {"compute", "--steps", "--format", "dot", "kelvor", "frimmel",
                    "Towns.frimmel.matrix"}}),
    [](const testing::TestParamInfo<GoldenCase> &info) {
      // gtest allows only letters, digits and underscores in parameter names. Every other
      // character becomes "_", so "roads_kelvor_steps.svg.txt" gives "roads_kelvor_steps_svg_txt".
      std::string name = info.param.golden;
      for (char &c : name)
        if (!g_ascii_isalnum(c))
          c = '_';
      return name;
    });

// A matrix whose nodes carry names: the drawings of svg and html show each
// name beside its node's number, a name with markup in it as plain text.
TEST_F(Cli, DrawingsShowTheNodesNames) {
  // A 3 by 3 matrix written at the top of the program directory, not under matrices. Node 1 is
  // named Aston, node 2 has an empty name, and node 3's escaped name decodes to a literal tag, an
  // ampersand and two quotes.
  dir.write("Towns.frimmel.matrix",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<matrix size=\"3\">\n"
            "<names><name>Aston</name><name/><name>&lt;b&gt;&amp;\"x\"</name></names>\n"
            "<row><item>0</item><item>7</item><item>-oo</item></row>\n"
            "<row><item>7</item><item>0</item><item>2</item></row>\n"
            "<row><item>-oo</item><item>2</item><item>0</item></row>\n</matrix>\n");
  // The text that must follow node 1's own colours on its description line. It starts with a blank
  // because describe_svg appends the name part to the node's line.
  const std::string named = " name \"Aston\" box #ffffff ring #000000 text #000000\n";
  // Node 2's line ends after its text colour, with a newline and no name part: an empty name shows
  // only the number. The two leading blanks are the indent of a node line under its drawing.
  const std::string unnamed = "  node \"2\" fill #ffffff ring #000000 text #000000\n";
  // The description quotes the name without escaping it, so the inner quotes of the name appear as
  // they are inside the outer ones.
  const std::string hostile = " name \"<b>&\"x\"\" box #ffffff ring #000000 text #000000\n";
  // The same expectations hold for both formats. html is reduced with describe_html, which
  // describes each embedded svg in place.
  for (const char *format : {"svg", "html"}) {
    SCOPED_TRACE(format);
    // No --steps, so only the final matrix is drawn and each node line appears in one drawing.
    Outcome r = run({"compute", "--format", format, "kelvor", "frimmel", "Towns.frimmel.matrix"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A ternary on the format string picks the describer that matches the output.
    const std::string described = std::string(format) == "svg"
                                      ? drawingstructure::describe_svg(r.out)
                                      : drawingstructure::describe_html(r.out);
    // Searches for the node line directly followed by the name part. This ties the name to node 1,
    // not just to some line of the description.
    EXPECT_NE(described.find("  node \"1\" fill #ffffff ring #000000 text #000000" + named),
              std::string::npos)
        << described;
    EXPECT_NE(described.find(unnamed), std::string::npos) << described;
    // Node 3's name appears in its decoded form, which shows the markup was read as text and
    // drawn, not carried over as markup.
    EXPECT_NE(described.find("  node \"3\" fill #ffffff ring #000000 text #000000" + hostile),
              std::string::npos)
        << described;
    // The drawing holds the name as outlines, never as markup.
    EXPECT_EQ(r.out.find("<b>&"), std::string::npos);
  }
}

// A usage or input error: the command line, the exit status expected, and a piece of the one-line
// message that must appear on standard error.
struct ErrorCase {
  const char *what;
  std::vector<std::string> arguments;
  // The cases below use 2 for misuse of the command line, 3 for an unknown algorithm or semiring,
  // 4 for an algorithm that refuses a semiring, and 5 for a matrix file that cannot be read or is
  // too large.
  int status;
  const char *message; // a part of the one-line message
};
// Prints the case by its short name when gtest reports a failure.
void PrintTo(const ErrorCase &c, std::ostream *os) {
  *os << c.what;
}

class CliErrors : public Cli, public testing::WithParamInterface<ErrorCase> {};

// For each error case: the exact status, nothing on standard output, the expected piece in the
// message, and the program's prefix at its start.
TEST_P(CliErrors, ClearMessageAndDistinctStatus) {
  std::vector<std::string> arguments = GetParam().arguments;
  // Only a bare matrix name is turned into an example path. An argument holding "/" is kept, so
  // "/nonexistent.matrix" and "/" still point where the cases want.
  for (auto &a : arguments)
    if (a.find(".matrix") != std::string::npos && a.find('/') == std::string::npos)
      a = example(a);
  Outcome r = run(arguments);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  // An error never leaves partial output on standard output.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // rfind with position 0 tests for a prefix: standard error must begin with "quorlane-cli: ".
  EXPECT_EQ(r.err.rfind("quorlane-cli: ", 0), 0u) << r.err;
}

// The case's "what" field becomes the test name directly, so it may use only characters gtest
// allows.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliErrors,
    testing::Values(
        ErrorCase{"no_command", {}, 2, "no command"},
        ErrorCase{"unknown_command", {"draw"}, 2, "unknown command 'draw'"},
        ErrorCase{"unknown_option", {"compute", "--fast"}, 2, "unknown option '--fast'"},
        ErrorCase{"too_few_arguments", {"compute", "kelvor", "boolean"}, 2, "MATRIX_FILE"},
        ErrorCase{
            "bad_format",
            {"compute", "--format", "pdf", "kelvor", "boolean", "Reachability.boolean.matrix"},
            2,
            "unknown format 'pdf'"},
        ErrorCase{"format_without_value", {"compute", "--format"}, 2, "needs a value"},
        ErrorCase{
            "bad_max_size",
            {"compute", "--max-size", "-1", "kelvor", "boolean", "Reachability.boolean.matrix"},
            2,
            "whole number"},
        ErrorCase{
            "max_size_with_letters",
            {"compute", "--max-size", "12x", "kelvor", "boolean", "Reachability.boolean.matrix"},
            2,
            "--max-size takes a whole number, not '12x'"},
        ErrorCase{"list_with_arguments", {"list", "x"}, 2, "takes no arguments"},
        ErrorCase{"unknown_algorithm",
                  {"compute", "sorting", "boolean", "Reachability.boolean.matrix"},
                  3,
                  "unknown algorithm 'sorting'"},
        ErrorCase{"unknown_semiring",
                  {"compute", "kelvor", "tropical", "Reachability.boolean.matrix"},
                  3,
                  "unknown semiring 'tropical'"},
        ErrorCase{"algorithm_by_display_name",
                  {"compute", "Kelvor", "boolean", "Reachability.boolean.matrix"},
                  3,
                  "unknown algorithm 'Kelvor'; did you mean 'kelvor'?"},
        ErrorCase{"semiring_by_display_name",
                  {"compute", "kelvor", "shortest Distance", "Reachability.boolean.matrix"},
                  3,
                  "unknown semiring 'shortest Distance'; did you mean 'frimmel'?"},
        ErrorCase{"not_accepted",
                  {"compute", "trisket", "lexorin", "Automaton.lexorin.matrix"},
                  4,
                  "does not accept semiring 'lexorin'"},
        ErrorCase{"missing_matrix_file",
                  {"compute", "kelvor", "boolean", "/nonexistent.matrix"},
                  5,
                  "/nonexistent.matrix"},
        ErrorCase{"matrix_file_is_a_directory",
                  {"compute", "kelvor", "boolean", "/"},
                  5,
                  "'/' is a directory"},
        ErrorCase{
            "matrix_above_max_size",
            {"compute", "--max-size", "3", "kelvor", "boolean", "Reachability.boolean.matrix"},
            5,
            "holds a matrix of size 5, above the maximum size 3 (set by --max-size)"}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return info.param.what; });

// A file cut off inside its first row is no matrix. The status is the one the other unreadable
// matrix files give.
TEST_F(Cli, InvalidMatrixFileIsReported) {
  // The temporary directory's write returns the full path, which is passed as the matrix argument
  // unchanged.
  std::string path = dir.write("Broken.boolean.matrix", "<matrix size=\"2\"><row>");
  Outcome r = run({"compute", "kelvor", "boolean", path});
  EXPECT_EQ(r.status, 5);
}

// Help and version go to standard output with status 0; list shows each shipped algorithm and
// semiring.
TEST_F(Cli, HelpVersionAndList) {
  Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: quorlane-cli"), std::string::npos);
  Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version line begins with the program name and a blank; the version number itself is not
  // checked.
  EXPECT_EQ(version.out.rfind("quorlane-cli ", 0), 0u);
  Outcome list = run({"list"});
  EXPECT_EQ(list.status, 0);
  // Each identifier must appear with two blanks before it and one after, as in a list entry. A
  // name that only turns up inside some other text does not count.
  for (const char *id : {"kelvor", "dunmere", "pelvast", "trisket", "iteration", "skimwell",
                         "boolean", "probability", "capacity", "frimmel", "invert", "lexorin"})
    EXPECT_NE(list.out.find(std::string("  ") + id + " "), std::string::npos) << id;
}

TEST_F(Cli, MaxSizeIsBoundedLikeTheSetting) {
  // 40 is lowered to 12, which still serves a 5 by 5 matrix.
  Outcome r = run({"compute", "--max-size", "40", "trisket", "boolean",
                   example("Reachability.boolean.matrix")});
  // The 5 by 5 example still runs under the lowered size, so an option above the largest size is
  // lowered, not refused.
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Cli, WorksWhenTheMatricesDirectoryCannotBeWritten) {
  // A matrices directory that is a plain file can be neither listed nor
  // written; the run does not need it.
  fs::remove_all(dir.file("matrices"));
  // A regular file named matrices stands where the directory would be, so any attempt to list or
  // write the directory would fail.
  dir.write("matrices", "not a directory");
  // The matrix lives under "elsewhere", so the run needs nothing from matrices.
  std::string path = dir.write("elsewhere/Chain.boolean.matrix",
                               testsupport::matrix_text({{"0", "1"}, {"0", "0"}}));
  Outcome r = run({"compute", "trisket", "boolean", path});
  EXPECT_EQ(r.status, 0) << r.err;
  // The text format of a 2 by 2 result: its caption and then the rows, each cell right-aligned.
  // Here the result equals the input matrix.
  EXPECT_EQ(r.out, "Final matrix\n  0   1\n  0   0\n");
  // The plain file is neither replaced nor rewritten by the run.
  EXPECT_EQ(testsupport::read_file(dir.file("matrices")), "not a directory");
}

// The SVG is read with GLib's XML parser, which rejects anything that is not
// well-formed; it holds a drawing per matrix.
TEST_F(Cli, SvgIsWellFormedWithOneDrawingPerMatrix) {
  // Seven matrices are drawn: the initial one, five steps and the final one, as the comment below
  // counts them.
  Outcome r = run({"compute", "--steps", "--format", "svg", "kelvor", "frimmel",
                   example("Roads.frimmel.matrix")});
  ASSERT_EQ(r.status, 0) << r.err;
  // State that the C callback reaches through its user-data pointer. A local struct keeps the
  // count out of globals.
  struct Count {
    int svg = 0;
  } count;
  // Only start_element is set. GMarkup still checks the whole document and fails on anything that
  // is not well-formed.
  GMarkupParser parser = {};
  // A lambda without captures converts to the plain function pointer that GMarkupParser expects.
  parser.start_element = [](GMarkupParseContext *, const gchar *name, const gchar **,
                            const gchar **, gpointer data, GError **) {
    if (g_str_equal(name, "svg"))
      static_cast<Count *>(data)->svg++;
  };
  // &count is passed as the user data, so each start element named "svg" raises count.svg by one.
  GMarkupParseContext *context =
      g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &count, nullptr);
  GError *error = nullptr;
  // end_parse is needed as well: parse alone accepts a document that stops with elements still
  // open, and end_parse reports that case.
  const bool ok = g_markup_parse_context_parse(context, r.out.c_str(), -1, &error) &&
                  g_markup_parse_context_end_parse(context, &error);
  // A parse error's message is shown with the failure. The error is then cleared and the context
  // freed, whatever the outcome.
  EXPECT_TRUE(ok) << (error != nullptr ? error->message : "");
  g_clear_error(&error);
  g_markup_parse_context_free(context);
  // All seven drawings share one svg element. Two to a row, they take ceil(7/2) = 4 rows, so the
  // viewBox is 2 × 360 = 720 wide and 4 × 380 = 1520 high.
  EXPECT_EQ(count.svg, 1);
  // Seven matrices (the initial one, five steps, the final one), two
  // drawings of 360 by 380 to a row.
  EXPECT_NE(r.out.find("viewBox=\"0 0 720 1520\""), std::string::npos);
}

// The handout: names, pseudo-code and legend first, then per matrix a
// numbered table and its drawing, each drawing titled.
TEST_F(Cli, HtmlHandoutHasHeaderNumberedTablesAndADrawingPerStep) {
  // The handout (html) of the same stepwise run as the svg test.
  Outcome r = run({"compute", "--steps", "--format", "html", "kelvor", "frimmel",
                   example("Roads.frimmel.matrix")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string &page = r.out;
  // The header row names columns 1 to 5, and a row headed 5 exists, so the tables are the full 5
  // by 5 Roads tables.
  for (const char *part :
       {"<dt>Algorithm</dt>", "<dt>Semiring</dt>", "<dt>Matrix</dt><dd>Roads</dd>",
        "<h2>Pseudo-code</h2>", "class=\"legend\"",
        "<tr><th></th><th>1</th><th>2</th><th>3</th><th>4</th><th>5</th></tr>", "<tr><th>5</th>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // Compares positions: the pseudo-code heading must come before the first table's heading.
  EXPECT_LT(page.find("<h2>Pseudo-code</h2>"), page.find("<h2>Initial matrix</h2>"));
  // Counts "<svg" openings, one per matrix. The svg format instead puts all seven into a single
  // element.
  size_t drawings = 0;
  for (size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1))
    drawings++;
  EXPECT_EQ(drawings, 7u);
  // No XML declaration: each drawing is inlined into the page rather than pasted in as a
  // standalone document.
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  // Each drawing is titled by its caption, for a screen reader.
  EXPECT_NE(page.find("<title>Initial matrix</title>"), std::string::npos);
  EXPECT_NE(page.find("<title>Final matrix</title>"), std::string::npos);
}

// A matrix with node names: the handout's tables are headed "1 Aston" (the
// number alone for a node without a name) and the final paths name the
// nodes they join; every name is escaped.
TEST_F(Cli, HtmlHandoutHeadsItsTablesWithTheNodeNames) {
  // write_towns returns the path of the named matrix, which is used directly as MATRIX; --paths
  // adds the list of final paths.
  Outcome r = run(
      {"compute", "--steps", "--paths", "--format", "html", "kelvor", "frimmel", write_towns()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string &page = r.out;
  // Headers join number and name with a blank. Node 4 shows its number alone, and each name is
  // escaped for HTML, with quotes as &quot; and angle brackets as &lt; and &gt;.
  for (const char *part :
       {"<tr><th></th><th>1 Aston</th><th>2 Brook</th><th>3 Crewe &amp; Co</th><th>4</th>"
        "<th>5 Dale &quot;\u00c9lan&quot; &lt;#1&gt;</th></tr>",
        "<tr><th>3 Crewe &amp; Co</th><td>9</td>", "<tr><th>4</th>", "<li>(1 Aston, 2 Brook) ",
        "<li>(4, 5 Dale &quot;\u00c9lan&quot; &lt;#1&gt;) "})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // The literal "<#1>" from node 5's name never reaches the page unescaped.
  EXPECT_EQ(page.find("<#1>"), std::string::npos);
}

// A cell longer than a tooltip shows: the handout cuts it as the tooltip
// does, with its length; the text and CSV formats keep it whole for scripts.
TEST_F(Cli, HandoutCutsALongCellAsATooltipDoesWhileTextAndCsvKeepItWhole) {
  // 2500 characters, more than the 2000 that the handout keeps of a cell.
  const std::string digits(2500, '7');
  // In a 2 by 2 frimmel matrix the long number is cell (1,2); -oo is the cell without a road.
  const std::string matrix =
      dir.write("Big.frimmel.matrix", testsupport::matrix_text({{"0", digits}, {"-oo", "0"}}));
  Outcome html = run({"compute", "--format", "html", "kelvor", "frimmel", matrix});
  ASSERT_EQ(html.status, 0) << html.err;
  // The handout cell holds the first 2000 characters, an ellipsis, and the full length in
  // brackets.
  EXPECT_NE(html.out.find("<td>" + digits.substr(0, 2000) + "\u2026 (2500 characters)</td>"),
            std::string::npos);
  // The full run of 2500 sevens appears nowhere on the page, not even in an attribute.
  EXPECT_EQ(html.out.find(digits), std::string::npos);
  // Text and CSV keep the cell whole and add no length note.
  for (const char *format : {"text", "csv"}) {
    Outcome whole = run({"compute", "--format", format, "kelvor", "frimmel", matrix});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find(digits), std::string::npos) << format;
    EXPECT_EQ(whole.out.find("characters)"), std::string::npos) << format;
  }
}

// Pages hold what a reader can use: a value longer than a page holds is
// kept cut with its full length and is not offered for practice, and a
// page that would still exceed its bound is refused with nothing written,
// the bound named and what to do instead.
TEST_F(Cli, PagesHoldLongValuesCutAndAreRefusedWholeBeyondTheirBound) {
  // The same 2500-digit cell as in the handout test, for the lesson format.
  const std::string digits(2500, '7');
  const std::string small =
      dir.write("Big.frimmel.matrix", testsupport::matrix_text({{"0", digits}, {"-oo", "0"}}));
  Outcome lesson = run({"compute", "--format", "lesson", "kelvor", "frimmel", small});
  ASSERT_EQ(lesson.status, 0) << lesson.err;
  // The lesson never holds the full value.
  EXPECT_EQ(lesson.out.find(digits), std::string::npos);
  // The cut value is stored as a quoted string of its first 2000 characters.
  EXPECT_NE(lesson.out.find("\"" + digits.substr(0, 2000) + "\""), std::string::npos);
  // lengths mirrors the matrix: the cut cell (row 1, column 2) records its 2500 characters, and
  // every other cell records 0.
  EXPECT_NE(lesson.out.find("\"lengths\":[[0,2500],[0,0]]"), std::string::npos);

  // Eight nodes joined by long distances: every cell of every step holds a
  // long value, an explanation and a path, more than 1 MiB in all.
  std::vector<std::vector<std::string>> cells(8, std::vector<std::string>(8));
  // Off the diagonal, cell (i,j) is 2100 copies of the digit '1' + (i+j) mod 9. For example, i=0,
  // j=1 gives '2', and i=3, j=7 gives 10 mod 9 = 1, so '2' again.
  for (size_t i = 0; i < 8; i++)
    for (size_t j = 0; j < 8; j++)
      cells[i][j] = i == j ? "0" : std::string(2100, static_cast<char>('1' + (i + j) % 9));
  // Written at the top of the program directory; 8 is within the size the shipped settings allow,
  // as the runs below succeed.
  const std::string large = dir.write("Long.frimmel.matrix", testsupport::matrix_text(cells));
  // Two page kinds that can grow beyond a bound: the lesson, and the handout with explanations and
  // paths.
  for (const std::vector<std::string> &format : {std::vector<std::string>{"--format", "lesson"},
                                                 {"--format", "html", "--explain", "--paths"}}) {
    // A page bound of 1 MiB. The refusal message below names it as "larger than 1 MiB".
    std::vector<std::string> arguments = {"compute", "--max-page-size", "1"};
    arguments.insert(arguments.end(), format.begin(), format.end());
    arguments.insert(arguments.end(), {"kelvor", "frimmel", large});
    // The same arguments with the bound: a page that would exceed it is refused as a whole.
    Outcome refused = run(arguments);
    // Status 1 with empty output: the page is refused whole rather than cut off midway.
    EXPECT_EQ(refused.status, 1) << format[1];
    EXPECT_EQ(refused.out, "") << format[1];
    // The message names the bound, and the next check names the text format as the way out.
    EXPECT_NE(refused.err.find("larger than 1 MiB"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--format text"), std::string::npos) << refused.err;
    // Erases "--max-page-size" and "1" (positions 1 and 2), so the same run goes with the default
    // bound.
    arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    Outcome fits = run(arguments);
    EXPECT_EQ(fits.status, 0) << fits.err;
    // With the default bound the page is written, and it stays at most 32 MiB (32 << 20 bytes).
    EXPECT_LE(fits.out.size(), size_t{32} << 20);
    // The page is complete up to its closing html tag.
    EXPECT_NE(fits.out.find("</html>"), std::string::npos) << format[1];
  }
  // 0 is no valid page bound, so the run is refused as misuse with status 2.
  EXPECT_EQ(run({"compute", "--max-page-size", "0", "kelvor", "frimmel", small}).status, 2);
}

// Rows and columns of CSV are counted from 1, as explain --cell counts
// them: a changed cell's line names the cell that explain describes.  The
// table reads back through import, under its new header and its old one.
TEST_F(Cli, CsvCountsCellsFromOneAsExplainDoesAndImportsBack) {
  const std::string roads = example("Roads.frimmel.matrix");
  // Every matrix of the run as CSV, one line per cell.
  Outcome csv = run({"compute", "--steps", "--format", "csv", "kelvor", "frimmel", roads});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The header names the row and column fields as counted from 1.
  EXPECT_EQ(csv.out.rfind("matrix,row_from_1,column_from_1,value,changed\n", 0), 0u);
  // The first changed cell of the second step.
  std::string row, column, value, changed;
  std::istringstream lines(csv.out);
  // Stops at the first line whose changed field is "1". Only lines of the second step are parsed,
  // others are skipped.
  for (std::string text; changed != "1" && std::getline(lines, text);) {
    // rfind at position 0 tests whether the line begins with "2. step,".
    if (text.rfind("2. step,", 0) != 0)
      continue;
    // substr(8) drops "2. step,", which has 8 characters, leaving "row,column,value,changed".
    std::istringstream parts(text.substr(8));
    std::getline(parts, row, ',');
    std::getline(parts, column, ',');
    std::getline(parts, value, ',');
    std::getline(parts, changed, ',');
  }
  // Fails at once if the second step changed no cell, since the explain call would then have
  // nothing to name.
  ASSERT_EQ(changed, "1");
  // --cell gets the CSV's numbers unchanged. The values agree only if both count from 1.
  Outcome explained = run({"explain", "kelvor", "frimmel", roads, "--step", "2", "--cell",
                           row + "," + column, "--format", "json"});
  ASSERT_EQ(explained.status, 0) << explained.err;
  // The explained cell must carry the CSV's value and be marked changed.
  EXPECT_NE(explained.out.find("\"value\": \"" + value + "\", \"changed\": true"),
            std::string::npos)
      << explained.out << row << "," << column;

  // Without --steps the CSV holds the final matrix only.
  Outcome result = run({"compute", "--format", "csv", "kelvor", "frimmel", roads});
  dir.write("r.csv", result.out);
  // import reads the CSV back into a new frimmel matrix; relative paths resolve in the program
  // directory.
  ASSERT_EQ(run({"import", "--semiring", "frimmel", "r.csv", "R.frimmel.matrix"}).status, 0);
  // Computing the reimported matrix with iteration must give CSV that starts with the same 120
  // bytes: the header and the first cells.
  EXPECT_EQ(run({"compute", "--format", "csv", "iteration", "frimmel", "R.frimmel.matrix"})
                .out.substr(0, 120),
            result.out.substr(0, 120));
  // The older header, with "row,column", counts from 0. Its (0,1)=5 and (1,0)=6 become cells (1,2)
  // and (2,1), and the unlisted cells the -oo seen below.
  dir.write("old.csv", "matrix,row,column,value,changed\nR,0,1,5,0\nR,1,0,6,0\n");
  ASSERT_EQ(run({"import", "--semiring", "frimmel", "old.csv", "O.frimmel.matrix"}).status, 0);
  EXPECT_EQ(testsupport::read_file(dir.file("O.frimmel.matrix")),
            testsupport::matrix_text({{"-oo", "5"}, {"6", "-oo"}}));
  // Under the new header, 0 is no row number, because its rows run from 1.
  dir.write("zero.csv", "matrix,row_from_1,column_from_1,value,changed\nR,0,1,5,0\n");
  Outcome zero = run({"import", "--semiring", "frimmel", "zero.csv", "Z.frimmel.matrix"});
  // Status 6: an input that import cannot read.
  EXPECT_EQ(zero.status, 6);
  // The message gives the accepted range, 1 to 10000, where the old header's message says 0 to
  // 9999.
  EXPECT_NE(zero.err.find("'0' is not a row number (1 to 10000)"), std::string::npos) << zero.err;
}

// Texts of description files reach the terminal with their control
// characters written out, in explain and in compute's step phrases; the
// handout repairs a matrix file name that is not UTF-8.
TEST_F(Cli, DescriptionTextsAreEscapedForTheTerminalAndNamesRepairedForPages) {
  // Plants control characters in the copies of two description files inside the program directory;
  // the source tree's files stay as they are.
  for (const std::string info :
       {"semirings/frimmel.semiring.info", "algorithms/kelvor.algorithm.info"}) {
    std::string text = testsupport::read_file(dir.file(info));
    // The anchor for each file: the mult attribute in the semiring file, and a step element for t
    // = 1 in the algorithm file.
    const std::string says = info[0] == 's' ? "mult=\"a + b\"" : "<step when=\"t = 1\"";
    const size_t at = text.find(says);
    ASSERT_NE(at, std::string::npos) << info;
    // Inserting at size - 1 puts the text just before the anchor's closing quote. In the semiring
    // file it lands inside the value "a + b". In the algorithm file it closes the when value and
    // opens a says attribute whose value holds control characters.
    text.insert(at + says.size() - 1,
                info[0] == 's' ? "\x1b[31m" : "\" says=\"pivot \x1b]0;owned\x07");
    dir.write(info, text);
  }
  const std::string roads = example("Roads.frimmel.matrix");
  // explain of step 1 without --cell, which shows the step's phrase.
  Outcome explained = run({"explain", "kelvor", "frimmel", roads, "--step", "1"});
  ASSERT_EQ(explained.status, 0) << explained.err;
  // Step 2 with --path shows a product written with the semiring's planted text.
  Outcome pivot = run({"explain", "kelvor", "frimmel", roads, "--step", "2", "--path"});
  ASSERT_EQ(pivot.status, 0) << pivot.err;
  Outcome steps = run({"compute", "--steps", "kelvor", "frimmel", roads});
  ASSERT_EQ(steps.status, 0) << steps.err;
  // Both the explanation and compute's step phrases must come out escaped.
  for (const Outcome *r : {&explained, &steps}) {
    EXPECT_EQ(r->out.find('\x1b'), std::string::npos) << r->out;
    EXPECT_EQ(r->out.find('\x07'), std::string::npos) << r->out;
    // Each control character is written out as a backslash, "x" and two hex digits.
    EXPECT_NE(r->out.find("pivot \\x1b]0;owned\\x07"), std::string::npos) << r->out;
  }
  EXPECT_EQ(pivot.out.find('\x1b'), std::string::npos) << pivot.out;
  // The planted text in the semiring's operation appears, escaped, inside the product of the path.
  EXPECT_NE(pivot.out.find("14\\x1b[31m = 21"), std::string::npos) << pivot.out;

  // A file name with two bytes that are no valid UTF-8, as the replacement characters checked
  // below show.
  const std::string bad = dir.file("R\xff\xfe.frimmel.matrix");
  fs::copy_file(roads, bad);
  Outcome html = run({"compute", "--format", "html", "kelvor", "frimmel", bad});
  ASSERT_EQ(html.status, 0) << html.err;
  // The whole page must be valid UTF-8 despite the file name.
  EXPECT_TRUE(g_utf8_validate(html.out.c_str(), static_cast<gssize>(html.out.size()), nullptr));
  // Each invalid byte of the name becomes one U+FFFD replacement character in the matrix name.
  EXPECT_NE(html.out.find("<dd>R\ufffd\ufffd</dd>"), std::string::npos);
}

// A matrix name may hold points: the handout names the matrix as the window
// lists its file, all before ".SEMIRING.matrix".
TEST_F(Cli, HtmlHandoutNamesADottedMatrixAsTheWindowDoes) {
  // A copy of the roads example whose name holds an extra point before the semiring part.
  fs::copy_file(example("Roads.frimmel.matrix"), dir.file("Roads.backup.frimmel.matrix"));
  Outcome r =
      run({"compute", "--format", "html", "kelvor", "frimmel", "Roads.backup.frimmel.matrix"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The matrix name is everything before ".frimmel.matrix", so "Roads.backup" keeps its inner
  // point, and the title uses the display names of algorithm and semiring.
  EXPECT_NE(r.out.find("<h1>Kelvor over Shortest distance: Roads.backup</h1>"), std::string::npos);
  EXPECT_NE(r.out.find("<dt>Matrix</dt><dd>Roads.backup</dd>"), std::string::npos);
}

// Blanks at the end of a cell text are no part of it, even with --strict:
// a capacity "oo " is the unlimited capacity, as typed in the editor.
TEST_F(Cli, TrailingBlanksOfACellAreNoPartOfIt) {
  // Two cells with a trailing blank, "oo " and "7 ".
  const std::string path =
      dir.write("Pipes.capacity.matrix", testsupport::matrix_text({{"0", "oo "}, {"7 ", "0"}}));
  // --strict refuses a cell that does not read whole. The run succeeding shows the blanks are
  // trimmed, not left as an unread rest.
  Outcome r = run({"compute", "--strict", "--format", "csv", "kelvor", "capacity", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The CSV writes "oo" without the blank, in the Final matrix at row 1, column 2.
  EXPECT_NE(r.out.find("Final matrix,1,2,oo,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Final matrix,2,1,7,"), std::string::npos) << r.out;
}

// Every option that takes a value takes it as "--name value" and as
// "--name=value", in every command.
TEST_F(Cli, OptionValuesMayFollowAnEqualsSign) {
  // An edge list of the single edge a to b, for import.
  dir.write("g.txt", "a b\n");
  const std::string roads = example("Roads.frimmel.matrix");
  // Each entry pairs the spaced and the joined form of one command line; both must give the same
  // status and output.
  const std::vector<std::vector<std::string>> runs[] = {
      {{"compute", "--format", "csv", "--max-size", "5", "kelvor", "frimmel", roads},
       {"compute", "--format=csv", "--max-size=5", "kelvor", "frimmel", roads}},
      {{"import", "--semiring", "boolean", "--from", "edges", "--max-size", "4", "g.txt",
        "G.boolean.matrix"},
       {"import", "--semiring=boolean", "--from=edges", "--max-size=4", "--force", "g.txt",
        "G.boolean.matrix"}},
      {{"check", "--format", "json", "--samples", "0,1", "semirings/boolean.semiring"},
       {"check", "--format=json", "--samples=0,1", "semirings/boolean.semiring"}},
  };
  // The spaced form runs first in each pair; that order is what lets the joined import find its
  // output taken.
  for (const auto &forms : runs) {
    // The command word names the pair in a failure report.
    SCOPED_TRACE(forms[0][0]);
    Outcome spaced = run(forms[0]);
    Outcome joined = run(forms[1]);
    EXPECT_EQ(spaced.status, 0) << spaced.err;
    // The joined form must end with the same status as the spaced one, and both outputs are
    // compared as text.
    EXPECT_EQ(joined.status, spaced.status) << joined.err;
    EXPECT_EQ(joined.out, spaced.out);
  }
}

// A colour name from settings.xml, as the window takes it, reaches every
// drawing format; a text that names no colour gives the program's default
// colour in every format alike, as in the window.
TEST_F(Cli, HighlightColourReachesEveryFormat) {
  // One setting value and the fragment each drawing format must then contain.
  struct Case {
    const char *setting;
    const char *html, *dot, *svg;
  };
  // "Light Blue" is a colour name and becomes #add8e6. A text that names no colour gives #ffaa88
  // in all three formats.
  const Case cases[] = {
      {"Light Blue", "td.changed { background: #add8e6; }", "color=\"#add8e6\", penwidth=3",
       "stroke=\"#add8e6\""},
      {"no such colour", "td.changed { background: #ffaa88; }", "color=\"#ffaa88\", penwidth=3",
       "stroke=\"#ffaa88\""},
  };
  for (const Case &c : cases) {
    // Replaces settings.xml whole: only the maximum size and the highlight colour are set.
    dir.write("settings.xml", std::string("<settings><item key=\"max_matrix_size\">10</item>"
                                          "<item key=\"matrix_highlight_color\">") +
                                  c.setting + "</item></settings>");
    // Each format paired with the fragment it must contain for this setting.
    for (const auto &[format, part] : {std::pair{"html", c.html}, {"dot", c.dot}, {"svg", c.svg}}) {
      Outcome r = run({"compute", "--steps", "--format", format, "trisket", "boolean",
                       example("Reachability.boolean.matrix")});
      // ASSERT stops this case on a failed run, so the fragment is not looked for in an error's
      // empty output.
      ASSERT_EQ(r.status, 0) << c.setting << ", " << format << ": " << r.err;
      EXPECT_NE(r.out.find(part), std::string::npos) << c.setting << ", " << format << ": " << part;
    }
  }
}

// With a language file chosen, the handout's own words follow it like the
// step captions do, so a page is never half in one language.
TEST_F(Cli, HtmlHandoutSpeaksTheChosenLanguageThroughout) {
  // Copies the language files into the program directory; the settings below name lang/de.xml.
  fs::copy(std::string(QUORLANE_SOURCE_DIR) + "/lang", dir.mkdir("lang"));
  // A settings file of its own: matrices directory, maximum size and the German language file.
  dir.write("settings.xml", "<settings><item key=\"matrices_directory\">$matrices</item>"
                            "<item key=\"max_matrix_size\">10</item>"
                            "<item key=\"language_file\">lang/de.xml</item></settings>");
  Outcome r = run({"compute", "--steps", "--format", "html", "kelvor", "frimmel",
                   example("Roads.frimmel.matrix")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string &page = r.out;
  // German words from the page's header, the pseudo-code, the legend and the step captions.
  for (const char *part :
       {"<h1>Kelvor über Kürzeste Entfernung: Roads</h1>", "<dt>Algorithmus</dt>",
        "<dt>Halbring</dt>", "<dt>Matrix</dt>", "<h2>Pseudocode</h2>", "für p := 1 bis n:",
        "</span> markiert die Zellen", "<h2>Anfangsmatrix</h2>", "<h2>1. Schritt</h2>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // The plug-ins' own texts too: the shipped description files carry them
  // in German.
  for (const char *english : {" over ", "<dt>Algorithm</dt>", "Pseudo-code", "marks the cells",
                              "Initial matrix", "Shortest distance", "return A"})
    EXPECT_EQ(page.find(english), std::string::npos) << english;
}

// A matrix file of the given rows of cell texts and node names (none when
// names is empty; "" for a node without a name), as the store writes it.
std::string named_matrix_text(const std::vector<std::vector<std::string>> &rows,
                              const std::vector<std::string> &names) {
  // Starts from the store's text without names and inserts a names element when names is not
  // empty.
  std::string text = testsupport::matrix_text(rows);
  if (names.empty())
    return text;
  std::string element = "<names>\n";
  for (const std::string &name : names) {
    // g_markup_escape_text turns &, < and > into entities, so names with markup match what the
    // store writes.
    char *escaped = g_markup_escape_text(name.c_str(), -1);
    // An empty name is written as the self-closing <name/>, which is how the store marks a node
    // without a name.
    element +=
        name.empty() ? std::string("<name/>\n") : "<name>" + std::string(escaped) + "</name>\n";
    // The escaped copy is released even for an empty name, where it is not used.
    g_free(escaped);
  }
  // The names element goes before the first row. A matrix without rows takes it before its closing
  // tag.
  const size_t rows_begin = text.find("<row>");
  return text.insert(rows_begin == std::string::npos ? text.rfind("</matrix>") : rows_begin,
                     element + "</names>\n");
}

// import: a table of inputs, each with the exact matrix (as rows of cell
// texts and node names) and numbering it makes, or the exact message and
// status it fails with, leaving no output behind.
struct ImportCase {
  // Also the test's name, so it holds only letters, digits and underscores.
  const char *what;
  // The input's file name, relative to the program directory. Its ending decides how the file is
  // read when --from is not given: the roads.csv edge list is read as a table, and g.dot files as
  // dot.
  const char *input_name;
  const char *input;
  // Options such as --semiring come before INPUT and OUTPUT, whose order is fixed by the test.
  std::vector<std::string> options; // before INPUT OUTPUT
  int status;
  const char *err;                              // the whole standard error
  const char *out;                              // the whole standard output
  // Rows of cell texts for named_matrix_text; left empty for a failure, where no file may appear.
  std::vector<std::vector<std::string>> matrix; // the file written, if any
  // Empty for a matrix written without names, such as nodes numbered 1 to n.
  std::vector<std::string> names = {};          // its node names, if any
};
void PrintTo(const ImportCase &c, std::ostream *os) {
  *os << c.what;
}

class CliImport : public Cli, public testing::WithParamInterface<ImportCase> {};

// One import case: exact status, standard error and standard output, then the file it wrote or the
// absence of any file.
TEST_P(CliImport, MakesTheMatrixOrSaysExactlyWhatIsWrong) {
  const ImportCase &c = GetParam();
  // The input is written at the top of the program directory under its case name.
  dir.write(c.input_name, c.input);
  std::vector<std::string> arguments = {"import"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back(c.input_name);
  // The output's semiring part "x" names no semiring. standard error is compared whole, so the
  // cases show no note about it.
  arguments.push_back("Out.x.matrix");
  Outcome r = run(arguments);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, c.out);
  // Only a success writes a file. Its text must equal what the store writes for the expected cells
  // and names.
  if (c.status == 0)
    EXPECT_EQ(testsupport::read_file(dir.file("Out.x.matrix")),
              named_matrix_text(c.matrix, c.names));
  else
    EXPECT_FALSE(testsupport::exists(dir.file("Out.x.matrix")));
  // No temporary file is left beside the output either way.
  for (const auto &entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("Out.x.matrix."), std::string::npos);
}

// Statuses in these cases: 0 for success, 6 for an input that cannot be read as edges, a table or
// dot, 3 for an unknown semiring, and 2 for misuse of the options.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliImport,
    testing::Values(
        ImportCase{"edges_words_values_comments_and_a_lone_node",
                   "roads.txt",
                   "# towns\nAnn Bob 3\n  Bob   Cy  4 \r\n\nCy Ann 1\nDee\n",
                   {"--semiring", "frimmel"},
                   0,
                   "quorlane-cli: note: no road of 'roads.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = Ann\n2 = Bob\n3 = Cy\n4 = Dee\n",
                   {{"-oo", "3", "-oo", "-oo"},
                    {"-oo", "-oo", "4", "-oo"},
                    {"1", "-oo", "-oo", "-oo"},
                    {"-oo", "-oo", "-oo", "-oo"}},
                   {"Ann", "Bob", "Cy", "Dee"}},
        ImportCase{"edges_written_with_commas",
                   "g.txt",
                   "a,b,3\nb , c , 4\nc,a\nd,\n",
                   {"--semiring", "frimmel"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = a\n2 = b\n3 = c\n4 = d\n",
                   {{"-oo", "3", "-oo", "-oo"},
                    {"-oo", "-oo", "4", "-oo"},
                    {"0", "-oo", "-oo", "-oo"},
                    {"-oo", "-oo", "-oo", "-oo"}},
                   {"a", "b", "c", "d"}},
        ImportCase{"edges_with_commas_and_a_name_missing",
                   "g.txt",
                   "a,b\n  ,b,3\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:2:3: a node name is missing before ','\n",
                   "",
                   {}},
        ImportCase{"edges_as_a_spreadsheet_writes_them_with_a_header",
                   "roads.txt",
                   "from,to,km\nAldgate,Port Ellen,7.5\nPort Ellen,Ash & Oak,3.25\n"
                   "\"Ash & Oak\",\"Dale \"\"Elan\"\"\",2.5\n",
                   {"--semiring", "frimmel"},
                   0,
                   "quorlane-cli: note: roads.txt:1:1: the first line 'from,to,km' names the "
                   "columns; it was skipped\n"
                   "quorlane-cli: note: no road of 'roads.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = Aldgate\n2 = Port Ellen\n3 = Ash & Oak\n4 = Dale \"Elan\"\n",
                   {{"-oo", "15/2", "-oo", "-oo"},
                    {"-oo", "-oo", "13/4", "-oo"},
                    {"-oo", "-oo", "-oo", "5/2"},
                    {"-oo", "-oo", "-oo", "-oo"}},
                   {"Aldgate", "Port Ellen", "Ash & Oak", "Dale \"Elan\""}},
        ImportCase{"edges_separated_by_tabs_both_ways",
                   "roads.txt",
                   "# roads\nPort Ellen\tAsh & Oak\t3.25\nAsh & Oak\tPort Ellen\t13/4\n"
                   "Corfe\tPort Ellen\t\nPort Ellen\tCorfe\t-\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = Port Ellen\n2 = Ash & Oak\n3 = Corfe\n",
                   {{"-oo", "13/4", "-oo"}, {"13/4", "-oo", "-oo"}, {"-oo", "-oo", "-oo"}},
                   {"Port Ellen", "Ash & Oak", "Corfe"}},
        ImportCase{"separator_of_the_first_line_holds_for_the_file",
                   "g.txt",
                   "a;b;1\nPort Ellen;Ash, Oak;2\n",
                   {"--undirected", "--semiring", "frimmel"},
                   0,
                   "",
                   "1 = a\n2 = b\n3 = Port Ellen\n4 = Ash, Oak\n",
                   {{"-oo", "1", "-oo", "-oo"},
                    {"1", "-oo", "-oo", "-oo"},
                    {"-oo", "-oo", "-oo", "2"},
                    {"-oo", "-oo", "2", "-oo"}},
                   {"a", "b", "Port Ellen", "Ash, Oak"}},
        ImportCase{"a_header_only_as_the_first_line",
                   "g.txt",
                   "a,b,1\nfrom,to,km\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:2:9: 'km' is not a value of semiring 'frimmel'\n",
                   "",
                   {}},
        ImportCase{"edges_with_a_fourth_field",
                   "g.txt",
                   "a,b,1,,\nb,a,2,x\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:2:7: a fourth field; a line of an edge list has at most "
                   "three: from, to and value\n",
                   "",
                   {}},
        ImportCase{"no_road_words_in_shortest_distance",
                   "g.txt",
                   "a b -\nb c inf\nc a oo\na c \u221e\nb a 2\nc b INF\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = a\n2 = b\n3 = c\n",
                   {{"-oo", "-oo", "-oo"}, {"2", "-oo", "-oo"}, {"-oo", "-oo", "-oo"}},
                   {"a", "b", "c"}},
        ImportCase{"oo_is_the_one_of_capacity_and_a_dash_no_road",
                   "g.txt",
                   "a b oo\nb a -\n",
                   {"--semiring", "capacity"},
                   0,
                   "",
                   "1 = a\n2 = b\n",
                   {{"0", "oo"}, {"0", "0"}},
                   {"a", "b"}},
        ImportCase{"infinity_where_no_road_is_no_infinity",
                   "g.txt",
                   "a b inf\n",
                   {"--semiring", "capacity"},
                   6,
                   "quorlane-cli: g.txt:1:5: 'inf' is not a value of semiring 'capacity'; for no "
                   "road write '-' or 0, for its one oo\n",
                   "",
                   {}},
        ImportCase{"oo_in_the_boolean_semiring",
                   "g.csv",
                   "1,oo\n0,1\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.csv:1:3: 'oo' is not a value of semiring 'boolean'; for no "
                   "road write '-' or 0, for its one 1\n",
                   "",
                   {}},
        ImportCase{"size_error_counts_the_towns_not_the_header",
                   "roads.txt",
                   "from,to,km\nAldgate,Port Ellen,7.5\nPort Ellen,Ash & Oak,3.25\n"
                   "Ash & Oak,Brindle,2.5\nBrindle,Corfe,1\nCorfe,Dunmow,2\n",
                   {"--semiring", "frimmel", "--max-size", "5"},
                   6,
                   "quorlane-cli: 'roads.txt' has 6 nodes, more than the maximum matrix size 5; "
                   "nothing was written\n",
                   "",
                   {}},
        ImportCase{"nodes_numbered_out_of_order_keep_their_numbers",
                   "g.txt",
                   "1 3\n2 3\n3 1\n",
                   {"--semiring", "boolean"},
                   0,
                   "",
                   "1 = 1\n2 = 2\n3 = 3\n",
                   {{"0", "0", "1"}, {"0", "0", "1"}, {"1", "0", "0"}}},
        ImportCase{"dot_label_that_is_another_nodes_number",
                   "g.dot",
                   "digraph {\n  1 -> 2 -> 1\n  2 [label=\"3\"]\n  3\n}\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.dot:3:13: the node name '3' cannot be kept: '3' is the number "
                   "shown for node 3\n",
                   "",
                   {}},
        ImportCase{
            "edge_list_read_as_a_table",
            "roads.csv",
            "Mill,Ford,4\nFord,Hill,3\nHill,Lake,2\nLake,Mill,1\n",
            {"--semiring", "frimmel"},
            6,
            "quorlane-cli: roads.csv:1:1: row 1 has 3 values; a matrix of 4 rows needs 4 (for "
            "an edge list FROM,TO[,VALUE] add --from edges)\n",
            "",
            {}},
        ImportCase{"edges_without_values_are_one",
                   "g.txt",
                   "2 1\n1 1\n",
                   {"--semiring", "boolean"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = 1\n2 = 2\n",
                   {{"1", "0"}, {"1", "0"}}},
        ImportCase{"csv_with_empty_cells_and_quotes",
                   "m.csv",
                   "1, ,\"0\"\n,,1\n1,1,\n\n",
                   {"--semiring", "boolean"},
                   0,
                   "",
                   "",
                   {{"1", "0", "0"}, {"0", "0", "1"}, {"1", "1", "0"}}},
        ImportCase{"dot_chain_labels_and_comments",
                   "g.dot",
                   "// pipes\ndigraph \"net\" {\n  node [shape=box];\n  s -> a [label=\"5\", "
                   "color=red];\n  a -> b -> t;\n  rankdir=LR\n  /* end */ t;\n}\n",
                   {"--semiring", "capacity", "--from", "dot"},
                   0,
                   "",
                   "1 = s\n2 = a\n3 = b\n4 = t\n",
                   {{"0", "5", "0", "0"},
                    {"0", "0", "oo", "0"},
                    {"0", "0", "0", "oo"},
                    {"0", "0", "0", "0"}},
                   {"s", "a", "b", "t"}},
        ImportCase{"csv_from_a_spreadsheet_with_a_byte_order_mark",
                   "m.csv",
                   "\xEF\xBB\xBF"
                   "1,0\r\n0,1\r\n",
                   {"--semiring", "boolean"},
                   0,
                   "",
                   "",
                   {{"1", "0"}, {"0", "1"}}},
        ImportCase{"csv_with_semicolons_as_spreadsheets_write_them",
                   "m.csv",
                   "1; ;\"0\"\n;;1\n1;1;\n",
                   {"--semiring", "boolean"},
                   0,
                   "",
                   "",
                   {{"1", "0", "0"}, {"0", "0", "1"}, {"1", "1", "0"}}},
        ImportCase{"csv_quoted_semicolon_is_part_of_the_value",
                   "m.csv",
                   "1;\"0;0\"\n0;1\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: m.csv:1:3: '0;0' is not a value of semiring 'boolean'\n",
                   "",
                   {}},
        ImportCase{"csv_with_tabs",
                   "m.csv",
                   "1\t\t0\n\t\t1\n1\t1\t\n",
                   {"--semiring", "boolean"},
                   0,
                   "",
                   "",
                   {{"1", "0", "0"}, {"0", "0", "1"}, {"1", "1", "0"}}},
        ImportCase{"csv_with_semicolons_in_a_comma_table",
                   "m.csv",
                   "1,0\n0;1\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: m.csv:2:1: row 2 has 1 value; a matrix of 2 rows needs 2\n",
                   "",
                   {}},
        ImportCase{"edges_in_latin_1",
                   "g.txt",
                   "Ann Bob\nM\xfcnchen Ann\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.txt:2:2: not UTF-8 text; save the file as UTF-8\n",
                   "",
                   {}},
        ImportCase{"edges_in_utf_16",
                   "g.txt",
                   "\xff\xfe"
                   "a",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.txt:1:1: not UTF-8 text; save the file as UTF-8\n",
                   "",
                   {}},
        ImportCase{
            "dot_weight_is_the_value_without_a_label",
            "g.dot",
            "digraph {\n  a -> b [weight=2];\n  b -> c [weight=5, label=\"7\"];\n  c -> a\n}\n",
            {"--semiring", "frimmel", "--from", "dot"},
            0,
            "",
            "1 = a\n2 = b\n3 = c\n",
            {{"-oo", "2", "-oo"}, {"-oo", "-oo", "7"}, {"0", "-oo", "-oo"}},
            {"a", "b", "c"}},
        ImportCase{"dot_edge_defaults_apply_to_the_edges_after_them",
                   "g.dot",
                   "digraph {\n  a -> b;\n  edge [label=4];\n  b -> c [weight=2];\n"
                   "  c -> a [label=9]\n}\n",
                   {"--semiring", "frimmel", "--from", "dot"},
                   0,
                   "",
                   "1 = a\n2 = b\n3 = c\n",
                   {{"-oo", "0", "-oo"}, {"-oo", "-oo", "4"}, {"9", "-oo", "-oo"}},
                   {"a", "b", "c"}},
        ImportCase{"value_not_read_whole",
                   "g.txt",
                   "a b 1\nb a 10x\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:2:5: '10x' is not a value of semiring 'frimmel'\n",
                   "",
                   {}},
        ImportCase{"second_edge_between_the_same_nodes",
                   "g.txt",
                   "a b\nb c\n  a   b\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.txt:3:7: a second edge from 'a' to 'b' (the first is on line "
                   "1)\n",
                   "",
                   {}},
        ImportCase{"csv_row_of_the_wrong_length",
                   "m.csv",
                   "1,0\n0,1,1\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: m.csv:2:1: row 2 has 3 values; a matrix of 2 rows needs 2\n",
                   "",
                   {}},
        ImportCase{"columns_count_characters_not_bytes",
                   "g.txt",
                   "édouard bob 1\nbob édouard x\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.txt:2:13: 'x' is not a value of semiring 'boolean'\n",
                   "",
                   {}},
        ImportCase{"csv_unclosed_quote",
                   "m.csv",
                   "1,\"0\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: m.csv:1:3: a quoted value is not closed\n",
                   "",
                   {}},
        ImportCase{"dot_undirected_graph_stands_for_both_directions",
                   "g.dot",
                   "graph { a -- b -- c [label=7.5]; c -- b [label=\"15/2\"] }\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = a\n2 = b\n3 = c\n",
                   {{"-oo", "15/2", "-oo"}, {"15/2", "-oo", "15/2"}, {"-oo", "15/2", "-oo"}},
                   {"a", "b", "c"}},
        ImportCase{"dot_directed_edge_in_an_undirected_graph",
                   "g.dot",
                   "graph {\n a -> b\n}\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.dot:2:4: '->' is a directed edge; use '--' in a graph\n",
                   "",
                   {}},
        ImportCase{"dot_undirected_graph_with_two_values_for_one_edge",
                   "g.dot",
                   "graph {\n a -- b [label=1]\n b -- a [label=2]\n}\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.dot:3:16: the edge between 'b' and 'a' has another value on "
                   "line 2; an undirected graph needs the same value both ways\n",
                   "",
                   {}},
        ImportCase{"decimals_in_a_fraction_semiring_are_exact_fractions",
                   "g.txt",
                   "a b 7.5\nb c 0.1\nc a +2.50\na c 3.0\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = a\n2 = b\n3 = c\n",
                   {{"-oo", "15/2", "3"}, {"-oo", "-oo", "1/10"}, {"5/2", "-oo", "-oo"}},
                   {"a", "b", "c"}},
        ImportCase{"decimals_in_probability_and_capacity",
                   "g.txt",
                   "a b 0.125\nb a 1.0\n",
                   {"--semiring", "probability"},
                   0,
                   "",
                   "1 = a\n2 = b\n",
                   {{"0", "1/8"}, {"1", "0"}},
                   {"a", "b"}},
        ImportCase{"no_plain_decimal_is_refused_as_before",
                   "g.txt",
                   "a b 7.\nb a .5\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:1:5: '7.' is not a value of semiring 'frimmel'\n",
                   "",
                   {}},
        ImportCase{"a_decimal_in_a_semiring_without_fractions",
                   "g.txt",
                   "a b 0.5\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.txt:1:5: '0.5' is not a value of semiring 'boolean'\n",
                   "",
                   {}},
        ImportCase{"undirected_edges_written_once_or_both_ways_alike",
                   "g.txt",
                   "a b 7.5\nb a 15/2\nb c 2\nc c 1\n",
                   {"--undirected", "--semiring", "frimmel"},
                   0,
                   "",
                   "1 = a\n2 = b\n3 = c\n",
                   {{"-oo", "15/2", "-oo"}, {"15/2", "-oo", "2"}, {"-oo", "2", "1"}},
                   {"a", "b", "c"}},
        ImportCase{"undirected_edge_written_both_ways_with_two_values",
                   "g.txt",
                   "a b 1\nc a 4\nb a 2\n",
                   {"--undirected", "--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:3:5: the edge between 'b' and 'a' has another value on "
                   "line 1; an undirected graph needs the same value both ways\n",
                   "",
                   {}},
        ImportCase{"undirected_table_must_be_symmetric",
                   "m.csv",
                   ",1,\n2,,\n,,\n",
                   {"--undirected", "--semiring", "frimmel"},
                   6,
                   "quorlane-cli: m.csv:2:1: the edge between '2' and '1' has another value on "
                   "line 1; an undirected graph needs the same value both ways\n",
                   "",
                   {}},
        ImportCase{"undirected_table_given_in_one_half",
                   "m.csv",
                   ",1,\n,,2\n,,\n",
                   {"--undirected", "--semiring", "frimmel"},
                   0,
                   "",
                   "",
                   {{"-oo", "1", "-oo"}, {"1", "-oo", "2"}, {"-oo", "2", "-oo"}}},
        ImportCase{"quoted_names_with_escapes",
                   "g.txt",
                   "\"New York\" Boston 3\n\"say \\\"hi\\\" \\\\ now\"  \"New York\"\n",
                   {"--semiring", "frimmel"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = New York\n2 = Boston\n3 = say \"hi\" \\ now\n",
                   {{"-oo", "3", "-oo"}, {"-oo", "-oo", "-oo"}, {"0", "-oo", "-oo"}},
                   {"New York", "Boston", "say \"hi\" \\ now"}},
        ImportCase{"quoted_name_not_closed",
                   "g.txt",
                   "a b\n b \"New York 3\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:2:4: a quoted name is not closed\n",
                   "",
                   {}},
        ImportCase{"quoted_name_with_an_unknown_escape",
                   "g.txt",
                   "\"a\\qb\" c\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:1:3: unknown escape in a quoted name (use \\\", \\\\, "
                   "\\t or \\n)\n",
                   "",
                   {}},
        ImportCase{"csv_with_a_row_and_a_column_of_names",
                   "roads.csv",
                   "from\\to,Aston,Brook\nAston,,7.5\nBrook,3,\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = Aston\n2 = Brook\n",
                   {{"-oo", "15/2"}, {"3", "-oo"}},
                   {"Aston", "Brook"}},
        ImportCase{
            "csv_with_a_row_of_names",
            "roads.csv",
            "Aston;Brook;Cole\n;7,;\n",
            {"--semiring", "frimmel"},
            6,
            "quorlane-cli: roads.csv:1:1: row 1 has 3 values; a matrix of 2 rows needs 2 (for "
            "an edge list FROM,TO[,VALUE] add --from edges)\n",
            "",
            {}},
        ImportCase{"csv_with_a_row_of_names_only",
                   "roads.csv",
                   "Aston;Brook\n;1\n2;\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = Aston\n2 = Brook\n",
                   {{"-oo", "1"}, {"2", "-oo"}},
                   {"Aston", "Brook"}},
        ImportCase{"csv_with_a_column_of_names_only",
                   "roads.csv",
                   "Aston,,1\nBrook,2,\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = Aston\n2 = Brook\n",
                   {{"-oo", "1"}, {"2", "-oo"}},
                   {"Aston", "Brook"}},
        ImportCase{"csv_whose_row_and_column_names_disagree",
                   "roads.csv",
                   ",Aston,Brook\nAston,,1\nBrk,2,\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: roads.csv:3:1: row 3 is named 'Brk' but its column 'Brook'; the "
                   "names of the rows and columns must agree\n",
                   "",
                   {}},
        ImportCase{"csv_with_a_name_twice",
                   "roads.csv",
                   "Aston,Aston\n,1\n2,\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: roads.csv:1:7: the name 'Aston' is given twice\n",
                   "",
                   {}},
        ImportCase{"reflexive_adds_the_one_to_the_diagonal",
                   "g.txt",
                   "a b 3\nb b 5\nc\n",
                   {"--reflexive", "--semiring", "capacity"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = a\n2 = b\n3 = c\n",
                   {{"oo", "3", "0"}, {"0", "oo", "0"}, {"0", "0", "oo"}},
                   {"a", "b", "c"}},
        ImportCase{"reflexive_in_a_semiring_with_a_sum_of_its_own",
                   "g.txt",
                   "a a 1\nb\n",
                   {"--reflexive", "--semiring", "frimmel"},
                   0,
                   "",
                   "1 = a\n2 = b\n",
                   {{"0", "-oo"}, {"-oo", "0"}},
                   {"a", "b"}},
        ImportCase{"hostile_values_are_written_out",
                   "g.txt",
                   "red <b>&amp; 3\n\"bell\" x \x1b]0;t\x07\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:2:10: '\\x1b]0;t\\x07' is not a value of semiring "
                   "'frimmel'\n",
                   "",
                   {}},
        ImportCase{"name_with_an_escape_sequence_is_refused",
                   "g.txt",
                   "a b 3\n\x1b[31mred a\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:2:1: the node name '\\x1b[31mred' cannot be kept: a node "
                   "name may not hold control characters or line breaks\n",
                   "",
                   {}},
        ImportCase{"name_with_a_line_break_is_refused",
                   "g.txt",
                   "a \"bell\\n\x07\"\n",
                   {"--semiring", "frimmel"},
                   6,
                   "quorlane-cli: g.txt:1:3: the node name 'bell\\x0a\\x07' cannot be kept: a node "
                   "name may not hold control characters or line breaks\n",
                   "",
                   {}},
        ImportCase{"markup_in_names_is_kept_and_escaped_in_the_file",
                   "g.txt",
                   "\"<b>&\\\"x\\\"\" Brook 2\n<i>'y'</i>\n",
                   {"--semiring", "frimmel"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = <b>&\"x\"\n2 = Brook\n3 = <i>'y'</i>\n",
                   {{"-oo", "2", "-oo"}, {"-oo", "-oo", "-oo"}, {"-oo", "-oo", "-oo"}},
                   {"<b>&\"x\"", "Brook", "<i>'y'</i>"}},
        ImportCase{"name_of_32_characters_is_kept",
                   "g.txt",
                   "\"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                   "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                   "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                   "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\" b\n",
                   {"--semiring", "boolean"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                   "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                   "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                   "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n2 = b\n",
                   {{"0", "1"}, {"0", "0"}},
                   {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                    "b"}},
        ImportCase{"name_of_33_characters_is_refused",
                   "g.txt",
                   "a b\nb \"Llanfair Pwllgwyngyll Gogerychwyr\" 1\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.txt:2:3: the node name 'Llanfair Pwllgwyngyll Gogerychwyr' "
                   "cannot be kept: a node name has at most 32 characters (this one has 33)\n",
                   "",
                   {}},
        ImportCase{"names_that_are_one_once_trimmed_are_refused",
                   "g.txt",
                   "\"Aston \" Brook\nBrook Aston\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.txt:2:7: the node names 'Aston ' (line 1) and 'Aston' are one "
                   "name once their blanks are trimmed\n",
                   "",
                   {}},
        ImportCase{"blanks_around_a_quoted_name_are_trimmed",
                   "g.txt",
                   "\" Aston \" Brook\n",
                   {"--semiring", "boolean"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 =  Aston \n2 = Brook\n",
                   {{"0", "1"}, {"0", "0"}},
                   {"Aston", "Brook"}},
        ImportCase{"nodes_numbered_1_to_n_keep_no_names",
                   "g.txt",
                   "1 2\n2 3\n",
                   {"--semiring", "boolean"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = 1\n2 = 2\n3 = 3\n",
                   {{"0", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}}},
        ImportCase{"a_number_that_is_its_own_node_keeps_no_name",
                   "g.txt",
                   "1 Brook\n",
                   {"--semiring", "boolean"},
                   0,
                   "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                   "one-way roads; --undirected makes every road two-way\n",
                   "1 = 1\n2 = Brook\n",
                   {{"0", "1"}, {"0", "0"}},
                   {"", "Brook"}},
        ImportCase{"dot_labels_name_their_nodes",
                   "g.dot",
                   "digraph {\n  a [label=\"Aston\\nCross\"];\n  a -> b [label=3];\n"
                   "  b [label=\"\\N-Town\", shape=box];\n  c -> 4 [label=1];\n  4 [label=\"4\"]\n"
                   "  c [label=\" \"]\n}\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = Aston Cross\n2 = b-Town\n3 = c\n4 = 4\n",
                   {{"-oo", "3", "-oo", "-oo"},
                    {"-oo", "-oo", "-oo", "-oo"},
                    {"-oo", "-oo", "-oo", "1"},
                    {"-oo", "-oo", "-oo", "-oo"}},
                   {"Aston Cross", "b-Town", "c", ""}},
        ImportCase{"dot_two_nodes_with_one_label",
                   "g.dot",
                   "digraph {\n  a [label=Aston]\n  b -> a\n  b [label=\"Aston\"]\n}\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.dot:4:13: the node name 'Aston' is given twice (first on line "
                   "2)\n",
                   "",
                   {}},
        ImportCase{"csv_names_with_commas_and_quotes",
                   "m.csv",
                   ",\"Crewe, Co\",\"<b>&\"\"x\"\"\"\n\"Crewe, Co\",,1\n\"<b>&\"\"x\"\"\",2,\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = Crewe, Co\n2 = <b>&\"x\"\n",
                   {{"-oo", "1"}, {"2", "-oo"}},
                   {"Crewe, Co", "<b>&\"x\""}},
        ImportCase{"csv_as_compute_writes_it_with_names",
                   "m.csv",
                   "matrix,row,column,value,changed,row_name,column_name\n"
                   "Result,0,0,-oo,0,Aston,Aston\nResult,0,1,7,1,Aston,\"Crewe, Co\"\n"
                   "Result,1,0,,0,\"Crewe, Co\",Aston\nResult,1,1,0,0,\"Crewe, Co\",\"Crewe, Co\"\n"
                   "Result,2,2,1,0,,\n",
                   {"--semiring", "frimmel"},
                   0,
                   "",
                   "1 = Aston\n2 = Crewe, Co\n",
                   {{"-oo", "7", "-oo"}, {"-oo", "0", "-oo"}, {"-oo", "-oo", "1"}},
                   {"Aston", "Crewe, Co", ""}},
        ImportCase{"csv_as_compute_writes_it_without_names",
                   "m.csv",
                   "matrix,row,column,value,changed\nResult,0,1,1,0\nResult,1,0,1,0\n",
                   {"--semiring", "boolean"},
                   0,
                   "",
                   "",
                   {{"0", "1"}, {"1", "0"}}},
        ImportCase{"csv_as_compute_writes_it_with_steps",
                   "m.csv",
                   "matrix,row,column,value,changed\nInitial matrix,0,0,1,0\n1. step,0,0,1,0\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: m.csv:3:1: a second matrix '1. step' begins here; import takes "
                   "one matrix (write it without --steps)\n",
                   "",
                   {}},
        ImportCase{"csv_as_compute_writes_it_with_two_names_for_a_node",
                   "m.csv",
                   "matrix,row,column,value,changed,row_name,column_name\n"
                   "R,0,1,1,0,Aston,Brook\nR,1,0,1,0,Brk,Aston\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: m.csv:3:11: node 2 is named 'Brk' here but 'Brook' on line 2\n",
                   "",
                   {}},
        ImportCase{"csv_as_compute_writes_it_with_a_row_that_is_no_number",
                   "m.csv",
                   "matrix,row,column,value,changed\nR,0,1,1,0\nR,x,0,1,0\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: m.csv:3:3: 'x' is not a row number (0 to 9999)\n",
                   "",
                   {}},
        ImportCase{"dot_undirected_edge",
                   "g.dot",
                   "digraph {\n a -- b\n}\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.dot:2:4: '--' is an undirected edge; use '->' in a digraph\n",
                   "",
                   {}},
        ImportCase{"dot_bad_label_points_into_the_quotes",
                   "g.dot",
                   "digraph {\n a -> b [label=\"maybe\"]\n}\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.dot:2:17: 'maybe' is not a value of semiring 'boolean'\n",
                   "",
                   {}},
        ImportCase{"dot_not_closed",
                   "g.dot",
                   "digraph { a -> b\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: g.dot:2:1: the graph is not closed with '}'\n",
                   "",
                   {}},
        ImportCase{"more_nodes_than_the_maximum",
                   "g.txt",
                   "a b\nb c\n",
                   {"--semiring", "boolean", "--max-size", "2"},
                   6,
                   "quorlane-cli: 'g.txt' has 3 nodes, more than the maximum matrix size 2; "
                   "nothing was written\n",
                   "",
                   {}},
        ImportCase{"no_nodes",
                   "g.txt",
                   "# nothing\n",
                   {"--semiring", "boolean"},
                   6,
                   "quorlane-cli: 'g.txt' holds no nodes\n",
                   "",
                   {}},
        ImportCase{"unknown_semiring",
                   "g.txt",
                   "a b\n",
                   {"--semiring", "tropical"},
                   3,
                   "quorlane-cli: unknown semiring 'tropical' (see 'quorlane-cli list')\n",
                   "",
                   {}},
        ImportCase{"max_size_not_a_number",
                   "g.txt",
                   "a b\n",
                   {"--semiring", "boolean", "--max-size", "ten"},
                   2,
                   "quorlane-cli: --max-size takes a whole number, not 'ten'\n"
                   "Try 'quorlane-cli import --help'.\n",
                   "",
                   {}},
        ImportCase{"unknown_input_form",
                   "g.txt",
                   "a b\n",
                   {"--semiring", "boolean", "--from", "xml"},
                   2,
                   "quorlane-cli: unknown input form 'xml' (edges, csv or dot)\n"
                   "Try 'quorlane-cli import --help'.\n",
                   "",
                   {}}),
    [](const testing::TestParamInfo<ImportCase> &info) { return info.param.what; });

// What compute writes as CSV for a matrix with node names, import reads
// back: the same cells and the same names.
TEST_F(Cli, CsvOfANamedMatrixImportsBackWithItsCellsAndNames) {
  // Final matrix of the towns example as CSV, with name columns since the matrix has names.
  Outcome csv = run({"compute", "--format", "csv", "kelvor", "frimmel", write_towns()});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The CSV is read back from a file in the program directory.
  dir.write("towns.csv", csv.out);
  // The output name's semiring part matches the semiring, so no name warning is expected.
  Outcome back = run({"import", "--semiring", "frimmel", "towns.csv", "Back.frimmel.matrix"});
  ASSERT_EQ(back.status, 0) << back.err;
  // The expected final shortest distances, for example 9 from node 1 to node 3 and 2 from node 3
  // to node 5. Node 4 stays without a name, and node 5's raw name comes back with its angle
  // brackets.
  EXPECT_EQ(testsupport::read_file(dir.file("Back.frimmel.matrix")),
            named_matrix_text({{"0", "7", "9", "17", "11"},
                               {"7", "0", "10", "15", "12"},
                               {"9", "10", "0", "8", "2"},
                               {"17", "15", "8", "0", "6"},
                               {"11", "12", "2", "6", "0"}},
                              {"Aston", "Brook", "Crewe & Co", "", "Dale \"\u00c9lan\" <#1>"}));
}

TEST_F(Cli, ImportReplacesAFileOnlyWithForce) {
  dir.write("g.txt", "a b\n");
  // The existing output is no matrix; its content shows whether anything touched it.
  const std::string output = dir.write("G.boolean.matrix", "precious");
  Outcome refused = run({"import", "--semiring", "boolean", "g.txt", "G.boolean.matrix"});
  // Status 7: an output that may not or cannot be written.
  EXPECT_EQ(refused.status, 7);
  EXPECT_EQ(refused.err, "quorlane-cli: 'G.boolean.matrix' exists; add --force to replace it\n");
  // The refused run left the file exactly as it was.
  EXPECT_EQ(testsupport::read_file(output), "precious");

  // --force replaces it with the imported matrix.
  Outcome forced = run({"import", "--force", "--semiring", "boolean", "g.txt", "G.boolean.matrix"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  // The edge a to b over boolean: 1 at (1,2), 0 elsewhere, with both names.
  EXPECT_EQ(testsupport::read_file(output),
            named_matrix_text({{"0", "1"}, {"0", "0"}}, {"a", "b"}));
  // The file it makes is one the compute command reads.
  Outcome computed = run({"compute", "trisket", "boolean", output});
  // The forced output is a matrix that compute reads with status 0.
  EXPECT_EQ(computed.status, 0) << computed.err;
}

// A semiring that no algorithm accepts still has matrices: import makes
// them, and they read back over it.
TEST_F(Cli, ImportMakesAMatrixOfASemiringNoAlgorithmAccepts) {
  // A second semiring under a new name: a copy of the boolean semiring and its description.
  fs::copy_file(dir.file("semirings/boolean.semiring"), dir.file("semirings/unlisted.semiring"));
  fs::copy_file(dir.file("semirings/boolean.semiring.info"),
                dir.file("semirings/unlisted.semiring.info"));
  dir.write("g.txt", "a b\nb a\n");
  // import accepts it, since making a matrix needs no algorithm.
  Outcome r = run({"import", "--semiring", "unlisted", "g.txt", "G.unlisted.matrix"});
  EXPECT_EQ(r.status, 0) << r.err;
  // No warning, because the output's name part "unlisted" matches the semiring.
  EXPECT_EQ(r.err, "");
  // The edges a to b and b to a give 1 both ways and 0 on the diagonal.
  EXPECT_EQ(testsupport::read_file(dir.file("G.unlisted.matrix")),
            named_matrix_text({{"0", "1"}, {"1", "0"}}, {"a", "b"}));
  // compute over the same semiring is refused with status 4 and the exact message.
  Outcome refused = run({"compute", "trisket", "unlisted", "G.unlisted.matrix"});
  EXPECT_EQ(refused.status, 4);
  EXPECT_EQ(refused.err, "quorlane-cli: algorithm 'trisket' does not accept semiring 'unlisted'\n");
}

TEST_F(Cli, ImportReportsAnOutputItCannotWrite) {
  dir.write("g.txt", "a b\n");
  // The output's directory does not exist; the system's reason follows the message.
  Outcome r = run({"import", "--semiring", "boolean", "g.txt", "no-such-dir/G.boolean.matrix"});
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(
      r.err,
      "quorlane-cli: 'no-such-dir/G.boolean.matrix' not written: No such file or directory\n");
  // A missing input gives status 6, with the reason after the quoted name.
  Outcome missing = run({"import", "--semiring", "boolean", "nothing.txt", "G.boolean.matrix"});
  EXPECT_EQ(missing.status, 6);
  EXPECT_EQ(missing.err.rfind("quorlane-cli: cannot read 'nothing.txt': ", 0), 0u) << missing.err;
  // An output named G.txt is refused as misuse of the command line, with status 2.
  Outcome name = run({"import", "--semiring", "boolean", "g.txt", "G.txt"});
  EXPECT_EQ(name.status, 2);
}

// The matrix file is written before the numbering is printed: when only
// the numbering cannot be, the message says so, and a second run is told
// why it needs --force.
TEST_F(Cli, ImportSaysWhenOnlyTheNumberingCouldNotBePrinted) {
  dir.write("g.txt", "a b\nb a\n");
  // Runs through /bin/sh so the companion's standard output can go to /dev/full, where every write
  // fails with "No space left on device". exec replaces the shell, so the exit status is the
  // companion's. $0 is the program path given as the next argument, and "$@" the rest.
  std::vector<std::string> shell = {"/bin/sh",
                                    "-c",
                                    "exec \"$0\" \"$@\" >/dev/full",
                                    dir.file("quorlane-cli"),
                                    "import",
                                    "--semiring",
                                    "boolean",
                                    "g.txt",
                                    "G.boolean.matrix"};
  // The same null-terminated char* array that run() builds, for g_spawn_sync.
  std::vector<char *> argv;
  for (auto &a : shell)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar *err = nullptr;
  gint wait_status = 0;
  // Standard output is not captured: the shell has sent it to /dev/full. Only standard error is
  // read.
  ASSERT_TRUE(g_spawn_sync(dir.path().c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr,
                           nullptr, nullptr, &err, &wait_status, nullptr));
  const std::string said = err != nullptr ? err : "";
  g_free(err);
  // Status 1: the matrix was written but the run still failed.
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1);
  // The message names the output, the system's reason and --force for the next attempt, since the
  // output now exists.
  EXPECT_EQ(said, "quorlane-cli: 'G.boolean.matrix' was written, but the numbering of its nodes "
                  "could not be printed: No space left on device (to import again, add "
                  "--force)\n");
  // The matrix was written in full before the numbering failed.
  EXPECT_EQ(testsupport::read_file(dir.file("G.boolean.matrix")),
            named_matrix_text({{"0", "1"}, {"1", "0"}}, {"a", "b"}));
}

TEST_F(Cli, ImportTakesADanglingLinkAsTakenAndWarnsAboutAnotherSemiringsName) {
  dir.write("g.txt", "a b\n");
  // A symbolic link whose target does not exist: the output name is taken even with no file behind
  // it.
  ASSERT_EQ(symlink("elsewhere/G.boolean.matrix", dir.file("G.boolean.matrix").c_str()), 0);
  Outcome refused = run({"import", "--semiring", "boolean", "g.txt", "G.boolean.matrix"});
  EXPECT_EQ(refused.status, 7);
  EXPECT_EQ(refused.err, "quorlane-cli: 'G.boolean.matrix' exists; add --force to replace it\n");
  // The link's target directory was not created, so nothing was written through the link.
  EXPECT_FALSE(testsupport::exists(dir.file("elsewhere")));

  // An output named for frimmel holding a boolean matrix is written, with a warning and status 0.
  Outcome named = run({"import", "--semiring", "boolean", "g.txt", "G.frimmel.matrix"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "quorlane-cli: warning: 'G.frimmel.matrix' is named for semiring 'frimmel' "
                       "but holds a matrix of semiring 'boolean'\n"
                       "quorlane-cli: note: no road of 'g.txt' is written both ways: imported as "
                       "one-way roads; --undirected makes every road two-way\n");
}

// A hard-linked output is written in place: on a full disk (a file size
// limit) its old bytes are put back, and a write cut off earlier is undone
// when compute reads the file, which names the copy.
TEST_F(Cli, ImportInPlaceOnAFullDiskKeepsTheOldFile) {
  dir.write("g.txt", "a b\n");
  // A 1 by 1 matrix as the old content.
  const std::string old = testsupport::matrix_text({{"1"}});
  const std::string output = dir.write("G.boolean.matrix", old);
  // A second name for the same file.
  const std::string other = dir.file("G.link");
  // A hard link makes both names one file, so the output must be written in place. A new file put
  // under G.boolean.matrix would leave G.link holding the old bytes.
  ASSERT_EQ(link(output.c_str(), other.c_str()), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, the
  // write fails with EFBIG, "File too large", instead. The child spawned below keeps the ignored
  // disposition and the limit across exec.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  // The current limits are kept to be restored after the run.
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  // Allows the old content plus 20 bytes, so the new matrix text with its names cannot be written
  // whole.
  limit.rlim_cur = old.size() + 20;
  setrlimit(RLIMIT_FSIZE, &limit);
  Outcome full = run({"import", "--force", "--semiring", "boolean", "g.txt", "G.boolean.matrix"});
  // Restored right after the run, so that the test process and later tests write without the
  // limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  // Status 7, with the old content put back as the message says.
  EXPECT_EQ(full.status, 7);
  EXPECT_EQ(full.err, "quorlane-cli: 'G.boolean.matrix' not written: File too large; its old "
                      "content was put back\n");
  // Both names show the old bytes: the one shared file got its content back.
  EXPECT_EQ(testsupport::read_file(output), old);
  EXPECT_EQ(testsupport::read_file(other), old);

  // As a kill between the write and its sync leaves it.
  char *copy = m_store_recovery_path(output.c_str());
  // A null path would leave nothing to write the copy to.
  ASSERT_NE(copy, nullptr);
  char *recovery = g_path_get_dirname(copy);
  // 0700 makes the directory readable and writable by its owner only.
  ASSERT_EQ(g_mkdir_with_parents(recovery, 0700), 0);
  ASSERT_TRUE(g_file_set_contents(copy, old.c_str(), -1, nullptr));
  // Cuts the output off inside an element, as an interrupted write leaves it. Through the hard
  // link, G.link sees the same bytes.
  std::ofstream(output, std::ios::trunc) << "<?xml version=\"1.0\"?>\n<matrix size=\"1\">\n<ro";
  // compute by the bare name, resolved in the program directory, finds the cut file and the copy.
  Outcome computed = run({"compute", "trisket", "boolean", "G.boolean.matrix"});
  EXPECT_EQ(computed.status, 0) << computed.err;
  // The warning names the recovery copy, and the run still succeeds with the old content.
  EXPECT_EQ(computed.err, std::string("quorlane-cli: 'G.boolean.matrix' was cut off while being "
                                      "written; its content was put back from the copy '") +
                              copy + "'\n");
  // The put-back content reached the shared file, so G.link shows it too.
  EXPECT_EQ(testsupport::read_file(other), old);
  // The copy is removed once its content is back in place.
  EXPECT_FALSE(testsupport::exists(copy));
  // Both strings came from GLib and are released with g_free.
  g_free(recovery);
  g_free(copy);
}

// A max_matrix_size that is no whole number, or a size above the largest,
// is named where import refuses a graph that is too large for the size used
// instead.
TEST_F(Cli, ImportSaysWhichMaximumSizeWasUsed) {
  // A setting that is not a whole number, so the size 10 is used, as the message says.
  dir.write("settings.xml", "<settings><item key=\"max_matrix_size\">12x</item></settings>");
  std::string edges;
  // Eleven edges n0→n1 … n9→n10 and n10→n0, a ring of 11 nodes, one more than 10.
  for (int i = 0; i < 11; i++)
    edges += "n" + std::to_string(i) + " n" + std::to_string((i + 1) % 11) + "\n";
  dir.write("g.txt", edges);
  // import is refused with status 6, and nothing is written.
  Outcome r = run({"import", "--semiring", "boolean", "g.txt", "G.boolean.matrix"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err, "quorlane-cli: 'g.txt' has 11 nodes, more than the maximum matrix size 10 "
                   "(max_matrix_size in settings.xml is '12x', not a whole number, so the size 10 "
                   "was used instead); nothing was written\n");
  // An option above the largest size is named as the option.
  for (int i = 11; i < 13; i++)
    edges += "n" + std::to_string(i) + " n0\n";
  // The ring plus n11 and n12, each with an edge to n0, makes 13 nodes, one above the largest size
  // 12.
  dir.write("g.txt", edges);
  // The option 20 exceeds the largest size, so 12 is used and named as coming from the option.
  Outcome large =
      run({"import", "--max-size", "20", "--semiring", "boolean", "g.txt", "G.boolean.matrix"});
  EXPECT_EQ(large.status, 6);
  EXPECT_EQ(large.err, "quorlane-cli: 'g.txt' has 13 nodes, more than the maximum matrix size 12 "
                       "(--max-size is 20, more than the largest size 12, so 12 was used); nothing "
                       "was written\n");
}

// What is wrong with a matrix file, said precisely; with the maximum size,
// where it comes from.
struct FileCase {
  const char *what;
  // Builds the case's files in the program directory and returns the matrix path that compute
  // gets.
  std::function<std::string(const TempDir &)> prepare; // returns the matrix file
  std::vector<std::string> options;
  int status;
  const char *message; // the whole standard error; with a "*" at the end, its beginning
};
// Prints the case by its short name when gtest reports a failure.
void PrintTo(const FileCase &c, std::ostream *os) {
  *os << c.what;
}

class CliMatrixFiles : public Cli, public testing::WithParamInterface<FileCase> {};

// Runs compute trisket boolean on the prepared file with the case's options, then checks status,
// standard error and standard output.
TEST_P(CliMatrixFiles, SayWhatIsWrong) {
  const FileCase &c = GetParam();
  // prepare may also rewrite settings.xml, before the run reads it.
  const std::string path = c.prepare(dir);
  std::vector<std::string> arguments = {"compute"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  // trisket over boolean for every case; the file's own name may name another semiring.
  arguments.insert(arguments.end(), {"trisket", "boolean", path});
  Outcome r = run(arguments);
  EXPECT_EQ(r.status, c.status) << r.err;
  std::string expected = c.message;
  // Every "FILE" placeholder becomes the path, so the messages need not know the temporary
  // directory.
  for (std::string::size_type at; (at = expected.find("FILE")) != std::string::npos;)
    expected.replace(at, 4, path);
  if (!expected.empty() && expected.back() == '*') {
    // The rest is the XML parser's own wording.
    expected.pop_back();
    // Only the part before "*" is compared as a prefix. The newline count then checks that the
    // whole message is still one line.
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else {
    EXPECT_EQ(r.err, expected);
  }
  // A failure prints nothing. A success prints the result starting with its caption, even when
  // warnings go to standard error.
  if (c.status != 0) {
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_EQ(r.out.rfind("Final matrix\n", 0), 0u);
  }
}

// A 2 by 2 boolean matrix with the given text in cell (1,2) and 0 elsewhere.
std::string chain(const TempDir &d, const std::string &cell) {
  return d.write("Chain.boolean.matrix", testsupport::matrix_text({{"0", cell}, {"0", "0"}}));
}

// A 5 by 5 zero matrix, one above the limit 4 that two cases set.
std::string five(const TempDir &d) {
  // Every cell is "0", the zero of boolean, so the matrix only tests its size.
  std::vector<std::vector<std::string>> rows(5, std::vector<std::string>(5, "0"));
  return d.write("Five.boolean.matrix", testsupport::matrix_text(rows));
}

// A matrix of size 11, one above the size that an unreadable setting gives,
// under a settings.xml whose max_matrix_size is the given text.
// A zero matrix of the given size under a settings.xml whose
// max_matrix_size has the given text.
std::string square_under(const TempDir &d, size_t size, const std::string &setting) {
  // Writes settings.xml first, so that the run reads the given max_matrix_size text.
  d.write("settings.xml",
          "<settings><item key=\"max_matrix_size\">" + setting + "</item></settings>");
  // A zero matrix of the given size.
  std::vector<std::vector<std::string>> rows(size, std::vector<std::string>(size, "0"));
  return d.write("Square.boolean.matrix", testsupport::matrix_text(rows));
}

// Statuses here: 5 for a file refused, 0 where the run goes on with warnings.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliMatrixFiles,
    testing::Values(
        FileCase{"missing",
                 [](const TempDir &d) { return d.file("None.boolean.matrix"); },
                 {},
                 5,
                 "quorlane-cli: 'FILE': no such file\n"},
        FileCase{"directory",
                 [](const TempDir &d) { return d.mkdir("D.boolean.matrix"); },
                 {},
                 5,
                 "quorlane-cli: 'FILE' is a directory\n"},
        FileCase{"not_utf8",
                 [](const TempDir &d) {
                   // A cell byte that the expected message calls not UTF-8; the whole file is
                   // refused.
                   return d.write("L.boolean.matrix",
                                  "<m size=\"1\"><row><item>\xe9</item></row></m>");
                 },
                 {},
                 5,
                 "quorlane-cli: 'FILE' is not UTF-8 text\n"},
        FileCase{
            "not_a_matrix_file",
            [](const TempDir &d) { return d.write("X.boolean.matrix", "<m size=\"1\">\n<row>\n"); },
            {},
            5,
            "quorlane-cli: 'FILE' is not a matrix file: Error on line 3*"},
        FileCase{"over_the_reader_bound",
                 [](const TempDir &d) {
                   // 5 MiB of blanks, above the 4194304 bytes (4 MiB) the reader allows. The size
                   // message is the one given, not a parse error.
                   return d.write("B.boolean.matrix", std::string(5 * 1024 * 1024, ' '));
                 },
                 {},
                 5,
                 "quorlane-cli: 'FILE' is larger than the 4194304 bytes a matrix file may have\n"},
        FileCase{"above_the_setting",
                 [](const TempDir &d) {
                   // A limit of 4 from the settings for the 5 by 5 matrix of five().
                   d.write("settings.xml", "<settings><item key=\"max_matrix_size\">4</item>"
                                           "</settings>");
                   return five(d);
                 },
                 {},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 5, above the maximum size 4 (set by "
                 "max_matrix_size in settings.xml)\n"},
        FileCase{"above_an_unread_setting",
                 [](const TempDir &d) { return square_under(d, 11, "ten"); },
                 {},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 11, above the maximum size 10 "
                 "(max_matrix_size in settings.xml is 'ten', not a whole number, so the size 10 "
                 "was used instead; --max-size N sets it for a run)\n"},
        FileCase{"above_an_unread_setting_with_line_breaks",
                 [](const TempDir &d) { return square_under(d, 11, "\n  12\n"); },
                 {},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 11, above the maximum size 10 "
                 "(max_matrix_size in settings.xml is '12\\n', not a whole number, so the size 10 "
                 "was used instead; --max-size N sets it for a run)\n"},
        FileCase{"above_a_setting_over_the_largest_size",
                 [](const TempDir &d) { return square_under(d, 13, " 020"); },
                 {},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 13, above the maximum size 12 "
                 "(max_matrix_size in settings.xml is 20, more than the largest size 12, so 12 "
                 "was used; --max-size N sets it for a run)\n"},
        FileCase{"above_a_setting_of_the_largest_size",
                 [](const TempDir &d) { return square_under(d, 13, "012"); },
                 {},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 13, above the maximum size 12 (set "
                 "by max_matrix_size in settings.xml)\n"},
        FileCase{"above_an_option_over_the_largest_size",
                 [](const TempDir &d) { return square_under(d, 13, "4"); },
                 {"--max-size", "99"},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 13, above the maximum size 12 "
                 "(--max-size is 99, more than the largest size 12, so 12 was used)\n"},
        FileCase{"above_the_option",
                 five,
                 {"--max-size", "4"},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 5, above the maximum size 4 (set by "
                 "--max-size)\n"},
        FileCase{
            "settings_missing",
            [](const TempDir &d) {
              // Without settings.xml the maximum is 0, so even the 5 by 5 matrix is too large.
              fs::remove(d.file("settings.xml"));
              return five(d);
            },
            {},
            5,
            "quorlane-cli: 'FILE' holds a matrix of size 5, above the maximum size 0 (no "
            "settings.xml could be read beside the program; --max-size N sets it for a run)\n"},
        FileCase{"settings_malformed",
                 [](const TempDir &d) {
                   // A settings document left open. The XML parser's own message is quoted inside
                   // the error.
                   d.write("settings.xml", "<settings>\n<item key=\"max_matrix_size\">4</item>\n");
                   return five(d);
                 },
                 {},
                 5,
                 "quorlane-cli: 'FILE' holds a matrix of size 5, above the maximum size 0 "
                 "(settings.xml beside the program could not be read (Error on line 3 char 2: "
                 "Document ended unexpectedly with elements still open \u2014 \u201csettings\u201d "
                 "was the last element opened); --max-size N sets it for a run)\n"},
        FileCase{"cell_not_read_whole",
                 [](const TempDir &d) { return chain(d, "2"); },
                 {},
                 0,
                 "quorlane-cli: warning: 'FILE': row 1, column 2: '2' did not read whole; read as "
                 "'0'\n"},
        FileCase{"cell_not_read_whole_strict",
                 [](const TempDir &d) { return chain(d, "1x"); },
                 {"--strict"},
                 5,
                 "quorlane-cli: 'FILE': row 1, column 2: '1x' did not read whole; read as '1'\n"},
        FileCase{
            "file_of_another_semiring",
            [](const TempDir &d) {
              // A file named for frimmel read as boolean: "7" does not read whole and is read as
              // "0", and a note names the mismatch.
              return d.write("Roads.frimmel.matrix",
                             testsupport::matrix_text({{"0", "7"}, {"0", "0"}}));
            },
            {},
            0,
            "quorlane-cli: warning: 'FILE': row 1, column 2: '7' did not read whole; read as "
            "'0'\nquorlane-cli: note: 'FILE' is named for semiring 'frimmel', not 'boolean'\n"},
        FileCase{
            "size_not_read_whole",
            [](const TempDir &d) { return d.write("Z.boolean.matrix", "<m size=\"0x5\"></m>"); },
            {},
            0,
            "quorlane-cli: warning: 'FILE': size: '0x5' did not read whole; read as '0'\n"},
        FileCase{"size_not_read_whole_strict",
                 [](const TempDir &d) {
                   // The size "1 apple" reads as 1, so under --strict the file is refused.
                   return d.write("Z.boolean.matrix",
                                  "<m size=\"1 apple\"><row><item>1</item></row></m>");
                 },
                 {"--strict"},
                 5,
                 "quorlane-cli: 'FILE': size: '1 apple' did not read whole; read as '1'\n"},
        FileCase{"control_characters_escaped",
                 [](const TempDir &d) { return chain(d, "1\x1b[2J\x7f"); },
                 {},
                 0,
                 "quorlane-cli: warning: 'FILE': row 1, column 2: '1\\x1b[2J\\x7f' did not read "
                 "whole; read as '1'\n"},
        // Names are a help: one the rule refuses is left out with a
        // warning, and never refuses the file, not even under --strict.
        FileCase{"node_names_left_out",
                 [](const TempDir &d) {
                   // Three names: node 2 repeats node 1's, and node 3's holds 30 letters and then
                   // control characters. Both are left out with warnings, even under --strict.
                   return d.write("N.boolean.matrix",
                                  "<matrix size=\"3\"><names><name>Aston</name><name>Aston</name>"
                                  "<name>abcdefghijabcdefghijabcdefghij\x1b[2J</name></names>"
                                  "<row><item>1</item><item>0</item><item>0</item></row>"
                                  "<row><item>0</item><item>1</item><item>0</item></row>"
                                  "<row><item>0</item><item>0</item><item>1</item></row></matrix>");
                 },
                 {"--strict"},
                 0,
                 "quorlane-cli: warning: 'FILE': node 2: the name 'Aston' is left out: 'Aston' "
                 "is already the name of node 1\n"
                 "quorlane-cli: warning: 'FILE': node 3: the name "
                 "'abcdefghijabcdefghijabcdefghij\\x1b[2J' is left out: a node name may not hold "
                 "control characters or line breaks\n"},
        // A name that is the number a node without a name shows would read
        // as that node; names that are each other's numbers read apart.
        FileCase{"node_name_that_is_another_nodes_number",
                 [](const TempDir &d) {
                   // Node 1 is named "2", node 2 "3", node 3 has no name. "3" goes first, since
                   // node 3 shows 3. Node 2 then shows its number 2, so node 1's "2" goes too,
                   // which is the order of the warnings.
                   return d.write("N.boolean.matrix",
                                  "<matrix size=\"3\"><names><name>2</name><name>3</name>"
                                  "<name/></names>"
                                  "<row><item>1</item><item>0</item><item>0</item></row>"
                                  "<row><item>0</item><item>1</item><item>0</item></row>"
                                  "<row><item>0</item><item>0</item><item>1</item></row></matrix>");
                 },
                 {},
                 0,
                 "quorlane-cli: warning: 'FILE': node 2: the name '3' is left out: '3' is the "
                 "number shown for node 3\n"
                 "quorlane-cli: warning: 'FILE': node 1: the name '2' is left out: '2' is the "
                 "number shown for node 2\n"},
        FileCase{"node_names_that_are_each_others_numbers",
                 [](const TempDir &d) {
                   // Names "2" and "1" for the two nodes: neither node shows a bare number, so
                   // both names are kept with no warning.
                   return d.write("N.boolean.matrix",
                                  "<matrix size=\"2\"><names><name>2</name><name>1</name>"
                                  "</names><row><item>1</item><item>0</item></row>"
                                  "<row><item>0</item><item>1</item></row></matrix>");
                 },
                 {},
                 0,
                 ""},
        FileCase{"strict_and_whole",
                 [](const TempDir &d) { return chain(d, "1"); },
                 {"--strict"},
                 0,
                 ""}),
    [](const testing::TestParamInfo<FileCase> &info) { return info.param.what; });

} // namespace

namespace {

// quorlane-cli explain: the update of a cell with the values it read, the

// Every command and format that writes to standard output fails, and says
// so, when the output cannot be written (a full disk), whether the write
// fails at once or only when the buffer is flushed at the end.
TEST_F(Cli, EveryCommandFailsWhenItsOutputCannotBeWritten) {
  // The roads example for explain and for compute in every format.
  const std::string roads = example("Roads.frimmel.matrix");
  // Commands that write to standard output: help texts, list, check and explain.
  std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"--help"},
      {"--version"},
      {"import", "--help"},
      {"check", "--help"},
      {"explain", "--help"},
      {"check", dir.file("semirings/boolean.semiring")},
      {"explain", "kelvor", "frimmel", roads, "--step", "2"},
  };
  // compute with --steps in all seven formats is added to the list.
  for (const char *format : {"text", "csv", "html", "lesson", "latex", "dot", "svg"})
    commands.push_back({"compute", "--steps", "--format", format, "kelvor", "frimmel", roads});
  for (const auto &command : commands) {
    // The same /dev/full redirection as in the import test; exec keeps the companion's own status.
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                                      dir.file("quorlane-cli")};
    // The command follows the program path, so inside the shell "$@" is the command.
    shell.insert(shell.end(), command.begin(), command.end());
    std::vector<char *> argv;
    for (auto &a : shell)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar *err = nullptr;
    gint wait_status = 0;
    // Standard output goes to /dev/full, so only standard error is captured.
    ASSERT_TRUE(g_spawn_sync(dir.path().c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr,
                             nullptr, nullptr, &err, &wait_status, nullptr));
    const std::string said = err != nullptr ? err : "";
    g_free(err);
    // The command joined by blanks, to name it in a failure report.
    std::string shown;
    for (const std::string &word : command)
      shown += word + " ";
    // Status 1 for an output that could not be written, in every command.
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1) << shown;
    EXPECT_NE(said.find("quorlane-cli: the output could not be written"), std::string::npos)
        << shown << "\n"
        << said;
  }
}

// path that gives it, and the step's phrase under its caption.
TEST_F(Cli, ExplainShowsTheUpdateItsValuesAndThePath) {
  // Cell (1,4) at step 4 with pivot 3: min(22, 9 + 0 + 11) = 20, so the cell changes to 20. --path
  // adds the path 1 → 3 → 4.
  Outcome r = run({"explain", "kelvor", "frimmel", example("Roads.frimmel.matrix"), "--step", "4",
                   "--cell", "1,4", "--path"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4. step\n"
                   "pivot 3\n"
                   "(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4) = min(22, 9 + 0 + 11) = 20\n"
                   "1 \u2192 3 \u2192 4: 9 + 11 = 20\n");

  // The last step is the final matrix, by number or by name; every changed
  // cell of a step without --cell; a cell that did not change says why.
  Outcome last = run({"explain", "dunmere", "boolean", example("Reachability.boolean.matrix"),
                      "--step", "6", "--cell", "1,1"});
  // The joined forms "--step=final" and "--cell=1,1", compared with step 6 given by number.
  Outcome final = run({"explain", "dunmere", "boolean", example("Reachability.boolean.matrix"),
                       "--step=final", "--cell=1,1"});
  EXPECT_EQ(last.out, final.out);
  // The final step adds the identity: (1,1) becomes 0 or 1 = 1.
  EXPECT_EQ(last.out, "Final matrix\nidentity added\n(1,1) \u2190 (1,1) + 1 = 0 or 1 = 1\n");
  Outcome step =
      run({"explain", "kelvor", "frimmel", example("Roads.frimmel.matrix"), "--step", "4"});
  // A caption and a phrase line, then one line per changed cell: 2 + 6 lines, so six cells change
  // at step 4.
  EXPECT_EQ(std::count(step.out.begin(), step.out.end(), '\n'), 2 + 6) << step.out;
  // (1,2) keeps 7, because the new term 19 is not smaller.
  Outcome same = run({"explain", "kelvor", "frimmel", example("Roads.frimmel.matrix"), "--step",
                      "4", "--cell", "1,2"});
  EXPECT_NE(same.out.find("unchanged: the new term 19 is not smaller than 7\n"), std::string::npos)
      << same.out;

  // Word expressions: every cell is the set of its paths.
  Outcome words = run({"explain", "kelvor", "lexorin", example("Automaton.lexorin.matrix"),
                       "--step", "final", "--cell", "1,2", "--path"});
  // Over lexorin the command still succeeds; it answers in a sentence.
  EXPECT_EQ(words.status, 0);
  EXPECT_NE(words.out.find("No single path gives this cell"), std::string::npos) << words.out;
}

// The handout with --explain gives each changed cell's explanation as the
// title of its cell and in a list after the step's table; --paths lists the
// final matrix's paths, or says in a sentence why there are none.  Both are
// escaped as text.  The step's phrase stands under each caption.
TEST_F(Cli, HandoutExplainsChangedCellsAndListsTheFinalPaths) {
  // The handout with both options; no --steps, yet the steps' tables and explanations appear, as
  // the headings below show.
  Outcome r = run({"compute", "--format", "html", "--explain", "--paths", "kelvor", "frimmel",
                   example("Roads.frimmel.matrix")});
  EXPECT_EQ(r.status, 0) << r.err;
  // A successful handout writes nothing to standard error.
  EXPECT_EQ(r.err, "");
  // The explanation of cell (1,4) at step 4, used both as the cell's title and as an item of the
  // list.
  const std::string explained =
      "(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4) = min(22, 9 + 0 + 11) = 20";
  // The step's phrase under its heading, the identity phrase, the changed cell with its title and
  // a "(changed)" note in a span of class unseen, the list item, and two final paths.
  for (const std::string &expected : std::vector<std::string>{
           "<h2>4. step</h2>\n<p class=\"does\">pivot 3</p>\n",
           "<p class=\"does\">identity added</p>",
           "<td class=\"changed\" title=\"" + explained +
               "\">20<span class=\"unseen\"> (changed)</span></td>",
           "<li>" + explained + "</li>",
           // The final matrix: the shortest way from 1 to 4 runs through 3 and 5.
           std::string("<li>(1,4) 1 \u2192 3 \u2192 5 \u2192 4: 9 + 2 + 6 = 17</li>"),
           std::string("<li>(1,1) 1: the empty path, 0</li>")})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
  // Only changed cells are explained: the initial matrix has no list, and
  // the step adding the identity changes no cell of Roads.
  EXPECT_EQ(r.out.find("<h2>Initial matrix</h2>\n<p class=\"does\">"), std::string::npos);
  // Counts the explanation lists, one per step that changed a cell.
  size_t lists = 0;
  for (size_t at = r.out.find("<ul class=\"explain\">"); at != std::string::npos;
       at = r.out.find("<ul class=\"explain\">", at + 1))
    lists++;
  EXPECT_EQ(lists, 4u); // pivots 1, 2, 3 and 5; pivot 4 changes nothing

  // Without them the handout has neither; --paths alone keeps the result
  // alone, with its paths.
  Outcome plain = run({"compute", "--format", "html", "--steps", "kelvor", "frimmel",
                       example("Roads.frimmel.matrix")});
  // Without --explain there is no title attribute, and without --paths no paths list; the step
  // phrases stay.
  EXPECT_EQ(plain.out.find("title="), std::string::npos);
  EXPECT_EQ(plain.out.find("class=\"paths\""), std::string::npos);
  EXPECT_NE(plain.out.find("<p class=\"does\">pivot 3</p>"), std::string::npos);
  // --paths alone, without --steps: only the final matrix and its paths.
  Outcome paths = run({"compute", "--format", "html", "--paths", "kelvor", "frimmel",
                       example("Roads.frimmel.matrix")});
  EXPECT_EQ(paths.status, 0) << paths.err;
  // No step heading without --steps.
  EXPECT_EQ(paths.out.find("<h2>4. step</h2>"), std::string::npos);
  EXPECT_NE(paths.out.find("<li>(1,4) 1 \u2192 3 \u2192 5 \u2192 4: 9 + 2 + 6 = 17</li>"),
            std::string::npos);

  // Word expressions: a sentence instead of paths, escaped as text.
  Outcome words = run({"compute", "--format", "html", "--paths", "kelvor", "lexorin",
                       example("Automaton.lexorin.matrix")});
  // Over lexorin: a sentence in place of the paths.
  EXPECT_EQ(words.status, 0) << words.err;
  // The apostrophe of "semiring's" is escaped as &apos;.
  EXPECT_NE(words.out.find("<p>No single path gives a cell: the semiring&apos;s addition"),
            std::string::npos);

  // They belong to the handout only.
  for (const char *format : {"text", "csv", "lesson", "latex", "dot", "svg"})
    for (const char *option : {"--explain", "--paths"}) {
      // Every other format refuses each of the two options, with status 2.
      Outcome refused = run({"compute", "--format", format, option, "kelvor", "frimmel",
                             example("Roads.frimmel.matrix")});
      EXPECT_EQ(refused.status, 2) << format << " " << option;
      EXPECT_NE(refused.err.find("--explain and --paths go with --format html"), std::string::npos)
          << refused.err;
    }
}

TEST_F(Cli, ExplainAsJsonHasTheDocumentedKeys) {
  // The same cell as the text test above, as JSON.
  Outcome r = run({"explain", "kelvor", "frimmel", example("Roads.frimmel.matrix"), "--step", "4",
                   "--cell", "1,4", "--path", "--format", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each fragment is searched for literally, so the order, spacing and spelling of the JSON fields
  // are part of the check.
  for (const char *key :
       {"{\"algorithm\": \"kelvor\", \"semiring\": \"frimmel\", \"step\": 4, \"caption\": \"4. "
        "step\", \"does\": \"pivot 3\",",
        "{\"row\": 1, \"column\": 4, \"value\": \"20\", \"changed\": true, \"explained\": true, "
        "\"formula\": \"(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4)\", \"values\": \"min(22, "
        "9 + 0 + 11)\"",
        "\"sources\": [{\"matrix\": \"previous\", \"row\": 1, \"column\": 4}, {\"matrix\": "
        "\"previous\", \"row\": 1, \"column\": 3}, {\"matrix\": \"previous\", \"row\": 3, "
        "\"column\": 3}, {\"matrix\": \"previous\", \"row\": 3, \"column\": 4}]",
        "\"path\": {\"found\": true, \"nodes\": [1, 3, 4], \"product\": \"9 + 11\", \"text\": \"1 "
        "\u2192 3 \u2192 4: 9 + 11 = 20\"}"})
    EXPECT_NE(r.out.find(key), std::string::npos) << key << "\n" << r.out;
}

// A matrix with node names: the text names the pivot, the nodes its formula
// reads (in a legend; the formula keeps the numbers) and the path; the JSON
// keeps every field of a matrix without names and adds the names, escaped,
// after them.  The same command on a matrix without names adds nothing.
TEST_F(Cli, ExplainNamesTheNodesOfANamedMatrix) {
  // Starts from the roads example and adds names just after the matrix start element.
  std::string text = testsupport::read_file(example("Roads.frimmel.matrix"));
  const std::string start = "<matrix size=\"5\">\n";
  ASSERT_NE(text.find(start), std::string::npos);
  // Node 5 gets no name, and node 4's name holds quotes and ends in a backslash.
  text.insert(text.find(start) + start.size(),
              "<names><name>Aston</name><name>Brook</name><name>Crewe &amp; Co</name>"
              "<name>Dale \"D\" \\</name><name/></names>\n");
  // The named copy is written beside the program, not among the examples.
  const std::string named = dir.write("Named.frimmel.matrix", text);

  Outcome r =
      run({"explain", "kelvor", "frimmel", named, "--step", "4", "--cell", "1,4", "--path"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A legend line names only the nodes the formula reads (1, 3 and 4). The formula keeps the
  // numbers, and the path uses the names.
  EXPECT_EQ(r.out, "4. step\n"
                   "pivot 3 (Crewe & Co)\n"
                   "nodes: 1 = Aston, 3 = Crewe & Co, 4 = Dale \"D\" \\\n"
                   "(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4) = min(22, 9 + 0 + 11) = 20\n"
                   "Aston \u2192 Crewe & Co \u2192 Dale \"D\" \\: 9 + 11 = 20\n");
  // The final path through the unnamed node 5 gives its number.
  Outcome final =
      run({"explain", "kelvor", "frimmel", named, "--step", "final", "--cell", "1,4", "--path"});
  // Node 5 has no name, so the final path shows its number between the names.
  EXPECT_NE(
      final.out.find("\nAston \u2192 Crewe & Co \u2192 5 \u2192 Dale \"D\" \\: 9 + 2 + 6 = 17\n"),
      std::string::npos)
      << final.out;

  // The named matrix as JSON.
  Outcome json = run({"explain", "kelvor", "frimmel", named, "--step", "4", "--cell", "1,4",
                      "--path", "--format", "json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // The same command on the unnamed example, to show that nothing is added there.
  Outcome plain = run({"explain", "kelvor", "frimmel", example("Roads.frimmel.matrix"), "--step",
                       "4", "--cell", "1,4", "--path", "--format", "json"});
  // In JSON the name's quotes and backslash are escaped as \" and \\, the names follow the fields
  // of an unnamed matrix, and the unnamed node is null in the names array.
  for (const char *key :
       {"\"does\": \"pivot 3 (Crewe & Co)\"",
        "{\"row\": 1, \"column\": 4, \"value\": \"20\", \"changed\": true, \"explained\": true, "
        "\"formula\": \"(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4)\", \"values\": \"min(22, "
        "9 + 0 + 11)\"",
        "\"path\": {\"found\": true, \"nodes\": [1, 3, 4], \"product\": \"9 + 11\", \"text\": "
        "\"Aston \u2192 Crewe & Co \u2192 Dale \\\"D\\\" \\\\: 9 + 11 = 20\"}, \"row_name\": "
        "\"Aston\", "
        "\"column_name\": \"Dale \\\"D\\\" \\\\\"}",
        "],\n \"names\": [\"Aston\", \"Brook\", \"Crewe & Co\", \"Dale \\\"D\\\" \\\\\", null]}\n"})
    EXPECT_NE(json.out.find(key), std::string::npos) << key << "\n" << json.out;
  EXPECT_EQ(plain.status, 0) << plain.err;
  // Without names, none of the name keys and no legend appear.
  for (const char *added : {"_name", "\"names\"", "nodes: "})
    EXPECT_EQ(plain.out.find(added), std::string::npos) << added << "\n" << plain.out;
}

// A failing explain call: the arguments after the command word, the status, and a piece of the
// message.
struct ExplainError {
  std::vector<std::string> arguments;
  int status;
  const char *message;
};

// Status 2 for a missing or out-of-range step or cell, 3 for an unknown semiring, 4 for a refusal,
// 5 for a missing file.
TEST_F(Cli, ExplainRefusesWhatItCannotAnswer) {
  const std::string roads = example("Roads.frimmel.matrix");
  const ExplainError cases[] = {
      {{"kelvor", "frimmel", roads}, 2, "--step K is needed"},
      {{"kelvor", "frimmel", roads, "--step", "0"}, 2, "--step takes a step number from 1"},
      {{"kelvor", "frimmel", roads, "--step", "7"},
       2,
       "there is no step 7; the last is step 6 (Final matrix)"},
      {{"kelvor", "frimmel", roads, "--step", "2", "--cell", "6,1"},
       2,
       "there is no cell (6,1) in a matrix of size 5"},
      {{"kelvor", "frimmel", roads, "--step", "2", "--cell", "1"}, 2, "--cell takes ROW,COLUMN"},
      {{"kelvor", "tropical", roads, "--step", "2"}, 3, "unknown semiring 'tropical'"},
      {{"trisket", "lexorin", example("Automaton.lexorin.matrix"), "--step", "1"},
       4,
       "does not accept semiring 'lexorin'"},
      {{"kelvor", "frimmel", "/nonexistent.matrix", "--step", "1"}, 5, "/nonexistent.matrix"},
  };
  // Each case runs in the same program directory; none of them writes a file.
  for (const ExplainError &c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // "explain" goes in front of the case's arguments.
    arguments.insert(arguments.begin(), "explain");
    Outcome r = run(arguments);
    EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
  }
}

// --decimals writes 37/4 as 9.25 in every output for readers, explanations
// and drawings included; the formats that keep values exact refuse it, and
// without it values stay fractions whatever the user's settings say.
TEST_F(Cli, DecimalsAreShownOnlyWhereAskedAndOnlyInOutputsForReaders) {
  // 1 to 2 is 13/4 and 2 to 3 is 6, so 1 reaches 3 at 37/4 through 2.
  const std::string towns = dir.write(
      "matrices/Three.frimmel.matrix",
      testsupport::matrix_text({{"0", "13/4", "-oo"}, {"-oo", "0", "6"}, {"-oo", "-oo", "0"}}));
  // A user setting of the window's never reaches the command line.
  std::string settings = testsupport::read_file(dir.file("settings.xml"));
  // Inserted before the last closing tag, so the settings stay well-formed. The decimals setting
  // must not change compute's output.
  settings.insert(settings.rfind("</settings>"), "<item key=\"decimals\">true</item>\n");
  // Writing settings.xml again; the runs below read the changed file.
  dir.write("settings.xml", settings);
  // Formats meant for readers, each of which accepts --decimals.
  const std::vector<std::vector<std::string>> readers = {
      {"--format", "text"},  {"--format", "html", "--explain", "--paths"},
      {"--format", "latex"}, {"--format", "lesson"},
      {"--format", "dot"},   {"--format", "svg"}};
  for (const auto &format : readers) {
    SCOPED_TRACE(format[1]);
    std::vector<std::string> arguments = {"compute", "--steps"};
    arguments.insert(arguments.end(), format.begin(), format.end());
    arguments.insert(arguments.end(), {"kelvor", "frimmel", towns});
    // Without the option, 13/4 + 6 = 37/4 appears as a fraction, and never as 9.25.
    Outcome exact = run(arguments);
    ASSERT_EQ(exact.status, 0) << exact.err;
    EXPECT_NE(exact.out.find("37/4"), std::string::npos);
    EXPECT_EQ(exact.out.find("9.25"), std::string::npos);
    // --decimals goes right after the command word.
    arguments.insert(arguments.begin() + 1, "--decimals");
    Outcome decimals = run(arguments);
    ASSERT_EQ(decimals.status, 0) << decimals.err;
    // A lesson page keeps the values of the named mistakes exact, for its
    // judge only; nothing shows them.
    for (size_t at; (at = decimals.out.find("\"mistakes\":[")) != std::string::npos;) {
      // 12 is the length of "\"mistakes\":[", so scanning starts just after its bracket, at depth
      // 1. The loop walks to the matching "]", the whole array is erased, and each occurrence goes
      // the same way.
      size_t end = at + 12;
      for (int depth = 1; end < decimals.out.size() && depth > 0; end++)
        depth += decimals.out[end] == '[' ? 1 : decimals.out[end] == ']' ? -1 : 0;
      decimals.out.erase(at, end - at);
    }
    // 37/4 = 9.25 and 13/4 = 3.25 now, and neither fraction remains.
    EXPECT_NE(decimals.out.find("9.25"), std::string::npos);
    EXPECT_NE(decimals.out.find("3.25"), std::string::npos);
    EXPECT_EQ(decimals.out.find("37/4"), std::string::npos);
    EXPECT_EQ(decimals.out.find("13/4"), std::string::npos);
  }
  // The explanation and the path of the cell, in decimals.
  Outcome explained = run({"explain", "--decimals", "kelvor", "frimmel", towns, "--step", "final",
                           "--cell", "1,3", "--path"});
  EXPECT_EQ(explained.status, 0) << explained.err;
  // The final value of (1,3) in decimals.
  EXPECT_NE(explained.out.find("= 9.25\n"), std::string::npos) << explained.out;
  EXPECT_NE(explained.out.find("1 \u2192 2 \u2192 3: 3.25 + 6 = 9.25"), std::string::npos)
      << explained.out;
  // No fraction with denominator 4 remains in the explanation.
  EXPECT_EQ(explained.out.find("/4"), std::string::npos) << explained.out;
  // Exact formats refuse the choice rather than ignore it.
  const std::vector<std::vector<std::string>> exact = {
      {"compute", "--decimals", "--format", "csv", "kelvor", "frimmel", towns},
      {"explain", "--decimals", "--format", "json", "kelvor", "frimmel", towns, "--step", "1"},
  };
  // Both exact formats must refuse the option.
  for (const auto &arguments : exact) {
    // arguments[3] is the format name in both command lines: "csv" and "json".
    SCOPED_TRACE(arguments[3]);
    Outcome r = run(arguments);
    // Status 2 with nothing written, and the message names the refused format.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--decimals does not go with --format " + arguments[3]), std::string::npos)
        << r.err;
  }
}

// An algorithm that needs the one on the diagonal warns, on standard error
// only, how many diagonal cells lack it; the others and full diagonals do
// not warn.
struct DiagonalCase {
  // Also the test's name, so it holds only letters, digits and underscores.
  const char *what;
  const char *algorithm;
  const char *semiring;
  std::vector<std::vector<std::string>> rows;
  // Compared with the whole of standard error.
  const char *warning; // "" for none
};

void PrintTo(const DiagonalCase &c, std::ostream *os) {
  *os << c.what;
}

class CliDiagonal : public Cli, public testing::WithParamInterface<DiagonalCase> {};

// Runs compute on a small matrix and checks that the result is printed and that standard error
// holds the expected warning or nothing.
TEST_P(CliDiagonal, WarnsWhenTheOneIsMissing) {
  const DiagonalCase &c = GetParam();
  // The file name's semiring part matches the semiring, so no name note is added to standard
  // error.
  const std::string path =
      dir.write(std::string("D.") + c.semiring + ".matrix", testsupport::matrix_text(c.rows));
  Outcome r = run({"compute", c.algorithm, c.semiring, path});
  EXPECT_EQ(r.status, 0) << r.err;
  // The warning goes only to standard error; the result still starts with its caption.
  EXPECT_EQ(r.out.rfind("Final matrix\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, c.warning);
}

// Shared by three cases whose 3 by 3 diagonal holds the one only at (1,1), so 2 of 3 cells lack
// it.
const char *const Lacking2of3 =
    "quorlane-cli: warning: Diagonal cells without the one: 2 / 3. The result then covers only "
    "the paths of one fixed length, not every path: it is not the closure.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliDiagonal,
    testing::Values(
        DiagonalCase{"iteration_boolean",
                     "iteration",
                     "boolean",
                     {{"1", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}},
                     Lacking2of3},
        DiagonalCase{"skimwell_boolean",
                     "skimwell",
                     "boolean",
                     {{"1", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}},
                     Lacking2of3},
        // In shortest distances the one is 0 and the zero -oo.
        DiagonalCase{"iteration_frimmel",
                     "iteration",
                     "frimmel",
                     {{"0", "3", "-oo"}, {"-oo", "-oo", "4"}, {"-oo", "-oo", "-oo"}},
                     Lacking2of3},
        DiagonalCase{"full_diagonal", "iteration", "boolean", {{"1", "1"}, {"0", "1"}}, ""},
        DiagonalCase{"kelvor_never", "kelvor", "boolean", {{"0", "1"}, {"0", "0"}}, ""}),
    [](const testing::TestParamInfo<DiagonalCase> &info) { return info.param.what; });

// An algorithm fixture and the one-line reason the command must end with.
struct MisbehavingRun {
  const char *algorithm;
  bool steps;
  const char *message;
};
// Prints the algorithm and the --steps flag of the case.
void PrintTo(const MisbehavingRun &c, std::ostream *os) {
  *os << c.algorithm << (c.steps ? " --steps" : "");
}

class CliMisbehavingAlgorithm : public Cli, public testing::WithParamInterface<MisbehavingRun> {};

// An algorithm whose run never ends or whose result claims more rows than
// its matrix has ends the command with the reason and a failure status,
// after printing nothing: no endless output, no cells read beyond the room.
TEST_P(CliMisbehavingAlgorithm, EndsWithTheReasonAndAFailure) {
  const MisbehavingRun &c = GetParam();
  // Installs a fixture plug-in as an algorithm in the program directory, under the name before
  // "=".
  testsupport::install_plugin(dir, "algorithm",
                              std::string(c.algorithm) + "=fixture_" + c.algorithm);
  std::vector<std::string> arguments = {"compute", c.algorithm, "boolean",
                                        example("Reachability.boolean.matrix")};
  // --steps goes right after the command word.
  if (c.steps)
    arguments.insert(arguments.begin() + 1, "--steps");
  Outcome r = run(arguments);
  // Status 1 with nothing on standard output: the run stops before printing any matrix.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The reason names the bound that was exceeded, for example 1125 steps for a matrix of size 5,
  // or room for 10 rows and columns against a claimed 1000.
  EXPECT_EQ(r.err, std::string("quorlane-cli: ") + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CliMisbehavingAlgorithm,
    testing::Values(
        MisbehavingRun{"endless", true,
                       "the step-wise run of algorithm 'endless' had not ended after 1125 steps, "
                       "the most a matrix of size 5 may take"},
        MisbehavingRun{"oversize", false,
                       "algorithm 'oversize' gave its result the size 1000, beyond the 10 rows "
                       "and columns it has room for"},
        MisbehavingRun{"oversize", true,
                       "algorithm 'oversize' gave step 1 the size 1000, beyond the 10 rows and "
                       "columns it has room for"}));

// Standard error of the command on a terminal of its own, standard output
// on a pipe: what a user sees who redirects the result to a file.
Outcome run_with_terminal_stderr(const std::string &program, const std::vector<std::string> &args,
                                 const std::string &step_ms) {
  // Stays at status -1 with empty streams when the terminal or the pipe cannot be set up.
  Outcome r;
  // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    return r;
  // Copied into a std::string before the fork, since ptsname returns a static buffer.
  const std::string terminal = ptsname(master);
  int out[2];
  // The pipe for standard output: out[0] is read by the parent, out[1] written by the child.
  if (pipe(out) != 0)
    return r;
  const pid_t child = fork();
  // In the child, standard output goes to the pipe and standard error to the terminal, so only
  // standard error is a terminal.
  if (child == 0) {
    const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    dup2(out[1], STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    // The fixture's time per step in milliseconds, set in the child's environment only.
    setenv("QUORLANE_FIXTURE_STEP_MS", step_ms.c_str(), 1);
    std::vector<char *> argv;
    std::vector<std::string> all = args;
    all.insert(all.begin(), program);
    for (auto &a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv takes the program path as given, without a PATH search.
    execv(program.c_str(), argv.data());
    // _exit skips the test process's exit handlers and buffered output in the forked copy. 127 is
    // the usual status for a program that could not be run.
    _exit(127);
  }
  // The parent closes its write end, so reading the pipe sees end of file once the child has
  // exited.
  close(out[1]);
  // The terminal is read while the command runs, so that it never blocks
  // on a full terminal; a read after the last writer closed fails with EIO.
  std::string err;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0)
      err.append(buffer, static_cast<size_t>(got));
    else if (got < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  // After the terminal, the pipe is read to end of file.
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
    r.out.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  close(master);
  int status = 0;
  // Reaps the child and takes its exit status; a process ended by a signal gives -1.
  waitpid(child, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = err;
  return r;
}

// A run that passes three seconds shows its step and time on a terminal,
// with or without --steps, and wipes the line at the end; the result on
// standard output is the one a run without a terminal prints.
TEST_F(Cli, ALongRunShowsItsProgressOnATerminalAndTheSameResult) {
  // A fixture algorithm whose steps take time, under the name "slow".
  testsupport::install_plugin(dir, "algorithm", "slow=fixture_slow");
  for (const bool steps : {false, true}) {
    SCOPED_TRACE(steps ? "--steps" : "result only");
    std::vector<std::string> arguments = {"compute", "slow", "boolean",
                                          example("Reachability.boolean.matrix")};
    if (steps)
      arguments.insert(arguments.begin() + 1, "--steps");
    // Five steps of a second each pass the three seconds.
    Outcome shown = run_with_terminal_stderr(dir.file("quorlane-cli"), arguments, "1000");
    // The run on a terminal still succeeds.
    EXPECT_EQ(shown.status, 0);
    // A carriage return opens each progress line, so each one overwrites the one before on the
    // same line.
    EXPECT_NE(shown.err.find("\rquorlane-cli: computing, step 5, "), std::string::npos)
        << shown.err;
    // At the end a carriage return and the erase-to-end-of-line sequence clear the progress line.
    EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << shown.err;
    // The same run with standard error on a pipe shows no progress.
    Outcome piped = run(arguments);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    // The result is the same whether standard error is a terminal or not.
    EXPECT_EQ(shown.out, piped.out);
    EXPECT_NE(shown.out, "");
  }
}

} // namespace

// A lesson page carries fresh exercises, as many as --exercises asks (five
// by default), each with its seed; exercise prints the instance of a seed
// as the page and the window make it, and with --steps its steps.
TEST_F(Cli, LessonPagesCarryExercisesThatExercisePrintsFromTheirSeeds) {
  const std::string roads = example("Roads.frimmel.matrix");
  // Collects the text after each "{\"seed\":" up to the next comma, searching only from the
  // exercises list on. A page without that list gives no seeds.
  const auto seeds = [](const std::string &page) {
    std::vector<std::string> found;
    const size_t list = page.find("\"exercises\":[");
    for (size_t at = page.find("{\"seed\":", list);
         list != std::string::npos && at != std::string::npos; at = page.find("{\"seed\":", at + 1))
      found.push_back(page.substr(at + 8, page.find(',', at) - at - 8));
    return found;
  };
  // The default number of exercises, five.
  Outcome plain = run({"compute", "--format", "lesson", "kelvor", "frimmel", roads});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::vector<std::string> five = seeds(plain.out);
  // Five seeds by default.
  EXPECT_EQ(five.size(), 5u);
  // One lesson gives one page: its exercises follow from its data.
  EXPECT_EQ(run({"compute", "--format", "lesson", "kelvor", "frimmel", roads}).out, plain.out);
  // --exercises 2 gives two seeds.
  Outcome two =
      run({"compute", "--format", "lesson", "--exercises", "2", "kelvor", "frimmel", roads});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(seeds(two.out).size(), 2u);
  // The joined form "--exercises=0" removes the exercises key altogether.
  Outcome none =
      run({"compute", "--format", "lesson", "--exercises=0", "kelvor", "frimmel", roads});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out.find("\"exercises\""), std::string::npos);

  // The first exercise is of the smallest size; its instance and steps as
  // exercise prints them.
  ASSERT_FALSE(five.empty());
  // The first exercise has the smallest size, 2.
  Outcome instance = run({"exercise", "--seed", five[0], "--size", "2", "kelvor", "frimmel"});
  ASSERT_EQ(instance.status, 0) << instance.err;
  EXPECT_EQ(instance.out.rfind("Initial matrix\n", 0), 0u) << instance.out;
  // The same seed and size give the same instance on every run.
  EXPECT_EQ(run({"exercise", "--seed", five[0], "--size", "2", "kelvor", "frimmel"}).out,
            instance.out);
  Outcome stepwise =
      run({"exercise", "--steps", "--seed", five[0], "--size", "2", "kelvor", "frimmel"});
  ASSERT_EQ(stepwise.status, 0) << stepwise.err;
  // The stepwise output starts with the instance and ends with the final matrix.
  EXPECT_EQ(stepwise.out.rfind(instance.out, 0), 0u) << stepwise.out;
  EXPECT_NE(stepwise.out.find("Final matrix"), std::string::npos);
  // Different seeds give different instances of size 4.
  EXPECT_NE(run({"exercise", "--seed", "1", "--size", "4", "kelvor", "frimmel"}).out,
            run({"exercise", "--seed", "2", "--size", "4", "kelvor", "frimmel"}).out);
  // exercise is refused with status 4 for a semiring the algorithm does not accept.
  EXPECT_EQ(run({"exercise", "--seed", "1", "--size", "4", "kelvor", "invert"}).status, 4);

  // Each misuse and a piece of its message; all of them end with status 2 and no output.
  const std::vector<std::pair<std::vector<std::string>, std::string>> misuse = {
      {{"compute", "--format", "lesson", "--exercises", "21", "kelvor", "frimmel", roads},
       "--exercises takes a whole number from 0 to 20"},
      {{"compute", "--format", "lesson", "--exercises", "-1", "kelvor", "frimmel", roads},
       "--exercises takes"},
      {{"compute", "--format", "lesson", "--exercises", "two", "kelvor", "frimmel", roads},
       "--exercises takes"},
      {{"compute", "--format", "lesson", "kelvor", "frimmel", roads, "--exercises"},
       "--exercises needs a value"},
      {{"compute", "--format", "html", "--exercises", "2", "kelvor", "frimmel", roads},
       "--exercises goes with compute --format lesson"},
      {{"compute", "--exercises", "2", "kelvor", "frimmel", roads}, "--exercises goes with"},
      {{"compute", "--seed", "4", "kelvor", "frimmel", roads}, "--seed and --size go with"},
      {{"exercise", "--size", "3", "kelvor", "frimmel"}, "'exercise' needs --seed S and --size N"},
      {{"exercise", "--seed", "4", "--size", "7", "kelvor", "frimmel"},
       "--size takes a whole number from 2 to 6"},
      {{"exercise", "--seed", "4", "--size", "1", "kelvor", "frimmel"}, "--size takes"},
      {{"exercise", "--seed", "4x", "--size", "3", "kelvor", "frimmel"}, "--seed takes"},
      {{"exercise", "--seed", "4", "--size", "3", "kelvor"}, "'exercise' needs ALGORITHM SEMIRING"},
  };
  // Each refused call prints nothing on standard output.
  for (const auto &[arguments, message] : misuse) {
    Outcome refused = run(arguments);
    EXPECT_EQ(refused.status, 2) << message;
    EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "") << message;
  }
}

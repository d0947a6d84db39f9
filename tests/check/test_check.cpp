// quorlane-cli check, run as an author runs it: the built companion in the
// build directory, with the user's data directory pointed at an empty place.
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

struct Outcome {
  std::string out, err;
  int status = -1;
};

const std::string fixtures = QUORLANE_CHECK_FIXTURES;

class Check : public testing::Test {
protected:
  Outcome run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "check");
    return run_cli(arguments);
  }
  Outcome run_cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), testsupport::build_dir() + "/quorlane-cli");
    std::vector<char *> argv;
    for (auto &a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar **env = g_environ_setenv(g_get_environ(), "XDG_DATA_HOME", home.path().c_str(), TRUE);
    gchar *out = nullptr, *err = nullptr;
    gint wait_status = 0;
    g_spawn_sync(home.path().c_str(), argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                 &err, &wait_status, nullptr);
    g_strfreev(env);
    Outcome r;
    r.out = out != nullptr ? out : "";
    r.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return r;
  }
  static std::string shipped(const std::string &file) {
    std::string kind = file.substr(file.rfind('.') + 1);
    return testsupport::build_dir() + "/" + kind + "s/" + file;
  }
  // Every example matrix, so that each semiring finds samples of its own.
  static std::vector<std::string> example_matrices() {
    std::vector<std::string> arguments;
    for (const auto &entry : fs::directory_iterator(std::string(QUORLANE_SOURCE_DIR) + "/examples"))
      if (entry.path().extension() == ".matrix")
        arguments.insert(arguments.end(), {"--matrix", entry.path()});
    return arguments;
  }
  TempDir home;
};

// Whether text holds line, where "..." in line stands for any text within
// that line (the random matrices of the algorithm runs).
bool has_line(const std::string &text, const std::string &line) {
  size_t gap = line.find("...");
  if (gap == std::string::npos)
    return text.find(line) != std::string::npos;
  const std::string head = line.substr(0, gap), tail = line.substr(gap + 3);
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    size_t end = text.find('\n', at);
    size_t found = text.find(tail, at + head.size());
    if (found != std::string::npos && (end == std::string::npos || found + tail.size() <= end))
      return true;
  }
  return false;
}

struct BrokenCase {
  const char *file;
  std::vector<std::string> options;
  // Lines of the text output, each without the file name in front; "..."
  // stands for any text within the line.
  std::vector<std::string> expected;
  const char *summary;
};

TEST_F(Check, EachBrokenPluginIsCaughtWithTheSmallestCounterexample) {
  const BrokenCase cases[] = {
      {"addkeepsleft.semiring",
       {"--samples", "2,3"},
       {"error: law add-commutative fails: a + b = b + a fails for a = \"1\", b = \"2\": \"1\" "
        "against \"2\" [add-commutative]",
        "note: addition is idempotent on every sample [add-idempotent]"},
       "failed: 1 error, 0 warnings"},
      {"starisone.semiring",
       {"--samples=3,2"},
       {"error: law star-unfold-left fails: a* = 1 + a . a* fails for a = \"2\": \"1\" against "
        "\"2\" [star-unfold-left]",
        "error: law star-unfold-right fails: a* = 1 + a* . a fails for a = \"2\": \"1\" against "
        "\"2\" [star-unfold-right]"},
       "failed: 2 errors, 0 warnings"},
      {"nostar.semiring",
       {},
       {"error: the entry point left the operation 'star' empty [load]",
        "note: the program does not load this plug-in [load]"},
       "refused: 1 error, 0 warnings"},
      {"addchangesleft.semiring",
       {},
       {"error: law arguments-unchanged fails: a + b changes its argument a: \"0\" became "
        "\"1\" (a = \"0\", b = \"1\") [arguments-unchanged]"},
       "failed: "},
      {"changesinput.algorithm",
       {"--semiring", "boolean"},
       {"error: over \"boolean\": compute changes its argument for A = ["},
       "failed: "},
      {"keepsrun.algorithm",
       {"--semiring", "boolean"},
       {"error: over \"boolean\": a second prepare during a run does not start afresh for A = ["},
       "failed: 1 error, "},
      // Cells count from 1: the only cell the last step gets wrong is in
      // row 1, column 2 of the first 2 x 2 matrix.
      {"laststepoff.algorithm",
       {"--semiring", "boolean"},
       {"error: over \"boolean\": the last step differs from compute for A = [...]: cell (1, 2) "
        "is \""},
       "failed: "},
      // The declared update of the second step adds the one off the diagonal
      // too; the first cell it gets wrong is named, with its matrix.  The
      // declared count of steps is wrong for every size.
      {"lyingupdates.algorithm",
       {"--semiring", "boolean"},
       {"error: over \"boolean\": the declared updates do not give step 2, cell (1,2): the "
        "declared update (1,2) \u2190 (1,2) + 1 gives 1, not 0 for A = [0 0 / 0 0] "
        "[declared-updates]",
        "error: over \"boolean\": the description declares 3 steps for size 0, the step-wise "
        "run takes 2 for A = [] [declared-steps]"},
       "failed: 2 errors, "},
      // A declaration of values that the plug-in does not keep: the first
      // text on which they differ is named.
      {"lyingvalues.semiring",
       {},
       {"error: the declared values and the plug-in differ on the text \"0\": the plug-in "
        "refuses it, the declaration reads it [declared-values]"},
       "failed: "},
      {"notselective.semiring",
       {},
       {"error: law selective fails: a + b is a or b fails for a = \"1\", b = \"1\": the sum "
        "is \"2\" [selective]"},
       "failed: "},
  };
  for (const BrokenCase &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = fixtures + "/" + c.file;
    std::vector<std::string> arguments = c.options;
    arguments.push_back(path);
    Outcome r = run(arguments);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const std::string &line : c.expected)
      EXPECT_TRUE(has_line(r.out, path + ": " + line)) << line << "\n" << r.out;
    EXPECT_NE(r.out.find(path + ": " + c.summary), std::string::npos) << r.out;
  }
}

// Each shipped plug-in passes, with its declared exceptions reported as
// facts, never as silence.
struct ShippedCase {
  const char *file;
  const char *note; // a note the output must hold, or none
};

void PrintTo(const ShippedCase &c, std::ostream *os) {
  *os << c.file;
}

class Shipped : public Check, public testing::WithParamInterface<ShippedCase> {};

TEST_P(Shipped, PassesWithItsDeclaredExceptions) {
  std::vector<std::string> arguments = example_matrices();
  const std::string path = shipped(GetParam().file);
  arguments.push_back(path);
  Outcome r = run(arguments);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find(": error:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(path + ": passed: 0 errors"), std::string::npos) << r.out;
  // Every shipped description is complete in each language it has.
  EXPECT_EQ(r.out.find("[translation]"), std::string::npos) << r.out;
  if (GetParam().note != nullptr) {
    EXPECT_NE(r.out.find(path + ": note: " + GetParam().note), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Twelve, Shipped,
    testing::Values(
        ShippedCase{"boolean.semiring", nullptr}, ShippedCase{"probability.semiring", nullptr},
        ShippedCase{"capacity.semiring", nullptr}, ShippedCase{"frimmel.semiring", nullptr},
        ShippedCase{"invert.semiring", "law zero-annihilates is not claimed and fails: "
                                       "0 . a = 0 fails for a = \"u\""},
        ShippedCase{"lexorin.semiring", "law add-commutative is not claimed and fails: "
                                        "a + b = b + a fails for a = \"E\", b = \"a\""},
        ShippedCase{"kelvor.algorithm", nullptr}, ShippedCase{"dunmere.algorithm", nullptr},
        ShippedCase{"pelvast.algorithm", nullptr}, ShippedCase{"trisket.algorithm", nullptr},
        ShippedCase{"iteration.algorithm", nullptr}, ShippedCase{"skimwell.algorithm", nullptr}),
    [](const testing::TestParamInfo<ShippedCase> &info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// A description with texts in a language but not all of them: the window
// would mix that language with English, so check warns, naming the
// language and the text; the plug-in still passes.
TEST_F(Check, ALanguageThatLacksATextIsReported) {
  struct Case {
    const char *library;
    const char *extra; // the variants written into the description
    std::vector<std::string> missing;
  };
  const std::vector<Case> cases = {
      {"kelvor.algorithm",
       "<name lang=\"de\">Kelvor</name><description lang=\"de\">Hülle.</description>",
       {"code"}},
      {"kelvor.algorithm", "<code lang=\"fr\">pour p</code>", {"name", "description"}},
      {"boolean.semiring", "<name lang=\"de\">Boolesch</name>", {"description"}},
      // An empty variant counts as missing.
      {"boolean.semiring",
       "<name lang=\"de\">Boolesch</name><description lang=\"de\"/>",
       {"description"}},
      {"boolean.semiring",
       "<name lang=\"de\">Boolesch</name><description lang=\"de\">Wahr.</description>",
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.extra);
    const std::string copy = home.path() + "/" + c.library;
    fs::remove(copy);
    fs::copy_file(shipped(c.library), copy);
    const bool algorithm = std::string(c.library).find(".algorithm") != std::string::npos;
    home.write(std::string(c.library) + ".info",
               std::string("<?xml version=\"1.0\"?><") + (algorithm ? "algorithm" : "semiring") +
                   " name=\"Plain\"><description>Plain.</description>" +
                   (algorithm ? "<code>for p</code>" : "") + c.extra + "</" +
                   (algorithm ? "algorithm" : "semiring") + ">");
    std::vector<std::string> arguments = example_matrices();
    arguments.push_back(copy);
    Outcome r = run(arguments);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const char *language = std::string(c.extra).find("\"fr\"") != std::string::npos ? "fr" : "de";
    for (const std::string &text : c.missing)
      EXPECT_NE(r.out.find(copy + ": warning: the description file has texts in language '" +
                           language + "' but no element '" + text + "' with lang=\"" + language +
                           "\""),
                std::string::npos)
          << text << "\n"
          << r.out;
    size_t reported = 0;
    for (size_t at = r.out.find("[translation]"); at != std::string::npos;
         at = r.out.find("[translation]", at + 1))
      reported++;
    EXPECT_EQ(reported, c.missing.size()) << r.out;
  }
}

TEST_F(Check, JsonCarriesTheVerdictAndEachLaw) {
  Outcome r = run({"--format", "json", "--samples", "2,3", fixtures + "/addkeepsleft.semiring"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("{\"plugins\": [", 0), 0u) << r.out;
  for (const char *part :
       {"\"kind\": \"semiring\"", "\"verdict\": \"failed\"", "\"add-commutative\": \"fails\"",
        "\"add-associative\": \"holds\"", "\"add-idempotent\": \"yes\"",
        "\"severity\": \"error\", \"check\": \"add-commutative\""})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST_F(Check, ARefusedPluginFailsBeforeAnyLawIsTried) {
  const std::string copy = home.path() + "/boolean.algorithm";
  fs::copy_file(shipped("boolean.semiring"), copy);
  Outcome r = run({copy});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(copy + ": error: the library does not export the entry point "
                              "'algorithm_initialize' [load]"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(copy + ": error: the description file 'boolean.algorithm.info' is "
                              "missing [load]"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("over"), std::string::npos) << r.out;
}

// Plug-ins that crash, abort, hang, end the process or break the rules of
// the interface: check reports each against the call it was in and goes on.
// Only the hanging one gets a short time limit: in a sanitizer build, the
// report of a double free alone may take longer than that.
struct HostileCase {
  const char *file;
  std::vector<std::string> options;
  // A line of the text output without the file name in front.
  const char *expected;
  const char *summary;
};

TEST_F(Check, HostilePluginsAreReportedAgainstTheCallTheyWereIn) {
  const HostileCase cases[] = {
      {"addloops.semiring",
       {"--samples", "2,3", "--time-limit", "0.5"},
       "error: add did not return within 0.5 s on a + b with a = \"0\", b = \"2\", while the "
       "samples were grown [hang]",
       "failed: 1 error, 0 warnings"},
      {"multcrashes.semiring",
       {"--samples", "2,3"},
       "error: mult crashed (SIGSEGV) on a . b with a = \"2\", b = \"2\", while the samples "
       "were grown [crash]",
       "failed: 1 error, 0 warnings"},
      {"staraborts.semiring",
       {"--samples", "2,3"},
       "error: star aborted (SIGABRT) on a* with a = \"2\", while the samples were grown [crash]",
       "failed: 1 error, 0 warnings"},
      {"addexits.semiring",
       {"--samples", "2,3"},
       "error: add ended the process (exit status 0) on a + b with a = \"0\", b = \"2\", while "
       "the samples were grown [exit]",
       "failed: 1 error, 0 warnings"},
      {"textnull.semiring",
       {"--samples", "2,3"},
       "error: to_string of \"textnull\" gives no text (NULL); the program shows \"<no text>\" "
       "instead and refuses to write a matrix holding such an element (first seen while the "
       "sample \"2\" was read) [no-text]",
       "failed: "},
      {"copyshares.semiring",
       {},
       "error: release aborted (SIGABRT) on release(a) with a = \"0\", while the samples were "
       "grown; copy had returned its own argument, so one element may have been released twice "
       "[crash]",
       "failed: 1 error, 0 warnings"},
      {"addchangesleft.semiring",
       {},
       "error: law arguments-unchanged fails: a + b changes its argument a: \"0\" became \"1\" "
       "(a = \"0\", b = \"1\") [arguments-unchanged]",
       "failed: "},
      {"sizeresult.algorithm",
       {"--semiring", "boolean"},
       "error: over \"boolean\": compute for A = []: algorithm 'sizeresult' gave its result the "
       "size 1000, beyond the 8 rows and columns it has room for [result-size]",
       "failed: 1 error, 0 warnings"},
      {"entryaborts.semiring",
       {},
       "error: loading the library aborted (SIGABRT), while the plug-in was loaded [crash]",
       "failed: 1 error, 0 warnings"},
      {"unresolved.semiring",
       {},
       "error: the library cannot be opened: ...undefined symbol: quorlane_fixture_missing [load]",
       "refused: 1 error, 0 warnings"},
  };
  for (const HostileCase &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = fixtures + "/" + c.file;
    std::vector<std::string> arguments = c.options;
    arguments.push_back(path);
    Outcome r = run(arguments);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, path + ": " + c.expected)) << c.expected << "\n" << r.out;
    EXPECT_NE(r.out.find(path + ": " + c.summary), std::string::npos) << r.out;
  }
}

// Files that are no complete shared library are refused before the loader
// maps them: a copy cut short would end the process inside the loader.
TEST_F(Check, IncompleteLibraryFilesAreRefusedBeforeLoading) {
  const std::string original = shipped("boolean.semiring");
  const auto size = fs::file_size(original);
  struct FileCase {
    const char *name;
    std::uintmax_t keep; // bytes of the shipped library kept
    const char *expected;
  };
  const FileCase cases[] = {
      {"half.semiring", size / 2, "error: the library is incomplete: "},
      {"head.semiring", 40, "error: the file is not a shared library (it has no ELF header)"},
      {"empty.semiring", 0, "error: the file is not a shared library (it has no ELF header)"},
  };
  for (const FileCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home.path() + "/" + c.name;
    fs::copy_file(original, path);
    fs::resize_file(path, c.keep);
    fs::copy_file(original + ".info", path + ".info");
    Outcome r = run({path});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(path + ": " + c.expected), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(path + ": refused: "), std::string::npos) << r.out;
  }
}

// A bad plug-in on the command line costs nothing of the reports: those
// before and after it are printed in order, and its own keeps what was
// found before it failed.
TEST_F(Check, ReportsAroundABadPluginAreKept) {
  const std::vector<std::string> files = {
      shipped("boolean.semiring"), fixtures + "/multcrashes.semiring",
      fixtures + "/addexits.semiring", shipped("probability.semiring")};
  std::vector<std::string> arguments = {"--samples", "2,3,x"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  Outcome r = run(arguments);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // What was found before the crash stays with the crash.
  EXPECT_NE(r.out.find(files[1] +
                       ": warning: the sample \"x\" is not read whole and is left "
                       "out [samples]\n" +
                       files[1] + ": error: mult crashed (SIGSEGV)"),
            std::string::npos)
      << r.out;
  const char *verdicts[] = {"passed: ", "failed: ", "failed: ", "passed: "};
  size_t at = 0;
  for (size_t i = 0; i < files.size(); i++) {
    size_t found = r.out.find(files[i] + ": " + verdicts[i], at);
    EXPECT_NE(found, std::string::npos) << files[i] << "\n" << r.out;
    at = found == std::string::npos ? at : found;
  }
  // The json list stays whole around the same failures.
  arguments.insert(arguments.begin(), {"--format", "json"});
  r = run(arguments);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("{\"plugins\": [", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\"check\": \"exit\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "\n]}\n") << r.out;
}

// A plug-in with a symbol no library defines is refused with a line on
// standard error, and the listing goes on without it.
TEST_F(Check, ListRefusesAPluginWithAnUnresolvedSymbol) {
  const std::string directory = home.path() + "/quorlane/semirings";
  fs::create_directories(directory);
  fs::copy_file(fixtures + "/unresolved.semiring", directory + "/unresolved.semiring");
  fs::copy_file(fixtures + "/unresolved.semiring.info", directory + "/unresolved.semiring.info");
  Outcome r = run_cli({"list"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("boolean"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("unresolved"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("unresolved.semiring was not loaded"), std::string::npos) << r.err;
}

// An element whose semiring gives no text is shown as a marked text in
// every format, never read through a null pointer.
TEST_F(Check, ComputeShowsElementsWithoutTextMarked) {
  const std::string directory = home.path() + "/quorlane/semirings";
  fs::create_directories(directory);
  fs::copy_file(fixtures + "/textnull.semiring", directory + "/textnull.semiring");
  fs::copy_file(fixtures + "/textnull.semiring.info", directory + "/textnull.semiring.info");
  const std::string matrix = home.path() + "/M.textnull.matrix";
  g_file_set_contents(matrix.c_str(),
                      "<matrix size=\"2\"><row><item>2</item><item>0</item></row>"
                      "<row><item>0</item><item>1</item></row></matrix>",
                      -1, nullptr);
  for (const char *format : {"text", "csv", "html", "latex", "dot", "svg"}) {
    SCOPED_TRACE(format);
    Outcome r = run_cli({"compute", "--steps", "--format", format, "pelvast", "textnull", matrix});
    EXPECT_EQ(r.status, 0) << r.err;
    // A picture draws its texts as glyphs.
    const std::string marked = std::string(format) == "svg" ? "</svg>" : "no text";
    EXPECT_NE(r.out.find(marked), std::string::npos) << r.out;
  }
}

// Names that the description format does not know are warned about, and
// a description that does not read says why and where.
TEST_F(Check, DescriptionFilesAreReadWithReasons) {
  const std::string library = shipped("boolean.semiring");
  struct InfoCase {
    const char *info;
    const char *expected;
    const char *summary;
  };
  const InfoCase cases[] = {
      {"<semiring name=\"B\" nmae=\"x\"><description>d</description>"
       "<unclaimed-law>copy</unclaimed-law></semiring>",
       "warning: the element 'unclaimed-law' is not part of the description format for semiring "
       "plug-ins and is ignored [description]",
       "passed: 0 errors, 2 warnings"},
      {"<semiring name=\"B\" nmae=\"x\"><description>d</description></semiring>",
       "warning: the attribute 'nmae' of the root element is not part of the description format "
       "and is ignored [description]",
       "passed: 0 errors, 1 warning"},
      {"<semiring name=\"B\"><code>c</code><DESCRIPTION>d</DESCRIPTION></semiring>",
       "warning: the element 'code' is not part of the description format for semiring "
       "plug-ins and is ignored [description]",
       "passed: 0 errors, 1 warning"},
      {"<semiring name=\"B\">\n<description>d</descriptio>\n</semiring>",
       "error: the description file 'boolean.semiring.info' cannot be read: ", "refused: "},
  };
  for (const InfoCase &c : cases) {
    SCOPED_TRACE(c.info);
    TempDir place;
    const std::string path = place.path() + "/boolean.semiring";
    fs::copy_file(library, path);
    g_file_set_contents((path + ".info").c_str(), c.info, -1, nullptr);
    Outcome r = run({path});
    EXPECT_NE(r.out.find(path + ": " + c.expected), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(path + ": " + c.summary), std::string::npos) << r.out;
  }
}

// Control characters in what a report or a usage error quotes (here a file
// name) are written out, never sent to the terminal.
TEST_F(Check, ControlCharactersInReportsAreEscaped) {
  const std::string path = home.path() + "/esc\x1b[31m.semiring";
  g_file_set_contents(path.c_str(), "", 0, nullptr);
  Outcome r = run({path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("esc\\x1b[31m.semiring: refused: "), std::string::npos) << r.out;
  // The same in a usage error.
  r = run({"esc\x1b[31m.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("'esc\\x1b[31m.txt' is neither"), std::string::npos) << r.err;
}

TEST_F(Check, MatrixFilesThatDoNotReadAreUsageErrors) {
  struct MatrixCase {
    const char *content;
    const char *expected;
  };
  const MatrixCase cases[] = {
      {"<matrix size=\"2\"><row><item>1</item>", "does not read as a matrix: "},
      {"\x7f"
       "ELF\x02\x01",
       "does not read as a matrix: "},
      {"<settings/>", "does not read as a matrix: its root element is 'settings'"},
  };
  for (const MatrixCase &c : cases) {
    SCOPED_TRACE(c.content);
    const std::string path = home.path() + "/bad.matrix";
    g_file_set_contents(path.c_str(), c.content, -1, nullptr);
    Outcome r = run({"--matrix", path, shipped("boolean.semiring")});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// A description whose update is too large to explain (a flat chain of
// 30,000 terms, folds nested in folds) gives "no explanation" with the
// reason in explain, and check lays the limit at the explanation code, not
// at the plug-in, whose library is the shipped one.
TEST_F(Check, AnUpdateTooLargeToExplainIsRefusedWithTheReason) {
  std::string chain = "prev(i,j)";
  for (int k = 1; k < 30000; k++)
    chain += " + prev(i,j)";
  std::string nested = "acc + init(i,j)";
  for (int level = 0; level < 8; level++)
    nested = "fold(k" + std::to_string(level) + ", acc, " + nested + ")";
  nested = "fold(k, zero, " + nested + ")";
  struct Case {
    const char *id;
    std::string rule;
    const char *reason;
    bool checked; // the fold is no update of the algorithm's, which check finds first
  };
  const Case cases[] = {
      {"longchain", chain, "the formula has more than 1000 terms, too many to explain", true},
      {"nestedfolds", nested, "the update nests more than 1000 levels deep, too deep to show",
       false},
  };
  const std::string algorithms = home.path() + "/quorlane/algorithms";
  fs::create_directories(algorithms);
  const std::string roads = std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = algorithms + "/" + c.id + ".algorithm";
    fs::copy_file(shipped("kelvor.algorithm"), path, fs::copy_options::overwrite_existing);
    const std::string info =
        std::string("<?xml version=\"1.0\"?>\n<algorithm name=\"") + c.id +
        "\"><description>d</description><accepts semiring=\"frimmel\"/><code>c</code>"
        "<updates><step>cell(i,j) := " +
        c.rule + "</step></updates></algorithm>\n";
    ASSERT_TRUE(g_file_set_contents((path + ".info").c_str(), info.c_str(), -1, nullptr));

    Outcome e = run_cli({"explain", c.id, "frimmel", roads, "--step", "1", "--cell", "1,2"});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.out.find(std::string("no explanation: ") + c.reason + "\n(1,2) = "),
              std::string::npos)
        << e.out << e.err;

    if (!c.checked)
      continue;
    Outcome r = run({"--semiring", "frimmel", path});
    EXPECT_TRUE(has_line(r.out, path +
                                    ": error: over \"frimmel\": the explanation code cannot "
                                    "evaluate the declared updates of step 1, cell (1,1): " +
                                    c.reason + " for A = ["))
        << r.out << r.err;
  }
}

TEST_F(Check, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"plain.txt"},
      {"--format", "xml", shipped("boolean.semiring")},
      {"--matrix", "/nonexistent.matrix", shipped("boolean.semiring")},
      {"--samples"},
      {"--time-limit", "0", shipped("boolean.semiring")},
      {"--time-limit", "soon", shipped("boolean.semiring")},
  };
  for (const auto &arguments : cases) {
    Outcome r = run(arguments);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(arguments);
    EXPECT_NE(r.err.find("quorlane-cli check: "), std::string::npos) << r.err;
  }
}

} // namespace

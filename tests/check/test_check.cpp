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
    arguments.insert(arguments.begin(), {testsupport::build_dir() + "/quorlane-cli", "check"});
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
       {"error: law arguments-unchanged fails: a + b keeps its arguments as they were fails for "
        "a = \"0\", b = \"1\": \"1\" against \"0\" [arguments-unchanged]"},
       "failed: "},
      {"changesinput.algorithm",
       {"--semiring", "boolean"},
       {"error: over \"boolean\": compute changed its input for A = ["},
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

TEST_F(Check, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"plain.txt"},
      {"--format", "xml", shipped("boolean.semiring")},
      {"--matrix", "/nonexistent.matrix", shipped("boolean.semiring")},
      {"--samples"},
  };
  for (const auto &arguments : cases) {
    Outcome r = run(arguments);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(arguments);
    EXPECT_NE(r.err.find("quorlane-cli check: "), std::string::npos) << r.err;
  }
}

} // namespace

// The course commands run as a user runs them: compute --format scorm and
// grade, with the built companion in a program directory of its own.
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Runs the built companion end to end and checks its exit status, standard output and standard
// error. Each test copies the binary, its algorithms and semirings folders and the settings file
// into a fresh temporary directory. run spawns the companion or another tool (unzip, xmllint)
// there; when given an output path, the program's standard output goes to that file, which later
// steps read back. results_file builds the JSON a lesson page saves, which the grade tests feed
// back to check the CSV counts and the reasons a file is skipped. The course test writes a stories
// file and checks the packaged index and lesson pages.
struct Outcome {
  std::string out, err;
  int status = -1;
};

class Course : public testing::Test {
protected:
  // Each test gets its own copy, so files one test writes never reach another; the roads matrix
  // stays in the source tree and is passed by absolute path.
  void SetUp() override {
    const std::string build = testsupport::build_dir();
    fs::copy_file(build + "/quorlane-cli", dir.file("quorlane-cli"));
    fs::copy(build + "/algorithms", dir.mkdir("algorithms"));
    fs::copy(build + "/semirings", dir.mkdir("semirings"));
    fs::copy_file(std::string(QUORLANE_SOURCE_DIR) + "/settings.xml", dir.file("settings.xml"));
    roads = std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix";
  }
  // Runs arguments[0] (a program on the path, or the companion when it is
  // "quorlane-cli") in the test's directory; with output, its standard
  // output goes to that file (a zip holds NULs) instead of into out.
  Outcome run(std::vector<std::string> arguments, const std::string &output = "") {
    // Only that exact name is swapped for the copied binary; unzip, xmllint and the shell stay
    // bare names, found through G_SPAWN_SEARCH_PATH.
    if (arguments[0] == "quorlane-cli")
      arguments[0] = dir.file("quorlane-cli");
    if (!output.empty())
      arguments.insert(arguments.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$OUT\""});
    // argv points into the strings held by arguments, so arguments must stay alive and unchanged
    // until the spawn returns.
    std::vector<char *> argv;
    for (auto &a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    // OUT is set on every run, even to an empty value, but only the wrapping shell script reads
    // it.
    gchar **environment = g_environ_setenv(g_get_environ(), "OUT", output.c_str(), TRUE);
    gchar *out = nullptr, *err = nullptr;
    gint wait_status = 0;
    // The working directory is the test's directory, so relative names such as settings.xml
    // resolve inside the copy.
    g_spawn_sync(dir.path().c_str(), argv.data(), environment, G_SPAWN_SEARCH_PATH, nullptr,
                 nullptr, &out, &err, &wait_status, nullptr);
    g_strfreev(environment);
    Outcome r;
    r.out = out != nullptr ? out : "";
    r.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    // A program ended by a signal reports -1, which no test expects, so such a run fails its
    // checks.
    r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return r;
  }
  // The identity of the lesson page at path, as its data names it.
  static std::string identity_of(const std::string &path) {
    const std::string page = testsupport::read_file(path);
    const std::string key = "\"identity\":\"";
    // Reads from just past the opening quote to the next quote: a page holding "identity":"abc"
    // gives abc. An escaped quote inside the identity would end it early.
    const size_t at = page.find(key) + key.size();
    return page.substr(at, page.find('"', at) - at);
  }
  TempDir dir;
  std::string roads;
};

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST_F(Course, ScormPackageHoldsTheManifestAndTheMarkedPage) {
  const std::string zip = dir.file("lesson.zip");
  const Outcome made = run(
      {"quorlane-cli", "compute", "--format", "scorm", "--pass", "80", "kelvor", "frimmel", roads},
      zip);
  ASSERT_EQ(made.status, 0) << made.err;
  const Outcome listed = run({"unzip", "-Z1", zip});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // unzip -Z1 prints one entry name per line in stored order, so this fixes both which entries
  // exist and their order.
  EXPECT_EQ(listed.out, "imsmanifest.xml\nindex.html\n");
  const Outcome manifest = run({"unzip", "-p", zip, "imsmanifest.xml"});
  for (const char *part :
       {"<schema>ADL SCORM</schema>", "<schemaversion>1.2</schemaversion>",
        "xmlns=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2\"",
        "xmlns:adlcp=\"http://www.adlnet.org/xsd/adlcp_rootv1p2\"", "adlcp:scormtype=\"sco\"",
        "href=\"index.html\"", "<adlcp:masteryscore>80</adlcp:masteryscore>",
        "<file href=\"index.html\"/>"})
    EXPECT_TRUE(has(manifest.out, part)) << part << "\n" << manifest.out;
  // xmllint is given a path, so the extracted manifest is written out first; --noout prints
  // nothing and exits 0 only when the file parses.
  dir.write("imsmanifest.xml", manifest.out);
  const Outcome valid = run({"xmllint", "--noout", dir.file("imsmanifest.xml")});
  EXPECT_EQ(valid.status, 0) << valid.err;
  // The page is the lesson page with the pass mark, and fetches nothing.
  const Outcome page = run({"unzip", "-p", zip, "index.html"});
  EXPECT_TRUE(has(page.out, "<meta name=\"quorlane-pass-mark\" content=\"80\">"));
  EXPECT_TRUE(has(page.out, "id=\"lesson-data\""));
  EXPECT_TRUE(has(page.out, "default-src 'none'"));
  // Without --pass there is no mark, in the page or the manifest.
  run({"quorlane-cli", "compute", "--format", "scorm", "kelvor", "frimmel", roads},
      dir.file("plain.zip"));
  // unzip -p with no member name prints every entry, so one search covers the manifest and the
  // page together.
  EXPECT_FALSE(has(run({"unzip", "-p", dir.file("plain.zip")}).out, "masteryscore"));
  EXPECT_FALSE(
      has(run({"unzip", "-p", dir.file("plain.zip")}).out, "<meta name=\"quorlane-pass-mark\""));
}

TEST_F(Course, PassMarkIsAWholePercentageForAPackageOnly) {
  struct Case {
    std::vector<std::string> options;
    const char *said;
  };
  // Every case must end with status 2 and its message. "8O" ends in a letter O, not a zero, and
  // the bare "--pass" has no value at all. The last case gives a valid mark but the lesson format.
  // c.options.back() labels the failing case.
  for (const Case &c : std::vector<Case>{
           {{"--format", "scorm", "--pass", "101"},
            "--pass takes a whole percentage from 0 to 100"},
           {{"--format", "scorm", "--pass", "-1"}, "--pass takes a whole percentage from 0 to 100"},
           {{"--format", "scorm", "--pass", "8O"}, "--pass takes a whole percentage from 0 to 100"},
           {{"--format", "scorm", "--pass"}, "--pass takes a whole percentage from 0 to 100"},
           {{"--format", "lesson", "--pass", "50"}, "--pass goes with --format scorm"},
       }) {
    std::vector<std::string> command = {"quorlane-cli", "compute"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    command.insert(command.end(), {"kelvor", "frimmel", roads});
    const Outcome r = run(command);
    EXPECT_EQ(r.status, 2) << c.options.back();
    EXPECT_TRUE(has(r.err, c.said)) << r.err;
  }
}

// A results file of the road map's kelvor lesson: step 1 with (1,2) right
// at once, (1,3) right at the second try, (2,2) right after a hint, (1,4)
// right at once and (1,5) typed with blanks around it; step 2 shown with
// one wrong answer.  The answers span 65 seconds.
std::string results_file(const std::string &identity, const std::string &name,
                         const std::string &score = "3") {
  // A printf format filled by made: row and column as integers, then hinted and the answers list
  // as text.
  const std::string cell = R"({"row":%d,"column":%d,"hinted":%s,"answers":[%s]})";
  // Answer times are second * 1000 milliseconds past one fixed base, so answers at 0 and 65 span
  // the 65 seconds the grade tests expect.
  auto answer = [](const char *text, int second) {
    return std::string(R"({"text":")") + text + R"(","at":)" +
           std::to_string(1700000000000LL + second * 1000LL) + "}";
  };
  auto made = [&](int row, int column, bool hinted, const std::string &answers) {
    char *text =
        g_strdup_printf(cell.c_str(), row, column, hinted ? "true" : "false", answers.c_str());
    std::string result = text;
    g_free(text);
    return result;
  };
  // The counts the grade tests expect come from here. Step 1 has five cells holding 1+2+1+1+1 = 6
  // answers, and step 2 one more, so there are 7 tries. One cell is hinted and one step is shown.
  // score is written into "first" untouched; its default of 3 agrees with the cells.
  return R"({"quorlane":"results","version":1,"name":)" + name + R"(,"identity":")" + identity +
         R"(","score":{"first":)" + score +
         R"(,"cells":25},"exercises":[{"exercise":0,"seed":null,"size":5,"steps":[)" +
         R"({"step":1,"shown":false,"cells":[)" + made(0, 1, false, answer("7", 0)) + "," +
         made(0, 2, false, answer("8", 5) + "," + answer("9", 9)) + "," +
         made(1, 1, true, answer("0", 20)) + "," + made(0, 3, false, answer("-oo", 30)) + "," +
         made(0, 4, false, answer(" 14 ", 40)) + "]}," + R"({"step":2,"shown":true,"cells":[)" +
         made(0, 0, false, answer("1", 65)) + "]}]}]}";
}

TEST_F(Course, GradeJudgesTheAnswersAgainAndIgnoresAWrittenScore) {
  const std::string page = dir.file("lesson.html");
  ASSERT_EQ(run({"quorlane-cli", "compute", "--format", "lesson", "kelvor", "frimmel", roads}, page)
                .status,
            0);
  const std::string identity = identity_of(page);
  // The name is inserted as raw JSON, so each argument carries its own quotes and escapes.
  const std::string honest = dir.write("honest.json", results_file(identity, R"("Ann")"));
  const std::string edited =
      dir.write("edited.json", results_file(identity, R"("Ben, \"the Bold\"")", "25"));
  const std::string formula = dir.write("formula.json", results_file(identity, R"("=1+2")"));
  const std::string header = "name,exercises,first_try,tries,hints,shown_steps,seconds\n";
  const std::string counts = ",1,3,7,1,1,65\n";
  const Outcome graded = run({"quorlane-cli", "grade", page, honest, edited, formula});
  EXPECT_EQ(graded.status, 0) << graded.err;
  // As the expected text shows, the name with a comma and quotes is wrapped in quotes with each
  // inner quote doubled, and the name starting with = gets a leading apostrophe.
  EXPECT_EQ(graded.out,
            header + "Ann" + counts + "\"Ben, \"\"the Bold\"\"\"" + counts + "'=1+2" + counts);
  // The package the students practised with grades the same.
  const std::string zip = dir.file("lesson.zip");
  run({"quorlane-cli", "compute", "--format", "scorm", "kelvor", "frimmel", roads}, zip);
  // The package built from the same story grades the honest file to the same row.
  EXPECT_EQ(run({"quorlane-cli", "grade", zip, honest}).out, header + "Ann" + counts);
}

TEST_F(Course, GradeSkipsWhatIsNoResultsOfTheLessonAndGradesTheRest) {
  const std::string page = dir.file("lesson.html");
  run({"quorlane-cli", "compute", "--format", "lesson", "kelvor", "frimmel", roads}, page);
  const std::string identity = identity_of(page);
  std::string bad_row = results_file(identity, R"("Cy")");
  // Replaces the first 7-character "row":1, which belongs to the hinted cell, with row 5, outside
  // 0 to 4 for a size-5 exercise.
  bad_row.replace(bad_row.find(R"("row":1)"), 7, R"("row":5)");
  std::string seeded = results_file(identity, R"("Di")");
  // Swaps the 11 characters of "seed":null for a string seed the lesson does not have.
  seeded.replace(seeded.find(R"("seed":null)"), 11, R"("seed":"42")");
  struct Case {
    const char *file;
    std::string content;
    const char *reason;
  };
  // The foreign file carries an identity of 64 'a's instead of the page's. The large file is one
  // byte over 16 MiB. The missing file has empty content, so no file is written and only its path
  // is passed.
  const std::vector<Case> cases = {
      {"foreign.json", results_file(std::string(64, 'a'), R"("Eve")"), "saved from another lesson"},
      {"broken.json", "{\"quorlane\":", "not JSON"},
      {"other.json", R"({"name":"Fay"})", "not a results file of a lesson page"},
      {"row.json", bad_row, "has no \"row\" from 0 to 4"},
      {"seed.json", seeded, "the seed '42', which is none of the lesson's"},
      {"large.json", std::string((16u << 20) + 1, ' '), "larger than 16 MiB"},
      {"missing.json", "", "No such file"},
  };
  std::vector<std::string> command = {"quorlane-cli", "grade", page,
                                      dir.write("good.json", results_file(identity, R"("Gus")"))};
  for (const Case &c : cases)
    command.push_back(c.content.empty() ? dir.file(c.file) : dir.write(c.file, c.content));
  const Outcome graded = run(command);
  // Status 1 here means that some files were skipped while the rest were graded; only the good
  // file produces a row.
  EXPECT_EQ(graded.status, 1);
  EXPECT_EQ(graded.out,
            "name,exercises,first_try,tries,hints,shown_steps,seconds\nGus,1,3,7,1,1,65\n");
  for (const Case &c : cases)
    EXPECT_TRUE(has(graded.err, std::string(c.file) + "' skipped: ") && has(graded.err, c.reason))
        << c.file << "\n"
        << graded.err;
  // A lesson that is no lesson page ends the command before any file.
  const Outcome no_lesson = run({"quorlane-cli", "grade", dir.file("good.json"), page});
  EXPECT_EQ(no_lesson.status, 5);
  EXPECT_TRUE(has(no_lesson.err, "not a lesson page")) << no_lesson.err;
}

TEST_F(Course, ACourseOfThreeLessonsIsOnePackageWithAnIndex) {
  // The stories file is written into a copy of the examples folder, next to the matrices that its
  // stories name.
  fs::copy(std::string(QUORLANE_SOURCE_DIR) + "/examples", dir.mkdir("course"));
  const std::string course =
      dir.write("course/graphs.xml",
                "<stories>\n"
                "<story title=\"Reachability\" algorithm=\"trisket\" semiring=\"boolean\" "
                "matrix=\"Reachability\"/>\n"
                "<story title=\"Shortest roads\" algorithm=\"kelvor\" semiring=\"frimmel\" "
                "matrix=\"Roads\"/>\n"
                "<story title=\"The inverse &amp; more\" algorithm=\"pelvast\" "
                "semiring=\"invert\" matrix=\"System\"/>\n"
                "</stories>\n");
  const std::string zip = dir.file("course.zip");
  const Outcome made = run({"quorlane-cli", "course", "--pass", "60", course}, zip);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(run({"unzip", "-Z1", zip}).out,
            "imsmanifest.xml\nindex.html\nlesson1.html\nlesson2.html\nlesson3.html\n");
  const std::string manifest = run({"unzip", "-p", zip, "imsmanifest.xml"}).out;
  dir.write("imsmanifest.xml", manifest);
  EXPECT_EQ(run({"xmllint", "--noout", dir.file("imsmanifest.xml")}).status, 0);
  EXPECT_TRUE(has(manifest, "adlcp:scormtype=\"sco\" href=\"index.html\""));
  // The second search starts just past the first match, so npos means the manifest has exactly one
  // content object.
  EXPECT_EQ(manifest.find("adlcp:scormtype", manifest.find("adlcp:scormtype") + 1),
            std::string::npos)
      << "one content object";
  for (const char *file : {"index.html", "lesson1.html", "lesson2.html", "lesson3.html"})
    EXPECT_TRUE(has(manifest, std::string("<file href=\"") + file + "\"/>")) << file;
  // The index names the lessons in order, as data, with the pass mark.
  const std::string index = run({"unzip", "-p", zip, "index.html"}).out;
  const size_t first = index.find("\"Reachability\"");
  const size_t second = index.find("\"Shortest roads\"");
  // Script data writes & as \u0026, so that no text can end the script.
  const size_t third = index.find("\"The inverse \\u0026 more\"");
  // The npos check on third is enough. npos is the largest size_t, so a missing first or second
  // breaks the chain of less-than comparisons.
  EXPECT_TRUE(first < second && second < third && third != std::string::npos) << index;
  EXPECT_TRUE(has(index, "\"passMark\":60"));
  // Each lesson is its story's page.
  EXPECT_TRUE(has(run({"unzip", "-p", zip, "lesson2.html"}).out, "\"semiringId\":\"frimmel\""));

  struct Case {
    std::string story;
    int status;
    const char *said;
  };
  // An unknown algorithm ends with 3 and names it. A missing matrix ends with 5 and quotes the
  // story's title. Neither writes anything to standard output.
  for (const Case &c : std::vector<Case>{
           {R"(algorithm="nosuch" semiring="frimmel" matrix="Roads")", 3, "nosuch"},
           {R"(algorithm="kelvor" semiring="frimmel" matrix="Nowhere")", 5, "'Lost': "},
       }) {
    const std::string bad =
        dir.write("course/bad.xml", "<stories><story title=\"Lost\" " + c.story + "/></stories>");
    const Outcome r = run({"quorlane-cli", "course", bad});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(has(r.err, c.said)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  const Outcome empty =
      run({"quorlane-cli", "course", dir.write("course/empty.xml", "<stories/>")});
  // A stories file with no story also ends with status 5.
  EXPECT_EQ(empty.status, 5);
  EXPECT_TRUE(has(empty.err, "the course lists no story")) << empty.err;
}

} // namespace

// Which files a command of the companion touches while it starts and runs,
// watched with strace: only import, which writes into the user's matrices,
// may reach the matrices directory; list and compute start the plug-ins and
// the settings alone.
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// A program directory like an installed one, the matrices directory beside
// the program ("$matrices" in the shipped settings) left out, so that the
// first preparation would make it; the input matrix lies elsewhere.
class StartupFiles : public testing::Test {
protected:
  void SetUp() override {
    const std::string build = testsupport::build_dir();
    fs::copy_file(build + "/quorlane-cli", dir.file("quorlane-cli"));
    fs::copy(build + "/algorithms", dir.mkdir("algorithms"));
    fs::copy(build + "/semirings", dir.mkdir("semirings"));
    fs::copy_file(std::string(QUORLANE_SOURCE_DIR) + "/settings.xml", dir.file("settings.xml"));
    fs::copy_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix",
                  dir.file("Roads.frimmel.matrix"));
    if (!traced({"list"}, nullptr))
      GTEST_SKIP() << "strace cannot run here";
  }

  // Runs the companion with arguments under strace, following its threads,
  // and puts every traced file operation that names the matrices directory
  // into touched.  False when strace could not run the command.
  bool traced(std::vector<std::string> arguments, std::vector<std::string> *touched) {
    const std::string log = dir.file("strace.log");
    std::vector<std::string> command = {
        "strace", "-f", "-e", "trace=file", "-o", log, dir.file("quorlane-cli")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : command)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    gint wait_status = 0;
    if (!g_spawn_sync(dir.path().c_str(), argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                      nullptr, nullptr, nullptr, &wait_status, nullptr) ||
        !WIFEXITED(wait_status) || !testsupport::exists(log))
      return false;
    if (touched != nullptr) {
      std::istringstream lines(testsupport::read_file(log));
      for (std::string line; std::getline(lines, line);)
        if (line.find(dir.file("matrices")) != std::string::npos ||
            line.find("\"matrices\"") != std::string::npos)
          touched->push_back(line);
    }
    return WEXITSTATUS(wait_status) == 0;
  }

  static std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
      text += line + "\n";
    return text;
  }

  TempDir dir;
};

TEST_F(StartupFiles, ListAndComputeLeaveTheMatricesDirectoryAlone) {
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"compute", "kelvor", "frimmel", dir.file("Roads.frimmel.matrix")},
      {"compute", "--steps", "--format", "lesson", "iteration", "frimmel",
       dir.file("Roads.frimmel.matrix")},
  };
  for (const auto &arguments : commands) {
    SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
    std::vector<std::string> touched;
    ASSERT_TRUE(traced(arguments, &touched));
    EXPECT_TRUE(touched.empty()) << joined(touched);
  }
  EXPECT_FALSE(fs::exists(dir.file("matrices")));
}

// The same watch sees import prepare the user's matrices directory, so an
// empty list above means nothing was touched, not that nothing was seen.
TEST_F(StartupFiles, ImportPreparesTheMatricesDirectory) {
  const std::string input = dir.write("roads.txt", "1 2 7\n");
  std::vector<std::string> touched;
  ASSERT_TRUE(
      traced({"import", "--semiring", "frimmel", input, dir.file("Out.frimmel.matrix")}, &touched));
  EXPECT_FALSE(touched.empty());
  EXPECT_TRUE(fs::is_directory(dir.file("matrices")));
}

} // namespace

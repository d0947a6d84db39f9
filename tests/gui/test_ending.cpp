// The running window ended from outside: the session closes (SIGTERM,
// SIGHUP) or the display goes away.  What Quit would write is written;
// what Quit would ask about is kept as a copy and shown at the next start.
#include "gui_support.h"
#include "model.ending.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::read_file;

namespace {

enum class Ending { Terminate, HangUp, DisplayLost };

struct EndingCase {
  const char *what;
  Ending ending;
  bool changedOutside; // another program changed the file after it was read
};

// A display of its own, so that killing it takes no other test's window.
// Its number is read from the server once it accepts connections.
class PrivateDisplay {
public:
  explicit PrivateDisplay(bool wanted) {
    int ready[2];
    if (!wanted || pipe(ready) != 0)
      return;
    server = fork();
    if (server == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "800x600x24", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The whole line: the server ends when it cannot write all of it.
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(ready[0]);
    if (c == '\n' && !number.empty())
      name = ":" + number;
  }
  ~PrivateDisplay() { end(); }
  void end() {
    if (server <= 0)
      return;
    // Ended as a crashed or stopped X server ends: its clients lose the
    // connection; it removes its lock, so the next server may take the number.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    server = -1;
  }
  pid_t server = -1;
  std::string name; // empty when the server did not start
};

class EndedFromOutside : public testing::TestWithParam<EndingCase> {
protected:
  void SetUp() override {
    g_setenv("XDG_STATE_HOME", program.dir.file("state").c_str(), TRUE);
    file =
        program.dir.write("matrices/Roads.boolean.matrix", matrix_text({{"1", "1"}, {"1", "1"}}));
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
  }

  // Runs the window in a child process, with the edit made as the OK of the
  // matrix dialog leaves it, ends it as the case says and waits for it.
  // Returns the child's wait status.
  int run_and_end(const std::string &display) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      if (!display.empty())
        g_setenv("DISPLAY", display.c_str(), TRUE);
      guisupport::start_view();
      MMatrix *roads = m_matrices_get(0);
      roads->semiring->release(roads->rows[0][1]);
      roads->rows[0][1] = roads->semiring->zero();
      m_matrices_announce_selected_changed();
      if (GetParam().changedOutside)
        g_file_set_contents(file.c_str(), theirs.c_str(), -1, nullptr);
      static int signal_ready;
      signal_ready = ready[1];
      g_idle_add(
          [](gpointer) -> gboolean {
            (void)!write(signal_ready, "r", 1);
            return G_SOURCE_REMOVE;
          },
          nullptr);
      // As the program's main goes on after the main loop.
      v_run();
      v_clean_up();
      program.stop();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    return child;
  }

  Program program{2, {"boolean"}, {"fixture"}};
  std::string file;
  const std::string edited = matrix_text({{"1", "0"}, {"1", "1"}});
  const std::string theirs = matrix_text({{"0", "0"}, {"0", "0"}});
};

TEST_P(EndedFromOutside, StoresWhatQuitWouldAndKeepsWhatItWouldAsk) {
  const bool ownDisplay = GetParam().ending == Ending::DisplayLost;
  PrivateDisplay own(ownDisplay);
  if (ownDisplay) {
    ASSERT_FALSE(own.name.empty()) << "Xvfb did not start";
  }
  const pid_t child = run_and_end(own.name);
  switch (GetParam().ending) {
  case Ending::Terminate:
    kill(child, SIGTERM);
    break;
  case Ending::HangUp:
    kill(child, SIGHUP);
    break;
  case Ending::DisplayLost:
    own.end();
    break;
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The toolkit ends the process with status 1 when its display is gone;
  // a signal ends it as a Quit does.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), GetParam().ending == Ending::DisplayLost ? 1 : 0);

  char *kept_directory = m_ending_kept_directory();
  const std::string kept = std::string(kept_directory) + "/Roads.boolean.matrix";
  g_free(kept_directory);
  char *note = m_ending_take_note();
  if (!GetParam().changedOutside) {
    EXPECT_EQ(read_file(file), edited);
    EXPECT_FALSE(testsupport::exists(kept));
    EXPECT_EQ(note, nullptr) << note;
  } else {
    // The other program's file stays; the edit is in the copy, and the
    // note names the copy and why.
    EXPECT_EQ(read_file(file), theirs);
    EXPECT_EQ(read_file(kept), edited);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(std::string(note).rfind("Roads: '" + kept + "' (", 0), 0u) << note;
    EXPECT_NE(std::string(note).find("changed by another program"), std::string::npos) << note;
  }
  g_free(note);
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            std::vector<std::string>{"Roads.boolean.matrix"});
}

INSTANTIATE_TEST_SUITE_P(
    Ending, EndedFromOutside,
    testing::Values(EndingCase{"terminate", Ending::Terminate, false},
                    EndingCase{"hang_up", Ending::HangUp, false},
                    EndingCase{"display_lost", Ending::DisplayLost, false},
                    EndingCase{"terminate_changed_outside", Ending::Terminate, true},
                    EndingCase{"display_lost_changed_outside", Ending::DisplayLost, true}),
    [](const testing::TestParamInfo<EndingCase> &info) { return info.param.what; });

// The next start tells about the kept copies once.
TEST(EndingNote, TheNextStartShowsTheKeptCopiesOnce) {
  Program program{2, {"boolean"}, {"fixture"}};
  g_setenv("XDG_STATE_HOME", program.dir.file("state").c_str(), TRUE);
  program.dir.write("state/quorlane/unsaved.note", "Roads: '/k/Roads.boolean.matrix' (why)\n");
  std::string shown;
  guisupport::when_shown("Edits kept as copies", [&shown](GtkWidget *box) {
    for (GtkWidget *label : guisupport::find_all(box, GTK_TYPE_LABEL))
      shown += gtk_label_get_text(GTK_LABEL(label));
    guisupport::click(guisupport::find_button(box, "OK"));
  });
  guisupport::start_view_with_dialog_timeout();
  guisupport::run_in_main_loop([] {});
  guisupport::drain_events();
  EXPECT_NE(shown.find("Roads: '/k/Roads.boolean.matrix' (why)"), std::string::npos) << shown;
  EXPECT_EQ(m_ending_take_note(), nullptr);
  guisupport::close_main_window();
}

} // namespace

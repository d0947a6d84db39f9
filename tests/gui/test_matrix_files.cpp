// Matrix files in the window: the note under the matrix list about files
// and cells not read as they are, and the message box about matrices that
// could not be written.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.dialog.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

using guisupport::DialogAnswerer;
using testsupport::matrix_text;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view;
namespace {

const char *const Title = "Select or enter a matrix";

// The note under the list as the user sees it: its text while it is
// visible, "" while it is hidden.
std::string shown_note() {
  std::string note = "none";
  guisupport::when_shown(Title, [&note](GtkWidget *window) {
    note = "";
    for (GtkWidget *label : guisupport::find_all(window, GTK_TYPE_LABEL)) {
      const std::string text = gtk_label_get_text(GTK_LABEL(label));
      if (text.rfind("Not read as they are:", 0) == 0 && gtk_widget_get_visible(label))
        note = text;
    }
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_REJECT);
  });
  v_show_matrix_dialog();
  return note;
}

// boolean and "second" (a copy of it), so that the semiring can change.
class MatrixFiles : public testing::Test {
protected:
  void SetUp() override {
    program.dir.write("matrices/Good.boolean.matrix", matrix_text({{"1"}}));
    program.dir.write("matrices/Bad.boolean.matrix", "<matrix size=\"1\"><row>");
    program.dir.write("matrices/Odd.boolean.matrix", matrix_text({{"1", "2"}, {"0", "1"}}));
    start_view();
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  }
  Program program{3, {"boolean", "second=boolean"}, {"fixture"}};
};

TEST_F(MatrixFiles, NoteUnderTheListNamesFilesAndCellsNotReadAsTheyAre) {
  const std::string note = shown_note();
  EXPECT_EQ(note.rfind("Not read as they are:\n", 0), 0u) << note;
  EXPECT_NE(note.find("Bad.boolean.matrix is not a matrix file"), std::string::npos) << note;
  EXPECT_NE(note.find("Odd.boolean.matrix: cell (1, 2) '2' did not read whole; read as '0'"),
            std::string::npos)
      << note;
  EXPECT_EQ(note.find("Good"), std::string::npos) << note;
  // A semiring whose files all read: no note.
  ASSERT_TRUE(program.select_semiring("second"));
  EXPECT_EQ(shown_note(), "");
}

TEST_F(MatrixFiles, OneMessageBoxListsTheMatricesThatCouldNotBeWritten) {
  shown_note(); // the dialog exists from its first opening on
  // Two new matrices whose names files took after they were named.
  for (const char *name : {"Late", "Later"}) {
    m_matrices_add_new_matrix();
    m_matrices_get(m_matrices_length() - 1)->name = g_strdup(name);
    program.dir.write(std::string("matrices/") + name + ".boolean.matrix", "not ours");
  }
  {
    DialogAnswerer answer("Error", GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(program.select_semiring("second"));
    ASSERT_EQ(answer.count(), 1);
    const std::string &message = answer.messages()[0];
    EXPECT_EQ(message.rfind("These matrices could not be written to their files:\n\nLate: ", 0), 0u)
        << message;
    EXPECT_NE(message.find("\nLater: "), std::string::npos) << message;
  }
  EXPECT_EQ(testsupport::read_file(program.matrices() + "/Late.boolean.matrix"), "not ours");
  // At the end of the run the same box reports what the last store missed.
  m_matrices_add_new_matrix();
  m_matrices_get(m_matrices_length() - 1)->name = g_strdup("Gone");
  program.dir.write("matrices/Gone.second.matrix", "not ours");
  {
    DialogAnswerer answer("Error", GTK_RESPONSE_ACCEPT);
    v_clean_up();
    ASSERT_EQ(answer.count(), 1);
    EXPECT_NE(answer.messages()[0].find("\nGone: "), std::string::npos);
    // Once the way is free, the store succeeds and nothing is shown.
    g_unlink((program.matrices() + "/Gone.second.matrix").c_str());
    v_clean_up();
    EXPECT_EQ(answer.count(), 1);
  }
}

} // namespace

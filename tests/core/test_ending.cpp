// Storing when nobody can be asked: a matrix whose write fails is kept as a
// copy, named in the note for the next start, and not written again later.
#include "model.ending.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "support.h"

#include <gtest/gtest.h>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::read_file;

namespace {

TEST(EndingUnattended, AMatrixThatCannotBeWrittenIsKeptAsACopy) {
  Program program{1, {"boolean"}, {"fixture"}};
  g_setenv("XDG_STATE_HOME", program.dir.file("state").c_str(), TRUE);
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  // Two new matrices of one name: the second finds the file taken.
  for (int k = 0; k < 2; k++) {
    m_matrices_add_new_matrix();
    MMatrix *m = m_matrices_get(m_matrices_length() - 1);
    m->name = g_strdup("Late");
    m->semiring->release(m->rows[0][0]);
    m->rows[0][0] = k == 0 ? m->semiring->zero() : m->semiring->one();
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_ending_store_unattended(), 1u);
  testing::internal::GetCapturedStderr();
  char *directory = m_ending_kept_directory();
  const std::string kept = std::string(directory) + "/Late.boolean.matrix";
  g_free(directory);
  EXPECT_EQ(read_file(program.matrices() + "/Late.boolean.matrix"), matrix_text({{"0"}}));
  EXPECT_EQ(read_file(kept), matrix_text({{"1"}}));
  char *note = m_ending_take_note();
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(std::string(note).rfind("Late: '" + kept + "' (", 0), 0u) << note;
  g_free(note);
  EXPECT_EQ(m_ending_take_note(), nullptr);
  // The end of the run writes nothing more: the copy took the question's
  // place.
  program.stop();
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            std::vector<std::string>{"Late.boolean.matrix"});
}

} // namespace

// Cancel of a run on the worker thread, whenever it comes: also after the
// worker made the last step, while its result waits to be applied.
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "support.h"

#include <gtest/gtest.h>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::rows_of;

namespace {

struct Ended {
  int calls = 0;
  gboolean computed = FALSE;
  int code = -1;
};

void record_end(gboolean computed, const GError *error, gpointer data) {
  auto *ended = static_cast<Ended *>(data);
  ended->calls++;
  ended->computed = computed;
  ended->code = error != nullptr ? error->code : -1;
}

TEST(CancelInTheLastStep, LeavesTheListAsBeforeTheRun) {
  Program program{3, {"boolean"}, {"fixture"}};
  program.dir.write("matrices/Chain.boolean.matrix",
                    matrix_text({{"0", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  for (MComputation kind : {M_COMPUTATION_RESULT, M_COMPUTATION_ALL_STEPS}) {
    SCOPED_TRACE(kind);
    const guint length = m_computation_length();
    MMatrix *initial = m_computation_get(0);
    const glong alive = m_matrix_count_alive();
    Ended ended;
    ASSERT_TRUE(m_computation_start(kind, record_end, &ended));
    // The worker has made every step and handed the run back; the main
    // loop has not applied it yet.
    while (!g_main_context_pending(nullptr))
      g_usleep(2000);
    m_computation_cancel();
    while (ended.calls == 0)
      g_main_context_iteration(nullptr, TRUE);
    EXPECT_FALSE(ended.computed);
    EXPECT_EQ(ended.code, M_COMPUTATION_ERROR_STOPPED);
    EXPECT_EQ(m_computation_length(), length);
    EXPECT_EQ(m_computation_get(0), initial);
    EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
    EXPECT_EQ(m_matrix_count_alive(), alive);
  }
}

} // namespace

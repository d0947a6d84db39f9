// The matrix collection: matrices read when a semiring is selected and
// written back when it changes and at shut-down.
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::read_file;

namespace {

std::vector<std::string> events;
void on_will_change() {
  events.push_back("0");
}
void on_changed() {
  MMatrix *m = m_matrices_get_selected();
  events.push_back(std::string("1:") + (m != nullptr ? m->name : "none"));
}
void on_added() {
  events.push_back("2");
}
void on_removed() {
  events.push_back("3");
}
void on_cleared() {
  events.push_back("4");
}
void on_possible() {
  events.push_back("5:" + std::to_string(m_matrices_is_selecting_possible()));
}

// boolean, and "second" (another copy of the boolean library) so that the
// semiring can change; the fixture algorithm accepts both.
class Collection : public testing::Test {
protected:
  std::vector<std::string> names() {
    std::vector<std::string> result;
    for (guint i = 0; i < m_matrices_length(); i++)
      result.push_back(m_matrices_get(i)->name);
    std::sort(result.begin(), result.end());
    return result;
  }
  void hook() {
    m_matrices_add_hook(0, on_will_change);
    m_matrices_add_hook(1, on_changed);
    m_matrices_add_hook(2, on_added);
    m_matrices_add_hook(3, on_removed);
    m_matrices_add_hook(4, on_cleared);
    m_matrices_add_hook(5, on_possible);
    events.clear();
  }
  gint32 index_of(const std::string &name) {
    for (guint i = 0; i < m_matrices_length(); i++)
      if (name == m_matrices_get(i)->name)
        return static_cast<gint32>(i);
    return -1;
  }
  Program program{3, {"boolean", "second=boolean"}, {"fixture"}};
};

TEST_F(Collection, SelectingASemiringReadsItsFiles) {
  program.dir.write("matrices/First.boolean.matrix", matrix_text({{"1"}}));
  program.dir.write("matrices/Other.probability.matrix", matrix_text({{"1"}}));
  program.dir.write("matrices/Second.boolean.matrix", matrix_text({{"0", "1"}, {"1", "0"}}));
  program.dir.write("matrices/Broken.boolean.matrix", "<matrix size=\"2\"><row>");
  hook();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  EXPECT_TRUE(events.empty()); // no semiring yet: the flag stays 0
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(events, (std::vector<std::string>{"2", "2", "5:1"}));
  EXPECT_EQ(m_matrices_get_selected_index(), -1);
  EXPECT_EQ(m_matrices_is_selecting_possible(), 1);
  // The unreadable file is left as it was.
  EXPECT_EQ(read_file(program.matrices() + "/Broken.boolean.matrix"), "<matrix size=\"2\"><row>");
}

TEST_F(Collection, NothingHappensBeforeASemiringIsSelected) {
  hook();
  m_matrices_add_new_matrix();
  m_matrices_remove_matrix(0);
  m_matrices_select(0);
  m_matrices_selected_modified();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  m_matrices_add_new_matrix();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(m_matrices_length(), 0u);
  EXPECT_EQ(m_matrices_get_selected_index(), -1);
  EXPECT_EQ(m_matrices_get_selected(), nullptr);
}

TEST_F(Collection, MatricesAreWrittenBackUnderTheirOwnNames) {
  // Written in a form the writer would not produce, and under a longer name.
  program.dir.write("matrices/a.b.boolean.matrix", "<m size=\"1\"><row><item> 1x</item></row></m>");
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
  // Deselecting the algorithm drops the semiring, which writes the matrix.
  hook();
  m_algorithms_select(-1);
  EXPECT_EQ(events, (std::vector<std::string>{"4", "5:0"}));
  EXPECT_EQ(read_file(program.matrices() + "/a.boolean.matrix"), matrix_text({{"1"}}));
  EXPECT_EQ(read_file(program.matrices() + "/a.b.boolean.matrix"),
            "<m size=\"1\"><row><item> 1x</item></row></m>");
  EXPECT_EQ(m_matrices_length(), 0u);
}

TEST_F(Collection, ShutDownWritesEveryMatrix) {
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_add_new_matrix();
  MMatrix *m = m_matrices_get(0);
  m->name = g_strdup("Fresh");
  m->size = 2;
  m->semiring->release(m->rows[0][1]);
  m->rows[0][1] = m->semiring->one();
  program.stop();
  EXPECT_EQ(read_file(program.matrices() + "/Fresh.boolean.matrix"),
            matrix_text({{"0", "1"}, {"0", "0"}}));
}

TEST_F(Collection, RemovingDeletesTheFileAndRaisesTheEvents) {
  program.dir.write("matrices/One.boolean.matrix", matrix_text({{"1"}}));
  program.dir.write("matrices/Two.boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(index_of("One"));
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  hook();
  m_matrices_remove_matrix(static_cast<guint>(index_of("Two")));
  EXPECT_EQ(events, (std::vector<std::string>{"3"}));
  EXPECT_FALSE(testsupport::exists(program.matrices() + "/Two.boolean.matrix"));
  EXPECT_STREQ(m_matrices_get_selected()->name, "One");
  events.clear();
  m_matrices_remove_matrix(static_cast<guint>(index_of("One")));
  EXPECT_EQ(events, (std::vector<std::string>{"3", "0", "1:none"}));
  EXPECT_FALSE(testsupport::exists(program.matrices() + "/One.boolean.matrix"));
  EXPECT_EQ(m_computation_get_selected(), nullptr); // the computation is empty
  // A matrix never written and an index beyond the list.
  m_matrices_add_new_matrix();
  m_matrices_get(0)->name = g_strdup("Unsaved");
  events.clear();
  m_matrices_remove_matrix(1);
  EXPECT_TRUE(events.empty());
  m_matrices_remove_matrix(0);
  EXPECT_EQ(events, (std::vector<std::string>{"3"}));
  program.stop();
  EXPECT_TRUE(testsupport::list_dir(program.matrices()).empty());
}

TEST_F(Collection, ChangingTheSemiringStoresThenLoads) {
  program.dir.write("matrices/B.boolean.matrix", "<m size=\"1\"><row><item>1 </item></row></m>");
  program.dir.write("matrices/S.second.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  hook();
  ASSERT_TRUE(program.select_semiring("second"));
  // Old matrices stored and freed, the list emptied, the new ones read.
  EXPECT_EQ(events, (std::vector<std::string>{"4", "0", "1:none", "2"}));
  EXPECT_EQ(read_file(program.matrices() + "/B.boolean.matrix"), matrix_text({{"1"}}));
  EXPECT_EQ(names(), (std::vector<std::string>{"S"}));
}

TEST_F(Collection, SelectedModifiedRaisesThePairAndRestartsTheComputation) {
  program.dir.write("matrices/M.boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  m_computation_execute(M_COMPUTATION_ALL_STEPS);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  MMatrix *m = m_matrices_get_selected();
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->one();
  hook();
  m_matrices_selected_modified();
  EXPECT_EQ(events, (std::vector<std::string>{"0", "1:M"}));
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  ASSERT_NE(m_computation_get_selected(), nullptr);
  EXPECT_TRUE(m->semiring->equals(m_computation_get_selected()->rows[0][0], m->rows[0][0]));
  EXPECT_EQ(m_computation_get_2nd_selected(), nullptr);
}

} // namespace

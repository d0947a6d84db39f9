// The matrix collection: matrices read when a semiring is selected and
// written back when it changes and at shut-down.
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "model.store.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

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
  m_matrices_announce_selected_changed();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  m_matrices_add_new_matrix();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(m_matrices_length(), 0u);
  EXPECT_EQ(m_matrices_get_selected_index(), -1);
  EXPECT_EQ(m_matrices_get_selected(), nullptr);
}

TEST_F(Collection, MatricesAreWrittenBackToTheirOwnFiles) {
  // The name is the file name without the semiring's ending, so that
  // "a.b" and "a" stay two matrices with two files.
  program.dir.write("matrices/a.b.boolean.matrix", "<m size=\"1\"><row><item> 1</item></row></m>");
  program.dir.write("matrices/a.boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "a.b"}));
  MMatrix *m = m_matrices_get(static_cast<guint>(index_of("a.b")));
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->zero();
  // Deselecting the algorithm drops the semiring, which writes the changed
  // matrix to the file it came from and leaves the other file alone.
  hook();
  m_algorithms_select(-1);
  EXPECT_EQ(events, (std::vector<std::string>{"4", "5:0"}));
  EXPECT_EQ(read_file(program.matrices() + "/a.b.boolean.matrix"), matrix_text({{"0"}}));
  EXPECT_EQ(read_file(program.matrices() + "/a.boolean.matrix"), matrix_text({{"0"}}));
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
  // Old matrices freed, the list emptied, the new ones read; the
  // untouched file keeps its bytes.
  EXPECT_EQ(events, (std::vector<std::string>{"4", "0", "1:none", "2"}));
  EXPECT_EQ(read_file(program.matrices() + "/B.boolean.matrix"),
            "<m size=\"1\"><row><item>1 </item></row></m>");
  EXPECT_EQ(names(), (std::vector<std::string>{"S"}));
}

TEST_F(Collection, SelectedModifiedRaisesThePairAndRestartsTheComputation) {
  program.dir.write("matrices/M.boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  MMatrix *m = m_matrices_get_selected();
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->one();
  hook();
  m_matrices_announce_selected_changed();
  EXPECT_EQ(events, (std::vector<std::string>{"0", "1:M"}));
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  ASSERT_NE(m_computation_get_selected(), nullptr);
  EXPECT_TRUE(m->semiring->equals(m_computation_get_selected()->rows[0][0], m->rows[0][0]));
  EXPECT_EQ(m_computation_get_after_selected(), nullptr);
}

// ---- Files as users left them --------------------------------------------

std::vector<std::string> load_notes() {
  std::vector<std::string> lines;
  const GPtrArray *notes = m_matrices_get_load_notes();
  for (guint k = 0; notes != nullptr && k < notes->len; k++)
    lines.push_back(static_cast<const char *>(g_ptr_array_index(notes, k)));
  return lines;
}

std::vector<std::string> store_failures() {
  std::vector<std::string> lines;
  char **failures = m_matrices_take_store_failures();
  for (char **line = failures; line != nullptr && *line != nullptr; line++)
    lines.push_back(*line);
  g_strfreev(failures);
  return lines;
}

void set_cell(MMatrix *m, guint i, guint j, bool one) {
  m->semiring->release(m->rows[i][j]);
  m->rows[i][j] = one ? m->semiring->one() : m->semiring->zero();
}

TEST_F(Collection, NameRuleAsksTheCollectionAndTheDirectory) {
  program.dir.write("matrices/First.boolean.matrix", matrix_text({{"1"}}));
  program.dir.write("matrices/Big.boolean.matrix", matrix_text({{"1", "1", "1", "1"}, {}, {}, {}}));
  program.dir.write("matrices/Other.second.matrix", matrix_text({{"1"}}));
  ASSERT_EQ(symlink("nowhere", (program.matrices() + "/Link.boolean.matrix").c_str()), 0);
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  const std::vector<std::pair<const char *, int>> cases = {
      {"", M_MATRIX_NAME_EMPTY},
      {"a b", M_MATRIX_NAME_BAD_CHARACTER},
      {"a-b", M_MATRIX_NAME_BAD_CHARACTER},
      {"a.b", M_MATRIX_NAME_BAD_CHARACTER},
      {"\xc3\xa4", M_MATRIX_NAME_BAD_CHARACTER},
      {"_", M_MATRIX_NAME_ALLOWED},
      {"x", M_MATRIX_NAME_ALLOWED},
      {"a1_B", M_MATRIX_NAME_ALLOWED},
      {"123", M_MATRIX_NAME_ALLOWED},
      {"First", M_MATRIX_NAME_TAKEN},
      {"first", M_MATRIX_NAME_ALLOWED},
      // Not loaded (above the maximum size), but its file is there.
      {"Big", M_MATRIX_NAME_FILE_EXISTS},
      {"Link", M_MATRIX_NAME_FILE_EXISTS},
      // A file of another semiring is no obstacle.
      {"Other", M_MATRIX_NAME_ALLOWED},
  };
  for (const auto &[name, expected] : cases)
    EXPECT_EQ(m_matrices_check_name(name), expected) << name;
}

TEST_F(Collection, AFileThatWasNotLoadedIsNeverOverwritten) {
  const std::string big = matrix_text(
      {{"1", "1", "1", "1"}, {"0", "0", "0", "0"}, {"0", "0", "0", "0"}, {"0", "0", "0", "0"}});
  program.dir.write("matrices/Big.boolean.matrix", big);
  program.dir.write("matrices/Bad.boolean.matrix", "<matrix size=\"1\"><row>");
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(m_matrices_length(), 0u);
  std::vector<std::string> notes = load_notes();
  std::sort(notes.begin(), notes.end());
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].rfind("Bad.boolean.matrix is not a matrix file: ", 0), 0u) << notes[0];
  EXPECT_EQ(notes[1], "Big.boolean.matrix holds a matrix of size 4, above the maximum size 3; "
                      "not listed");
  // Even a matrix that got the name past the dialog's check is not written
  // over the file; the failure is kept for the window.
  m_matrices_add_new_matrix();
  m_matrices_get(0)->name = g_strdup("Big");
  ASSERT_TRUE(program.select_semiring("second"));
  EXPECT_EQ(read_file(program.matrices() + "/Big.boolean.matrix"), big);
  const std::vector<std::string> failures = store_failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("Big: ", 0), 0u) << failures[0];
  EXPECT_NE(failures[0].find("there already"), std::string::npos) << failures[0];
  EXPECT_TRUE(store_failures().empty());
  EXPECT_TRUE(load_notes().empty()); // the second semiring's files all read
}

TEST_F(Collection, OnlyCreatedOrChangedMatricesAreWritten) {
  // Written in forms the writer would not produce, with cells that do not
  // read whole and a name the rule refuses: untouched, they keep their
  // bytes.
  const std::string kept = "<m size=\"2\"><names><name>A</name><name>A</name></names>"
                           "<row><item>2</item><item>1</item></row>"
                           "<row><item>1x</item><item> 0 </item></row></m>";
  program.dir.write("matrices/Kept.boolean.matrix", kept);
  program.dir.write("matrices/Changed.boolean.matrix",
                    "<m size=\"1\"><row><item>0</item></row></m>");
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  std::vector<std::string> notes = load_notes();
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Kept.boolean.matrix: cell (1, 1) '2' did not read whole; read as '0'",
                       "Kept.boolean.matrix: cell (2, 1) '1x' did not read whole; read as '1'",
                       "Kept.boolean.matrix: node 2: the name 'A' is left out: 'A' is already the "
                       "name of node 1"}));
  set_cell(m_matrices_get(static_cast<guint>(index_of("Changed"))), 0, 0, true);
  m_matrices_add_new_matrix(); // named: written
  m_matrices_get(m_matrices_length() - 1)->name = g_strdup("Fresh");
  m_matrices_add_new_matrix(); // never named: never written
  m_matrices_store_changed();
  EXPECT_EQ(read_file(program.matrices() + "/Kept.boolean.matrix"), kept);
  EXPECT_EQ(read_file(program.matrices() + "/Changed.boolean.matrix"), matrix_text({{"1"}}));
  EXPECT_EQ(read_file(program.matrices() + "/Fresh.boolean.matrix"),
            matrix_text({{"0", "0", "0"}, {"0", "0", "0"}, {"0", "0", "0"}}));
  EXPECT_TRUE(store_failures().empty());
  // Written once, a matrix is written again only after a further change:
  // a file changed meanwhile by someone else stays as it is.
  program.dir.write("matrices/Changed.boolean.matrix", "edited elsewhere");
  program.stop();
  EXPECT_EQ(read_file(program.matrices() + "/Changed.boolean.matrix"), "edited elsewhere");
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            (std::vector<std::string>{"Changed.boolean.matrix", "Fresh.boolean.matrix",
                                      "Kept.boolean.matrix"}));
}

TEST_F(Collection, RemovingTouchesOnlyTheMatrixOwnFile) {
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  // A new matrix never written, whose name a file took meanwhile, and one
  // without a name (whose file name would be ".boolean.matrix").
  m_matrices_add_new_matrix();
  m_matrices_get(0)->name = g_strdup("Late");
  m_matrices_add_new_matrix();
  program.dir.write("matrices/Late.boolean.matrix", "not ours");
  program.dir.write("matrices/.boolean.matrix", "not ours either");
  m_matrices_remove_matrix(1);
  m_matrices_remove_matrix(0);
  EXPECT_EQ(m_matrices_length(), 0u);
  EXPECT_EQ(read_file(program.matrices() + "/Late.boolean.matrix"), "not ours");
  EXPECT_EQ(read_file(program.matrices() + "/.boolean.matrix"), "not ours either");
}

// Two directory entries of one file give one matrix: two would be edited
// apart and written back in turn, the later write undoing the earlier.
TEST_F(Collection, AFileUnderTwoNamesIsListedOnce) {
  const std::string dir = program.matrices();
  program.dir.write("matrices/Real.boolean.matrix", matrix_text({{"0"}}));
  program.dir.write("matrices/Other.boolean.matrix", matrix_text({{"1"}}));
  program.dir.write("matrices/Bad.boolean.matrix", "<matrix size=\"1\"><row>");
  ASSERT_EQ(symlink("Real.boolean.matrix", (dir + "/Rel.boolean.matrix").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/Real.boolean.matrix").c_str(), (dir + "/Abs.boolean.matrix").c_str()),
            0);
  // A link to a file that is not listed is read in its own right.
  ASSERT_EQ(symlink("Bad.boolean.matrix", (dir + "/BadLink.boolean.matrix").c_str()), 0);
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  // Whatever order the directory lists them in, the real file's name wins.
  EXPECT_EQ(names(), (std::vector<std::string>{"Other", "Real"}));
  std::vector<std::string> notes = load_notes();
  std::sort(notes.begin(), notes.end());
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0], "Abs.boolean.matrix is the same file as Real.boolean.matrix; "
                      "listed once, as Real");
  EXPECT_EQ(notes[1].rfind("Bad.boolean.matrix is not a matrix file: ", 0), 0u) << notes[1];
  EXPECT_EQ(notes[2].rfind("BadLink.boolean.matrix is not a matrix file: ", 0), 0u) << notes[2];
  EXPECT_EQ(notes[3], "Rel.boolean.matrix is the same file as Real.boolean.matrix; "
                      "listed once, as Real");
  // The names of the links stay taken.
  EXPECT_EQ(m_matrices_check_name("Rel"), M_MATRIX_NAME_FILE_EXISTS);
  EXPECT_EQ(m_matrices_check_name("Abs"), M_MATRIX_NAME_FILE_EXISTS);
  // The edit reaches the real file; the links stay links to it.
  set_cell(m_matrices_get(static_cast<guint>(index_of("Real"))), 0, 0, true);
  ASSERT_TRUE(program.select_semiring("second"));
  EXPECT_TRUE(store_failures().empty());
  EXPECT_EQ(read_file(dir + "/Real.boolean.matrix"), matrix_text({{"1"}}));
  EXPECT_EQ(read_file(dir + "/Other.boolean.matrix"), matrix_text({{"1"}}));
  const auto target = [&](const char *entry) {
    char text[4096];
    const ssize_t length = readlink((dir + "/" + entry).c_str(), text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
  };
  EXPECT_EQ(target("Rel.boolean.matrix"), "Real.boolean.matrix");
  EXPECT_EQ(target("Abs.boolean.matrix"), dir + "/Real.boolean.matrix");
}

TEST_F(Collection, AFileWithSeveralHardLinksIsListedOnce) {
  const std::string dir = program.matrices();
  program.dir.write("matrices/Echo.boolean.matrix", matrix_text({{"0"}}));
  // More names than two, so that a directory listing them in another order
  // than their names' shows in the chosen name.
  for (const char *name : {"Bravo", "Delta", "Alpha", "Charlie"})
    ASSERT_EQ(link((dir + "/Echo.boolean.matrix").c_str(),
                   (dir + "/" + name + ".boolean.matrix").c_str()),
              0);
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  // None is a link: the name that sorts first is the one shown.
  ASSERT_EQ(m_matrices_length(), 1u);
  EXPECT_STREQ(m_matrices_get(0)->name, "Alpha");
  std::vector<std::string> notes = load_notes();
  std::sort(notes.begin(), notes.end());
  std::vector<std::string> expected;
  for (const char *name : {"Bravo", "Charlie", "Delta", "Echo"})
    expected.push_back(std::string(name) +
                       ".boolean.matrix is the same file as Alpha.boolean.matrix; listed once, "
                       "as Alpha");
  EXPECT_EQ(notes, expected);
  EXPECT_EQ(m_matrices_check_name("Echo"), M_MATRIX_NAME_FILE_EXISTS);
  set_cell(m_matrices_get(0), 0, 0, true);
  program.stop();
  // Written in place: every name still gives the one, edited file.
  EXPECT_EQ(read_file(dir + "/Echo.boolean.matrix"), matrix_text({{"1"}}));
  EXPECT_EQ(read_file(dir + "/Alpha.boolean.matrix"), matrix_text({{"1"}}));
  struct stat info;
  ASSERT_EQ(stat((dir + "/Echo.boolean.matrix").c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 5u);
}

// Leftovers of killed stores go at the first listing, in the matrices
// directory and beside the recovery copies; a temporary file changed just
// now may be a store of another process under way, and stays, as does
// anything not of our naming.
TEST_F(Collection, LeftoverTemporaryFilesAreRemovedAtTheFirstListing) {
  g_setenv("XDG_STATE_HOME", program.dir.mkdir("state").c_str(), TRUE);
  const std::string recovery = program.dir.mkdir("state/quorlane/recovery");
  const auto leftover = [this](const std::string &name) {
    const std::string path = program.dir.write(name, "half a file");
    const struct utimbuf hour_ago = {time(nullptr) - 3600, time(nullptr) - 3600};
    EXPECT_EQ(utime(path.c_str(), &hour_ago), 0);
  };
  leftover("matrices/Roads.boolean.matrix.quorlane-tmp-Ab12Cd");
  leftover("matrices/Roads.second.matrix.quorlane-tmp-zz99ZZ");
  leftover("state/quorlane/recovery/R.boolean.matrix.0123456789abcdef.quorlane-tmp-Qw12Er");
  leftover("state/quorlane/recovery/R.boolean.matrix.0123456789abcdef");
  leftover("matrices/Roads.boolean.matrix.backup");
  program.dir.write("matrices/Now.boolean.matrix.quorlane-tmp-Xy34Zw", "being written");
  program.dir.mkdir("matrices/Dir.boolean.matrix.quorlane-tmp-Ab12Cd");
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            (std::vector<std::string>{"Dir.boolean.matrix.quorlane-tmp-Ab12Cd",
                                      "Now.boolean.matrix.quorlane-tmp-Xy34Zw",
                                      "Roads.boolean.matrix.backup"}));
  EXPECT_EQ(testsupport::list_dir(recovery),
            (std::vector<std::string>{"R.boolean.matrix.0123456789abcdef"}));
}

TEST_F(Collection, MatricesAreListedByNameWithNumbersByValue) {
  for (const char *name : {"M1", "M2", "b", "M10", "M02x", "A"})
    program.dir.write(std::string("matrices/") + name + ".boolean.matrix", matrix_text({{"1"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  std::vector<std::string> listed;
  for (guint i = 0; i < m_matrices_length(); i++)
    listed.push_back(m_matrices_get(i)->name);
  EXPECT_EQ(listed, (std::vector<std::string>{"A", "b", "M1", "M2", "M02x", "M10"}));
}

// ---- Files that others change, files cut off while being written -------

TEST_F(Collection, AFileCutOffWhileWrittenInPlaceIsPutBackAtTheListing) {
  g_setenv("XDG_STATE_HOME", program.dir.mkdir("state").c_str(), TRUE);
  const std::string path =
      program.dir.write("matrices/Torn.boolean.matrix", matrix_text({{"1", "0"}, {"0", "1"}}));
  const std::string other = program.dir.file("Torn.link");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  // As a kill between the write and its sync leaves it: the copy made,
  // the file cut off.
  char *copy = m_store_recovery_path(path.c_str());
  ASSERT_EQ(g_mkdir_with_parents(program.dir.file("state/quorlane/recovery").c_str(), 0700), 0);
  ASSERT_TRUE(g_file_set_contents(copy, read_file(path).c_str(), -1, nullptr));
  FILE *file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<matrix size=\"2\">\n<row>\n<it", file);
  fclose(file);
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Torn"}));
  EXPECT_EQ(load_notes(), (std::vector<std::string>{
                              std::string("Torn.boolean.matrix was cut off while being written "
                                          "and is put back from its copy '") +
                              copy + "'"}));
  EXPECT_EQ(read_file(other), matrix_text({{"1", "0"}, {"0", "1"}}));
  EXPECT_FALSE(testsupport::exists(copy));
  g_free(copy);
}

// Two collections on one directory: a child process is a second window that
// read the same file, edits it and saves first.
class TwoCollections : public Collection, public testing::WithParamInterface<const char *> {
protected:
  void SetUp() override {
    path =
        program.dir.write("matrices/Shared.boolean.matrix", matrix_text({{"0", "0"}, {"0", "0"}}));
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
    const pid_t child = fork();
    if (child == 0) {
      set_cell(m_matrices_get(0), 1, 0, true);
      m_matrices_store_changed();
      _exit(m_matrices_get_unsaved()->len == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(read_file(path), theirs);
    set_cell(m_matrices_get(0), 0, 1, true);
  }
  std::string path;
  const std::string theirs = matrix_text({{"0", "0"}, {"1", "0"}});
  const std::string mine = matrix_text({{"0", "1"}, {"0", "0"}});
};

TEST_F(TwoCollections, TheLaterStoreDoesNotOverwriteAndSaysWhichFile) {
  m_matrices_store_changed();
  EXPECT_EQ(read_file(path), theirs);
  const GPtrArray *unsaved = m_matrices_get_unsaved();
  ASSERT_EQ(unsaved->len, 1u);
  auto *entry = static_cast<MMatrixUnsaved *>(g_ptr_array_index(unsaved, 0));
  EXPECT_EQ(entry->matrix, m_matrices_get(0));
  EXPECT_EQ(entry->kind, M_MATRIX_UNSAVED_CHANGED_OUTSIDE);
  EXPECT_EQ(std::string(entry->reason),
            "'" + path + "' was changed by another program since it was read");
  // Nobody decided: at the end both stay, the edit as a new matrix.
  program.stop();
  EXPECT_EQ(read_file(path), theirs);
  EXPECT_EQ(read_file(program.matrices() + "/Shared_2.boolean.matrix"), mine);
}

TEST_P(TwoCollections, EachChoiceKeepsWhatItSays) {
  m_matrices_store_changed();
  ASSERT_EQ(m_matrices_get_unsaved()->len, 1u);
  MMatrix *shared = m_matrices_get(0);
  const std::string choice = GetParam();
  char *name = nullptr;
  if (choice == "theirs")
    EXPECT_TRUE(m_matrices_keep_theirs(shared, nullptr));
  else if (choice == "mine")
    EXPECT_TRUE(m_matrices_keep_mine(shared, nullptr));
  else
    EXPECT_TRUE(m_matrices_keep_both(shared, &name, nullptr));
  EXPECT_STREQ(shared->name, "Shared");
  char *text = shared->semiring->to_string(shared->rows[1][0]);
  EXPECT_STREQ(text, choice == "mine" ? "0" : "1"); // the matrix shows their cell
  g_free(text);
  program.stop();
  EXPECT_EQ(read_file(path), choice == "mine" ? mine : theirs);
  if (choice == "both") {
    EXPECT_STREQ(name, "Shared_2");
    EXPECT_EQ(read_file(program.matrices() + "/Shared_2.boolean.matrix"), mine);
  } else {
    EXPECT_EQ(testsupport::list_dir(program.matrices()),
              (std::vector<std::string>{"Shared.boolean.matrix"}));
  }
  g_free(name);
}

INSTANTIATE_TEST_SUITE_P(Collection, TwoCollections, testing::Values("theirs", "mine", "both"));

TEST_F(Collection, DiscardedChangesAreNotWrittenUntilTheNextEdit) {
  const std::string path = program.dir.write("matrices/D.boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  MMatrix *m = m_matrices_get(0);
  set_cell(m, 0, 0, true);
  m_matrices_discard_changes(m);
  m_matrices_store_changed();
  EXPECT_EQ(read_file(path), matrix_text({{"0"}}));
  m->size = 1; // no change of content: still discarded
  program.stop();
  EXPECT_EQ(read_file(path), matrix_text({{"0"}}));
}

TEST_F(Collection, SaveAsWritesANewFileAndWritesBackThere) {
  program.dir.write("matrices/S.boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  MMatrix *m = m_matrices_get(0);
  set_cell(m, 0, 0, true);
  const std::string elsewhere = program.dir.mkdir("elsewhere") + "/S.boolean.matrix";
  ASSERT_TRUE(m_matrices_save_as(m, elsewhere.c_str(), nullptr));
  EXPECT_FALSE(m_matrices_save_as(m, elsewhere.c_str(), nullptr)); // never over a file
  EXPECT_EQ(read_file(elsewhere), matrix_text({{"1"}}));
  m->size = 0;
  program.stop();
  EXPECT_EQ(read_file(program.matrices() + "/S.boolean.matrix"), matrix_text({{"0"}}));
  EXPECT_EQ(read_file(elsewhere), matrix_text({}));
}

// ---- Following the matrices directory --------------------------------------

// A change named by the directory monitor reads that one file and no other;
// a file that is gone takes its matrix from the list, unless the matrix
// holds edits not written yet or is the selected one.
TEST_F(Collection, FollowingAFileReadsOnlyItAndDropsWhatIsGone) {
  for (const char *name : {"A", "B", "Edited", "Selected"})
    program.dir.write(std::string("matrices/") + name + ".boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(index_of("Selected"));
  set_cell(m_matrices_get(static_cast<guint>(index_of("Edited"))), 0, 0, true);
  const auto file = [this](const std::string &name) {
    return program.matrices() + "/" + name + ".boolean.matrix";
  };
  const auto cell = [this](const std::string &name) {
    MMatrix *m = m_matrices_get(static_cast<guint>(index_of(name)));
    char *text = m->semiring->to_string(m->rows[0][0]);
    std::string shown = text;
    g_free(text);
    return shown;
  };
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"1"}}));
  program.dir.write("matrices/B.boolean.matrix", matrix_text({{"1"}}));
  EXPECT_EQ(m_matrices_follow_file(file("A").c_str()), M_MATRICES_FOLLOW_READ_AGAIN);
  EXPECT_EQ(cell("A"), "1");
  EXPECT_EQ(cell("B"), "0"); // not named: not read

  program.dir.write("matrices/New.boolean.matrix", matrix_text({{"1"}}));
  EXPECT_EQ(m_matrices_follow_file(file("New").c_str()), M_MATRICES_FOLLOW_ADDED);
  // Another directory, another semiring, a temporary file: nothing.
  for (const std::string &other : {program.dir.write("elsewhere/C.boolean.matrix", "x"),
                                   program.dir.write("matrices/C.second.matrix", "x"),
                                   program.dir.write("matrices/C.boolean.matrix.quorlane-tmp-"
                                                     "Ab12Cd",
                                                     "x")})
    EXPECT_EQ(m_matrices_follow_file(other.c_str()), 0) << other;

  for (const char *name : {"A", "Edited", "Selected"}) {
    ASSERT_EQ(g_unlink(file(name).c_str()), 0);
    EXPECT_EQ(m_matrices_follow_file(file(name).c_str()),
              std::string(name) == "A" ? M_MATRICES_FOLLOW_DROPPED : 0)
        << name;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "Edited", "New", "Selected"}));
  EXPECT_STREQ(m_matrices_get_selected()->name, "Selected");
  // The edit is not lost: the end of the run writes it beside the file
  // that went, as for any file another program removed.
  program.stop();
  EXPECT_EQ(read_file(file("Edited_2")), matrix_text({{"1"}}));
}

// A look at the whole directory (a dialog opening) drops every matrix whose
// file went meanwhile.
TEST_F(Collection, FollowingTheDirectoryDropsTheMatricesOfDeletedFiles) {
  for (int k = 0; k < 30; k++)
    program.dir.write("matrices/M" + std::to_string(k) + ".boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  ASSERT_EQ(m_matrices_length(), 30u);
  for (int k = 1; k < 30; k++)
    g_unlink((program.matrices() + "/M" + std::to_string(k) + ".boolean.matrix").c_str());
  EXPECT_EQ(m_matrices_follow_directory(), M_MATRICES_FOLLOW_DROPPED);
  EXPECT_EQ(names(), (std::vector<std::string>{"M0"}));
  EXPECT_EQ(m_matrices_follow_directory(), 0);
}

} // namespace

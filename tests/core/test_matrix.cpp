// Matrices: creation, copies, and the matrix file read and written.
#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::TempDir;

namespace {

class MatrixFile : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
  }
  std::string cell(MMatrix *m, guint i, guint j) {
    char *text = m->semiring->to_string(m->rows[i][j]);
    std::string result = text;
    g_free(text);
    return result;
  }
  MMatrix *load(const std::string &text) {
    return m_matrix_load(scratch.write("M.boolean.matrix", text).c_str());
  }
  Program program{4, {"boolean"}, {"fixture"}};
  TempDir scratch;
};

TEST_F(MatrixFile, NewMatrixHasMaximumSizeAndZeros) {
  MMatrix *m = m_matrix_new();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->size, 4u);
  EXPECT_EQ(m->name, nullptr);
  EXPECT_EQ(m->semiring, m_semirings_get_selected());
  for (guint i = 0; i < 4; i++)
    for (guint j = 0; j < 4; j++)
      EXPECT_EQ(cell(m, i, j), "0");
  m_matrix_free(m);
  m_matrix_free(nullptr);
}

TEST_F(MatrixFile, CopyIsIndependentAndKeepsOuterCells) {
  MMatrix *source = load(matrix_text({{"1", "0", "1"}, {"0", "1", "0"}, {"1", "1", "1"}}));
  ASSERT_NE(source, nullptr);
  MMatrix *destination = m_matrix_new();
  destination->rows[3][3] = source->semiring->one(); // outside the copied block
  m_matrix_copy(destination, source);
  m_matrix_free(source);
  EXPECT_EQ(destination->size, 3u);
  EXPECT_STREQ(destination->name, "M");
  EXPECT_EQ(cell(destination, 0, 2), "1");
  EXPECT_EQ(cell(destination, 2, 1), "1");
  EXPECT_EQ(cell(destination, 1, 0), "0");
  EXPECT_EQ(cell(destination, 3, 3), "1");
  m_matrix_free(destination);
}

struct SizeCase {
  const char *what;
  std::string text;
  int size; // -1: rejected
};
void PrintTo(const SizeCase &c, std::ostream *os) {
  *os << c.what;
}

std::string with_size(const std::string &size, int rows, int items) {
  std::string text = "<matrix size=\"" + size + "\">";
  for (int i = 0; i < rows; i++) {
    text += "<row>";
    for (int j = 0; j < items; j++)
      text += "<item>1</item>";
    text += "</row>";
  }
  return text + "</matrix>";
}

class MatrixSizes : public MatrixFile, public testing::WithParamInterface<SizeCase> {};

TEST_P(MatrixSizes, SizeAttributeAndContent) {
  MMatrix *m = load(GetParam().text);
  if (GetParam().size < 0) {
    EXPECT_EQ(m, nullptr);
    return;
  }
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<int>(m->size), GetParam().size);
  m_matrix_free(m);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, MatrixSizes,
    testing::Values(SizeCase{"zero", with_size("0", 0, 0), 0},
                    SizeCase{"two_then_letter", with_size("2x", 2, 2), 2},
                    SizeCase{"leading_blank", with_size(" 2", 2, 2), 2},
                    SizeCase{"empty", with_size("", 2, 2), -1},
                    SizeCase{"letter", with_size("x", 2, 2), -1},
                    SizeCase{"minus_one", with_size("-1", 2, 2), -1},
                    SizeCase{"overflow_value", with_size("4294967295", 2, 2), -1},
                    SizeCase{"huge", with_size("1000000000", 2, 2), -1},
                    SizeCase{"the_maximum", with_size("4", 4, 4), 4},
                    SizeCase{"above_the_maximum", with_size("5", 5, 5), -1},
                    SizeCase{"no_size", "<matrix><row><item>1</item></row></matrix>", -1},
                    SizeCase{"too_few_rows", with_size("2", 1, 2), -1},
                    SizeCase{"too_few_items", with_size("2", 2, 1), -1},
                    SizeCase{"more_rows_and_items_ignored", with_size("2", 3, 3), 2},
                    SizeCase{"item_of_blanks", "<m size=\"1\"><row><item>   </item></row></m>", -1},
                    SizeCase{"empty_item", "<m size=\"1\"><row><item/></row></m>", -1},
                    SizeCase{"other_elements_between",
                             "<m size=\"1\"><x/><ROW><y/><ITEM>1</ITEM></ROW></m>", 1},
                    SizeCase{"malformed", "<m size=\"1\"><row>", -1}),
    [](const testing::TestParamInfo<SizeCase> &info) { return info.param.what; });

TEST_F(MatrixFile, CellTextsReachTheSemiringAsWritten) {
  // "1 " reads as one (blanks at the end are no part of a cell text); a
  // text the semiring does not accept gives whatever element it falls back
  // to.
  MMatrix *m = load("<m size=\"2\"><row><item>  1 </item><item>1x</item></row>"
                    "<row><item>x</item><item>0</item></row></m>");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(cell(m, 0, 0), "1");
  EXPECT_EQ(cell(m, 0, 1), "1");
  EXPECT_EQ(cell(m, 1, 0), "0");
  EXPECT_EQ(cell(m, 2, 2), "0"); // outside the matrix: zeros
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreWritesTheExactTextAndLoadReadsItBack) {
  MMatrix *m = m_matrix_new();
  m->size = 2;
  MSemiring *s = m->semiring;
  s->release(m->rows[0][0]);
  m->rows[0][0] = s->one();
  s->release(m->rows[1][1]);
  m->rows[1][1] = s->one();
  std::string path = program.matrices() + "/Test.boolean.matrix";
  m_matrix_store(m, path.c_str());
  EXPECT_EQ(testsupport::read_file(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n"
                                          "\n<matrix size=\"2\">\n"
                                          "<row>\n<item>1</item>\n<item>0</item>\n</row>\n"
                                          "<row>\n<item>0</item>\n<item>1</item>\n</row>\n"
                                          "</matrix>\n");
  MMatrix *back = m_matrix_load(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "Test");
  EXPECT_EQ(back->size, 2u);
  for (guint i = 0; i < 2; i++)
    for (guint j = 0; j < 2; j++)
      EXPECT_TRUE(s->equals(back->rows[i][j], m->rows[i][j]));
  // Only the finished file is left: no temporary beside it.
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            (std::vector<std::string>{"Test.boolean.matrix"}));
  m_matrix_free(back);
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreOfSizeZeroHasNoRows) {
  MMatrix *m = m_matrix_new();
  m->size = 0;
  std::string path = scratch.file("Empty.boolean.matrix");
  m_matrix_store(m, path.c_str());
  EXPECT_EQ(testsupport::read_file(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n"
                                          "\n<matrix size=\"0\">\n</matrix>\n");
  m_matrix_free(m);
}

TEST_F(MatrixFile, WriteFailingMidwayLeavesTheOldFileAndNoTemporary) {
  MMatrix *m = m_matrix_new(); // 4 by 4: longer than the limit below
  std::string path = scratch.write("dir/Old.boolean.matrix", "previous good copy");
  // A file size limit makes the write fail part of the way through, as a
  // full disk would.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  m_matrix_store(m, path.c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(testsupport::read_file(path), "previous good copy");
  EXPECT_EQ(testsupport::list_dir(scratch.file("dir")),
            (std::vector<std::string>{"Old.boolean.matrix"}));
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreOverADirectoryLeavesItAndNoTemporary) {
  MMatrix *m = m_matrix_new();
  m->size = 1;
  std::string target = scratch.mkdir("dir/Target.boolean.matrix");
  scratch.write("dir/Target.boolean.matrix/inside", "x");
  m_matrix_store(m, target.c_str());
  EXPECT_TRUE(g_file_test(target.c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_EQ(testsupport::list_dir(scratch.file("dir")),
            (std::vector<std::string>{"Target.boolean.matrix"}));
  // A directory that does not exist: nothing is written anywhere.
  m_matrix_store(m, scratch.file("absent/X.boolean.matrix").c_str());
  EXPECT_FALSE(testsupport::exists(scratch.file("absent")));
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreKeepsThePermissionsOfTheReplacedFile) {
  MMatrix *m = m_matrix_new();
  m->size = 1;
  std::string path = scratch.write("P.boolean.matrix", "old");
  chmod(path.c_str(), 0640);
  m_matrix_store(m, path.c_str());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_NE(testsupport::read_file(path), "old");
  m_matrix_free(m);
}

// ---- Why a file does not read, and cells that do not read whole ---------

struct LoadCase {
  const char *what;
  std::function<std::string(const TempDir &)> make; // returns the path to load
  int code;
  const char *message; // a part of the message
};
void PrintTo(const LoadCase &c, std::ostream *os) {
  *os << c.what;
}

class MatrixLoadReasons : public MatrixFile, public testing::WithParamInterface<LoadCase> {};

TEST_P(MatrixLoadReasons, NamesTheFileAndTheReason) {
  const std::string path = GetParam().make(scratch);
  GError *error = nullptr;
  GPtrArray *cells = nullptr;
  EXPECT_EQ(testsupport::load_as_selected(path, &cells, &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain, M_MATRIX_ERROR);
  EXPECT_EQ(error->code, GetParam().code) << error->message;
  EXPECT_NE(std::string(error->message).find(GetParam().message), std::string::npos)
      << error->message;
  EXPECT_NE(std::string(error->message).find("'" + path + "'"), std::string::npos)
      << error->message;
  EXPECT_EQ(cells, nullptr);
  g_error_free(error);
}

std::string write_to(const TempDir &dir, const std::string &text) {
  return dir.write("F.boolean.matrix", text);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, MatrixLoadReasons,
    testing::Values(
        LoadCase{"missing", [](const TempDir &d) { return d.file("none.boolean.matrix"); },
                 M_MATRIX_ERROR_MISSING, "no such file"},
        LoadCase{"directory", [](const TempDir &d) { return d.mkdir("D.boolean.matrix"); },
                 M_MATRIX_ERROR_NOT_A_FILE, "is a directory"},
        // A pipe would block the reader at the open.
        LoadCase{"pipe",
                 [](const TempDir &d) {
                   std::string path = d.file("P.boolean.matrix");
                   mkfifo(path.c_str(), 0600);
                   return path;
                 },
                 M_MATRIX_ERROR_NOT_A_FILE, "not a regular file"},
        LoadCase{"not_utf8",
                 [](const TempDir &d) { return write_to(d, with_size("1", 1, 1) + "\xff\xfe"); },
                 M_MATRIX_ERROR_NOT_UTF8, "not UTF-8"},
        LoadCase{"over_the_reader_bound",
                 [](const TempDir &d) {
                   return write_to(d, with_size("1", 1, 1) + std::string(4 * 1024 * 1024, ' '));
                 },
                 M_MATRIX_ERROR_TOO_LARGE, "larger than the 4194304 bytes"},
        LoadCase{"malformed_with_line",
                 [](const TempDir &d) { return write_to(d, "<m size=\"1\">\n<row>\n<item>1</m>"); },
                 M_MATRIX_ERROR_MALFORMED, "line 3"},
        LoadCase{"no_size",
                 [](const TempDir &d) { return write_to(d, "<m><row><item>1</item></row></m>"); },
                 M_MATRIX_ERROR_MALFORMED, "has no size"},
        LoadCase{"size_no_number",
                 [](const TempDir &d) { return write_to(d, with_size("-1", 1, 1)); },
                 M_MATRIX_ERROR_MALFORMED, "the size '-1' is not a number"},
        LoadCase{"size_above_maximum",
                 [](const TempDir &d) { return write_to(d, with_size("5", 5, 5)); },
                 M_MATRIX_ERROR_SIZE, "holds a matrix of size 5, above the maximum size 4"},
        LoadCase{"row_missing", [](const TempDir &d) { return write_to(d, with_size("2", 1, 2)); },
                 M_MATRIX_ERROR_MALFORMED, "row 2 of 2 is missing"},
        LoadCase{"item_missing", [](const TempDir &d) { return write_to(d, with_size("2", 2, 1)); },
                 M_MATRIX_ERROR_MALFORMED, "row 1 has no item 2"},
        LoadCase{"item_empty",
                 [](const TempDir &d) {
                   return write_to(d, "<m size=\"1\"><row><item> </item></row></m>");
                 },
                 M_MATRIX_ERROR_MALFORMED, "the item of cell (1, 1) is empty"}),
    [](const testing::TestParamInfo<LoadCase> &info) { return info.param.what; });

// A size attribute that is more than a number and blanks is read as its
// leading number and noted, before any cell, like a cell that did not read
// whole.
TEST_F(MatrixFile, SizeNotReadWholeIsNoted) {
  struct Case {
    const char *text;
    guint32 size;
    const char *read_as; // nullptr: read whole, no note
  };
  const std::vector<Case> cases = {
      {"2", 2, nullptr}, {" 2", 2, nullptr},    {"2 \t\n", 2, nullptr}, {"+2", 2, nullptr},
      {"0x5", 0, "0"},   {"2 apples", 2, "2"},  {"2x", 2, "2"},         {"1e1", 1, "1"},
      {"3 4", 3, "3"},   {"2\x1b[31m", 2, "2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("size '") + c.text + "'");
    // The cells read whole, so a note can only be the size's; a cell
    // that does not comes after it.
    std::string text = with_size(c.text, 3, 3);
    const std::string path = scratch.write("S.boolean.matrix", text);
    GPtrArray *cells = nullptr;
    MMatrix *m = testsupport::load_as_selected(path, &cells, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->size, c.size);
    if (c.read_as == nullptr) {
      EXPECT_EQ(cells->len, 0u);
    } else {
      ASSERT_EQ(cells->len, 1u);
      auto *note = static_cast<MMatrixCellNote *>(g_ptr_array_index(cells, 0));
      EXPECT_TRUE(note->size);
      EXPECT_STREQ(note->text, c.text);
      EXPECT_STREQ(note->read_as, c.read_as);
    }
    g_ptr_array_unref(cells);
    m_matrix_free(m);
  }
  // The size's note comes first, the cells' after it; a refused size
  // leaves no notes to free.
  const std::string path =
      scratch.write("T.boolean.matrix", "<m size=\"1 x\"><row><item>2</item></row></m>");
  GPtrArray *cells = nullptr;
  MMatrix *m = testsupport::load_as_selected(path, &cells, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(cells->len, 2u);
  EXPECT_TRUE(static_cast<MMatrixCellNote *>(g_ptr_array_index(cells, 0))->size);
  EXPECT_FALSE(static_cast<MMatrixCellNote *>(g_ptr_array_index(cells, 1))->size);
  g_ptr_array_unref(cells);
  m_matrix_free(m);
  cells = nullptr;
  EXPECT_EQ(testsupport::load_as_selected(scratch.write("U.boolean.matrix", with_size("9 x", 9, 9)),
                                          &cells, nullptr),
            nullptr);
  EXPECT_EQ(cells, nullptr);
}

// Cells whose text the semiring did not take whole, with what they became.
struct CellCase {
  const char *semiring;
  const char *text;
  const char *read_as; // nullptr: read whole, no note
};

TEST(MatrixCells, TextsNotReadWholeAreReported) {
  const std::vector<CellCase> cases = {
      {"boolean", "1", nullptr},
      {"boolean", " 1 ", nullptr},
      {"boolean", "2", "0"},
      {"boolean", "1x", "1"},
      {"frimmel", "7", nullptr},
      {"frimmel", "hello", "0"},
      {"frimmel", "7x", "7"},
      {"frimmel", "-oo", nullptr},
      {"frimmel", "7 \t", nullptr},
      // Trailing blanks are no part of a cell text, also for a text the
      // semiring takes only whole.
      {"capacity", "oo", nullptr},
      {"capacity", "oo ", nullptr},
      {"capacity", "7 ", nullptr},
      {"capacity", "oo x", "0"},
  };
  Program program(4, {"boolean", "frimmel", "capacity"}, {"fixture"});
  ASSERT_TRUE(program.select_algorithm("fixture"));
  for (const char *semiring : {"boolean", "frimmel", "capacity"}) {
    ASSERT_TRUE(program.select_semiring(semiring));
    for (const CellCase &c : cases) {
      if (std::string(c.semiring) != semiring)
        continue;
      SCOPED_TRACE(std::string(semiring) + " '" + c.text + "'");
      // The cell under test is (2, 1); the others read whole.
      std::string path = program.dir.write(
          "cells.matrix", "<m size=\"2\"><row><item>0</item><item>0</item></row><row><item>" +
                              std::string(c.text) + "</item><item>0</item></row></m>");
      GPtrArray *cells = nullptr;
      MMatrix *m = testsupport::load_as_selected(path, &cells, nullptr);
      ASSERT_NE(m, nullptr);
      ASSERT_NE(cells, nullptr);
      if (c.read_as == nullptr) {
        EXPECT_EQ(cells->len, 0u);
      } else {
        ASSERT_EQ(cells->len, 1u);
        auto *note = static_cast<MMatrixCellNote *>(g_ptr_array_index(cells, 0));
        EXPECT_EQ(note->row, 1u);
        EXPECT_EQ(note->column, 0u);
        EXPECT_STREQ(note->text, c.text);
        EXPECT_STREQ(note->read_as, c.read_as);
      }
      g_ptr_array_unref(cells);
      m_matrix_free(m);
    }
  }
}

// ---- The conservative store --------------------------------------------

MMatrix *one_by_one(guint32 size = 1) {
  MMatrix *m = m_matrix_new();
  m->size = size;
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->one();
  return m;
}

TEST_F(MatrixFile, SymbolicLinkIsFollowedAndStays) {
  // The shared file lives elsewhere; the matrices directory links to it,
  // once absolutely and once relatively.
  std::string shared = scratch.write("shared/Lesson.boolean.matrix", "old");
  std::string relative = scratch.write("shared/Other.boolean.matrix", "old");
  scratch.mkdir("mine");
  std::string link = scratch.file("mine/Lesson.boolean.matrix");
  std::string relative_link = scratch.file("mine/Other.boolean.matrix");
  ASSERT_EQ(symlink(shared.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink("../shared/Other.boolean.matrix", relative_link.c_str()), 0);
  MMatrix *m = one_by_one();
  EXPECT_TRUE(m_matrix_store_checked(m, link.c_str(), 0, nullptr));
  EXPECT_TRUE(m_matrix_store_checked(m, relative_link.c_str(), 0, nullptr));
  for (const std::string &name : {link, relative_link})
    EXPECT_TRUE(g_file_test(name.c_str(), G_FILE_TEST_IS_SYMLINK)) << name;
  EXPECT_EQ(testsupport::read_file(shared), matrix_text({{"1"}}));
  EXPECT_EQ(testsupport::read_file(relative), matrix_text({{"1"}}));
  // The temporary files were made beside the targets and are gone.
  EXPECT_EQ(testsupport::list_dir(scratch.file("shared")),
            (std::vector<std::string>{"Lesson.boolean.matrix", "Other.boolean.matrix"}));
  EXPECT_EQ(testsupport::list_dir(scratch.file("mine")),
            (std::vector<std::string>{"Lesson.boolean.matrix", "Other.boolean.matrix"}));
  m_matrix_free(m);
}

TEST_F(MatrixFile, HardLinkedFileIsWrittenInPlace) {
  std::string path = scratch.write("H.boolean.matrix", "old");
  std::string other = scratch.file("elsewhere.matrix");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  MMatrix *m = one_by_one();
  EXPECT_TRUE(m_matrix_store_checked(m, path.c_str(), 0, nullptr));
  EXPECT_EQ(testsupport::read_file(other), matrix_text({{"1"}}));
  struct stat a, b;
  ASSERT_EQ(stat(path.c_str(), &a), 0);
  ASSERT_EQ(stat(other.c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 2u);
  m_matrix_free(m);
}

TEST_F(MatrixFile, PermissionsAreCopiedExactlyAndNewFilesFollowTheUmask) {
  MMatrix *m = one_by_one();
  const mode_t saved = umask(022);
  // 0666 would lose its group and other write bits under the umask.
  std::string path = scratch.write("P.boolean.matrix", "old");
  chmod(path.c_str(), 0666);
  EXPECT_TRUE(m_matrix_store_checked(m, path.c_str(), 0, nullptr));
  std::string fresh = scratch.file("N.boolean.matrix");
  EXPECT_TRUE(m_matrix_store_checked(m, fresh.c_str(), 0, nullptr));
  umask(saved);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(testsupport::read_file(path), matrix_text({{"1"}}));
  m_matrix_free(m);
}

TEST_F(MatrixFile, NewFileNeverReplacesOneThatIsThere) {
  MMatrix *m = one_by_one();
  std::string path = scratch.write("E.boolean.matrix", "someone else's");
  std::string dangling = scratch.file("L.boolean.matrix");
  ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
  for (const std::string &target : {path, dangling}) {
    GError *error = nullptr;
    EXPECT_FALSE(m_matrix_store_checked(m, target.c_str(), M_MATRIX_STORE_NEW, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, M_MATRIX_ERROR_EXISTS) << error->message;
    g_error_free(error);
  }
  EXPECT_EQ(testsupport::read_file(path), "someone else's");
  EXPECT_FALSE(testsupport::exists(scratch.file("nowhere")));
  m_matrix_free(m);
}

TEST_F(MatrixFile, WhatTheReaderWouldRefuseIsNotWrittenOverAGoodFile) {
  // 300 by 300 cells are more nodes than the reader takes.
  prop_set_max_matrix_size(300);
  MMatrix *m = m_matrix_new();
  std::string path = scratch.write("G.boolean.matrix", matrix_text({{"1"}}));
  GError *error = nullptr;
  EXPECT_FALSE(m_matrix_store_checked(m, path.c_str(), 0, &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, M_MATRIX_ERROR_WOULD_NOT_READ) << error->message;
  g_error_free(error);
  EXPECT_EQ(testsupport::read_file(path), matrix_text({{"1"}}));
  EXPECT_EQ(testsupport::list_dir(scratch.path()), (std::vector<std::string>{"G.boolean.matrix"}));
  m_matrix_free(m);
  prop_set_max_matrix_size(4);
}

// A semiring whose to_string gives no text: the cell shows a marked text,
// and the matrix is not written, neither over a good file nor anew.
char *_no_text(MElement) {
  return nullptr;
}

TEST_F(MatrixFile, CellWithoutTextIsNeverWritten) {
  MMatrix *m = m_matrix_new();
  m->size = 1;
  MSemiring *real = m->semiring;
  MSemiring silent = *real;
  silent.to_string = _no_text;
  m->semiring = &silent;
  gboolean valid = TRUE;
  char *shown = m_text_of_element(&silent, m->rows[0][0], &valid);
  EXPECT_STREQ(shown, M_TEXT_NO_TEXT);
  EXPECT_FALSE(valid);
  g_free(shown);
  std::string path = scratch.write("G.boolean.matrix", matrix_text({{"1"}}));
  const std::string fresh = scratch.path() + "/N.boolean.matrix";
  for (const std::string &target : {path, fresh}) {
    SCOPED_TRACE(target);
    GError *error = nullptr;
    EXPECT_FALSE(m_matrix_store_checked(m, target.c_str(), 0, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error->message).find("the semiring gives no text for cell (1, 1)"),
              std::string::npos)
        << error->message;
    g_error_free(error);
  }
  EXPECT_EQ(testsupport::read_file(path), matrix_text({{"1"}}));
  EXPECT_EQ(testsupport::list_dir(scratch.path()), (std::vector<std::string>{"G.boolean.matrix"}));
  m->semiring = real;
  m_matrix_free(m);
}

// Runs action as an ordinary user, since root may write any file: in a
// child process that gives up root when the tests run as root, directly
// otherwise.  Returns the action's result (small numbers).
int as_ordinary_user(const std::function<int()> &action) {
  if (geteuid() != 0)
    return action();
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(99);
    _exit(action());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Gives the directory and the files to the user of as_ordinary_user.
void give_away(const std::vector<std::string> &paths) {
  if (geteuid() != 0)
    return;
  for (const auto &path : paths)
    ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0) << path;
}

struct PermissionCase {
  const char *what;
  mode_t directory_mode;
  mode_t file_mode;
  int result;       // -1: written, otherwise the error code
  bool new_content; // the file holds the new matrix afterwards
};
void PrintTo(const PermissionCase &c, std::ostream *os) {
  *os << c.what;
}

class MatrixPermissions : public MatrixFile, public testing::WithParamInterface<PermissionCase> {};

TEST_P(MatrixPermissions, StoreAsAnOrdinaryUser) {
  const PermissionCase &c = GetParam();
  std::string directory = scratch.mkdir("d");
  std::string path = scratch.write("d/U.boolean.matrix", "old");
  // A write in place needs a recovery copy in a state directory of the user.
  std::string state = scratch.mkdir("state");
  g_setenv("XDG_STATE_HOME", state.c_str(), TRUE);
  give_away({scratch.path(), directory, path, state});
  chmod(scratch.path().c_str(), 0755);
  chmod(path.c_str(), c.file_mode);
  chmod(directory.c_str(), c.directory_mode);
  MMatrix *m = one_by_one();
  const int result = as_ordinary_user([&] {
    GError *error = nullptr;
    if (m_matrix_store_checked(m, path.c_str(), 0, &error))
      return 0;
    const int code = error->code;
    g_error_free(error);
    return code + 1;
  });
  chmod(directory.c_str(), 0755);
  EXPECT_EQ(result, c.result + 1);
  EXPECT_EQ(testsupport::read_file(path), c.new_content ? matrix_text({{"1"}}) : "old");
  EXPECT_EQ(testsupport::list_dir(directory), (std::vector<std::string>{"U.boolean.matrix"}));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, c.file_mode);
  m_matrix_free(m);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, MatrixPermissions,
    testing::Values(
        // Renaming over the file would succeed in a writable directory, but
        // the user may not write the file itself: it is left alone.
        PermissionCase{"read_only_file", 0755, 0444, M_MATRIX_ERROR_NOT_WRITABLE, false},
        // No temporary file can be made: the file is written in place.
        PermissionCase{"read_only_directory", 0555, 0644, -1, true},
        PermissionCase{"both_read_only", 0555, 0444, M_MATRIX_ERROR_NOT_WRITABLE, false}),
    [](const testing::TestParamInfo<PermissionCase> &info) { return info.param.what; });

TEST(MatrixTemporaryNames, OnlyOurOwnPattern) {
  const std::vector<std::pair<const char *, gboolean>> cases = {
      {"Roads.frimmel.matrix.quorlane-tmp-Ab12Cd", TRUE},
      {"a.b.boolean.matrix.quorlane-tmp-zzzzzz", TRUE},
      {"Roads.frimmel.matrix.quorlane-tmp-Ab12C", FALSE},   // five characters
      {"Roads.frimmel.matrix.quorlane-tmp-Ab12Cde", FALSE}, // seven
      {"Roads.frimmel.matrix.quorlane-tmp-Ab.2Cd", FALSE},
      {"Roads.frimmel.matrix.backup", FALSE},
      {"Roads.frimmel.matrix.Ab12Cd", FALSE},
      {"notes.txt.quorlane-tmp-Ab12Cd", FALSE},
      {".quorlane-tmp-Ab12Cd", FALSE},
  };
  for (const auto &[name, expected] : cases)
    EXPECT_EQ(m_matrix_is_temporary_name(name), expected) << name;
}

// The name of a matrix file and the file name of a matrix: the semiring is
// the last part before ".matrix", the name all before it.
TEST(MatrixFileNames, NameAndSemiringOfAFile) {
  const struct {
    const char *path;
    const char *name;
    const char *semiring; // nullptr: the file is not named for one
  } cases[] = {
      {"Roads.frimmel.matrix", "Roads", "frimmel"},
      {"/some/where/Roads.backup.frimmel.matrix", "Roads.backup", "frimmel"},
      {"a.b.c.boolean.matrix", "a.b.c", "boolean"},
      {".boolean.matrix", "", nullptr},
      {"Roads.matrix", "Roads", nullptr},
      {"Roads.backup.xml", "Roads.backup", nullptr},
      {"Roads", "Roads", nullptr},
      {".hidden", ".hidden", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    char *name = m_matrix_name_of_file(c.path);
    EXPECT_STREQ(name, c.name);
    g_free(name);
    char *semiring = m_matrix_semiring_of_file(c.path);
    EXPECT_STREQ(semiring, c.semiring);
    g_free(semiring);
  }
  const std::pair<const char *, const char *> names[] = {
      {"Roads.backup", "Roads.backup.frimmel.matrix"}, {"", ".frimmel.matrix"}};
  for (const auto &[name, file] : names) {
    char *made = m_matrix_file_name(name, "frimmel");
    EXPECT_STREQ(made, file);
    // Read back, the file gives the name again.
    char *back = m_matrix_name_of_file(made);
    EXPECT_STREQ(back, name);
    g_free(back);
    g_free(made);
  }
}

// One rule for every reader of cell texts: blanks at the end are no part of
// the text, and a text reads whole when the semiring takes all of the rest.
TEST(SemiringTexts, TrailingBlanksAreNoPartOfTheText) {
  const struct {
    const char *semiring;
    const char *text;
    gboolean whole;
    const char *read_as;
  } cases[] = {
      {"capacity", "oo", TRUE, "oo"},     {"capacity", "oo ", TRUE, "oo"},
      {"capacity", "oo\t\n", TRUE, "oo"}, {"capacity", "7 ", TRUE, "7"},
      {"capacity", " oo", FALSE, "0"},    {"capacity", "oo x", FALSE, "0"},
      {"frimmel", "7 ", TRUE, "7"},       {"frimmel", "7x ", FALSE, "7"},
      {"frimmel", "", FALSE, nullptr},    {"frimmel", "  ", FALSE, nullptr},
  };
  Program program(4, {"frimmel", "capacity"}, {"fixture"});
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.semiring) + " '" + c.text + "'");
    MSemiring *semiring = nullptr;
    for (guint k = 0; k < m_semirings_all_length(); k++)
      if (std::string(m_semirings_all_get(k)->id) == c.semiring)
        semiring = m_semirings_all_get(k);
    ASSERT_NE(semiring, nullptr);
    gboolean whole = !c.whole;
    MElement element = m_semiring_read_text(semiring, c.text, &whole);
    EXPECT_EQ(whole, c.whole);
    char *text = semiring->to_string(element);
    if (c.read_as != nullptr) {
      EXPECT_STREQ(text, c.read_as);
    }
    g_free(text);
    semiring->release(element);
  }
}

// The cells the grids, the drawings and the outputs mark as changed.
TEST(MatrixCells, ChangedAgainstThePreviousMatrix) {
  Program program(3, {"boolean"}, {"fixture"});
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  MMatrix *now = m_matrix_new();
  MMatrix *before = m_matrix_new();
  now->size = 2;
  before->size = 1;
  now->semiring->release(now->rows[0][0]);
  now->rows[0][0] = now->semiring->one();
  now->semiring->release(now->rows[1][1]);
  now->rows[1][1] = now->semiring->one();
  const struct {
    MMatrix *previous;
    guint32 i, j;
    gboolean changed;
  } cases[] = {
      {before, 0, 0, TRUE},   // one against zero
      {now, 0, 0, FALSE},     // against itself
      {before, 1, 1, TRUE},   // outside the previous matrix: new
      {nullptr, 0, 0, FALSE}, // no previous matrix
  };
  for (const auto &c : cases)
    EXPECT_EQ(m_matrix_cell_changed(now, c.previous, c.i, c.j), c.changed)
        << c.i << ", " << c.j << (c.previous == nullptr ? " (none)" : "");
  m_matrix_free(now);
  m_matrix_free(before);
}

TEST(MatrixWithoutSemiring, NewAndLoadGiveNone) {
  Program program(3, {"boolean"}, {"fixture"});
  EXPECT_EQ(m_matrix_new(), nullptr);
  std::string path = program.dir.write("A.boolean.matrix", with_size("1", 1, 1));
  EXPECT_EQ(m_matrix_load(path.c_str()), nullptr);
}

// A caller's misuse is caught at the door with a critical warning, and the
// call does nothing: no matrix is made, none is changed.  The tests run with
// criticals fatal, so each warning here is one the contract promises.
TEST_F(MatrixFile, MisuseIsReportedWithACriticalWarningAndChangesNothing) {
  MMatrix *three = m_matrix_new_for(m_semirings_get_selected(), 3);
  MMatrix *four = m_matrix_new();
  four->semiring->release(four->rows[0][0]);
  four->rows[0][0] = four->semiring->one();
  const glong alive = m_matrix_count_alive();
  struct Case {
    const char *what;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"a new matrix of no semiring", [] { EXPECT_EQ(m_matrix_new_for(nullptr, 3), nullptr); }},
      {"a matrix of the table with nothing bound",
       [] {
         MMatrixBinding unbound(nullptr, 0);
         EXPECT_EQ(m_matrix_get_functions()->matrix_new(), nullptr);
       }},
      {"a copy larger than the destination's room", [&] { m_matrix_copy(three, four); }},
      {"a file of no path",
       [] {
         EXPECT_EQ(m_matrix_load_for(nullptr, m_semirings_get_selected(), 4, nullptr, nullptr),
                   nullptr);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_test_expect_message(nullptr, G_LOG_LEVEL_CRITICAL, "*assertion*failed*");
    c.call();
    g_test_assert_expected_messages();
  }
  EXPECT_EQ(m_matrix_count_alive(), alive);
  EXPECT_EQ(three->size, 3u);
  EXPECT_EQ(cell(three, 0, 0), "0");
  m_matrix_free(three);
  m_matrix_free(four);
}

} // namespace

namespace {

// A matrix keeps the room it was made with: freeing and copying it follow
// the matrix, never the maximum size as it is now.
TEST(MatrixCapacity, FreeAndCopyFollowTheMatrixNotTheSetting) {
  Program program(4, {"boolean"}, {"fixture"});
  MSemiring *boolean = m_semirings_all_get(0);
  const glong before = m_matrix_count_alive();
  MMatrix *small = m_matrix_new_for(boolean, 2);
  MMatrix *large = m_matrix_new_for(boolean, 6);
  EXPECT_EQ(m_matrix_get_capacity(small), 2u);
  EXPECT_EQ(m_matrix_get_capacity(large), 6u);
  EXPECT_EQ(large->size, 6u);
  // The maximum size changes while they exist, both ways.
  prop_set_max_matrix_size(9);
  m_matrix_free(small);
  prop_set_max_matrix_size(1);
  large->size = 5;
  boolean->release(large->rows[4][4]);
  large->rows[4][4] = boolean->one();
  MMatrix *copy = m_matrix_new_for(boolean, 5);
  m_matrix_copy(copy, large);
  EXPECT_EQ(copy->size, 5u);
  EXPECT_TRUE(boolean->equals(copy->rows[4][4], large->rows[4][4]));
  m_matrix_free(large);
  m_matrix_free(copy);
  EXPECT_EQ(m_matrix_count_alive(), before);
}

// The one matrix table makes matrices of what the calling thread bound; a
// scoped binding gives back the binding before it.
TEST(MatrixTable, MakesMatricesOfTheBoundContext) {
  Program program(4, {"boolean"}, {"fixture"});
  MSemiring *boolean = m_semirings_all_get(0);
  MMatrixFunctions *table = m_matrix_get_functions();
  EXPECT_EQ(table->matrix_copy, m_matrix_copy);
  EXPECT_EQ(table->matrix_free, m_matrix_free);
  m_matrix_bind(boolean, 3);
  {
    MMatrixBinding binding(boolean, 7);
    MMatrixPointer made(table->matrix_new());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->semiring, boolean);
    EXPECT_EQ(made->size, 7u);
    EXPECT_EQ(m_matrix_get_capacity(made.get()), 7u);
  }
  EXPECT_EQ(m_matrix_get_bound_capacity(), 3u);
  MMatrixPointer made(table->matrix_new());
  EXPECT_EQ(m_matrix_get_capacity(made.get()), 3u);
  m_matrix_bind(nullptr, 0);
  EXPECT_EQ(m_matrix_get_bound_semiring(), nullptr);
}

// The collection binds the table to its selection: a plug-in called outside
// a computation makes matrices of the selected semiring at the maximum size.
TEST(MatrixTable, TheCollectionBindsItsSelection) {
  Program program(4, {"boolean"}, {"fixture"});
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(m_matrix_get_bound_semiring(), m_semirings_get_selected());
  EXPECT_EQ(m_matrix_get_bound_capacity(), 4u);
  program.stop();
  EXPECT_EQ(m_matrix_get_bound_semiring(), nullptr);
}

// A file is read into a matrix of the semiring and room given, whatever is
// selected; a size beyond that room is refused.
TEST(MatrixLoadFor, ReadsWithTheContextGiven) {
  Program program(2, {"boolean"}, {"fixture"});
  MSemiring *boolean = m_semirings_all_get(0);
  const std::string path = program.dir.write(
      "Three.boolean.matrix", matrix_text({{"1", "0", "1"}, {"0", "1", "0"}, {"1", "1", "1"}}));
  MMatrixPointer m(m_matrix_load_for(path.c_str(), boolean, 5, nullptr, nullptr));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->size, 3u);
  EXPECT_EQ(m_matrix_get_capacity(m.get()), 5u);
  GError *error = nullptr;
  EXPECT_EQ(m_matrix_load_for(path.c_str(), boolean, 2, nullptr, &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, M_MATRIX_ERROR_SIZE);
  g_error_free(error);
}

} // namespace

namespace {

struct NodeNameCase {
  const char *name;
  bool accepted;
};
void PrintTo(const NodeNameCase &c, std::ostream *os) {
  *os << '"' << c.name << '"';
}

class NodeNameRule : public testing::TestWithParam<NodeNameCase> {};

} // namespace

TEST_P(NodeNameRule, TextsANodeMayBeNamed) {
  GError *error = nullptr;
  EXPECT_EQ(m_matrix_check_node_name(GetParam().name, &error), GetParam().accepted);
  EXPECT_EQ(error != nullptr, !GetParam().accepted);
  if (error != nullptr) {
    EXPECT_EQ(error->code, M_MATRIX_ERROR_NODE_NAME);
  }
  g_clear_error(&error);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NodeNameRule,
    testing::Values(NodeNameCase{"Aston", true}, NodeNameCase{"", true},
                    NodeNameCase{"New York", true}, NodeNameCase{"<b>&amp;\"'", true},
                    // 32 characters, of which some take two bytes
                    NodeNameCase{"Düsseldorf-Göttingen-Würzburg-ab", true},
                    NodeNameCase{"Düsseldorf-Göttingen-Würzburg-abc", false},
                    NodeNameCase{"tab\there", false}, NodeNameCase{"line\nbreak", false},
                    NodeNameCase{"\x1b[31mred", false}, NodeNameCase{"sep\u2028", false},
                    NodeNameCase{" Aston", false}, NodeNameCase{"Aston ", false},
                    NodeNameCase{"\xff\xfe", false}));

// Names go into the file escaped, come back as they were, stay through a
// size change and a copy, and are unique within their matrix.
TEST_F(MatrixFile, NodeNamesAreKeptThroughStoreSizeChangeAndCopy) {
  MMatrixPointer m(m_matrix_new());
  m->size = 3;
  EXPECT_FALSE(m_matrix_has_node_names(m.get()));
  ASSERT_TRUE(m_matrix_set_node_name(m.get(), 0, "A&B <x>", nullptr));
  ASSERT_TRUE(m_matrix_set_node_name(m.get(), 2, "Crewe", nullptr));
  GError *error = nullptr;
  EXPECT_FALSE(m_matrix_set_node_name(m.get(), 1, "Crewe", &error));
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->message, "'Crewe' is already the name of node 3");
  g_clear_error(&error);
  EXPECT_EQ(m_matrix_get_node_name(m.get(), 1), nullptr);
  char *label = m_matrix_node_label(m.get(), 1);
  EXPECT_STREQ(label, "2");
  g_free(label);

  std::string path = scratch.file("Named.boolean.matrix");
  ASSERT_TRUE(m_matrix_store(m.get(), path.c_str()));
  const std::string text = testsupport::read_file(path);
  EXPECT_NE(text.find("<matrix size=\"3\">\n<names>\n<name>A&amp;B &lt;x&gt;</name>\n<name/>\n"
                      "<name>Crewe</name>\n</names>\n<row>\n"),
            std::string::npos)
      << text;
  MMatrixPointer back(m_matrix_load(path.c_str()));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(m_matrix_get_node_name(back.get(), 0), "A&B <x>");
  EXPECT_EQ(m_matrix_get_node_name(back.get(), 1), nullptr);
  EXPECT_STREQ(m_matrix_get_node_name(back.get(), 2), "Crewe");
  char *written = m_matrix_fingerprint(m.get());
  char *read = m_matrix_fingerprint(back.get());
  EXPECT_STREQ(written, read);
  g_free(written);
  g_free(read);

  // A smaller size writes the names within it; growing again brings the
  // hidden name back, as it does the cells.
  back->size = 1;
  ASSERT_TRUE(m_matrix_store(back.get(), path.c_str()));
  EXPECT_NE(testsupport::read_file(path).find("<names>\n<name>A&amp;B &lt;x&gt;</name>\n</names>"),
            std::string::npos);
  back->size = 3;
  EXPECT_STREQ(m_matrix_get_node_name(back.get(), 2), "Crewe");

  // A copy is independent; taking every name away writes a file as before.
  MMatrixPointer copy(m_matrix_new());
  m_matrix_copy(copy.get(), m.get());
  ASSERT_TRUE(m_matrix_set_node_name(m.get(), 0, nullptr, nullptr));
  ASSERT_TRUE(m_matrix_set_node_name(m.get(), 2, "", nullptr));
  EXPECT_STREQ(m_matrix_get_node_name(copy.get(), 0), "A&B <x>");
  EXPECT_FALSE(m_matrix_has_node_names(m.get()));
  ASSERT_TRUE(m_matrix_store(m.get(), path.c_str()));
  EXPECT_EQ(testsupport::read_file(path).find("names"), std::string::npos);
  m_matrix_copy_all_cells(m.get(), copy.get());
  EXPECT_STREQ(m_matrix_get_node_name(m.get(), 2), "Crewe");
}

// Names a reader refuses are left out, and the cells still read; a file
// without names or with fewer names than nodes reads too.
TEST_F(MatrixFile, NodeNamesInAFileThatBreakTheRulesAreLeftOut) {
  MMatrixPointer m(load("<matrix size=\"3\"><names><name>  Aston </name><name>Aston</name>"
                        "<name>abcdefghijabcdefghijabcdefghijabc</name></names>"
                        "<row><item>1</item><item>0</item><item>0</item></row>"
                        "<row><item>0</item><item>1</item><item>0</item></row>"
                        "<row><item>0</item><item>0</item><item>1</item></row></matrix>"));
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m_matrix_get_node_name(m.get(), 0), "Aston");
  EXPECT_EQ(m_matrix_get_node_name(m.get(), 1), nullptr);
  EXPECT_EQ(m_matrix_get_node_name(m.get(), 2), nullptr);
  EXPECT_EQ(cell(m.get(), 2, 2), "1");
  MMatrixPointer few(load("<matrix size=\"2\"><row><item>1</item><item>0</item></row>"
                          "<names><name>x</name></names>"
                          "<row><item>0</item><item>1</item></row></matrix>"));
  ASSERT_NE(few, nullptr);
  EXPECT_STREQ(m_matrix_get_node_name(few.get(), 0), "x");
  EXPECT_EQ(m_matrix_get_node_name(few.get(), 1), nullptr);
}

// The name rule's reasons are said in the chosen language, with the refused
// name and the node joined in as they are.
TEST(NodeNameReasons, AreSaidInTheChosenLanguage) {
  Program program(4, {"boolean"}, {"fixture"});
  gchar *german = nullptr;
  ASSERT_TRUE(g_file_get_contents(QUORLANE_SOURCE_DIR "/lang/de.xml", &german, nullptr, nullptr));
  program.dir.write("lang.xml", german);
  g_free(german);
  program.dir.write("settings.xml", "<settings><item key=\"matrices_directory\">$matrices</item>"
                                    "<item key=\"max_matrix_size\">4</item>"
                                    "<item key=\"language_file\">lang.xml</item></settings>");
  program.stop();
  m_initialize((program.dir.path() + "/quorlane").c_str());
  prop_initialize();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  GError *error = nullptr;
  EXPECT_FALSE(m_matrix_check_node_name(std::string(33, 'x').c_str(), &error));
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->message, "ein Knotenname hat höchstens 32 Zeichen");
  g_clear_error(&error);
  {
    MMatrixPointer m(m_matrix_new());
    m->size = 2;
    ASSERT_TRUE(m_matrix_set_node_name(m.get(), 0, "%s Aston", nullptr));
    EXPECT_FALSE(m_matrix_set_node_name(m.get(), 1, "%s Aston", &error));
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->message, "'%s Aston' ist schon der Name von Knoten 1");
    g_clear_error(&error);
  }
  m_clean_up();
  prop_clean_up();
}

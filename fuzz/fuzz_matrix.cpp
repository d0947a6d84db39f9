// Matrix files for one semiring (FUZZ_SEMIRING): the core runs on a program
// directory with that semiring selected, and every input is read as a
// matrix file.  A matrix that loads is written back and read again; the
// second reading must give the same size and the same cell texts.
#include "fuzz_common.h"
#include "model.algorithms.h"
#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"

#include <vector>

namespace {

constexpr guint32 _maxSize = 12;

void select(const char *algorithm, const char *semiring) {
  for (guint i = 0; i < m_algorithms_length(); i++)
    if (strcmp(m_algorithms_get(i)->id, algorithm) == 0)
      m_algorithms_select(static_cast<gint32>(i));
  for (guint i = 0; i < m_semirings_length(); i++)
    if (strcmp(m_semirings_get(i)->id, semiring) == 0)
      m_semirings_select(static_cast<gint32>(i));
  FUZZ_CHECK(m_semirings_get_selected() != nullptr);
}

std::vector<std::string> texts(MMatrix *m) {
  std::vector<std::string> all;
  for (guint32 i = 0; i < m->size; i++)
    for (guint32 j = 0; j < m->size; j++)
      all.push_back(fuzz::text_of(m->semiring, m->rows[i][j]));
  return all;
}

void stop_core() {
  m_clean_up();
  prop_clean_up();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // A program directory with the semiring and an algorithm that accepts
  // every semiring, and an empty matrices directory.
  std::string program = fuzz::scratch_dir() + "/program";
  std::string build = QUORLANE_BUILD_DIR;
  g_mkdir_with_parents((program + "/semirings").c_str(), 0700);
  g_mkdir_with_parents((program + "/algorithms").c_str(), 0700);
  for (const std::string &file : {std::string("semirings/") + FUZZ_SEMIRING + ".semiring",
                                  std::string("algorithms/dunmere.algorithm")}) {
    fuzz::copy_file(build + "/" + file, program + "/" + file);
    fuzz::copy_file(build + "/" + file + ".info", program + "/" + file + ".info");
  }
  std::string settings = "<settings><item key=\"matrices_directory\">$matrices</item>"
                         "<item key=\"max_matrix_size\">" +
                         std::to_string(_maxSize) + "</item></settings>";
  fuzz::write_file(program + "/settings.xml", settings.data(), settings.size());
  m_initialize((program + "/quorlane").c_str());
  prop_initialize();
  FUZZ_CHECK(prop_get_max_matrix_size() == _maxSize);
  select("dunmere", FUZZ_SEMIRING);
  std::atexit(stop_core);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string input = fuzz::scratch_dir() + "/Input." FUZZ_SEMIRING ".matrix";
  static const std::string stored = fuzz::scratch_dir() + "/Stored." FUZZ_SEMIRING ".matrix";
  fuzz::write_file(input, data, size);
  MMatrix *m = m_matrix_load(input.c_str());
  if (m == nullptr)
    return 0;
  FUZZ_CHECK(m->size <= _maxSize);
  FUZZ_CHECK(m->semiring == m_semirings_get_selected());
  FUZZ_CHECK(m->name != nullptr && strcmp(m->name, "Input") == 0);
  std::vector<std::string> first = texts(m);
  m_matrix_store(m, stored.c_str());
  MMatrix *again = m_matrix_load(stored.c_str());
  FUZZ_CHECK(again != nullptr);
  FUZZ_CHECK(again->size == m->size);
  FUZZ_CHECK(texts(again) == first);
  m_matrix_free(again);
  m_matrix_free(m);
  return 0;
}

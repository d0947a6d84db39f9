// The algorithm test harness: plug-ins loaded from the build directory, the
// matrix table bound to the semiring under test, and the recording semiring.
#include "harness.h"

#include "model.descriptions.h"
#include "model.matrix.h"

#include <gmodule.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace harness {

namespace {

// --- The recording semiring ---------------------------------------------
// Elements are texts; every operation writes itself out in full, so a result
// shows each operation, its arguments' order and the grouping.

MElement text(const char *t) {
  // Every element is a heap string from g_strdup, owned by the caller and freed only through
  // r_release, which uses g_free.
  return g_strdup(t);
}
const char *text_of(MElement a) {
  return static_cast<const char *>(a);
}

MElement r_zero() {
  return text("0");
}
MElement r_one() {
  return text("1");
}
// The star is appended without parentheses. Every add and mult result is already parenthesised, so
// the operand stays unambiguous: star of "(a+b)" gives "(a+b)*".
MElement r_star(MElement a) {
  return g_strdup_printf("%s*", text_of(a));
}
// The first argument is written first, so add("a", "1") gives "(a+1)" and a swapped call shows as
// "(1+a)".
MElement r_add(MElement a, MElement b) {
  return g_strdup_printf("(%s+%s)", text_of(a), text_of(b));
}
MElement r_mult(MElement a, MElement b) {
  return g_strdup_printf("(%s.%s)", text_of(a), text_of(b));
}
// This is an exact text comparison, so "(a+b)" and "(b+a)" differ, and a test sees any change of
// argument order or grouping.
int r_equals(MElement a, MElement b) {
  return std::strcmp(text_of(a), text_of(b)) == 0;
}
MElement r_copy(MElement a) {
  return text(text_of(a));
}
// Any text is accepted whole. When a count is asked for, it receives the byte length of the entire
// text.
MElement r_from_string(const char *t, int32_t *count) {
  if (count != nullptr)
    *count = static_cast<int32_t>(std::strlen(t));
  return text(t);
}
char *r_to_string(MElement a) {
  return g_strdup(text_of(a));
}
void r_release(MElement a) {
  g_free(a);
}

// This is a static record that is never loaded from a module. semiring() hands out its address for
// the id "recording", and it is neither cached nor closed.
MSemiring recording = {const_cast<char *>("recording"),
                       const_cast<char *>("Recording"),
                       nullptr,
                       nullptr,
                       r_zero,
                       r_one,
                       r_star,
                       r_add,
                       r_mult,
                       r_equals,
                       r_copy,
                       r_from_string,
                       r_to_string,
                       r_release};

// --- Counting wrapper ---------------------------------------------------

MSemiring *inner = nullptr;
// This is the net number of elements created minus released through the wrapper. counted() resets
// it, and all c_ functions share it, so only one wrapper can be counted at a time.
long liveElements = 0;

// Each forwarding operation that returns a new element passes it through here, so it is counted
// exactly once.
MElement made(MElement a) {
  liveElements++;
  return a;
}
MElement c_zero() {
  return made(inner->zero());
}
MElement c_one() {
  return made(inner->one());
}
MElement c_star(MElement a) {
  return made(inner->star(a));
}
MElement c_add(MElement a, MElement b) {
  return made(inner->add(a, b));
}
MElement c_mult(MElement a, MElement b) {
  return made(inner->mult(a, b));
}
// equals and to_string create no element, so they leave the count alone; to_string returns a plain
// string that the caller frees.
int c_equals(MElement a, MElement b) {
  return inner->equals(a, b);
}
MElement c_copy(MElement a) {
  return made(inner->copy(a));
}
MElement c_from_string(const char *t, int32_t *count) {
  return made(inner->from_string(t, count));
}
char *c_to_string(MElement a) {
  return inner->to_string(a);
}
// The count balances only if every released element was also made through the wrapper. An element
// made before counted() was called drives the count down.
void c_release(MElement a) {
  liveElements--;
  inner->release(a);
}

// This is a single static record that each counted() call overwrites, so a pointer from an earlier
// call then forwards to the newest inner semiring.
MSemiring wrapper;

// --- Plug-in modules ----------------------------------------------------

struct LoadedSemiring {
  // Value-initialised, so module stays null unless the loader sets it, and the destructor then
  // skips g_module_close.
  MSemiring record{};
  // Frees the id that the loader duplicated and closes the library. This runs when the cache map
  // is destroyed at process exit.
  ~LoadedSemiring() {
    g_free(record.id);
    if (record.module != nullptr)
      g_module_close(record.module);
  }
};

struct LoadedAlgorithm {
  MAlgorithm record{};
  ~LoadedAlgorithm() {
    g_free(record.id);
    if (record.module != nullptr)
      g_module_close(record.module);
  }
};

// Function-local statics, so each plug-in is opened at most once per process. The unique_ptr keeps
// each record at a fixed heap address, so pointers already handed out survive later map
// insertions.
std::map<std::string, std::unique_ptr<LoadedSemiring>> &semiring_cache() {
  static std::map<std::string, std::unique_ptr<LoadedSemiring>> cache;
  return cache;
}

std::map<std::string, std::unique_ptr<LoadedAlgorithm>> &algorithm_cache() {
  static std::map<std::string, std::unique_ptr<LoadedAlgorithm>> cache;
  return cache;
}

// Returns null both when the library cannot be opened and when the entry symbol is absent. In the
// second case the module is closed first, and g_module_error still describes the cause to the
// caller.
GModule *open_module(const std::string &path, const char *entry, gpointer *symbol) {
  GModule *module = g_module_open(path.c_str(), G_MODULE_BIND_LAZY);
  if (module == nullptr)
    return nullptr;
  if (!g_module_symbol(module, entry, symbol)) {
    g_module_close(module);
    return nullptr;
  }
  return module;
}

// Empty parts are kept: split("a  b", " ") gives "a", "", "b". An empty text gives one empty part,
// which is why parse tests for empty text first.
std::vector<std::string> split(const std::string &text, const std::string &separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    // On the last part end is npos, and substr clamps the overlong count to the end of the text.
    // For example "0 1 / 1 0" with " / " yields "0 1", then "1 0".
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos)
      return parts;
    start = end + separator.size();
  }
}

} // namespace

MMatrixFunctions *matrix_functions() {
  return m_matrix_get_functions();
}
void select_semiring(MSemiring *semiring) {
  m_matrix_bind(semiring, kMaxSize);
}
long live_matrices() {
  return m_matrix_count_alive();
}
long live_elements() {
  return liveElements;
}

// All fields of s are copied first, so fields not replaced below, such as the identity, stay those
// of the inner record.
MSemiring *counted(MSemiring *s) {
  inner = s;
  liveElements = 0;
  wrapper = *s;
  wrapper.zero = c_zero;
  wrapper.one = c_one;
  wrapper.star = c_star;
  wrapper.add = c_add;
  wrapper.mult = c_mult;
  wrapper.equals = c_equals;
  wrapper.copy = c_copy;
  wrapper.from_string = c_from_string;
  wrapper.to_string = c_to_string;
  wrapper.release = c_release;
  return &wrapper;
}

std::vector<std::string> built_semirings() {
  std::vector<std::string> ids;
  const std::string suffix = ".semiring";
  // A missing directory yields an empty list rather than a failure.
  GDir *dir = g_dir_open(QUORLANE_BUILD_DIR "/semirings", 0, nullptr);
  if (dir == nullptr)
    return ids;
  while (const char *name = g_dir_read_name(dir)) {
    std::string file = name;
    // The name must be strictly longer than the suffix. A file named only ".semiring" is skipped,
    // and "x.semiring.info" does not end in the suffix.
    if (file.size() > suffix.size() &&
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
      ids.push_back(file.substr(0, file.size() - suffix.size()));
  }
  g_dir_close(dir);
  // Sorted because g_dir_read_name returns names in no defined order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

MSemiring *semiring(const std::string &id) {
  if (id == "recording")
    return &recording;
  auto &cache = semiring_cache();
  auto found = cache.find(id);
  if (found != cache.end())
    return &found->second->record;
  std::string path = QUORLANE_BUILD_DIR "/semirings/" + id + ".semiring";
  // An absent file is not a failure: the null return lets a test skip a semiring that was not
  // built. A file that exists but will not load does fail, as below.
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
    return nullptr;
  gpointer entry = nullptr;
  GModule *module = open_module(path, M_SEMIRING_ENTRY_POINT, &entry);
  if (module == nullptr) {
    ADD_FAILURE() << "cannot load " << path << ": " << g_module_error();
    return nullptr;
  }
  auto loaded = std::make_unique<LoadedSemiring>();
  loaded->record.module = module;
  loaded->record.id = g_strdup(id.c_str());
  // The id and module are set before the entry point runs, so the plug-in sees them filled in.
  reinterpret_cast<MSemiringInitialize>(entry)(&loaded->record);
  MSemiring *record = &loaded->record;
  // The description record, as the program's loader keeps it.
  const std::string info = path + ".info";
  m_descriptions_keep(record, m_descriptions_read(info.c_str(), m_xml_parse(info.c_str()), false));
  // The record is cached only after it is initialised and its description is kept. The returned
  // pointer stays valid after the move because it points into the heap object.
  cache[id] = std::move(loaded);
  return record;
}

MAlgorithm *algorithm(const std::string &name) {
  auto &cache = algorithm_cache();
  auto found = cache.find(name);
  if (found != cache.end())
    return &found->second->record;
  // There is no existence check here, unlike for semirings: a missing algorithm library is
  // reported as a test failure.
  std::string path = QUORLANE_BUILD_DIR "/algorithms/" + name + ".algorithm";
  gpointer entry = nullptr;
  GModule *module = open_module(path, M_ALGORITHM_ENTRY_POINT, &entry);
  if (module == nullptr) {
    ADD_FAILURE() << "cannot load " << path << ": " << g_module_error();
    return nullptr;
  }
  auto loaded = std::make_unique<LoadedAlgorithm>();
  loaded->record.module = module;
  loaded->record.id = g_strdup(name.c_str());
  // Each algorithm gets the program's own matrix table, the same one the harness uses to make and
  // free matrices.
  reinterpret_cast<MAlgorithmInitialize>(entry)(&loaded->record, m_matrix_get_functions());
  MAlgorithm *record = &loaded->record;
  const std::string info = path + ".info";
  m_descriptions_keep(record, m_descriptions_read(info.c_str(), m_xml_parse(info.c_str()), true));
  cache[name] = std::move(loaded);
  return record;
}

Matrix::~Matrix() {
  m_matrix_free(m_);
}

Matrix parse(const std::string &text) {
  std::vector<std::string> rows;
  // Without this guard the empty text would split into one empty row and give a matrix of size 1
  // instead of 0.
  if (!text.empty())
    rows = split(text, " / ");
  Matrix m;
  m->size = static_cast<uint32_t>(rows.size());
  // Cells are parsed with the semiring of the new matrix, which is the one bound by
  // select_semiring, so that call must come first.
  MSemiring *s = m->semiring;
  for (uint32_t i = 0; i < rows.size(); i++) {
    std::vector<std::string> cells = split(rows[i], " ");
    EXPECT_EQ(cells.size(), rows.size()) << "row " << i << " of " << text;
    // A row with the wrong number of cells fails the expectation above. Extra cells are ignored,
    // and missing ones keep the element matrix_new put there.
    for (uint32_t j = 0; j < cells.size() && j < rows.size(); j++) {
      // The cell already there is released before being replaced, so no element leaks and the
      // counted wrapper stays balanced.
      s->release(m->rows[i][j]);
      m->rows[i][j] = s->from_string(cells[j].c_str(), nullptr);
    }
  }
  return m;
}

// Produces the same row and cell separators as parse, so a parsed text formats back to itself when
// each cell's to_string returns its parsed text.
std::string format(MMatrix *m) {
  std::string out;
  for (uint32_t i = 0; i < m->size; i++) {
    if (i > 0)
      out += " / ";
    for (uint32_t j = 0; j < m->size; j++) {
      if (j > 0)
        out += " ";
      char *cell = m->semiring->to_string(m->rows[i][j]);
      out += cell;
      g_free(cell);
    }
  }
  return out;
}

Matrix copy_of(MMatrix *m) {
  Matrix c;
  // Copies into a freshly made matrix, so the result is freed by its own Matrix destructor.
  m_matrix_copy(c.get(), m);
  return c;
}

// Only cells within the shared size are compared, using a's semiring for both matrices.
bool equal(MMatrix *a, MMatrix *b) {
  if (a->size != b->size)
    return false;
  for (uint32_t i = 0; i < a->size; i++)
    for (uint32_t j = 0; j < a->size; j++)
      if (!a->semiring->equals(a->rows[i][j], b->rows[i][j]))
        return false;
  return true;
}

// Each step writes into a new matrix. The step whose call returns 0 is kept too, so the last
// element is the final result.
std::vector<Matrix> run_steps(MAlgorithm *algorithm, MMatrix *x) {
  std::vector<Matrix> steps;
  algorithm->prepare(x);
  for (;;) {
    steps.emplace_back();
    if (algorithm->compute_next_step(steps.back().get()) == 0)
      return steps;
    // This stops after 101 outputs, so an algorithm that never returns 0 fails instead of hanging
    // the test.
    if (steps.size() > 100) {
      ADD_FAILURE() << "the run does not end";
      return steps;
    }
  }
}

const std::vector<std::string> &algorithm_names() {
  static const std::vector<std::string> names = {"kelvor",  "dunmere",   "pelvast",
                                                 "trisket", "iteration", "skimwell"};
  return names;
}

} // namespace harness

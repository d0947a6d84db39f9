// Description files on arbitrary bytes: the input is the description file
// of an algorithm and of a semiring, and goes through every reader of such
// files: the loader, the check for unknown names, the language variants,
// the declared updates and the notation.  Nothing may crash or leak, and
// each reader's answer must agree with what it says about it.
#include "fuzz_common.h"
#include "model.descriptions.h"
#include "model.explain.h"
#include "model.plugin_texts.h"
#include "model.plugins.h"
#include "model.xml.h"

namespace {

std::string _algorithm;
std::string _semiring;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // One library of each kind, loaded again with each input as its
  // description file.
  const std::string build = QUORLANE_BUILD_DIR;
  _algorithm = fuzz::scratch_dir() + "/fuzzed.algorithm";
  _semiring = fuzz::scratch_dir() + "/fuzzed.semiring";
  fuzz::copy_file(build + "/algorithms/dunmere.algorithm", _algorithm);
  fuzz::copy_file(build + "/semirings/boolean.semiring", _semiring);
  // The libraries stay mapped between inputs: the loader closes its handle
  // with each record, and the coverage counters of an unmapped library would
  // be written to by the fuzzer after it.
  for (const std::string *library : {&_algorithm, &_semiring})
    FUZZ_CHECK(g_module_open(library->c_str(), G_MODULE_BIND_LAZY) != nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string algorithm_info = _algorithm + ".info";
  const std::string semiring_info = _semiring + ".info";
  fuzz::write_file(algorithm_info, data, size);
  fuzz::write_file(semiring_info, data, size);

  MMatrixFunctions functions = {nullptr, nullptr, nullptr};
  MPluginProblems problems;
  MAlgorithm *algorithm = m_plugins_load_algorithm(_algorithm.c_str(), &functions, &problems);
  // A refusal always says why, and a loaded record is complete.
  FUZZ_CHECK((algorithm == nullptr) == !problems.empty());
  if (algorithm != nullptr) {
    FUZZ_CHECK(algorithm->name != nullptr && algorithm->description != nullptr);
    FUZZ_CHECK(g_utf8_validate(algorithm->name, -1, nullptr));
    std::string problem;
    auto updates = m_updates_for_algorithm(algorithm, &problem);
    FUZZ_CHECK(updates == nullptr || problem.empty());
    m_plugins_needs_one_on_diagonal(algorithm);
  }
  m_plugins_free_algorithm(algorithm);

  problems.clear();
  MSemiring *semiring = m_plugins_load_semiring(_semiring.c_str(), &problems);
  FUZZ_CHECK((semiring == nullptr) == !problems.empty());
  if (semiring != nullptr) {
    MNotation notation = m_notation_for_semiring(semiring);
    FUZZ_CHECK(g_utf8_validate(notation.add.c_str(), -1, nullptr));
    FUZZ_CHECK(g_utf8_validate(notation.mult.c_str(), -1, nullptr));
  }
  m_plugins_free_semiring(semiring);

  for (const char *kind : {"algorithm", "semiring"}) {
    const bool is_algorithm = std::string(kind) == "algorithm";
    auto read = m_plugins_read_description((is_algorithm ? _algorithm : _semiring).c_str(),
                                           is_algorithm, nullptr);
    if (read != nullptr)
      for (const std::string &name : m_plugins_unknown_info_names(*read, kind))
        FUZZ_CHECK(!name.empty());
  }

  std::string problem;
  auto updates = m_updates_read(algorithm_info.c_str(), &problem);
  FUZZ_CHECK(updates == nullptr || problem.empty());
  problem.clear();
  MNotation notation = m_notation_read(semiring_info.c_str(), &problem);
  FUZZ_CHECK(g_utf8_validate(notation.add.c_str(), -1, nullptr));

  // The description record of a file that is no plug-in, and its language
  // variants.
  if (MXmlNode *root = m_xml_parse(algorithm_info.c_str())) {
    for (const std::string &missing : m_plugin_texts_missing(root, true))
      FUZZ_CHECK(!missing.empty());
    auto description = m_descriptions_read(algorithm_info.c_str(), root, true);
    FUZZ_CHECK(description->updates == nullptr || description->updates_problem.empty());
  }
  return 0;
}

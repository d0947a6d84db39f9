// What a plug-in's description file declares for explanations, held
// against what the plug-in does: an algorithm's declared updates must give
// every cell of every step of its runs, and a semiring declared selective
// must keep one operand of every sum.
#include "check.internal.h"

#include "model.descriptions.h"
#include "model.explain.h"
#include "prop.h"

namespace check {

namespace {

// Pairs of the smallest samples on which selectivity is tried.
constexpr size_t kSelectiveElements = 120;

} // namespace

void check_updates_declaration(Report &report, MAlgorithm *algorithm) {
  std::string problem;
  auto updates = m_updates_for_algorithm(algorithm, &problem);
  if (!problem.empty())
    report.add("error", "declared-updates", "the declared updates cannot be read: " + problem);
  else if (updates == nullptr)
    report.add("note", "declared-updates",
               "the description declares no updates, so its cells have no explanation");
  // Every size the program allows, so that a declaration that breaks for one
  // of them is found here and not by a user.
  for (guint32 size = 0; size <= PROP_MAX_MATRIX_SIZE_LIMIT; size++) {
    problem.clear();
    m_steps_for_algorithm(algorithm, size, &problem);
    if (!problem.empty()) {
      report.add("error", "declared-steps", "the declared steps cannot be read: " + problem);
      break;
    }
  }
}

std::string declared_updates_differ(MAlgorithm *algorithm, const std::vector<MMatrix *> &run) {
  auto updates = m_updates_for_algorithm(algorithm, nullptr);
  if (updates == nullptr)
    return "";
  MExplainer explainer(updates.get(), MNotation(), run);
  for (size_t step = 1; step < run.size(); step++) {
    const uint32_t size = run[step]->size;
    for (uint32_t i = 0; i < size; i++) {
      for (uint32_t j = 0; j < size; j++) {
        MExplanation e = explainer.explain(step, i, j);
        // A bound of the explanation code was reached: that is no verdict
        // on the plug-in's values, so the message says whose limit it is.
        if (e.too_large)
          return "the explanation code cannot evaluate the declared updates of step " +
                 std::to_string(step) + ", cell " + e.cell + ": " + e.reason;
        if (!e.explained)
          return "the declared updates do not give step " + std::to_string(step) + ", cell " +
                 e.cell + ": " + e.reason;
      }
    }
  }
  return "";
}

// The declaration comes from the semiring's description record, so the
// plug-in's path is not needed.
void check_declared_selectivity(Report &report, MSemiring *s, const std::string & /* path */,
                                const Pool &pool) {
  const MDescription *description = m_description_of(s);
  const MNotation notation = description != nullptr ? description->notation : MNotation();
  if (description != nullptr && !description->notation_problem.empty())
    report.add("warning", "notation",
               description->notation_problem + "; the default notation is used");
  std::string violation;
  const size_t count = std::min(pool.size(), kSelectiveElements);
  for (size_t a = 0; a < count && violation.empty(); a++) {
    for (size_t b = 0; b < count && violation.empty(); b++) {
      Elem sum(s, s->add(pool[a], pool[b]));
      if (s->equals(sum.get(), pool[a]) == 0 && s->equals(sum.get(), pool[b]) == 0)
        violation = "a + b is a or b fails for a = " + quoted(pool.text(a)) +
                    ", b = " + quoted(pool.text(b)) + ": the sum is " + quoted(sum.text());
    }
  }
  if (notation.selective && !violation.empty())
    report.add("error", "selective", "law selective fails: " + violation);
  else if (!notation.selective && violation.empty())
    report.add("note", "selective",
               "addition is selective on every sample; declaring it with <selective/> in the "
               "description lets paths be shown");
  report.outcomes.push_back({"selective", std::string(notation.selective ? "" : "not claimed, ") +
                                              (violation.empty() ? "holds" : "fails")});
}

} // namespace check

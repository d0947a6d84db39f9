// The declared step counts of algorithms: parsed once from a description,
// evaluated for each size asked.
#include "model.steps.h"

#include "model.descriptions.h"
#include "model.formula.h"

#include <utility>
#include <vector>

// Holds the elements in document order, each with its condition (default-constructed when there is
// no when attribute) and its parsed index. A non-empty problem goes with an empty declared list.
struct MStepCounts {
  std::vector<std::pair<formula::Condition, std::unique_ptr<formula::Index>>> declared;
  std::string problem; // why the declaration cannot be read, or empty
};

namespace {

// The deleter of MStepCountsPointer, so that holders of the opaque type can free it.
void _free_counts(MStepCounts *counts) {
  delete counts;
}

} // namespace

MStepCountsPointer m_step_counts_read(MXmlNode *root) {
  MStepCountsPointer counts(new MStepCounts, _free_counts);
  // Without a root the declaration is empty with no problem, so every count is -1 with problem
  // left untouched.
  if (root == nullptr)
    return counts;
  // The 1-based position of the element being parsed, so a failure in the third element reads
  // "element 'steps' 3: ..." followed by the parser's message.
  size_t number = 0;
  try {
    for (MXmlNode *element = m_xml_get_next_child(root, "steps", nullptr); element != nullptr;
         element = m_xml_get_next_child(root, "steps", element)) {
      number++;
      formula::Condition when;
      if (const char *text = m_xml_get_attribute(element, "when"))
        when = formula::parse_condition(text, {"n"});
      const char *content = m_xml_get_content(element);
      counts->declared.emplace_back(std::move(when),
                                    formula::parse_index(content != nullptr ? content : "", {"n"}));
    }
  } catch (const formula::Failure &f) {
    // Elements parsed before the failing one are dropped too; a declaration is read whole or not
    // at all.
    counts->declared.clear();
    counts->problem = "element 'steps' " + std::to_string(number) + ": " + f.what();
  }
  return counts;
}

gint64 m_step_counts_for(const MStepCounts *counts, guint32 size, std::string *problem) {
  if (counts == nullptr)
    return -1;
  if (!counts->problem.empty()) {
    if (problem != nullptr)
      *problem = counts->problem;
    return -1;
  }
  formula::Env env;
  env.n = size;
  size_t number = 0;
  // The first element whose condition holds decides, and later ones are not evaluated. With "n <=
  // 3" → 1 and then "n + 1", size 2 gives 1 and size 5 gives 6.
  for (const auto &[when, count] : counts->declared) {
    number++;
    if (!formula::holds(when, env))
      continue;
    const long value = formula::eval(*count, env);
    // A count of 0 is returned as it is. Only a negative count becomes -1 with a problem.
    if (value < 0) {
      if (problem != nullptr)
        *problem = "element 'steps' " + std::to_string(number) + ": it gives " +
                   std::to_string(value) + " steps for size " + std::to_string(size);
      return -1;
    }
    return value;
  }
  // No condition held: -1, and problem is left as it was.
  return -1;
}

gint64 m_steps_read(const char *info_path, guint32 size, std::string *problem) {
  MXmlNode *root = m_xml_parse(info_path);
  // An unparsable file gives -1 without setting problem.
  if (root == nullptr)
    return -1;
  MStepCountsPointer counts = m_step_counts_read(root);
  m_xml_free(root);
  return m_step_counts_for(counts.get(), size, problem);
}

gint64 m_steps_for_algorithm(const MAlgorithm *algorithm, guint32 size, std::string *problem) {
  const MDescription *description = m_description_of(algorithm);
  // An algorithm without a description gives -1 and leaves problem unset.
  return description != nullptr ? m_step_counts_for(description->steps.get(), size, problem) : -1;
}

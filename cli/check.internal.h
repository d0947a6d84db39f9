// The parts of the plug-in checker behind `quorlane-cli check` and what
// they share: the options, the report that collects the findings, and the
// pools of sample elements that the semiring laws and the algorithm runs are
// tried on.
#pragma once

#include "quorlane-plugin.h"

#include <glib.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace check {

struct Options {
  bool json = false;
  // The time a plug-in call may take before it counts as hung.
  double call_seconds = 5.0;
  std::vector<std::string> samples;
  std::vector<std::string> matrices;
  std::vector<std::string> semirings;
  std::vector<std::string> files;
};

// What the checker found, in the order found.  check names the law or the
// check; severity is "error", "warning" or "note".
struct Diagnostic {
  std::string severity;
  std::string check;
  std::string message;
};

// Where each finding goes as soon as it is made, besides its report; set
// in the process that runs the checks, so that what was found before a
// plug-in ended that process is not lost (check.isolate.cpp).
inline void (*diagnosticSink)(const Diagnostic &diagnostic) = nullptr;

struct Report {
  std::string file;
  std::string kind;
  std::string id;
  bool refused = false;
  std::vector<Diagnostic> diagnostics;
  // Outcome of each law (semirings) or of each semiring (algorithms), for
  // the summary and the json output.
  std::vector<std::pair<std::string, std::string>> outcomes;

  void add(const char *severity, const std::string &check, const std::string &message) {
    diagnostics.push_back({severity, check, message});
    if (diagnosticSink != nullptr)
      diagnosticSink(diagnostics.back());
  }
  int count(const char *severity) const {
    return static_cast<int>(
        std::count_if(diagnostics.begin(), diagnostics.end(),
                      [&](const Diagnostic &d) { return d.severity == severity; }));
  }
  bool passed() const { return !refused && count("error") == 0; }
};

// A text in double quotes, with quotes, backslashes and line breaks escaped.
std::string quoted(const std::string &text);

// The text of an element, freed at once; a marked text when the semiring
// gives none.
std::string text_of(MSemiring *s, MElement e);

// An element under test with its letter and text, named in the report of a
// plug-in call that does not come back (check.isolate.h).
struct Operand {
  char letter;
  MElement element;
  std::string text;
};

// Notes that the sample pool is being grown from operands.
void note_context_of_growth(const std::vector<Operand> &operands);

// One element, released once when it goes out of scope.
class Elem {
public:
  Elem(MSemiring *s, MElement e) : s_(s), e_(e) {}
  Elem(Elem &&other) noexcept : s_(other.s_), e_(other.e_) { other.e_ = nullptr; }
  Elem(const Elem &) = delete;
  Elem &operator=(const Elem &) = delete;
  ~Elem() {
    if (e_ != nullptr)
      s_->release(e_);
  }
  MElement get() const { return e_; }
  std::string text() const { return text_of(s_, e_); }

private:
  MSemiring *s_;
  MElement e_;
};

// Sample elements of one semiring, each with its text, all distinct as
// texts.  Owns its elements.
class Pool {
public:
  explicit Pool(MSemiring *s) : s_(s) {}
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;
  ~Pool() {
    for (MElement e : elements_)
      s_->release(e);
  }

  // Takes e; keeps it when its text is new and at most longest bytes long
  // (0: any length).
  bool offer(MElement e, size_t longest) {
    std::string text = text_of(s_, e);
    if ((longest > 0 && text.size() > longest) || !seen_.insert(text).second) {
      s_->release(e);
      return false;
    }
    elements_.push_back(e);
    texts_.push_back(text);
    return true;
  }

  // Adds stars, sums and products of the elements present, the smallest
  // combinations first, until the pool holds limit elements or nothing new
  // comes up.  The operations work on copies, so that a semiring that
  // changes its arguments leaves the pool as it was read, for the laws to
  // find the fault.
  void grow(size_t limit, size_t longest) {
    for (int round = 0; round < 3 && elements_.size() < limit; round++) {
      size_t n = elements_.size();
      for (size_t i = 0; i < n && elements_.size() < limit; i++)
        combine(i, i, longest, false);
      for (size_t d = 0; d + 1 < 2 * n && elements_.size() < limit; d++)
        for (size_t i = d < n ? 0 : d - n + 1; i <= d && i < n && elements_.size() < limit; i++)
          combine(i, d - i, longest, true);
      if (elements_.size() == n)
        break;
    }
    sort();
  }

  size_t size() const { return elements_.size(); }
  MElement operator[](size_t i) const { return elements_[i]; }
  const std::string &text(size_t i) const { return texts_[i]; }

private:
  // Offers the star of element i, or the sum and the product of elements i
  // and j.
  void combine(size_t i, size_t j, size_t longest, bool pair) {
    note_growth(elements_[i], elements_[j], i, j, pair);
    MElement x = s_->copy(elements_[i]), y = s_->copy(elements_[j]);
    note_growth(x, y, i, j, pair);
    if (!pair) {
      offer(s_->star(x), longest);
    } else {
      offer(s_->add(x, y), longest);
      offer(s_->mult(x, y), longest);
    }
    s_->release(x);
    s_->release(y);
  }

  // Names the elements that combine works on, for the report of a call
  // that does not come back.
  void note_growth(MElement x, MElement y, size_t i, size_t j, bool pair) const {
    if (pair)
      note_context_of_growth({{'a', x, texts_[i]}, {'b', y, texts_[j]}});
    else
      note_context_of_growth({{'a', x, texts_[i]}});
  }

  // Shortest texts first, so that the first counterexample is a small one.
  void sort() {
    std::vector<size_t> order(elements_.size());
    for (size_t i = 0; i < order.size(); i++)
      order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return texts_[a].size() != texts_[b].size() ? texts_[a].size() < texts_[b].size()
                                                  : texts_[a] < texts_[b];
    });
    std::vector<MElement> elements;
    std::vector<std::string> texts;
    for (size_t i : order) {
      elements.push_back(elements_[i]);
      texts.push_back(texts_[i]);
    }
    elements_.swap(elements);
    texts_.swap(texts);
  }

  MSemiring *s_;
  std::vector<MElement> elements_;
  std::vector<std::string> texts_;
  std::unordered_set<std::string> seen_;
};

// Fills a pool with zero, one and the samples of the options that the
// semiring reads whole: every --samples text, and the cells of every
// --matrix file that serves the semiring.  Texts that are not read whole
// go to rejected when it is given.
void fill_pool(Pool &pool, MSemiring *s, const Options &options,
               std::vector<std::string> *rejected);

// Tries a loaded semiring on the laws; the findings go to report.  path is
// the plug-in file, whose description may leave laws unclaimed.
void check_semiring_laws(Report &report, MSemiring *s, const std::string &path,
                         const Options &options);

// The matrix table that an algorithm under test receives.
MMatrixFunctions *matrix_functions();

// Runs a loaded algorithm over the semirings beside program (or those named
// in the options); the findings go to report.
void check_algorithm_runs(Report &report, MAlgorithm *algorithm, const char *program,
                          const Options &options);

// The declared updates of an algorithm: an error when they cannot be read.
void check_updates_declaration(Report &report, MAlgorithm *algorithm);

// Evaluates the declared update of every cell of every step of a
// step-wise run of the algorithm: run[0] is the initial matrix, each later
// one a step in order (all borrowed).
// Returns: the first cell whose update does not give it, as a sentence;
// empty when all do or the algorithm declares none.
std::string declared_updates_differ(MAlgorithm *algorithm, const std::vector<MMatrix *> &run);

// Tries a semiring declared selective on pairs of samples (a + b must be a
// or b) and reads its notation; the findings go to report.
void check_declared_selectivity(Report &report, MSemiring *s, const std::string &path,
                                const Pool &pool);

// Holds the values a semiring's description declares against the plug-in
// (check.values.cpp); the findings go to report.
void check_declared_values(Report &report, MSemiring *s, const std::string &path);

} // namespace check

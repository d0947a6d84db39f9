// Loads a built semiring plug-in the way the program does (GModule, the
// entry point, a zeroed record) and drives it only through that record.
#ifndef QUORLANE_TESTS_SEMIRING_LOADER_H
#define QUORLANE_TESTS_SEMIRING_LOADER_H

#include "quorlane-plugin.h"

#include <stdint.h>

#include <string>
#include <vector>

// Path of a plug-in file in the build tree, e.g. ".../semirings/boolean.semiring".
std::string semiring_path(const std::string &id);

// The ids of every semiring plug-in that the build produces.
const std::vector<std::string> &all_semiring_ids();

class LoadedSemiring {
public:
  explicit LoadedSemiring(const std::string &id);
  ~LoadedSemiring();
  LoadedSemiring(const LoadedSemiring &) = delete;
  LoadedSemiring &operator=(const LoadedSemiring &) = delete;

  // Empty when the plug-in loaded and filled its record.
  const std::string &error() const { return error_; }
  MSemiring *get() { return &record_; }
  MSemiring *operator->() { return &record_; }

private:
  GModule *module_ = nullptr;
  MSemiring record_{};
  std::string error_;
};

// An element owned by the test, released through its semiring when it goes.
class Elem {
public:
  Elem(MSemiring *semiring, MElement element) : semiring_(semiring), element_(element) {}
  Elem(Elem &&other) noexcept : semiring_(other.semiring_), element_(other.element_) {
    other.semiring_ = nullptr;
  }
  Elem(const Elem &) = delete;
  Elem &operator=(const Elem &) = delete;
  Elem &operator=(Elem &&other) noexcept;
  ~Elem();

  MElement get() const { return element_; }
  // The element's text through to_string.
  std::string text() const;

private:
  MSemiring *semiring_;
  MElement element_;
};

// from_string without a count.
Elem read(MSemiring *s, const char *text);
// from_string with a count.
Elem read(MSemiring *s, const char *text, int32_t *count);

// One row of an operation table.  operation is "zero", "one", "star", "copy"
// (operand a), "add", "mult" or "equals" (a, b); operands are texts that the
// semiring reads whole.  expected is the result's text, or "1"/"0" for equals.
struct OperationCase {
  const char *operation;
  const char *a;
  const char *b;
  const char *expected;
};

// Runs every row and also checks that no operand was changed.
void expect_operations(MSemiring *s, const std::vector<OperationCase> &cases);

// One row of a reading table: the text, what the element read is written as,
// and the count.  Rows are read with and without a count and must agree.
struct ReadCase {
  const char *text;
  const char *written;
  int32_t count;
};

void expect_reads(MSemiring *s, const std::vector<ReadCase> &cases);

#endif

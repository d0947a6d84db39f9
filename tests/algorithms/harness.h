// Test harness for the algorithm plug-ins: the program's own matrix table
// bound to the semiring under test, loading of semiring and algorithm plug-ins
// from the build directory, a string semiring that records the exact order of
// every operation, and a wrapper that counts the elements alive.
#pragma once

#include "quorlane-plugin.h"

#include <string>
#include <vector>

namespace harness {

// Storage size of every matrix, as the program's maximum matrix size.
constexpr uint32_t kMaxSize = 10;

// The table handed to every algorithm plug-in: the program's own.
MMatrixFunctions *matrix_functions();

// Binds the table's matrix_new to semiring, at kMaxSize, in this thread.
void select_semiring(MSemiring *semiring);

// Matrices made and not yet freed.
long live_matrices();

// Identity names of the semiring plug-ins present in the build directory now.
std::vector<std::string> built_semirings();

// The loaded semiring record of that plug-in, or none when it is not built.
// The string semiring is available under the name "recording".
MSemiring *semiring(const std::string &id);

// A record whose operations forward to inner and keep count of the elements
// that are made and released (one wrapper at a time).
MSemiring *counted(MSemiring *inner);
long live_elements();

// The loaded algorithm plug-in of that name, initialised with the table.
MAlgorithm *algorithm(const std::string &name);

// A matrix freed through the table when it goes out of scope.
class Matrix {
public:
  Matrix() : m_(matrix_functions()->matrix_new()) {}
  explicit Matrix(MMatrix *m) : m_(m) {}
  Matrix(Matrix &&other) noexcept : m_(other.m_) { other.m_ = nullptr; }
  Matrix(const Matrix &) = delete;
  Matrix &operator=(const Matrix &) = delete;
  ~Matrix();
  MMatrix *get() const { return m_; }
  MMatrix *operator->() const { return m_; }

private:
  MMatrix *m_;
};

// A matrix of the selected semiring from a text such as "0 1 / 1 0": rows
// separated by " / ", cells by blanks; the empty text gives size 0.
Matrix parse(const std::string &text);

// The matrix written in the same form, each cell by to_string.
std::string format(MMatrix *m);

// An independent copy.
Matrix copy_of(MMatrix *m);

// Same size and every cell equal under the semiring's equals.
bool equal(MMatrix *a, MMatrix *b);

// Runs prepare and compute_next_step until it returns 0 and keeps every output.
std::vector<Matrix> run_steps(MAlgorithm *algorithm, MMatrix *x);

// The identity names of the six algorithms.
const std::vector<std::string> &algorithm_names();

} // namespace harness

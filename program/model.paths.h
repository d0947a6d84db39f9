// Paths of the explainer: over a semiring whose addition keeps one operand
// (declared with <selective/>), the path that gives a cell, found by
// MExplainer::path (see model.explain.h) by following the explanations back
// to the initial matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The path that gives a cell, checked by multiplying its edge values.
struct MPathWitness {
  bool found = false;
  std::vector<uint32_t> nodes; // counted from 0; one node for the empty path
  // Where the matrix names its nodes, the label of each node of the path
  // (its name, or its number when it has none); otherwise empty.
  std::vector<std::string> labels;
  std::string product; // the edge values in the mult notation
  std::string value;   // the cell, as the semiring writes it
  std::string note;    // without a path: why, as a sentence
  // The most characters text() gives (0: no bound); under a bound product
  // holds only its beginning when it is longer, product_characters counts
  // the whole and product_partial says it was not written whole.
  size_t bound = 0;
  size_t product_characters = 0;
  bool product_partial = false;

  // "1 → 3 → 4: 9 + 11 = 20", "1 → 3: 9", "2: the empty path, 0" or the
  // note; with names "Aston → Crewe → Dale: 9 + 11 = 20".  Under a bound a
  // longer text is cut as explanations are.
  std::string text() const;
};

// How a semiring's operations are written in explanations, and what its
// description file says of its addition: the elements <notation> and
// <selective> of the semiring's description file.
#pragma once

#include "model.xml.h"
#include "quorlane-plugin.h"

#include <string>

// add and mult are templates such as "min(a, b)" in which a and b stand
// alone; the defaults are "a ⊕ b" and "a ⊗ b".
struct MNotation {
  std::string add = "a \u2295 b";
  std::string mult = "a \u2297 b";
  // How the star of a is formed, where the description says so, as
  // "1/(1 - a)" with a standing alone; empty when it does not.
  std::string star;
  // a + b is always a or b (declared with <selective/>).
  bool selective = false;
  // The word for the operand a selective addition keeps ("smaller"), or
  // empty.
  std::string prefers;
  // Values are written as m_text_shown writes them with decimals (the
  // reader's choice, never the description's).
  bool decimals = false;
};

// A notation template split at its two operands: "min(a, b)" is "min(",
// ", " and ")".
struct MNotationTemplate {
  std::string prefix, infix, suffix;

  // Operands stand in delimiters of their own, as in "min(a, b)".
  bool enclosed() const { return !prefix.empty() && !suffix.empty(); }
};

// Splits text at its operands a and b, each standing alone (not next to a
// letter or digit), a before b.
// Returns: false when text does not hold them so; result then is unchanged.
bool m_notation_split(const std::string &text, MNotationTemplate *result);

// The template of text, or of fallback when text does not split.  This
// function can't fail.
MNotationTemplate m_notation_template(const std::string &text, const char *fallback);

// The star template of text: before and after its operand a, standing
// alone.  Returns: false when text does not hold a once so.
bool m_notation_split_star(const std::string &text, std::string *before, std::string *after);

// Reads <notation> and <selective> among root's children (root may be
// none); what is missing or unusable keeps its default, and problem
// (nullable) then says why.  This function can't fail.
MNotation m_notation_from_tree(MXmlNode *root, std::string *problem);
// The same from the description file at info_path, read now.
MNotation m_notation_read(const char *info_path, std::string *problem);
// The same for a loaded semiring, from its description as read at load.
MNotation m_notation_for_semiring(const MSemiring *semiring);

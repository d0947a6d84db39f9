// What a plug-in's description file says, read once when the plug-in loads
// into one record per plug-in, which every user asks instead of reading the
// file again: the loader, the language variants of the texts, the
// explanations, the step counts, the notation and the checker.
//
// A record is kept for every loaded MSemiring and MAlgorithm, keyed by the
// plug-in's record, from m_plugins_load_* until m_plugins_free_*; a plug-in
// the loader refuses has none.  The plug-in interface is not involved: what
// a description declares beyond the interface lives here.
#pragma once

#include "model.explain.h"
#include "model.notation.h"
#include "model.plugin_texts.h"
#include "model.steps.h"
#include "model.values.h"
#include "model.xml.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The texts a description file can have language variants of, in the order
// of the plug-in records' fields: name, description and code (algorithms
// only).
enum MDescriptionText { M_TEXT_NAME, M_TEXT_DESCRIPTION, M_TEXT_CODE, M_TEXTS };

struct MDescription {
  MDescription() = default;
  ~MDescription();
  MDescription(const MDescription &) = delete;
  MDescription &operator=(const MDescription &) = delete;

  std::string path; // the description file, as it was read

  // The whole file as read; owned, never none.  Kept so that a declaration
  // read later comes from it without reading the file again: a semiring's
  // value declaration (the element <values>) is read from here, by the one
  // function that reads that declaration, and attached beside the other
  // declarations below.
  MXmlNode *tree = nullptr;

  // The plain texts: the first element of each name without lang, empty
  // where it holds no text or there is none.
  std::array<std::string, M_TEXTS> texts;
  // The language variants of the texts (see model.plugin_texts.h).
  MTextVariants variants;

  // Algorithms: the identity names of the semirings the algorithm accepts
  // (empty: every one), and whether its result is the closure only when
  // every diagonal cell holds the one (<needs-one-on-diagonal/>).
  std::vector<std::string> accepts;
  bool needs_one_on_diagonal = false;
  // Algorithms: the declared updates, none when the file declares none or
  // they cannot be read (updates_problem then says why), and the declared
  // step counts.
  std::unique_ptr<MUpdates, void (*)(MUpdates *)> updates{nullptr, nullptr};
  std::string updates_problem;
  MStepCountsPointer steps{nullptr, nullptr};

  // Semirings: how the operations are written and whether the addition is
  // selective (notation_problem says why a notation was not usable), and
  // the laws the description leaves unclaimed (<unclaimed-laws>, names
  // separated by white space or commas).
  MNotation notation;
  std::string notation_problem;
  std::vector<std::string> unclaimed_laws;
  // Semirings: how their values are written, what exercises draw from and
  // what their texts mean (the element <values>); none where the file
  // declares none or the declaration does not keep to the vocabulary
  // (values_problem then says why).
  std::unique_ptr<MValues> values;
  std::string values_problem;
};

// Reads the record of the description file at info_path from its parsed
// tree, taking tree over; algorithm tells which kind's elements to read.
// Returns: (transfer full): the record.  This function can't fail; what a
// declaration gets wrong is kept as its problem.
std::unique_ptr<MDescription> m_descriptions_read(const char *info_path, MXmlNode *tree,
                                                  bool algorithm);

// Keeps description as the record of plugin (an MSemiring or MAlgorithm),
// replacing any kept before.  This function can't fail.
void m_descriptions_keep(const void *plugin, std::unique_ptr<MDescription> description);

// Drops the record of plugin; none is accepted.  This function can't fail.
void m_descriptions_forget(const void *plugin);

// Returns: (transfer none) (nullable): the record of plugin, valid until
// the plug-in is freed; none for a plug-in not loaded by m_plugins_load_*.
const MDescription *m_description_of(const void *plugin);

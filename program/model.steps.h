// How many steps an algorithm takes on a matrix of a given size, as its
// description file declares it in optional elements
//   <steps when="n <= 3">1</steps> <steps>n + 1</steps>
// tried in order: the first whose condition over n holds (one without when
// always holds) gives the count, an index over n in the formula language.
// The window's progress shows "step k of n" with it; the checker compares it
// with the steps the plug-in takes.
#pragma once

#include "model.xml.h"
#include "quorlane-plugin.h"

#include <glib.h>

#include <memory>
#include <string>

// The elements <steps> of one description, parsed.  Opaque.
struct MStepCounts;
using MStepCountsPointer = std::unique_ptr<MStepCounts, void (*)(MStepCounts *)>;

// Parses the elements <steps> among root's children; root may be none.
// Every element is read, so a broken one is found whatever the size.
// Returns: (transfer full): the declaration, never none: it may declare
// nothing, or hold the reason why it cannot be read, which every count then
// reports.  This function can't fail.
MStepCountsPointer m_step_counts_read(MXmlNode *root);

// The count for size.
// Returns: the count; -1 when nothing is declared for size or the
// declaration cannot be read (problem (nullable) then says why, naming the
// element).
gint64 m_step_counts_for(const MStepCounts *counts, guint32 size, std::string *problem);

// The same from the description file at info_path, read now.
gint64 m_steps_read(const char *info_path, guint32 size, std::string *problem);
// The same for a loaded algorithm, from its description as read at load.
gint64 m_steps_for_algorithm(const MAlgorithm *algorithm, guint32 size, std::string *problem);

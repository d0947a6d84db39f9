// The explanation line under the grids: how the step made the clicked cell,
// with the path that gives it.
#include "view.explain.h"

#include "model.algorithms.h"
#include "model.computation.h"
#include "model.text.h"
#include "prop.h"
#include "view.graph.h"
#include "view.utils.h"

#include <string>

GtkWidget *v_explain_line_new(void) {
  GtkWidget *line = gtk_label_new("");
  gtk_label_set_selectable(GTK_LABEL(line), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(line), TRUE);
  gtk_misc_set_alignment(GTK_MISC(line), 0.5, 0);
  v_set_tooltip(line, _T("Click a cell of a grid to see how its step made it."));
  return line;
}

namespace {

// The steps up to position, for an explainer; empty when position is the
// initial matrix or lies beyond the list, or when only the result was
// computed.
std::vector<MMatrix *> _steps_to(guint position) {
  std::vector<MMatrix *> steps;
  if (position == 0 || position >= m_computation_length() ||
      m_computation_get_last() != M_COMPUTATION_ALL_STEPS)
    return steps;
  for (guint k = 0; k <= position; k++)
    steps.push_back(m_computation_get(k));
  return steps;
}

} // namespace

std::string v_explain_step_phrase(guint position) {
  const std::vector<MMatrix *> steps = _steps_to(position);
  if (steps.empty())
    return "";
  auto updates = m_updates_for_algorithm(m_algorithms_get_selected(), nullptr);
  MExplainer explainer(updates.get(), MNotation(), steps);
  return explainer.step_phrase(position);
}

long v_explain_step_pivot(guint position) {
  const std::vector<MMatrix *> steps = _steps_to(position);
  if (steps.empty())
    return -1;
  auto updates = m_updates_for_algorithm(m_algorithms_get_selected(), nullptr);
  MExplainer explainer(updates.get(), MNotation(), steps);
  return explainer.step_pivot(position);
}

void v_explain_clear(GtkWidget *line) {
  gtk_label_set_text(GTK_LABEL(line), "");
  v_graph_set_path({});
}

std::vector<MExplainSource> v_explain_show(GtkWidget *line, guint position, guint row,
                                           guint column) {
  MMatrix *matrix = m_computation_get(position);
  if (matrix == nullptr || row >= matrix->size || column >= matrix->size) {
    v_explain_clear(line);
    return {};
  }
  const std::string cell = "(" + std::to_string(row + 1) + "," + std::to_string(column + 1) + ")";
  if (position == 0) {
    // Where the nodes have names, the line begins with them as an
    // explanation does.
    const std::string legend = m_explain_node_legend(matrix, {row, column});
    char *text = m_text_of_element_shown(matrix->semiring, matrix->rows[row][column],
                                         prop_get_decimals() != FALSE);
    char *cut = m_text_cut(text, M_TEXT_TOOLTIP_CHARACTERS);
    gtk_label_set_text(GTK_LABEL(line), ((legend.empty() ? "" : legend + "\n") + cell + " = " +
                                         cut + ": " + _T("a cell of the initial matrix"))
                                            .c_str());
    g_free(cut);
    g_free(text);
    v_graph_set_path({});
    return {};
  }
  if (m_computation_get_last() != M_COMPUTATION_ALL_STEPS) {
    gtk_label_set_text(GTK_LABEL(line), _T("Compute all steps to see how each cell was made."));
    v_graph_set_path({});
    return {};
  }
  const std::vector<MMatrix *> steps = _steps_to(position);
  auto updates = m_updates_for_algorithm(m_algorithms_get_selected(), nullptr);
  MNotation notation = m_notation_for_semiring(matrix->semiring);
  notation.decimals = prop_get_decimals() != FALSE;
  MExplainer explainer(updates.get(), notation, steps);
  explainer.set_bound(M_TEXT_TOOLTIP_CHARACTERS);
  MExplanation e = explainer.explain(position, row, column);
  std::string text = e.text();
  std::vector<guint32> path;
  if (e.explained) {
    MPathWitness w = explainer.path(position, row, column);
    text += "\n" + w.text();
    if (w.found)
      path.assign(w.nodes.begin(), w.nodes.end());
  }
  v_graph_set_path(path);
  // Texts of some semirings run to megabytes; the line shows a readable part.
  char *cut = m_text_cut(text.c_str(), M_TEXT_TOOLTIP_CHARACTERS);
  gtk_label_set_text(GTK_LABEL(line), cut);
  g_free(cut);
  // What the semiring's texts and operations mean, beside the formula.
  const std::string meaning = m_explain_meaning(matrix->semiring);
  gtk_widget_set_tooltip_text(line, meaning.empty() ? nullptr : meaning.c_str());
  std::vector<MExplainSource> sources;
  if (e.explained)
    for (const MExplainSource &s : e.sources)
      if (s.matrix == MSourceMatrix::Previous)
        sources.push_back(s);
  return sources;
}

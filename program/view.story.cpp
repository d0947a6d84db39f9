// The shipped stories and recent runs, and opening one in a single step.
#include "view.story.h"

#include "model.algorithms.h"
#include "model.computation.h"
#include "model.h"
#include "model.matrices.h"
#include "model.plugins.h"
#include "model.semirings.h"
#include "model.xml.h"
#include "prop.h"
#include "view.matrix.dialog.h"
#include "view.matrix.h"
#include "view.utils.h"

#include <cstring>
#include <initializer_list>

namespace {

// The recent runs in the user's settings: "algorithm semiring matrix" per
// run, runs separated by ";", most recent first.  Identity names and
// matrix names hold neither blanks nor ";"; a run whose names do is not
// kept.
const char *const _recentKey = "recent_runs";
constexpr std::size_t _recentCount = 6;

GtkMenuItem *_storyItem = nullptr;
GtkMenuItem *_algorithmItem = nullptr;

GQuark _error_quark(void) {
  return g_quark_from_static_string("quorlane-story-error");
}

// The translated text with %1, %2, ... replaced by the texts in turn.  The
// texts go in as they are, so no name can act as a format.
std::string _with_texts(const char *text, std::initializer_list<std::string> texts) {
  std::string result = text;
  int place = 1;
  for (const std::string &value : texts) {
    const std::string mark = "%" + std::to_string(place++);
    for (std::size_t at = result.find(mark); at != std::string::npos;
         at = result.find(mark, at + value.size()))
      result.replace(at, mark.size(), value);
  }
  return result;
}

gint _algorithm_index(const std::string &id) {
  for (guint i = 0; i < m_algorithms_length(); i++)
    if (id == m_algorithms_get(i)->id)
      return static_cast<gint>(i);
  return -1;
}

MSemiring *_loaded_semiring(const std::string &id) {
  for (guint i = 0; i < m_semirings_all_length(); i++)
    if (id == m_semirings_all_get(i)->id)
      return m_semirings_all_get(i);
  return nullptr;
}

bool _plain_name(const std::string &name) {
  return !name.empty() && name.find_first_of(" \t\n;") == std::string::npos;
}

void _keep_recent(const std::vector<VStory> &runs) {
  std::string text;
  for (const VStory &run : runs)
    text += (text.empty() ? "" : ";") + run.algorithm + " " + run.semiring + " " + run.matrix;
  // Said once a run: every computation would say it again.
  static bool told = false;
  GError *error = nullptr;
  if (!prop_set_user_setting(_recentKey, text.c_str(), &error)) {
    if (!told)
      g_printerr("quorlane: the recent runs could not be kept in the settings: %s\n",
                 error->message);
    told = true;
    g_error_free(error);
  }
}

// After each computation of all steps: the run goes first in the recent
// runs, once.  A matrix without a name (an exercise) makes no story.
void _on_computation_finished(void) {
  const MAlgorithm *algorithm = m_algorithms_get_selected();
  const MSemiring *semiring = m_semirings_get_selected();
  const MMatrix *matrix = m_matrices_get_selected();
  if (m_computation_get_last() != M_COMPUTATION_ALL_STEPS || algorithm == nullptr ||
      semiring == nullptr || matrix == nullptr || matrix->name == nullptr)
    return;
  const VStory run = {"", algorithm->id, semiring->id, matrix->name};
  if (!_plain_name(run.algorithm) || !_plain_name(run.semiring) || !_plain_name(run.matrix))
    return;
  std::vector<VStory> runs = {run};
  for (const VStory &kept : v_story_recent())
    if (runs.size() < _recentCount && (kept.algorithm != run.algorithm ||
                                       kept.semiring != run.semiring || kept.matrix != run.matrix))
      runs.push_back(kept);
  _keep_recent(runs);
}

// What a menu shows for a story: its title, or for a recent run the names
// of its plug-ins and its matrix; with the reason when it is unavailable.
std::string _menu_text(const VStory &story) {
  std::string text = story.title;
  if (text.empty()) {
    const gint algorithm = _algorithm_index(story.algorithm);
    const MSemiring *semiring = _loaded_semiring(story.semiring);
    text =
        (algorithm >= 0 ? m_algorithms_get(static_cast<guint>(algorithm))->name : story.algorithm) +
        std::string(", ") + (semiring != nullptr ? semiring->name : story.semiring) + ", " +
        story.matrix;
  }
  const std::string reason = v_story_unavailable(story);
  if (!reason.empty())
    text += " (" + _with_texts(_T("unavailable: %1"), {reason}) + ")";
  return text;
}

void _on_story_activated(GtkMenuItem *item, gpointer) {
  const auto *story = static_cast<const VStory *>(g_object_get_data(G_OBJECT(item), "story"));
  const bool show_final = g_object_get_data(G_OBJECT(item), "show-final") != nullptr;
  // The matrices of the semiring are written back first, as the selection
  // dialogs do; going back from one that could not be written opens
  // nothing.
  if (story == nullptr || !v_store_matrices_asking())
    return;
  const VStory copy = *story; // the menu is rebuilt while the story opens
  GError *error = nullptr;
  if (!v_story_open(copy, show_final, &error)) {
    v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), error->message,
                      {{_T("OK"), GTK_RESPONSE_OK}});
    g_error_free(error);
  }
}

void _append_story(GtkWidget *menu, const VStory &story, const std::string &text, bool show_final) {
  // Plain text: names are never read as mnemonics or markup.
  GtkWidget *item = gtk_menu_item_new_with_label(text.c_str());
  g_object_set_data_full(G_OBJECT(item), "story", new VStory(story),
                         [](gpointer data) { delete static_cast<VStory *>(data); });
  if (show_final)
    g_object_set_data(G_OBJECT(item), "show-final", GINT_TO_POINTER(1));
  gtk_widget_set_sensitive(item, v_story_unavailable(story).empty());
  g_signal_connect(item, "activate", G_CALLBACK(_on_story_activated), nullptr);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
}

void _fill_story_menu(void) {
  GtkWidget *menu = gtk_menu_new();
  for (const VStory &story : v_story_shipped())
    _append_story(menu, story, _menu_text(story), false);
  const std::vector<VStory> recent = v_story_recent();
  if (!recent.empty()) {
    GtkWidget *separator = gtk_separator_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), separator);
    gtk_widget_show(separator);
    for (const VStory &story : recent)
      _append_story(menu, story, _menu_text(story), false);
  }
  gtk_menu_item_set_submenu(_storyItem, menu);
  GList *items = gtk_container_get_children(GTK_CONTAINER(menu));
  gtk_widget_set_sensitive(GTK_WIDGET(_storyItem), items != nullptr);
  g_list_free(items);
}

// The algorithms that accept the selected semiring, each to run the
// selected matrix again; the selected algorithm is not offered.
void _fill_algorithm_menu(void) {
  const MAlgorithm *current = m_algorithms_get_selected();
  const MSemiring *semiring = m_semirings_get_selected();
  const MMatrix *matrix = m_matrices_get_selected();
  GtkWidget *menu = gtk_menu_new();
  bool any = false;
  if (current != nullptr && semiring != nullptr && matrix != nullptr && matrix->name != nullptr) {
    // The final pair is shown again if it is shown now.
    const bool on_final =
        m_computation_get_last() != M_COMPUTATION_NONE && !m_computation_has_next();
    for (guint i = 0; i < m_algorithms_length(); i++) {
      const MAlgorithm *algorithm = m_algorithms_get(i);
      if (algorithm == current || !m_plugins_accepts(algorithm, semiring->id))
        continue;
      _append_story(menu, {"", algorithm->id, semiring->id, matrix->name}, algorithm->name,
                    on_final);
      any = true;
    }
  }
  gtk_menu_item_set_submenu(_algorithmItem, menu);
  gtk_widget_set_sensitive(GTK_WIDGET(_algorithmItem), any);
}

void _refresh_menus(void) {
  if (_storyItem != nullptr)
    _fill_story_menu();
  if (_algorithmItem != nullptr)
    _fill_algorithm_menu();
}

void _on_item_destroyed(GtkWidget *, gpointer) {
  _storyItem = nullptr;
  _algorithmItem = nullptr;
}

} // namespace

std::vector<VStory> v_story_read_file(const char *path, GError **error) {
  return m_story_read_file(path, error);
}

std::vector<VStory> v_story_shipped(void) {
  const char *directory = m_get_application_path();
  if (directory == nullptr)
    return {};
  char *path = g_build_filename(directory, "stories.xml", nullptr);
  std::vector<VStory> stories = v_story_read_file(path, nullptr);
  g_free(path);
  return stories;
}

std::vector<VStory> v_story_recent(void) {
  std::vector<VStory> runs;
  const char *kept = prop_get(PROP_SETTINGS, _recentKey);
  if (kept == nullptr)
    return runs;
  char **parts = g_strsplit(kept, ";", -1);
  for (char **part = parts; *part != nullptr && runs.size() < _recentCount; part++) {
    char **names = g_strsplit(g_strstrip(*part), " ", -1);
    if (g_strv_length(names) == 3 && *names[0] != '\0' && *names[1] != '\0' && *names[2] != '\0')
      runs.push_back({"", names[0], names[1], names[2]});
    g_strfreev(names);
  }
  g_strfreev(parts);
  return runs;
}

std::string v_story_unavailable(const VStory &story) {
  const gint algorithm = _algorithm_index(story.algorithm);
  if (algorithm < 0)
    return _with_texts(_T("the algorithm %1 is not installed"), {story.algorithm});
  if (_loaded_semiring(story.semiring) == nullptr)
    return _with_texts(_T("the semiring %1 is not installed"), {story.semiring});
  const MAlgorithm *chosen = m_algorithms_get(static_cast<guint>(algorithm));
  if (!m_plugins_accepts(chosen, story.semiring.c_str()))
    return _with_texts(_T("%1 does not accept the semiring %2"), {chosen->name, story.semiring});
  const std::string file = story.matrix + "." + story.semiring + ".matrix";
  char *path = g_build_filename(prop_get_matrices_directory(), file.c_str(), nullptr);
  const bool there = g_file_test(path, G_FILE_TEST_IS_REGULAR) != FALSE;
  g_free(path);
  // A matrix of the selected semiring may be new, not yet written.
  bool loaded = false;
  const MSemiring *selected = m_semirings_get_selected();
  if (selected != nullptr && story.semiring == selected->id)
    for (guint i = 0; i < m_matrices_length(); i++)
      if (m_matrices_get(i)->name != nullptr && story.matrix == m_matrices_get(i)->name)
        loaded = true;
  if (!there && !loaded)
    return _with_texts(_T("the matrix %1 is gone"), {story.matrix});
  return "";
}

gboolean v_story_open(const VStory &story, gboolean show_final, GError **error) {
  const std::string reason = v_story_unavailable(story);
  if (!reason.empty()) {
    g_set_error_literal(error, _error_quark(), 1, reason.c_str());
    return FALSE;
  }
  m_algorithms_select(_algorithm_index(story.algorithm));
  gint semiring = -1;
  for (guint i = 0; i < m_semirings_length(); i++)
    if (story.semiring == m_semirings_get(i)->id)
      semiring = static_cast<gint>(i);
  if (semiring < 0) {
    g_set_error_literal(
        error, _error_quark(), 1,
        _with_texts(_T("the semiring %1 is not installed"), {story.semiring}).c_str());
    return FALSE;
  }
  m_semirings_select(semiring);
  gint matrix = -1;
  for (guint i = 0; i < m_matrices_length(); i++)
    if (m_matrices_get(i)->name != nullptr && story.matrix == m_matrices_get(i)->name)
      matrix = static_cast<gint>(i);
  if (matrix < 0) {
    g_set_error_literal(error, _error_quark(), 1,
                        _with_texts(_T("the matrix %1 could not be read"), {story.matrix}).c_str());
    return FALSE;
  }
  m_matrices_select(matrix);
  if (m_computation_can_execute(M_COMPUTATION_ALL_STEPS))
    v_compute(M_COMPUTATION_ALL_STEPS);
  if (show_final)
    v_page(V_PAGE_LAST);
  return TRUE;
}

void v_story_refresh_menus(void) {
  _refresh_menus();
}

void v_story_init_menus(GtkMenuItem *story_item, GtkMenuItem *algorithm_item) {
  _storyItem = story_item;
  _algorithmItem = algorithm_item;
  g_signal_connect(story_item, "destroy", G_CALLBACK(_on_item_destroyed), nullptr);
  _refresh_menus();
  // Kept up to date with every selection and run; a matrix file removed
  // outside the program shows when the menu is built next.
  m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _refresh_menus);
  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _refresh_menus);
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _refresh_menus);
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _on_computation_finished);
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _refresh_menus);
  m_computation_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _refresh_menus);
}

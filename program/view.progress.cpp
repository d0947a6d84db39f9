// The progress dialog of a computation on the worker thread, with its step
// count and its Stop button.
#include "view.progress.h"

#include "model.algorithms.h"
#include "model.explain.h"
#include "prop.h"
#include "view.main.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// How long a run goes on before the dialog shows, and how often it is
// brought up to date then.
constexpr guint _showAfterMilliseconds = 500;
constexpr guint _tickMilliseconds = 200;

// One run of v_progress_run, on its stack frame.
struct Run {
  bool ended = false;
  gboolean computed = FALSE;
  GError *error = nullptr;
  gint64 started = 0; // monotonic, in microseconds
  // The steps the algorithm's description file declares for this matrix, or
  // -1 when it declares none.
  gint64 declared = -1;
  bool cancelled = false;
  GtkWidget *dialog = nullptr;
  GtkWidget *stepLabel = nullptr;
  GtkWidget *timeLabel = nullptr;
  GtkWidget *bar = nullptr;
  guint showSource = 0;
  guint tickSource = 0;
  // The windows made insensitive for the run, each with a reference.
  std::vector<GtkWidget *> disabled;
};

Run *_run = nullptr;

// The translated text with %1, %2, ... replaced by the values in turn.
// The values go in as text, so no translation can act as a format.
std::string _with_values(const char *text, std::initializer_list<std::string> values) {
  std::string result = text;
  int place = 1;
  for (const std::string &value : values) {
    const std::string mark = "%" + std::to_string(place++);
    for (std::size_t at = result.find(mark); at != std::string::npos;
         at = result.find(mark, at + value.size()))
      result.replace(at, mark.size(), value);
  }
  return result;
}

// "0:07", "12:30", "1:02:03".
std::string _duration(gint64 microseconds) {
  const gint64 seconds = microseconds / G_USEC_PER_SEC;
  char *text = seconds >= 3600 ? g_strdup_printf("%" G_GINT64_FORMAT ":%02d:%02d", seconds / 3600,
                                                 static_cast<int>(seconds / 60 % 60),
                                                 static_cast<int>(seconds % 60))
                               : g_strdup_printf("%d:%02d", static_cast<int>(seconds / 60),
                                                 static_cast<int>(seconds % 60));
  std::string duration = text;
  g_free(text);
  return duration;
}

void _on_done(gboolean computed, const GError *error, gpointer data) {
  auto *run = static_cast<Run *>(data);
  run->ended = true;
  run->computed = computed;
  if (error != nullptr)
    run->error = g_error_copy(error);
}

// Marks a window made insensitive for a run as destroyed meanwhile.
const char *const _destroyedKey = "quorlane-destroyed-during-run";
void _on_disabled_destroyed(GtkWidget *window, gpointer) {
  g_object_set_data(G_OBJECT(window), _destroyedKey, GINT_TO_POINTER(1));
}

// Makes every window of the program insensitive, so that no click, key or
// menu reaches a plug-in while the worker uses it.  Popup windows (menus,
// tooltips) are left as they are: they take no input of their own.
void _disable_windows(Run *run) {
  GList *windows = gtk_window_list_toplevels();
  for (GList *item = windows; item != nullptr; item = item->next) {
    GtkWidget *window = GTK_WIDGET(item->data);
    GtkWindowType type = GTK_WINDOW_TOPLEVEL;
    g_object_get(window, "type", &type, nullptr);
    if (type != GTK_WINDOW_TOPLEVEL || !gtk_widget_get_sensitive(window))
      continue;
    g_object_ref(window);
    gtk_widget_set_sensitive(window, FALSE);
    // A window destroyed during the run (the main window closed, and its
    // dialogs with it) is not made sensitive again: a change of state of a
    // destroyed widget reaches the accessibility module's objects, which
    // are gone with it.
    g_signal_connect(window, "destroy", G_CALLBACK(_on_disabled_destroyed), run);
    run->disabled.push_back(window);
  }
  g_list_free(windows);
}

void _enable_windows(Run *run) {
  for (GtkWidget *window : run->disabled) {
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(_on_disabled_destroyed),
                                         run);
    if (!g_object_get_data(G_OBJECT(window), _destroyedKey))
      gtk_widget_set_sensitive(window, TRUE);
    g_object_unref(window);
  }
  run->disabled.clear();
}

void _update_dialog(Run *run) {
  guint64 done = 0, bound = 0;
  m_computation_get_progress(&done, &bound);
  const guint64 step = MIN(done + 1, bound);
  // A declared count that the run has gone beyond was wrong: the bound then
  // is all that is known.
  const bool counted = run->declared > 0 && step <= static_cast<guint64>(run->declared);
  if (!run->cancelled && bound > 0) {
    const std::string text =
        counted ? _with_values(_T("Step %1 of %2"),
                               {std::to_string(step), std::to_string(run->declared)})
                : _with_values(_T("Step %1 of at most %2"),
                               {std::to_string(step), std::to_string(bound)});
    gtk_label_set_text(GTK_LABEL(run->stepLabel), text.c_str());
  }
  const std::string elapsed =
      _with_values(_T("Time so far: %1"), {_duration(g_get_monotonic_time() - run->started)});
  gtk_label_set_text(GTK_LABEL(run->timeLabel), elapsed.c_str());
  if (counted)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(run->bar),
                                  static_cast<double>(done) / static_cast<double>(run->declared));
  else
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(run->bar));
}

// Cancel, the window's close control and Escape all ask the run to stop;
// it stops before its next step.
void _on_response(GtkDialog *dialog, gint, gpointer data) {
  auto *run = static_cast<Run *>(data);
  if (run->cancelled)
    return;
  run->cancelled = true;
  m_computation_cancel();
  gtk_dialog_set_response_sensitive(dialog, GTK_RESPONSE_CANCEL, FALSE);
  gtk_label_set_text(GTK_LABEL(run->stepLabel), _T("Stopping after the current step \u2026"));
}

GtkWidget *_new_label(GtkBox *box) {
  GtkWidget *label = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
  gtk_box_pack_start(box, label, FALSE, FALSE, 6);
  gtk_widget_show(label);
  return label;
}

void _show_dialog(Run *run) {
  GtkWidget *dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), _T("Computing"));
  if (GtkWindow *main = v_get_main_window()) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), main);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  }
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_dialog_add_button(GTK_DIALOG(dialog), _T("Cancel"), GTK_RESPONSE_CANCEL);
  GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GtkWidget *box = gtk_vbox_new(FALSE, 0);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_box_pack_start(GTK_BOX(content), box, TRUE, TRUE, 0);
  run->stepLabel = _new_label(GTK_BOX(box));
  run->bar = gtk_progress_bar_new();
  gtk_widget_set_size_request(run->bar, 300, -1);
  gtk_box_pack_start(GTK_BOX(box), run->bar, FALSE, FALSE, 6);
  gtk_widget_show(run->bar);
  run->timeLabel = _new_label(GTK_BOX(box));
  gtk_widget_show(box);
  g_signal_connect(dialog, "response", G_CALLBACK(_on_response), run);
  // The dialog stays until the run has ended: closing it only cancels.
  g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  run->dialog = dialog;
  _update_dialog(run);
  gtk_widget_show(dialog);
}

gboolean _on_show_time(gpointer data) {
  auto *run = static_cast<Run *>(data);
  run->showSource = 0;
  _show_dialog(run);
  run->tickSource = g_timeout_add(
      _tickMilliseconds,
      [](gpointer data) -> gboolean {
        _update_dialog(static_cast<Run *>(data));
        return G_SOURCE_CONTINUE;
      },
      run);
  return G_SOURCE_REMOVE;
}

void _finish(Run *run) {
  if (run->showSource != 0)
    g_source_remove(run->showSource);
  if (run->tickSource != 0)
    g_source_remove(run->tickSource);
  run->showSource = run->tickSource = 0;
  if (run->dialog != nullptr)
    gtk_widget_destroy(run->dialog);
  run->dialog = nullptr;
  _enable_windows(run);
}

} // namespace

gboolean v_progress_run(MComputation kind, GError **error) {
  g_return_val_if_fail(_run == nullptr, TRUE);
  Run run;
  run.started = g_get_monotonic_time();
  MAlgorithm *algorithm = m_algorithms_get_selected();
  const MMatrix *initial = m_computation_get(0);
  if (algorithm != nullptr && initial != nullptr)
    run.declared = m_steps_for_algorithm(algorithm, initial->size, nullptr);
  if (!m_computation_start(kind, _on_done, &run))
    return TRUE;
  _run = &run;
  if (!run.ended) {
    _disable_windows(&run);
    run.showSource = g_timeout_add(_showAfterMilliseconds, _on_show_time, &run);
    while (!run.ended)
      g_main_context_iteration(nullptr, TRUE);
  }
  _finish(&run);
  _run = nullptr;
  if (run.computed)
    return TRUE;
  g_propagate_error(error, run.error);
  return FALSE;
}

gboolean v_progress_is_running(void) {
  return _run != nullptr;
}

void v_progress_stop(void) {
  m_computation_stop();
}

GtkWidget *v_progress_get_dialog(void) {
  return _run != nullptr ? _run->dialog : nullptr;
}

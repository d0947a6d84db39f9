// The toolkit's start, the main loop and the shut-down of the window.
#include "view.h"

#include "model.computation.h"
#include "model.ending.h"
#include "prop.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.progress.h"
#include "view.utils.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <glib-unix.h>
#include <gtk/gtk.h>

namespace {

// Whether the main loop runs, so that an exit from within it (the toolkit
// ends the process when the display connection is lost) still stores.
bool _running = false;
// Whether the matrices were stored without asking; nothing is asked
// afterwards either.
bool _endedUnattended = false;

// Stores what Quit would store, without asking (see model.ending.h).
void _store_unattended(void) {
  if (_endedUnattended)
    return;
  _endedUnattended = true;
  m_ending_store_unattended();
}

// The toolkit's handler of a lost display connection ends the process with
// exit(); the matrices are stored on the way out.  Only the core is used:
// the display is gone.  A run on the worker is stopped first, since the
// plug-ins serve one thread at a time.
void _on_exit(void) {
  if (!_running)
    return;
  m_computation_stop();
  _store_unattended();
}

// SIGTERM and SIGHUP (the session closes): runs from the main loop, not from
// the signal handler.  A computation is stopped, the matrices are stored,
// and the program ends as after Quit; while a modal dialog runs its own
// loop, the process ends here instead, the core having stored everything.
gboolean _on_ending_signal(gpointer) {
  v_progress_stop();
  _store_unattended();
  _running = false;
  if (gtk_main_level() == 1 && gtk_grab_get_current() == nullptr)
    gtk_main_quit();
  else
    exit(EXIT_SUCCESS);
  return G_SOURCE_CONTINUE;
}

void _install_ending_handlers(void) {
  g_unix_signal_add(SIGTERM, _on_ending_signal, nullptr);
  g_unix_signal_add(SIGHUP, _on_ending_signal, nullptr);
  static bool registered = false;
  if (!registered)
    registered = atexit(_on_exit) == 0;
}

// Tells what an earlier unattended ending kept as copies; once.
gboolean _show_ending_note(gpointer) {
  char *note = m_ending_take_note();
  if (note == nullptr)
    return G_SOURCE_REMOVE;
  std::string message = _T("When the program was last ended without being asked (the session "
                           "closed or the display was lost), these edits could not be written to "
                           "their files and were kept as copies:");
  message += "\n\n";
  message += note;
  g_free(note);
  v_run_message_box(GTK_MESSAGE_WARNING, _T("Edits kept as copies"), message.c_str(),
                    {{_T("OK"), GTK_RESPONSE_ACCEPT}});
  return G_SOURCE_REMOVE;
}

} // namespace

void v_initialize(int argc, char **argv) {
  // GTK may strip its own options; only these local copies change.
  gtk_init(&argc, &argv);
  v_utils_initialize();
  v_init_main_window();
  _endedUnattended = false;
  _install_ending_handlers();
  g_idle_add(_show_ending_note, nullptr);
}

void v_run(void) {
  _running = true;
  gtk_main();
  _running = false;
}

// Widgets are left to the toolkit and to the end of the process.  A
// computation still running is stopped.  The matrices are written here,
// before the core stops, so that a failure can still be shown; after an
// unattended ending they are written already.
void v_clean_up(void) {
  v_progress_stop();
  if (!_endedUnattended)
    v_store_matrices();
}

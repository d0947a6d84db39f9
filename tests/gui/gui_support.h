// Support for tests that run the real window under a virtual display.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace guisupport {

// ---- The window under test ----------------------------------------------

// Starts the view as the program does, on the program directory the test
// has made (see testsupport::Program).
void start_view();

// The same, and ends the test process with status 3 when it still runs
// after a minute: a modal dialog that never shows up, and so is never
// answered, would otherwise leave its loop waiting forever.
void start_view_with_dialog_timeout();

// Destroys the main window from the main loop, which ends the view.
void close_main_window();

// The children of a container, in packing order.
std::vector<GtkWidget *> children(GtkWidget *container);

// Every widget below root (root included) of the given type, depth first.
std::vector<GtkWidget *> find_all(GtkWidget *root, GType type);

// Runs the main loop until action has run once from an idle callback.
void run_in_main_loop(std::function<void()> action);

// The visible top-level window with exactly this title, or none.
GtkWidget *visible_window(const std::string &title);

// Waits (polling from the main loop, nested dialog loops included) until a
// window with the title is visible, then calls action with it once.  Used to
// answer a modal dialog that the code under test is about to run.
void when_shown(const std::string &title, std::function<void(GtkWidget *)> action);

// Answers the dialog with the title with a response as soon as it shows.
void respond_when_shown(const std::string &title, gint response);

// The first button below root whose label (after mnemonic parsing) is text.
GtkWidget *find_button(GtkWidget *root, const std::string &text);

// The first label below root whose text is text.
GtkWidget *find_label(GtkWidget *root, const std::string &text);

// The whole text of a text view.
std::string text_of(GtkTextView *view);

// Processes pending events without blocking.
void drain_events();

// ---- Real input --------------------------------------------------------
// These drive the X server as a mouse and a keyboard do, so that GTK sees
// the events in the order a user causes them (pointer grabs, focus changes,
// selection changes).  The widget must be shown on the screen.

// Processes events for about ms milliseconds, letting the X server deliver
// what the simulated input caused.
void settle(int ms = 80);

// When QUORLANE_SCREENSHOTS names a directory, lets the window draw and
// saves what it shows as NAME.png there, for a person to look at; does
// nothing otherwise.
void save_screenshot(GtkWidget *window, const std::string &name);

// Presses and releases button 1 at (x, y) of the widget's allocation, its
// centre by default.
void click(GtkWidget *widget, int x = -1, int y = -1);

// Presses button 1 over the widget's centre, or releases it there: the two
// halves of a click, for gestures that move in between.
void press(GtkWidget *widget);
void release(GtkWidget *widget);

// Presses and releases the key, with modifiers, while the pointer is over
// the widget; the key goes to the focus widget of the widget's window.
void press_key(GtkWidget *widget, guint keyval, GdkModifierType modifiers = GdkModifierType(0));

// Types the text, one key per character, as press_key does.
void type_text(GtkWidget *widget, const std::string &text);

// Clicks row number row of a tree view, in its first column.
void click_row(GtkWidget *tree_view, int row);

// Moves the pointer to the centre of the widget.
void hover(GtkWidget *widget);

// The text of the tooltip window GTK shows now, or "" when none shows.
std::string shown_tooltip();

// Rests the pointer on the widget and waits up to ms milliseconds for GTK to
// show a tooltip; returns its text, "" when none showed.
std::string tooltip_after_rest(GtkWidget *widget, int ms);

// Points the user's data directory at a directory of the build that exists
// and holds no plug-ins.  The file chooser adds every file it saves to the
// toolkit's list of recent files there; in a directory that does not exist
// that write fails, and the toolkit leaks on its way out of the failure.
// Call it before the window starts.  This function can't fail.
void use_writable_data_directory();

// Runs action with the leak checker of a sanitizer build looking away.  For
// the toolkit's file chooser only: it keeps an allocation of its own past
// the dialog when its background work is cut short, which the fast stack
// walk cannot trace back to the toolkit's library.
template <typename Action> void without_leak_check(Action action) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
  action();
  __lsan_enable();
#else
  action();
#endif
}

} // namespace guisupport

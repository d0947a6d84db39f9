// Support for tests that run the real window under a virtual display.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace guisupport {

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

} // namespace guisupport

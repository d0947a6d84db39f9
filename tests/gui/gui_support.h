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

} // namespace guisupport

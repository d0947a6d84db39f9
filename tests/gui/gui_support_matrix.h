// Support for the tests of the matrix grids and the matrix dialog.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace guisupport {

// The entries of a table, indexed [row][column] by their attachment.
std::vector<std::vector<GtkWidget *>> grid_cells(GtkWidget *table);

// The labels under a grid of the main window, below its table and its
// headers: the caption (0) and the line that says what the step did (1).
GtkWidget *grid_label(GtkWidget *table, int which);

// The tooltip text of a widget, "" when it has none.
std::string tooltip_of(GtkWidget *widget);

// The tooltip a widget shows: its text ("" when it has none), the width in
// pixels that its label asks for or draws its text in, whichever is wider,
// and the lines it draws.
struct TooltipShown {
  std::string text;
  int width = 0;
  int lines = 0;
};
TooltipShown tooltip_shown(GtkWidget *widget);

// Whether the widget's normal-state base colour is overridden, and with
// which colour.
bool has_base_color(GtkWidget *widget);
GdkColor base_color(GtkWidget *widget);
bool same_color(const GdkColor &a, const GdkColor &b);

// Gives the widget the keyboard focus and takes it away again, as when the
// user moves on to another widget.
void pass_focus_through(GtkWidget *widget);

// The text of an entry.
std::string entry_text(GtkWidget *entry);

// While it lives, answers every window with the title (a dialog) with the
// response as soon as it shows, and records the texts of message dialogs.
class DialogAnswerer {
public:
  DialogAnswerer(std::string title, gint response);
  ~DialogAnswerer();
  DialogAnswerer(const DialogAnswerer &) = delete;
  DialogAnswerer &operator=(const DialogAnswerer &) = delete;

  int count() const { return static_cast<int>(messages_.size()); }
  const std::vector<std::string> &messages() const { return messages_; }

private:
  static gboolean poll(gpointer self);
  std::string title_;
  gint response_;
  guint source_;
  std::vector<std::string> messages_;
};

} // namespace guisupport

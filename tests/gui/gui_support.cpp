#include "gui_support.h"

namespace guisupport {

std::vector<GtkWidget *> children(GtkWidget *container) {
  std::vector<GtkWidget *> result;
  if (!GTK_IS_CONTAINER(container))
    return result;
  GList *list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList *l = list; l != nullptr; l = l->next)
    result.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return result;
}

std::vector<GtkWidget *> find_all(GtkWidget *root, GType type) {
  std::vector<GtkWidget *> found;
  std::vector<GtkWidget *> pending{root};
  while (!pending.empty()) {
    GtkWidget *widget = pending.back();
    pending.pop_back();
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
      found.push_back(widget);
    std::vector<GtkWidget *> inner = children(widget);
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
  return found;
}

void run_in_main_loop(std::function<void()> action) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto *f = static_cast<std::function<void()> *>(data);
        (*f)();
        gtk_main_quit();
        return FALSE;
      },
      &action);
  gtk_main();
}

GtkWidget *visible_window(const std::string &title) {
  GtkWidget *found = nullptr;
  GList *windows = gtk_window_list_toplevels();
  for (GList *l = windows; l != nullptr; l = l->next) {
    GtkWindow *window = GTK_WINDOW(l->data);
    const char *t = gtk_window_get_title(window);
    if (t != nullptr && title == t && gtk_widget_get_visible(GTK_WIDGET(window)))
      found = GTK_WIDGET(window);
  }
  g_list_free(windows);
  return found;
}

namespace {

struct Pending {
  std::string title;
  std::function<void(GtkWidget *)> action;
  int tries = 0;
};

gboolean _poll(gpointer data) {
  auto *pending = static_cast<Pending *>(data);
  if (GtkWidget *window = visible_window(pending->title)) {
    pending->action(window);
    delete pending;
    return FALSE;
  }
  if (++pending->tries > 1000) { // ten seconds: give up, the test fails
    delete pending;
    return FALSE;
  }
  return TRUE;
}

} // namespace

void when_shown(const std::string &title, std::function<void(GtkWidget *)> action) {
  g_timeout_add(10, _poll, new Pending{title, std::move(action)});
}

void respond_when_shown(const std::string &title, gint response) {
  when_shown(title, [response](GtkWidget *w) { gtk_dialog_response(GTK_DIALOG(w), response); });
}

GtkWidget *find_button(GtkWidget *root, const std::string &text) {
  for (GtkWidget *w : find_all(root, GTK_TYPE_BUTTON)) {
    const char *label = gtk_button_get_label(GTK_BUTTON(w));
    if (label != nullptr) {
      std::string plain;
      for (const char *c = label; *c != '\0'; c++)
        if (*c != '_' || gtk_button_get_use_underline(GTK_BUTTON(w)) == FALSE)
          plain += *c;
      if (plain == text || label == text)
        return w;
    }
  }
  return nullptr;
}

GtkWidget *find_label(GtkWidget *root, const std::string &text) {
  for (GtkWidget *w : find_all(root, GTK_TYPE_LABEL))
    if (text == gtk_label_get_text(GTK_LABEL(w)))
      return w;
  return nullptr;
}

std::string text_of(GtkTextView *view) {
  GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  char *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

void drain_events() {
  while (gtk_events_pending())
    gtk_main_iteration_do(FALSE);
}

} // namespace guisupport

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

} // namespace guisupport

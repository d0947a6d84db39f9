// The window as a screen reader meets it: through the desktop's
// accessibility bus (AT-SPI), from another process.  The window runs in a
// child process with the toolkit's accessibility module and its bridge to
// the bus; the test, on a session bus of its own, walks the window's tree,
// reads the grids as tables, drives the window with key presses that the
// bus's registry makes (through the X server, as a keyboard does), and
// listens for what the status line says.
#include "gui_support.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#if defined(QUORLANE_HAVE_ATSPI)
#include <atspi/atspi.h>
#endif

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::Program;

namespace {

#if defined(QUORLANE_HAVE_ATSPI)

// A session bus of the test's own, started with dbus-daemon and ended with
// the test.  The accessibility bus is started on it on demand.
class SessionBus {
public:
  SessionBus() {
    gchar *out = nullptr;
    gint status = 0;
    const char *argv[] = {"dbus-daemon",       "--session",     "--fork",
                          "--print-address=1", "--print-pid=1", nullptr};
    if (!g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                      nullptr, &out, nullptr, &status, nullptr))
      return;
    gchar **lines = g_strsplit(out, "\n", 3);
    if (lines[0] != nullptr && lines[1] != nullptr) {
      g_setenv("DBUS_SESSION_BUS_ADDRESS", lines[0], TRUE);
      pid_ = static_cast<pid_t>(g_ascii_strtoll(lines[1], nullptr, 10));
    }
    g_strfreev(lines);
    g_free(out);
  }
  ~SessionBus() {
    if (pid_ > 0)
      kill(pid_, SIGTERM);
  }
  SessionBus(const SessionBus &) = delete;
  SessionBus &operator=(const SessionBus &) = delete;
  bool started() const { return pid_ > 0; }

private:
  pid_t pid_ = 0;
};

// Runs the main context until done() holds or about ms milliseconds have
// passed; returns done().
bool wait_for(const std::function<bool()> &done, int ms = 10000) {
  for (int waited = 0; waited < ms && !done(); waited += 20) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(20000);
  }
  return done();
}

std::string name_of(AtspiAccessible *accessible) {
  gchar *name = atspi_accessible_get_name(accessible, nullptr);
  std::string result = name != nullptr ? name : "";
  g_free(name);
  return result;
}

AtspiRole role_of(AtspiAccessible *accessible) {
  return atspi_accessible_get_role(accessible, nullptr);
}

// Every object below root, root included, depth first, each with a
// reference the caller drops.
void walk(AtspiAccessible *root, std::vector<AtspiAccessible *> &found) {
  found.push_back(ATSPI_ACCESSIBLE(g_object_ref(root)));
  // A table's cells are reached through the table itself.
  if (role_of(root) == ATSPI_ROLE_TABLE)
    return;
  const gint n = atspi_accessible_get_child_count(root, nullptr);
  for (gint k = 0; k < n; k++) {
    AtspiAccessible *child = atspi_accessible_get_child_at_index(root, k, nullptr);
    if (child == nullptr)
      continue;
    walk(child, found);
    g_object_unref(child);
  }
}

bool has_state(AtspiAccessible *accessible, AtspiStateType state) {
  AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
  const bool has = states != nullptr && atspi_state_set_contains(states, state);
  if (states != nullptr)
    g_object_unref(states);
  return has;
}

// The application the bus knows by name, or none; with a reference.
AtspiAccessible *application(const std::string &name) {
  AtspiAccessible *desktop = atspi_get_desktop(0);
  AtspiAccessible *found = nullptr;
  const gint n = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint k = 0; k < n && found == nullptr; k++) {
    AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, k, nullptr);
    if (app != nullptr && name_of(app) == name)
      found = ATSPI_ACCESSIBLE(g_object_ref(app));
    if (app != nullptr)
      g_object_unref(app);
  }
  g_object_unref(desktop);
  return found;
}

void press(guint keyval) {
  atspi_generate_keyboard_event(keyval, nullptr, ATSPI_KEY_SYM, nullptr);
  g_usleep(60000);
}

// Whether one of the application's windows is a dialog on the screen.
bool dialog_shown(AtspiAccessible *app) {
  bool shown = false;
  const gint n = atspi_accessible_get_child_count(app, nullptr);
  for (gint k = 0; k < n; k++) {
    AtspiAccessible *window = atspi_accessible_get_child_at_index(app, k, nullptr);
    if (window == nullptr)
      continue;
    shown =
        shown || (role_of(window) == ATSPI_ROLE_DIALOG && has_state(window, ATSPI_STATE_SHOWING));
    g_object_unref(window);
  }
  return shown;
}

// What the status line said, in order, as the bus delivered it.
std::vector<std::string> said;

void on_status_event(const AtspiEvent *event) {
  if (role_of(event->source) == ATSPI_ROLE_STATUS_BAR) {
    const std::string now = name_of(event->source);
    if (!now.empty() && (said.empty() || said.back() != now))
      said.push_back(now);
  }
}

// The window, in a child process, as it starts: nothing selected.  Shown
// until the test ends it.
pid_t start_window(void) {
  const pid_t child = fork();
  if (child != 0)
    return child;
  g_setenv("GTK_MODULES", "gail:atk-bridge", TRUE);
  g_unsetenv("NO_AT_BRIDGE");
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
  gtk_window_present(v_get_main_window());
  gtk_main();
  _exit(0);
}

TEST(AccessBus, AScreenReaderReadsTheGridsAndFollowsAKeyboardUserToAnExplainedCell) {
#if defined(__SANITIZE_ADDRESS__)
  // The accessibility module and the bus's libraries are built without
  // frame pointers: the leak checker sees their one-time allocations with
  // no library in the stack and cannot tell them from ours.
  GTEST_SKIP() << "not under the address sanitizer's leak checker";
#endif
  SessionBus bus;
  ASSERT_TRUE(bus.started()) << "dbus-daemon could not start a session bus";
  Program program(10, {"frimmel"}, {"kelvor"});
  std::string named =
      testsupport::read_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix");
  const std::string start = "<matrix size=\"5\">";
  named.insert(named.find(start) + start.size(),
               "<names><name>Aston</name><name>Brook</name><name>Crewe</name>"
               "<name>Dale</name><name/></names>");
  program.dir.write("matrices/Named.frimmel.matrix", named);
  const pid_t window = start_window();
  ASSERT_GT(window, 0);

  ASSERT_EQ(atspi_init(), 0);
  AtspiAccessible *app = nullptr;
  ASSERT_TRUE(wait_for([&] { return (app = application("quorlane")) != nullptr; }, 30000))
      << "the window never showed up on the accessibility bus";
  AtspiEventListener *listener = atspi_event_listener_new_simple(on_status_event, nullptr);
  atspi_event_listener_register(listener, "object:property-change:accessible-name", nullptr);
  atspi_event_listener_register(listener, "object:text-changed", nullptr);

  // The tree as a reader walks it: two tables, the grids.
  std::vector<AtspiAccessible *> all;
  wait_for([&] {
    for (AtspiAccessible *object : all)
      g_object_unref(object);
    all.clear();
    walk(app, all);
    int tables = 0;
    for (AtspiAccessible *object : all)
      tables += role_of(object) == ATSPI_ROLE_TABLE ? 1 : 0;
    return tables == 2;
  });
  std::vector<AtspiAccessible *> tables;
  std::map<std::string, AtspiAccessible *> buttons;
  for (AtspiAccessible *object : all) {
    if (role_of(object) == ATSPI_ROLE_TABLE)
      tables.push_back(object);
    if (role_of(object) == ATSPI_ROLE_PUSH_BUTTON)
      buttons[name_of(object)] = object;
  }
  ASSERT_EQ(tables.size(), 2u);
  for (const char *name : {"Select algorithm ...", "Select semiring ...",
                           "Select initial matrix ...", "Compute all steps"})
    ASSERT_EQ(buttons.count(name), 1u) << name;

  // By keys alone: Tab to each selection button, Enter opens its dialog,
  // Enter takes the first row of its list; then Tab to "Compute all
  // steps", Enter, Tab to the right grid, arrows to (1,4), Enter for its
  // explanation, Page Down thrice.
  GdkRectangle frame = {0, 0, 0, 0};
  AtspiComponent *component = atspi_accessible_get_component_iface(all.at(1));
  if (component != nullptr) {
    AtspiRect *box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    frame = {box->x, box->y, box->width, box->height};
    g_free(box);
    g_object_unref(component);
  }
  // Without a window manager the keyboard follows the pointer.
  atspi_generate_mouse_event(frame.x + frame.width / 2, frame.y + 5, "abs", nullptr);
  for (const char *name :
       {"Select algorithm ...", "Select semiring ...", "Select initial matrix ..."}) {
    AtspiAccessible *button = buttons[name];
    for (int k = 0; k < 60 && !has_state(button, ATSPI_STATE_FOCUSED); k++)
      press(GDK_Tab);
    ASSERT_TRUE(has_state(button, ATSPI_STATE_FOCUSED)) << name;
    press(GDK_Return);
    ASSERT_TRUE(wait_for([&] { return dialog_shown(app); })) << name;
    press(GDK_Return);
    ASSERT_TRUE(wait_for([&] { return !dialog_shown(app); })) << name;
  }
  AtspiAccessible *compute = buttons["Compute all steps"];
  AtspiTable *initial = atspi_accessible_get_table_iface(tables[0]);
  ASSERT_NE(initial, nullptr);
  ASSERT_TRUE(wait_for([&] { return atspi_table_get_n_rows(initial, nullptr) == 5; }));
  AtspiAccessible *header = atspi_table_get_row_header(initial, 0, nullptr);
  EXPECT_EQ(name_of(header), "1 Aston");
  g_object_unref(header);
  AtspiAccessible *cell = atspi_table_get_accessible_at(initial, 0, 3, nullptr);
  EXPECT_EQ(name_of(cell), "Row 1 Aston, column 4 Dale: -oo");
  g_object_unref(cell);

  for (int k = 0; k < 60 && !has_state(compute, ATSPI_STATE_FOCUSED); k++)
    press(GDK_Tab);
  ASSERT_TRUE(has_state(compute, ATSPI_STATE_FOCUSED));
  press(GDK_Return);
  AtspiTable *steps = atspi_accessible_get_table_iface(tables[1]);
  AtspiAccessible *first = atspi_table_get_accessible_at(steps, 0, 0, nullptr);
  // Computed, the first step's cell has its value.
  ASSERT_TRUE(wait_for([&] { return name_of(first) == "Row 1 Aston, column 1 Aston: 0"; }))
      << name_of(first);
  for (int k = 0; k < 60 && !has_state(first, ATSPI_STATE_FOCUSED); k++)
    press(GDK_Tab);
  EXPECT_TRUE(has_state(first, ATSPI_STATE_FOCUSED));
  g_object_unref(first);
  for (guint key : {GDK_Right, GDK_Right, GDK_Right})
    press(key);
  AtspiAccessible *chosen = atspi_table_get_accessible_at(steps, 0, 3, nullptr);
  EXPECT_TRUE(wait_for([&] { return has_state(chosen, ATSPI_STATE_FOCUSED); }));
  press(GDK_Return);
  EXPECT_TRUE(wait_for([&] {
    return !said.empty() && said.back().find("(1,4)") != std::string::npos;
  })) << (said.empty() ? "nothing said" : said.back());
  for (int k = 0; k < 3; k++)
    press(GDK_Page_Down);
  EXPECT_TRUE(wait_for([&] {
    return !said.empty() && said.back().find("pivot 3") != std::string::npos &&
           said.back().find("= 20") != std::string::npos;
  })) << (said.empty() ? "nothing said" : said.back());
  EXPECT_EQ(name_of(chosen), "Row 1 Aston, column 4 Dale: 20 (changed)");
  g_object_unref(chosen);
  g_object_unref(steps);
  g_object_unref(initial);

  atspi_event_listener_deregister(listener, "object:property-change:accessible-name", nullptr);
  atspi_event_listener_deregister(listener, "object:text-changed", nullptr);
  g_object_unref(listener);
  for (AtspiAccessible *object : all)
    g_object_unref(object);
  g_object_unref(app);
  kill(window, SIGTERM);
  int status = 0;
  waitpid(window, &status, 0);
  atspi_exit();
}

#else

TEST(AccessBus, AScreenReaderReadsTheGridsAndFollowsAKeyboardUserToAnExplainedCell) {
  GTEST_SKIP() << "built without libatspi (tools/setup.sh installs it)";
}

#endif

} // namespace

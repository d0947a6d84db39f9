// The user's settings file is the user's: the window changes the value of
// its own item and keeps every other byte (comments, items without a key,
// elements it does not know).
#include "gui_support.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.zoom.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

using testsupport::Program;
using testsupport::read_file;
using testsupport::TempDir;

namespace {

struct SettingsCase {
  const char *what;
  std::string before; // the file when the program starts
  std::string zoomed; // after Ctrl+plus
  std::string normal; // after Ctrl+0 then
};

const std::string _head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!-- mine: <item key=\"zoom\">9</item> stays a comment -->\n"
                          "<settings>\n"
                          "  <!-- larger for the projector -->\n";
const std::string _tail = "  <item>no key at all</item>\n"
                          "  <item key='note'>a &amp; b</item>\n"
                          "  <options mode=\"x\"><item key=\"zoom\">inner</item></options>\n"
                          "</settings>\n";

class SettingsKept : public testing::TestWithParam<SettingsCase> {
protected:
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::close_main_window();
  }
  // The user's configuration directory, made before the program, which
  // reads the settings.
  struct Config {
    Config() { g_setenv("XDG_CONFIG_HOME", dir.path().c_str(), TRUE); }
    TempDir dir;
  } config;
  std::string settings = config.dir.write("quorlane/settings.xml", GetParam().before);
  Program program{
      2, {"boolean"}, {"fixture"}, "<item key=\"user_settings\">quorlane/settings.xml</item>"};
};

TEST_P(SettingsKept, TheZoomKeysChangeOnlyTheZoomItem) {
  guisupport::start_view();
  GtkWidget *window = GTK_WIDGET(v_get_main_window());
  guisupport::settle();
  guisupport::press_key(window, GDK_plus, GDK_CONTROL_MASK);
  ASSERT_DOUBLE_EQ(v_zoom_get(), 1.25);
  EXPECT_EQ(read_file(settings), GetParam().zoomed);
  guisupport::press_key(window, GDK_0, GDK_CONTROL_MASK);
  ASSERT_DOUBLE_EQ(v_zoom_get(), 1.0);
  EXPECT_EQ(read_file(settings), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsKept,
    testing::Values(
        // The item is there: only its value changes, and back.
        SettingsCase{"item_there", _head + "  <item key=\"zoom\">1.00</item>\n" + _tail,
                     _head + "  <item key=\"zoom\">1.25</item>\n" + _tail,
                     _head + "  <item key=\"zoom\">1.00</item>\n" + _tail},
        // An empty item of the key takes the value.
        SettingsCase{"empty_item", _head + "  <item key=\"zoom\"/>\n" + _tail,
                     _head + "  <item key=\"zoom\">1.25</item>\n" + _tail,
                     _head + "  <item key=\"zoom\">1.00</item>\n" + _tail},
        // No item yet: one is added before the end of the settings.
        SettingsCase{"item_added", _head + _tail,
                     _head + _tail.substr(0, _tail.size() - 12) +
                         "  <item key=\"zoom\">1.25</item>\n</settings>\n",
                     _head + _tail.substr(0, _tail.size() - 12) +
                         "  <item key=\"zoom\">1.00</item>\n</settings>\n"}),
    [](const testing::TestParamInfo<SettingsCase> &info) { return info.param.what; });

} // namespace

// The main window in each shipped language, after a computed run: no text
// may be cut off, since the window has a fixed size.  With
// QUORLANE_SCREENSHOT_DIR set, each test also saves a screenshot of the
// window there (window-LANGUAGE.png), as used in the README and the
// AppStream metainfo.
#include "gui_support.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.h"
#include "model.matrices.h"
#include "prop.h"
#include "support.h"
#include "view.h"
#include "view.main.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

void save_screenshot(GtkWidget *window, const std::string &language) {
  const char *dir = g_getenv("QUORLANE_SCREENSHOT_DIR");
  if (dir == nullptr)
    return;
  GdkPixbuf *shot =
      gdk_pixbuf_get_from_drawable(nullptr, window->window, nullptr, 0, 0, 0, 0,
                                   window->allocation.width, window->allocation.height);
  ASSERT_NE(shot, nullptr);
  std::string path = std::string(dir) + "/window-" + language + ".png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
  g_object_unref(shot);
}

class WindowLanguage : public testing::TestWithParam<const char *> {};

TEST_P(WindowLanguage, NoTextIsCutOffAfterAComputedRun) {
  const std::string language = GetParam();
  testsupport::Program program(10, {"boolean", "probability", "capacity", "frimmel"}, {"kelvor"});
  // Restart the settings with the language file and the example matrix in
  // the program directory.
  program.stop();
  namespace fs = std::filesystem;
  if (language != "en") {
    program.dir.mkdir("lang");
    fs::copy_file(std::string(QUORLANE_SOURCE_DIR) + "/lang/" + language + ".xml",
                  program.dir.file("lang/" + language + ".xml"));
    prop_set_override("language_file", ("lang/" + language + ".xml").c_str());
  }
  fs::copy_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix",
                program.matrices() + "/Roads.frimmel.matrix");
  m_initialize(program.dir.file("quorlane").c_str());
  prop_initialize();

  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  ASSERT_EQ(m_matrices_length(), 1u);
  m_matrices_select(0);
  GtkWidget *window = GTK_WIDGET(v_get_main_window());
  GtkWidget *compute = guisupport::find_button(window, _T("Compute all steps"));
  ASSERT_NE(compute, nullptr);
  gtk_button_clicked(GTK_BUTTON(compute));
  m_computation_select_next(); // a pair of steps with changed cells
  guisupport::drain_events();
  while (gtk_events_pending())
    gtk_main_iteration();

  int labels = 0;
  for (GtkWidget *label : guisupport::find_all(window, GTK_TYPE_LABEL)) {
    if (!gtk_widget_get_mapped(label))
      continue;
    labels++;
    GtkRequisition wanted;
    gtk_widget_size_request(label, &wanted);
    const char *text = gtk_label_get_text(GTK_LABEL(label));
    EXPECT_GE(label->allocation.width, wanted.width) << text;
    EXPECT_GE(label->allocation.height, wanted.height) << text;
  }
  EXPECT_GT(labels, 10);
  save_screenshot(window, language);

  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  v_clean_up();
  m_clean_up();
  prop_clean_up();
}

INSTANTIATE_TEST_SUITE_P(Translations, WindowLanguage, testing::Values("en", "de"));

} // namespace

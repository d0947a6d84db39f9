// The program entry: starts the core, the settings and the view in this
// order and stops them in the fixed order after the main loop.
#include "model.h"
#include "model.plugin_texts.h"
#include "prop.h"
#include "view.h"

int main(int argc, char **argv) {
  m_initialize(argv[0]);
  prop_initialize();
  // The plug-ins' texts in the language the settings chose, where they
  // have it.
  m_plugin_texts_use_language(prop_get_language());
  v_initialize(argc, argv);
  v_run();
  v_clean_up();
  m_clean_up();
  prop_clean_up();
  return 0;
}

// The program entry: starts the core, the settings and the view in this
// order and stops them in the fixed order after the main loop.
#include "model.h"
#include "prop.h"
#include "view.h"

int main(int argc, char **argv) {
  m_initialize(argv[0]);
  prop_initialize();
  v_initialize(argc, argv);
  v_run();
  v_clean_up();
  m_clean_up();
  prop_clean_up();
  return 0;
}

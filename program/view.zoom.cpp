// The window's zoom steps for presenting, applied to the grids and the graph
// window and kept in the user's settings.
#include "view.zoom.h"

#include "prop.h"
#include "view.graph.h"
#include "view.matrix.h"

#include <glib.h>

#include <cmath>

namespace {

constexpr double _steps[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
constexpr int _stepCount = G_N_ELEMENTS(_steps);
const char *const _settingKey = "zoom";

int _step = 0;

void _apply(void) {
  v_matrix_set_zoom(_steps[_step]);
  v_graph_set_scale(_steps[_step]);
}

// The step nearest to the zoom a text names; the normal size for a text
// that names no number.
int _nearest_step(const char *text) {
  if (text == nullptr)
    return 0;
  char *end = nullptr;
  const double zoom = g_ascii_strtod(text, &end);
  if (end == text || !std::isfinite(zoom))
    return 0;
  int nearest = 0;
  for (int k = 1; k < _stepCount; k++)
    if (std::fabs(_steps[k] - zoom) < std::fabs(_steps[nearest] - zoom))
      nearest = k;
  return nearest;
}

void _change_to(int step) {
  step = CLAMP(step, 0, _stepCount - 1);
  if (step == _step)
    return;
  _step = step;
  _apply();
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(text, sizeof text, "%.2f", _steps[_step]);
  GError *error = nullptr;
  if (!prop_set_user_setting(_settingKey, text, &error)) {
    g_printerr("quorlane: the zoom could not be kept in the settings: %s\n", error->message);
    g_error_free(error);
  }
}

} // namespace

double v_zoom_get(void) {
  return _steps[_step];
}

void v_zoom_in(void) {
  _change_to(_step + 1);
}

void v_zoom_out(void) {
  _change_to(_step - 1);
}

void v_zoom_reset(void) {
  _change_to(0);
}

void v_zoom_restore(void) {
  _step = _nearest_step(prop_get(PROP_SETTINGS, _settingKey));
  _apply();
}

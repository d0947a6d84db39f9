// The black-or-white rule for text on a coloured background.
#include "model.contrast.h"

#include <cmath>

namespace {

// The linear light of one sRGB part.
double _linear(double part) {
  return part <= 0.04045 ? part / 12.92 : std::pow((part + 0.055) / 1.055, 2.4);
}

} // namespace

bool m_contrast_white_text_on(double red, double green, double blue) {
  const double luminance = 0.2126 * _linear(red) + 0.7152 * _linear(green) + 0.0722 * _linear(blue);
  // Contrast ratios (lighter + 0.05) / (darker + 0.05) of white (luminance
  // 1) and of black (0) on the colour.
  return 1.05 / (luminance + 0.05) > (luminance + 0.05) / 0.05;
}

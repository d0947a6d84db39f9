// Which text colour reads on a background colour.  The grids, the drawings
// and the pages mark a change with the user's highlight colour and write
// text on it; this one rule decides whether that text is black or white.
#pragma once

// Whether text on the colour red, green, blue (each from 0 to 1, sRGB) is
// drawn white rather than black: the one of the two with the higher
// contrast ratio, by relative luminance as the web's accessibility
// guidelines define both.  The better of the two is always at least 4.58:1,
// so the text keeps the 4.5:1 those guidelines ask of normal text.  This
// function can't fail.
bool m_contrast_white_text_on(double red, double green, double blue);

#pragma once

#include <string>
#include <string_view>
#include <vector>

// The widths of the data map picture's texts, measured without a font at hand, so that the
// core lays out labels, legend and findings the same way for the window and for a saved SVG.
// Used by the picture's layout; the window tests hold the widths against the real font.
namespace kt {

/// The width in pixels of a UTF-8 text at a font size in pixels, in the picture's sans-serif
/// face: an upper bound for DejaVu Sans and Verdana, the faces a viewer finds for it. A
/// character outside ASCII counts as wide as a square.
double text_width(std::string_view text, double size, bool bold = false);

/// `text` when it fits in `width`, else its longest start that fits with an ellipsis after it;
/// empty when not even one character and the ellipsis fit.
std::string fit_text(std::string_view text, double width, double size, bool bold = false);

/// The text in lines no wider than `width`, broken at blanks; a word wider than a line is
/// broken where it must be. Never empty for a non-empty text.
std::vector<std::string> wrap_text(std::string_view text, double width, double size, bool bold = false);

} // namespace kt

#pragma once

#include "report/print_blocks.h"
#include "report/print_text.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <atomic>
#include <functional>
#include <vector>

// The report's blocks laid out on A4 pages for print, in points: tables over the text width with
// their header on every page and no row split, a heading kept with what follows, no word broken
// that its column can hold, the data map at a legible size. report_print.cpp paints the pages.
namespace kt {

/// The page, in points: A4 with the margins of the HTML page's print style.
namespace print_page {
inline constexpr double Width = 595.276; // 210 mm
inline constexpr double Height = 841.89; // 297 mm
inline constexpr double Left = 42.52;    // 15 mm
inline constexpr double Top = 51.02;     // 18 mm
inline constexpr double Bottom = 56.69;  // 20 mm
inline constexpr double Body_Width = Width - 2 * Left;
inline constexpr double Body_Bottom = Height - Bottom;
/// Points per pixel of the data map's picture: its texts print as large as a screen of 96 dpi
/// shows them (the smallest, of 10 pixels, at 7.5 pt).
inline constexpr double Picture_Scale = 0.75;
} // namespace print_page

struct PlacedText {
    QPointF at; ///< the start of the baseline
    QString text;
    int font;
    QColor colour;
};
struct PlacedRect {
    QRectF rect;
    QColor fill;
};
struct PlacedLine {
    QLineF line;
    QColor colour;
    double width;
};
/// A part of the picture: `source` in the picture's pixels drawn into `target`.
struct PlacedPicture {
    QRectF target;
    QRectF source;
};

struct PrintPage {
    std::vector<PlacedRect> rects;
    std::vector<PlacedLine> lines; ///< over the rects
    std::vector<PlacedText> texts; ///< over the lines
    std::vector<PlacedPicture> pictures;
};

/// The data map's picture as the layout sees it.
struct PrintPicture {
    QSizeF size;              ///< in pixels; empty for none
    std::vector<double> cuts; ///< heights (pixels) where a picture taller than a page is best cut
};

/// Where the layout stands: `done` of `total` steps (a step is a block or a table row).
using LayoutProgress = std::function<void(int done, int total)>;

/// Lays the blocks out on pages; the picture stands where the blocks have it, in parts where it
/// is larger than a page. Gives no pages when `cancel` was set.
std::vector<PrintPage> lay_out_pages(const std::vector<PrintBlock>& blocks, const PrintPicture& picture,
                                     PrintFonts& fonts, const std::atomic<bool>& cancel,
                                     const LayoutProgress& progress);

} // namespace kt

#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <vector>

class QPaintDevice;

// The texts of the printed report: its fonts measured on the device they are painted on, and
// the lines a text breaks into, between words and inside a word only where it must.
// print_layout.cpp lays out the pages with them; report_print.cpp paints with the same fonts.
namespace kt {

/// The fonts of the report on the device it is painted on, with their measures in points.
class PrintFonts {
public:
    explicit PrintFonts(QPaintDevice* device);

    /// The font of that size (points) and kind, made on first use.
    int id(double size, bool bold = false, bool mono = false);
    const QFont& font(int id) const { return fonts_[static_cast<std::size_t>(id)].font; }
    double width(int id, const QString& text);
    double ascent(int id) const { return fonts_[static_cast<std::size_t>(id)].ascent; }
    /// From one baseline to the next.
    double line(int id) const { return fonts_[static_cast<std::size_t>(id)].line; }

private:
    struct Entry {
        double size;
        bool bold, mono;
        QFont font;
        double ascent, line;
        QHash<QString, double> widths;
    };
    QPaintDevice* device_;
    double points_per_unit_;
    std::vector<Entry> fonts_;
};

/// The lines of `text` (words at single spaces) within `width` points in font `font`: lines
/// break between words; a word wider than the line breaks after a "/", "_", "." or the like
/// and, where it has none, between characters.
std::vector<QString> wrap_words(const QString& text, int font, double width, PrintFonts& fonts);

} // namespace kt

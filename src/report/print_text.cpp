/*
 * Measures report text in points and breaks it into lines that fit a width. PrintFonts holds one
 * entry for each size, bold and mono combination, made the first time id() asks for it, and keeps
 * every width it has measured for that font. wrap_words fills lines word by word with those widths
 * and hands any word wider than the whole line to break_word, whose last piece stays open so the
 * next words can join it. A font id must come from id() on the same PrintFonts before width,
 * ascent or line take it.
 */
#include "report/print_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QStringList>

namespace kt {

namespace {

// After these a word too long for its line may break: the parts of a path, a name or a list.
bool break_after(QChar c) {
    return c == u'/' || c == u'_' || c == u'.' || c == u'-' || c == u',' || c == u':' || c == u';' ||
           c == u'=' || c == u'&' || c == u'?' || c == u')' || c == u']' || c == u'}';
}

// The pieces of a word wider than `width`: cut after the last break character that fits, or
// where none fits, after the last character that does.
std::vector<QString> break_word(const QString& word, int font, double width, PrintFonts& fonts) {
    // Each piece takes at least one character, so the loop always moves on, even when a single
    // character is wider than the line.
    std::vector<QString> pieces;
    qsizetype start = 0;
    while (start < word.size()) {
        double w = 0;
        qsizetype end = start, soft = -1;
        while (end < word.size()) {
            // A surrogate pair is measured and kept as one step, so a character outside the basic
            // plane is never split between two pieces.
            const qsizetype step = word[end].isHighSurrogate() && end + 1 < word.size() ? 2 : 1;
            const double cw = fonts.width(font, word.mid(end, step));
            // The end > start test lets the first character of a piece in even when it alone is
            // too wide; without it the piece would be empty and start would never advance.
            if (w + cw > width && end > start)
                break;
            w += cw;
            end += step;
            // A break character counts only when more of the word follows it; one at the very end
            // of the word gives no cut point.
            if (break_after(word[end - 1]) && end < word.size())
                soft = end;
        }
        // For "ab/cdef" where only "ab/cd" fits, end stops at 5 and soft is 3, so the piece is
        // "ab/" and "cdef" starts the next one; with no break character the cut stays after the
        // last character that fits.
        if (end < word.size() && soft > start)
            end = soft;
        pieces.push_back(word.mid(start, end - start));
        start = end;
    }
    return pieces;
}

} // namespace

PrintFonts::PrintFonts(QPaintDevice* device)
    : device_(device), points_per_unit_(72.0 / static_cast<double>(device->logicalDpiY())) {}

int PrintFonts::id(double size, bool bold, bool mono) {
    // The sizes are compared exactly, so the same size must be passed as the same double to get
    // the same id back.
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].size == size && fonts_[i].bold == bold && fonts_[i].mono == mono)
            return static_cast<int>(i);
    QFont font;
    font.setFamilies(mono ? QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                        QStringLiteral("Consolas"), QStringLiteral("Courier New")}
                          : QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                        QStringLiteral("Arial")});
    // No ligatures: "fi" stays two letters in the PDF's text, so that searching and copying find
    // "fill" and "files" as they are written.
    font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif, QFont::PreferNoShaping);
    font.setPointSizeF(size);
    font.setBold(bold);
    // Measured on the paint device, so the ascent and line spacing match what painting on it
    // gives.
    const QFontMetricsF metrics(font, device_);
    fonts_.push_back({size,
                      bold,
                      mono,
                      font,
                      metrics.ascent() * points_per_unit_,
                      metrics.lineSpacing() * points_per_unit_,
                      {}});
    return static_cast<int>(fonts_.size() - 1);
}

double PrintFonts::width(int id, const QString& text) {
    Entry& e = fonts_[static_cast<std::size_t>(id)];
    // The cache is keyed by the exact string, per font; repeated words and single characters are
    // measured once.
    if (const auto it = e.widths.constFind(text); it != e.widths.cend())
        return *it;
    const double w = QFontMetricsF(e.font, device_).horizontalAdvance(text) * points_per_unit_;
    e.widths.insert(text, w);
    return w;
}

std::vector<QString> wrap_words(const QString& text, int font, double width, PrintFonts& fonts) {
    std::vector<QString> lines;
    QString line;
    double used = 0;
    const double space = fonts.width(font, QStringLiteral(" "));
    // Runs of spaces count as one and leading or trailing ones are dropped; an empty or all-space
    // text gives no lines.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const double w = fonts.width(font, word);
        // Greedy: a word joins the current line whenever it fits after one space.
        if (!line.isEmpty() && used + space + w <= width) {
            line += u' ' + word;
            used += space + w;
            continue;
        }
        if (!line.isEmpty())
            lines.push_back(line);
        line.clear();
        used = 0;
        if (w <= width) {
            line = word;
            used = w;
            continue;
        }
        std::vector<QString> pieces = break_word(word, font, width, fonts);
        // The word is not empty and wider than the line, so break_word gives at least one piece;
        // its last piece becomes the open line with its own width.
        line = pieces.back();
        used = fonts.width(font, line);
        pieces.pop_back();
        lines.insert(lines.end(), pieces.begin(), pieces.end());
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

} // namespace kt

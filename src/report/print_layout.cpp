/*
 * Lays out the PrintBlock list as PrintPage objects of placed text runs, rules, filled boxes and
 * picture pieces, in points. lay_out_pages counts the work (blocks plus all table rows) for
 * progress, and Layout::run takes each block in turn: measure it (wrap text, size columns and
 * rows), then place it at the running y_, opening pages as needed. Measuring is cached per block
 * in measured_, because placing a heading looks ahead and measures the blocks that follow it.
 * Tables with the same header share column widths through needs_, and the picture is cut into
 * page-sized parts once at the start. A set cancel flag ends the run with no pages.
 */
#include "report/print_layout.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>

namespace kt {

namespace pp = print_page;

namespace {

// 72 points per inch over 25.4 mm per inch, so 1 mm is about 2.835 points.
constexpr double Mm = 72.0 / 25.4;
constexpr double Body_Size = 10;
constexpr double Title_Size = 17;
constexpr double Heading_Size = 13;
constexpr double Subheading_Size = 11;
// Tables print a point smaller than the text; a table too wide for the page tries its smaller
// size before a word of it is broken.
constexpr double Cell_Sizes[] = {9, 8};
constexpr double Mono_Shrink = 1;    // a hash a point smaller than its table's text
constexpr double Continued_Size = 8; // "Data map (continued)" above a table's part on a later page
constexpr double Pad_X = 1.5 * Mm;
constexpr double Pad_Y = 1 * Mm;
constexpr double Border = 0.6;
constexpr double Heading_Rule = 1.5;
constexpr double Signature_Row = 14 * Mm;
constexpr double Caption_Room = 5 * Mm;  // below each part of a picture in parts
constexpr double Heading_Room = 12 * Mm; // above a picture, for its heading
// The usable height of one page, the measure for whether something fits on a fresh page.
constexpr double Body_Height = pp::Body_Bottom - pp::Top;
constexpr int Progress_Every = 64; // rows between two reports of progress

// Plain, and any value not listed, falls through to near-black.
QColor tone_colour(PrintTone tone) {
    switch (tone) {
    case PrintTone::Passed:
        return {0x17, 0x61, 0x17};
    case PrintTone::Failed:
        return {0xa3, 0x15, 0x15};
    case PrintTone::Warning:
        return {0x8a, 0x5a, 0x00};
    case PrintTone::Muted:
        return {0x66, 0x66, 0x66};
    case PrintTone::Plain:
        break;
    }
    return {0x11, 0x11, 0x11};
}

bool bold_tone(PrintTone tone) {
    return tone == PrintTone::Passed || tone == PrintTone::Failed;
}

struct CellLines {
    std::vector<QString> lines;
    int font = 0;
    QColor colour;
};

struct RowLayout {
    std::vector<CellLines> cells;
    double height = 0;
};

struct TableLayout {
    std::vector<double> widths;
    bool has_head = false;
    RowLayout head;
    std::vector<RowLayout> rows;
    bool keep_whole = false;
};

struct TextLayout {
    std::vector<QString> lines;
    int font = 0;
    QColor colour;
};

// The fonts of one table at one size.
struct CellFonts {
    int plain, bold, mono;
    // A hash takes the mono font whatever its tone; Passed and Failed cells take the bold one.
    int of(const PrintText& t) const { return t.mono ? mono : bold_tone(t.tone) ? bold : plain; }
};

// Used once: run fills pages_ and take moves them out.
class Layout {
public:
    Layout(PrintFonts& fonts, const std::atomic<bool>& cancel, const LayoutProgress& progress, int total)
        : fonts_(fonts), cancel_(cancel), progress_(progress), total_(total) {}

    bool run(const std::vector<PrintBlock>& blocks, const PrintPicture& picture) {
        picture_ = picture;
        parts_ = picture_parts();
        measured_.resize(blocks.size());
        blocks_ = &blocks;
        // Opens the first page before any block, so page() always has a page to return.
        new_page();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // A block may already have been measured by a heading's look-ahead; measure then
            // returns at once.
            if (!measure(i))
                return false;
            place(i);
            step();
        }
        return !cancel_;
    }

    std::vector<PrintPage> take() { return std::move(pages_); }

private:
    struct Measured {
        std::optional<TextLayout> text;
        std::optional<TableLayout> table;
    };

    // --- measuring -------------------------------------------------------------------------

    bool measure(std::size_t i) {
        // Pictures store nothing and so are looked at again each time, which costs nothing. The
        // result reports only whether the run was cancelled.
        if (i >= blocks_->size() || measured_[i].text || measured_[i].table)
            return !cancel_;
        const PrintBlock& b = (*blocks_)[i];
        switch (b.kind) {
        case PrintBlock::Kind::Table:
            measured_[i].table = measure_table(b.table);
            break;
        case PrintBlock::Kind::Picture:
            break;
        default: {
            TextLayout t;
            t.font = text_font(b);
            // A value-initialised PrintTone is Plain, so titles and headings are never toned.
            t.colour = b.kind == PrintBlock::Kind::Paragraph ? tone_colour(b.text.tone) : tone_colour({});
            t.lines = wrap_words(QString::fromStdString(b.text.text), t.font, pp::Body_Width, fonts_);
            measured_[i].text = std::move(t);
        }
        }
        return !cancel_;
    }

    int text_font(const PrintBlock& b) {
        switch (b.kind) {
        case PrintBlock::Kind::Title:
            return fonts_.id(Title_Size, true);
        case PrintBlock::Kind::Heading:
            return fonts_.id(Heading_Size, true);
        case PrintBlock::Kind::Subheading:
            return fonts_.id(Subheading_Size, true);
        default:
            return fonts_.id(Body_Size, bold_tone(b.text.tone));
        }
    }

    // What the columns of tables need: the widest word and the widest text of each, at the
    // first size at which the widest words fit the text width.
    struct ColumnNeeds {
        CellFonts fonts{};
        std::vector<double> least, most;
    };

    // For each size in turn, least becomes the widest single word plus padding and most the whole
    // text on one line plus padding. For "ab cd" with word widths 10 and 12 and a space of 3,
    // least is at least 12 + 2·Pad_X and most 25 + 2·Pad_X. The loop stops at the first size whose
    // widest words fit the body width, else it keeps the figures of the last, smallest size.
    ColumnNeeds column_needs(const std::vector<const PrintTable*>& tables, std::size_t columns) {
        ColumnNeeds n;
        for (const double size : Cell_Sizes) {
            n.fonts = {fonts_.id(size), fonts_.id(size, true), fonts_.id(size - Mono_Shrink, false, true)};
            n.least.assign(columns, 2 * Pad_X);
            n.most.assign(columns, 2 * Pad_X);
            const auto take = [&](const std::vector<PrintText>& cells, bool head) {
                for (std::size_t c = 0; c < cells.size() && c < columns; ++c) {
                    const int font = head ? n.fonts.bold : n.fonts.of(cells[c]);
                    double whole = 0;
                    const QStringList words = QString::fromStdString(cells[c].text).split(u' ');
                    for (const QString& w : words) {
                        const double ww = fonts_.width(font, w);
                        n.least[c] = std::max(n.least[c], ww + 2 * Pad_X);
                        whole += ww;
                    }
                    // split returns at least one part, so words.size() - 1 never wraps round.
                    whole += fonts_.width(font, QStringLiteral(" ")) * static_cast<double>(words.size() - 1);
                    n.most[c] = std::max(n.most[c], whole + 2 * Pad_X);
                }
            };
            for (const PrintTable* t : tables) {
                take(t->head, true);
                for (const std::vector<PrintText>& row : t->rows)
                    take(row, false);
            }
            if (std::accumulate(n.least.begin(), n.least.end(), 0.0) <= pp::Body_Width)
                break;
        }
        return n;
    }

    // Tables with the same header (the parameters' categories) share their columns' widths, so
    // that they stand alike one below the other.
    std::vector<const PrintTable*> tables_like(const PrintTable& t) const {
        // Headers match on text only, tones aside, and the table asking is among those found
        // because it is one of blocks_.
        std::vector<const PrintTable*> like;
        for (const PrintBlock& b : *blocks_)
            if (b.kind == PrintBlock::Kind::Table && !b.table.signatures &&
                b.table.head.size() == t.head.size() &&
                std::equal(b.table.head.begin(), b.table.head.end(), t.head.begin(),
                           [](const PrintText& x, const PrintText& y) { return x.text == y.text; }))
                like.push_back(&b.table);
        return like;
    }

    TableLayout measure_table(const PrintTable& t) {
        TableLayout out;
        out.keep_whole = t.signatures;
        out.has_head = !t.head.empty();
        std::size_t columns = t.head.size();
        for (const std::vector<PrintText>& row : t.rows)
            columns = std::max(columns, row.size());
        // A table with no cells gets no widths and no rows, and draws nothing but the space around
        // it.
        if (columns == 0)
            return out;
        const std::vector<const PrintTable*> like =
            t.signatures || t.head.empty() ? std::vector<const PrintTable*>{&t} : tables_like(t);
        // Header texts joined with tabs; every headless table has an empty key.
        std::string key;
        for (const PrintText& h : t.head)
            key += h.text + '\t';
        auto found = needs_.find(key);
        // A group of one is always measured afresh and overwrites what is stored under its key; a
        // larger group reuses the first result.
        if (found == needs_.end() || like.size() == 1)
            found = needs_.insert_or_assign(key, column_needs(like, columns)).first;
        const ColumnNeeds& needs = found->second;
        const CellFonts& fonts = needs.fonts;
        out.widths = t.signatures
                         ? std::vector<double>(columns, pp::Body_Width / static_cast<double>(columns))
                         : column_widths(needs.least, needs.most);
        if (out.has_head)
            out.head = measure_row(t.head, out.widths, fonts, true, false);
        out.rows.reserve(t.rows.size());
        // One step per row matches the row count in total; on cancel the rows stop short and
        // measure reports failure.
        for (const std::vector<PrintText>& row : t.rows) {
            out.rows.push_back(measure_row(row, out.widths, fonts, false, t.signatures));
            step();
            if (cancel_)
                break;
        }
        return out;
    }

    // The columns fill the text width: each gets its widest text where all fit, else its widest
    // word and a share of the rest by how much more it would like; where even the widest words
    // do not fit, narrow columns keep theirs and the wide ones share what is left.
    static std::vector<double> column_widths(const std::vector<double>& least,
                                             const std::vector<double>& most) {
        // In the first branch, extra width goes out in proportion to most. In the second, with
        // width 100, least {20, 30} and most {40, 90}: wish is 80, so the columns get 20 +
        // 50·20/80 = 32.5 and 30 + 50·60/80 = 67.5. wish is never zero there, since equal sums
        // would have taken the first branch. In the third, with least {10, 80, 60}, fair is 33.3,
        // so 10 stays and the others become 80·90/140 and 60·90/140.
        const double width = pp::Body_Width;
        const double sum_least = std::accumulate(least.begin(), least.end(), 0.0);
        const double sum_most = std::accumulate(most.begin(), most.end(), 0.0);
        std::vector<double> w(least.size());
        if (sum_most <= width) {
            for (std::size_t c = 0; c < w.size(); ++c)
                w[c] = most[c] + (width - sum_most) * most[c] / sum_most;
        } else if (sum_least <= width) {
            const double wish = sum_most - sum_least;
            for (std::size_t c = 0; c < w.size(); ++c)
                w[c] = least[c] + (width - sum_least) * (most[c] - least[c]) / wish;
        } else {
            const double fair = width / static_cast<double>(w.size());
            double narrow = 0, wide = 0;
            for (const double l : least)
                (l <= fair ? narrow : wide) += l;
            for (std::size_t c = 0; c < w.size(); ++c)
                w[c] = least[c] <= fair ? least[c] : least[c] * (width - narrow) / wide;
        }
        return w;
    }

    RowLayout measure_row(const std::vector<PrintText>& cells, const std::vector<double>& widths,
                          const CellFonts& fonts, bool head, bool signature) {
        RowLayout row;
        // Every row gets one cell per column; missing cells stay empty in the plain font, and an
        // empty cell still counts one line of height.
        row.cells.resize(widths.size());
        double height = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            CellLines& cell = row.cells[c];
            cell.font = head ? fonts.bold : c < cells.size() ? fonts.of(cells[c]) : fonts.plain;
            if (c < cells.size()) {
                cell.colour = tone_colour(cells[c].tone);
                if (!cells[c].text.empty())
                    cell.lines = wrap_words(QString::fromStdString(cells[c].text), cell.font,
                                            widths[c] - 2 * Pad_X, fonts_);
            }
            height = std::max(height, static_cast<double>(std::max<std::size_t>(cell.lines.size(), 1)) *
                                          fonts_.line(cell.font));
        }
        row.height = height + 2 * Pad_Y;
        // Signature rows are at least 14 mm tall, leaving room to sign.
        if (signature)
            row.height = std::max(row.height, Signature_Row);
        return row;
    }

    // --- placing ---------------------------------------------------------------------------

    PrintPage& page() { return pages_.back(); }
    // The space left from y_ down to the bottom of the body.
    double room() const { return pp::Body_Bottom - y_; }
    void new_page() {
        pages_.emplace_back();
        y_ = pp::Top;
        empty_ = true;
    }
    // Space above a block, dropped at the top of a page.
    void space(double above) {
        if (!empty_)
            y_ += above;
    }

    static double space_above(const PrintBlock& b) {
        switch (b.kind) {
        case PrintBlock::Kind::Title:
            return 0;
        case PrintBlock::Kind::Heading:
            return 6 * Mm;
        case PrintBlock::Kind::Subheading:
            return 4 * Mm;
        case PrintBlock::Kind::Paragraph:
            return 1.5 * Mm;
        case PrintBlock::Kind::Table:
        case PrintBlock::Kind::Picture:
            break;
        }
        return 1 * Mm;
    }
    static double space_below(const PrintBlock& b) {
        switch (b.kind) {
        case PrintBlock::Kind::Title:
        case PrintBlock::Kind::Heading:
            return 2 * Mm;
        case PrintBlock::Kind::Subheading:
            return 1 * Mm;
        case PrintBlock::Kind::Paragraph:
            return 1.5 * Mm;
        case PrintBlock::Kind::Table:
        case PrintBlock::Kind::Picture:
            break;
        }
        return 3 * Mm;
    }

    double text_height(const TextLayout& t, std::size_t lines) const {
        return static_cast<double>(lines) * fonts_.line(t.font);
    }
    double heading_extra(const PrintBlock& b) const {
        return b.kind == PrintBlock::Kind::Heading ? 1 * Mm + Heading_Rule : 0;
    }

    // What must stand on the page with the start of block i: a heading with the start of what
    // follows it, two lines of a paragraph, a table's header with its first row.
    double start_height(std::size_t i) {
        if (i >= blocks_->size() || !measure(i))
            return 0;
        const PrintBlock& b = (*blocks_)[i];
        const Measured& m = measured_[i];
        switch (b.kind) {
        case PrintBlock::Kind::Table: {
            const TableLayout& t = *m.table;
            double h = space_above(b) + (t.has_head ? t.head.height : 0);
            if (t.keep_whole)
                for (const RowLayout& r : t.rows)
                    h += r.height;
            else if (!t.rows.empty())
                h += t.rows.front().height;
            return h;
        }
        case PrintBlock::Kind::Picture:
            // Only the first part of the picture has to fit with its start.
            return space_above(b) + (parts_.empty() ? 0 : parts_.front().height() * pp::Picture_Scale);
        case PrintBlock::Kind::Paragraph:
            return space_above(b) + text_height(*m.text, std::min<std::size_t>(m.text->lines.size(), 2));
        default: {
            double h = space_above(b) + text_height(*m.text, m.text->lines.size()) + heading_extra(b) +
                       space_below(b);
            if (i + 1 < blocks_->size() && !(*blocks_)[i + 1].new_page)
                h += start_height(i + 1);
            return h;
        }
        }
    }

    void place(std::size_t i) {
        const PrintBlock& b = (*blocks_)[i];
        // A section break on a page that has nothing on it yet reuses that page rather than
        // leaving it blank.
        if (b.new_page && !empty_)
            new_page();
        // A table that runs on to another page names there what it is: the heading it stands under.
        if (b.new_page)
            heading_.clear();
        if (b.kind == PrintBlock::Kind::Heading || b.kind == PrintBlock::Kind::Subheading)
            heading_ = QString::fromStdString(b.text.text);
        // A block whose start does not fit goes to the next page, unless it would not fit there
        // either (then it starts here and runs on).
        const double start = start_height(i) - (empty_ ? space_above(b) : 0);
        // A start taller than a whole page would not fit anywhere, so it starts here and runs on.
        if (!empty_ && start > room() && start <= Body_Height)
            new_page();
        space(space_above(b));
        const Measured& m = measured_[i];
        switch (b.kind) {
        case PrintBlock::Kind::Table:
            place_table(*m.table, heading_);
            break;
        case PrintBlock::Kind::Picture:
            place_picture();
            break;
        default:
            place_text(b, *m.text);
        }
        y_ += space_below(b);
    }

    void place_text(const PrintBlock& b, const TextLayout& t) {
        const double line = fonts_.line(t.font);
        const std::size_t count = t.lines.size();
        for (std::size_t k = 0; k < count; ++k) {
            // A paragraph runs on to the next page, never leaving its last line there alone.
            const bool fits = y_ + line <= pp::Body_Bottom + 0.01;
            const bool last_alone = k >= 2 && k + 2 == count && y_ + 2 * line > pp::Body_Bottom + 0.01;
            if ((!fits || last_alone) && !empty_)
                new_page();
            page().texts.push_back(
                {QPointF(pp::Left, y_ + fonts_.ascent(t.font)), t.lines[k], t.font, t.colour});
            y_ += line;
            empty_ = false;
        }
        if (b.kind == PrintBlock::Kind::Heading) {
            y_ += 1 * Mm;
            // The rule is drawn at the middle of its thickness, 1 mm below the last line.
            page().lines.push_back(
                {QLineF(pp::Left, y_ + Heading_Rule / 2, pp::Left + pp::Body_Width, y_ + Heading_Rule / 2),
                 QColor(0x22, 0x22, 0x44), Heading_Rule});
            y_ += Heading_Rule;
        }
    }

    // Draws the lines `from` to `to` of each cell of a row at the current place.
    void draw_row(const TableLayout& t, const RowLayout& row, bool head, std::size_t from, std::size_t to,
                  double height) {
        // Draws lines [from, to) of each cell, clipped to the lines the cell has, then moves y_
        // down by height. Each row draws its own bottom border; the top edge and the column lines
        // come from close_part.
        double x = pp::Left;
        if (head)
            page().rects.push_back({QRectF(pp::Left, y_, pp::Body_Width, height), QColor(0xe8, 0xeb, 0xf2)});
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const CellLines& cell = row.cells[c];
            const double line = fonts_.line(cell.font);
            double base = y_ + Pad_Y + fonts_.ascent(cell.font);
            for (std::size_t k = from; k < std::min(to, cell.lines.size()); ++k, base += line)
                page().texts.push_back({QPointF(x + Pad_X, base), cell.lines[k], cell.font, cell.colour});
            x += t.widths[c];
        }
        y_ += height;
        page().lines.push_back(
            {QLineF(pp::Left, y_, pp::Left + pp::Body_Width, y_), QColor(0x99, 0x99, 0x99), Border});
        empty_ = false;
    }

    // The frame of the part of a table on this page: its top line and the column lines.
    void close_part(const TableLayout& t, double top) {
        // Nothing is drawn when nothing of the table was placed since top.
        if (y_ <= top)
            return;
        page().lines.push_back(
            {QLineF(pp::Left, top, pp::Left + pp::Body_Width, top), QColor(0x99, 0x99, 0x99), Border});
        double x = pp::Left;
        page().lines.push_back({QLineF(x, top, x, y_), QColor(0x99, 0x99, 0x99), Border});
        for (const double w : t.widths) {
            x += w;
            page().lines.push_back({QLineF(x, top, x, y_), QColor(0x99, 0x99, 0x99), Border});
        }
    }

    void place_table(const TableLayout& t, const QString& heading) {
        // top marks where the part of the table on the current page begins; next_page moves it
        // down.
        double top = y_;
        const auto head = [&] {
            if (t.has_head)
                draw_row(t, t.head, true, 0, std::numeric_limits<std::size_t>::max(), t.head.height);
        };
        const int continued_font = fonts_.id(Continued_Size);
        // Closes the frame of this page's part, opens a page, writes the optional "(continued)"
        // line and repeats the header.
        const auto next_page = [&] {
            close_part(t, top);
            new_page();
            if (!heading.isEmpty()) {
                page().texts.push_back({QPointF(pp::Left, y_ + fonts_.ascent(continued_font)),
                                        heading + QStringLiteral(" (continued)"), continued_font,
                                        tone_colour(PrintTone::Muted)});
                y_ += fonts_.line(continued_font) + 1 * Mm;
            }
            top = y_;
            head();
        };
        head();
        const double head_height = t.has_head ? t.head.height : 0;
        for (const RowLayout& row : t.rows) {
            // A row that fits is drawn here. One that fits a fresh page below the continued line
            // and the header moves there. Only a taller row is split.
            if (row.height <= room() + 0.01) {
                draw_row(t, row, false, 0, std::numeric_limits<std::size_t>::max(), row.height);
                continue;
            }
            const double continued = heading.isEmpty() ? 0 : fonts_.line(continued_font) + 1 * Mm;
            if (row.height <= Body_Height - continued - head_height) {
                next_page();
                draw_row(t, row, false, 0, std::numeric_limits<std::size_t>::max(), row.height);
                continue;
            }
            // A row taller than a page runs on over pages, line by line.
            double pitch = 0;
            std::size_t lines = 1;
            for (const CellLines& c : row.cells) {
                pitch = std::max(pitch, fonts_.line(c.font));
                lines = std::max(lines, c.lines.size());
            }
            bool fresh = false; // on a page of its own but for the header
            for (std::size_t from = 0; from < lines;) {
                // The number of lines of the tallest line height that fit below the padding. With
                // room 50, padding 2·2.835 and pitch 12, (50 - 5.67)/12 gives 3.
                auto fit = static_cast<std::size_t>(std::max(0.0, std::floor((room() - 2 * Pad_Y) / pitch)));
                // No line fits on a page with other content: go to a fresh page and try again. On
                // a fresh page at least one line is drawn, so the loop always moves on.
                if (fit == 0 && !fresh) {
                    next_page();
                    fresh = true;
                    continue;
                }
                const std::size_t to = std::min(lines, from + std::max<std::size_t>(fit, 1));
                draw_row(t, row, false, from, to, static_cast<double>(to - from) * pitch + 2 * Pad_Y);
                from = to;
                fresh = false;
                if (from < lines) {
                    next_page();
                    fresh = true;
                }
            }
        }
        close_part(t, top);
    }

    // The parts of the picture, each as large as a page holds: left to right, then top to
    // bottom, cut where the picture is best cut (between its arrays).
    std::vector<QRectF> picture_parts() const {
        // Sizes are in the picture's own units; multiplying by scale gives points.
        const QSizeF size = picture_.size;
        if (size.isEmpty())
            return {};
        const double scale = pp::Picture_Scale;
        const double part_w = pp::Body_Width / scale;
        // A picture whole on a page leaves room for the heading above it.
        if (size.width() <= part_w + 0.01 && size.height() * scale <= Body_Height - Heading_Room)
            return {QRectF(QPointF(0, 0), size)};
        // Each band of parts leaves room on its page for the heading above it and the caption
        // below it.
        const double part_h = (Body_Height - Heading_Room - Caption_Room) / scale;
        std::vector<double> ys{0};
        while (size.height() - ys.back() > part_h) {
            double best = -1; // the lowest good cut that still fits
            // With part_h 200 and cuts {90, 180, 260}: from 0 the window (50, 200] holds 90 and
            // 180, so the cut is at 180. From 180 the window (230, 380] gives 260. A band with no
            // cut in its window is cut at part_h.
            for (const double c : picture_.cuts)
                if (c > ys.back() + part_h / 4 && c <= ys.back() + part_h)
                    best = std::max(best, c);
            ys.push_back(best > 0 ? best : ys.back() + part_h);
        }
        ys.push_back(size.height());
        std::vector<QRectF> parts;
        // Each band is split into columns part_w wide, the last one narrower, giving parts row by
        // row and left to right within a row.
        for (std::size_t r = 0; r + 1 < ys.size(); ++r)
            for (double x = 0; x < size.width() - 0.01; x += part_w)
                parts.emplace_back(x, ys[r], std::min(part_w, size.width() - x), ys[r + 1] - ys[r]);
        return parts;
    }

    void place_picture() {
        const double scale = pp::Picture_Scale;
        const int font = fonts_.id(8);
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            const QRectF& source = parts_[i];
            const double height = source.height() * scale;
            const double caption = parts_.size() > 1 ? Caption_Room : 0;
            // Each part moves to a new page if it and its caption do not fit, unless the page is
            // still empty.
            if (!empty_ && height + caption > room() + 0.01)
                new_page();
            page().pictures.push_back({QRectF(pp::Left, y_, source.width() * scale, height), source});
            y_ += height;
            empty_ = false;
            if (parts_.size() > 1) {
                // Parts of one band share a top, so a next part with the same top lies to the
                // right.
                const bool more_right = i + 1 < parts_.size() && parts_[i + 1].top() == source.top();
                const QString text =
                    QStringLiteral("Data map, part %1 of %2%3")
                        .arg(i + 1)
                        .arg(parts_.size())
                        .arg(more_right ? QStringLiteral(", continued on the right") : QString());
                page().texts.push_back({QPointF(pp::Left, y_ + 1 * Mm + fonts_.ascent(font)), text, font,
                                        tone_colour(PrintTone::Muted)});
                y_ += caption;
            }
        }
    }

    // Counts blocks and table rows alike, the same units as total, and reports every 64th.
    void step() {
        ++done_;
        if (progress_ && done_ % Progress_Every == 0)
            progress_(done_, total_);
    }

    PrintFonts& fonts_;
    const std::atomic<bool>& cancel_;
    const LayoutProgress& progress_;
    int total_;
    int done_ = 0;
    const std::vector<PrintBlock>* blocks_ = nullptr;
    // Indexed like the blocks; filled as blocks are measured, in order or ahead.
    std::vector<Measured> measured_;
    std::map<std::string, ColumnNeeds> needs_; // by the header of the tables alike
    PrintPicture picture_;
    std::vector<QRectF> parts_;
    std::vector<PrintPage> pages_;
    QString heading_; ///< the last heading of the section
    // The top of the next thing to place, in points from the top of the page.
    double y_ = 0;
    // True until something is drawn on the current page; it decides whether spacing and page
    // breaks apply.
    bool empty_ = true;
};

} // namespace

std::vector<PrintPage> lay_out_pages(const std::vector<PrintBlock>& blocks, const PrintPicture& picture,
                                     PrintFonts& fonts, const std::atomic<bool>& cancel,
                                     const LayoutProgress& progress) {
    // Progress counts one unit per block plus one per table row, as step does.
    int total = static_cast<int>(blocks.size());
    for (const PrintBlock& b : blocks)
        total += static_cast<int>(b.table.rows.size());
    Layout layout(fonts, cancel, progress, total);
    // A cancelled run gives no pages at all rather than some of them.
    if (!layout.run(blocks, picture))
        return {};
    return layout.take();
}

} // namespace kt

/*
 * Turns an acceptance report into PDF bytes. report_pdf lays the report's HTML out as print
 * blocks, splits the data map into SVG shapes and separate labels, and has lay_out_pages place
 * everything on A4 pages. PagePainter then draws each placed page through a QPainter on a
 * QPdfWriter at 1200 units per inch, scaling layout points by its factor k, and adds a footer with
 * the page count. Cancellation is checked after layout and before each page. Progress for both
 * stages goes through the optional callback.
 */
#include "report/report_print.h"

#include "data_map/data_map_picture.h"
#include "report/print_blocks.h"
#include "report/print_layout.h"
#include "shell/qt_text.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>

namespace kt {

namespace pp = print_page;

namespace {

// Device units per inch: positions and font sizes as exact as the eye can tell.
constexpr int Resolution = 1200;
constexpr double Footer_Size = 8;
// The footer baseline sits 12 mm above the sheet's foot: 12 * 72 / 25.4 ≈ 34 points up from
// pp::Height.
constexpr double Footer_Baseline = pp::Height - 12 * 72.0 / 25.4;

// The data map at print size, filling the text width: its shapes as SVG for Qt's renderer, its
// texts drawn apart as the PDF's own text (the renderer would draw them as outlines, which no
// one can search or copy).
struct MapPrint {
    // The map's shapes without their labels; it is empty without a map, and then the renderer is
    // never loaded.
    std::string svg;
    // Labels in picture units with their anchors, drawn by PagePainter::picture over each part of
    // the shapes.
    std::vector<MapPicture::Label> labels;
};

// The picture of the report's data map, or nothing without a map; a picture taller than a page
// is best cut between its arrays (midway between one's texts and the next one's title, 40
// pixels above its ticks).
MapPrint print_picture(const AcceptanceReport& report, PrintPicture& out) {
    // A map that could not be made gives an empty MapPrint and leaves `out` untouched, so no
    // picture size or cuts are set.
    if (report.map_error)
        return {};
    // The width in picture units: the body width divided by the picture scale, so that after
    // scaling by pp::Picture_Scale the map spans the text width.
    const double width = pp::Body_Width / pp::Picture_Scale;
    MapPicture picture = data_map_picture(
        report.map, {.scale = fitting_scale(report.map, width), .findings = false, .wrap_width = width});
    out.size = QSizeF(picture.width, picture.height);
    // There is one cut per array after the first, 50 units above its top; the first array gets
    // none, since nothing lies above it.
    for (std::size_t i = 1; i < picture.axes.size(); ++i)
        out.cuts.push_back(picture.axes[i].top - 50);
    MapPrint print;
    print.labels = std::move(picture.labels);
    // A moved-from vector is not guaranteed to be empty, so clearing it makes sure picture_svg
    // draws no labels into the shapes.
    picture.labels.clear();
    print.svg = picture_svg(picture);
    return print;
}

// Draws laid-out pages, whose positions are in points, in the writer's device units. It keeps
// references to the painter, the fonts and the map, so it must not outlive them.
class PagePainter {
public:
    PagePainter(QPainter& painter, PrintFonts& fonts, const MapPrint& map)
        : painter_(painter), fonts_(fonts), map_(map) {
        if (!map.svg.empty())
            renderer_.load(QByteArray::fromStdString(map.svg));
    }

    // Draws in layers (fills, map parts, lines, then texts), so texts lie over everything else.
    void paint(const PrintPage& page) {
        painter_.setPen(Qt::NoPen);
        for (const PlacedRect& r : page.rects)
            painter_.fillRect(device(r.rect), r.fill);
        for (const PlacedPicture& p : page.pictures)
            picture(p);
        for (const PlacedLine& l : page.lines) {
            QPen pen(l.colour);
            // Line widths are in points too: a 0.5-point rule becomes 0.5 * 16.67 ≈ 8.3 device
            // units.
            pen.setWidthF(l.width * k);
            // Flat caps end each line exactly at its endpoints, with no half-width overhang.
            pen.setCapStyle(Qt::FlatCap);
            painter_.setPen(pen);
            painter_.drawLine(QLineF(l.line.p1() * k, l.line.p2() * k));
        }
        // The font and the pen are set only when they change from the previous text; -1 and an
        // invalid colour mean nothing has been set yet.
        int font = -1;
        QColor colour;
        for (const PlacedText& t : page.texts) {
            if (t.font != font) {
                painter_.setFont(fonts_.font(t.font));
                font = t.font;
            }
            // The pen is also set while it is still the no-pen of the fills, as on a page without
            // lines. Otherwise a first text whose colour matched the cached one would be drawn
            // with no pen.
            if (t.colour != colour || painter_.pen().style() == Qt::NoPen) {
                painter_.setPen(t.colour);
                colour = t.colour;
            }
            painter_.drawText(t.at * k, t.text);
        }
    }

    void footer(const QString& left, const QString& right) {
        const int font = fonts_.id(Footer_Size);
        painter_.setFont(fonts_.font(font));
        painter_.setPen(QColor(0x66, 0x66, 0x66));
        painter_.drawText(QPointF(pp::Left, Footer_Baseline) * k, left);
        // The right text is right-aligned by subtracting its measured width from the body's right
        // edge.
        painter_.drawText(QPointF(pp::Left + pp::Body_Width - fonts_.width(font, right), Footer_Baseline) * k,
                          right);
    }

private:
    // k = 1200 / 72 ≈ 16.67 device units per point; every layout value is multiplied by it.
    static constexpr double k = Resolution / 72.0;
    static QRectF device(const QRectF& r) { return {r.topLeft() * k, r.size() * k}; }

    // A part of the picture: its shapes, then its texts at their anchors, within the part.
    void picture(const PlacedPicture& p) {
        // With no map loaded, nothing of the part is drawn, not even its shapes.
        if (!renderer_.isValid())
            return;
        // save and restore keep the clip, font and pen of this part from reaching the rest of the
        // page.
        painter_.save();
        painter_.setClipRect(device(p.target));
        // The view box picks the part's region of the SVG, and render scales that region into the
        // target.
        renderer_.setViewBox(p.source);
        renderer_.render(&painter_, device(p.target));
        // The ratio of the widths turns picture units into points and serves both axes.
        const double scale = p.target.width() / p.source.width();
        for (const MapPicture::Label& l : map_.labels) {
            // Skips labels wholly outside the part. A label's box runs from its baseline up by its
            // size and down by a third of it, so a label straddling a cut is drawn in both parts
            // and clipped in each.
            if (l.right() < p.source.left() || l.left() > p.source.right() ||
                l.y - l.size > p.source.bottom() || l.y + l.size / 3.0 < p.source.top())
                continue;
            const int font = fonts_.id(l.size * pp::Picture_Scale, l.bold);
            const QString text = QString::fromStdString(l.text);
            const double width = fonts_.width(font, text);
            const std::string_view anchor = l.anchor;
            // For example, source left 100, target left 50, scale 0.5, label x 300 with anchor
            // "middle" and width 20: (300 − 100) * 0.5 + 50 − 10 = 140.
            const double x = (l.x - p.source.left()) * scale + p.target.left() -
                             (anchor == "middle" ? width / 2
                              : anchor == "end"  ? width
                                                 : 0);
            const double y = (l.y - p.source.top()) * scale + p.target.top();
            painter_.setFont(fonts_.font(font));
            painter_.setPen(QColor(QString::fromLatin1(l.colour)));
            painter_.drawText(QPointF(x, y) * k, text);
        }
        painter_.restore();
    }

    QPainter& painter_;
    PrintFonts& fonts_;
    const MapPrint& map_;
    QSvgRenderer renderer_;
};

} // namespace

Result<QByteArray> report_pdf(const AcceptanceReport& report, const std::atomic<bool>* cancel,
                              const PdfProgress& progress) {
    // Without a cancel pointer, the checks read a local flag that is never set, so they need no
    // null test.
    const std::atomic<bool> never{false};
    const std::atomic<bool>& cancelled = cancel ? *cancel : never;
    // A failure to turn the HTML into blocks returns its error before any writer exists.
    const Result<std::vector<PrintBlock>> blocks = print_blocks(report_html(report));
    if (!blocks)
        return blocks.error();
    PrintPicture picture;
    // `picture` receives the size and cuts the layout needs; `map` keeps the shapes and labels for
    // painting.
    const MapPrint map = print_picture(report, picture);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the painter and the writer before `bytes` is looked at.
        QPdfWriter writer(&buffer);
        // The layout places everything on the whole sheet; its margins are those of print_page.
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        // 1200 device units per inch, matching PagePainter's k.
        writer.setResolution(Resolution);
        writer.setTitle(QStringLiteral("Acceptance report: ") + qs(report.project));
        writer.setCreator(QStringLiteral("KT40551 Configurator ") + qs(report.version));
        // Fonts are measured against the writer, so widths at layout match those drawn.
        PrintFonts fonts(&writer);
        const std::vector<PrintPage> pages =
            lay_out_pages(*blocks, picture, fonts, cancelled, [&progress](int done, int total) {
                if (progress)
                    progress(PdfStage::LayingOut, done, total);
            });
        // A cancel during layout returns before any painter starts, so no page is written.
        if (cancelled)
            return Error{"cancelled"};
        QPainter painter(&writer);
        PagePainter paint(painter, fonts, map);
        const QString footer =
            QStringLiteral("Acceptance report: %1, %2").arg(qs(report.project), qs(report.created));
        const int count = static_cast<int>(pages.size());
        for (int i = 0; i < count; ++i) {
            // Cancel is checked before each page; the painter is ended before the error returns.
            if (cancelled) {
                painter.end();
                return Error{"cancelled"};
            }
            // The writer starts on a first page, so newPage is needed only between pages.
            if (i > 0)
                writer.newPage();
            paint.paint(pages[static_cast<std::size_t>(i)]);
            // For example, the third of twelve pages gets "Page 3 of 12" at the right.
            paint.footer(footer, QStringLiteral("Page %1 of %2").arg(i + 1).arg(count));
            if (progress)
                progress(PdfStage::Writing, i + 1, count);
        }
        if (!painter.end())
            return Error{"the PDF writer could not finish the document"};
    }
    if (bytes.isEmpty())
        return Error{"the PDF writer gave no document"};
    return bytes;
}

} // namespace kt

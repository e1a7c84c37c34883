#include "report/report_window.h"

#include "shell/qt_text.h"
#include "shell/text_table.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QUrl>

namespace kt {

namespace {

// The texts of the report's dialog and boxes, in the language of the windows' own texts.
QString text(const char* english) {
    return QCoreApplication::translate("kt::AcceptanceReport", english);
}

constexpr const char* Map_Resource = "kt-data-map.png";

// QTextDocument draws no inline SVG: the picture goes in as an image of its own, drawn at
// print resolution.
QImage map_image(const std::string& svg) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize() * 2;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

Result<QByteArray> report_pdf(const AcceptanceReport& report) {
    std::string html = report_html(report);
    QImage picture;
    if (const std::size_t start = html.find("<svg"); start != std::string::npos) {
        const std::size_t end = html.find("</svg>", start);
        if (end != std::string::npos) {
            picture = map_image(html.substr(start, end + 6 - start));
            // The page's width in the PDF is 180 mm; the picture fills it.
            html.replace(start, end + 6 - start,
                         picture.isNull() ? std::string()
                                          : std::string("<img src=\"") + Map_Resource + "\" width=\"640\">");
        }
    }
    // Qt's rich text takes the width of a table from its attribute only.
    for (std::size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1))
        html.insert(at + 6, " width=\"100%\" cellspacing=\"0\" cellpadding=\"3\"");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 18, 15, 20), QPageLayout::Millimeter));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Acceptance report: ") + qs(report.project));
        writer.setCreator(QStringLiteral("KT40551 Configurator ") + qs(report.version));
        QTextDocument document;
        if (!picture.isNull())
            document.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(Map_Resource)),
                                 picture);
        document.setHtml(qs(html));
        document.print(&writer);
    }
    if (bytes.isEmpty())
        return Error{"the PDF writer gave no document"};
    return bytes;
}

void save_acceptance_report(QWidget* parent, Platform platform, const TextTable& texts,
                            const std::filesystem::path& project, const std::string& device,
                            const std::optional<WatchSummary>& watch) {
    const QString suggested = path_qs(project / (path_text(project.filename()) + "_acceptance.pdf"));
    const QString file = platform.files.saveFile(
        parent, text(QT_TRANSLATE_NOOP("kt::AcceptanceReport", "Acceptance report")), suggested,
        text(QT_TRANSLATE_NOOP("kt::AcceptanceReport", "PDF document (*.pdf);;HTML page (*.html)")));
    if (file.isEmpty())
        return;
    const bool html = file.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
                      file.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
    ReportOptions options;
    if (!device.empty())
        options.device = device;
    options.watch_summary = watch;
    const Result<AcceptanceReport> report = gather_report(project, texts, options);
    if (!report) {
        platform.boxes.error(parent, text(QT_TRANSLATE_NOOP("kt::AcceptanceReport",
                                                            "The acceptance report cannot be made: %1"))
                                         .arg(qs(report.error().message)));
        return;
    }
    std::string bytes;
    if (html)
        bytes = report_html(*report);
    else if (const Result<QByteArray> pdf = report_pdf(*report); pdf)
        bytes = pdf->toStdString();
    else {
        platform.boxes.error(parent, text(QT_TRANSLATE_NOOP("kt::AcceptanceReport",
                                                            "The acceptance report cannot be made: %1"))
                                         .arg(qs(pdf.error().message)));
        return;
    }
    if (const Status written = write_file_atomic(to_path(file), bytes); !written) {
        platform.boxes.error(parent,
                             text(QT_TRANSLATE_NOOP("kt::AcceptanceReport",
                                                    "The acceptance report could not be written to %1: %2"))
                                 .arg(file, qs(written.error().message)));
        return;
    }
    if (!platform.urls.open(QUrl::fromLocalFile(file)))
        platform.boxes.warning(
            parent,
            QCoreApplication::translate("kt::AcceptanceReport",
                                        "The acceptance report was saved as %1, but this computer has no "
                                        "program that opens it. Open it with %2.")
                .arg(file, html ? QCoreApplication::translate("kt::AcceptanceReport", "a web browser")
                                : QCoreApplication::translate("kt::AcceptanceReport", "a PDF viewer")));
}

} // namespace kt

/*
 * Saves the acceptance report of a project. It asks for a file, makes HTML or PDF by the chosen
 * name's ending on ReportProgress's worker thread, writes the bytes atomically and opens the file
 * with the desktop's viewer. The job passes the dialog's cancel flag both to gather_report and to
 * report_pdf, and maps PdfStage onto ReportProgress::Stage. Errors from any step end in a message
 * box, while a cancel ends quietly.
 */
#include "report/report_window.h"

#include "report/report_print.h"
#include "report/report_progress.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"

#include <QCoreApplication>
#include <QUrl>

namespace kt {

namespace {

QString cannot_be_made(const std::string& why) {
    return QCoreApplication::translate("AcceptanceReport", "The acceptance report cannot be made: %1")
        .arg(qs(why));
}

} // namespace

void save_acceptance_report(QWidget* parent, Platform platform, const TextTable& texts,
                            const std::filesystem::path& project, const std::string& device,
                            const std::optional<WatchSummary>& watch) {
    // For example, project folder /p/Plant suggests /p/Plant/Plant_acceptance.pdf inside that
    // folder.
    const QString suggested = path_qs(project / (path_text(project.filename()) + "_acceptance.pdf"));
    const QString file = platform.files.saveFile(
        parent, QCoreApplication::translate("AcceptanceReport", "Acceptance report"), suggested,
        QCoreApplication::translate("AcceptanceReport", "PDF document (*.pdf);;HTML page (*.html)"));
    // An empty name means the save dialog was cancelled.
    if (file.isEmpty())
        return;
    // Any other ending, or none, gives a PDF.
    const bool html = file.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
                      file.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
    ReportOptions options;
    if (!device.empty())
        options.device = device;
    options.watch_summary = watch;
    using Stage = ReportProgress::Stage;
    // The job captures locals by reference; run joins the thread before returning, so they are
    // still alive while it runs.
    ReportProgress window(
        parent,
        [&](const std::atomic<bool>& cancel,
            const ReportProgress::Progress& progress) -> Result<std::string> {
            progress(Stage::Gathering, 0, 1);
            // The copy carries the pointer to this window's cancel flag without changing
            // `options`.
            ReportOptions own = options;
            own.control.cancel = &cancel;
            const Result<AcceptanceReport> report = gather_report(project, texts, own);
            if (!report)
                return report.error();
            progress(Stage::Gathering, 1, 1);
            // HTML skips layout and writing, so the bar goes from gathering straight to full.
            if (html)
                return report_html(*report);
            const Result<QByteArray> pdf =
                report_pdf(*report, &cancel, [&progress](PdfStage stage, int done, int total) {
                    progress(stage == PdfStage::LayingOut ? Stage::LayingOut : Stage::Writing, done, total);
                });
            if (!pdf)
                return pdf.error();
            // The PDF bytes are copied into the std::string that the job's result type needs.
            return pdf->toStdString();
        });
    const std::optional<Result<std::string>> bytes = window.run();
    // No result means the user cancelled the progress window.
    if (!bytes)
        return;
    if (!*bytes) {
        platform.boxes.error(parent, cannot_be_made(bytes->error().message));
        return;
    }
    // write_file_atomic writes the whole file at once.
    if (const Status written = write_file_atomic(to_path(file), **bytes); !written) {
        platform.boxes.error(
            parent, QCoreApplication::translate("AcceptanceReport",
                                                "The acceptance report could not be written to %1: %2")
                        .arg(file, qs(written.error().message)));
        return;
    }
    // If no program opens the file, a warning names the kind of viewer by the file's type.
    if (!platform.urls.open(QUrl::fromLocalFile(file)))
        platform.boxes.warning(
            parent, QCoreApplication::translate(
                        "AcceptanceReport", "The acceptance report was saved as %1, but this computer has no "
                                            "program that opens it. Open it with %2.")
                        .arg(file, html ? QCoreApplication::translate("AcceptanceReport", "a web browser")
                                        : QCoreApplication::translate("AcceptanceReport", "a PDF viewer")));
}

} // namespace kt

#include "exchange/exchange_actions.h"

#include "common/files.h"
#include "exchange/table_csv.h"
#include "exchange/table_exchange.h"
#include "exchange/table_xlsx.h"
#include "exchange/xlsx_writer.h"
#include "shell/app_state.h"
#include "shell/qt_text.h"
#include "tables/table_documents.h"
#include "tables/table_window.h"

#include <QAction>

namespace kt {

namespace {

// Both formats are offered whichever entry opened the dialog; the file's name decides.
constexpr const char* Csv_Filter = "CSV files (*.csv);;Workbooks (*.xlsx);;All files (*)";
constexpr const char* Xlsx_Filter = "Workbooks (*.xlsx);;CSV files (*.csv);;All files (*)";

// A problem of a refused file as one line of the list: "Line 3 (row 2), column QoS: ...".
QString problem_line(const CsvProblem& p) {
    std::string place = problem_place(p);
    if (place.empty())
        return qs(p.message);
    if (place[0] >= 'a' && place[0] <= 'z')
        place[0] = static_cast<char>(place[0] - 'a' + 'A');
    return qs(place + ": " + p.message);
}

} // namespace

void add_exchange_actions(TableWindow& window) {
    struct Entry {
        const char* text;
        const char* name;
        bool import;
        bool workbook;
    };
    const Entry entries[] = {
        {"Export table to CSV...", "Act_ExportCsv", false, false},
        {"Import table from CSV...", "Act_ImportCsv", true, false},
        {"Export table to workbook (.xlsx)...", "Act_ExportXlsx", false, true},
        {"Import table from workbook (.xlsx)...", "Act_ImportXlsx", true, true},
    };
    for (int page = 0; page < 2; ++page)
        for (const Entry& e : entries)
            window.addGridAction(page, e.name, QString::fromLatin1(e.text), [&window, page, e] {
                if (e.import)
                    import_table(window, page, e.workbook);
                else
                    export_table(window, page, e.workbook);
            });
}

void export_table(TableWindow& window, int page, bool workbook) {
    const Grid& g = window.grid(page);
    const QString file = window.platform().files.saveFile(
        &window, QStringLiteral("Export table"),
        path_qs(window.state().Path_Conf / (std::string(g.desc().element) + (workbook ? ".xlsx" : ".csv"))),
        QString::fromLatin1(workbook ? Xlsx_Filter : Csv_Filter));
    if (file.isEmpty())
        return;
    const Status written = within_memory("export the table", [&] {
        const std::vector<Row> rows = document_rows(g, window.linkedTopics());
        if (is_workbook_file(to_path(file))) {
            const XlsxTable table{&g.desc(), rows};
            return write_tables_xlsx(to_path(file), std::span(&table, 1), g.mode(), window.linkedTopics());
        }
        return write_file_atomic(to_path(file), table_csv(g.desc(), rows));
    });
    if (!written)
        window.platform().boxes.error(&window,
                                      qs("The table could not be exported: " + written.error().message));
}

void import_table(TableWindow& window, int page, bool workbook) {
    const Platform& platform = window.platform();
    const QString file =
        platform.files.openFile(&window, QStringLiteral("Import table"), path_qs(window.state().Path_Conf),
                                QString::fromLatin1(workbook ? Xlsx_Filter : Csv_Filter));
    if (file.isEmpty())
        return;
    const Grid& g = window.grid(page);
    Result<TableImport> imported = within_memory("import the table", [&]() -> Result<TableImport> {
        const bool xlsx = is_workbook_file(to_path(file));
        Result<std::string> bytes = read_file(to_path(file), xlsx ? Xlsx_Max_Bytes : Table_Csv_Max_Bytes);
        if (!bytes)
            return bytes.error();
        if (!xlsx)
            return import_table_csv(g.desc(), *bytes, g.mode(), window.linkedTopics(), window.texts());
        const Result<std::vector<XlsxSheet>> sheets = read_xlsx(*bytes);
        TableImport refused;
        if (!sheets) {
            refused.problems.push_back({0, {}, sheets.error().message});
            return refused;
        }
        const XlsxSheet* sheet = table_sheet(g.desc(), *sheets);
        if (!sheet) {
            refused.problems.push_back(missing_sheet(g.desc(), *sheets));
            return refused;
        }
        return import_table_sheet(g.desc(), *sheet, g.mode(), window.linkedTopics(), window.texts());
    });
    if (!imported) {
        platform.boxes.error(&window, qs("The table could not be imported: " + imported.error().message));
        return;
    }
    if (!imported->problems.empty()) {
        QStringList lines;
        for (const CsvProblem& p : imported->problems)
            lines << problem_line(p);
        platform.boxes.errorList(
            &window,
            QStringLiteral("Nothing was imported from %1; the table is as it was. Correct "
                           "these places in the file and import it again:")
                .arg(file),
            lines);
        return;
    }
    window.replaceRows(page, imported->rows);
    if (!imported->warnings.empty()) {
        QStringList lines;
        for (const CsvProblem& p : imported->warnings)
            lines << problem_line(p);
        platform.boxes.warning(
            &window, QStringLiteral("The table was imported from %1. Check these places:\n").arg(file) +
                         lines.join(QLatin1Char('\n')));
    }
}

} // namespace kt

/*
 * Exports and imports one grid of a table window as CSV or as a workbook. add_exchange_actions
 * puts four entries on each page's grid menu, and each calls export_table or import_table with its
 * page and format. Both functions ask for a file through the platform's dialogs, do the file work
 * inside within_memory, and report failures in message boxes. The chosen file's extension, not the
 * entry, decides the format. An import changes the grid only when the file yields no problems.
 */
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
#include <QCoreApplication>

namespace kt {

namespace {

// The texts of the exchange's dialogs and boxes, in the language of the windows' own texts.
QString text(const char* english) {
    // Uses the "kt::ExchangeActions" context, the same one the QT_TRANSLATE_NOOP markers below
    // register their texts under, so marked and looked-up texts match.
    return QCoreApplication::translate("kt::ExchangeActions", english);
}

// Both formats are offered whichever entry opened the dialog; the file's name decides.
constexpr const char* Csv_Filter =
    QT_TRANSLATE_NOOP("kt::ExchangeActions", "CSV files (*.csv);;Workbooks (*.xlsx);;All files (*)");
// Each filter lists its own format first, so the dialog opens on the format of the entry that was
// chosen.
constexpr const char* Xlsx_Filter =
    QT_TRANSLATE_NOOP("kt::ExchangeActions", "Workbooks (*.xlsx);;CSV files (*.csv);;All files (*)");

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
    // One menu entry: its untranslated text, its object name, and whether it imports and whether
    // it uses a workbook.
    struct Entry {
        const char* text;
        const char* name;
        bool import;
        bool workbook;
    };
    const Entry entries[] = {
        {QT_TRANSLATE_NOOP("GridMenu", "Export table to CSV..."), "Act_ExportCsv", false, false},
        {QT_TRANSLATE_NOOP("GridMenu", "Import table from CSV..."), "Act_ImportCsv", true, false},
        {QT_TRANSLATE_NOOP("GridMenu", "Export table to workbook (.xlsx)..."), "Act_ExportXlsx", false, true},
        {QT_TRANSLATE_NOOP("GridMenu", "Import table from workbook (.xlsx)..."), "Act_ImportXlsx", true,
         true},
    };
    for (int page = 0; page < 2; ++page)
        for (const Entry& e : entries)
            window.addGridAction(page, e.name, e.text, [&window, page, e] {
                if (e.import)
                    import_table(window, page, e.workbook);
                else
                    export_table(window, page, e.workbook);
            });
}

void export_table(TableWindow& window, int page, bool workbook) {
    const Grid& g = window.grid(page);
    const QString file = window.platform().files.saveFile(
        &window, text(QT_TRANSLATE_NOOP("kt::ExchangeActions", "Export table")),
        path_qs(window.state().Path_Conf / (std::string(g.desc().element) + (workbook ? ".xlsx" : ".csv"))),
        text(workbook ? Xlsx_Filter : Csv_Filter));
    if (file.isEmpty())
        return;
    const Status written = within_memory("export the table", [&] {
        const std::vector<Row> rows = document_rows(g, window.linkedTopics());
        // The extension of the chosen file overrides the entry. For example, "Export table to
        // CSV..." with a file named table.xlsx still writes a workbook.
        if (is_workbook_file(to_path(file))) {
            const XlsxTable table{&g.desc(), rows};
            // The workbook holds a single table, this grid's rows.
            return write_tables_xlsx(to_path(file), std::span(&table, 1), g.mode(), window.linkedTopics());
        }
        return write_file_atomic(to_path(file), table_csv(g.desc(), rows));
    });
    if (!written)
        window.platform().boxes.error(
            &window, text(QT_TRANSLATE_NOOP("kt::ExchangeActions", "The table could not be exported: %1"))
                         .arg(qs(written.error().message)));
}

void import_table(TableWindow& window, int page, bool workbook) {
    const Platform& platform = window.platform();
    const QString file =
        platform.files.openFile(&window, text(QT_TRANSLATE_NOOP("kt::ExchangeActions", "Import table")),
                                path_qs(window.state().Path_Conf), text(workbook ? Xlsx_Filter : Csv_Filter));
    if (file.isEmpty())
        return;
    const Grid& g = window.grid(page);
    Result<TableImport> imported = within_memory("import the table", [&]() -> Result<TableImport> {
        const bool xlsx = is_workbook_file(to_path(file));
        // Each format is read with its own byte limit.
        Result<std::string> bytes = read_file(to_path(file), xlsx ? Xlsx_Max_Bytes : Table_Csv_Max_Bytes);
        if (!bytes)
            return bytes.error();
        if (!xlsx)
            return import_table_csv(g.desc(), *bytes, g.mode(), window.linkedTopics(), window.texts());
        const Result<std::vector<XlsxSheet>> sheets = read_xlsx(*bytes);
        TableImport refused;
        // An unreadable workbook, or one without this table's sheet, comes back as a refused
        // import holding one problem. It is shown in the problem list, not in the error box.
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
    // Read failures and failures caught by within_memory end here, in a single error box.
    if (!imported) {
        platform.boxes.error(
            &window, text(QT_TRANSLATE_NOOP("kt::ExchangeActions", "The table could not be imported: %1"))
                         .arg(qs(imported.error().message)));
        return;
    }
    // Any problem refuses the whole file and leaves the grid as it was; every problem is listed so
    // all can be corrected at once.
    if (!imported->problems.empty()) {
        QStringList lines;
        for (const CsvProblem& p : imported->problems)
            lines << problem_line(p);
        platform.boxes.errorList(
            &window,
            text(QT_TRANSLATE_NOOP("kt::ExchangeActions",
                                   "Nothing was imported from %1; the table is as it was. "
                                   "Correct these places in the file and import it again:"))
                .arg(file),
            lines);
        return;
    }
    // Rows are replaced before the warnings are shown, because warnings never stop an import.
    window.replaceRows(page, imported->rows);
    if (!imported->warnings.empty()) {
        QStringList lines;
        for (const CsvProblem& p : imported->warnings)
            lines << problem_line(p);
        platform.boxes.warning(
            &window, text(QT_TRANSLATE_NOOP("kt::ExchangeActions",
                                            "The table was imported from %1. Check these places:\n%2"))
                         .arg(file, lines.join(QLatin1Char('\n'))));
    }
}

} // namespace kt

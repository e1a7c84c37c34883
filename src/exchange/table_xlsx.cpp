/*
 * Turns workbook sheets into rule tables. import_table_sheet makes a sheet's rows into records and
 * hands them to import_table_records, so they get the same checks as a file's. It then merges in
 * the reader's cell problems and gives every problem a place that names the sheet and, where it
 * can, the cell. table_sheet picks the sheet that belongs to a table. missing_sheet and
 * project_sheet_problems report workbooks whose sheets do not line up with the four tables.
 */
#include "exchange/table_xlsx.h"

#include "common/text.h"
#include "exchange/table_exchange.h"
#include "exchange/xlsx_writer.h"

#include <algorithm>

namespace kt {

namespace {

// Only A to Z change, so UTF-8 bytes pass through untouched; table_by_name gets the result, so a
// sheet "Publish" counts as named after a table.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Lists visible sheets only, joined with ", ", and gives "none" when every sheet is hidden or
// there are none, so the message never ends in an empty list.
std::string sheet_names(std::span<const XlsxSheet> sheets) {
    std::string names;
    for (const XlsxSheet& s : sheets)
        if (!s.hidden)
            names += (names.empty() ? "" : ", ") + s.name;
    return names.empty() ? "none" : names;
}

// The four tables, in the order in which project_sheet_problems reports missing sheets.
constexpr TableId All_Tables[] = {TableId::Publish, TableId::Subscribe, TableId::ModbusRead,
                                  TableId::ModbusWrite};

} // namespace

// Every sheet row, the header included, becomes one record, so record i stands for sheet row i + 1
// and a problem's row can be used directly as the sheet row when naming a cell.
TableImport import_table_sheet(const TableDesc& table, const XlsxSheet& sheet, int mode,
                               std::span<const std::string> publish_topics, const TextTable& texts) {
    TableImport out;
    // With no header row there are no columns to map; the message lists the attributes of the
    // stored columns that the first row must name.
    if (sheet.rows.empty()) {
        std::string names;
        for (const Column& c : table.columns)
            if (c.stored())
                names += (names.empty() ? "" : ", ") + std::string(c.attribute);
        out.problems.push_back(
            {0, {}, "the sheet is empty; its first row must name the columns: " + names, sheet.name});
        return out;
    }
    // The sheet column of each field; the read sheet's topic text is for reading only.
    const std::vector<std::string>& header = sheet.rows.front();
    // The kept sheet column indexes, in order: record column k is sheet column fields[k].
    std::vector<int> fields;
    for (std::size_t f = 0; f < header.size(); ++f)
        if (!(table.id == TableId::ModbusRead && header[f] == Topic_For_Reading))
            fields.push_back(static_cast<int>(f));
    std::vector<CsvRecord> records;
    records.reserve(sheet.rows.size());
    // Every row is as wide as the widest value reaches, because read_xlsx fills a rectangle, so
    // indexing by a header position stays inside the row.
    for (const std::vector<std::string>& row : sheet.rows) {
        CsvRecord& record = records.emplace_back();
        record.reserve(fields.size());
        for (const int f : fields)
            record.push_back(row[static_cast<std::size_t>(f)]);
    }
    // The header text of a kept sheet column, or empty for the skipped topic column; problems from
    // import_table_records name their column by this text.
    auto name_of = [&](int column) -> std::string {
        return std::find(fields.begin(), fields.end(), column) != fields.end()
                   ? header[static_cast<std::size_t>(column)]
                   : std::string();
    };

    // Computed before the records are moved into the import; indexed by record, it gives the grid
    // row that is reported with a cell problem.
    const std::vector<int> grid_rows = record_grid_rows(records);
    out = import_table_records(table, std::move(records), mode, publish_topics, texts);

    // A cell that is not text is named for what it is; the checks of the value the spreadsheet
    // made of it would only repeat that.
    std::vector<CsvProblem> cells;
    // Cell problems of the skipped topic column are dropped along with the column.
    for (const XlsxCellProblem& p : sheet.problems) {
        if (std::find(fields.begin(), fields.end(), p.column) == fields.end())
            continue;
        const std::string column = name_of(p.column);
        // Removes the value checks on the same row and column, so a date cell in C14 is reported
        // once, by the cell problem, whatever the checks made of the serial number stored there; a
        // column with empty header text removes nothing.
        std::erase_if(out.problems, [&](const CsvProblem& q) {
            return q.row == p.row && !column.empty() && q.column == column;
        });
        // Sheet row 1 is record 0; a problem below the last grid row gets grid row 0.
        const std::size_t record = static_cast<std::size_t>(p.row - 1);
        cells.push_back({p.row, column, p.message, sheet.name + "!" + cell_name(p.column, p.row),
                         record < grid_rows.size() ? grid_rows[record] : 0});
    }
    // A row and a matched column give a cell such as publish!C14; a row without a matched column
    // names the sheet row; row 0, a problem of the whole sheet, names the sheet alone.
    for (CsvProblem& p : out.problems) {
        const auto f = std::find_if(fields.begin(), fields.end(), [&](int c) {
            return !p.column.empty() && header[static_cast<std::size_t>(c)] == p.column;
        });
        if (p.row > 0 && f != fields.end())
            p.place = sheet.name + "!" + cell_name(*f, p.row);
        else if (p.row > 0)
            p.place = sheet.name + ", sheet row " + std::to_string(p.row) +
                      (p.column.empty() ? "" : ", column " + p.column);
        else
            p.place = sheet.name;
    }
    out.problems.insert(out.problems.end(), cells.begin(), cells.end());
    // The sort is stable, so within a row the import's problems keep their order and come before
    // the cell problems appended after them.
    std::stable_sort(out.problems.begin(), out.problems.end(),
                     [](const CsvProblem& a, const CsvProblem& b) { return a.row < b.row; });
    // Any problem voids the whole sheet: no row is returned for writing.
    if (!out.problems.empty())
        out.rows.clear();
    return out;
}

// An exact name match wins, even when that sheet is hidden.
const XlsxSheet* table_sheet(const TableDesc& table, std::span<const XlsxSheet> sheets) {
    for (const XlsxSheet& s : sheets)
        if (iequals_ascii(s.name, table_name(table)))
            return &s;
    // A sheet named after another table is that table's, whatever else the workbook holds.
    const XlsxSheet* only = nullptr;
    // Hidden sheets and sheets named after any table are skipped, and a second candidate gives
    // nullptr. Asked for subscribe, sheets publish and Sheet1 give Sheet1; adding Sheet2 gives
    // nullptr.
    for (const XlsxSheet& s : sheets) {
        if (s.hidden || table_by_name(lower_ascii(s.name)))
            continue;
        if (only)
            return nullptr;
        only = &s;
    }
    return only;
}

CsvProblem missing_sheet(const TableDesc& table, std::span<const XlsxSheet> sheets) {
    return {0,
            {},
            "the workbook has no sheet \"" + std::string(table_name(table)) + "\"; its sheets are " +
                sheet_names(sheets)};
}

// A hidden sheet still counts as present for its table, but only visible sheets are reported as
// naming no table.
std::vector<CsvProblem> project_sheet_problems(std::span<const XlsxSheet> sheets) {
    std::vector<CsvProblem> problems;
    for (const TableId id : All_Tables) {
        const TableDesc& table = table_desc(id);
        if (std::none_of(sheets.begin(), sheets.end(),
                         [&](const XlsxSheet& s) { return iequals_ascii(s.name, table_name(table)); }))
            problems.push_back(missing_sheet(table, sheets));
    }
    for (const XlsxSheet& s : sheets)
        if (!s.hidden && std::none_of(std::begin(All_Tables), std::end(All_Tables), [&](TableId id) {
                return iequals_ascii(s.name, table_name(table_desc(id)));
            }))
            problems.push_back({0,
                                {},
                                "the sheet names no table; a project's workbook has the sheets publish, "
                                "subscribe, read and write",
                                s.name});
    return problems;
}

} // namespace kt

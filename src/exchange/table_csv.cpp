/*
 * Turns a rule table into CSV text and back. table_csv writes every stored column under a
 * byte-order mark with CR LF line ends. import_table_csv strips the mark, parses the text with a
 * separator chosen from it, stops at the first field that is not UTF-8, and collects warnings for
 * numbers written in exponent form. It then passes the records to import_table_records, which
 * checks the header, each record's width and characters, list cells, keys, the mode's capacity,
 * and finally the grid's own checks on a Grid filled with the rules. Problems count records until
 * on_lines maps them to file lines, and any problem empties the returned rows.
 */
#include "exchange/table_csv.h"

#include "common/csv.h"
#include "common/text.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <algorithm>

namespace kt {

namespace {

// Each record, the header included, ends with CR LF.
constexpr const char* Crlf = "\r\n";

std::string column_names(const TableDesc& table) {
    // Only stored columns, joined by ", ", so messages list exactly the names a header may use.
    std::string names;
    for (const Column& c : table.columns) {
        if (!c.stored())
            continue;
        if (!names.empty())
            names += ", ";
        names += c.attribute;
    }
    return names;
}

const Column* stored_column(const TableDesc& table, std::string_view name) {
    // Exact, case-sensitive match on the attribute; a column that is not stored cannot be named in
    // a header.
    for (const Column& c : table.columns)
        if (c.stored() && name == c.attribute)
            return &c;
    return nullptr;
}

bool blank_record(const CsvRecord& record) {
    // Fields holding only blanks count as empty. A record with no fields is also blank, since
    // all_of over nothing is true.
    return std::all_of(record.begin(), record.end(), [](const std::string& f) { return trim(f).empty(); });
}

// The first field that is not UTF-8 text: its row and the name of its column.
std::optional<CsvProblem> first_non_utf8_field(const std::vector<CsvRecord>& records) {
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t f = 0; f < records[r].size(); ++f) {
            if (first_non_utf8(records[r][f]) == std::string_view::npos)
                continue;
            const CsvRecord& header = records.front();
            // The record number is r + 1, the header being 1. The column name stays empty for a
            // header field and for a field beyond the header's width.
            std::string column = r > 0 && f < header.size() ? header[f] : std::string();
            return CsvProblem{static_cast<int>(r) + 1, std::move(column),
                              "the text is not UTF-8; save the file as UTF-8 (\"CSV UTF-8\" in a spreadsheet "
                              "program)"};
        }
    }
    return std::nullopt;
}

// Which logical column each field of a record fills (-1: a column without a name, left out).
std::vector<int> read_header(const TableDesc& table, const CsvRecord& header, const TextTable& texts,
                             std::vector<CsvProblem>& problems) {
    // Holds one entry per header field, so the result is as long as the header;
    // import_table_records relies on that for its width check.
    std::vector<int> columns;
    for (const std::string& name : header) {
        if (name.empty()) {
            columns.push_back(-1);
            continue;
        }
        const Column* c = stored_column(table, name);
        if (!c) {
            problems.push_back({1, name,
                                "not a column of the table \"" + texts.text(table.page_text) +
                                    "\"; its columns are " + column_names(table)});
            columns.push_back(-1);
        } else if (std::find(columns.begin(), columns.end(), c->index) != columns.end()) {
            problems.push_back({1, name, "the column stands twice in the header"});
            columns.push_back(-1);
        } else {
            columns.push_back(c->index);
        }
    }
    // A required column is a stored one without a load default; each missing one is reported on
    // record 1.
    for (const Column& c : table.columns)
        if (c.stored() && !c.load_default &&
            std::find(columns.begin(), columns.end(), c.index) == columns.end())
            problems.push_back(
                {1, c.attribute, "the column is missing; every rule of the document must have it"});
    return columns;
}

// A record as a row of document values: missing columns take the table's load default.
Row record_row(const TableDesc& table, const std::vector<int>& columns, CsvRecord& record) {
    // The row spans all columns. Load defaults fill the columns above index 0 first, then the
    // record's fields overwrite them. record must be as wide as columns, which the caller checks
    // first.
    Row row(table.columns.size());
    for (const Column& c : table.columns)
        if (c.index > 0 && c.load_default)
            row[static_cast<std::size_t>(c.index)] = c.load_default;
    for (std::size_t f = 0; f < record.size(); ++f)
        if (columns[f] >= 0)
            row[static_cast<std::size_t>(columns[f])] = std::move(record[f]);
    return row;
}

// A character that no XML document can hold (a control character other than tab and the line
// breaks, U+FFFE, U+FFFF): the document would lose it on saving.
std::optional<std::string> non_xml_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // For example byte 7 gives "control character 7".
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return "control character " + std::to_string(c);
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8. substr keeps the look-ahead in
        // range at the end of the text.
        if (c == 0xEF && text.substr(i + 1, 1) == "\xBF" && i + 2 < text.size() &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))
            return text[i + 2] == '\xBE' ? "character U+FFFE" : "character U+FFFF";
    }
    return std::nullopt;
}

std::string rules(int n) {
    return std::to_string(n) + (n == 1 ? " rule" : " rules");
}

// A number in the exponent form a spreadsheet program writes when a long number does not fit
// its cell, such as "1.23456789012346E+019" or "1.23457E+19".
bool exponent_form(std::string_view v) {
    if (v.starts_with('-'))
        v.remove_prefix(1);
    // Counts the leading digits and drops them from v.
    auto digits = [&v] {
        std::size_t n = 0;
        while (n < v.size() && v[n] >= '0' && v[n] <= '9')
            ++n;
        v.remove_prefix(n);
        return n;
    };
    // Trace of "1.23457E+19": one digit, ".23457" gives digits, "E+", then "19" leaves v empty, so
    // true. "12E+3" fails here; "1E5" fails below, being shorter than three characters after the
    // digits; a lowercase e never matches.
    if (digits() != 1)
        return false;
    if (v.starts_with('.')) {
        v.remove_prefix(1);
        if (digits() == 0)
            return false;
    }
    if (v.size() < 3 || v[0] != 'E' || (v[1] != '+' && v[1] != '-'))
        return false;
    v.remove_prefix(2);
    return digits() > 0 && v.empty();
}

// Gives each problem of a record the row its rule would have in the grid.
void number_grid_rows(std::vector<CsvProblem>& problems, const std::vector<CsvRecord>& records) {
    // Must run while p.row still counts records, before on_lines turns it into a file line.
    const std::vector<int> grid = record_grid_rows(records);
    for (CsvProblem& p : problems)
        if (p.row >= 1 && static_cast<std::size_t>(p.row) <= grid.size())
            p.grid_row = grid[static_cast<std::size_t>(p.row - 1)];
}

// Warnings for text cells that hold a spreadsheet's rewriting of a long number.
std::vector<CsvProblem> rewritten_numbers(const TableDesc& table, const std::vector<CsvRecord>& records) {
    std::vector<CsvProblem> warnings;
    const CsvRecord& header = records.front();
    for (std::size_t r = 1; r < records.size(); ++r)
        for (std::size_t f = 0; f < records[r].size() && f < header.size(); ++f) {
            const Column* c = stored_column(table, header[f]);
            // Only text and editable-list columns are checked; a list or number column would
            // refuse such a value anyway.
            if (c && (c->editor == Editor::Text || c->editor == Editor::EditableList) &&
                exponent_form(trim(records[r][f])))
                warnings.push_back(
                    {static_cast<int>(r) + 1, header[f],
                     "\"" + records[r][f] +
                         "\" looks like a number that a spreadsheet program rewrote in exponent "
                         "form, which drops digits; if so, type the whole value again (a table "
                         "exchanged as .xlsx keeps its text as text)"});
        }
    return warnings;
}

} // namespace

std::string table_csv(const TableDesc& table, std::span<const Row> rows) {
    // The same lambda writes the header (attribute names) and every row, skipping the same
    // unstored columns, so fields line up with the header.
    std::string out(Utf8_Bom);
    // One record: a field per stored column, in column order.
    auto record = [&out, &table](auto field_of) {
        bool first = true;
        for (const Column& c : table.columns) {
            if (!c.stored())
                continue;
            if (!first)
                out += ',';
            append_csv_field(out, field_of(c));
            first = false;
        }
        out += Crlf;
    };
    record([](const Column& c) -> std::string_view { return c.attribute; });
    for (const Row& row : rows)
        record(
            [&row](const Column& c) -> std::string_view { return row[static_cast<std::size_t>(c.index)]; });
    return out;
}

std::vector<int> record_grid_rows(const std::vector<CsvRecord>& records) {
    // Records header, rule, blank, rule give {0, 1, 0, 2}.
    std::vector<int> rows(records.size(), 0);
    int row = 0;
    for (std::size_t i = 1; i < records.size(); ++i)
        if (!blank_record(records[i]))
            rows[i] = ++row;
    return rows;
}

std::string problem_place(const CsvProblem& p) {
    const std::string row = p.grid_row > 0 ? " (row " + std::to_string(p.grid_row) + ")" : std::string();
    // A workbook's place wins: "publish!C14 (row 3)".
    if (!p.place.empty())
        return p.place + row;
    // Row 0 is the whole file: only a column, or nothing.
    if (p.row <= 0)
        return p.column.empty() ? std::string() : "column " + p.column;
    return "line " + std::to_string(p.row) + row + (p.column.empty() ? "" : ", column " + p.column);
}

TableImport import_table_csv(const TableDesc& table, std::string_view bytes, int mode,
                             std::span<const std::string> publish_topics, const TextTable& texts) {
    TableImport out;
    std::vector<CsvProblem>& problems = out.problems;
    std::string_view text = bytes;
    // The mark is removed before the separator is chosen, so it cannot stick to the first column
    // name.
    if (text.starts_with(Utf8_Bom))
        text.remove_prefix(Utf8_Bom.size());
    std::vector<int> lines;
    // lines gets the file line each record begins on; a quoted field may span several lines, so
    // records and lines differ.
    Result<std::vector<CsvRecord>> records = parse_csv(text, csv_separator(text), &lines);
    if (!records) {
        // Row 0: the problem belongs to the file as a whole.
        problems.push_back({0, {}, records.error().message});
        return out;
    }
    if (records->empty()) {
        problems.push_back(
            {0, {}, "the file is empty; its first line must name the columns: " + column_names(table)});
        return out;
    }
    // The problems name records by number until they are placed on the file's lines.
    const auto on_lines = [&lines](std::vector<CsvProblem>& found) {
        for (CsvProblem& p : found)
            if (p.row >= 1 && static_cast<std::size_t>(p.row) <= lines.size())
                p.row = lines[static_cast<std::size_t>(p.row - 1)];
    };
    // Text that is not UTF-8 stops everything else, and only its first field is reported.
    if (std::optional<CsvProblem> p = first_non_utf8_field(*records)) {
        problems.push_back(std::move(*p));
        number_grid_rows(problems, *records);
        on_lines(problems);
        return out;
    }
    // The warnings are taken before the records are moved into import_table_records.
    std::vector<CsvProblem> warnings = rewritten_numbers(table, *records);
    number_grid_rows(warnings, *records);
    // Replaces out as a whole, so the warnings are set only afterwards.
    out = import_table_records(table, std::move(*records), mode, publish_topics, texts);
    out.warnings = std::move(warnings);
    // import_table_records already gave each problem its grid row from the record number; only now
    // is the row replaced by the file line.
    on_lines(out.problems);
    on_lines(out.warnings);
    return out;
}

TableImport import_table_records(const TableDesc& table, std::vector<CsvRecord> records, int mode,
                                 std::span<const std::string> publish_topics, const TextTable& texts) {
    TableImport out;
    std::vector<CsvProblem>& problems = out.problems;
    const std::vector<int> columns = read_header(table, records.front(), texts, problems);
    // Without a valid column map no record can be read, so header problems stand alone.
    if (!problems.empty())
        return out;
    // Computed before the records are moved from, for the grid rows given to problems at the end.
    const std::vector<int> grid_rows = record_grid_rows(records);

    // Every record that holds something is a row of the grid, keyed or not.
    std::vector<Row> rows;
    std::vector<int> file_rows;
    for (std::size_t i = 1; i < records.size(); ++i) {
        CsvRecord& record = records[i];
        const int file_row = static_cast<int>(i) + 1;
        if (blank_record(record))
            continue;
        // A record of the wrong width is reported and left out of rows, so the key and grid checks
        // below never see it.
        if (record.size() != columns.size()) {
            problems.push_back({file_row,
                                {},
                                "the row has " + std::to_string(record.size()) + " fields, the header " +
                                    std::to_string(columns.size())});
            continue;
        }
        for (std::size_t f = 0; f < record.size(); ++f) {
            if (columns[f] < 0 && !trim(record[f]).empty())
                problems.push_back(
                    {file_row,
                     {},
                     "field " + std::to_string(f + 1) + " holds a value, but its column has no name"});
            else if (const std::optional<std::string> c =
                         columns[f] >= 0 ? non_xml_character(record[f]) : std::nullopt)
                problems.push_back(
                    {file_row, records.front()[f], "holds a " + *c + ", which the document cannot keep"});
        }
        rows.push_back(record_row(table, columns, record));
        file_rows.push_back(file_row);
    }

    // A row without its key above filled rows would end the table there.
    const char* key = table.columns[static_cast<std::size_t>(table.key_column)].attribute;
    // gap->row counts the collected rows from 1, hence the i + 1 comparison below.
    const std::optional<KeyGap> gap = key_gap(table, rows);
    // Cells whose value the grid cannot hold; the window's checks of them are not repeated.
    std::vector<CellPos> refused_cells;
    std::vector<int> rule_rows; ///< the file row of each rule taken
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        const int file_row = file_rows[i];
        // The grid row this row takes if kept: rows without a key are not taken, so they do not
        // advance it.
        const int grid_row = static_cast<int>(out.rows.size()) + 1;
        for (const Column& c : table.columns)
            if (c.stored())
                if (std::optional<std::string> p =
                        list_value_problem(c, row[static_cast<std::size_t>(c.index)], mode, publish_topics)) {
                    problems.push_back({file_row, c.attribute, std::move(*p)});
                    // Noted so the same cell is not reported again by the grid checks below.
                    refused_cells.push_back({grid_row, c.index});
                }
        if (trim(row[static_cast<std::size_t>(table.key_column)]).empty()) {
            problems.push_back(
                {file_row, key,
                 gap && gap->row == static_cast<int>(i) + 1
                     ? key_gap_text(*gap)
                     : "empty, but every rule needs it: fill it in or leave the whole row empty"});
            // A keyless row is not taken, so the next row gets the same grid_row; its refused
            // cells are dropped so they cannot hide that next row's grid failures.
            std::erase_if(refused_cells, [grid_row](const CellPos& p) { return p.row == grid_row; });
            continue;
        }
        out.rows.push_back(std::move(row));
        rule_rows.push_back(file_row);
    }

    // With a row_count of 51 this allows 50 rules. The problem goes on the file row of the first
    // rule past the limit, rule_rows[capacity].
    const int capacity = table.row_count(mode) - 1;
    if (out.rows.size() > static_cast<std::size_t>(capacity))
        problems.push_back({rule_rows[static_cast<std::size_t>(capacity)],
                            {},
                            "the table \"" + texts.text(table.page_text) + "\" holds " + rules(capacity) +
                                " in working mode " + std::to_string(mode) + "; the file has " +
                                rules(static_cast<int>(out.rows.size()))});

    Grid grid(table, mode);
    // The grid holds the taken rules only, so its 1-based row f.cell.row maps back through
    // rule_rows[row - 1].
    put_document_rows(grid, out.rows, publish_topics);
    for (const TableFailure& f : table_failures(grid))
        if (std::find(refused_cells.begin(), refused_cells.end(), f.cell) == refused_cells.end())
            problems.push_back({rule_rows[static_cast<std::size_t>(f.cell.row - 1)],
                                table.columns[static_cast<std::size_t>(f.cell.column)].attribute,
                                check_text(texts, f)});

    // A stable sort puts problems in file order and keeps the order found within a record.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CsvProblem& a, const CsvProblem& b) { return a.row < b.row; });
    for (CsvProblem& p : problems)
        if (p.row >= 1 && static_cast<std::size_t>(p.row) <= grid_rows.size())
            p.grid_row = grid_rows[static_cast<std::size_t>(p.row - 1)];
    // Any problem refuses the file, so no partial set of rules is returned.
    if (!problems.empty())
        out.rows.clear();
    return out;
}

} // namespace kt

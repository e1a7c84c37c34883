/*
 * Reads a register list from CSV text or from one workbook sheet into checked RegisterValue
 * entries, or refuses it whole with a problem for each row or cell that cannot be read.
 * read_register_list limits the size and settles the text encoding and the CSV separator, or the
 * workbook sheet, and then hands the records to ListReader. Its read() finds the header row,
 * collects the non-blank rows below it, fixes one address notation for the whole list and checks
 * each row. Values and problems build up in the reader's out_. Any problem at all empties the
 * values, and notes are written only for a list that passed.
 */
#include "registers/register_list.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

namespace kt {

namespace {

// The columns of a register list.
enum Field { Name, Address, Kind, Type, Order, Unit, Writable, Description, Field_Count };

// Indexed by Field, so its order must follow the enum. These names appear in messages such as "(no
// Data type column)".
constexpr std::array<const char*, Field_Count> Field_Names = {
    "Name", "Address", "Register type", "Data type", "Byte order", "Unit", "Writable", "Description"};

// The headers each column goes by, as letters and digits in lower case ("Register Type" and
// "register_type" are "registertype").
const std::array<std::initializer_list<const char*>, Field_Count> Field_Synonyms = {{
    {"name", "tag", "tagname", "tags", "variable", "variablename", "parameter", "parametername", "signal",
     "signalname", "point", "pointname", "label", "quantity", "measurement"},
    {"address", "addr", "register", "registers", "registeraddress", "regaddress", "reg", "modbusaddress",
     "startaddress", "start", "offset", "startregister", "registernumber", "regno", "registerno"},
    {"registertype", "regtype", "typeofregister", "function", "functioncode", "fc", "functioncodes",
     "objecttype", "table", "area", "modbustype", "registerkind", "datatable", "memoryarea"},
    {"datatype", "type", "format", "valuetype", "dataformat", "datatypes", "variabletype"},
    {"byteorder", "endianness", "endian", "endianess", "wordorder", "byteswap", "swap", "order"},
    {"unit", "units", "uom", "engineeringunit", "engineeringunits", "engunit"},
    {"writable", "writeable", "access", "rw", "readwrite", "mode", "accessmode", "permission", "permissions"},
    {"description", "comment", "comments", "remark", "remarks", "note", "notes", "desc", "text", "info"},
}};

// The first rows searched for the header.
constexpr std::size_t Header_Search_Rows = 50;

// Keeps only ASCII letters, lowered, and digits. Spaces, punctuation and every byte of a non-ASCII
// character are dropped, so "Reg. Type" becomes "regtype".
std::string squeezed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
    }
    return out;
}

// Fields are tried in enum order and the first synonym match wins. A cell that squeezes to nothing
// (blank, or only punctuation) names no field. "Type" reaches Data type, while "Register" alone
// reaches Address, not Register type.
std::optional<Field> field_of(std::string_view header) {
    const std::string h = squeezed(header);
    if (h.empty())
        return std::nullopt;
    for (int f = 0; f < Field_Count; ++f)
        for (const char* s : Field_Synonyms[static_cast<std::size_t>(f)])
            if (h == s)
                return static_cast<Field>(f);
    return std::nullopt;
}

// A record with no cells counts as blank too, since all_of holds on an empty range.
bool blank(const CsvRecord& record) {
    return std::all_of(record.begin(), record.end(), [](const std::string& s) { return trim(s).empty(); });
}

// A text for a document: trimmed, each control character (a line break in a sheet's cell)
// a blank.
std::string clean(std::string_view text) {
    std::string out(trim(text));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

// Builds "a", "a and b" or "a, b and c": the last item gets " and ", each earlier one ", ". An
// empty list gives an empty text.
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

// The columns of the header: the record's column of each field, or -1.
struct Header {
    // find_header fills a candidate header's columns with -1 before setting any, since a
    // value-initialised 0 would name the first column.
    std::array<int, Field_Count> column{};
    std::vector<std::string> names; ///< the header's cells as written
    // Header cells that name no field, trimmed; they are listed in the "Columns not used" note.
    std::vector<std::string> unused;
};

// One cell that a workbook holds as a typed value (a number with decimals, a formula).
struct BadCell {
    // Compared with line_of of a record and with the header's column index from 0 (see bad_cell).
    int row;
    int column;
    std::string message;
};

// Holds the records, lines and bad cells by reference, so they must outlive read(). read() moves
// its result out of out_, so it is run once per reader.
class ListReader {
public:
    ListReader(const std::vector<CsvRecord>& records, const std::vector<int>& lines, const std::string& sheet,
               const RegisterListOptions& options, const std::vector<BadCell>& bad_cells)
        : records_(records), lines_(lines), sheet_(sheet), options_(options), bad_cells_(bad_cells) {}

    RegisterList read() {
        std::size_t first = 0;
        // Without a usable header no row is read; the problems find_header raised are the whole
        // result.
        if (!find_header(first))
            return std::move(out_);
        std::vector<Raw> rows;
        for (std::size_t r = first + 1; r < records_.size(); ++r)
            if (!blank(records_[r]))
                rows.push_back(raw_row(r));
        // A header with no rows below it is refused. Notation and row checks then run on nothing.
        if (rows.empty())
            problem(line_of(first), -1, "the list names its columns but holds no register");
        decide_notation(rows);
        for (const Raw& raw : rows)
            check_row(raw);
        // One bad row refuses the whole list: its good values are dropped too. Notes are written
        // only when every row passed.
        if (!out_.problems.empty())
            out_.values.clear();
        else
            add_notes();
        return std::move(out_);
    }

private:
    // A data row before checking: the text of each mapped field and the parsed address and
    // register type. The text is empty when the column is missing or the row is short. These are
    // kept so decide_notation can see every row before check_row runs.
    struct Raw {
        std::size_t record;
        std::array<std::string, Field_Count> text;
        std::optional<WrittenAddress> address;
        std::optional<RegisterKind> kind; ///< from the register type column
        // Set when the Register type cell holds text that parse_register_kind refuses; address_of
        // parses it again for the message.
        bool kind_refused = false;
    };

    // Falls back to the record's position counted from 1 when lines_ is shorter than the records.
    int line_of(std::size_t record) const {
        return record < lines_.size() ? lines_[record] : static_cast<int>(record) + 1;
    }

    std::string place_of(std::size_t record) const {
        return sheet_.empty() ? "line " + std::to_string(line_of(record))
                              : sheet_ + " row " + std::to_string(line_of(record));
    }

    // A problem of a cell (column from 0 in the record, -1 for the whole row or file).
    void problem(int line, int column, std::string message) {
        // The column's header text as written names the column. A column of -1, or one past the
        // header's cells, leaves it empty.
        CsvProblem p{line,
                     column >= 0 && static_cast<std::size_t>(column) < header_.names.size()
                         ? header_.names[static_cast<std::size_t>(column)]
                         : std::string(),
                     std::move(message)};
        if (!sheet_.empty())
            p.place = column >= 0 ? sheet_ + "!" + cell_name(column, line)
                                  : sheet_ + (line > 0 ? " row " + std::to_string(line) : std::string());
        out_.problems.push_back(std::move(p));
    }

    // A problem of a field's cell in a row, or of the row when the list has no such column.
    void field_problem(const Raw& raw, Field f, std::string message) {
        // When the field has no column, the problem is reported on the whole row (column -1) and
        // the message says which column is missing.
        const int column = header_.column[f];
        if (column < 0)
            message = "(no " + std::string(Field_Names[f]) + " column) " + message;
        problem(line_of(raw.record), column, std::move(message));
    }

    // Takes the first non-blank record among the first 50 that names both a Name and an Address
    // column. The search stops there even when that header has problems. at receives the header's
    // record index.
    bool find_header(std::size_t& at) {
        for (std::size_t r = 0; r < records_.size() && r < Header_Search_Rows; ++r) {
            const CsvRecord& record = records_[r];
            if (blank(record))
                continue;
            Header h;
            h.column.fill(-1);
            h.names = record;
            std::vector<std::pair<Field, int>> seen;
            for (std::size_t c = 0; c < record.size(); ++c) {
                const std::optional<Field> f = field_of(record[c]);
                if (f)
                    seen.emplace_back(*f, static_cast<int>(c));
                else if (!trim(record[c]).empty())
                    h.unused.push_back(std::string(trim(record[c])));
            }
            const auto has = [&](Field f) {
                return std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.first == f; });
            };
            // A row lacking either column is not the header, so the search goes on to the next
            // row.
            if (!has(Name) || !has(Address))
                continue;
            header_ = h;
            at = r;
            header_line_ = line_of(r);
            // Holds the header's record index; add_notes looks at the records before it.
            first_data_line_ = r;
            for (const auto& [f, c] : seen) {
                // A field named by two columns keeps the first and reports the later one. Example:
                // "Tag" in column 0 and "Name" in column 2 both map to Name, so column 2 gets the
                // problem.
                if (header_.column[f] >= 0) {
                    problem(line_of(r), c,
                            "names the " + std::string(Field_Names[f]) + " column again (as \"" +
                                record[static_cast<std::size_t>(header_.column[f])] +
                                "\" does); keep one of them");
                    continue;
                }
                header_.column[f] = c;
            }
            // The header is still taken without a Data type column, but this problem makes the
            // return false, so no row is read.
            if (header_.column[Type] < 0)
                problem(line_of(r), -1,
                        "the list has no Data type column (also called Type or Format); every value needs "
                        "its data type");
            return out_.problems.empty();
        }
        problem(0, -1,
                records_.empty()
                    ? std::string("the file holds no register list")
                    : "no header found: none of the first rows names both a Name column (or Tag, "
                      "Variable, ...) and an Address column (or Register, Offset, ...)");
        return false;
    }

    Raw raw_row(std::size_t r) const {
        // kind_refused starts false. kind is parsed only when the list has the column and the cell
        // is not blank, so a blank cell leaves kind empty.
        Raw raw{r, {}, std::nullopt, std::nullopt};
        for (int f = 0; f < Field_Count; ++f) {
            const int c = header_.column[static_cast<std::size_t>(f)];
            if (c >= 0 && static_cast<std::size_t>(c) < records_[r].size())
                raw.text[static_cast<std::size_t>(f)] = records_[r][static_cast<std::size_t>(c)];
        }
        // Parsed even when the text is empty or unreadable; address_of tells those cases apart
        // from the text.
        raw.address = parse_written_address(raw.text[Address]);
        if (header_.column[Kind] >= 0 && !trim(raw.text[Kind]).empty()) {
            const auto kind = parse_register_kind(raw.text[Kind]);
            if (const RegisterKind* k = std::get_if<RegisterKind>(&kind))
                raw.kind = *k;
            else
                raw.kind_refused = true;
        }
        return raw;
    }

    // The classic notation is taken only when every address is written in it and agrees with
    // its row's register type: then there is no doubt.
    void decide_notation(const std::vector<Raw>& rows) {
        // A notation given in the options is taken as it stands; only Auto looks at the rows.
        switch (options_.addresses) {
        case AddressNotation::FromZero:
            out_.notation = NotationTaken::FromZero;
            return;
        case AddressNotation::FromOne:
            out_.notation = NotationTaken::FromOne;
            return;
        case AddressNotation::Auto:
            break;
        }
        // Every row needs a classic reading of its address, and its kind must match the row's
        // Register type cell when there is one. Example: "40001" with "holding" passes. "40001"
        // with "input" makes the whole list FromZero, and so does a single "100" anywhere.
        const bool classic = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const Raw& raw) {
            if (!raw.address)
                return false;
            const std::optional<ClassicAddress> c = classic_address(*raw.address);
            return c && (!raw.kind || *raw.kind == c->kind);
        });
        out_.notation = classic ? NotationTaken::Classic : NotationTaken::FromZero;
    }

    // Reports only the first bad cell that matches the row and column, and returns whether one was
    // reported.
    bool bad_cell(const Raw& raw, Field f) {
        const int column = header_.column[f];
        for (const BadCell& b : bad_cells_)
            if (b.row == line_of(raw.record) && b.column == column) {
                problem(b.row, b.column, b.message);
                return true;
            }
        return false;
    }

    void check_row(const Raw& raw) {
        // Counted first so that this row's problems can be told apart from earlier rows'.
        const std::size_t problems_before = out_.problems.size();
        for (int f = 0; f < Field_Count; ++f)
            if (header_.column[static_cast<std::size_t>(f)] >= 0)
                bad_cell(raw, static_cast<Field>(f));
        // A cell the workbook holds as a typed value stops the row before any of its text is read.
        if (out_.problems.size() > problems_before)
            return;

        RegisterValue v;
        v.line = line_of(raw.record);
        v.place = place_of(raw.record);
        v.name = clean(raw.text[Name]);
        // A missing name does not end the row. Address and data type are still checked, so one
        // pass can report all three.
        if (v.name.empty())
            field_problem(raw, Name, "empty; every value needs a name, which its topic is made of");

        v.written_address = std::string(trim(raw.text[Address]));
        // Its outcome is looked at only after the data type is read, for the same reason.
        const bool addressed = address_of(raw, v);

        const auto type = parse_data_type(raw.text[Type]);
        if (const CellRefusal* no = std::get_if<CellRefusal>(&type)) {
            field_problem(raw, Type, no->why);
            return;
        }
        const DataTypeText& t = std::get<DataTypeText>(type);
        v.type = t.type;
        // For a non-string type the string length is ignored: value_registers gives 1, 2 or 4.
        v.registers = value_registers(t.type, t.string_registers);
        if (!addressed)
            return;
        if (is_bit_kind(v.kind) && v.type != ValueType::Bool) {
            field_problem(raw, Type,
                          std::string("a ") + kind_words(v.kind) +
                              " is one bit, so its data type is bool, not " + value_type_name(v.type));
            return;
        }
        // The value's last register must be no higher than 65535. Example: a float32 (2 registers)
        // at 65535 would reach 65536 and is refused; at 65534 it ends on 65535.
        if (v.address + v.registers - 1 > 65535) {
            field_problem(raw, Address,
                          "the value's " + std::to_string(v.registers) + " registers from " +
                              std::to_string(v.address) + " pass 65535, the last Modbus address");
            return;
        }

        // Parsed even for coils and discrete inputs, so an unreadable order refuses those rows
        // too. It is applied only to registers.
        const auto order = parse_byte_order(raw.text[Order]);
        if (const CellRefusal* no = std::get_if<CellRefusal>(&order)) {
            field_problem(raw, Order, no->why);
            return;
        }
        const std::string& order_name = std::get<ByteOrderText>(order).name;
        if (!is_bit_kind(v.kind)) {
            const auto swaps = swaps_for(v.type, order_name);
            if (const CellRefusal* no = std::get_if<CellRefusal>(&swaps)) {
                field_problem(raw, Order, no->why);
                return;
            }
            const Swaps& s = std::get<Swaps>(swaps);
            v.swap = s.swap;
            v.swap_word = s.swap_word;
            v.order = s.order;
            // An empty cell gives an empty name, which swaps_for reads as ABCD. order_given keeps
            // that case apart for the note on defaulted orders.
            v.order_given = !order_name.empty();
        }

        // Without a Writable column every value stays read-only.
        if (header_.column[Writable] >= 0) {
            const auto writable = parse_writable(raw.text[Writable]);
            if (const CellRefusal* no = std::get_if<CellRefusal>(&writable)) {
                field_problem(raw, Writable, no->why);
                return;
            }
            v.writable = std::get<bool>(writable);
        }
        v.unit = clean(raw.text[Unit]);
        v.description = clean(raw.text[Description]);
        // The value is kept only if the row raised no problem at all, an empty name included.
        if (out_.problems.size() == problems_before)
            out_.values.push_back(std::move(v));
    }

    // The kind and protocol address of a row in the notation taken; false (with the problem
    // named) when they cannot be had.
    bool address_of(const Raw& raw, RegisterValue& v) {
        if (trim(raw.text[Address]).empty()) {
            field_problem(raw, Address, "empty; every value needs its address");
            return false;
        }
        if (!raw.address) {
            field_problem(
                raw, Address,
                "\"" + std::string(trim(raw.text[Address])) +
                    "\" is no address; give a number (40001, 100) or a hexadecimal one (0x64, 64h)");
            return false;
        }
        // Raw keeps only the flag, so the cell is parsed again to get its refusal text.
        if (raw.kind_refused) {
            const auto kind = parse_register_kind(raw.text[Kind]);
            field_problem(raw, Kind, std::get<CellRefusal>(kind).why);
            return false;
        }
        // Classic is chosen only when every row's address had a classic reading, so the optional
        // holds a value here. The classic kind is taken; the Register type cell, which agreed with
        // it, is not needed.
        if (out_.notation == NotationTaken::Classic) {
            const ClassicAddress c = *classic_address(*raw.address);
            v.kind = c.kind;
            v.address = c.address;
            return true;
        }
        // No kind from the column means either an empty cell or no column at all.
        if (!raw.kind) {
            if (header_.column[Kind] >= 0) {
                field_problem(
                    raw, Kind,
                    "empty; give coil, discrete input, holding or input (or the function code 1 to 4), or "
                    "write every address of the list in the classic notation (40001 holding, 30001 input "
                    "register, 10001 discrete input, 00001 coil)");
            } else if (options_.addresses != AddressNotation::Auto) {
                field_problem(
                    raw, Address,
                    "the list has no Register type column, and the addresses are not read in the "
                    "classic notation (40001 holding, 30001 input register, ...), which would give it; "
                    "add the column, or read the addresses automatically");
            } else if (!classic_address(*raw.address)) {
                // Without the column every address must say its type, and this one does not.
                field_problem(
                    raw, Address,
                    "the list has no Register type column, so every address must be written in the "
                    "classic notation (40001 holding, 30001 input register, 10001 discrete input, 00001 "
                    "coil), and this one is not");
            }
            // One case goes unreported: no column, a classic address, and Auto. It arises only
            // when another row's address is missing or not classic, and that row reports its own
            // problem, so the list is refused anyway.
            return false;
        }
        v.kind = *raw.kind;
        long address = raw.address->number;
        // Example in FromOne: "1" becomes protocol address 0. "0" is refused, the only value below
        // 1 that a parsed address can have.
        if (out_.notation == NotationTaken::FromOne) {
            if (address < 1) {
                field_problem(raw, Address, "0 is no address when the first register is 1");
                return false;
            }
            --address;
        }
        // Checked after the step down, so "65536" passes in FromOne (as 65535) and is refused in
        // FromZero. The classic hint is added when a FromZero address such as "400001" has a
        // classic reading.
        if (address > 65535) {
            field_problem(raw, Address,
                          "\"" + std::string(trim(raw.text[Address])) +
                              "\" is beyond 65535, the last Modbus address" +
                              (out_.notation == NotationTaken::FromZero && classic_address(*raw.address)
                                   ? " (in the classic notation it would not match its register type)"
                                   : ""));
            return false;
        }
        v.address = static_cast<int>(address);
        return true;
    }

    void add_notes() {
        // read_workbook sets the sheet note only when it picked the sheet among several shown.
        if (!sheet_.empty() && !sheet_note_.empty())
            out_.notes.push_back(sheet_note_);
        // The note appears only if some record above the header holds text; blank rows above it
        // get no note.
        if (header_line_ > 1) {
            bool above = false;
            for (std::size_t r = 0; r < first_data_line_; ++r)
                above = above || !blank(records_[r]);
            if (above)
                out_.notes.push_back("The header is on " + std::string(sheet_.empty() ? "line " : "row ") +
                                     std::to_string(header_line_) + "; what stands above it is not read.");
        }
        if (!header_.unused.empty())
            out_.notes.push_back("Columns not used: " + join(header_.unused) + ".");
        switch (out_.notation) {
        case NotationTaken::Classic:
            out_.notes.push_back(
                "Addresses are in the classic one-based notation: 40001 is holding register 0, 30001 input "
                "register 0, 10001 discrete input 0, 00001 coil 0 (six digits: 400001 and so on); the "
                "protocol address is the number less 40001, 30001, 10001 or 1.");
            break;
        case NotationTaken::FromZero:
            out_.notes.push_back("Addresses are protocol addresses as written: the first register is 0.");
            break;
        case NotationTaken::FromOne:
            out_.notes.push_back("Addresses count from 1: the protocol address is the number less 1.");
            break;
        }
        // Counts register values (not coils or discrete inputs) for which the list gave no byte
        // order.
        const long defaulted =
            std::count_if(out_.values.begin(), out_.values.end(), [](const RegisterValue& v) {
                return !v.order_given && !is_bit_kind(v.kind) && v.registers > 0;
            });
        if (defaulted > 0)
            out_.notes.push_back(
                std::to_string(defaulted) + (defaulted == 1 ? " value gives" : " values give") +
                " no byte order: ABCD (big-endian, most significant byte first) is taken, the "
                "Modbus default.");
    }

public:
    // Set by read_workbook before read() runs.
    std::string sheet_note_;

private:
    const std::vector<CsvRecord>& records_;
    const std::vector<int>& lines_;
    std::string sheet_;
    RegisterListOptions options_;
    const std::vector<BadCell>& bad_cells_;
    Header header_;
    // The header's line or sheet row as line_of gives it; 0 until a header is found.
    int header_line_ = 0;
    std::size_t first_data_line_ = 0;
    RegisterList out_;
};

// The separator of a file from its first line holding something: a tab, semicolon or comma.
char separator_of(std::string_view text) {
    // Only the text up to the first CR or LF is counted. A tab wins when there is at least one and
    // no fewer than commas and than semicolons: "Name\tAddress,Unit" has one of each, so tab.
    // Otherwise csv_separator decides.
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view first = text.substr(0, end);
    const long tabs = std::count(first.begin(), first.end(), '\t');
    if (tabs > 0 && tabs >= std::count(first.begin(), first.end(), ',') &&
        tabs >= std::count(first.begin(), first.end(), ';'))
        return '\t';
    return csv_separator(text);
}

RegisterList refused(std::string message) {
    RegisterList list;
    list.problems.push_back({0, {}, std::move(message)});
    return list;
}

RegisterList read_workbook(std::string_view bytes, const RegisterListOptions& options) {
    const Result<std::vector<XlsxSheet>> sheets = read_xlsx(bytes);
    if (!sheets)
        return refused(sheets.error().message);
    const XlsxSheet* sheet = nullptr;
    int shown = 0;
    // Without a sheet name the first sheet that is not hidden is taken. With a name, names are
    // compared without regard to ASCII case, and a hidden sheet can also be chosen. shown counts
    // the sheets not hidden, for the note.
    for (const XlsxSheet& s : *sheets) {
        shown += s.hidden ? 0 : 1;
        if (options.sheet.empty() ? !s.hidden && !sheet : iequals_ascii(s.name, options.sheet))
            sheet = &s;
    }
    if (!sheet) {
        std::string names;
        for (const XlsxSheet& s : *sheets)
            names += (names.empty() ? "\"" : ", \"") + s.name + "\"";
        return refused(options.sheet.empty() ? std::string("the workbook shows no sheet")
                                             : "the workbook has no sheet \"" + options.sheet +
                                                   "\"; its sheets are " + (names.empty() ? "none" : names));
    }
    // Sheet row i is numbered i + 1, so line_of and the bad cells' rows use the same numbers.
    std::vector<int> lines(sheet->rows.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = static_cast<int>(i) + 1;
    std::vector<BadCell> bad;
    for (const XlsxCellProblem& p : sheet->problems)
        bad.push_back({p.row, p.column, p.message});
    ListReader reader(sheet->rows, lines, sheet->name, options, bad);
    // The note names the choice only when no sheet name was given and more than one sheet is
    // shown.
    if (shown > 1 && options.sheet.empty())
        reader.sheet_note_ = "The list is read from the sheet \"" + sheet->name + "\", the first of " +
                             std::to_string(shown) + " sheets.";
    return reader.read();
}

} // namespace

RegisterList read_register_records(const std::vector<CsvRecord>& records, const std::vector<int>& lines,
                                   const std::string& sheet, const RegisterListOptions& options) {
    const std::vector<BadCell> none;
    return ListReader(records, lines, sheet, options, none).read();
}

RegisterList read_register_list(std::string_view bytes, bool workbook, const RegisterListOptions& options) {
    // The limit in MiB is the byte count shifted right by 20: 32 << 20 gives back 32.
    if (bytes.size() > Register_List_Max_Bytes)
        return refused("the file is larger than " + std::to_string(Register_List_Max_Bytes >> 20) +
                       " MiB, far beyond a register list");
    if (workbook)
        return read_workbook(bytes, options);
    std::string note;
    std::string text;
    // A byte-order mark, UTF-8 or UTF-16 in either byte order, leads to decode_text_file. Text
    // without one is used as is when it is valid UTF-8, and is otherwise read as Windows-1252 with
    // a note.
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (bytes.starts_with(Utf8_Bom) || utf16) {
        text = decode_text_file(bytes, Fallback8Bit::Utf8);
    } else if (first_non_utf8(bytes) == std::string_view::npos) {
        text = std::string(bytes);
    } else {
        text = decode_text_file(bytes, Fallback8Bit::Windows1252);
        note = "The file is not UTF-8; it was read as Windows-1252.";
    }
    // Checked on the decoded text. UTF-16 without a byte-order mark, for example, passes the UTF-8
    // test with its zero bytes and is refused here.
    if (text.find('\0') != std::string::npos)
        return refused("the file holds a zero byte: it is no text file");
    std::vector<int> lines;
    // parse_csv fills lines with each record's line in the text; line_of then uses those lines in
    // every place and problem.
    Result<std::vector<CsvRecord>> records = parse_csv(text, separator_of(text), &lines);
    if (!records)
        return refused(records.error().message);
    RegisterList list = read_register_records(*records, lines, {}, options);
    // The encoding note goes ahead of the reader's notes, and only on a list that was taken.
    if (!note.empty() && list.ok())
        list.notes.insert(list.notes.begin(), note);
    return list;
}

std::vector<std::string> problem_lines(const std::string& file, const std::vector<CsvProblem>& problems) {
    std::vector<std::string> lines;
    for (const CsvProblem& p : problems) {
        const std::string place = problem_place(p);
        // Gives "FILE: PLACE: message", or "FILE: message" when problem_place gives no place.
        lines.push_back(file + (place.empty() ? "" : ": " + place) + ": " + p.message);
    }
    return lines;
}

} // namespace kt

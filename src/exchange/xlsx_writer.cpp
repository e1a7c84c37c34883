/*
 * Builds an .xlsx workbook in a private temporary folder and hands back its bytes. tables_xlsx
 * creates a TempFolder, points a Writer (a libxlsxwriter workbook) at a file and scratch folder
 * inside it, and calls sheet once per table. It then calls close, which appends the hidden lists
 * sheet and writes the file, and reads the file back. sheet calls must all come before close,
 * because close adds the list items that sheet's validations gathered and releases the workbook.
 * write_tables_xlsx only passes those bytes to write_file_atomic.
 */
#include "exchange/xlsx_writer.h"

#include "common/files.h"
#include "common/text.h"
#include "exchange/table_exchange.h"
#include "exchange/xlsx_reader.h"
#include "tables/table_documents.h"

#include <xlsxwriter.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// Pixel width of the added topic column, which has no Column of its own to give one.
constexpr int Topic_For_Reading_Width = 220;
constexpr std::uint8_t Text_Format = 49;
// The most characters libxlsxwriter takes for a list written into the validation itself.
constexpr std::size_t Inline_List_Max = 255;

// A folder of its own for libxlsxwriter's files, removed with everything in it.
class TempFolder {
public:
    // mkdtemp replaces the XXXXXX in place, which needs the writable buffer of `pattern`. On
    // failure path_ stays empty, and tables_xlsx checks for that.
    TempFolder() {
        std::error_code ec;
        std::string pattern = path_text(fs::temp_directory_path(ec) / "kt40551-xlsx-XXXXXX");
        if (ec)
            pattern = "/tmp/kt40551-xlsx-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind silently.
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// One column of a sheet: a stored column of the table, or the read sheet's topic text.
struct SheetColumn {
    // Sheet position and table index differ once the topic column is inserted, so the Column is
    // kept and its values are read by c->index.
    const Column* column; ///< nullptr: Topic_For_Reading
};

// For the read table, the topic text column comes right after ReadCol::Topic, shifting every later
// stored column one place to the right.
std::vector<SheetColumn> sheet_columns(const TableDesc& table) {
    std::vector<SheetColumn> out;
    for (const Column& c : table.columns) {
        if (!c.stored())
            continue;
        out.push_back({&c});
        if (table.id == TableId::ModbusRead && c.index == ReadCol::Topic)
            out.push_back({nullptr});
    }
    return out;
}

// Inclusive at both ends: numbers(-1, 2) gives "-1", "0", "1", "2"; from > to gives an empty list.
std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back(std::to_string(i));
    return out;
}

// The items a column's grid offers in working mode `mode`; nothing for a column without a list.
std::optional<std::vector<std::string>> drop_down_items(const Column& c, int mode, int topics) {
    // A check box offers Y and N whatever its list source is.
    if (c.editor == Editor::CheckBox)
        return std::vector<std::string>{"Y", "N"};
    if (c.editor != Editor::FixedList)
        return std::nullopt;
    switch (c.list) {
    case ListSource::Fixed:
        return std::vector<std::string>(c.items.begin(), c.items.end());
    case ListSource::InputPositions:
        return numbers(0, Access_NByte_IN - 1);
    case ListSource::OutputPositions:
        return numbers(0, Access_NByte_OUT - 1);
    case ListSource::PublishTopics:
        break;
    }
    // Only working mode 0 links a read rule to a topic.
    if (mode != 0)
        return std::nullopt;
    // With 3 publish topics this offers "-1", "0", "1", "2".
    return numbers(-1, topics - 1);
}

// The text as a workbook stores it: a literal "_xHHHH_" would read back as the character it
// names, so its underscore is escaped itself ("_x005F_"); libxlsxwriter escapes the control
// characters.
std::string workbook_text(const std::string& text) {
    // A text without "_x" cannot hold the pattern, so it is returned unchanged.
    if (text.find("_x") == std::string::npos)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test needs i + 6 < size so text[i + 6] exists. Example: "a_x00e9_b" becomes
        // "a_x005F_x00e9_b", with the escape put in front of the original underscore.
        if (text.compare(i, 2, "_x") == 0 && i + 6 < text.size() && text[i + 6] == '_' &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                        text.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
            out += "_x005F";
        out += text[i];
    }
    return out;
}

// A workbook still owned at destruction, such as after sheet returns an Error, is closed, and so
// written, by this deleter.
struct WorkbookCloser {
    void operator()(lxw_workbook* w) const { workbook_close(w); }
};

class Writer {
public:
    // options.tmpdir points into temp_, a member, so that text outlives the constructor call.
    Writer(const fs::path& file, const fs::path& temp) : temp_(path_text(temp)) {
        lxw_workbook_options options{};
        options.tmpdir = temp_.data();
        workbook_.reset(workbook_new_opt(path_text(file).c_str(), &options));
        if (!workbook_)
            throw std::bad_alloc();
        // The built-in number format 49, "@": what is typed in stays text.
        text_ = workbook_add_format(workbook_.get());
        format_set_num_format_index(text_, Text_Format);
        // The header format repeats the text number format and adds bold.
        header_ = workbook_add_format(workbook_.get());
        format_set_num_format_index(header_, Text_Format);
        format_set_bold(header_);
    }

    Status sheet(const XlsxTable& t, int mode, std::span<const std::string> topics) {
        const TableDesc& table = *t.table;
        lxw_worksheet* ws = workbook_add_worksheet(workbook_.get(), table_name(table));
        if (!ws)
            throw std::bad_alloc();
        const std::vector<SheetColumn> columns = sheet_columns(table);
        // Zero-based: row 0 is the header, so with row_count 1024 the drop-downs span rows 1 to
        // 1023.
        const auto last_row = static_cast<lxw_row_t>(table.row_count(mode) - 1);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto col = static_cast<lxw_col_t>(i);
            const Column* c = columns[i].column;
            // The column format applies to cells left empty, so anything typed into them later is
            // stored as text.
            worksheet_set_column_pixels(
                ws, col, col, c ? static_cast<std::uint32_t>(c->width) : Topic_For_Reading_Width, text_);
            worksheet_write_string(ws, 0, col, c ? c->attribute : Topic_For_Reading, header_);
            for (std::size_t r = 0; r < t.rows.size(); ++r) {
                // A topic field that is not a number is looked up as -1.
                const std::string value =
                    c ? t.rows[r][static_cast<std::size_t>(c->index)]
                      : Get_Topic_From_Index(topics, int_or(t.rows[r][ReadCol::Topic], -1));
                // An empty value writes no cell, leaving it blank under the column's text format.
                if (value.empty())
                    continue;
                // The length is counted in UTF-16 units, so a character outside the Basic
                // Multilingual Plane counts as two. It is checked before workbook_text adds any
                // escapes.
                if (const std::size_t length = utf8_to_utf16(value).size(); length > Xlsx_Max_Cell_Chars)
                    return Error{"The table \"" + std::string(table_name(table)) +
                                 "\" cannot be written as a workbook: rule " + std::to_string(r + 1) +
                                 " holds " + std::to_string(length) + " characters in " +
                                 (c ? c->attribute : Topic_For_Reading) + ", more than the " +
                                 std::to_string(Xlsx_Max_Cell_Chars) + " a spreadsheet cell holds."};
                const std::string stored = workbook_text(value);
                if (lxw_error e =
                        worksheet_write_string(ws, static_cast<lxw_row_t>(r + 1), col, stored.c_str(), text_);
                    e != LXW_NO_ERROR)
                    return Error{std::string("The workbook cannot be made: ") + lxw_strerror(e)};
            }
            // The topic text column (null Column) gets no drop-down.
            if (c)
                if (std::optional<std::vector<std::string>> items =
                        drop_down_items(*c, mode, static_cast<int>(topics.size())))
                    validate(ws, col, last_row, std::move(*items));
        }
        // Freezes row 0 so the header stays visible while scrolling.
        worksheet_freeze_panes(ws, 1, 0);
        return Status::success();
    }

    Status close() {
        if (!lists_.empty()) {
            // The lists sheet is added after every table sheet, so it comes last in the workbook.
            lxw_worksheet* ws = workbook_add_worksheet(workbook_.get(), Lists_Sheet);
            if (!ws)
                throw std::bad_alloc();
            for (std::size_t k = 0; k < lists_.size(); ++k)
                for (std::size_t i = 0; i < lists_[k].size(); ++i)
                    worksheet_write_string(ws, static_cast<lxw_row_t>(i), static_cast<lxw_col_t>(k),
                                           lists_[k][i].c_str(), text_);
            worksheet_hide(ws);
        }
        // release() hands the pointer to workbook_close here, so WorkbookCloser does not close it
        // a second time; after this the Writer holds no workbook.
        const lxw_error e = workbook_close(workbook_.release());
        if (e != LXW_NO_ERROR)
            return Error{std::string("The workbook cannot be made: ") + lxw_strerror(e)};
        return Status::success();
    }

private:
    // A drop-down of `items` on the column's rule rows; a blank cell stays allowed, as in the
    // grid. A long list stands in the hidden lists sheet, as the validation itself holds 255
    // characters at most.
    void validate(lxw_worksheet* ws, lxw_col_t col, lxw_row_t last_row, std::vector<std::string> items) {
        // Value-initialized, so every field not set below keeps libxlsxwriter's zero default.
        lxw_data_validation v{};
        v.ignore_blank = LXW_VALIDATION_ON;
        v.dropdown = LXW_VALIDATION_ON;
        v.show_error = LXW_VALIDATION_ON;
        v.error_type = LXW_VALIDATION_ERROR_TYPE_STOP;
        // A local that must outlive the worksheet_data_validation_range call, since v only points
        // at it.
        std::string error_message = "Choose one of the column's items.";
        v.error_message = error_message.data();
        // Each item counts one extra character for its separator: {"Y", "N"} totals 4, so it stays
        // inline.
        std::size_t length = 0;
        for (const std::string& item : items)
            length += item.size() + 1;
        std::vector<char*> list;
        std::string formula;
        if (length <= Inline_List_Max) {
            // The pointers reach into `items`, which stays alive and unmoved until the range is
            // set below.
            for (std::string& item : items)
                list.push_back(item.data());
            // libxlsxwriter reads value_list up to this null entry.
            list.push_back(nullptr);
            v.validate = LXW_VALIDATION_TYPE_LIST;
            v.value_list = list.data();
        } else {
            // k is the new list's column in the lists sheet: the second long list, with 256 items,
            // gets "=lists!$B$1:$B$256".
            const int k = static_cast<int>(lists_.size());
            formula = std::string("=") + Lists_Sheet + "!$" + column_name(k) + "$1:$" + column_name(k) + "$" +
                      std::to_string(items.size());
            lists_.push_back(std::move(items));
            v.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
            v.value_formula = formula.data();
        }
        // Covers the rule rows from 1 to last_row in this column only, not the header.
        worksheet_data_validation_range(ws, 1, col, last_row, col, &v);
    }

    std::string temp_;
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook_;
    lxw_format* text_ = nullptr;
    lxw_format* header_ = nullptr;
    // One column of the hidden lists sheet per long list, in the order the validations were made.
    std::vector<std::vector<std::string>> lists_;
};

} // namespace

Result<std::string> tables_xlsx(std::span<const XlsxTable> tables, int mode,
                                std::span<const std::string> publish_topics) {
    // temp is declared before writer, so the writer and its workbook are destroyed first, on every
    // return path, and the folder is removed after.
    const TempFolder temp;
    if (temp.path().empty())
        return Error{"The workbook cannot be made: no temporary folder can be created."};
    const fs::path file = temp.path() / "tables.xlsx";
    Writer writer(file, temp.path());
    for (const XlsxTable& t : tables)
        if (Status s = writer.sheet(t, mode, publish_topics); !s)
            return s.error();
    if (Status s = writer.close(); !s)
        return s.error();
    // Reads the finished file back with a read limit of 1 GiB.
    return read_file(file, std::size_t{1} << 30);
}

Status write_tables_xlsx(const fs::path& file, std::span<const XlsxTable> tables, int mode,
                         std::span<const std::string> publish_topics) {
    Result<std::string> bytes = tables_xlsx(tables, mode, publish_topics);
    if (!bytes)
        return bytes.error();
    // Nothing is written when tables_xlsx fails.
    return write_file_atomic(file, *bytes);
}

} // namespace kt

/*
 * Reads the sheets of a workbook package held in memory into grids of cell texts, one XlsxSheet
 * per worksheet. read_xlsx opens the bytes as a zip archive. It follows the relationships from the
 * package to the workbook part and from there to shared strings, styles and each worksheet. Each
 * part's XML streams through a PartEvents reader that tracks the path of open elements. Shared
 * strings and styles are read before any sheet because SheetEvents looks up cell texts and number
 * formats in them. Cells that are not text, apart from integers in a format that shows their
 * digits, become XlsxCellProblem entries; broken structure and every size limit end the read with
 * an Error.
 */
#include "exchange/xlsx_reader.h"

#include "common/text.h"
#include "common/xml.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <new>
#include <optional>

namespace kt {

namespace {

// Messages for cell problems; SheetEvents::cell picks one by the cell's type and number format.
constexpr const char* Number_Cell = "this cell holds a number that a spreadsheet changed; type it as text";
constexpr const char* Integer_Cell =
    "this is a number cell whose number format may show it otherwise than typed, not a text cell; type "
    "the value as text (format the cell as text, or type an apostrophe before it)";
constexpr const char* Date_Cell =
    "this cell holds a date that a spreadsheet made of the text; type it as text";
constexpr const char* Formula_Cell =
    "this cell holds a formula, which a spreadsheet calculates; type the value as text (an apostrophe "
    "before \"=\" keeps it text)";
constexpr const char* Truth_Cell =
    "this cell holds a truth value that a spreadsheet made of the text; type it as text";
constexpr const char* Error_Cell = "this cell holds a spreadsheet's error value; type the value as text";

// ---- The package ----

struct ZipDiscard {
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ZipDiscard>;

// The archive reads `bytes` in place through a buffer source that neither copies nor frees them,
// so the bytes must outlive the returned Archive.
Result<Archive> open_archive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    // A failed buffer source is treated as lack of memory and thrown, not reported as a bad file.
    if (!source) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // On failure the source still belongs to the caller and is freed here; on success the archive
    // owns it.
    if (!archive) {
        zip_source_free(source);
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Error{std::string("not a workbook (.xlsx): it cannot be opened as a zip archive (") + why +
                     ")"};
    }
    zip_error_fini(&error);
    return Archive(archive);
}

// A part of the package, inflated into a buffer that never grows beyond the limit whatever the
// archive declares; nothing when the package has no such part.
Result<std::optional<std::string>> read_part(zip_t* archive, const std::string& path, std::size_t& budget) {
    // A part missing from the package is not an error here; parse_part decides whether the caller
    // needed it.
    const zip_int64_t index = zip_name_locate(archive, path.c_str(), 0);
    if (index < 0)
        return std::optional<std::string>();
    const std::unique_ptr<zip_file_t, ZipFileClose> file(
        zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        return Error{"the part " + path + " cannot be read: " + zip_strerror(archive)};
    std::string out;
    // Reads in 64 KiB chunks, each checked against both limits before it is appended, so the
    // string never holds more than a limit allows even when the archive's declared sizes are
    // wrong.
    std::array<char, 65536> buffer;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0)
            return Error{"the part " + path + " is damaged: " + zip_file_strerror(file.get())};
        if (n == 0)
            break;
        // Per-part limit first, then the budget shared by all parts of one read_xlsx: with 100 KiB
        // of budget left, a part passes its first 64 KiB chunk, leaving 36 KiB, and fails at its
        // second.
        if (out.size() + static_cast<std::size_t>(n) > Xlsx_Part_Max_Bytes)
            return Error{"the part " + path + " inflates to more than " +
                         std::to_string(Xlsx_Part_Max_Bytes >> 20) +
                         " MiB, far more than a table's workbook holds; the file is not read"};
        if (static_cast<std::size_t>(n) > budget)
            return Error{"the parts of the workbook inflate to more than " +
                         std::to_string(Xlsx_Total_Max_Bytes >> 20) +
                         " MiB together, far more than a project's workbook holds; the file is not read"};
        budget -= static_cast<std::size_t>(n);
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return std::optional<std::string>(std::move(out));
}

// ---- Names and attributes ----

// An element's name without its prefix.
std::string_view local_name(std::string_view name) {
    // "x:sheet" gives "sheet"; a name without a colon is returned whole.
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// An attribute's local name; expat gives one in a namespace as "URI\nlocal\nprefix".
std::string_view attribute_local(std::string_view name) {
    // A name without a newline is not in a namespace and is returned whole; with no prefix part
    // after the local name, the whole rest is the local name.
    const std::size_t first = name.find('\n');
    if (first == std::string_view::npos)
        return name;
    const std::string_view rest = name.substr(first + 1);
    return rest.substr(0, rest.find('\n'));
}

bool namespaced(std::string_view name) {
    return name.find('\n') != std::string_view::npos;
}

// The value of the attribute `local` without a namespace (or with one when `in_namespace`).
std::optional<std::string_view> attribute(const char* const* attributes, std::string_view local,
                                          bool in_namespace = false) {
    // Attributes come as name and value pairs ending with a null name. Namespacing must agree, so
    // a sheet's relationship id (r:id) needs in_namespace true and a plain "id" would not match
    // it.
    for (const char* const* a = attributes; *a; a += 2)
        if (namespaced(a[0]) == in_namespace && attribute_local(a[0]) == local)
            return std::string_view(a[1]);
    return std::nullopt;
}

std::optional<long long> whole_number(std::string_view text) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Rejects empty text, trailing characters, a leading '+' or space, and values beyond long
    // long: "12a" and "" give nothing, "-3" gives -3.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// The code unit of an escape "_xHHHH_" at the start of `text`.
std::optional<std::uint32_t> escaped_unit(std::string_view text) {
    // Exactly four hex digits between "_x" and "_"; the end check refuses a partial number such as
    // "_x4G00_".
    if (text.size() < 7 || text[0] != '_' || text[1] != 'x' || text[6] != '_')
        return std::nullopt;
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + 6, v, 16);
    if (ec != std::errc() || end != text.data() + 6)
        return std::nullopt;
    return v;
}

// A workbook's text with its escapes "_xHHHH_" (how the format stores characters that XML
// cannot hold, and a literal "_x" as "_x005F_x") turned back into characters.
std::string unescape(std::string_view text) {
    // Fast path: text without "_x" is copied as it is.
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::optional<std::uint32_t> unit = escaped_unit(text.substr(i));
        // Text that is not an escape, and a lone low surrogate, are copied one byte at a time, so
        // an invalid escape stays as typed.
        if (!unit || (*unit >= 0xDC00 && *unit < 0xE000)) {
            out += text[i++];
            continue;
        }
        std::uint32_t c = *unit;
        std::size_t used = 7;
        // A high surrogate needs a low one in the very next escape: "_xD83D__xDE00_" gives 0x10000
        // + (0x3D << 10) + 0x200 = U+1F600 from 14 bytes; without a low surrogate the high escape
        // stays literal text.
        if (c >= 0xD800 && c < 0xDC00) {
            const std::optional<std::uint32_t> low = escaped_unit(text.substr(i + 7));
            if (!low || *low < 0xDC00 || *low >= 0xE000) {
                out += text[i++];
                continue;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
            used = 14;
        }
        append_utf8(out, c);
        i += used;
    }
    return out;
}

// ---- Parts ----

// Follows the elements of a part by their local names (prefixes left out); each reader below
// takes what it needs from the element at hand and its ancestors.
class PartEvents : public XmlEvents {
public:
    // The element is pushed before start() and popped after end(), so at() names the element
    // itself in both.
    void start_element(std::size_t, std::string_view name, const char* const* attributes) override {
        path_.emplace_back(local_name(name));
        start(attributes);
    }
    void end_element(std::size_t) override {
        end();
        path_.pop_back();
    }
    // Text is gathered only while a reader has set collecting_; other text, such as whitespace
    // between elements, is dropped.
    void text(std::size_t, std::string_view data, bool) override {
        if (collecting_)
            text_ += data;
    }
    void markup(std::size_t) override {}

protected:
    virtual void start(const char* const* attributes) = 0;
    virtual void end() {}
    // at() tests the current element, within() any open element including the current one, and
    // parent() the enclosing element, empty at the root.
    bool at(std::string_view name) const { return !path_.empty() && path_.back() == name; }
    bool within(std::string_view name) const {
        return std::find(path_.begin(), path_.end(), name) != path_.end();
    }
    std::string_view parent() const {
        return path_.size() >= 2 ? std::string_view(path_[path_.size() - 2]) : "";
    }

    bool collecting_ = false;
    std::string text_;

private:
    std::vector<std::string> path_;
};

struct Relationship {
    std::string id;
    std::string type;
    std::string target;
};

class RelsEvents : public PartEvents {
public:
    std::vector<Relationship> rels;

protected:
    // Missing attributes become empty strings, so a relationship without Type matches no kind in
    // type_is.
    void start(const char* const* attributes) override {
        if (!at("Relationship"))
            return;
        rels.push_back({std::string(attribute(attributes, "Id").value_or("")),
                        std::string(attribute(attributes, "Type").value_or("")),
                        std::string(attribute(attributes, "Target").value_or(""))});
    }
};

struct SheetEntry {
    std::string name;
    std::string rel_id;
    bool hidden;
};

class WorkbookEvents : public PartEvents {
public:
    std::vector<SheetEntry> sheets;

protected:
    void start(const char* const* attributes) override {
        // Only sheet elements directly inside sheets count; their order is the sheet order of the
        // result, and their namespaced id (r:id) is looked up among the workbook's relationships.
        if (!at("sheet") || parent() != "sheets")
            return;
        // No state attribute means visible; any other state, such as hidden or veryHidden, marks
        // the sheet hidden.
        const std::string_view state = attribute(attributes, "state").value_or("visible");
        sheets.push_back({std::string(attribute(attributes, "name").value_or("")),
                          std::string(attribute(attributes, "id", true).value_or("")), state != "visible"});
    }
};

class StylesEvents : public PartEvents {
public:
    std::map<long long, std::string> formats; ///< the workbook's own number formats by id
    std::vector<long long> cell_formats;      ///< number format id of each cell style

protected:
    void start(const char* const* attributes) override {
        // The parent checks keep the xf elements of cellStyleXfs out: only cellXfs entries are the
        // styles that a cell's s attribute indexes by position. A custom format whose id cannot be
        // read is dropped.
        if (at("numFmt") && parent() == "numFmts") {
            if (const std::optional<long long> id =
                    whole_number(attribute(attributes, "numFmtId").value_or("")))
                formats[*id] = attribute(attributes, "formatCode").value_or("");
        } else if (at("xf") && parent() == "cellXfs") {
            // Every xf is appended, even with a missing or unreadable numFmtId (taken as 0,
            // General), so positions stay aligned with style indexes.
            cell_formats.push_back(whole_number(attribute(attributes, "numFmtId").value_or("0")).value_or(0));
        }
    }
};

// The text of a shared string item or an inline string: its runs' texts, phonetic hints left out.
class SharedStringsEvents : public PartEvents {
public:
    std::vector<std::string> strings;

protected:
    void start(const char* const*) override {
        // text_ is cleared only at each si, so the texts of all its runs add up into one string;
        // strings[i] is the text of the i-th si.
        if (at("si") && parent() == "sst") {
            text_.clear();
        } else if (at("t") && within("si") && !within("rPh")) {
            collecting_ = true;
        }
    }
    // At the end of an si its text is unescaped and stored, even when empty, so indexes stay
    // aligned with the items.
    void end() override {
        if (at("t"))
            collecting_ = false;
        else if (at("si") && parent() == "sst")
            strings.push_back(unescape(text_));
    }
};

// Number formats that show a date or a time.
bool date_format(long long id, const std::map<long long, std::string>& formats) {
    // Built-in format ids that show dates or times; any other id is a date format only when its
    // own format code says so.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58) || (id >= 71 && id <= 81))
        return true;
    const auto f = formats.find(id);
    if (f == formats.end())
        return false;
    // The letters of a date or time outside quoted text, escapes and [colour] or [$-locale] parts.
    const std::string& code = f->second;
    // Quoted text and bracketed parts are skipped to their closing mark (to the end when
    // unclosed), and so is the character after \, _ or *. So "[Red]0" and "0 \d" are not dates,
    // while "dd/mm/yyyy" and "h:mm" are.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string::npos ? code.size() : close;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            i = close == std::string::npos ? code.size() : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (std::string_view("dDmMyYhHsS").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Number formats that show an integer as its digits: General, "0" and text, built in or the
// workbook's own (LibreOffice names General as a format of its own).
bool plain_format(long long id, const std::map<long long, std::string>& formats) {
    if (id == 0 || id == 1 || id == 49)
        return true;
    const auto f = formats.find(id);
    return f != formats.end() &&
           (iequals_ascii(f->second, "General") || f->second == "0" || f->second == "@");
}

// A number stored as the integer it shows, in at most 15 digits (the digits a spreadsheet keeps).
bool exact_integer(std::string_view v) {
    // A single leading minus is allowed; "-", "1.5", "1E+20" and numbers of 16 or more digits
    // fail.
    if (v.starts_with('-'))
        v.remove_prefix(1);
    return !v.empty() && v.size() <= 15 &&
           std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Styles {
    std::map<long long, std::string> formats;
    std::vector<long long> cell_formats;

    // A missing, unreadable or out-of-range style index falls back to format 0, as for a cell
    // without s.
    long long format_of(std::string_view style) const {
        const std::optional<long long> s = whole_number(style);
        if (!s || *s < 0 || static_cast<std::size_t>(*s) >= cell_formats.size())
            return 0;
        return cell_formats[static_cast<std::size_t>(*s)];
    }
};

// A cell reference "C14" as column from 0 and row from 1.
std::optional<std::pair<int, int>> parse_cell(std::string_view ref) {
    // Up to three capital letters read in base 26 with A as 1: "C14" gives column 2, row 14; "AA1"
    // gives 26 + 1 - 1 = 26. Lower-case letters, a fourth letter or a missing row make it no cell.
    int column = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3)
        column = column * 26 + (ref[i++] - 'A' + 1);
    const std::optional<long long> row = whole_number(ref.substr(i));
    // The row must lie in 1 to 1048576 and the column within 16384; a signed row such as "A+1" or
    // "A-1" is refused.
    if (i == 0 || !row || *row < 1 || *row > 1048576 || column > 16384 || ref[i] == '+' || ref[i] == '-')
        return std::nullopt;
    return std::pair<int, int>(column - 1, static_cast<int>(*row));
}

// row counts from 1 and column from 0, as parse_cell gives them.
struct Cell {
    int row;
    int column;
    std::string text;
};

class SheetEvents : public PartEvents {
public:
    SheetEvents(const std::vector<std::string>& strings, const Styles& styles)
        : strings_(strings), styles_(styles) {}

    std::vector<Cell> cells;
    std::vector<XlsxCellProblem> problems;
    std::optional<std::string> fault; ///< why the sheet cannot be read, without its place

protected:
    void start(const char* const* attributes) override {
        if (fault)
            return;
        // A row's r is clamped into 0 to 1048577 so that a wild number still fails the range check
        // in cell() instead of overflowing int; a row without r follows the previous one.
        if (at("row") && parent() == "sheetData") {
            const std::optional<long long> r = whole_number(attribute(attributes, "r").value_or(""));
            row_ = r ? static_cast<int>(std::clamp<long long>(*r, 0, 1048577)) : row_ + 1;
            // Cells without their own r count on from column A of this row.
            column_ = -1;
        } else if (at("c") && parent() == "row") {
            if (const std::optional<std::string_view> ref = attribute(attributes, "r")) {
                const std::optional<std::pair<int, int>> p = parse_cell(*ref);
                if (!p) {
                    // A malformed reference stops the sheet: every later event is ignored and
                    // read_xlsx returns the fault with the sheet's name.
                    fault = "\"" + std::string(*ref) + "\" is not the name of a cell";
                    return;
                }
                column_ = p->first;
                row_ = p->second;
            } else {
                ++column_;
            }
            // Attributes are copied into strings; a cell without t is a number.
            type_ = attribute(attributes, "t").value_or("n");
            style_ = attribute(attributes, "s").value_or("");
            value_.clear();
            inline_.clear();
            // Per-cell state is reset here, so nothing carries over from the previous cell.
            has_value_ = has_formula_ = has_inline_ = false;
        } else if (within("c")) {
            // Inside a cell, v holds its value, f marks a formula and is holds inline text whose
            // runs t, outside phonetic rPh, are gathered.
            if (at("v")) {
                has_value_ = true;
                text_.clear();
                collecting_ = true;
            } else if (at("f")) {
                has_formula_ = true;
            } else if (at("is")) {
                has_inline_ = true;
            } else if (at("t") && within("is") && !within("rPh")) {
                text_.clear();
                collecting_ = true;
            }
        }
    }

    void end() override {
        if (fault)
            return;
        // Each run of inline text is appended, so the runs join in order.
        if (at("v") && collecting_) {
            value_ = text_;
            collecting_ = false;
        } else if (at("t") && collecting_) {
            inline_ += text_;
            collecting_ = false;
        } else if (at("c") && parent() == "row") {
            cell();
        }
    }

private:
    // The raw value also becomes the cell's text, so the cell shows in the grid and counts toward
    // the grid's extent.
    void problem(std::string text, const char* message) {
        problems.push_back({row_, column_, message});
        cells.push_back({row_, column_, std::move(text)});
    }

    void cell() {
        // Catches clamped rows, and columns counted past the last one by cells without r.
        if (row_ < 1 || row_ > 1048576 || column_ < 0 || column_ >= 16384) {
            fault = "a cell lies outside the sheet";
            return;
        }
        // A formula is a problem whatever its type; the grid shows its cached value, or its inline
        // text.
        if (has_formula_)
            return problem(type_ == "inlineStr" ? unescape(inline_) : value_, Formula_Cell);
        if (type_ == "s") {
            // A shared-string cell without v holds nothing, as does inlineStr without is and any
            // other type without v.
            if (!has_value_)
                return;
            const std::optional<long long> index = whole_number(value_);
            // An index outside the shared strings means the workbook is damaged, not that one cell
            // is wrong.
            if (!index || *index < 0 || static_cast<std::size_t>(*index) >= strings_.size()) {
                fault = "cell " + cell_name(column_, row_) + " names shared text \"" + value_ +
                        "\", which the workbook does not have";
                return;
            }
            cells.push_back({row_, column_, strings_[static_cast<std::size_t>(*index)]});
        } else if (type_ == "inlineStr") {
            if (has_inline_)
                cells.push_back({row_, column_, unescape(inline_)});
        } else if (type_ == "str") {
            // str holds a formula's text result; reached without f, it is taken as text.
            cells.push_back({row_, column_, unescape(value_)});
        } else if (!has_value_) {
            return;
        } else if (type_ == "b") {
            problem(value_, Truth_Cell);
        } else if (type_ == "e") {
            problem(value_, Error_Cell);
        } else if (type_ == "d") {
            problem(value_, Date_Cell);
        } else {
            // Any other type, n or unknown, is a number. A date format makes it a date. A value
            // that is not an exact integer ("0.1", "1E+20") was changed. An integer is kept only
            // in a plain format: "42" in General passes, while in "0.00" it is a problem because
            // it would show as 42.00.
            const long long format = styles_.format_of(style_);
            if (date_format(format, styles_.formats))
                problem(value_, Date_Cell);
            else if (!exact_integer(value_))
                problem(value_, Number_Cell);
            else if (plain_format(format, styles_.formats))
                cells.push_back({row_, column_, value_});
            else
                problem(value_, Integer_Cell);
        }
    }

    const std::vector<std::string>& strings_;
    const Styles& styles_;
    int row_ = 0;
    int column_ = -1;
    std::string type_;
    std::string style_;
    std::string value_;
    std::string inline_;
    bool has_value_ = false;
    bool has_formula_ = false;
    bool has_inline_ = false;
};

// A relationship's target as a path in the package; `from` is the folder of the part the
// relationships belong to ("xl/").
std::string part_path(std::string_view from, std::string_view target) {
    // A target starting with / counts from the package root, any other from `from`. Empty and .
    // segments drop, and .. removes the previous segment (none at the root): from xl/,
    // ../docProps/a.xml gives docProps/a.xml.
    std::string joined =
        target.starts_with('/') ? std::string(target.substr(1)) : std::string(from) + std::string(target);
    std::vector<std::string> segments;
    std::size_t at = 0;
    // <= so that the segment after the last slash is taken too.
    while (at <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', at), joined.size());
        const std::string segment = joined.substr(at, slash - at);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    std::string path;
    for (const std::string& s : segments)
        path += (path.empty() ? "" : "/") + s;
    return path;
}

// The folder keeps its trailing slash, ready for part_path; it is empty for a part at the root.
std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// xl/workbook.xml gives xl/_rels/workbook.xml.rels.
std::string rels_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return folder_of(path) + "_rels/" + std::string(file) + ".rels";
}

// The type is a URI and only its last segment is compared, so any namespace URI ending in the kind
// matches.
bool type_is(const Relationship& r, std::string_view kind) {
    return r.type.ends_with("/" + std::string(kind));
}

// A missing part is an Error only when required; an absent optional part leaves `events` as they
// were. What is inflated counts against the shared budget.
Status parse_part(zip_t* archive, const std::string& path, XmlEvents& events, bool required,
                  std::size_t& budget) {
    Result<std::optional<std::string>> part = read_part(archive, path, budget);
    if (!part)
        return part.error();
    if (!*part)
        return required ? Status(Error{"not a workbook (.xlsx): it has no part " + path}) : Status::success();
    return read_xml_events(**part, path, events);
}

} // namespace

// Bijective base 26 from column 0: 0 gives A, 25 gives Z, 26 gives AA (c = 27 yields 'A', then c =
// 1 yields 'A').
std::string column_name(int column) {
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

std::string cell_name(int column, int row) {
    return column_name(column) + std::to_string(row);
}

// One byte budget and one cell allowance are shared by all parts and sheets of this call.
Result<std::vector<XlsxSheet>> read_xlsx(std::string_view bytes) {
    Result<Archive> archive = open_archive(bytes);
    if (!archive)
        return archive.error();
    zip_t* zip = archive->get();
    std::size_t budget = Xlsx_Total_Max_Bytes;
    std::size_t cells_left = Xlsx_Total_Max_Cells;

    // The workbook part, named by the package's relationships (usually xl/workbook.xml).
    RelsEvents package_rels;
    // Package relationships are optional. Without an officeDocument relationship the workbook is
    // taken at xl/workbook.xml; with several, the last one wins.
    if (Status s = parse_part(zip, "_rels/.rels", package_rels, false, budget); !s)
        return s.error();
    std::string workbook_path = "xl/workbook.xml";
    for (const Relationship& r : package_rels.rels)
        if (type_is(r, "officeDocument"))
            workbook_path = part_path("", r.target);
    WorkbookEvents workbook;
    if (Status s = parse_part(zip, workbook_path, workbook, true, budget); !s)
        return s.error();
    RelsEvents workbook_rels;
    // Sheets, shared strings and styles are found only through the workbook's relationships, so
    // these are required.
    if (Status s = parse_part(zip, rels_of(workbook_path), workbook_rels, true, budget); !s)
        return s.error();
    const std::string folder = folder_of(workbook_path);

    SharedStringsEvents shared;
    StylesEvents styles_events;
    // Shared strings and styles are optional: without the strings every shared-string cell is a
    // fault, and without styles every number uses format 0.
    for (const Relationship& r : workbook_rels.rels) {
        Status s;
        if (type_is(r, "sharedStrings"))
            s = parse_part(zip, part_path(folder, r.target), shared, true, budget);
        else if (type_is(r, "styles"))
            s = parse_part(zip, part_path(folder, r.target), styles_events, true, budget);
        if (!s)
            return s.error();
    }
    // Moved into the Styles that every SheetEvents reads by reference, so it must outlive the
    // sheet loop.
    const Styles styles{std::move(styles_events.formats), std::move(styles_events.cell_formats)};

    std::vector<XlsxSheet> sheets;
    for (const SheetEntry& entry : workbook.sheets) {
        const auto rel = std::find_if(workbook_rels.rels.begin(), workbook_rels.rels.end(),
                                      [&](const Relationship& r) { return r.id == entry.rel_id; });
        // A sheet whose relationship id names nothing means the package is damaged.
        if (rel == workbook_rels.rels.end())
            return Error{"not a workbook (.xlsx): the sheet \"" + entry.name + "\" has no part"};
        // Chart sheets and others hold no cells.
        if (!type_is(*rel, "worksheet"))
            continue;
        SheetEvents events(shared.strings, styles);
        if (Status s = parse_part(zip, part_path(folder, rel->target), events, true, budget); !s)
            return s.error();
        const std::string& place = entry.name;
        if (events.fault)
            return Error{place + ": " + *events.fault};

        XlsxSheet sheet{entry.name, entry.hidden, {}, std::move(events.problems)};
        int rows = 0;
        int columns = 0;
        // Empty texts neither extend the grid nor count as values; a value beyond Xlsx_Max_Rows
        // rows or Xlsx_Max_Columns columns ends the read.
        for (const Cell& c : events.cells) {
            if (c.text.empty())
                continue;
            if (c.row > Xlsx_Max_Rows || c.column >= Xlsx_Max_Columns)
                return Error{place + "!" + cell_name(c.column, c.row) +
                             ": a sheet of a table holds values in " + std::to_string(Xlsx_Max_Rows) +
                             " rows and " + std::to_string(Xlsx_Max_Columns) + " columns at most (A1 to " +
                             cell_name(Xlsx_Max_Columns - 1, Xlsx_Max_Rows) + "); the sheet has more"};
            rows = std::max(rows, c.row);
            columns = std::max(columns, c.column + 1);
        }
        // Problems beyond those limits can only come from cells without text, such as a formula
        // with no cached value, and are dropped.
        std::erase_if(sheet.problems, [](const XlsxCellProblem& p) {
            return p.row > Xlsx_Max_Rows || p.column >= Xlsx_Max_Columns;
        });
        // The grid spans A1 to the last row and column holding a value: a sheet whose last values
        // lie in D10 and B12 takes 12 × 4 = 48 cells of the workbook's allowance.
        const std::size_t area = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
        if (area > cells_left)
            return Error{
                place + ": the sheets of the workbook span more than " +
                std::to_string(Xlsx_Total_Max_Cells) +
                " cells together (from A1 to the last cell holding a value of each), far more than a "
                "project's workbook holds; the file is not read"};
        cells_left -= area;
        sheet.rows.assign(static_cast<std::size_t>(rows),
                          std::vector<std::string>(static_cast<std::size_t>(columns)));
        // A later cell at the same place overwrites an earlier one.
        for (Cell& c : events.cells)
            if (!c.text.empty())
                sheet.rows[static_cast<std::size_t>(c.row - 1)][static_cast<std::size_t>(c.column)] =
                    std::move(c.text);
        // Sorted by row, then by column, so problems come in reading order.
        std::stable_sort(sheet.problems.begin(), sheet.problems.end(),
                         [](const XlsxCellProblem& a, const XlsxCellProblem& b) {
                             return a.row != b.row ? a.row < b.row : a.column < b.column;
                         });
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

} // namespace kt

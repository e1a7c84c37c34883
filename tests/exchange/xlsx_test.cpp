/*
 * Tests the workbook reader and the round trip of the project's tables through .xlsx workbooks.
 * The reader tests build small packages in memory from test-support parts: a shared styles table
 * and two shared strings, with one cell placed in B2 per case. They check the text each cell
 * gives, the one problem it raises, or the message that refuses the whole package. The table tests
 * fill every table of a project to its largest size, export it to a workbook and import it back,
 * and compare the stored document bytes before and after. Further tests import committed workbooks
 * saved by a spreadsheet program and, where soffice is installed, have it re-save an export in a
 * child process.
 */
#include "exchange/xlsx_reader.h"

#include "common/files.h"
#include "exchange/table_exchange.h"
#include "exchange/table_xlsx.h"
#include "exchange/xlsx_writer.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"
#include "test_support/temp_dir.h"
#include "test_support/xlsx_package.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kt {
namespace {

namespace fs = std::filesystem;
using test::inline_row;
using test::SheetXml;
using test::workbook_parts;
using test::zip_archive;
using test::zip_part;

// Reads the whole file up to Test_Read_Limit. A missing or unreadable file gives "<missing>"
// rather than an error, so a byte comparison simply fails and shows that text.
std::string bytes_of(const fs::path& path) {
    Result<std::string> bytes = read_file(path, Test_Read_Limit);
    return bytes ? *bytes : std::string("<missing>");
}

// KT_TEST_DATA overrides the data root. Without it the path "tests/data" is relative to the
// working directory, so the tests must run from the source root.
std::string data_file(const std::string& name) {
    const char* root = std::getenv("KT_TEST_DATA");
    return (fs::path(root ? root : "tests/data") / "xlsx" / name).string();
}

// Counts overlapping matches, because each search restarts one byte after the last hit; for
// example "aaa" holds "aa" twice.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Where two large texts first differ, with a little of each around it; empty when they are the same.
std::string difference(const std::string& got, const std::string& want) {
    // Equal texts return empty, so a test can compare the result with "" and print nothing useful
    // only when it passes.
    if (got == want)
        return {};
    // std::mismatch runs over the common length only. When one text is a prefix of the other, at
    // is the shorter length, which is where they start to differ.
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(),
                      got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), want.size())),
                      want.begin())
            .first -
        got.begin());
    // The window starts up to 80 bytes before the difference and shows 160 bytes of each text. For
    // example, a difference at byte 200 shows bytes 120 to 279; at byte 30 it shows bytes 0 to
    // 159.
    const std::size_t from = at > 80 ? at - 80 : 0;
    return "at byte " + std::to_string(at) + ": got ..." + got.substr(from, 160) + "... want ..." +
           want.substr(from, 160);
}

// ---- The reader ----

struct CellCase {
    // Label for SCOPED_TRACE, so a failing case names itself.
    const char* what;
    std::string cell; ///< a <c> element in B2
    std::string text; ///< what the cell gives
    // Null means the cell must read without any problem; otherwise exactly one problem with this
    // text is expected at B2.
    const char* problem = nullptr;
};

// Expected for values that are not integers of at most 15 digits: 16 digits, an exponent, or a
// fraction, as the cases show.
constexpr const char* Number = "this cell holds a number that a spreadsheet changed; type it as text";
// An integer typed in a cell whose number format may show it otherwise: nothing was changed, the
// cell is just not text.
constexpr const char* Integer =
    "this is a number cell whose number format may show it otherwise than typed, not a text cell; type "
    "the value as text (format the cell as text, or type an apostrophe before it)";
// Expected for cells whose style has a date format, built-in (14) or the workbook's own, and for
// t="d" cells.
constexpr const char* Date = "this cell holds a date that a spreadsheet made of the text; type it as text";
constexpr const char* Formula =
    "this cell holds a formula, which a spreadsheet calculates; type the value as text (an apostrophe before "
    "\"=\" keeps it text)";

// Styles: 0 General, 1 a date (14), 2 the workbook's own date format, 3 two decimals, 4 "0",
// 5 a time of its own inside quoted text and a colour, which is no date, 6 thousands (3).
const std::string Styles =
    "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.00\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[Red]&quot;day &quot;0\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"1\"/><xf numFmtId=\"166\"/><xf numFmtId=\"3\"/></cellXfs>";

// Every case reads a one-sheet workbook whose row 1 is A,B and whose row 2 holds the case's cell
// in B2. Shared string 0 is "0010"; shared string 1 shows the escapes, where _x000D_ becomes a
// carriage return and _x005F_ an underscore, so the following x0041_ stays literal.
TEST(XlsxReader, EveryKindOfCell) {
    const std::vector<CellCase> cases = {
        {"shared text", "<c r=\"B2\" t=\"s\"><v>0</v></c>", "0010"},
        {"shared text with escapes", "<c r=\"B2\" t=\"s\"><v>1</v></c>", "a\r\nb_x0041_"},
        {"inline runs without the phonetic hint",
         "<c r=\"B2\" t=\"inlineStr\"><is><r><t>ab</t></r><r><rPr/><t xml:space=\"preserve\"> c</t></r>"
         "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></is></c>",
         "ab c"},
        {"cached text of a formula without one", "<c r=\"B2\" t=\"str\"><v>=1+1</v></c>", "=1+1"},
        {"integer", "<c r=\"B2\"><v>10</v></c>", "10"},
        {"negative integer in format 0", "<c r=\"B2\" s=\"4\"><v>-1</v></c>", "-1"},
        {"15 digits", "<c r=\"B2\" t=\"n\"><v>123456789012345</v></c>", "123456789012345"},
        {"16 digits", "<c r=\"B2\"><v>1234567890123456</v></c>", "1234567890123456", Number},
        {"exponent", "<c r=\"B2\"><v>1.2345678901234567E+19</v></c>", "1.2345678901234567E+19", Number},
        {"fraction", "<c r=\"B2\"><v>0.5</v></c>", "0.5", Number},
        {"integer with decimals shown", "<c r=\"B2\" s=\"3\"><v>2</v></c>", "2", Integer},
        {"integer with thousands shown", "<c r=\"B2\" s=\"6\"><v>1502</v></c>", "1502", Integer},
        {"fraction with decimals shown", "<c r=\"B2\" s=\"3\"><v>2.5</v></c>", "2.5", Number},
        {"built-in date format", "<c r=\"B2\" s=\"1\"><v>45689</v></c>", "45689", Date},
        {"own date format", "<c r=\"B2\" s=\"2\"><v>45689</v></c>", "45689", Date},
        {"quoted letters are no date", "<c r=\"B2\" s=\"5\"><v>3</v></c>", "3", Integer},
        {"ISO date cell", "<c r=\"B2\" t=\"d\"><v>2026-01-02</v></c>", "2026-01-02", Date},
        {"formula", "<c r=\"B2\"><f>1+1</f><v>2</v></c>", "2", Formula},
        {"formula giving text", "<c r=\"B2\" t=\"str\"><f>A1&amp;\"x\"</f><v>ax</v></c>", "ax", Formula},
        {"truth value", "<c r=\"B2\" t=\"b\"><v>1</v></c>", "1",
         "this cell holds a truth value that a spreadsheet made of the text; type it as text"},
        {"error value", "<c r=\"B2\" t=\"e\"><v>#DIV/0!</v></c>", "#DIV/0!",
         "this cell holds a spreadsheet's error value; type the value as text"},
        {"styled blank", "<c r=\"B2\" s=\"1\"/>", ""},
        {"cell without a reference follows A2", "<c t=\"s\"><v>0</v></c>", "0010"},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string row = "<row r=\"2\">" + c.cell + "</row>";
        // A cell without r takes the column after the previous cell. An A2 cell is put before it
        // so it lands in B2 like the other cases.
        if (c.cell.find(" r=\"B2\"") == std::string::npos)
            row = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a</t></is></c>" + c.cell + "</row>";
        // Styles is passed to every case, so the s attribute of each cell indexes the seven
        // cellXfs listed above.
        const std::string book = zip_archive(workbook_parts({{"s", inline_row(1, {"A", "B"}) + row}},
                                                            {"0010", "a_x000D_\nb_x005F_x0041_"}, Styles));
        const Result<std::vector<XlsxSheet>> sheets = read_xlsx(book);
        ASSERT_TRUE(sheets.ok()) << sheets.error().message;
        ASSERT_EQ(sheets->size(), 1u);
        const XlsxSheet& s = sheets->front();
        // A styled cell without a value adds no row, so a blank case leaves only the header row.
        ASSERT_EQ(s.rows.size(), c.text.empty() ? 1u : 2u);
        if (!c.text.empty()) {
            EXPECT_EQ(s.rows[1][1], c.text);
        }
        if (c.problem) {
            ASSERT_EQ(s.problems.size(), 1u);
            // Problem rows count from 1 as in the sheet, while columns count from 0, so B2 is row
            // 2, column 1.
            EXPECT_EQ(s.problems[0].row, 2);
            EXPECT_EQ(s.problems[0].column, 1);
            EXPECT_EQ(s.problems[0].message, c.problem);
        } else {
            // gtest streams the message only when the expectation fails, so front() is reached
            // only when problems is not empty.
            EXPECT_TRUE(s.problems.empty()) << s.problems.front().message;
        }
    }
}

// Rows are padded to the widest row of their sheet, and gaps between rows become empty rows. Sheet
// one's row 4 has three cells, so each of its four rows has three.
TEST(XlsxReader, SheetsInTheWorkbooksOrderAndRowsAsWideAsTheWidest) {
    const std::string book = zip_archive(
        workbook_parts({{"publish", inline_row(1, {"a"}) + inline_row(4, {"", "", "c"})},
                        {"lists", inline_row(1, {"0"}), "hidden"},
                        {"Notes", "<row r=\"3\"><c r=\"AB3\" t=\"inlineStr\"><is><t>n</t></is></c></row>"}}));
    const Result<std::vector<XlsxSheet>> sheets = read_xlsx(book);
    ASSERT_TRUE(sheets.ok()) << sheets.error().message;
    ASSERT_EQ(sheets->size(), 3u);
    EXPECT_EQ((*sheets)[0].name, "publish");
    EXPECT_EQ((*sheets)[0].rows, (std::vector<std::vector<std::string>>{
                                     {"a", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", "c"}}));
    EXPECT_FALSE((*sheets)[0].hidden);
    // The third field of the "lists" sheet marks it hidden; the reader keeps that as a flag and
    // still returns the sheet in workbook order.
    EXPECT_TRUE((*sheets)[1].hidden);
    EXPECT_EQ((*sheets)[2].rows.size(), 3u);
    // AB is column index 27: A through Z are 0 to 25, AA is 26, AB is 27.
    EXPECT_EQ((*sheets)[2].rows[2][27], "n");
    // cell_name takes a column counted from 0 and a row counted from 1. XFD1048576 is the last
    // cell a sheet can address.
    EXPECT_EQ(cell_name(27, 3), "AB3");
    EXPECT_EQ(cell_name(0, 1), "A1");
    EXPECT_EQ(cell_name(16383, 1048576), "XFD1048576");
}

TEST(XlsxReader, RefusedPackages) {
    test::Parts bomb = workbook_parts({{"s", inline_row(1, {"a"})}});
    // Zeros compress to almost nothing; inflated they are beyond any table's workbook.
    bomb[1].second = std::string("<worksheet xmlns=\"") + test::Main_Ns + "\"><sheetData/>" +
                     std::string(Xlsx_Part_Max_Bytes, ' ') + "</worksheet>";
    // A package whose other parts are intact but which lacks xl/workbook.xml is refused with the
    // same message as an empty input.
    test::Parts no_workbook = workbook_parts({{"s", ""}});
    std::erase_if(no_workbook, [](const auto& p) { return p.first == "xl/workbook.xml"; });
    // One row past Xlsx_Max_Rows; the expected message shows that limit as row 4096 with column A.
    const std::string far_cell = "<row r=\"" + std::to_string(Xlsx_Max_Rows + 1) + "\">" + "<c r=\"A" +
                                 std::to_string(Xlsx_Max_Rows + 1) +
                                 "\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
    // Only cells with values count toward the limits, so a styled blank in the last addressable
    // cell is read without error.
    const std::string far_blank = "<row r=\"1048576\"><c r=\"XFD1048576\" s=\"0\"/></row>";
    // Each sheet spans A1 to its last value; four full sheets are the most a workbook may span.
    std::vector<SheetXml> full_sheets;
    // Each sheet has a value at BL4096, so it spans 4096 × 64 = 262144 cells. Four sheets reach
    // exactly 1048576, the allowed total; the fifth exceeds it and names itself in the message.
    for (const char* name : {"s1", "s2", "s3", "s4", "s5"})
        full_sheets.push_back(
            {name, "<row r=\"4096\"><c r=\"BL4096\" t=\"inlineStr\"><is><t>x</t></is></c></row>"});
    struct Case {
        const char* what;
        std::string bytes;
        std::string message; ///< empty: the workbook is read
    };
    const std::vector<Case> cases = {
        {"not a zip", "Topic,QoS\r\n",
         "not a workbook (.xlsx): it cannot be opened as a zip archive (Not a zip archive)"},
        {"empty", "", "not a workbook (.xlsx): it has no part xl/workbook.xml"},
        {"a zip without a workbook", zip_archive({{"a.txt", "a"}}),
         "not a workbook (.xlsx): it has no part xl/workbook.xml"},
        {"no workbook part", zip_archive(no_workbook),
         "not a workbook (.xlsx): it has no part xl/workbook.xml"},
        {"zip bomb", zip_archive(bomb),
         "the part xl/worksheets/sheet1.xml inflates to more than 32 MiB, far more than a table's workbook "
         "holds; "
         "the file is not read"},
        {"not well-formed", zip_archive(workbook_parts({{"s", "<row>"}})),
         "xl/worksheets/sheet1.xml is not well-formed XML"},
        {"unknown shared text",
         zip_archive(workbook_parts({{"s", "<row><c r=\"A1\" t=\"s\"><v>3</v></c></row>"}})),
         "s: cell A1 names shared text \"3\", which the workbook does not have"},
        {"bad reference", zip_archive(workbook_parts({{"s", "<row><c r=\"1A\"/></row>"}})),
         "s: \"1A\" is not the name of a cell"},
        {"a value beyond the rows", zip_archive(workbook_parts({{"s", far_cell}})),
         "s!A4097: a sheet of a table holds values in 4096 rows and 64 columns at most (A1 to BL4096); the "
         "sheet "
         "has more"},
        {"a blank cell far away", zip_archive(workbook_parts({{"s", far_blank}})), ""},
        {"four full sheets", zip_archive(workbook_parts({full_sheets.begin(), full_sheets.begin() + 4})), ""},
        {"five full sheets", zip_archive(workbook_parts(full_sheets)),
         "s5: the sheets of the workbook span more than 1048576 cells together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<std::vector<XlsxSheet>> sheets = read_xlsx(c.bytes);
        if (c.message.empty()) {
            EXPECT_TRUE(sheets.ok()) << sheets.error().message;
            continue;
        }
        ASSERT_FALSE(sheets.ok());
        // Only the start of the message is compared, so the reader may add detail after it, such
        // as the zip library's reason.
        EXPECT_EQ(sheets.error().message.substr(0, c.message.size()), c.message);
    }
}

// ---- Tables as workbooks ----

using Cells = std::vector<std::pair<int, std::string>>;

// Texts that a spreadsheet would turn into numbers, dates, formulas or truth values, or that need
// XML escaping, non-ASCII handling, kept spaces, or literal _xHHHH_ sequences.
const char* const Tricky[] = {"0010",
                              "3e5",
                              "=1+1",
                              "1/2",
                              "12345678901234567890",
                              "Grüße °C «ä» 温度",
                              "say \"hi\", ok; <b>&amp;",
                              " lead and trail ",
                              "_x000D_ and _x0041_",
                              "-1",
                              "TRUE",
                              "+1",
                              "@SUM(A1)",
                              "tab\there"};

// Cycles through Tricky by row and appends the row number, so each row's text differs. For
// example, with 14 entries row 15 gives "3e5 15".
std::string tricky(int r) {
    return std::string(Tricky[static_cast<std::size_t>(r) % std::size(Tricky)]) + " " + std::to_string(r);
}

// A project whose four tables are as large as the windows allow in working mode `mode`, every
// stored column filled, the texts a spreadsheet would change among them.
struct LargestProject {
    // Owns the project directory, which lives as long as the fixture.
    TempDir dir;
    // Publish topics in row order, starting with row 1. The read rules name them and the layout
    // test checks them.
    std::vector<std::string> topics;

    // Writes the working mode into the project directory first, so the export and import read the
    // same mode the grids were sized with.
    explicit LargestProject(int mode) {
        EXPECT_TRUE(write_file_atomic(dir.path() / ParGen_File, "<Par_Gen><Working_Mode>" +
                                                                    std::to_string(mode) +
                                                                    "</Working_Mode></Par_Gen>"));
        Grid publish(Publish_Table, mode), subscribe(Subscribe_Table, mode);
        // Rows start at 1, which leaves row 0 of each grid alone. The rule counts checked later
        // equal row_count() minus one.
        for (int r = 1; r < publish.row_count(); ++r) {
            const std::string n = std::to_string(r);
            // Odd rows get a leading-zero segment and even rows a non-ASCII one. The templates
            // carry quotes, semicolons and CR LF.
            const Cells cells = {{PubCol::Topic, "plant/" + std::string(r % 2 ? "0012/" : "ä/") + n},
                                 {PubCol::Retained, r % 3 ? "N" : "Y"},
                                 {PubCol::QoS, std::to_string(r % 3)},
                                 {PubCol::DataType, r % 2 ? "Int" : "String"},
                                 {PubCol::Dimension, "2"},
                                 {PubCol::Position, std::to_string(r % 1400)},
                                 {PubCol::IPAddress, "10.0.0." + std::to_string(r % 250)},
                                 {PubCol::FormatHex, r % 2 ? "Y" : "N"},
                                 {PubCol::InputTemplate, "in;put, \"" + n + "\"\r\nline 2"},
                                 {PubCol::Template, "{\"v\": $VALUE$,\r\n \"n\": \"" + tricky(r) + "\"}"},
                                 {PubCol::OnChange, "Y"},
                                 {PubCol::OnCMD, "N"},
                                 {PubCol::OnTimer, "Y"},
                                 {PubCol::Time, "1000"},
                                 {PubCol::Mnemonic, tricky(r)}};
            for (const auto& [c, text] : cells)
                publish.set_cell(r, c, text);
            topics.push_back(publish.cell(r, PubCol::Topic));
        }
        for (int r = 1; r < subscribe.row_count(); ++r) {
            const Cells cells = {{SubCol::Topic, "plant/cmd/" + std::to_string(r)},
                                 {SubCol::Retained, "N"},
                                 {SubCol::QoS, "0"},
                                 {SubCol::DataType, "Float"},
                                 {SubCol::Dimension, "4"},
                                 {SubCol::Position, std::to_string(r % 1400)},
                                 {SubCol::IPAddress, "10.1.0.1"},
                                 {SubCol::Port, "0010"},
                                 {SubCol::EthType, "UDP"},
                                 {SubCol::InputTemplate, "=1+1"},
                                 {SubCol::FormatHex, "N"},
                                 {SubCol::Template, "{\"set\": @x0.32@}\r\n"},
                                 {SubCol::Mnemonic, tricky(r + 3)}};
            for (const auto& [c, text] : cells)
                subscribe.set_cell(r, c, text);
        }
        Grid read(Read_Table, mode), write(Write_Table, mode);
        for (int r = 1; r < read.row_count(); ++r) {
            const Cells cells = {{ReadCol::Enable, r % 2 ? "Y" : "N"},
                                 {ReadCol::IP_Address, "192.168.1." + std::to_string(r % 250 + 1)},
                                 {ReadCol::Port, "502"},
                                 {ReadCol::Slave_ID, std::to_string(r % 247 + 1)},
                                 {ReadCol::Type, "Holding Register"},
                                 {ReadCol::Address, std::to_string(r * 10)},
                                 {ReadCol::NPoint, "2"},
                                 {ReadCol::PollTime, "1000"},
                                 {ReadCol::MaxError, "3"},
                                 {ReadCol::Position, std::to_string(r * 2)},
                                 {ReadCol::Bit, "0"},
                                 {ReadCol::Swap, "N"},
                                 {ReadCol::SwapWord, "Y"},
                                 {ReadCol::Topic, topics[static_cast<std::size_t>(r) % topics.size()]},
                                 {ReadCol::Mnemonic, tricky(r + 5)}};
            for (const auto& [c, text] : cells)
                read.set_cell(r, c, text);
        }
        for (int r = 1; r < write.row_count(); ++r) {
            const Cells cells = {{WriteCol::Enable, "Y"},
                                 {WriteCol::IP_Address, "192.168.2." + std::to_string(r % 250 + 1)},
                                 {WriteCol::Port, "502"},
                                 {WriteCol::Slave_ID, "1"},
                                 {WriteCol::Type, r % 2 ? "Coil Status" : "Holding Register"},
                                 {WriteCol::Address, std::to_string(r * 10)},
                                 {WriteCol::NPoint, "1"},
                                 {WriteCol::PollTime, "0"},
                                 {WriteCol::OnChange, "Y"},
                                 {WriteCol::OnCMD, "N"},
                                 {WriteCol::MaxError, "0"},
                                 {WriteCol::Position, std::to_string(r * 2)},
                                 {WriteCol::Bit, std::to_string(r % 8)},
                                 {WriteCol::Swap, "N"},
                                 {WriteCol::SwapWord, "N"},
                                 {WriteCol::Mnemonic, tricky(r + 7)}};
            for (const auto& [c, text] : cells)
                write.set_cell(r, c, text);
        }
        EXPECT_TRUE(save_topic_document(dir.path() / MQTT_Set_Topic_File, publish, subscribe, true));
        EXPECT_TRUE(save_access_document(dir.path() / ModbusTCPM_SetAccess_File, read, write, topics));
    }
    fs::path topic_file() const { return dir.path() / MQTT_Set_Topic_File; }
    fs::path access_file() const { return dir.path() / ModbusTCPM_SetAccess_File; }
};

// Runs in both working modes because they size the tables differently. It checks the
// whole-workbook round trip and then each table alone, and both must leave the two document files
// byte for byte as saved.
TEST(TableXlsx, RoundTripOfTheLargestProjectKeepsTheDocumentBytes) {
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        const LargestProject p(mode);
        const std::string topics = bytes_of(p.topic_file());
        const std::string access = bytes_of(p.access_file());
        const fs::path book = p.dir.path() / "plant.xlsx";
        const Result<int> exported = export_workbook(p.dir.path(), nullptr, book);
        ASSERT_TRUE(exported.ok()) << exported.error().message;
        // Nothing but text cells: every cell names a shared string.
        const std::string bytes = bytes_of(book);
        // Each sheet must write every cell as shared text, with no numeric cells. More than 15
        // cells rules out a sheet that holds only a header.
        for (int s = 1; s <= 4; ++s) {
            const std::string sheet = zip_part(bytes, "xl/worksheets/sheet" + std::to_string(s) + ".xml");
            EXPECT_GT(count(sheet, "<c "), 15u);
            EXPECT_EQ(count(sheet, "<c "), count(sheet, " t=\"s\""));
        }
        ProjectImport done = *import_workbook_into_project(p.dir.path(), nullptr, bytes, TextTable());
        ASSERT_TRUE(done.problems.empty()) << done.problems[0].place << ": " << done.problems[0].message;
        EXPECT_EQ(done.rules, *exported);
        // Mode 1: 1024 publish, 1024 subscribe, 512 read and 512 write rules, 3072 in all. Mode 0
        // has a single subscribe rule, so 2049.
        EXPECT_EQ(done.rules, mode == 1 ? 1024 + 1024 + 512 + 512 : 1024 + 1 + 512 + 512);
        EXPECT_EQ(difference(bytes_of(p.topic_file()), topics), "");
        EXPECT_EQ(difference(bytes_of(p.access_file()), access), "");
        // And one table at a time.
        for (const char* name : {"publish", "subscribe", "read", "write"}) {
            SCOPED_TRACE(name);
            const TableDesc& table = *table_by_name(name);
            ASSERT_TRUE(export_workbook(p.dir.path(), &table, book).ok());
            const Result<ProjectImport> one =
                import_workbook_into_project(p.dir.path(), &table, bytes_of(book), TextTable());
            ASSERT_TRUE(one.ok()) << one.error().message;
            EXPECT_TRUE(one->problems.empty()) << one->problems[0].place << ": " << one->problems[0].message;
            EXPECT_EQ(difference(bytes_of(p.topic_file()), topics), "");
            EXPECT_EQ(difference(bytes_of(p.access_file()), access), "");
        }
    }
}

// The sheet a spreadsheet program opens: a bold frozen header, the grid's widths, text columns
// and the grid's drop-downs; the read sheet names each rule's topic.
TEST(TableXlsx, SheetsCarryTheGridsLayoutAndDropDowns) {
    // Mode 0 is used; its subscribe table has one rule, so that sheet's drop-down covers only I2.
    const LargestProject p(0);
    const fs::path book = p.dir.path() / "plant.xlsx";
    ASSERT_TRUE(export_workbook(p.dir.path(), nullptr, book).ok());
    const std::string bytes = bytes_of(book);
    const std::string workbook = zip_part(bytes, "xl/workbook.xml");
    // The four table sheets come first in a fixed order, and the lists sheet, which feeds the
    // drop-downs, follows as a hidden fifth sheet.
    EXPECT_NE(
        workbook.find("<sheet name=\"publish\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"subscribe\" "
                      "sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"read\" sheetId=\"3\" r:id=\"rId3\"/><sheet "
                      "name=\"write\" sheetId=\"4\" r:id=\"rId4\"/><sheet name=\"lists\" sheetId=\"5\" "
                      "state=\"hidden\""),
        std::string::npos)
        << workbook;
    const std::string publish = zip_part(bytes, "xl/worksheets/sheet1.xml");
    EXPECT_NE(
        publish.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"),
        std::string::npos);
    // Topic is 300 pixels wide, as in the grid; every column is formatted as text.
    EXPECT_NE(publish.find("<col min=\"1\" max=\"1\" width=\"42.85546875\" style=\"1\" customWidth=\"1\"/>"),
              std::string::npos)
        << publish.substr(0, 2000);
    const std::string styles = zip_part(bytes, "xl/styles.xml");
    // numFmtId 49 is the built-in text format "@". The bold font styles the header row.
    EXPECT_NE(styles.find("<xf numFmtId=\"49\""), std::string::npos);
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    struct DropDown {
        int sheet;
        std::string range;
        std::string items;
    };
    // Ranges start at row 2, below the header, and end at the last rule row: 1024 publish rules
    // give rows 2 to 1025, and 512 read or write rules give rows 2 to 513. Fixed choices are
    // inline lists, and longer ones refer to columns of the hidden lists sheet.
    const std::vector<DropDown> drop_downs = {
        {1, "B2:B1025", "\"Y,N\""},
        {1, "C2:C1025", "\"0,1,2\""},
        {1, "D2:D1025", "\"Int,SInt,Float,String,Base64\""},
        {2, "I2", "\"TCP,UDP\""},
        {3, "E2:E513", "\"Coil Status,Input Status,Holding Register,Input Register\""},
        {3, "J2:J513", "lists!$A$1:$A$1500"},
        {3, "K2:K513", "\"0,1,2,3,4,5,6,7\""},
        {3, "N2:N513", "lists!$B$1:$B$1025"},
        {4, "E2:E513", "\"Coil Status,Holding Register\""},
        {4, "L2:L513", "lists!$C$1:$C$1500"},
    };
    for (const DropDown& d : drop_downs) {
        SCOPED_TRACE(d.range);
        const std::string sheet = zip_part(bytes, "xl/worksheets/sheet" + std::to_string(d.sheet) + ".xml");
        const std::size_t at = sheet.find("sqref=\"" + d.range + "\"><formula1>" + d.items + "</formula1>");
        EXPECT_NE(at, std::string::npos);
    }
    const Result<std::vector<XlsxSheet>> sheets = read_xlsx(bytes);
    ASSERT_TRUE(sheets.ok());
    const XlsxSheet& read = (*sheets)[2];
    // Columns 13 and 14 of the read sheet are the topic index and its topic text; read rule 1
    // names topics[1], so its index is 1.
    EXPECT_EQ(read.rows[0][13], "Index_Topic");
    EXPECT_EQ(read.rows[0][14], "Topic (for reading)");
    EXPECT_EQ(read.rows[1][13], "1");
    EXPECT_EQ(read.rows[1][14], p.topics[1]);
    const XlsxSheet& lists = (*sheets)[4];
    // Column B of lists starts at -1, so row 1025 (index 1024) holds 1023.
    EXPECT_EQ(lists.rows[0][1], "-1");
    EXPECT_EQ(lists.rows[1024][1], "1023");
    EXPECT_EQ(lists.rows[1499][0], "1499");
}

// Workbooks that a spreadsheet program saved (see data/xlsx/README): the publish sheet of an
// export opened and saved again, and the same table opened from CSV, where the program typed
// what looked like numbers, dates and formulas.
TEST(TableXlsx, WorkbooksASpreadsheetProgramSaved) {
    // The first half reads calc_saved.xlsx, whose values the program stored as text; the second
    // reads calc_from_csv.xlsx, where it typed them.
    const TextTable texts;
    const Result<std::string> saved = read_file(data_file("calc_saved.xlsx"), Xlsx_Max_Bytes);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const Result<std::vector<XlsxSheet>> sheets = read_xlsx(*saved);
    ASSERT_TRUE(sheets.ok()) << sheets.error().message;
    ASSERT_NE(table_sheet(Publish_Table, *sheets), nullptr);
    // Imported with working mode 1. Not one problem is allowed, and the three rules keep their
    // leading zeros and formula-like texts.
    const TableImport imported =
        import_table_sheet(Publish_Table, *table_sheet(Publish_Table, *sheets), 1, {}, texts);
    ASSERT_TRUE(imported.problems.empty())
        << imported.problems[0].place << ": " << imported.problems[0].message;
    ASSERT_EQ(imported.rows.size(), 3u);
    EXPECT_EQ(imported.rows[0][PubCol::Topic], "plant/0012");
    EXPECT_EQ(imported.rows[0][PubCol::Mnemonic], "0010");
    EXPECT_EQ(imported.rows[1][PubCol::Mnemonic], "=1+1");
    EXPECT_EQ(imported.rows[2][PubCol::Mnemonic], "1/2");
    EXPECT_EQ(imported.rows[1][PubCol::QoS], "1");
    // That program reads the escaped carriage return of a CR LF but keeps only the line feed.
    EXPECT_EQ(imported.rows[0][PubCol::Template], "{\"v\":$VALUE$,\n\"u\":\"°C\"}");

    const Result<std::string> typed = read_file(data_file("calc_from_csv.xlsx"), Xlsx_Max_Bytes);
    ASSERT_TRUE(typed.ok()) << typed.error().message;
    const Result<std::vector<XlsxSheet>> typed_sheets = read_xlsx(*typed);
    ASSERT_TRUE(typed_sheets.ok()) << typed_sheets.error().message;
    // Takes the first sheet directly, since the program named it after the CSV file, not after the
    // table.
    const TableImport refused = import_table_sheet(Publish_Table, typed_sheets->front(), 1, {}, texts);
    std::vector<std::string> places;
    for (const CsvProblem& p : refused.problems)
        places.push_back(p.place + ": " + p.message);
    // Its integers (QoS 1, Dimension 2, the Mnemonic 0010 shown as 10) are read as shown.
    EXPECT_EQ(places, (std::vector<std::string>{
                          std::string("publish!O3: ") + Formula,
                          std::string("publish!O4: ") + Date,
                      }));
    EXPECT_TRUE(refused.rows.empty());
    const XlsxSheet& cells = typed_sheets->front();
    // The typed 0010 reads back as the 10 the program stored; it passes only because it is an
    // integer in a General cell.
    EXPECT_EQ(cells.rows[1][14], "10");
    EXPECT_EQ(cells.rows[2][2], "1");
}

// The same with the spreadsheet program itself where it is installed: an export opened and
// saved again imports to the same document bytes.
TEST(TableXlsx, SavedAgainBySofficeWhereInstalled) {
    const char* soffice = "/usr/bin/soffice";
    // Skips rather than fails when the program is absent.
    if (!fs::exists(soffice))
        GTEST_SKIP() << "soffice (LibreOffice Calc) is not installed; the committed workbooks in "
                        "data/xlsx cover a spreadsheet program's files";
    const TempDir dir;
    ASSERT_TRUE(
        write_file_atomic(dir.path() / ParGen_File, "<Par_Gen><Working_Mode>1</Working_Mode></Par_Gen>"));
    // The mnemonics repeat the tricky texts, so the re-saved workbook must keep them as text for
    // the bytes to match.
    const std::string csv = "Topic,Retained,QoS,DataType,Dimension,Position,Template,OnTimer,Mnemonic\r\n"
                            "plant/0012,N,0,Int,2,0,\"{\"\"v\"\":$VALUE$}\",N,0010\r\n"
                            "plant/ä,Y,1,Int,2,2,$VALUE$,N,=1+1\r\nplant/c,N,2,Int,2,4,$VALUE$,N,1/2\r\n"
                            "3e5,N,2,Int,2,6,$VALUE$,N,12345678901234567890\r\n";
    // The CSV import writes the topic document. Its bytes, taken before any workbook step, are
    // what the round trip must reproduce.
    ASSERT_TRUE(import_into_project(dir.path(), Publish_Table, csv, TextTable()).ok());
    const std::string before = bytes_of(dir.path() / MQTT_Set_Topic_File);
    fs::create_directories(dir.path() / "saved");
    ASSERT_TRUE(export_workbook(dir.path(), &Publish_Table, dir.path() / "publish.xlsx").ok());

    // HOME points into the temporary directory, so soffice creates its user profile there.
    const std::string home = "HOME=" + (dir.path() / "home").string();
    const std::string in = (dir.path() / "publish.xlsx").string();
    const std::string out = (dir.path() / "saved").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, putenv keeps a pointer to home's buffer, which lives until execl replaces the
    // process. If execl fails, _exit(127) ends the child without running the test framework's exit
    // handlers.
    if (pid == 0) {
        putenv(const_cast<char*>(home.c_str()));
        execl(soffice, soffice, "--headless", "--convert-to", "xlsx", "--outdir", out.c_str(), in.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A signal or non-zero exit from soffice fails the test before the missing output would be
    // read.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // --convert-to keeps the input's file name, so the output is publish.xlsx in the saved
    // directory.
    const std::string saved = bytes_of(dir.path() / "saved" / "publish.xlsx");
    const Result<ProjectImport> done =
        import_workbook_into_project(dir.path(), &Publish_Table, saved, TextTable());
    ASSERT_TRUE(done.ok()) << done.error().message;
    ASSERT_TRUE(done->problems.empty()) << done->problems[0].place << ": " << done->problems[0].message;
    // Only the topic document is compared, because the export and import touch the publish table
    // alone.
    EXPECT_EQ(bytes_of(dir.path() / MQTT_Set_Topic_File), before);
}

} // namespace
} // namespace kt

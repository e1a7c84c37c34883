/*
 * Runs the export and import commands against a temporary project folder and checks exit code,
 * standard output, standard error and the document bytes they leave. Project writes a Par_Gen
 * document in a chosen working mode, then the topic and access documents built from grids, with
 * texts a CSV file must quote. Each test snapshots both document files, runs a command through
 * run_command, and compares the files afterwards. The tests cover CSV and workbook round trips
 * that leave the documents byte for byte unchanged, replacing one table while the rest of a
 * hand-written document stays, and refused imports that write nothing. They also cover usage
 * errors and unreadable documents.
 */
#include "exchange/exchange_command.h"

#include "common/files.h"
#include "exchange/table_exchange.h"
#include "exchange/xlsx_reader.h"
#include "tables/table_documents.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"
#include "test_support/xlsx_package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kt {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read compares as the text "<missing>", which no expected document equals,
// so the assertion prints a plain mismatch.
std::string bytes_of(const fs::path& path) {
    Result<std::string> bytes = read_file(path, Test_Read_Limit);
    return bytes ? *bytes : std::string("<missing>");
}

// ASSERT_TRUE in a void helper returns only from this helper, so a failed write marks the test
// failed while the caller keeps running.
void write(const fs::path& path, std::string_view bytes) {
    ASSERT_TRUE(write_file_atomic(path, bytes).ok());
}

// The smallest Par_Gen document carrying a working mode; pargen_in_mode(0) gives
// <Par_Gen><Working_Mode>0</Working_Mode></Par_Gen>.
std::string pargen_in_mode(int mode) {
    return "<Par_Gen><Working_Mode>" + std::to_string(mode) + "</Working_Mode></Par_Gen>";
}

using Cells = std::vector<std::pair<int, std::string>>;

// Grid rows are numbered from 1 in these tests. A second call on the same row overwrites only the
// cells it names, which lets Project reuse one rule for two rows and change a few cells.
void set_row(Grid& g, int row, const Cells& cells) {
    for (const auto& [column, text] : cells)
        g.set_cell(row, column, text);
}

// A project in working mode 1 whose documents the windows wrote, with texts that a CSV file
// must quote and the columns no window shows.
struct Project {
    // The project folder; the documents and every CSV or workbook file of a test are written
    // inside it.
    TempDir dir;
    fs::path topics() const { return dir.path() / MQTT_Set_Topic_File; }
    fs::path access() const { return dir.path() / ModbusTCPM_SetAccess_File; }
    std::string folder() const { return dir.path().string(); }

    // Par_Gen comes first, then the topic document from the publish and subscribe grids, then the
    // access document from the read and write grids. Every test compares against the bytes this
    // constructor leaves.
    explicit Project(int mode = 1) {
        write(dir.path() / ParGen_File, pargen_in_mode(mode));
        Grid pub(Publish_Table, 1);
        const Cells rule = {
            {PubCol::Topic, "plant/t"}, {PubCol::Retained, "Y"},  {PubCol::QoS, "1"},
            {PubCol::DataType, "Int"},  {PubCol::Dimension, "2"}, {PubCol::Position, "0"},
            {PubCol::FormatHex, "N"},   {PubCol::OnChange, "N"},  {PubCol::OnCMD, "N"},
            {PubCol::OnTimer, "Y"},     {PubCol::Time, "1000"},   {PubCol::Mnemonic, "Temperatur"}};
        set_row(pub, 1, rule);
        // Row 1's template holds a CR LF pair, escaped quotes, a non-ASCII sign and a semicolon,
        // all of which a CSV field must carry unchanged.
        set_row(
            pub, 1,
            {{PubCol::Template, "{\"t\":$VALUE$,\r\n\"u\":\"°C; ok\"}"}, {PubCol::IPAddress, "10.0.0.9"}});
        // Row 2 starts as a copy of row 1. Its topic holds an umlaut, comma, semicolon and quote,
        // its template is empty and its input template has spaces at both ends, which a round trip
        // must keep.
        set_row(pub, 2, rule);
        set_row(pub, 2,
                {{PubCol::Topic, "plant/ä ,;\""}, {PubCol::Template, ""}, {PubCol::InputTemplate, " x "}});
        Grid sub(Subscribe_Table, 1);
        set_row(sub, 1,
                {{SubCol::Topic, "plant/cmd"},
                 {SubCol::Retained, ""},
                 {SubCol::QoS, "2"},
                 {SubCol::DataType, "Float"},
                 {SubCol::Dimension, "4"},
                 {SubCol::Position, "10"},
                 {SubCol::Port, "7000"},
                 {SubCol::EthType, "UDP"},
                 {SubCol::FormatHex, "Y"},
                 {SubCol::Template, "$VALUE$"},
                 {SubCol::Mnemonic, "Sollwert"}});
        // The topic document ends up with two publish rules and one subscribe rule, the counts the
        // --all import reports later.
        write(topics(), topic_document_text(pub, sub, true));

        Grid read(Read_Table, 1);
        // The read rule's topic is "plant/t", the first publish topic; the expected read.csv shows
        // it exported as Index_Topic 0, so the link goes by position.
        set_row(read, 1,
                {{ReadCol::Enable, "Y"},
                 {ReadCol::IP_Address, "192.168.0.5"},
                 {ReadCol::Port, "502"},
                 {ReadCol::Slave_ID, "1"},
                 {ReadCol::Type, "Holding Register"},
                 {ReadCol::Address, "0"},
                 {ReadCol::NPoint, "2"},
                 {ReadCol::PollTime, "1000"},
                 {ReadCol::MaxError, "3"},
                 {ReadCol::Position, "0"},
                 {ReadCol::Bit, "0"},
                 {ReadCol::Swap, "N"},
                 {ReadCol::SwapWord, "Y"},
                 {ReadCol::Topic, "plant/t"},
                 {ReadCol::Mnemonic, "r, \"1\""}});
        Grid wr(Write_Table, 1);
        // A disabled write rule with an IP address that is not one, and most cells left unset; the
        // round trip must bring it back as written.
        set_row(wr, 1, {{WriteCol::Enable, "N"}, {WriteCol::IP_Address, "bad"}, {WriteCol::Mnemonic, "off"}});
        // The publish topic list given here holds only "plant/t", the read rule's topic.
        write(access(), access_document_text(read, wr, std::vector<std::string>{"plant/t"}));
    }
};

// ToolRun carries the exit code and the captured standard output and error, as the tests below
// read them.
ToolRun run_export(std::vector<std::string> args) {
    return run_command(cmd_export, std::move(args));
}
ToolRun run_import(std::vector<std::string> args) {
    return run_command(cmd_import, std::move(args));
}

TEST(ExchangeCommands, ExportThenImportKeepsTheDocumentBytes) {
    const Project p;
    const std::string topics = bytes_of(p.topics());
    const std::string access = bytes_of(p.access());
    // Each pass compares both documents against the snapshot taken before the loop. An import that
    // rewrote either document in any other form, even the one it does not touch, fails in that
    // pass.
    for (const char* table : {"publish", "subscribe", "read", "write"}) {
        SCOPED_TRACE(table);
        const fs::path csv = p.dir.path() / (std::string(table) + ".csv");
        const ToolRun exported = run_export({p.folder(), table, csv.string()});
        ASSERT_EQ(exported.code, Exit_Ok) << exported.err;
        // Standard output gets the same bytes.
        EXPECT_EQ(run_export({p.folder(), table}).out, bytes_of(csv));
        // The file just exported is imported straight back, so any loss in quoting, encoding or
        // column defaults shows up as changed document bytes.
        const ToolRun imported = run_import({p.folder(), table, csv.string()});
        EXPECT_EQ(imported.code, Exit_Ok) << imported.err;
        EXPECT_EQ(imported.err, "");
        EXPECT_EQ(bytes_of(p.topics()), topics);
        EXPECT_EQ(bytes_of(p.access()), access);
    }
    // The file starts with the UTF-8 byte order mark and ends its lines in CR LF. The mnemonic r,
    // "1" holds a comma and quotes, so it is enclosed in quotes and each inner quote doubled: "r,
    // ""1""".
    EXPECT_EQ(
        bytes_of(p.dir.path() / "read.csv"),
        "\xEF\xBB\xBF"
        "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Swap,SwapWord,"
        "Index_Topic,Mnemonic\r\n"
        "Y,192.168.0.5,502,1,Holding Register,0,2,1000,3,0,0,N,Y,0,\"r, \"\"1\"\"\"\r\n");
    // A second import of publish.csv reports both publish rules, counted from the file.
    EXPECT_EQ(run_import({p.folder(), "publish", (p.dir.path() / "publish.csv").string()}).out,
              "Imported 2 rules into MQTT_Set_Topic.xml (MQTT_Publish)\n");
}

// The table is replaced whole; the other table of its document, its options and its comment
// stay as they were, also when the document was written by another tool.
TEST(ExchangeCommands, ImportReplacesOneTable) {
    // The hand-written document has an XML declaration and a comment before the root, a "line"
    // element in place of "row" with an attribute no window uses, an options block, and a trailing
    // version comment.
    const Project p;
    const std::string hand_written =
        "<?xml version=\"1.0\"?>\n<!-- plant 4 -->\n<MQTT_Set_Topic>\n"
        "  <MQTT_Publish><row Topic=\"old\" Retained=\"N\" QoS=\"0\" Mnemonic=\"o\"/></MQTT_Publish>\n"
        "  <MQTT_Subscribe>\n    <line Topic=\"s\" Retained=\"\" QoS=\"0\" Mnemonic=\"s\" Extra=\"kept\"/>\n"
        "  </MQTT_Subscribe>\n  <MQTT_Options><Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options>\n"
        "</MQTT_Set_Topic><!--SW_VERSION = 1.203-->";
    write(p.topics(), hand_written);
    const fs::path csv = p.dir.path() / "in.csv";
    // The file is separated by semicolons and names only some columns, in its own order, and the
    // import takes it. The expected document shows each missing column written with its default,
    // such as FormatHex="N" and Time="".
    write(csv, "Topic;Retained;QoS;Mnemonic;DataType;Dimension;Position\r\nnew/a;Y;1;A;Int;1;0\r\nnew/"
               "b;N;2;B;Int;8;1\r\n");
    const ToolRun r = run_import({p.folder(), "publish", csv.string()});
    EXPECT_EQ(r.code, Exit_Ok) << r.err;
    const std::string fields =
        "Retained=\"Y\" QoS=\"1\" DataType=\"Int\" Dimension=\"1\" Position=\"0\" IPAddress=\"\" "
        "FormatHex=\"N\" InputTemplate=\"\" Template=\"\" OnChange=\"N\" OnCMD=\"N\" "
        "OnTimer=\"N\" Time=\"\" Mnemonic=\"A\"";
    // Only MQTT_Publish changes. The subscribe element with its extra attribute, the options and
    // the trailing comment come out as they stood, though the declaration and the comment now
    // follow each other with no line break.
    EXPECT_EQ(
        bytes_of(p.topics()),
        "<?xml version=\"1.0\"?><!-- plant 4 --><MQTT_Set_Topic>\n"
        "  <MQTT_Publish><row Topic=\"new/a\" " +
            fields +
            "/><row Topic=\"new/b\" Retained=\"N\" QoS=\"2\" "
            "DataType=\"Int\" Dimension=\"8\" Position=\"1\" IPAddress=\"\" FormatHex=\"N\" "
            "InputTemplate=\"\" "
            "Template=\"\" OnChange=\"N\" OnCMD=\"N\" OnTimer=\"N\" Time=\"\" "
            "Mnemonic=\"B\"/></MQTT_Publish>\n"
            "  <MQTT_Subscribe>\n    <line Topic=\"s\" Retained=\"\" QoS=\"0\" Mnemonic=\"s\" "
            "Extra=\"kept\"/>\n"
            "  </MQTT_Subscribe>\n  <MQTT_Options><Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options>\n"
            "</MQTT_Set_Topic><!--SW_VERSION = 1.203-->");
    // The read rule was linked to the first publish topic, which is now another one.
    EXPECT_EQ(r.err,
              "kt40551 import: warning: 1 read rule of ModbusTCPM_SetAccess.xml now point at a different "
              "publish topic or at none: a read rule is linked to the position of its topic\n");

    // A project without the document gets it in the window's form, the other table empty.
    fs::remove(p.access());
    // With the access document gone, the import writes it new: an empty Modbus_Read, the one write
    // rule, and the version comment. The CSV lacks OnCMD, Swap and SwapWord, so they are written
    // as "N".
    write(csv, "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,Position,Bit,"
               "Mnemonic\r\n"
               "Y,10.0.0.1,502,1,Coil Status,0,1,0,N,0,0,0,w\r\n");
    EXPECT_EQ(run_import({p.folder(), "write", csv.string()}).code, Exit_Ok);
    EXPECT_EQ(
        bytes_of(p.access()),
        "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read/><Modbus_Write><row Enable=\"Y\" "
        "IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" NPoint=\"1\" "
        "PollTime=\"0\" OnChange=\"N\" OnCMD=\"N\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Swap=\"N\" "
        "SwapWord=\"N\" Mnemonic=\"w\"/></Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master>"
        "<!--SW_VERSION = 1.203-->");
}

TEST(ExchangeCommands, RefusedImportWritesNothing) {
    // The publish header used by the row-level cases; their rows fill its eight columns in this
    // order.
    const std::string pub = "Topic,Retained,QoS,DataType,Dimension,Position,Template,Mnemonic\r\n";
    struct Case {
        const char* name;
        int mode;
        const char* table;
        std::string csv;
        std::string err; ///< after the file name
    };
    // Two subscribe rules, for the mode-0 case in which that table holds only one.
    const std::string rules_of_mode0 = "Topic,Retained,QoS,Mnemonic\r\na,,0,m\r\nb,,0,m\r\n";
    // The "bad cells in several rows" case expects every bad cell, across rows 1 and 3, in one
    // run. Row 1's Dimension 3 fails, and row 3 fails on Position 2000 and on the template "$x",
    // in line order.
    const std::vector<Case> cases = {
        {"unknown column", 1, "publish", "Topic,Retained,QoS,Mnemonic,Unit\r\n",
         ": line 1, column Unit: not a column of the table \"MQTT Publish\"; its columns are Topic, "
         "Retained, QoS, DataType, Dimension, Position, IPAddress, FormatHex, InputTemplate, Template, "
         "OnChange, OnCMD, OnTimer, Time, Mnemonic\n"},
        {"missing required column", 1, "subscribe", "Topic,QoS,Mnemonic\r\n",
         ": line 1, column Retained: the column is missing; every rule of the document must have it\n"},
        {"bad cells in several rows", 1, "publish",
         pub + "a,N,0,Int,3,0,,m\r\nb,N,0,Int,2,0,,m\r\nc,N,0,Float,4,2000,$x,m\r\n",
         ": line 2 (row 1), column Dimension: !! [MQTT Publish] Dimension must be equal to 1 or 2 or 4 or 8\n"
         "FILE: line 4 (row 3), column Position: !! [MQTT Publish] Position must be beetween 0 and 1439\n"
         "FILE: line 4 (row 3), column Template: !! [MQTT Publish] Template not Correct, Check the "
         "Keywords\n"},
        {"values the grid cannot hold", 1, "publish", pub + "a,X,7,Int,2,0,,m\r\n",
         ": line 2 (row 1), column Retained: \"X\" is not a value of this check box: Y (ticked), N (not "
         "ticked) or empty\n"
         "FILE: line 2 (row 1), column QoS: \"7\" is not one of the column's items: 0, 1, 2 or empty\n"},
        {"too many rules", 0, "subscribe", rules_of_mode0,
         ": line 3 (row 2): the table \"MQTT Subscribe\" holds 1 rule in working mode 0; the file has 2 "
         "rules\n"},
        {"not UTF-8", 1, "write",
         "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,"
         "Position,Bit,Mnemonic\r\nY,10.0.0.1,502,1,Coil Status,0,1,0,N,0,0,0,\xE9t\xE9\r\n",
         ": line 2 (row 1), column Mnemonic: the text is not UTF-8; save the file as UTF-8 (\"CSV UTF-8\" "
         "in a spreadsheet program)\n"},
        {"unterminated quote", 1, "read", "Enable,\"IP_Address\r\n",
         ": line 1: a quoted field does not end (a quote "
         "is missing)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project per case, in the case's working mode, so one refused import cannot leave
        // files behind for the next case.
        const Project p(c.mode);
        const std::string topics = bytes_of(p.topics());
        const std::string access = bytes_of(p.access());
        const fs::path file = p.dir.path() / "in.csv";
        write(file, c.csv);
        const ToolRun r = run_import({p.folder(), c.table, file.string()});
        EXPECT_EQ(r.code, Exit_Failed);
        EXPECT_EQ(r.out, "");
        std::string want = file.string() + c.err;
        for (std::size_t at = want.find("FILE: "); at != std::string::npos; at = want.find("FILE: "))
            want.replace(at, 4, file.string());
        const std::string document = std::string(c.table) == "publish" || std::string(c.table) == "subscribe"
                                         ? "MQTT_Set_Topic.xml"
                                         : "ModbusTCPM_SetAccess.xml";
        // Every refusal ends with one summary line naming the document and the table's element,
        // after the per-cell messages.
        EXPECT_EQ(r.err, want + "kt40551 import: nothing was imported into " + document + " (" +
                             table_by_name(c.table)->element + ")\n");
        // Both documents are compared, not only the target, so a refused import is shown to write
        // no file at all.
        EXPECT_EQ(bytes_of(p.topics()), topics);
        EXPECT_EQ(bytes_of(p.access()), access);
    }
}

// Export writes every rule of the document, also those the working mode does not show; the
// import then says what the table holds in that mode.
TEST(ExchangeCommands, RulesBeyondTheWorkingMode) {
    // The project is built in mode 1, then its topic document is replaced with two subscribe rules
    // that set only Topic and Mnemonic, and Par_Gen is switched to mode 0. Export has no file
    // argument here, so its output goes to standard output.
    const Project p(1);
    Grid pub(Publish_Table, 1);
    Grid sub(Subscribe_Table, 1);
    set_row(sub, 1, {{SubCol::Topic, "a"}, {SubCol::Mnemonic, "1"}});
    set_row(sub, 2, {{SubCol::Topic, "b"}, {SubCol::Mnemonic, "2"}});
    write(p.topics(), topic_document_text(pub, sub, false));
    write(p.dir.path() / ParGen_File, pargen_in_mode(0));
    const ToolRun exported = run_export({p.folder(), "subscribe"});
    // Both rules appear although mode 0 holds one; each unset cell becomes an empty field between
    // commas.
    EXPECT_EQ(exported.out,
              "\xEF\xBB\xBFTopic,Retained,QoS,DataType,Dimension,Position,IPAddress,Port,EthType,"
              "InputTemplate,FormatHex,Template,Mnemonic\r\n"
              "a,,,,,,,,,,,,1\r\nb,,,,,,,,,,,,2\r\n");
}

TEST(ExchangeCommands, UsageAndUnreadableDocuments) {
    const Project p;
    const std::string csv = (p.dir.path() / "x.csv").string();
    struct Case {
        std::vector<std::string> args;
        bool import;
        int code;
        std::string err;
    };
    // A path inside the project folder that no test creates; it serves as a missing project folder
    // and as a missing import file.
    const std::string missing = (p.dir.path() / "none").string();
    // The last case imports a missing file. Its error text is left empty, so only the exit code
    // and the empty standard output are checked.
    const std::vector<Case> cases = {
        {{p.folder()},
         false,
         Exit_Usage,
         "kt40551 export: expected the project folder, the table and at most one "
         "file\nusage: kt40551 export PROJECT_DIR TABLE|--all [FILE]\n"},
        {{p.folder(), "publish"},
         true,
         Exit_Usage,
         "kt40551 import: expected the project folder, the table and the "
         "file\nusage: kt40551 import PROJECT_DIR TABLE|--all FILE\n"},
        {{p.folder(), "topics"},
         false,
         Exit_Usage,
         "kt40551 export: unknown table 'topics'; the tables are publish, subscribe, read or write\n"},
        {{missing, "read"},
         false,
         Exit_Failed,
         "kt40551 export: the project folder \"" + missing + "\" does not exist\n"},
        {{p.folder(), "read", missing}, true, Exit_Failed, ""},
    };
    for (const Case& c : cases) {
        const ToolRun r = c.import ? run_import(c.args) : run_export(c.args);
        // The argument count is printed with a failure to tell the cases apart, since this loop
        // has no SCOPED_TRACE.
        EXPECT_EQ(r.code, c.code) << c.args.size();
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        // Usage errors and failures both leave standard output empty; every message goes to
        // standard error.
        EXPECT_EQ(r.out, "");
    }
    // A document its window cannot open is neither exported nor changed.
    write(p.access(),
          "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read/></PROFINET_Master_to_Modbus_TCP_Master>");
    // The CSV's header is valid for the read table, so the refusal comes from the document and not
    // the file.
    write(csv,
          "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic\r\n");
    const ToolRun r = run_import({p.folder(), "read", csv});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_EQ(r.err,
              "kt40551 import: ModbusTCPM_SetAccess.xml: the element \"Modbus_Write\" is missing under the "
              "root element \"PROFINET_Master_to_Modbus_TCP_Master\".\n");
    // The damaged document is left exactly as it was written.
    EXPECT_EQ(bytes_of(p.access()),
              "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read/></PROFINET_Master_to_Modbus_TCP_Master>");
    // Export of the write table fails too, because that table's element is what the document
    // lacks.
    EXPECT_EQ(run_export({p.folder(), "write"}).code, Exit_Failed);
}

// ---- Workbooks ----

TEST(ExchangeCommands, WorkbookRoundTripKeepsTheDocumentBytes) {
    // The same round trip as with CSV files, now through one workbook path with an upper-case
    // extension, which the export and import take as a workbook.
    const Project p;
    const std::string topics = bytes_of(p.topics());
    const std::string access = bytes_of(p.access());
    for (const char* table : {"publish", "subscribe", "read", "write", "--all"}) {
        SCOPED_TRACE(table);
        const fs::path book = p.dir.path() / "plant.XLSX";
        const ToolRun exported = run_export({p.folder(), table, book.string()});
        ASSERT_EQ(exported.code, Exit_Ok) << exported.err;
        const ToolRun imported = run_import({p.folder(), table, book.string()});
        EXPECT_EQ(imported.code, Exit_Ok) << imported.err;
        EXPECT_EQ(imported.err, "");
        EXPECT_EQ(bytes_of(p.topics()), topics);
        EXPECT_EQ(bytes_of(p.access()), access);
        if (std::string(table) == "--all") {
            // Five rules are the two publish rules, one subscribe, one read and one write rule
            // from Project.
            EXPECT_EQ(exported.out,
                      "Exported 5 rules of MQTT_Set_Topic.xml and ModbusTCPM_SetAccess.xml to " +
                          book.string() + "\n");
            // An --all import reports each table on its own line, in the order publish, subscribe,
            // read, write.
            EXPECT_EQ(imported.out, "Imported 2 rules into MQTT_Set_Topic.xml (MQTT_Publish)\n"
                                    "Imported 1 rule into MQTT_Set_Topic.xml (MQTT_Subscribe)\n"
                                    "Imported 1 rule into ModbusTCPM_SetAccess.xml (Modbus_Read)\n"
                                    "Imported 1 rule into ModbusTCPM_SetAccess.xml (Modbus_Write)\n");
        }
    }
    // --all names a workbook, which alone holds every table.
    const ToolRun r = run_export({p.folder(), "--all", (p.dir.path() / "all.csv").string()});
    // A .csv path with --all is a usage error, since one CSV file holds a single table.
    EXPECT_EQ(r.code, Exit_Usage);
    EXPECT_EQ(r.err, "kt40551 export: --all takes a workbook file (FILE.xlsx), which holds every table\n");
}

// The header row of every stored column of a table.
std::vector<std::string> header_of(const TableDesc& table) {
    // Names are taken in the table's column order, so a header-only sheet built from them matches
    // what the table expects.
    std::vector<std::string> names;
    for (const Column& c : table.columns)
        if (c.stored())
            names.push_back(c.attribute);
    return names;
}

TEST(ExchangeCommands, RefusedWorkbookWritesNothing) {
    using test::inline_row;
    using test::workbook_parts;
    using test::zip_archive;
    // A header row that names only Topic, Retained, QoS and Mnemonic, the subset each sheet-level
    // case uses.
    const std::string header = inline_row(1, {"Topic", "Retained", "QoS", "Mnemonic"});
    // Row 2 holds Topic "a" and QoS "0" and is left without its closing tag, so each case appends
    // its own D2 cell and then "</row>".
    const std::string rule = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a</t></is></c>"
                             "<c r=\"C2\" t=\"inlineStr\"><is><t>0</t></is></c>";
    // Style index 1 points at the second cell format, the one the date-cell case gives its D2 cell
    // with s="1".
    const std::string date_style = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    // One header-only sheet per table; importing these with --all empties all four tables, as the
    // end of this test checks.
    std::vector<test::SheetXml> empty_tables;
    for (const char* name : {"publish", "subscribe", "read", "write"})
        empty_tables.push_back({name, inline_row(1, header_of(*table_by_name(name)))});
    // The same four sheets plus one whose name is no table, for the case where --all must refuse
    // an unknown sheet.
    std::vector<test::SheetXml> with_notes = empty_tables;
    with_notes.push_back({"Notes", inline_row(1, {"to do"})});
    test::Parts bomb = workbook_parts({{"publish", header}});
    // Part 1 is replaced by a worksheet padded with one space more than Xlsx_Part_Max_Bytes. Its
    // inflated size then passes the limit, and the import must refuse before reading the sheet.
    bomb[1].second = std::string("<worksheet xmlns=\"") + test::Main_Ns + "\"><sheetData/>" +
                     std::string(Xlsx_Part_Max_Bytes + 1, ' ') + "</worksheet>";
    struct Case {
        const char* name;
        const char* table;
        std::string book;
        std::string err; ///< after the file name
    };
    // Number, date, formula and formatted-number cells are refused, because their stored value may
    // not be the text typed.
    const std::vector<Case> cases = {
        {"number cell", "publish",
         zip_archive(workbook_parts(
             {{"publish", header + rule + "<c r=\"D2\"><v>1.2345678901234567E+19</v></c></row>"}})),
         ": publish!D2 (row 1): this cell holds a number that a spreadsheet changed; type it as text\n"},
        {"date cell", "publish",
         zip_archive(workbook_parts(
             {{"publish", header + rule + "<c r=\"D2\" s=\"1\"><v>46025</v></c></row>"}}, {}, date_style)),
         ": publish!D2 (row 1): this cell holds a date that a spreadsheet made of the text; type it as "
         "text\n"},
        {"formula cell", "publish",
         zip_archive(
             workbook_parts({{"publish", header + rule + "<c r=\"D2\"><f>1+1</f><v>2</v></c></row>"}})),
         ": publish!D2 (row 1): this cell holds a formula, which a spreadsheet calculates; type the value "
         "as text (an apostrophe before \"=\" keeps it text)\n"},
        {"unknown sheet", "publish", zip_archive(workbook_parts({{"Sheet1", header}, {"Sheet2", header}})),
         ": the workbook has no sheet \"publish\"; its sheets are Sheet1, Sheet2\n"},
        {"the sheet of another table", "read", zip_archive(workbook_parts({{"publish", header}})),
         ": the workbook has no sheet \"read\"; its sheets are publish\n"},
        {"a sheet that names no table", "--all", zip_archive(workbook_parts(with_notes)),
         ": Notes: the sheet names no table; a project's workbook has the sheets publish, subscribe, read "
         "and write\n"},
        {"missing column", "publish",
         zip_archive(workbook_parts({{"publish", inline_row(1, {"Retained", "QoS", "Mnemonic"})}})),
         ": publish, sheet row 1, column Topic: the column is missing; every rule of the document must "
         "have it\n"},
        {"unknown column", "subscribe",
         zip_archive(workbook_parts(
             {{"subscribe", inline_row(1, {"Topic", "Retained", "QoS", "Mnemonic", "Unit"})}})),
         ": subscribe!E1: not a column of the table \"MQTT Subscribe\"; its columns are Topic, Retained, "
         "QoS, DataType, Dimension, Position, IPAddress, Port, EthType, InputTemplate, FormatHex, Template, "
         "Mnemonic\n"},
        {"too many rows", "subscribe",
         zip_archive(workbook_parts({{"subscribe", header + inline_row(2, {"a", "", "0", "m"}) +
                                                       inline_row(5, {"b", "", "0", "n"})}})),
         ": subscribe, sheet row 5 (row 2): the table \"MQTT Subscribe\" holds 1 rule in working mode 0; "
         "the file has 2 rules\n"},
        {"rule below a row without its topic", "publish",
         zip_archive(workbook_parts(
             {{"publish", header + inline_row(2, {"", "", "0", "m"}) + inline_row(4, {"b", "", "0", "n"})}})),
         ": publish!A2 (row 1): empty, but 1 rule stands below it: a table's rules end at its first row "
         "where this column is empty, so that rule would be lost. Fill it in or delete the row.\n"},
        {"integer cell in a number format", "publish",
         zip_archive(
             workbook_parts({{"publish", header + rule + "<c r=\"D2\" s=\"1\"><v>12</v></c></row>"}}, {},
                            "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
                            "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>")),
         ": publish!D2 (row 1): this is a number cell whose number format may show it otherwise than "
         "typed, not a text cell; type the value as text (format the cell as text, or type an apostrophe "
         "before it)\n"},
        {"list cell", "publish",
         zip_archive(workbook_parts({{"publish", header + inline_row(2, {"a", "y", "0", "m"})}})),
         ": publish!B2 (row 1): \"y\" is not a value of this check box: Y (ticked), N (not ticked) or "
         "empty\n"},
        {"zip bomb", "publish", zip_archive(bomb),
         ": the part xl/worksheets/sheet1.xml inflates to more than 32 MiB, far more than a table's workbook "
         "holds; the file is not read\n"},
        {"not a zip", "--all", "Topic,Retained\r\n",
         ": not a workbook (.xlsx): it cannot be opened as a zip archive (Not a zip archive)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode 0 makes the subscribe table hold one rule, which the "too many rows" case needs.
        // There sheet rows 2 and 5 are reported as rules 1 and 2, since rules are counted apart
        // from sheet rows.
        const Project p(0);
        const std::string topics = bytes_of(p.topics());
        const std::string access = bytes_of(p.access());
        const fs::path file = p.dir.path() / "plant.xlsx";
        write(file, c.book);
        const ToolRun r = run_import({p.folder(), c.table, file.string()});
        EXPECT_EQ(r.code, Exit_Failed);
        EXPECT_EQ(r.out, "");
        // An --all refusal names both documents and no element, since no single table was the
        // target.
        const std::string document = std::string(c.table) == "--all"
                                         ? "MQTT_Set_Topic.xml and ModbusTCPM_SetAccess.xml"
                                         : std::string(table_by_name(c.table)->document) + " (" +
                                               table_by_name(c.table)->element + ")";
        EXPECT_EQ(r.err,
                  file.string() + c.err + "kt40551 import: nothing was imported into " + document + "\n");
        EXPECT_EQ(bytes_of(p.topics()), topics);
        EXPECT_EQ(bytes_of(p.access()), access);
    }
    // Four sheets of headers alone empty the four tables.
    const Project p(0);
    write(p.dir.path() / "empty.xlsx", zip_archive(workbook_parts(empty_tables)));
    const ToolRun r = run_import({p.folder(), "--all", (p.dir.path() / "empty.xlsx").string()});
    EXPECT_EQ(r.code, Exit_Ok) << r.err;
    // The project's read table had one rule before; it now loads with none.
    EXPECT_EQ(load_table_rows(p.dir.path(), Read_Table)->size(), 0u);
}

// A CSV file that a spreadsheet program saved again is taken, but a long number it rewrote in
// exponent form is named.
TEST(ExchangeCommands, CsvImportWarnsOfExponentForms) {
    // The CSV renames the first publish topic, so besides the cell warnings the read-rule warning
    // seen in ImportReplacesOneTable comes back.
    const Project p(0);
    const fs::path file = p.dir.path() / "in.csv";
    write(file, "Topic,Retained,QoS,Mnemonic\r\n1.23456789012346E-019,N,0,1.23457E+19\r\n");
    const ToolRun r = run_import({p.folder(), "publish", file.string()});
    // Warnings do not refuse the import: the code is Exit_Ok and each flagged cell is named with
    // its line, row and column.
    EXPECT_EQ(r.code, Exit_Ok);
    const std::string warning =
        " looks like a number that a spreadsheet program rewrote in exponent form, which "
        "drops digits; if so, type the whole value again (a table exchanged as .xlsx keeps "
        "its text as text)\n";
    EXPECT_EQ(r.err,
              file.string() + ": line 2 (row 1), column Topic: warning: \"1.23456789012346E-019\"" + warning +
                  file.string() + ": line 2 (row 1), column Mnemonic: warning: \"1.23457E+19\"" + warning +
                  "kt40551 import: warning: 1 read rule of ModbusTCPM_SetAccess.xml now point at a different "
                  "publish topic or at none: a read rule is linked to the position of its topic\n");
    // The value is stored as the text typed, in exponent form, and not turned back into a number.
    EXPECT_EQ(load_table_rows(p.dir.path(), Publish_Table)->at(0)[PubCol::Topic], "1.23456789012346E-019");
}

} // namespace
} // namespace kt

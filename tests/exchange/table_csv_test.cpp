/*
 * Tests CSV export with table_csv and import with import_table_csv on their own, outside any
 * window, on the publish, subscribe, read and write tables. Expected rows are built by row_of from
 * a table's load defaults, and expected problems are given by file line, then shifted to grid rows
 * by on_grid_rows for files that have one record per line. The local import runs in working mode 1
 * with no publish topics and an empty TextTable unless a test passes others. Every refusing case
 * expects all problems reported together and no rows taken; warnings leave the rows taken.
 */
#include "exchange/table_csv.h"

#include "common/csv.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kt {

// Lives in kt beside CsvProblem, so gtest finds it by argument-dependent lookup and prints failing
// problems as line, grid row, column and message.
void PrintTo(const CsvProblem& p, std::ostream* out) {
    *out << p.row << " (row " << p.grid_row << "):" << p.column << ": " << p.message;
}

namespace {

// Problems of a file whose records are one line each and none of them blank: the rule of line
// L has row L - 1 in the grid.
std::vector<CsvProblem> on_grid_rows(std::vector<CsvProblem> problems) {
    for (CsvProblem& p : problems)
        p.grid_row = p.row >= 2 ? p.row - 1 : 0;
    return problems;
}

using Values = std::vector<std::pair<const char*, std::string>>;

// A row of document values: the table's load defaults, then `values` by attribute name.
Row row_of(const TableDesc& table, const Values& values) {
    // One cell per column; only columns with an index above 0 and a load default are filled first.
    // A value goes to every stored column whose attribute matches its name, and a name that
    // matches none leaves the row unchanged.
    Row row(table.columns.size());
    for (const Column& c : table.columns)
        if (c.index > 0 && c.load_default)
            row[static_cast<std::size_t>(c.index)] = c.load_default;
    for (const auto& [name, value] : values)
        for (const Column& c : table.columns)
            if (c.stored() && std::string_view(c.attribute) == name)
                row[static_cast<std::size_t>(c.index)] = value;
    return row;
}

const Values Valid_Publish = {{"Topic", "plant/t"},    {"Retained", "N"},  {"QoS", "0"},
                              {"DataType", "Int"},     {"Dimension", "2"}, {"Position", "0"},
                              {"Template", "$VALUE$"}, {"OnTimer", "N"},   {"Mnemonic", "m"}};

// Defaults to working mode 1 with no publish topics, so read-rule links are not checked unless a
// test gives mode 0 and topics.
TableImport import(const TableDesc& table, std::string_view csv, int mode = 1,
                   std::vector<std::string> topics = {}) {
    return import_table_csv(table, csv, mode, topics, TextTable());
}

TEST(TableCsv, ExportQuotesWhatNeedsIt) {
    const std::vector<Row> rows = {
        row_of(Publish_Table, {{"Topic", "a,b"},
                               {"Template", "{\"v\":$VALUE$}\r\n$TIME$"},
                               {"Mnemonic", "x;y"},
                               {"IPAddress", " 10.0.0.1"},
                               {"InputTemplate", "Grüße"}}),
    };
    const std::string csv = table_csv(Publish_Table, rows);
    // Quoted are the comma, the leading blank, the quotes with CR LF, and the semicolon even
    // though the separator is a comma. Grüße stays unquoted, and columns without a load default
    // are written empty.
    EXPECT_EQ(csv,
              "\xEF\xBB\xBFTopic,Retained,QoS,DataType,Dimension,Position,IPAddress,FormatHex,InputTemplate,"
              "Template,OnChange,OnCMD,OnTimer,Time,Mnemonic\r\n"
              "\"a,b\",,,,,,\" 10.0.0.1\",N,Grüße,\"{\"\"v\"\":$VALUE$}\r\n$TIME$\",N,N,N,,\"x;y\"\r\n");
    // Imported back in mode 0, the export gives the same rows with no problem.
    const TableImport back = import(Publish_Table, csv, 0);
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.rows, rows);
    // An empty table is its header alone.
    EXPECT_EQ(table_csv(Write_Table, {}),
              "\xEF\xBB\xBF"
              "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,"
              "OnCMD,MaxError,Position,Bit,Swap,SwapWord,Mnemonic\r\n");
}

// As a spreadsheet program saves it: semicolons, a byte-order mark, CR LF, columns in its own
// order, optional columns left out, a row of empty fields and an empty line at the end.
TEST(TableCsv, FileOfASpreadsheetProgram) {
    // The Topic header name is itself quoted, and the Template field holds a semicolon and doubled
    // quotes. The row of empty fields and the empty line give no rules.
    const std::string csv =
        "\xEF\xBB\xBFMnemonic;\"Topic\";QoS;Retained;DataType;Dimension;Position;Template\r\n"
        "first;plant/a;1;Y;Float;4;8;\"$VALUE$;\"\"unit\"\"\"\r\n"
        "second;plant/b;0;N;SInt;3;9;\r\n"
        ";;;;;;;\r\n"
        "\r\n";
    const TableImport got = import(Publish_Table, csv);
    ASSERT_TRUE(got.problems.empty()) << got.problems.front().message;
    const std::vector<Row> want = {
        row_of(Publish_Table, {{"Mnemonic", "first"},
                               {"Topic", "plant/a"},
                               {"QoS", "1"},
                               {"Retained", "Y"},
                               {"DataType", "Float"},
                               {"Dimension", "4"},
                               {"Position", "8"},
                               {"Template", "$VALUE$;\"unit\""}}),
        row_of(Publish_Table, {{"Mnemonic", "second"},
                               {"Topic", "plant/b"},
                               {"QoS", "0"},
                               {"Retained", "N"},
                               {"DataType", "SInt"},
                               {"Dimension", "3"},
                               {"Position", "9"}}),
    };
    EXPECT_EQ(got.rows, want);
    // Left-out columns took the load defaults: "N" for the check boxes, empty texts otherwise.
    EXPECT_EQ(got.rows[0][PubCol::OnTimer], "N");
    EXPECT_EQ(got.rows[0][PubCol::FormatHex], "N");
    EXPECT_EQ(got.rows[0][PubCol::Time], "");
    // Without a byte-order mark, with commas and LF only.
    const TableImport plain =
        import(Publish_Table, "Topic,Retained,QoS,Mnemonic,DataType,Dimension,Position\n"
                              "plant/a,Y,1,first,Float,4,8\n");
    ASSERT_TRUE(plain.problems.empty());
    EXPECT_EQ(plain.rows.at(0)[PubCol::Topic], "plant/a");
}

TEST(TableCsv, ReadTopicLinks) {
    const std::vector<std::string> topics = {"plant/a", "plant/b"};
    const std::string header =
        "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,"
        "Index_Topic,Mnemonic\r\n";
    const std::string rule = "Y,10.0.0.1,502,1,Holding Register,0,1,1000,0,0,0,";
    // Mode 0 checks that each enabled rule's position names a publish topic.
    const TableImport linked = import(Read_Table, header + rule + "1,r\r\n", 0, topics);
    EXPECT_TRUE(linked.problems.empty());
    ASSERT_EQ(linked.rows.size(), 1u);
    EXPECT_EQ(linked.rows[0][ReadCol::Topic], "1");
    // Position 2 is past the two topics. -1 passes the position check, but the enabled rule then
    // fails the table's own check for a topic.
    const TableImport unlinked = import(Read_Table, header + rule + "2,r\r\n" + rule + "-1,s\r\n", 0, topics);
    const std::vector<CsvProblem> want =
        on_grid_rows({{2, "Index_Topic",
                       "\"2\" is not the position of a publish topic of "
                       "MQTT_Set_Topic.xml (0 to 1), -1 (no topic) or empty"},
                      {3, "Index_Topic", "!! [Modbus Read] Select a Topic"}});
    EXPECT_EQ(unlinked.problems, want);
    // Grids hold the topic itself and give back the position.
    Grid grid(Read_Table, 0);
    put_document_rows(grid, linked.rows, topics);
    EXPECT_EQ(grid.cell(1, ReadCol::Topic), "plant/b");
    EXPECT_EQ(grid.cell(2, ReadCol::Enable), "Y");
    // Reading the grid back turns the topic into its position again, so the rows match the
    // imported ones.
    EXPECT_EQ(document_rows(grid, topics), linked.rows);
}

TEST(TableCsv, EveryProblemIsReportedAndNothingIsTaken) {
    const std::string pub = "Topic,Retained,QoS,DataType,Dimension,Position,Template,Mnemonic\r\n";
    const std::string valid = "plant/t,N,0,Int,2,0,$VALUE$,m\r\n";
    struct Case {
        const char* name;
        const TableDesc* table;
        int mode;
        std::string csv;
        std::vector<CsvProblem> problems;
    };
    // Unknown header names are answered with every column of the publish table, in document order.
    const std::string page =
        "not a column of the table \"MQTT Publish\"; its columns are Topic, Retained, QoS, "
        "DataType, Dimension, Position, IPAddress, FormatHex, InputTemplate, Template, "
        "OnChange, OnCMD, OnTimer, Time, Mnemonic";
    const std::string not_utf8 =
        "the text is not UTF-8; save the file as UTF-8 (\"CSV UTF-8\" in a spreadsheet "
        "program)";
    const std::string no_topic =
        "empty, but 1 rule stands below it: a table's rules end at its first row where this column is "
        "empty, so that rule would be lost. Fill it in or delete the row.";
    // clang-format off
    const std::vector<Case> cases = {
        {"unknown column", &Publish_Table, 1, "Topic,Retained,QoS,Mnemonic,Colour\r\n", {{1, "Colour", page}}},
        {"translated header", &Publish_Table, 1, "Topic,Retained,QoS,Mnemonic,Data Type\r\n", {{1, "Data Type", page}}},
        {"missing required columns", &Publish_Table, 1, "Topic,QoS\r\nplant/t,0\r\n",
         {{1, "Retained", "the column is missing; every rule of the document must have it"},
          {1, "Mnemonic", "the column is missing; every rule of the document must have it"}}},
        {"repeated column", &Publish_Table, 1, "Topic,Retained,QoS,Mnemonic,QoS\r\n",
         {{1, "QoS", "the column stands twice in the header"}}},
        {"bad cells in several rows", &Publish_Table, 1,
         pub + valid + "plant/u,N,0,Float,2,0,$VALUE$,m\r\n" + valid + "plant/v,N,0,Int,3,1440,$VALUE,m\r\n",
         {{3, "Dimension", "!! [MQTT Publish] Dimension must be equal to 4 or 8"},
          {5, "Dimension", "!! [MQTT Publish] Dimension must be equal to 1 or 2 or 4 or 8"},
          {5, "Position", "!! [MQTT Publish] Position must be beetween 0 and 1439"},
          {5, "Template", "!! [MQTT Publish] Template not Correct, Check the Keywords"}}},
        {"too many rules for the working mode", &Subscribe_Table, 0,
         "Topic,Retained,QoS,Mnemonic\r\na,,0,m\r\nb,,0,m\r\nc,,0,m\r\n",
         {{3, "", "the table \"MQTT Subscribe\" holds 1 rule in working mode 0; the file has 3 rules"}}},
        {"too many rules of a full table", &Write_Table, 1,
         [] {
             // The header and 513 identical disabled write rules.
             std::string csv = "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,Position,Bit,Mnemonic\r\n";
             for (int i = 0; i < 513; ++i)
                 csv += "N,10.0.0.1,502,1,Coil Status,0,1,0,N,0,0,0,w\r\n";
             return csv;
         }(),
         {{514, "", "the table \"Modbus Write\" holds 512 rules in working mode 1; the file has 513 rules"}}},
        {"not UTF-8", &Publish_Table, 1, pub + valid + "plant/t,N,0,Int,2,0,$VALUE$,Gr\xFC\xDF" "e\r\n",
         {{3, "Mnemonic", not_utf8}}},
        {"UTF-16", &Publish_Table, 1, std::string("\xFF\xFET\0o\0p\0i\0c\0", 12), {{1, "", not_utf8}}},
        {"quote inside an unquoted field", &Publish_Table, 1, pub + "plant/t,N,0,Int,2,0,{\"v\":1},m\r\n",
         {{0, "", "line 2: a quote that is not doubled inside a field, or text after a field's closing quote (a "
                  "field that holds quotes must be quoted, each quote doubled)"}}},
        {"quoted field without its end", &Publish_Table, 1, pub + valid + "plant/t,N,0,Int,2,0,\"$VALUE$,m\r\n",
         {{0, "", "line 3: a quoted field does not end (a quote is missing)"}}},
        {"row of another length", &Publish_Table, 1, pub + "plant/t,N,0,Int,2,0,$VALUE$\r\n",
         {{2, "", "the row has 7 fields, the header 8"}}},
        {"rule without its key", &Publish_Table, 1, pub + valid + " ,N,0,Int,2,0,$VALUE$,m\r\n" + valid,
         {{3, "Topic", no_topic}}},
        {"characters a document cannot keep", &Publish_Table, 1,
         pub + "plant/t,N,0,Int,2,0,$VALUE$\x01,m\r\nplant/u,N,0,Int,2,0,\"\t$VALUE$\r\n\",m\xEF\xBF\xBF\r\n",
         {{2, "Template", "holds a control character 1, which the document cannot keep"},
          {3, "Mnemonic", "holds a character U+FFFF, which the document cannot keep"}}},
        {"value in a column without a name", &Publish_Table, 0, "Topic,Retained,QoS,Mnemonic,\r\na,N,0,m,x\r\n",
         {{2, "", "field 5 holds a value, but its column has no name"}}},
        {"empty file", &Publish_Table, 1, "\xEF\xBB\xBF",
         {{0, "", "the file is empty; its first line must name the columns: Topic, Retained, QoS, DataType, "
                  "Dimension, Position, IPAddress, FormatHex, InputTemplate, Template, OnChange, OnCMD, OnTimer, "
                  "Time, Mnemonic"}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must refuse the whole file: all its problems listed and no rows returned.
        const TableImport got = import(*c.table, c.csv, c.mode);
        EXPECT_EQ(got.problems, on_grid_rows(c.problems));
        EXPECT_TRUE(got.rows.empty());
    }
}

// A problem names the line its record begins on and the row its rule would have in the grid:
// blank lines and records of empty fields are no rows, and a quoted field may span lines.
TEST(TableCsv, ProblemsNameTheFileLineAndTheGridRow) {
    const std::string csv = "Topic,Retained,QoS,DataType,Dimension,Position,Template,Mnemonic\r\n"
                            "plant/a,N,0,Int,2,0,$VALUE$,a\r\n"
                            "\r\n"
                            ",,,,,,,\r\n"
                            "plant/b,N,0,Int,3,0,\"$VALUE$\r\n$\",b\r\n"
                            "plant/c,N,0,Int,2,1440,$VALUE$,c\r\n";
    const std::vector<CsvProblem> want = {
        {5, "Dimension", "!! [MQTT Publish] Dimension must be equal to 1 or 2 or 4 or 8", {}, 2},
        {5, "Template", "!! [MQTT Publish] Template not Correct, Check the Keywords", {}, 2},
        {7, "Position", "!! [MQTT Publish] Position must be beetween 0 and 1439", {}, 3},
    };
    EXPECT_EQ(import(Publish_Table, csv).problems, want);
    const std::vector<CsvProblem> warned =
        import(Publish_Table, "Topic,Retained,QoS,Mnemonic\n\nplant/t,N,0,1.23457E+19\n", 0).warnings;
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].row, 3);
    EXPECT_EQ(warned[0].grid_row, 1);

    struct Place {
        CsvProblem problem;
        const char* place;
    };
    const Place places[] = {
        {{5, "Dimension", "m", {}, 2}, "line 5 (row 2), column Dimension"},
        {{2, "", "m", {}, 1}, "line 2 (row 1)"},
        {{1, "Colour", "m"}, "line 1, column Colour"},
        {{0, "", "m"}, ""},
        {{4, "QoS", "m", "publish!C4", 3}, "publish!C4 (row 3)"},
        {{0, "", "m", "Notes"}, "Notes"},
    };
    for (const Place& p : places)
        EXPECT_EQ(problem_place(p.problem), p.place);
}

// A row without its key ends the table: the first one above filled rows is named with the rules
// that would be lost below it, every other one as a row that needs its key.
TEST(TableCsv, RowsWithoutTheirKey) {
    // Begins with the separator, so a topic put before it makes a full rule.
    const std::string valid = ",N,0,Int,2,0,$VALUE$,m\r\n";
    const std::string csv = "Topic,Retained,QoS,DataType,Dimension,Position,Template,Mnemonic\r\n"
                            "plant/a" +
                            valid + " ,N,0,Int,2,0,$VALUE$,x\r\n" + "plant/b" + valid + ",Y,,,,,,\r\n" +
                            "plant/c" + valid + ",,,,,,,orphan\r\n";
    const std::string needs_it = "empty, but every rule needs it: fill it in or leave the whole row empty";
    const std::vector<CsvProblem> want = {
        {3,
         "Topic",
         "empty, but 3 rules stand below it: a table's rules end at its first row where this column is "
         "empty, so those rules would be lost. Fill it in or delete the row.",
         {},
         2},
        {5, "Topic", needs_it, {}, 4},
        {7, "Topic", needs_it, {}, 6},
    };
    EXPECT_EQ(import(Publish_Table, csv).problems, want);

    // The same, found in rows of document values and in a grid.
    std::vector<Row> rows = {row_of(Read_Table, {{"IP_Address", "10.0.0.1"}}), row_of(Read_Table, {}),
                             row_of(Read_Table, {{"Enable", "Y"}}), row_of(Read_Table, {{"Mnemonic", "m"}})};
    EXPECT_EQ(key_gap(Read_Table, rows), (KeyGap{2, 1}));
    // Without the mnemonic row, only a check box is set below the empty row, and no gap is
    // expected.
    rows.pop_back();
    EXPECT_EQ(key_gap(Read_Table, rows), std::nullopt) << "check boxes alone fill no row";
}

// A list or check-box cell takes only what its grid offers in the working mode, or nothing;
// anything else is refused with the allowed values, and the window's check of that cell is
// not repeated.
TEST(TableCsv, ListAndCheckBoxCellsTakeOnlyTheirItems) {
    const std::string pub = "Topic,Retained,QoS,DataType,OnCMD,Mnemonic\r\n";
    const std::string read =
        "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Swap,"
        "Index_Topic,Mnemonic\r\n";
    const std::string reg = "Y,10.0.0.1,502,1,Holding Register,0,1,1000,0,";
    struct Case {
        const char* name;
        const TableDesc* table;
        int mode;
        std::vector<std::string> topics;
        std::string csv;
        std::vector<CsvProblem> problems; ///< empty: the file is taken
    };
    const std::vector<std::string> two = {"plant/a", "plant/b"};
    // Item messages list the allowed values and end with "or empty", because an empty cell is
    // always accepted.
    const char* qos = "is not one of the column's items: 0, 1, 2 or empty";
    const char* box = "is not a value of this check box: Y (ticked), N (not ticked) or empty";
    // clang-format off
    const std::vector<Case> cases = {
        {"items, empty cells and ticks", &Publish_Table, 0, {}, pub + "a,Y,2,Base64,Y,m\r\nb,,1,,,m\r\nc,N,0,Int,N,m\r\n", {}},
        {"QoS and Retained out of the lists", &Subscribe_Table, 0, {}, "Topic,Retained,QoS,EthType,Mnemonic\r\na,X,7,tcp,m\r\n",
         {{2, "Retained", std::string("\"X\" ") + box}, {2, "QoS", std::string("\"7\" ") + qos},
          {2, "EthType", "\"tcp\" is not one of the column's items: TCP, UDP or empty"}}},
        {"items match exactly", &Publish_Table, 0, {}, pub + "a,y,01,INT,1,m\r\n",
         {{2, "Retained", std::string("\"y\" ") + box},
          {2, "QoS", std::string("\"01\" ") + qos},
          {2, "DataType", "\"INT\" is not one of the column's items: Int, SInt, Float, String, Base64 or empty"},
          {2, "OnCMD", std::string("\"1\" ") + box}}},
        {"positions, start bit and type of a read rule", &Read_Table, 1, {},
         read + reg + "1500,8,N,-1,r\r\n" + "Y,10.0.0.1,502,1,Coil,0,1,1000,0,007,0,Yes,-1,r\r\n",
         {{2, "Position", "\"1500\" is not one of the column's items: 0 to 1499 or empty"},
          {2, "Bit", "\"8\" is not one of the column's items: 0, 1, 2, 3, 4, 5, 6, 7 or empty"},
          {3, "Type", "\"Coil\" is not one of the column's items: Coil Status, Input Status, Holding Register, "
                      "Input Register or empty"},
          {3, "Position", "\"007\" is not one of the column's items: 0 to 1499 or empty"},
          {3, "Swap", std::string("\"Yes\" ") + box}}},
        {"a disabled rule's values too", &Write_Table, 1, {},
         "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,Position,Bit,Mnemonic\r\n"
         "n,10.0.0.1,502,1,Coil Status,0,1,0,N,0,1500,0,w\r\n",
         {{2, "Enable", std::string("\"n\" ") + box},
          {2, "Position", "\"1500\" is not one of the column's items: 0 to 1499 or empty"}}},
        {"topic positions in working mode 0", &Read_Table, 0, two,
         read + reg + "0,0,N,1,r\r\n" + "N,10.0.0.1,502,1,Holding Register,0,1,1000,0,0,0,N,-1,r\r\n", {}},
        {"a position past the publish topics", &Read_Table, 0, two,
         read + "N,10.0.0.1,502,1,Holding Register,0,1,1000,0,0,0,N,2,r\r\n" + reg + "0,0,N,x,r\r\n",
         {{2, "Index_Topic", "\"2\" is not the position of a publish topic of MQTT_Set_Topic.xml (0 to 1), -1 (no "
                             "topic) or empty"},
          {3, "Index_Topic", "\"x\" is not the position of a publish topic of MQTT_Set_Topic.xml (0 to 1), -1 (no "
                             "topic) or empty"}}},
        {"no publish topics at all", &Read_Table, 0, {},
         read + "N,10.0.0.1,502,1,Holding Register,0,1,1000,0,0,0,N,0,r\r\n",
         {{2, "Index_Topic", "\"0\" is not the position of a publish topic of MQTT_Set_Topic.xml (it has none), "
                             "-1 (no topic) or empty"}}},
        {"the other modes neither show nor check the link", &Read_Table, 1, {}, read + reg + "0,0,N,7,r\r\n", {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableImport got = import(*c.table, c.csv, c.mode, c.topics);
        EXPECT_EQ(got.problems, on_grid_rows(c.problems));
        // Rows are returned exactly when no problem was found.
        EXPECT_EQ(got.rows.empty(), !c.problems.empty());
    }
}

// The separator is the header's; a semicolon inside a quoted header name does not count.
TEST(TableCsv, SeparatorOfTheHeader) {
    struct Case {
        const char* text;
        char separator;
    };
    // Only the header line decides, and a semicolon inside a quoted name does not count. For
    // "a;b,c;d" the expected separator is ';'. A single name or an empty text gives ','.
    for (const Case& c : {Case{"a,b,c\r\nx;y;z;w", ','}, Case{"a;b;c\nx,y", ';'}, Case{"\"a;b\",c", ','},
                          Case{"a;b,c;d", ';'}, Case{"single", ','}, Case{"", ','}})
        EXPECT_EQ(csv_separator(c.text), c.separator) << c.text;
    // Blanks are data; a lone CR ends a record as CR LF and LF do.
    const Result<std::vector<CsvRecord>> records = parse_csv(" a , b \r\"c\r\nd\",\"\"\n\n", ',');
    ASSERT_TRUE(records);
    const std::vector<CsvRecord> want = {{" a ", " b "}, {"c\r\nd", ""}};
    EXPECT_EQ(*records, want);
}

// The exponent form a spreadsheet program gives a long number it rewrote is named, in the text
// columns only; the rules are taken all the same.
TEST(TableCsv, ExponentFormsAreWarnings) {
    struct Case {
        const char* value;
        bool warned;
    };
    // Warned forms, by these cases: an optional minus, one digit, optionally a point with digits,
    // an upper-case E, a sign and digits. A lower-case e, a missing sign, two leading digits, an
    // empty fraction or exponent, a missing mantissa or text before the number are not warned.
    const std::vector<Case> cases = {
        {"1.23456789012346E+019", true},
        {"1.23457E+19", true},
        {"-4.5E-05", true},
        {"1E+19", true},
        {"3e5", false},
        {"1.2E5", false},
        {"12E+3", false},
        {"1.E+5", false},
        {"1.5E+", false},
        {"E+19", false},
        {"1.23457e+19", false},
        {"plant 1E+19", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value goes into Mnemonic, a text column, in working mode 0.
        const TableImport imported = import(
            Publish_Table, "Topic,Retained,QoS,Mnemonic\r\nplant/t,N,0," + std::string(c.value) + "\r\n", 0);
        EXPECT_TRUE(imported.problems.empty());
        EXPECT_EQ(imported.rows.size(), 1u);
        ASSERT_EQ(imported.warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(imported.warnings[0].row, 2);
            EXPECT_EQ(imported.warnings[0].column, "Mnemonic");
        }
    }
    // A list cell holding one is refused, as any value the grid does not offer.
    const TableImport listed =
        import(Publish_Table, "Topic,Retained,QoS,Mnemonic\r\nplant/t,N,1E+2,m\r\n", 0);
    EXPECT_EQ(listed.problems.size(), 1u);
    EXPECT_TRUE(listed.warnings.empty());
}

} // namespace
} // namespace kt

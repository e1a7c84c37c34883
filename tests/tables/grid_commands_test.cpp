/*
 * Tests the table editing commands and the clipboard text format. Each command reads a Grid, plus
 * CellRules where it checks values, and returns a plan: an edit, or a refusal, refused cells or
 * failed checks. The helpers below apply that edit to a copy of the grid and read the result back.
 * Most tests run a table of cases and name the failing case in the message, so a new rule or
 * command can be covered by adding a row to a table.
 */
#include "tables/cell_rules.h"
#include "tables/grid_commands.h"
#include "tables/tab_text.h"

#include "shell/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt {
namespace {

// Applying the edit to copies leaves both the caller's grid and its edit unapplied, so one plan
// can be checked cell by cell with repeated calls.
std::string applied_cell(const Grid& grid, const GridEdit& edit, int row, int column) {
    Grid after = grid;
    GridEdit copy = edit;
    copy.toggle(after);
    return after.cell(row, column);
}

// The column of the grid after an edit, rows first to last.
std::vector<std::string> column_after(const Grid& grid, const GridEdit& edit, int column, int first,
                                      int last) {
    // Copies the grid and edit for the same reason as applied_cell; `first` and `last` are both
    // included, so rows 1 to 5 give five values.
    Grid after = grid;
    GridEdit copy = edit;
    copy.toggle(after);
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r)
        out.push_back(after.cell(r, column));
    return out;
}

// Pins the parser's rules. An empty text gives an empty block. CR LF, a lone LF and a lone CR each
// end a row, and only one trailing break is dropped. Rows may differ in length. A quote opens a
// quoted cell only at the start of a cell and only when it is closed before the next tab or line
// end. Inside such a cell, tabs and line breaks are text and a doubled quote stands for one quote.
TEST(TabText, ReadsWhatSpreadsheetsPutOnTheClipboard) {
    struct Case {
        const char* name;
        std::string text;
        TextBlock block;
    };
    // A traced case: in "a\n\n" the first break ends row "a" and the second ends an empty row,
    // which stays because only one trailing break is dropped.
    const Case cases[] = {
        {"Nothing", "", {}},
        {"OneCell", "a", {{"a"}}},
        {"OneEmptyCell", "\r\n", {{""}}},
        {"TrailingLineBreakEndsTheLastRow", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LineFeedsOnly", "a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
        {"NoTrailingLineBreak", "a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
        {"OnlyOneTrailingBreakIsDropped", "a\n\n", {{"a"}, {""}}},
        {"EmptyCells", "\t\tx\n\t\t", {{"", "", "x"}, {"", "", ""}}},
        {"RaggedRows", "a\tb\tc\nd\n", {{"a", "b", "c"}, {"d"}}},
        {"QuotedTabAndLineBreaks", "\"a\tb\"\t\"line 1\r\nline 2\"\n", {{"a\tb", "line 1\r\nline 2"}}},
        {"DoubledQuotes", "\"say \"\"hi\"\"\"\tx\n", {{"say \"hi\"", "x"}}},
        {"QuoteInsideACellIsText", "12\" pipe\tx\n", {{"12\" pipe", "x"}}},
        {"QuoteNotClosedIsText", "\"open\tx\ny\n", {{"\"open", "x"}, {"y"}}},
        {"TextAfterTheClosingQuote", "\"a\"b\tc\n", {{"\"a\"b", "c"}}},
        {"QuotedEmptyCell", "\"\"\tx", {{"", "x"}}},
        {"LoneCarriageReturns", "a\rb\r", {{"a"}, {"b"}}},
        {"LineBreakInQuotesAtTheEnd", "\"x\n\"\n", {{"x\n"}}},
    };
    // The case name goes into the failure message so the failing row of the table can be found.
    for (const Case& c : cases)
        EXPECT_EQ(parse_tab_text(c.text), c.block) << c.name;
}

// Writing ends each row with "\n", except that a block of one non-empty cell is written bare. One
// empty cell needs "\n" so it is not read back as the empty block. A cell is quoted, with its
// quotes doubled, when it holds a tab or line break or starts with a quote. A quote further
// inside, as in 12" pipe, is left as it is.
TEST(TabText, WritesBlocksThatComeBackWhole) {
    struct Case {
        TextBlock block;
        std::string text;
    };
    // Traced: the single cell "quoted" with its quotes starts with a quote, so it is wrapped in
    // quotes, each inner quote is doubled, and the row ends with "\n".
    const Case cases[] = {
        {{{"plant/t1"}}, "plant/t1"},
        {{{""}}, "\n"},
        {{{"a", "b"}, {"c", ""}}, "a\tb\nc\t\n"},
        {{{"$VALUE$\r\n$TIME$", "x"}}, "\"$VALUE$\r\n$TIME$\"\tx\n"},
        {{{"\"quoted\""}}, "\"\"\"quoted\"\"\"\n"},
        {{{"12\" pipe"}}, "12\" pipe"},
        {{{"tab\there"}, {""}}, "\"tab\there\"\n\n"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // The exact text is checked first, because the round trip alone would also pass with a
        // different quoting.
        EXPECT_EQ(tab_text(c.block), c.text);
        // The round trip: every block written here must parse back to itself, line breaks and tabs
        // inside cells included.
        EXPECT_EQ(parse_tab_text(tab_text(c.block)), c.block) << c.text;
    }
}

// `why` is the reason text CellRules::problem gives, or "" when it accepts. The cases show three
// kinds of cell. List cells take only an exact item, so case and a leading space count. Check
// boxes take "Y", "N" or nothing. Text cells take any UTF-8 text that a document can store. Column
// 0 is never editable. A short list is named item by item, a long one as a range or by its count
// of items.
TEST(CellRules, TakeWhatTypingOrChoosingInTheCellTakes) {
    struct Case {
        const TableDesc* table;
        int mode;
        int column;
        std::string value;
        std::string why; ///< "" when the cell takes the value
    };
    // Items compare as text, not as numbers: "007" is refused by the position list even though 7
    // lies within 0 to 1499.
    const Case cases[] = {
        {&Publish_Table, 1, PubCol::Topic, "any text at all, $ and all", ""},
        {&Publish_Table, 1, PubCol::Template, "two\r\nlines\tand a tab", ""},
        {&Publish_Table, 1, PubCol::Template, "not an item", ""},
        {&Publish_Table, 1, PubCol::QoS, "2", ""},
        {&Publish_Table, 1, PubCol::QoS, "3", "it is not one of the column's items: 0, 1, 2"},
        {&Publish_Table, 1, PubCol::QoS, " 1", "it is not one of the column's items: 0, 1, 2"},
        {&Publish_Table, 1, PubCol::DataType, "int",
         "it is not one of the column's items: Int, SInt, Float, String, Base64"},
        {&Publish_Table, 1, PubCol::DataType, "", ""},
        {&Publish_Table, 1, PubCol::Retained, "Y", ""},
        {&Publish_Table, 1, PubCol::Retained, "", ""},
        {&Publish_Table, 1, PubCol::Retained, "y", "a check box holds Y (ticked), N (not ticked) or nothing"},
        {&Publish_Table, 1, PubCol::Retained, "1", "a check box holds Y (ticked), N (not ticked) or nothing"},
        {&Publish_Table, 1, PubCol::Mnemonic, std::string("bell\x07"),
         "it holds control character 7, which a document cannot store"},
        {&Publish_Table, 1, PubCol::Mnemonic, "\xEF\xBF\xBE",
         "it holds character U+FFFE, which a document cannot store"},
        {&Publish_Table, 1, PubCol::Mnemonic, "\xC3", "it is not UTF-8 text"},
        {&Publish_Table, 1, PubCol::Mnemonic, "Kessel \xC3\x96lstand", ""},
        {&Publish_Table, 1, 0, "7", "the row numbers cannot be changed"},
        {&Read_Table, 1, ReadCol::Position, "1499", ""},
        {&Read_Table, 1, ReadCol::Position, "1500", "it is not one of the column's items: 0 to 1499"},
        {&Read_Table, 1, ReadCol::Position, "007", "it is not one of the column's items: 0 to 1499"},
        {&Read_Table, 1, ReadCol::Bit, "8", "it is not one of the column's items: 0, 1, 2, 3, 4, 5, 6, 7"},
        {&Read_Table, 0, ReadCol::Topic, "plant/a", ""},
        {&Read_Table, 0, ReadCol::Topic, "plant/x", "it is not one of the column's 12 items"},
        {&Write_Table, 1, WriteCol::Type, "Input Status",
         "it is not one of the column's items: Coil Status, Holding Register"},
        {&Write_Table, 1, WriteCol::Port, "not a port", ""},
    };
    // The window's lists: the positions of the data arrays and twelve publish topics.
    const ListOffer offer = [](const Column& c) {
        // This lambda stands in for the window's lists. Both position lists give the texts "0" to
        // "1499", and the publish topic list gives twelve names. Any other column falls back to
        // own_items, which gives the column's own items.
        std::vector<std::string> items;
        if (c.list == ListSource::InputPositions || c.list == ListSource::OutputPositions)
            for (int i = 0; i < 1500; ++i)
                items.push_back(std::to_string(i));
        else if (c.list == ListSource::PublishTopics)
            for (const char* t : {"plant/a", "plant/b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})
                items.emplace_back(t);
        else
            items = own_items(c);
        return items;
    };
    for (const Case& c : cases) {
        // The mode is part of the grid, and cases in both modes are covered, so the rules are
        // built from the grid the case describes.
        const Grid g(*c.table, c.mode);
        const CellRules rules(g, offer);
        // value_or("") turns "accepted" (no problem) into the empty `why` of the case table.
        EXPECT_EQ(rules.problem(c.column, c.value).value_or(""), c.why) << c.value;
    }
}

// Row 2 Retained is set to "keep" before each paste, so a case can show that a paste leaves a cell
// alone. A paste fails in one of two ways. The whole block can be refused, with a message in
// `refusal`. Or single cells are refused, and refused_line names each one. Either way the edit
// must stay empty.
TEST(PasteBlock, FillsTheShownColumnsOrRefusesWithEveryCell) {
    const TextTable texts;
    struct Case {
        const char* name;
        int mode;
        CellPos at;
        std::string clipboard;
        CellBlock selection;
        std::vector<std::pair<CellPos, std::string>> cells; ///< cells after the paste
        std::string refusal;
        std::vector<std::string> refused; ///< refused_line of each refused cell
    };
    // Traced examples. From Topic in mode 1, the shown columns are Topic, Retained and QoS, so
    // "plant/b\tN\t2" puts 2 into row 3 QoS. A 2-row block tiles rows 1 to 4, but over rows 1 to 3
    // it does not fit a whole number of times, so it is pasted once. From row 1023, a 3-row block
    // meets the table end after 2 rows and is refused whole.
    const Case cases[] = {
        {"ABlockFromATopic",
         1,
         {2, PubCol::Topic},
         "plant/a\tY\t1\r\nplant/b\tN\t2\r\n",
         {},
         {{{2, PubCol::Topic}, "plant/a"}, {{2, PubCol::Retained}, "Y"}, {{3, PubCol::QoS}, "2"}},
         "",
         {}},
        // In mode 0 the columns from QoS on are QoS, Template and Mnemonic: the hidden ones are
        // passed over, never filled.
        {"HiddenColumnsArePassedOver",
         0,
         {1, PubCol::QoS},
         "1\t$VALUE$\tm\n",
         {},
         {{{1, PubCol::QoS}, "1"},
          {{1, PubCol::DataType}, ""},
          {{1, PubCol::Template}, "$VALUE$"},
          {{1, PubCol::Mnemonic}, "m"}},
         "",
         {}},
        {"OneValueFillsTheSelection",
         1,
         {3, PubCol::QoS},
         "1\r\n",
         {3, 5, {PubCol::QoS}},
         {{{3, PubCol::QoS}, "1"},
          {{5, PubCol::QoS}, "1"},
          {{6, PubCol::QoS}, ""},
          {{5, PubCol::DataType}, ""}},
         "",
         {}},
        {"OneValueRefusedInEverySelectedCell",
         1,
         {3, PubCol::QoS},
         "1\r\n",
         {3, 4, {PubCol::QoS, PubCol::DataType}},
         {},
         "",
         {"Row 3, Data Type, \"1\": it is not one of the column's items: Int, SInt, Float, String, Base64",
          "Row 4, Data Type, \"1\": it is not one of the column's items: Int, SInt, Float, String, Base64"}},
        {"ABlockRepeatsOverASelectionItFits",
         1,
         {1, PubCol::Topic},
         "x\ny\n",
         {1, 4, {PubCol::Topic}},
         {{{1, PubCol::Topic}, "x"},
          {{2, PubCol::Topic}, "y"},
          {{3, PubCol::Topic}, "x"},
          {{4, PubCol::Topic}, "y"}},
         "",
         {}},
        {"ASelectionTheBlockDoesNotFitTakesOneCopy",
         1,
         {1, PubCol::Topic},
         "x\ny\n",
         {1, 3, {PubCol::Topic}},
         {{{1, PubCol::Topic}, "x"}, {{2, PubCol::Topic}, "y"}, {{3, PubCol::Topic}, ""}},
         "",
         {}},
        {"EveryRefusedCellIsNamed",
         1,
         {1, PubCol::Retained},
         "yes\t0\tInteger\n\t3\tFloat\n",
         {},
         {{{1, PubCol::Retained}, ""}, {{2, PubCol::DataType}, ""}},
         "",
         {"Row 1, Retained, \"yes\": a check box holds Y (ticked), N (not ticked) or nothing",
          "Row 1, Data Type, \"Integer\": it is not one of the column's items: Int, SInt, Float, String, "
          "Base64",
          "Row 2, QoS, \"3\": it is not one of the column's items: 0, 1, 2"}},
        {"TooWide",
         0,
         {1, PubCol::Template},
         "a\tb\tc\n",
         {},
         {},
         "The block on the clipboard is 3 columns wide, but from the column \"Template\" on the table shows "
         "only "
         "2 columns. Nothing was pasted.",
         {}},
        {"TooLong",
         1,
         {1023, PubCol::Topic},
         "a\nb\nc\n",
         {},
         {{{1023, PubCol::Topic}, ""}},
         "The block on the clipboard has 3 rows, but from row 1023 on the table has only 2 rows. Nothing was "
         "pasted.",
         {}},
        {"Nothing", 1, {1, PubCol::Topic}, "", {}, {}, "The clipboard holds no text to paste.", {}},
        {"ARaggedRowLeavesTheCellsBeyondIt",
         1,
         {1, PubCol::Topic},
         "a\tY\nb\n",
         {},
         {{{2, PubCol::Topic}, "b"}, {{2, PubCol::Retained}, "keep"}},
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(Publish_Table, c.mode);
        // Set before the rules and the paste, so "keep" is part of the grid every case starts
        // from.
        g.set_cell(2, PubCol::Retained, "keep");
        const CellRules rules(g);
        // The clipboard text is parsed here, so these cases also cover the path from raw clipboard
        // text to a plan.
        const EditPlan plan = paste_block(g, texts, c.at, parse_tab_text(c.clipboard), rules, c.selection);
        EXPECT_EQ(plan.refusal, c.refusal);
        std::vector<std::string> refused;
        // refused_line formats each refused cell as Row, column title, quoted value and the rule's
        // reason, the format the expected strings use.
        for (const RefusedCell& r : plan.refused)
            refused.push_back(refused_line(texts, g, r));
        EXPECT_EQ(refused, c.refused);
        // ok() must agree with both ways of refusing: no block refusal and no refused cell.
        EXPECT_EQ(plan.ok(), c.refusal.empty() && c.refused.empty());
        // A refused paste changes nothing at all.
        if (!plan.ok()) {
            EXPECT_TRUE(plan.edit.empty());
            continue;
        }
        // Only the listed cells are checked; the others are free to hold anything.
        for (const auto& [cell, text] : c.cells)
            EXPECT_EQ(applied_cell(g, plan.edit, cell.row, cell.column), text)
                << cell.row << "/" << cell.column;
    }
}

// clear_cells empties only text cells. The Enable check box and the Type list cell keep their
// values, and the Mnemonic named twice counts once. Row 2 Port is already empty, so it adds no
// cell to the edit. That leaves IP_Address and Mnemonic, a count of 2.
TEST(ClearCells, EmptiesTextCellsOnly) {
    Grid g(Read_Table, 1);
    g.set_cell(1, ReadCol::IP_Address, "10.0.0.1");
    g.set_cell(1, ReadCol::Type, "Coil Status");
    g.set_cell(1, ReadCol::Mnemonic, "m");
    const std::vector<CellPos> cells = {{1, ReadCol::Enable},   {1, ReadCol::IP_Address}, {1, ReadCol::Type},
                                        {1, ReadCol::Mnemonic}, {1, ReadCol::Mnemonic},   {2, ReadCol::Port}};
    const EditPlan plan = clear_cells(g, cells);
    EXPECT_EQ(plan.edit.cell_count(), 2u);
    EXPECT_EQ(applied_cell(g, plan.edit, 1, ReadCol::IP_Address), "");
    EXPECT_EQ(applied_cell(g, plan.edit, 1, ReadCol::Type), "Coil Status");
    // Enable is never set in this test, so "Y" is the value the grid starts with and the clear
    // left unchanged.
    EXPECT_EQ(applied_cell(g, plan.edit, 1, ReadCol::Enable), "Y");
}

// A read rule that passes every check in mode 1, in row `row`.
void valid_read_rule(Grid& g, int row, const std::string& type = "Holding Register") {
    // These values give a Holding Register rule with 10 points that passes every check. Later
    // tests derive numbers from it: Address 100 plus NPoint 10, and Position steps of 20 bytes.
    const std::pair<int, std::string> cells[] = {
        {ReadCol::IP_Address, "10.0.0.1"}, {ReadCol::Port, "502"},
        {ReadCol::Slave_ID, "1"},          {ReadCol::Type, type},
        {ReadCol::Address, "100"},         {ReadCol::NPoint, "10"},
        {ReadCol::PollTime, "1000"},       {ReadCol::MaxError, "0"},
        {ReadCol::Position, "0"},          {ReadCol::Bit, "0"},
        {ReadCol::Mnemonic, "m 1"},
    };
    for (const auto& [column, text] : cells)
        g.set_cell(row, column, text);
}

// The columns come from a fresh Read grid in mode 1, the same table and mode as the grids it is
// used with.
CellBlock read_block(int top, int bottom) {
    Grid g(Read_Table, 1);
    return {top, bottom, g.shown_columns()};
}

// Rows 1 to 4 take row 1's values, and row 5, outside the block, stays empty.
TEST(FillDown, CopiesTheTopRowAndKeepsTheRulesValid) {
    Grid g(Read_Table, 1);
    valid_read_rule(g, 1);
    const CellRules rules(g);
    EditPlan plan = fill_down(g, read_block(1, 4), rules);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(column_after(g, plan.edit, ReadCol::IP_Address, 1, 5),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.1", "10.0.0.1", "10.0.0.1", ""}));

    // One row takes the row above it; row 1 has none.
    plan = fill_down(g, {2, 2, {ReadCol::Mnemonic}}, rules);
    EXPECT_EQ(applied_cell(g, plan.edit, 2, ReadCol::Mnemonic), "m 1");
    plan = fill_down(g, {1, 1, {ReadCol::Mnemonic}}, rules);
    EXPECT_EQ(plan.refusal,
              "Fill Down on a single row copies the row above it, and row 1 has none above it.");

    // A check that failed before (the rule below has no slave yet) does not count against the
    // fill; one that the fill makes fail does.
    Grid partial(Read_Table, 1);
    valid_read_rule(partial, 1);
    valid_read_rule(partial, 2);
    partial.set_cell(2, ReadCol::Slave_ID, "");
    partial.set_cell(2, ReadCol::Address, "5");
    partial.set_cell(1, ReadCol::NPoint, "200"); // already failing in row 1 (registers: at most 125)
    // Row 2 already fails its checks because it has no slave. Copying Address 100 into it adds no
    // new failure, so the fill is accepted.
    EXPECT_TRUE(fill_down(partial, {1, 2, {ReadCol::Address}}, CellRules(partial)).ok());
    // Copying NPoint 200 into row 2 makes the register limit fail there, a new failure. Failures
    // are counted per check, not per row. The plan names that one cell, and its edit is empty.
    plan = fill_down(partial, {1, 2, {ReadCol::NPoint}}, CellRules(partial));
    ASSERT_EQ(plan.failures.size(), 1u);
    EXPECT_EQ(plan.failures[0].cell, (CellPos{2, ReadCol::NPoint}));
    EXPECT_TRUE(plan.edit.empty());
}

// Each SeriesColumn names a column and how it goes on from the top row. Traced cases: with NPoint
// 10, Address goes 100, 110, 120. A Holding Register rule of 10 points advances Position by 20
// bytes. "pump 08" keeps its two digits. When any cell is refused, or the fill makes a check fail,
// the plan leaves the whole column unchanged. That is why the rows below hold "" even where an
// earlier step would have fitted.
TEST(FillSeries, GoesOnColumnByColumn) {
    const std::vector<std::string> topics = {"plant/a", "plant/b", "plant/c"};
    struct Case {
        const char* name;
        const TableDesc* table;
        int mode;
        std::vector<std::pair<int, std::string>> first_row;
        int top;
        int bottom;
        std::vector<SeriesColumn> steps;
        int column;                      ///< the column checked
        std::vector<std::string> values; ///< its values from `top` on
        std::string refused;             ///< why the first refused cell is refused
        bool fails_check = false;
    };
    const Case cases[] = {
        {"AddressByNPointToTheTableEnd",
         &Read_Table,
         1,
         {},
         508,
         512,
         {{ReadCol::Address, SeriesStep::AddColumn, 1, ReadCol::NPoint}},
         ReadCol::Address,
         {"100", "110", "120", "130", "140"},
         ""},
        {"RegisterPositionByTheBytesOfTheRule",
         &Read_Table,
         1,
         {},
         1,
         3,
         {{ReadCol::Position, SeriesStep::RuleBytes}},
         ReadCol::Position,
         {"0", "20", "40"},
         ""},
        {"StatusPositionByTheBytesOfTheRule",
         &Read_Table,
         1,
         {{ReadCol::Type, "Input Status"}, {ReadCol::NPoint, "12"}, {ReadCol::Bit, "6"}},
         1,
         3,
         {{ReadCol::Position, SeriesStep::RuleBytes}},
         ReadCol::Position,
         {"0", "3", "6"},
         ""},
        {"AddressBeyondItsRangeFailsTheCheck",
         &Read_Table,
         1,
         {{ReadCol::Address, "65530"}},
         1,
         3,
         {{ReadCol::Address, SeriesStep::AddColumn, 1, ReadCol::NPoint}},
         ReadCol::Address,
         {"65530", "", ""},
         "",
         true},
        {"PositionBeyondTheListIsRefused",
         &Read_Table,
         1,
         {{ReadCol::Position, "1480"}},
         1,
         3,
         {{ReadCol::Position, SeriesStep::RuleBytes}},
         ReadCol::Position,
         {"1480", "", ""},
         "it is not one of the column's items: 0 to 1499"},
        {"NumberAtTheEndOfAName",
         &Read_Table,
         1,
         {{ReadCol::Mnemonic, "pump 08"}},
         1,
         4,
         {{ReadCol::Mnemonic, SeriesStep::Add, 1}},
         ReadCol::Mnemonic,
         {"pump 08", "pump 09", "pump 10", "pump 11"},
         ""},
        {"NameWithoutANumber",
         &Read_Table,
         1,
         {{ReadCol::Mnemonic, "pump"}},
         1,
         2,
         {{ReadCol::Mnemonic, SeriesStep::Add, 1}},
         ReadCol::Mnemonic,
         {"pump", ""},
         "it holds no number at its end to count on from (row 1)"},
        {"NotANumberToAdd",
         &Read_Table,
         1,
         {{ReadCol::NPoint, "ten"}},
         1,
         2,
         {{ReadCol::Address, SeriesStep::AddColumn, 1, ReadCol::NPoint}},
         ReadCol::Address,
         {"100", ""},
         "the NPoint of row 1, \"ten\", is not a whole number to add"},
        {"TopicPositionByDimension",
         &Publish_Table,
         1,
         {{PubCol::Topic, "t1"},
          {PubCol::DataType, "Int"},
          {PubCol::Dimension, "4"},
          {PubCol::Position, "8"},
          {PubCol::Template, "$VALUE$"}},
         1,
         3,
         {{PubCol::Position, SeriesStep::AddColumn, 1, PubCol::Dimension},
          {PubCol::Topic, SeriesStep::Add, 1}},
         PubCol::Position,
         {"8", "12", "16"},
         ""},
        {"NextTopic",
         &Read_Table,
         0,
         {{ReadCol::Topic, "plant/a"}},
         1,
         3,
         {{ReadCol::Topic, SeriesStep::NextTopic, 1}},
         ReadCol::Topic,
         {"plant/a", "plant/b", "plant/c"},
         ""},
        {"PastTheLastTopic",
         &Read_Table,
         0,
         {{ReadCol::Topic, "plant/b"}},
         1,
         3,
         {{ReadCol::Topic, SeriesStep::NextTopic, 1}},
         ReadCol::Topic,
         {"plant/b", "", ""},
         "the list of publish topics has no topic 1 places after it (it has 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(*c.table, c.mode);
        // Read cases start from a rule that passes every check, so only the case's own first_row
        // values can make a check fail.
        if (c.table == &Read_Table)
            valid_read_rule(g, c.top);
        if (c.table == &Read_Table && c.mode == 0)
            g.set_cell(c.top, ReadCol::PollTime, "1000");
        for (const auto& [column, text] : c.first_row)
            g.set_cell(c.top, column, text);
        // The topics list is offered only for the publish-topic list column, so NextTopic and the
        // rules see the same three topics.
        const CellRules rules(g, [&topics](const Column& col) {
            if (col.list == ListSource::PublishTopics)
                return topics;
            return own_items(col);
        });
        const CellBlock block{c.top, c.bottom, g.shown_columns()};
        const EditPlan plan = fill_series(g, block, c.steps, rules, topics);
        // Only the reason for the first refused cell is compared.
        EXPECT_EQ(plan.refused.empty() ? std::string() : plan.refused.front().why, c.refused);
        EXPECT_EQ(!plan.failures.empty(), c.fails_check);
        EXPECT_EQ(column_after(g, plan.edit, c.column, c.top, c.bottom), c.values);
    }
    // One selected row is refused, because a series needs a first row and at least one row below
    // it.
    Grid g(Read_Table, 1);
    EXPECT_EQ(
        fill_series(g, {1, 1, {ReadCol::Address}}, {}, CellRules(g), {}).refusal,
        "Fill Series goes on from the first selected row into the rows below it: select at least two rows.");
}

// The order of choices is fixed and tested. A step tied to the column comes first (Add NPoint, Add
// Dimension, rule bytes, Next topic). Copy follows, then Add for columns that hold a number or a
// name. List and check-box columns, such as Type and Enable, offer only Copy.
TEST(FillSeries, OffersTheStepsThatFitEachColumn) {
    const TextTable texts;
    auto names = [&texts](const Grid& g, int column) {
        std::vector<std::string> out;
        for (const SeriesColumn& s : series_choices(g, column))
            out.push_back(series_step_name(texts, g, s));
        return out;
    };
    const Grid read(Read_Table, 0);
    const Grid write(Write_Table, 1);
    const Grid publish(Publish_Table, 1);
    using V = std::vector<std::string>;
    EXPECT_EQ(names(read, ReadCol::Address), (V{"Add NPoint", "Copy", "Add"}));
    EXPECT_EQ(names(write, WriteCol::Position), (V{"Add the bytes of the rule", "Copy", "Add"}));
    EXPECT_EQ(names(read, ReadCol::Topic), (V{"Next topic", "Copy"}));
    EXPECT_EQ(names(read, ReadCol::Type), (V{"Copy"}));
    EXPECT_EQ(names(read, ReadCol::Enable), (V{"Copy"}));
    EXPECT_EQ(names(read, ReadCol::Bit), (V{"Copy", "Add"}));
    EXPECT_EQ(names(publish, PubCol::Position), (V{"Add Dimension", "Copy", "Add"}));
    EXPECT_EQ(names(publish, PubCol::Mnemonic), (V{"Copy", "Add"}));
}

// Only the digits after the last non-digit are counted on, so "v1.2" plus 10 gives "v1.12".
// Leading zeros keep the width, which grows when a carry needs it: "0999" plus 2 gives "1001". A
// bare number may turn negative. A number after text may not, so "tank 1" minus 2 gives nothing. A
// trailing space means there is no number at the end. The last two cases show that neither a
// 19-digit number nor a result that grows to 19 digits is counted on, even though both fit in
// std::int64_t.
TEST(AdvanceNumber, CountsOnTheNumberAtTheEnd) {
    struct Case {
        std::string text;
        std::int64_t amount;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {"7", 1, "8"},
        {"99", 1, "100"},
        {"0010", 1, "0011"},
        {"0099", 1, "0100"},
        {"0999", 2, "1001"},
        {"10", -3, "7"},
        {"2", -5, "-3"},
        {"-5", 2, "-3"},
        {"tank 7", 1, "tank 8"},
        {"plant/boiler09", 1, "plant/boiler10"},
        {"v1.2", 10, "v1.12"},
        {"tank 1", -2, std::nullopt},
        {"tank", 1, std::nullopt},
        {"", 1, std::nullopt},
        {"7 ", 1, std::nullopt},
        {"1234567890123456789", 1, std::nullopt},
        {"999999999999999999", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(advance_number(c.text, c.amount), c.next) << c.text << " + " << c.amount;
}

// Rows are sorted and duplicates merged. A run of three or more becomes "first-last", while two
// adjacent rows stay as "5, 6".
TEST(RowList, NamesRowsAsAPersonWould) {
    const std::pair<std::vector<int>, std::string> cases[] = {
        {{2}, "2"},
        {{2, 5}, "2, 5"},
        {{5, 6}, "5, 6"},
        {{9, 5, 6, 7, 12}, "5-7, 9, 12"},
        {{3, 3, 4, 5}, "3-5"},
    };
    for (const auto& [rows, text] : cases)
        EXPECT_EQ(row_list(rows), text);
}

// Copies rows 1 and 2, then pastes them at row 4. The cases also cover rows already in use, a
// paste into another table, and a paste that runs past the table end, which leaves the edit empty.
TEST(PasteRows, ManyRowsFromTheCurrentRowOn) {
    Grid g(Read_Table, 1);
    valid_read_rule(g, 1);
    valid_read_rule(g, 2);
    g.set_cell(2, ReadCol::Mnemonic, "second");
    RowClipboard clipboard;
    copy_rows(g, std::vector<int>{1, 2}, clipboard);
    // Each copied row holds every column except column 0, the row numbers, which cannot be
    // changed.
    EXPECT_EQ(clipboard.size(), 2u * (ReadCol::Count - 1));

    RowPaste paste = paste_rows(g, 4, true, clipboard);
    EXPECT_FALSE(paste.refused());
    EXPECT_EQ(paste.rows, 2);
    EXPECT_TRUE(paste.in_use.empty());
    EXPECT_EQ(column_after(g, paste.edit, ReadCol::Mnemonic, 4, 5),
              (std::vector<std::string>{"m 1", "second"}));
    // Rows in use are named, to ask before they are overwritten.
    EXPECT_EQ(paste_rows(g, 2, true, clipboard).in_use, (std::vector<int>{2}));
    // Refused as one row is, and when the rows do not fit.
    EXPECT_EQ(paste_rows(g, 4, false, clipboard).refusal_text, 1102);
    EXPECT_EQ(paste_rows(Grid(Write_Table, 1), 4, true, clipboard).refusal_text, 1101);
    // Row 512 is the last row of the Read table, so only one of the two copied rows would fit.
    EXPECT_EQ(paste_rows(g, 512, true, clipboard).refusal,
              "2 rows were copied, but from row 512 on the table has only 1 row. Nothing was pasted.");
    EXPECT_TRUE(paste_rows(g, 512, true, clipboard).edit.empty());
}

} // namespace
} // namespace kt

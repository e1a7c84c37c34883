/*
 * Checks Grid, the editable table behind each window, built from a table descriptor and a working
 * mode. The mode decides the row count and which columns show; hidden columns still hold text, and
 * row operations carry it along. fill loads document rows and records each row's document index as
 * its origin, which Grid_Delete_Row and Grid_Insert_Row move with the rows. Copy and paste go
 * through a RowClipboard, a copied flag, and a callback that asks before a used row is
 * overwritten. Grid_Enter_Jump walks the shown columns.
 */
#include "tables/grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt {
namespace {

// One cell to set: grid row, column index and text.
struct CellText {
    int row;
    int column;
    std::string text;
};

// Writes the cells through set_cell in the order given.
void put(Grid& g, const std::vector<CellText>& cells) {
    for (const CellText& c : cells)
        g.set_cell(c.row, c.column, c.text);
}

// The grids as the windows make them: their row counts and hidden columns by working mode.
TEST(Grid, RowsAndHiddenColumnsFollowTheWorkingMode) {
    // row_count includes row 0, so 1025 means data rows 1 to 1024, and the subscribe table in mode
    // 0 has a single data row. shown lists the shown columns from 1 on; column 0 is shown in every
    // case.
    struct Case {
        const TableDesc* table;
        int mode;
        int rows;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {&Publish_Table, 0, 1025, {1, 2, 3, 10, 18}},
        {&Publish_Table, 1, 1025, {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 18}},
        {&Subscribe_Table, 0, 2, {1, 3, 15}},
        {&Subscribe_Table, 1, 1025, {1, 3, 4, 5, 6, 12, 15}},
        {&Subscribe_Table, 2, 1025, {1, 3, 4, 5, 6, 12, 15}},
        {&Read_Table, 0, 513, {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15}},
        {&Read_Table, 1, 513, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}},
        {&Write_Table, 0, 513, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        const Grid g(*c.table, c.mode);
        SCOPED_TRACE(std::string(c.table->element) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(g.row_count(), c.rows);
        EXPECT_EQ(g.shown_columns(), c.shown);
        EXPECT_TRUE(g.shown(0));
        // Blank rows: the number in column 0; "Y" in the enable box of the access tables.
        for (int r : {1, c.rows - 1}) {
            // Checks the first and last data row. Column 0 holds the row number as text, column 1
            // holds "Y" only where first_col_y is set, and origin is -1 because no document row
            // was filled in.
            EXPECT_EQ(g.cell(r, 0), std::to_string(r));
            EXPECT_EQ(g.cell(r, 1), c.table->first_col_y ? "Y" : "");
            EXPECT_EQ(g.cell(r, 2), "");
            EXPECT_EQ(g.origin(r), -1);
        }
    }
}

// Each case fills cells in a mode 1 grid, runs one row operation and checks chosen cells. Deleting
// row 2 of three pulls row 3 up with its hidden Channel and drops row 2's hidden IP address;
// column 0 keeps numbering by position. Inserting at row 2 pushes rows 2 and 3 down to 3 and 4,
// hidden values included. On an access table, the row that appears at the bottom after a delete
// has an empty Enable. A row inserted with the flag set gets "Y". On the last row, both operations
// only clear it.
TEST(Grid, RowOperations) {
    enum class Op { Delete, Insert, InsertY };
    struct Case {
        const char* name;
        const TableDesc* table;
        Op op;
        int row; ///< -1: the last row
        std::vector<CellText> before;
        std::vector<CellText> after; ///< cells checked after the operation
    };
    // Publish rows 1 to 3 with a topic and a hidden, never shown value.
    const std::vector<CellText> three = {{1, PubCol::Topic, "a"},
                                         {2, PubCol::Topic, "b"},
                                         {2, PubCol::IPAddress, "10.0.0.2"},
                                         {3, PubCol::Topic, "c"},
                                         {3, PubCol::Channel, "ch3"}};
    const Case cases[] = {
        {"DeleteMovesEveryColumnUp",
         &Publish_Table,
         Op::Delete,
         2,
         three,
         {{1, PubCol::Topic, "a"},
          {2, PubCol::Topic, "c"},
          {2, PubCol::IPAddress, ""},
          {2, PubCol::Channel, "ch3"},
          {3, PubCol::Topic, ""},
          {2, 0, "2"},
          {3, 0, "3"}}},
        {"DeleteTheLastRowClearsIt",
         &Publish_Table,
         Op::Delete,
         -1,
         {{1024, PubCol::Topic, "z"}, {1024, PubCol::Retained, "Y"}},
         {{1024, PubCol::Topic, ""}, {1024, PubCol::Retained, ""}, {1024, 0, "1024"}}},
        {"DeleteLeavesTheLastAccessRowWithoutEnable",
         &Read_Table,
         Op::Delete,
         1,
         {{1, ReadCol::IP_Address, "10.0.0.1"}},
         {{1, ReadCol::IP_Address, ""}, {1, ReadCol::Enable, "Y"}, {512, ReadCol::Enable, ""}}},
        {"InsertMovesEveryColumnDown",
         &Publish_Table,
         Op::Insert,
         2,
         three,
         {{1, PubCol::Topic, "a"},
          {2, PubCol::Topic, ""},
          {2, PubCol::IPAddress, ""},
          {3, PubCol::Topic, "b"},
          {3, PubCol::IPAddress, "10.0.0.2"},
          {4, PubCol::Channel, "ch3"},
          {3, 0, "3"}}},
        {"InsertDropsTheLastRow",
         &Subscribe_Table,
         Op::Insert,
         1,
         {{1, SubCol::Topic, "only"}},
         {{1, SubCol::Topic, ""}}},
        {"InsertWithFirstColumnY",
         &Write_Table,
         Op::InsertY,
         1,
         {{1, WriteCol::Enable, "N"}, {1, WriteCol::IP_Address, "10.0.0.1"}},
         {{1, WriteCol::Enable, "Y"},
          {1, WriteCol::IP_Address, ""},
          {2, WriteCol::Enable, "N"},
          {2, WriteCol::IP_Address, "10.0.0.1"}}},
        {"InsertOnTheLastRowOnlyClearsIt",
         &Read_Table,
         Op::InsertY,
         -1,
         {{512, ReadCol::Enable, "N"}, {512, ReadCol::Mnemonic, "last"}},
         {{512, ReadCol::Enable, "Y"}, {512, ReadCol::Mnemonic, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(*c.table, 1);
        put(g, c.before);
        // A negative row stands for the last data row, row_count() - 1: 1024 for publish and 512
        // for read in mode 1.
        const int row = c.row < 0 ? g.row_count() - 1 : c.row;
        switch (c.op) {
        case Op::Delete:
            Grid_Delete_Row(g, row);
            break;
        case Op::Insert:
            Grid_Insert_Row(g, row, false);
            break;
        case Op::InsertY:
            Grid_Insert_Row(g, row, true);
            break;
        }
        for (const CellText& cell : c.after)
            EXPECT_EQ(g.cell(cell.row, cell.column), cell.text)
                << "row " << cell.row << " column " << cell.column;
    }
}

// fill takes three document rows and returns 0 dropped. Origins are the document indexes 0, 1 and
// 2, and -1 for rows not filled. Deleting row 1 moves origins 1 and 2 up. Two inserts at row 1
// then push them to rows 3 and 4, behind two new rows with origin -1.
TEST(Grid, RowsRememberWhereTheyCameFrom) {
    Grid g(Publish_Table, 0);
    const std::vector<Row> rows(3, Row(PubCol::Count));
    EXPECT_EQ(g.fill(rows), 0u);
    EXPECT_EQ((std::vector<int>{g.origin(1), g.origin(2), g.origin(3), g.origin(4)}),
              (std::vector<int>{0, 1, 2, -1}));
    Grid_Delete_Row(g, 1);
    EXPECT_EQ((std::vector<int>{g.origin(1), g.origin(2), g.origin(3)}), (std::vector<int>{1, 2, -1}));
    Grid_Insert_Row(g, 1, false);
    Grid_Insert_Row(g, 1, false);
    EXPECT_EQ((std::vector<int>{g.origin(1), g.origin(2), g.origin(3), g.origin(4)}),
              (std::vector<int>{-1, -1, 1, 2}));

    // A table that holds fewer rows than the document keeps the first ones.
    Grid sub(Subscribe_Table, 0);
    // Subscribe in mode 0 holds one data row, so fill keeps the first of three and returns 2
    // dropped. Every column of that row is "x", yet column 0 still shows the row number.
    EXPECT_EQ(sub.fill(std::vector<Row>(3, Row(SubCol::Count, "x"))), 2u);
    EXPECT_EQ(sub.cell(1, SubCol::Topic), "x");
    EXPECT_EQ(sub.cell(1, 0), "1");
}

// row_in_use is checked on row 1. An access row holding only its Enable "Y", check box values, or
// text made only of spaces and tabs does not count as used; text in a hidden column does.
// rule_count counts from row 1 while the key column has text. Publish topics "a", blanks and "c"
// give 1, because the blank row 2 ends the count before row 3. In the read case, the IP address in
// row 1 and the text in column 2 of row 2 give 2.
TEST(Grid, RowInUseAndRuleCount) {
    struct Case {
        const char* name;
        const TableDesc* table;
        std::vector<CellText> cells;
        bool row1_in_use;
        int rules;
    };
    const Case cases[] = {
        {"BlankAccessRowHoldsOnlyItsEnableBox", &Read_Table, {}, false, 0},
        {"CheckBoxesDoNotCount",
         &Publish_Table,
         {{1, PubCol::Retained, "Y"}, {1, PubCol::OnCMD, "N"}},
         false,
         0},
        {"BlanksDoNotCount", &Publish_Table, {{1, PubCol::Mnemonic, " \t"}}, false, 0},
        {"HiddenTextCounts", &Publish_Table, {{1, PubCol::Channel, "1"}}, true, 0},
        {"KeyColumnMakesRules", &Read_Table, {{1, ReadCol::IP_Address, "1.2.3.4"}, {2, 2, "x"}}, true, 2},
        {"RulesEndAtTheFirstEmptyKey",
         &Publish_Table,
         {{1, PubCol::Topic, "a"}, {2, PubCol::Topic, "  "}, {3, PubCol::Topic, "c"}},
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(*c.table, 1);
        put(g, c.cells);
        EXPECT_EQ(g.row_in_use(1), c.row1_in_use);
        EXPECT_EQ(g.rule_count(), c.rules);
    }
}

// Each case fills publish row 2 (topic, hidden channel and Swap check box) and subscribe row 1,
// then pastes into publish row 1. copied plays this table's copy flag: false refuses at once with
// NotCopied. A clipboard from the subscribe table, or a cleared one, gives WrongCopy. The callback
// runs only when row 1 already holds text, and its answer decides between Declined and Pasted. A
// row holding only a check box value is pasted without asking.
TEST(Grid, PasteRow) {
    enum class Source { PublishRow2, SubscribeRow1, Nothing };
    struct Case {
        const char* name;
        bool copied;
        Source source;
        std::vector<CellText> target; ///< publish row 1 before the paste
        bool answer;                  ///< the answer to "Row Already used..."
        PasteOutcome outcome;
        bool asked;
    };
    const Case cases[] = {
        {"RefusedWhenThisTableHasNoCopy",
         false,
         Source::PublishRow2,
         {},
         true,
         PasteOutcome::NotCopied,
         false},
        {"RefusedWhenTheCopyIsOfAnotherTable",
         true,
         Source::SubscribeRow1,
         {},
         true,
         PasteOutcome::WrongCopy,
         false},
        {"RefusedWhenNothingWasCopied", true, Source::Nothing, {}, true, PasteOutcome::WrongCopy, false},
        {"AsksBeforeOverwritingAndStops",
         true,
         Source::PublishRow2,
         {{1, PubCol::Mnemonic, "old"}},
         false,
         PasteOutcome::Declined,
         true},
        {"AsksBeforeOverwritingAndPastes",
         true,
         Source::PublishRow2,
         {{1, PubCol::Mnemonic, "old"}},
         true,
         PasteOutcome::Pasted,
         true},
        {"CheckBoxesAloneDoNotAsk",
         true,
         Source::PublishRow2,
         {{1, PubCol::Retained, "N"}},
         false,
         PasteOutcome::Pasted,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid pub(Publish_Table, 1);
        Grid sub(Subscribe_Table, 1);
        put(pub, {{2, PubCol::Topic, "copied"}, {2, PubCol::Channel, "hidden"}, {2, PubCol::Swap, "Y"}});
        put(sub, {{1, SubCol::Topic, "sub"}});
        put(pub, c.target);
        // "stale" is replaced by the copy or removed by clear, so no case can paste what the
        // clipboard started with.
        RowClipboard clipboard{"stale"};
        if (c.source == Source::PublishRow2)
            Grid_Copy_Row(pub, 2, clipboard);
        else if (c.source == Source::SubscribeRow1)
            Grid_Copy_Row(sub, 1, clipboard);
        else
            clipboard.clear();
        // Kept to compare row 1 against when the paste must leave it untouched.
        const Grid before = pub;
        bool asked = false;
        const PasteOutcome outcome = Grid_Paste_Row(pub, 1, c.copied, clipboard, [&] {
            asked = true;
            return c.answer;
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(asked, c.asked);
        if (outcome != PasteOutcome::Pasted) {
            for (int col = 0; col < PubCol::Count; ++col)
                EXPECT_EQ(pub.cell(1, col), before.cell(1, col)) << col;
            continue;
        }
        // Every column from 1 on, hidden ones included; the row number stays.
        for (int col = 1; col < PubCol::Count; ++col)
            EXPECT_EQ(pub.cell(1, col), pub.cell(2, col)) << col;
        EXPECT_EQ(pub.cell(1, 0), "1");
        // The clipboard keeps the row: it pastes again.
        EXPECT_EQ(Grid_Paste_Row(pub, 3, true, clipboard, [] { return false; }), PasteOutcome::Pasted);
        EXPECT_EQ(pub.cell(3, PubCol::Channel), "hidden");
    }
    // Each refusal maps to its own text number; a declined paste maps to 0.
    EXPECT_EQ(paste_refusal_text(PasteOutcome::NotCopied), 1102);
    EXPECT_EQ(paste_refusal_text(PasteOutcome::WrongCopy), 1101);
    EXPECT_EQ(paste_refusal_text(PasteOutcome::Declined), 0);
}

// Marking one table as copied clears the other's flag, so at most one table counts as copied at a
// time; clear drops the flag altogether.
TEST(Grid, CopyFlagsBelongToOneTableAtATime) {
    CopyFlags flags;
    EXPECT_FALSE(flags.copied(0) || flags.copied(1));
    flags.copied_in(0);
    EXPECT_TRUE(flags.copied(0));
    EXPECT_FALSE(flags.copied(1));
    flags.copied_in(1);
    EXPECT_FALSE(flags.copied(0));
    EXPECT_TRUE(flags.copied(1));
    flags.clear();
    EXPECT_FALSE(flags.copied(1));
}

// Grid_Enter_Jump takes a cell, the shown columns and the row count, and gives the next shown cell
// to the right. Past the last shown column it moves to the first shown column of the next row, and
// from the last row back to row 1. So {1024, 18} goes to {1, 1}, and the hidden column 7 moves on
// to 10. Row 0 or column 0 gives no target.
TEST(Grid, EnterJump) {
    struct Case {
        CellPos from;
        std::optional<CellPos> to;
    };
    // The publish grid in mode 0 shows the columns 1, 2, 3, 10 and 18 (rows 1 to 1024).
    const std::vector<int> shown = Grid(Publish_Table, 0).shown_columns();
    const Case cases[] = {
        {{1, 1}, CellPos{1, 2}},  {{1, 3}, CellPos{1, 10}},    {{5, 10}, CellPos{5, 18}},
        {{5, 18}, CellPos{6, 1}}, {{1024, 18}, CellPos{1, 1}}, {{1024, 3}, CellPos{1024, 10}},
        {{4, 7}, CellPos{4, 10}}, // a hidden column moves on to the next shown one
        {{0, 3}, std::nullopt},   {{3, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grid_Enter_Jump(c.from, shown, 1025), c.to) << c.from.row << "," << c.from.column;
    // One data row: the last column wraps to the same row.
    EXPECT_EQ(Grid_Enter_Jump({1, 15}, Grid(Subscribe_Table, 0).shown_columns(), 2), (CellPos{1, 1}));
}

} // namespace
} // namespace kt

#include "tables/grid_commands.h"
#include "tables/grid_edit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kt {
namespace {

// The rows' texts of a grid's key column and the rows' origins: what tells two grids apart.
struct Snapshot {
    Grid grid;
    std::vector<int> origins;

    explicit Snapshot(const Grid& g) : grid(g) {
        for (int r = 0; r < g.row_count(); ++r)
            origins.push_back(g.origin(r));
    }
    bool same(const Grid& g) const {
        std::vector<int> now;
        for (int r = 0; r < g.row_count(); ++r)
            now.push_back(g.origin(r));
        return grid.same_cells(g) && now == origins;
    }
};

// Publish rows loaded from a document: topic "t<i>", a never shown value in every row.
Grid loaded_publish(int rows) {
    Grid g(Publish_Table, 1);
    std::vector<Row> document(static_cast<std::size_t>(rows), Row(PubCol::Count));
    for (int i = 0; i < rows; ++i) {
        document[static_cast<std::size_t>(i)][PubCol::Topic] = "t" + std::to_string(i + 1);
        document[static_cast<std::size_t>(i)][PubCol::IPAddress] = "10.0.0." + std::to_string(i + 1);
        document[static_cast<std::size_t>(i)][PubCol::Retained] = "Y";
    }
    g.fill(document);
    return g;
}

std::vector<std::string> topics(const Grid& g, int rows) {
    std::vector<std::string> out;
    for (int r = 1; r <= rows; ++r)
        out.push_back(g.cell(r, PubCol::Topic));
    return out;
}

// An edit sets its cells when applied and puts the old texts back when taken back, whatever
// the texts hold; it keeps only the texts the grid does not hold.
TEST(GridEdit, AppliesAndTakesBackItsCells) {
    Grid g = loaded_publish(3);
    const Snapshot before(g);
    const std::string long_text(5000, 'x');
    GridEdit edit("Paste");
    edit.set_cell(1, PubCol::Topic, "new");
    edit.set_cell(2, PubCol::Template, "line 1\r\nline 2\t$VALUE$");
    edit.set_cell(3, PubCol::Mnemonic, long_text);
    edit.set_cell(1000, PubCol::Channel, "hidden");
    EXPECT_EQ(edit.first_row(), 1);
    EXPECT_EQ(edit.last_row(), 1000);

    edit.toggle(g);
    EXPECT_TRUE(edit.applied());
    EXPECT_EQ(g.cell(1, PubCol::Topic), "new");
    EXPECT_EQ(g.cell(2, PubCol::Template), "line 1\r\nline 2\t$VALUE$");
    EXPECT_EQ(g.cell(3, PubCol::Mnemonic), long_text);
    EXPECT_EQ(g.cell(1000, PubCol::Channel), "hidden");
    // Applied, the edit holds the old texts.
    const std::vector<GridEdit::Cell> held = edit.cells();
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(held[0], (GridEdit::Cell{1, PubCol::Topic, "t1"}));
    EXPECT_EQ(held[2], (GridEdit::Cell{3, PubCol::Mnemonic, ""}));

    edit.toggle(g);
    EXPECT_TRUE(before.same(g));
    edit.toggle(g);
    EXPECT_EQ(g.cell(3, PubCol::Mnemonic), long_text);
}

// Delete and Insert Row on one row do what the row operations of every table do (cells,
// hidden columns, the enable box, the rows' origins), and each takes itself back exactly.
TEST(GridEdit, RowOperationsOnOneRowMatchTheGridsOwn) {
    struct Case {
        const TableDesc* table;
        bool insert;
        int row; ///< -1: the last row
    };
    const Case cases[] = {
        {&Publish_Table, false, 1}, {&Publish_Table, false, 2},  {&Publish_Table, false, -1},
        {&Publish_Table, true, 1},  {&Publish_Table, true, 3},   {&Publish_Table, true, -1},
        {&Read_Table, false, 2},    {&Read_Table, true, 2},      {&Read_Table, true, -1},
        {&Write_Table, false, -1},  {&Subscribe_Table, true, 1},
    };
    for (const Case& c : cases) {
        Grid g(*c.table, 1);
        std::vector<Row> document(5, Row(static_cast<std::size_t>(c.table->column_count())));
        for (std::size_t i = 0; i < document.size(); ++i)
            for (int col = 1; col < c.table->column_count(); ++col)
                document[i][static_cast<std::size_t>(col)] = std::to_string(i) + "/" + std::to_string(col);
        g.fill(document);
        g.set_cell(g.row_count() - 1, 2, "last");
        const int row = c.row < 0 ? g.row_count() - 1 : c.row;
        SCOPED_TRACE(std::string(c.table->element) + (c.insert ? " insert " : " delete ") +
                     std::to_string(row));
        const Snapshot before(g);
        Grid expected = g;
        const std::array<int, 1> rows = {row};
        GridEdit edit = c.insert ? insert_rows(g, rows, c.table->first_col_y) : delete_rows(g, rows);
        if (c.insert)
            Grid_Insert_Row(expected, row, c.table->first_col_y);
        else
            Grid_Delete_Row(expected, row);
        edit.toggle(g);
        EXPECT_TRUE(Snapshot(expected).same(g));
        edit.toggle(g);
        EXPECT_TRUE(before.same(g));
    }
}

TEST(GridEdit, RowOperationsOnManyRows) {
    struct Case {
        const char* name;
        bool insert;
        std::vector<int> rows;
        std::vector<std::string> topics; ///< rows 1 to 8 after the operation
        std::vector<int> origins;        ///< of rows 1 to 8
    };
    const Case cases[] = {
        {"DeleteTwoApart",
         false,
         {2, 5},
         {"t1", "t3", "t4", "t6", "t7", "t8", "", ""},
         {0, 2, 3, 5, 6, 7, -1, -1}},
        {"DeleteARun",
         false,
         {3, 4, 5},
         {"t1", "t2", "t6", "t7", "t8", "", "", ""},
         {0, 1, 5, 6, 7, -1, -1, -1}},
        {"InsertAboveARun",
         true,
         {2, 3},
         {"t1", "", "", "t2", "t3", "t4", "t5", "t6"},
         {0, -1, -1, 1, 2, 3, 4, 5}},
        {"InsertAboveEachRunApart",
         true,
         {2, 4},
         {"t1", "", "t2", "t3", "", "t4", "t5", "t6"},
         {0, -1, 1, 2, -1, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = loaded_publish(8);
        const Snapshot before(g);
        GridEdit edit = c.insert ? insert_rows(g, c.rows, false) : delete_rows(g, c.rows);
        edit.toggle(g);
        EXPECT_EQ(topics(g, 8), c.topics);
        std::vector<int> origins;
        for (int r = 1; r <= 8; ++r)
            origins.push_back(g.origin(r));
        EXPECT_EQ(origins, c.origins);
        // Blank rows are wholly blank, the never shown columns too.
        for (int r = 1; r <= 8; ++r)
            if (g.cell(r, PubCol::Topic).empty()) {
                EXPECT_EQ(g.cell(r, PubCol::IPAddress), "") << r;
                EXPECT_EQ(g.cell(r, PubCol::Retained), "") << r;
            }
        edit.toggle(g);
        EXPECT_TRUE(before.same(g));
    }
    // Rows pushed beyond the last row are lost (so is the blank row above row 1023, pushed
    // out as well), and come back with Undo.
    Grid full = loaded_publish(1024);
    const Snapshot before(full);
    GridEdit edit = insert_rows(full, std::vector<int>{1, 2, 1023}, false);
    edit.toggle(full);
    EXPECT_EQ(topics(full, 3), (std::vector<std::string>{"", "", "t1"}));
    EXPECT_EQ(full.cell(1024, PubCol::Topic), "t1022");
    edit.toggle(full);
    EXPECT_TRUE(before.same(full));
}

TEST(EditHistory, UndoAndRedoSequences) {
    // Each step sets the topic of row 1 to its letter; the steps run in order, "u" undoes and
    // "r" redoes; the topic and the counts of steps left are then checked.
    struct Case {
        const char* name;
        std::string steps;
        std::string topic;
        std::size_t undo_left;
        std::size_t redo_left;
    };
    const Case cases[] = {
        {"UndoAll", "abcuuu", "t1", 0, 3},
        {"UndoBeyondTheStart", "abuuuu", "t1", 0, 2},
        {"RedoAfterUndo", "abcuur", "b", 2, 1},
        {"RedoBeyondTheEnd", "abcurrrr", "c", 3, 0},
        {"NewStepDropsTheUndone", "abcuud", "d", 2, 0},
        {"RedoAfterNewStepDoesNothing", "abudr", "d", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid publish = loaded_publish(2);
        Grid subscribe(Subscribe_Table, 1);
        const std::array<Grid*, 2> grids = {&publish, &subscribe};
        EditHistory history;
        for (const char s : c.steps) {
            if (s == 'u') {
                history.undo(grids);
            } else if (s == 'r') {
                history.redo(grids);
            } else {
                GridEdit edit(std::string(1, s));
                edit.set_cell(1, PubCol::Topic, std::string(1, s));
                edit.toggle(publish);
                history.push(0, std::move(edit));
            }
        }
        EXPECT_EQ(publish.cell(1, PubCol::Topic), c.topic);
        EXPECT_EQ(history.undo_count(), c.undo_left);
        EXPECT_EQ(history.redo_count(), c.redo_left);
    }
}

TEST(EditHistory, StepsOfBothPagesAndRowMovesGoBackInOrder) {
    Grid publish = loaded_publish(4);
    Grid subscribe(Subscribe_Table, 1);
    const std::array<Grid*, 2> grids = {&publish, &subscribe};
    const Snapshot publish_before(publish);
    const Snapshot subscribe_before(subscribe);
    EditHistory history;
    auto push = [&history, &grids](int page, GridEdit edit) {
        edit.toggle(*grids[static_cast<std::size_t>(page)]);
        history.push(page, std::move(edit));
    };
    push(0, delete_rows(publish, std::vector<int>{1}));
    GridEdit sub("sub");
    sub.set_cell(1, SubCol::Topic, "s");
    push(1, std::move(sub));
    push(0, insert_rows(publish, std::vector<int>{2}, false));
    GridEdit paste("paste");
    paste.set_cell(2, PubCol::Topic, "pasted");
    push(0, std::move(paste));
    EXPECT_EQ(topics(publish, 5), (std::vector<std::string>{"t2", "pasted", "t3", "t4", ""}));

    ASSERT_NE(history.next_undo(), nullptr);
    EXPECT_EQ(history.next_undo()->edit.what(), "paste");
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(history.undo(grids), nullptr);
    EXPECT_EQ(history.undo(grids), nullptr);
    EXPECT_TRUE(publish_before.same(publish));
    EXPECT_TRUE(subscribe_before.same(subscribe));
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(history.redo(grids), nullptr);
    EXPECT_EQ(topics(publish, 5), (std::vector<std::string>{"t2", "pasted", "t3", "t4", ""}));
    EXPECT_EQ(subscribe.cell(1, SubCol::Topic), "s");

    // A step taken back by other means is dropped without being undone again.
    history.drop_newest();
    EXPECT_EQ(history.next_undo()->edit.what(), "Insert Row");
    // An empty edit is no step.
    history.push(0, GridEdit("nothing"));
    EXPECT_EQ(history.next_undo()->edit.what(), "Insert Row");
}

// A change of both grids is one step of the user: undone and redone together, and the history
// says whether it stands, also after a new step dropped it from redo or memory dropped it.
TEST(EditHistory, JoinedStepsGoTogetherAndSayWhetherTheyStand) {
    Grid publish = loaded_publish(2);
    Grid subscribe(Subscribe_Table, 1);
    const std::array<Grid*, 2> grids = {&publish, &subscribe};
    EditHistory history;
    auto push = [&history, &grids](int page, const char* topic, bool joined) {
        GridEdit edit("Add device");
        edit.set_cell(3, page == 0 ? int{PubCol::Topic} : int{SubCol::Topic}, topic);
        edit.toggle(*grids[static_cast<std::size_t>(page)]);
        return history.push(page, std::move(edit), joined);
    };
    const std::uint64_t before = push(0, "first", false);
    const std::uint64_t device = push(0, "device", false);
    push(1, "device/set", true);
    EXPECT_TRUE(history.applied(device));

    ASSERT_NE(history.undo(grids), nullptr);
    EXPECT_EQ(publish.cell(3, PubCol::Topic), "first");
    EXPECT_EQ(subscribe.cell(3, SubCol::Topic), "");
    EXPECT_FALSE(history.applied(device));
    EXPECT_TRUE(history.applied(before));
    EXPECT_EQ(history.redo_count(), 2u);

    ASSERT_NE(history.redo(grids), nullptr);
    EXPECT_EQ(publish.cell(3, PubCol::Topic), "device");
    EXPECT_EQ(subscribe.cell(3, SubCol::Topic), "device/set");
    EXPECT_TRUE(history.applied(device));

    // Undone and then replaced by a new step, it never stands again.
    history.undo(grids);
    push(1, "other", false);
    EXPECT_FALSE(history.applied(device));
    EXPECT_EQ(history.redo(grids), nullptr);

    // A step the history's memory let go stays applied.
    EditHistory small(1);
    GridEdit a("a"), b("b");
    a.set_cell(1, PubCol::Topic, "a");
    b.set_cell(1, PubCol::Topic, "b");
    a.toggle(publish);
    const std::uint64_t first = small.push(0, std::move(a));
    b.toggle(publish);
    small.push(0, std::move(b));
    EXPECT_EQ(small.undo_count(), 1u);
    EXPECT_TRUE(small.applied(first));
}

// Beyond its memory the history forgets its oldest steps; the newest one stays whatever its
// size, and the memory counted follows the steps that stay.
TEST(EditHistory, KeepsItsMemoryBounded) {
    Grid publish = loaded_publish(1);
    Grid subscribe(Subscribe_Table, 1);
    const std::array<Grid*, 2> grids = {&publish, &subscribe};
    EditHistory history(64 * 1024);
    for (int i = 0; i < 100; ++i) {
        GridEdit edit("step " + std::to_string(i));
        edit.set_cell(1, PubCol::Mnemonic, std::string(4000, static_cast<char>('a' + i % 26)));
        edit.toggle(publish);
        history.push(0, std::move(edit));
    }
    EXPECT_LT(history.undo_count(), 20u);
    EXPECT_GT(history.undo_count(), 5u);
    EXPECT_LE(history.bytes(), std::size_t{64 * 1024});
    EXPECT_EQ(history.next_undo()->edit.what(), "step 99");
    while (history.undo(grids) != nullptr) {
    }
    EXPECT_EQ(publish.cell(1, PubCol::Mnemonic),
              std::string(4000, static_cast<char>('a' + (100 - history.redo_count() - 1) % 26)));

    GridEdit huge("huge");
    huge.set_cell(1, PubCol::Mnemonic, std::string(200 * 1024, 'h'));
    huge.toggle(publish);
    history.push(0, std::move(huge));
    EXPECT_EQ(history.undo_count(), 1u);
    EXPECT_EQ(history.redo_count(), 0u);
}

} // namespace
} // namespace kt

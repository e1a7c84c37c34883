/*
 * Checks the find-and-replace helpers against a publish grid in working mode 1. fold_case lowers
 * letters and keeps the byte length. find_all lists matching cells row by row, and by column
 * within a row. find_next steps to the next match in either direction and wraps past the ends.
 * replace_all and replace_cell return an EditPlan: toggling its edit once applies the change,
 * toggling it again takes it back, and values a list cell refuses are listed separately. The
 * replace test runs all its cases on one grid, so each case must undo its edit before the next one
 * starts.
 */
#include "tables/grid_find.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kt {
namespace {

// Publish rows in mode 1: topics, data types and check boxes to search among.
Grid sample() {
    Grid g(Publish_Table, 1);
    // The capitals in "Boiler1", "Boiler" and "PUMP" let the cases tell a case-sensitive search
    // from a folded one. The "Y" topic in row 4 holds the same text as the Retained check boxes.
    const std::array<std::array<const char*, 4>, 4> rows = {{
        {"plant/Boiler1", "Int", "Y", "boiler one"},
        {"plant/boiler2", "Float", "Y", "Boiler"},
        {"plant/pump", "Int", "N", "PUMP"},
        {"Y", "String", "Y", "Kessel \xC3\x96lstand"},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Data rows start at 1, so array index 0 goes to grid row 1.
        const int r = static_cast<int>(i) + 1;
        g.set_cell(r, PubCol::Topic, rows[i][0]);
        g.set_cell(r, PubCol::DataType, rows[i][1]);
        g.set_cell(r, PubCol::Retained, rows[i][2]);
        g.set_cell(r, PubCol::Mnemonic, rows[i][3]);
    }
    // A never shown column is not searched.
    g.set_cell(1, PubCol::InputTemplate, "boiler");
    return g;
}

// Each pair is a text and its expected fold. Characters with no lower-case form, the euro sign and
// a multi-byte sequence cut short come back unchanged.
TEST(FindReplace, FoldsTheCaseOfLettersByteForByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"ABC xyz 123", "abc xyz 123"},
        {"\xC3\x96LSTAND \xC3\x84\xC3\x9C", "\xC3\xB6lstand \xC3\xA4\xC3\xBC"}, // ÖLSTAND ÄÜ
        {"\xC3\x97\xC3\x9F", "\xC3\x97\xC3\x9F"},                               // × ß stay
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA"},                                            // Łódź
        {"\xC5\xB9", "\xC5\xBA"},                                 // Ź
        {"\xC5\xB8", "\xC3\xBF"},                                 // Ÿ
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                 // ΣΑ
        {"\xD0\x9D\xD0\x90\xD0\x81", "\xD0\xBD\xD0\xB0\xD1\x91"}, // НАЁ
        {"\xE2\x82\xAC \xC3", "\xE2\x82\xAC \xC3"},               // € and a cut sequence
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(fold_case(text), folded) << text;
        // The fold must not change the length, so that a match offset found in the folded text
        // also points into the original text.
        EXPECT_EQ(fold_case(text).size(), text.size());
    }
}

// FindOptions is built from the search text and two flags. The second flag makes the match
// case-sensitive: it drops "Boiler1" and "Boiler". The third flag requires the whole cell to
// match: "boiler one" no longer matches "boiler", but the cell "Boiler" does.
TEST(FindReplace, FindsInTheShownTextCells) {
    const Grid g = sample();
    struct Case {
        FindOptions options;
        std::vector<CellPos> found;
    };
    // Results come in row order and, within a row, by column. An empty search text finds nothing
    // rather than every cell.
    const Case cases[] = {
        {{"boiler"}, {{1, PubCol::Topic}, {1, PubCol::Mnemonic}, {2, PubCol::Topic}, {2, PubCol::Mnemonic}}},
        {{"boiler", true}, {{1, PubCol::Mnemonic}, {2, PubCol::Topic}}},
        {{"boiler", false, true}, {{2, PubCol::Mnemonic}}},
        {{"int", false, true}, {{1, PubCol::DataType}, {3, PubCol::DataType}}},
        // Check boxes show no text: "Y" is found only where a text holds it.
        {{"Y", true, true}, {{4, PubCol::Topic}}},
        {{"\xC3\xB6LSTAND"}, {{4, PubCol::Mnemonic}}},
        {{""}, {}},
        {{"nowhere"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_all(g, c.options), c.found) << c.options.text;
}

// With default options there are four matches: the topic and mnemonic of rows 1 and 2. Forward
// from row 2's mnemonic wraps to row 1's topic, and backward from row 1's topic wraps to row 2's
// mnemonic. The Retained cases show that the check box column lies between topic and mnemonic. Row
// 500 lies past every match, and {0, 0} lies before every cell.
TEST(FindReplace, FindNextGoesRoundBothWays) {
    const Grid g = sample();
    const FindOptions boiler{"boiler"};
    struct Case {
        CellPos from;
        bool backwards;
        CellPos next;
    };
    const Case cases[] = {
        {{1, PubCol::Topic}, false, {1, PubCol::Mnemonic}},
        {{1, PubCol::Mnemonic}, false, {2, PubCol::Topic}},
        {{2, PubCol::Mnemonic}, false, {1, PubCol::Topic}},
        {{1, PubCol::Topic}, true, {2, PubCol::Mnemonic}},
        {{2, PubCol::Topic}, true, {1, PubCol::Mnemonic}},
        // From a cell that is not searched (a check box) the search goes on from its place.
        {{1, PubCol::Retained}, false, {1, PubCol::Mnemonic}},
        {{1, PubCol::Retained}, true, {1, PubCol::Topic}},
        {{500, PubCol::Topic}, false, {1, PubCol::Topic}},
        {{500, PubCol::Topic}, true, {2, PubCol::Mnemonic}},
        {{0, 0}, false, {1, PubCol::Topic}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_next(g, boiler, c.from, c.backwards), c.next)
            << c.from.row << "/" << c.from.column << (c.backwards ? " back" : "");
    // The only match is found again from itself; nothing is found when nothing matches.
    EXPECT_EQ(find_next(g, {"PUMP", true}, {3, PubCol::Mnemonic}, false), (CellPos{3, PubCol::Mnemonic}));
    EXPECT_EQ(find_next(g, {"nowhere"}, {1, 1}, false), std::nullopt);
}

// replace_all gathers every replacement into one edit. CellRules, built once from the grid,
// decides which values a list cell accepts.
TEST(FindReplace, ReplaceAllIsOneStepOrNothing) {
    Grid g = sample();
    const Grid before = g;
    const CellRules rules(g);
    struct Case {
        const char* name;
        FindOptions options;
        std::string with;
        std::vector<std::pair<CellPos, std::string>> after;
        // Number of cells the edit changes; refused cells are not among them.
        std::size_t cells;
        std::vector<std::string> refused; ///< refused values
    };
    // A case-sensitive "e" hits five shown cells: the topic and mnemonic of rows 1 and 2, and row
    // 4's mnemonic. "plant/pump" has no small e and stays. A partial, case-sensitive "Int" hits
    // both DataType cells, and "Integer" is refused for each, so the edit holds no cell. The
    // lower-case search in the last case still finds the capital in row 4.
    const Case cases[] = {
        {"EveryMatchOfEveryCell",
         {"e", true},
         "E",
         {{{1, PubCol::Mnemonic}, "boilEr onE"},
          {{4, PubCol::Mnemonic}, "KEssEl \xC3\x96lstand"},
          {{3, PubCol::Topic}, "plant/pump"}},
         5,
         {}},
        {"KeepsTheCaseOfTheRestOfTheText",
         {"BOILER"},
         "Kessel",
         {{{1, PubCol::Topic}, "plant/Kessel1"}, {{2, PubCol::Mnemonic}, "Kessel"}},
         4,
         {}},
        {"AListCellTakesAnItem",
         {"Int", true, true},
         "SInt",
         {{{1, PubCol::DataType}, "SInt"}, {{3, PubCol::DataType}, "SInt"}},
         2,
         {}},
        {"AListCellRefusesAnythingElse",
         {"Int", true},
         "Integer",
         {{{1, PubCol::DataType}, "Int"}},
         0,
         {"Integer", "Integer"}},
        {"ANonAsciiCapital", {"\xC3\xB6lstand"}, "level", {{{4, PubCol::Mnemonic}, "Kessel level"}}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // g was restored by the previous case's undo, so every case starts from the sample
        // contents.
        EditPlan plan = replace_all(g, c.options, c.with, rules);
        std::vector<std::string> refused;
        for (const RefusedCell& r : plan.refused)
            refused.push_back(r.value);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(plan.edit.cell_count(), c.cells);
        // The first toggle applies the edit; toggling the same edit again undoes it.
        plan.edit.toggle(g);
        for (const auto& [cell, text] : c.after)
            EXPECT_EQ(g.cell(cell.row, cell.column), text);
        // Its undo gives the table back as it was.
        plan.edit.toggle(g);
        EXPECT_TRUE(g.same_cells(before));
    }
    // One cell at a time: only a cell that matches changes.
    EditPlan one = replace_cell(g, {2, PubCol::Topic}, {"boiler"}, "pump", rules);
    EXPECT_EQ(one.edit.cells(), (std::vector<GridEdit::Cell>{{2, PubCol::Topic, "plant/pump2"}}));
    EXPECT_TRUE(replace_cell(g, {3, PubCol::Topic}, {"boiler"}, "pump", rules).edit.empty());
    EXPECT_TRUE(replace_cell(g, {1, PubCol::Retained}, {"Y"}, "N", rules).edit.empty());
}

} // namespace
} // namespace kt

/*
 * Decides whether a value may stand in a grid cell, and words each refusal for a person. For each
 * column, CellRules builds the set of items a list offers on first use, from the ListOffer or else
 * from own_items. The same step stores a description of that list for refusal messages. problem
 * applies fixed rules in order: the row-number column is refused, an empty value passes,
 * unstorable text is refused, and then the rule of the column's editor applies. refused_line joins
 * the row, the column title, a shortened and escaped copy of the value, and the reason.
 */
#include "tables/cell_rules.h"

#include "common/text.h"
#include "shell/text_table.h"

namespace kt {

namespace {

// Items a refusal lists one by one; a longer list is described by its range or its size.
constexpr std::size_t Listed_Items = 10;
// Characters of a refused value that its line shows.
constexpr std::size_t Shown_Value = 60;

// A character that an XML document cannot hold, or nothing.
std::optional<std::string> unstorable(std::string_view text) {
    // Non-UTF-8 text is caught first, so the byte scan below only meets whole UTF-8 sequences.
    if (first_non_utf8(text) != std::string_view::npos)
        return std::string("it is not UTF-8 text");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // XML 1.0 admits no character below U+0020 other than tab, line feed and carriage return.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return "it holds control character " + std::to_string(c) + ", which a document cannot store";
        // EF BF BE and EF BF BF are the UTF-8 encodings of U+FFFE and U+FFFF, which XML 1.0
        // excludes.
        if (c == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))
            return std::string("it holds character U+FFF") + (text[i + 2] == '\xBE' ? "E" : "F") +
                   ", which a document cannot store";
    }
    return std::nullopt;
}

// The items of a list for a person: all of them when few, else their range or their number.
std::string describe(const std::vector<std::string>& items) {
    if (items.empty())
        return "the column's list is empty";
    std::string listed;
    // With Listed_Items at 10, a 3-item list reads "a, b, c", while an 11-item list takes the
    // range or count wording.
    if (items.size() <= Listed_Items) {
        for (const std::string& item : items)
            listed += (listed.empty() ? "" : ", ") + item;
        return "it is not one of the column's items: " + listed;
    }
    // A list of consecutive numbers (the positions of a data array) is named by its range.
    const std::optional<std::int32_t> first = parse_int32(items.front());
    // Every item must parse, equal the first item plus its index, and print back unchanged, so
    // "007" or a gap breaks the run. For example, "0" to "511" reads "0 to 511". Widening to 64
    // bits keeps first + i from overflowing.
    bool counting = first.has_value();
    for (std::size_t i = 0; i < items.size() && counting; ++i) {
        const std::optional<std::int32_t> v = parse_int32(items[i]);
        counting = v && std::int64_t{*v} == std::int64_t{*first} + static_cast<std::int64_t>(i) &&
                   std::to_string(*v) == items[i];
    }
    if (counting)
        return "it is not one of the column's items: " + items.front() + " to " + items.back();
    return "it is not one of the column's " + std::to_string(items.size()) + " items";
}

void put_shown(std::string& out, std::string_view value) {
    std::size_t shown = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Counted in characters, so that a shortened value never ends inside one.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++shown > Shown_Value) {
            out += "...";
            return;
        }
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out.push_back(c);
        }
    }
}

} // namespace

// Any fixed items come first. A position column then adds the numbers from 0 to the array's byte
// count minus 1.
std::vector<std::string> own_items(const Column& column) {
    std::vector<std::string> items;
    for (const char* item : column.items)
        items.emplace_back(item);
    if (column.list == ListSource::InputPositions || column.list == ListSource::OutputPositions) {
        const int count = column.list == ListSource::InputPositions ? Access_NByte_IN : Access_NByte_OUT;
        for (int i = 0; i < count; ++i)
            items.push_back(std::to_string(i));
    }
    return items;
}

// Both caches get one slot per column, so every column index passed later must lie from 0 to
// column_count() - 1.
CellRules::CellRules(const Grid& grid, ListOffer offer)
    : grid_(grid), offer_(std::move(offer)), items_(static_cast<std::size_t>(grid.column_count())),
      described_(static_cast<std::size_t>(grid.column_count())) {}

const std::unordered_set<std::string>& CellRules::items(int column) const {
    auto& cached = items_[static_cast<std::size_t>(column)];
    // Each column is built once for the life of this object, so a later change to what the offer
    // returns goes unseen.
    if (!cached) {
        const Column& c = grid_.column(column);
        const std::vector<std::string> offered = offer_ ? offer_(c) : own_items(c);
        cached.emplace(offered.begin(), offered.end());
        described_[static_cast<std::size_t>(column)] = describe(offered);
    }
    return *cached;
}

std::optional<std::string> CellRules::problem(int column, std::string_view value) const {
    const Column& c = grid_.column(column);
    // This test comes before the empty-value test, so even an empty value is refused for the
    // row-number column.
    if (c.editor == Editor::RowNumber)
        return std::string("the row numbers cannot be changed");
    // An empty value passes every other column; the storable check is never reached for it.
    if (value.empty())
        return std::nullopt;
    if (std::optional<std::string> why = unstorable(value))
        return why;
    switch (c.editor) {
    case Editor::CheckBox:
        if (value == "Y" || value == "N")
            return std::nullopt;
        return std::string("a check box holds Y (ticked), N (not ticked) or nothing");
    case Editor::FixedList:
        if (items(column).contains(std::string(value)))
            return std::nullopt;
        // described_ for this column was filled by the items() call in the condition just above.
        return described_[static_cast<std::size_t>(column)];
    case Editor::RowNumber:
    case Editor::Text:
    case Editor::EditableList:
        break;
    }
    return std::nullopt;
}

std::string column_title(const TextTable& texts, const Grid& grid, int column) {
    return texts.text(grid.column(column).header_text);
}

std::string refused_line(const TextTable& texts, const Grid& grid, const RefusedCell& refused) {
    // For example, this gives: Row 5, Data Type, "Integer": followed by the reason.
    std::string line = "Row " + std::to_string(refused.cell.row) + ", " +
                       column_title(texts, grid, refused.cell.column) + ", \"";
    put_shown(line, refused.value);
    return line + "\": " + refused.why;
}

} // namespace kt

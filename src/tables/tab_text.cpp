/*
 * Converts between tab-separated clipboard text and blocks of cells. parse_tab_text walks the text
 * once, tries a quoted cell wherever a cell begins with a quote and falls back to plain text up to
 * the next tab or line break. tab_text writes a block back and quotes only the cells that would
 * otherwise not read back the same.
 */
#include "tables/tab_text.h"

namespace kt {

namespace {

bool ends_cell(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// A quoted cell from `at` (its opening quote) up to its closing quote; false when the quote is
// not closed or something other than the end of the cell follows it.
bool quoted_cell(std::string_view text, std::size_t& at, std::string& cell) {
    // On failure neither at nor cell changes, so the caller rereads the cell from its opening
    // quote as plain text.
    std::size_t i = at + 1;
    std::string value;
    while (i < text.size()) {
        if (text[i] != '"') {
            value.push_back(text[i++]);
            continue;
        }
        // A doubled quote is one quote of the value: "a""b" followed by a tab gives a"b.
        if (i + 1 < text.size() && text[i + 1] == '"') {
            value.push_back('"');
            i += 2;
            continue;
        }
        ++i;
        // The closing quote must be followed by a tab, a line break or the end; at is left on that
        // separator.
        if (i < text.size() && !ends_cell(text[i]))
            return false;
        cell = std::move(value);
        at = i;
        return true;
    }
    return false;
}

bool needs_quotes(const std::string& cell) {
    return cell.find_first_of("\t\r\n") != std::string::npos || (!cell.empty() && cell.front() == '"');
}

void put_cell(std::string& out, const std::string& cell) {
    if (!needs_quotes(cell)) {
        out += cell;
        return;
    }
    out.push_back('"');
    for (const char c : cell) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

} // namespace

TextBlock parse_tab_text(std::string_view text) {
    TextBlock block;
    if (text.empty())
        return block;
    // Only one final line break is dropped, so "a\n\n" gives the rows [a] and [""].
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.back() == '\n' || text.back() == '\r')
        text.remove_suffix(1);

    block.emplace_back();
    std::size_t i = 0;
    while (true) {
        std::string cell;
        // A plain cell, or one whose quote failed, runs to the next tab or line break. At the end
        // of the text it is empty, so a trailing tab gives an empty last cell.
        if (i >= text.size() || text[i] != '"' || !quoted_cell(text, i, cell)) {
            const std::size_t end = std::min(text.find_first_of("\t\r\n", i), text.size());
            cell.assign(text.substr(i, end - i));
            i = end;
        }
        block.back().push_back(std::move(cell));
        if (i >= text.size())
            break;
        if (text[i] == '\t') {
            ++i;
            continue;
        }
        // CR LF counts as one line break, and so does a lone CR or LF.
        i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
        block.emplace_back();
    }
    return block;
}

std::string tab_text(const TextBlock& block) {
    // An empty single cell is excluded because empty text parses to no rows. A cell that needs
    // quotes is excluded because bare, it would not parse back the same.
    if (block.size() == 1 && block.front().size() == 1 && !block.front().front().empty() &&
        !needs_quotes(block.front().front()))
        return block.front().front();
    std::string out;
    for (const std::vector<std::string>& row : block) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out.push_back('\t');
            put_cell(out, row[c]);
        }
        out.push_back('\n');
    }
    return out;
}

} // namespace kt

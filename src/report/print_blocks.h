#pragma once

#include "common/result.h"

#include <string>
#include <string_view>
#include <vector>

// The report's HTML page read back as the blocks a printed page is laid out from: headings,
// paragraphs, tables and the place of the data map's picture, each section starting a page.
// The PDF writer (report_print.h) lays them out, so that the PDF says exactly what the page says.
namespace kt {

/// How a text stands out, after the page's classes.
enum class PrintTone { Plain, Passed, Failed, Warning, Muted };

/// A paragraph or a table cell.
struct PrintText {
    std::string text; ///< UTF-8, white space collapsed to single spaces
    PrintTone tone = PrintTone::Plain;
    bool mono = false; ///< a hash: fixed-width and smaller
};

struct PrintTable {
    std::vector<PrintText> head; ///< repeated on every page the table runs over
    std::vector<std::vector<PrintText>> rows;
    bool signatures = false; ///< the signature boxes: equal columns, tall rows, never split
};

struct PrintBlock {
    enum class Kind { Title, Heading, Subheading, Paragraph, Table, Picture };
    Kind kind = Kind::Paragraph;
    PrintText text;        ///< of a title, heading or paragraph
    PrintTable table;      ///< of a table
    bool new_page = false; ///< the first block of a section that starts a page
};

/// The blocks of a page that report_html wrote, in order; fails when the page's body is not
/// well-formed markup.
Result<std::vector<PrintBlock>> print_blocks(std::string_view html);

} // namespace kt

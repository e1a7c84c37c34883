/*
 * Reads back the body of the generated report page with pugixml and flattens it into an ordered
 * list of PrintBlock values. print_blocks cuts the text from the first "<body" to the last
 * "</body>", parses only that, and hands the body element to Reader. Reader walks the children
 * depth-first: sections recurse, known elements become titles, headings, tables or pictures, and
 * everything else becomes a paragraph of its gathered text. Each text takes its tone and mono flag
 * from the element's class list. A section sets a pending new-page flag that the next block
 * actually pushed takes over.
 */
#include "report/print_blocks.h"

#include <algorithm>
#include <pugixml.hpp>

namespace kt {

namespace {

// Compares each space-separated token of the class attribute with name exactly. For "cell failed"
// and "failed", the first token runs from 0 to 4 and gives "cell"; then at is 5, find returns
// npos, end becomes 11, and "failed" matches. The condition at <= size lets the last token, which
// has no space after it, be tested.
bool has_class(const pugi::xml_node& node, std::string_view name) {
    const std::string_view classes = node.attribute("class").value();
    for (std::size_t at = 0; at <= classes.size();) {
        const std::size_t end = std::min(classes.find(' ', at), classes.size());
        if (classes.substr(at, end - at) == name)
            return true;
        at = end + 1;
    }
    return false;
}

// The classes are tested in this order, so an element with both "passed" and "failed" reads as
// Passed.
PrintTone tone_of(const pugi::xml_node& node) {
    if (has_class(node, "passed"))
        return PrintTone::Passed;
    if (has_class(node, "failed"))
        return PrintTone::Failed;
    if (has_class(node, "warning"))
        return PrintTone::Warning;
    if (has_class(node, "muted"))
        return PrintTone::Muted;
    return PrintTone::Plain;
}

// Appends a run of character data, each run of white space one space.
void append_collapsed(const char* data, std::string& out) {
    // out is shared across calls, so a space is added only when out is not empty and does not
    // already end in one. Leading white space is therefore dropped, and a run split over two text
    // nodes still gives one space.
    for (const char* c = data; *c; ++c) {
        const bool space = *c == ' ' || *c == '\n' || *c == '\r' || *c == '\t';
        if (!space)
            out += *c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
}

// The text of an element and everything in it.
void collect_text(const pugi::xml_node& node, std::string& out) {
    // Element children are visited in document order; only text and CDATA nodes add characters, so
    // comments are skipped.
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element)
            collect_text(child, out);
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            append_collapsed(child.value(), out);
    }
}

// Only trailing spaces need removing, because append_collapsed never starts an empty string with
// one.
void trim_end(std::string& text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

PrintText text_of(const pugi::xml_node& node) {
    PrintText t;
    collect_text(node, t.text);
    trim_end(t.text);
    t.tone = tone_of(node);
    t.mono = has_class(node, "hash");
    return t;
}

// Takes only the tr children of group, and every element child of a tr (td or th) as a cell. Only
// the first head row becomes the header; later head rows go with the body rows.
void add_rows(const pugi::xml_node& group, PrintTable& table, bool head) {
    for (const pugi::xml_node tr : group.children("tr")) {
        std::vector<PrintText> cells;
        for (const pugi::xml_node cell : tr.children())
            if (cell.type() == pugi::node_element)
                cells.push_back(text_of(cell));
        if (head && table.head.empty())
            table.head = std::move(cells);
        else
            table.rows.push_back(std::move(cells));
    }
}

class Reader {
public:
    explicit Reader(std::vector<PrintBlock>& out) : out_(out) {}

    void section(const pugi::xml_node& section) {
        // The first block of the document never starts a page, nor does a section with the class
        // "first". The flag stays pending even if this section pushes nothing.
        new_page_ = !out_.empty() && !has_class(section, "first");
        content(section);
    }

    void content(const pugi::xml_node& parent) {
        for (const pugi::xml_node node : parent.children()) {
            if (node.type() == pugi::node_pcdata) { // loose text: a paragraph of its own
                PrintBlock b;
                append_collapsed(node.value(), b.text.text);
                trim_end(b.text.text);
                if (!b.text.text.empty() && b.text.text != " ")
                    push(std::move(b));
                continue;
            }
            if (node.type() != pugi::node_element)
                continue;
            // A div holding an svg is descended into so the svg becomes a Picture; any other div
            // is flattened into one paragraph.
            const std::string_view name = node.name();
            if (name == "section")
                section(node);
            else if (name == "h1")
                add(PrintBlock::Kind::Title, node);
            else if (name == "h2")
                add(PrintBlock::Kind::Heading, node);
            else if (name == "h3" || name == "h4")
                add(PrintBlock::Kind::Subheading, node);
            else if (name == "table")
                table(node);
            else if (name == "svg")
                add(PrintBlock::Kind::Picture, node);
            else if (name == "div" && node.child("svg"))
                content(node);
            else // p and anything else: its text as a paragraph
                add(PrintBlock::Kind::Paragraph, node);
        }
    }

private:
    // Pictures carry no text. A text block that comes out empty is dropped before push, so it does
    // not take the pending new-page flag.
    void add(PrintBlock::Kind kind, const pugi::xml_node& node) {
        PrintBlock b;
        b.kind = kind;
        if (kind != PrintBlock::Kind::Picture) {
            b.text = text_of(node);
            if (b.text.text.empty())
                return;
        }
        push(std::move(b));
    }
    void table(const pugi::xml_node& node) {
        PrintBlock b;
        b.kind = PrintBlock::Kind::Table;
        b.table.signatures = has_class(node, "signatures");
        for (const pugi::xml_node group : node.children()) {
            const std::string_view name = group.name();
            if (name == "thead")
                add_rows(group, b.table, true);
            else if (name == "tbody" || name == "tfoot")
                add_rows(group, b.table, false);
        }
        // Rows standing directly in the table are appended after all grouped rows, whatever their
        // place in the markup.
        add_rows(node, b.table, false); // rows without a group
        push(std::move(b));
    }
    // The pending flag goes to exactly one block and is then cleared.
    void push(PrintBlock b) {
        b.new_page = new_page_;
        new_page_ = false;
        out_.push_back(std::move(b));
    }

    std::vector<PrintBlock>& out_;
    bool new_page_ = false;
};

} // namespace

Result<std::vector<PrintBlock>> print_blocks(std::string_view html) {
    const std::size_t start = html.find("<body");
    const std::size_t end = html.rfind("</body>");
    if (start == std::string_view::npos || end == std::string_view::npos || end < start)
        return Error{"the report page has no body"};
    // Adding 7, the length of "</body>", keeps the closing tag so the cut text is one well-formed
    // element.
    const std::string_view body = html.substr(start, end + 7 - start);
    pugi::xml_document doc;
    // The offset in the error counts bytes from the start of the body, not from the start of the
    // page.
    if (const pugi::xml_parse_result parsed =
            doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8);
        !parsed)
        return Error{std::string("the report page cannot be read back: ") + parsed.description() +
                     " at offset " + std::to_string(parsed.offset)};
    std::vector<PrintBlock> blocks;
    Reader(blocks).content(doc.child("body"));
    return blocks;
}

} // namespace kt

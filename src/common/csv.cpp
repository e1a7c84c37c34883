#include "common/csv.h"

#include <csv.h>

#include <algorithm>
#include <memory>
#include <new>

namespace kt {

namespace {

// What the parser's callbacks fill.
struct Records {
    std::vector<CsvRecord> records;
    CsvRecord current;
};

void end_field(void* data, std::size_t size, void* user) {
    auto* r = static_cast<Records*>(user);
    r->current.emplace_back(static_cast<const char*>(data), size);
}

void end_record(int, void* user) {
    auto* r = static_cast<Records*>(user);
    r->records.push_back(std::move(r->current));
    r->current.clear();
}

// Blanks are data in RFC 4180; libcsv would otherwise drop them around unquoted fields.
int no_space(unsigned char) {
    return 0;
}

int line_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    int line = 1;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    return line;
}

// Where the quoted field that is still open at the end of the text begins; doubled quotes
// inside a field close and reopen it at once.
std::size_t last_opening_quote(std::string_view text) {
    bool open = false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"')
            continue;
        open = !open;
        if (open && (i == 0 || text[i - 1] != '"'))
            at = i;
    }
    return at;
}

// The line each record of a well-formed text begins on: a record ends at a line break outside
// quotes, and a line holding nothing is no record. Quotes toggle: in a text the parser took, a
// quote inside a quoted field is doubled.
std::vector<int> record_lines(std::string_view text) {
    std::vector<int> lines;
    int line = 1;
    bool quoted = false;
    bool in_record = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool line_break = c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
        if (!quoted && (c == '\r' || c == '\n')) {
            in_record = false;
        } else if (!in_record) {
            in_record = true;
            lines.push_back(line);
        }
        if (c == '"')
            quoted = !quoted;
        if (line_break)
            ++line;
    }
    return lines;
}

struct ParserFree {
    void operator()(csv_parser* p) const {
        csv_free(p);
        delete p;
    }
};

} // namespace

char csv_separator(std::string_view text) {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

Result<std::vector<CsvRecord>> parse_csv(std::string_view text, char separator, std::vector<int>* lines) {
    std::unique_ptr<csv_parser, ParserFree> parser(new csv_parser{});
    if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw std::bad_alloc();
    csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
    csv_set_space_func(parser.get(), no_space);

    Records r;
    const std::size_t done = csv_parse(parser.get(), text.data(), text.size(), end_field, end_record, &r);
    const bool parsed = done == text.size() && csv_fini(parser.get(), end_field, end_record, &r) == 0 &&
                        csv_error(parser.get()) == CSV_SUCCESS;
    if (!parsed) {
        const int error = csv_error(parser.get());
        if (error == CSV_ENOMEM || error == CSV_ETOOBIG)
            throw std::bad_alloc();
        if (done == text.size())
            return Error{"line " + std::to_string(line_of(text, last_opening_quote(text))) +
                         ": a quoted field does not end (a quote is missing)"};
        return Error{"line " + std::to_string(line_of(text, done)) +
                     ": a quote that is not doubled inside a field, or text after a field's closing "
                     "quote (a field that holds quotes must be quoted, each quote doubled)"};
    }
    if (lines)
        *lines = record_lines(text);
    return std::move(r.records);
}

void append_csv_field(std::string& out, std::string_view field) {
    const bool quote = field.find_first_of(",;\"\r\n") != std::string_view::npos ||
                       (!field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                                           field.back() == ' ' || field.back() == '\t'));
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace kt

// A rule table's workbook through the reader and the import. An input that begins as a zip
// archive ("PK") is read as it is; any other is a list of parts, each after a line
// "==== NAME", packed into an archive first, so that the XML inside is fuzzed and not only the
// compressed bytes. A sheet named after a table is imported into it (any other into the publish
// table) in working mode 0 or 1: taken whole or not at all, and the rules it gives, written as a
// workbook and read again, are the same rules.
#include "exchange/table_exchange.h"
#include "exchange/table_xlsx.h"
#include "exchange/xlsx_reader.h"
#include "exchange/xlsx_writer.h"
#include "fuzz_check.h"
#include "shell/text_table.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The parts of the input as a stored zip archive in memory; empty when libzip fails.
std::string package(std::string_view text) {
    struct Part {
        std::string name;
        std::string bytes;
    };
    std::vector<Part> parts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with("==== "))
            parts.push_back({std::string(line.substr(5)), {}});
        else if (!parts.empty())
            parts.back().bytes.append(line).append(end < text.size() ? "\n" : "");
        at = end + 1;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer)
        return {};
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    std::string out;
    if (archive) {
        for (const Part& p : parts) {
            zip_source_t* s = zip_source_buffer(archive, p.bytes.data(), p.bytes.size(), 0);
            const zip_int64_t index = s ? zip_file_add(archive, p.name.c_str(), s, ZIP_FL_OVERWRITE) : -1;
            if (index < 0)
                zip_source_free(s);
            else
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        if (zip_close(archive) != 0)
            zip_discard(archive);
        else if (zip_source_open(buffer) == 0) {
            char chunk[65536];
            zip_int64_t n = 0;
            while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
                out.append(chunk, static_cast<std::size_t>(n));
            zip_source_close(buffer);
        }
    }
    zip_source_free(buffer);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kt::TextTable texts;
    static const std::vector<std::string> topics = {"plant/a", "plant/b"};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string book = input.starts_with("PK") ? std::string(input) : package(input);
    const kt::Result<std::vector<kt::XlsxSheet>> sheets = kt::read_xlsx(book);
    if (!sheets)
        return 0;
    const int mode = static_cast<int>(size % 2);
    for (const kt::XlsxSheet& sheet : *sheets) {
        FUZZ_CHECK(sheet.rows.size() <= static_cast<std::size_t>(kt::Xlsx_Max_Rows));
        for (const std::vector<std::string>& row : sheet.rows)
            FUZZ_CHECK(row.size() == sheet.rows.front().size() &&
                       row.size() <= static_cast<std::size_t>(kt::Xlsx_Max_Columns));
        for (const kt::XlsxCellProblem& p : sheet.problems)
            FUZZ_CHECK(p.row >= 1 && p.row <= kt::Xlsx_Max_Rows && p.column >= 0 &&
                       p.column < kt::Xlsx_Max_Columns);

        const kt::TableDesc* named = kt::table_by_name(sheet.name);
        const kt::TableDesc& table = named ? *named : kt::Publish_Table;
        const kt::TableImport first = kt::import_table_sheet(table, sheet, mode, topics, texts);
        FUZZ_CHECK(first.problems.empty() || first.rows.empty());
        if (!first.problems.empty() || first.rows.empty())
            continue;
        const kt::XlsxTable written{&table, first.rows};
        const kt::Result<std::string> again = kt::tables_xlsx({&written, 1}, mode, topics);
        if (!again) // a value longer than a spreadsheet cell holds
            continue;
        const kt::Result<std::vector<kt::XlsxSheet>> back = kt::read_xlsx(*again);
        FUZZ_CHECK(back.ok() && kt::table_sheet(table, *back));
        const kt::TableImport second =
            kt::import_table_sheet(table, *kt::table_sheet(table, *back), mode, topics, texts);
        FUZZ_CHECK(second.problems.empty());
        FUZZ_CHECK(second.rows == first.rows);
    }
    return 0;
}

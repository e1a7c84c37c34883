// A rule table's CSV file through the import; the first byte picks the table and the working
// mode. A file is taken whole or not at all, and the rules it gives, exported and imported
// again, are the same rules. Every record has the line it begins on, later records later ones,
// and a problem names a line of the file.
#include "common/csv.h"
#include "exchange/table_csv.h"
#include "fuzz_check.h"
#include "shell/text_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const kt::TextTable texts;
    static const std::vector<std::string> topics = {"plant/a", "plant/b"};
    const kt::TableDesc& table = kt::table_desc(static_cast<kt::TableId>(data[0] % 4));
    const int mode = (data[0] / 4) % 2;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<int> lines;
    if (const kt::Result<std::vector<kt::CsvRecord>> records = kt::parse_csv(text, ',', &lines)) {
        FUZZ_CHECK(lines.size() == records->size());
        for (std::size_t i = 1; i < lines.size(); ++i)
            FUZZ_CHECK(lines[i] > lines[i - 1]);
    }

    const kt::TableImport first = kt::import_table_csv(table, text, mode, topics, texts);
    FUZZ_CHECK(first.problems.empty() || first.rows.empty());
    const long line_breaks =
        std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r');
    for (const kt::CsvProblem& p : first.problems)
        FUZZ_CHECK(p.row >= 0 && p.row <= line_breaks + 1);
    if (!first.problems.empty())
        return 0;
    const kt::TableImport again =
        kt::import_table_csv(table, kt::table_csv(table, first.rows), mode, topics, texts);
    FUZZ_CHECK(again.problems.empty());
    FUZZ_CHECK(again.rows == first.rows);
    return 0;
}

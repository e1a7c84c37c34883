#include "tables/table_notices.h"

#include "shell/text_table.h"

namespace kt {

namespace {

std::string rows(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

} // namespace

std::string rows_beyond_warning(const TextTable& texts, const Grid& grid, std::size_t dropped) {
    const TableDesc& table = grid.desc();
    return std::string(table.document) + " holds " + rows(dropped) + " more than the table \"" +
           texts.text(table.page_text) + "\" can show in this working mode (" +
           rows(static_cast<std::size_t>(grid.row_count() - 1)) +
           "). OK will remove them from the document; Cancel keeps the file as it is.";
}

int shifted_topic_links(const Grid& publish, std::span<const int> links,
                        std::span<const std::string> listed) {
    const int saved = publish.rule_count();
    int shifted = 0;
    for (const int link : links) {
        if (link < 0 || static_cast<std::size_t>(link) >= listed.size())
            continue; // it pointed at no topic
        const int row = link + 1;
        if (row > saved) {
            ++shifted;
            continue;
        }
        // The link still holds when its row stayed (perhaps renamed), or when the same topic
        // stands at its position again (an import of the same rules makes every row anew).
        if (publish.origin(row) != link &&
            publish.cell(row, PubCol::Topic) != listed[static_cast<std::size_t>(link)])
            ++shifted;
    }
    return shifted;
}

std::string shifted_links_question(int count) {
    return std::to_string(count) + (count == 1 ? " read rule" : " read rules") + " of " +
           Read_Table.document +
           " will then point at a different publish topic or at none: a read rule is linked to the "
           "position of its topic, and publish rows were deleted or inserted. Save anyway?";
}

} // namespace kt

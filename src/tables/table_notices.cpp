/*
 * Builds the translated notices the table editors show besides their validation messages: a
 * warning when a document holds more rows than the grid can show, and a question when saving the
 * publish grid would move read rules' topic links. shifted_topic_links counts those links by
 * comparing each saved publish row with its origin and with the topic listed when the grid was
 * filled. shifted_links_question turns that count into the question.
 */
#include "tables/table_notices.h"

#include "shell/text_table.h"

namespace kt {

namespace {

// The singular text is used only for exactly one, so 0 and 2 both read "%1 rows".
std::string rows(std::size_t n) {
    return n == 1 ? translated(Table_Notices_Context, KT_TR_NOOP("kt::TableNotices", "1 row"))
                  : fill_in(translated(Table_Notices_Context, KT_TR_NOOP("kt::TableNotices", "%1 rows")),
                            {std::to_string(n)});
}

} // namespace

std::string rows_beyond_warning(const TextTable& texts, const Grid& grid, std::size_t dropped) {
    const TableDesc& table = grid.desc();
    // The grid's own size, row_count() - 1, is given as what the table can show in this mode: a
    // grid of 101 rows reads "(100 rows)".
    return fill_in(
        translated(Table_Notices_Context,
                   KT_TR_NOOP("kt::TableNotices",
                              "%1 holds %2 more than the table \"%3\" can show in this working mode "
                              "(%4). OK will remove them from the document; Cancel keeps the file as it "
                              "is.")),
        {table.document, rows(dropped), texts.text(table.page_text),
         rows(static_cast<std::size_t>(grid.row_count() - 1))});
}

int shifted_topic_links(const Grid& publish, std::span<const int> links,
                        std::span<const std::string> listed) {
    const int saved = publish.rule_count();
    int shifted = 0;
    for (const int link : links) {
        if (link < 0 || static_cast<std::size_t>(link) >= listed.size())
            continue; // it pointed at no topic
        // Links count topics from 0 while grid rows count from 1, so link 0 is row 1.
        const int row = link + 1;
        // A link past the saved rules has lost its topic: link 5 with 4 rules saved names row 6,
        // which no longer exists.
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
    // The count picks the singular or plural text, and %2 names the read table's document.
    return fill_in(
        count == 1
            ? translated(Table_Notices_Context,
                         KT_TR_NOOP("kt::TableNotices",
                                    "1 read rule of %2 will then point at a different publish topic or at "
                                    "none: a read rule is linked to the position of its topic, and publish "
                                    "rows were deleted or inserted. Save anyway?"))
            : translated(Table_Notices_Context,
                         KT_TR_NOOP("kt::TableNotices",
                                    "%1 read rules of %2 will then point at a different publish topic or at "
                                    "none: a read rule is linked to the position of its topic, and publish "
                                    "rows were deleted or inserted. Save anyway?")),
        {std::to_string(count), Read_Table.document});
}

} // namespace kt

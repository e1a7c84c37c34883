/*
 * Moves a table window's tables in both directions. window_rows gathers a ProjectRows from the
 * window's two grids and from the other document. That document comes from a pending companion
 * change when one exists, and is loaded otherwise. put_rows goes the other way, turning document
 * rows into cell edits. change_window_tables then applies the edits of both pages, together with
 * the companion, as one step.
 */
#include "data_map/window_rows.h"

#include "common/text.h"
#include "tables/table_editing.h"
#include "tables/table_validation.h"

namespace kt {

Result<ProjectRows> window_rows(const TableWindow& window) {
    ProjectRows rows;
    rows.mode = window.grid(0).mode();
    // The grid of page 0 decides the side. A Publish first grid means the topic window, whose
    // pages are publish and subscribe; any other means the access window, with read and write.
    const bool topic_window = window.grid(0).desc().id == TableId::Publish;
    // These four references let the same code below fill either side of ProjectRows.
    std::vector<Row>& own_first = topic_window ? rows.publish : rows.read;
    std::vector<Row>& own_second = topic_window ? rows.subscribe : rows.write;
    std::vector<Row>& other_first = topic_window ? rows.read : rows.publish;
    std::vector<Row>& other_second = topic_window ? rows.write : rows.subscribe;
    own_first = document_rows(window.grid(0), window.linkedTopics());
    own_second = document_rows(window.grid(1), window.linkedTopics());
    // A pending companion already holds this showing's change to the other document. It therefore
    // takes the place of the saved one, and nothing is loaded.
    if (const TableWindow::Companion* c = window.pendingCompanion()) {
        other_first = c->first;
        other_second = c->second;
        return rows;
    }
    if (topic_window) {
        Result<AccessDocument> access = load_access_rules(window.otherDocument());
        if (!access)
            return access.error();
        other_first = std::move(access->read);
        other_second = std::move(access->write);
    } else {
        Result<TopicDocument> topics = load_topic_document(window.otherDocument());
        if (!topics)
            return topics.error();
        other_first = std::move(topics->publish);
        other_second = std::move(topics->subscribe);
    }
    return rows;
}

std::string window_key_gap(const TableWindow& window) {
    // Page 0 is searched before page 1, and only the first gap found is reported, as "<element>
    // row <n>: <gap text>".
    for (int page = 0; page < 2; ++page)
        if (const std::optional<KeyGap> gap = key_gap(window.grid(page)))
            return std::string(window.grid(page).desc().element) + " row " + std::to_string(gap->row) + ": " +
                   key_gap_text(*gap);
    return {};
}

void put_rows(GridEdit& edit, const Grid& grid, int first_row, std::span<const Row> rows,
              std::span<const std::string> topics) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = first_row + static_cast<int>(i);
        // Rows beyond the grid's last row are dropped.
        if (r >= grid.row_count())
            return;
        // Column 0 is never set. A row shorter than the grid leaves the remaining cells unchanged.
        for (int c = 1; c < grid.column_count() && static_cast<std::size_t>(c) < rows[i].size(); ++c) {
            const Column& column = grid.column(c);
            const std::string text =
                column.list == ListSource::PublishTopics
                    ? Get_Topic_From_Index(topics, int_or(rows[i][static_cast<std::size_t>(c)], -1))
                    : rows[i][static_cast<std::size_t>(c)];
            if (grid.cell(r, c) != text)
                edit.set_cell(r, c, text);
        }
    }
}

void change_window_tables(TableWindow& window, GridEdit first, GridEdit second,
                          std::optional<TableWindow::Companion> companion) {
    std::vector<std::pair<int, GridEdit>> edits;
    edits.emplace_back(0, std::move(first));
    edits.emplace_back(1, std::move(second));
    const std::uint64_t step = window.editing().applyTogether(std::move(edits));
    // The companion is added only when one is given and either the step is non-zero or its edit is
    // not empty. With step 0 and a non-empty edit, it is still added, carrying step 0.
    if (!companion || (step == 0 && companion->edit.empty()))
        return;
    companion->step = step;
    window.addCompanion(std::move(*companion));
}

} // namespace kt

/*
 * Loads a project's topic or access document into the grids the editor windows fill and reports
 * what fails on them. Both check functions read the working mode, fill a pair of grids and pass
 * them to findings. findings gives either the window's single first message or every failure of
 * both tables. The access grids also need the topic document, because read rules are linked to the
 * publish topics before the grids are filled.
 */
#include "tables/table_check.h"

#include "shell/project_layout.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <algorithm>

namespace kt {

namespace fs = std::filesystem;

namespace {

// The window's first message, or every failure of both tables naming its row and attribute:
// of each table its key gap, the values its cells cannot show and the failing checks.
std::vector<std::string> findings(const Grid& first, const Grid& second, const TextTable& texts,
                                  Findings which) {
    // check_before_saving judges both grids together and gives at most one message.
    if (which == Findings::First) {
        if (const std::optional<TableFailure> failure = check_before_saving(first, second))
            return {failure_message(texts, *failure)};
        return {};
    }
    std::vector<std::string> lines;
    // The first table's lines come before the second's. Within a table, the key gap comes first,
    // then value failures, then the other checks.
    for (const Grid* grid : {&first, &second}) {
        std::vector<TableFailure> failures = value_failures(*grid);
        if (std::optional<TableFailure> gap = key_gap_failure(*grid))
            failures.insert(failures.begin(), std::move(*gap));
        // A cell named for its value is not named again for the checks of that value.
        const std::size_t named = failures.size();
        // Only the key gap and value failures are searched, so two checks failing on the same cell
        // are both kept.
        for (TableFailure& failure : table_failures(*grid))
            if (std::none_of(failures.begin(), failures.begin() + static_cast<std::ptrdiff_t>(named),
                             [&](const TableFailure& f) { return f.cell == failure.cell; }))
                failures.push_back(std::move(failure));
        for (const TableFailure& failure : failures)
            lines.push_back(failure_line(texts, failure));
    }
    return lines;
}

} // namespace

DocumentFindings check_topic_document(const fs::path& project_dir, const TextTable& texts, Findings which) {
    // The mode sets each grid's data rows; the subscribe grid, for example, has 1 data row in mode
    // 0 and 1024 otherwise.
    const int mode = read_working_mode(project_dir / ParGen_File);
    const Result<TopicDocument> doc = load_topic_document(project_dir / MQTT_Set_Topic_File);
    if (!doc)
        return doc.error();
    Grid publish(Publish_Table, mode);
    Grid subscribe(Subscribe_Table, mode);
    publish.fill(doc->publish);
    subscribe.fill(doc->subscribe);
    return findings(publish, subscribe, texts, which);
}

Result<std::vector<std::string>> load_publish_topics(const fs::path& topics_file) {
    const Result<TopicDocument> topics = load_topic_document(topics_file);
    if (!topics)
        return Error{std::string(ModbusTCPM_SetAccess_File) +
                     " links its read rules to the publish topics of " + MQTT_Set_Topic_File +
                     ", which cannot be read: " + topics.error().message};
    return publish_topic_list(topics->publish);
}

Result<AccessGrids> load_access_grids(const fs::path& project_dir) {
    const int mode = read_working_mode(project_dir / ParGen_File);
    Result<AccessDocument> doc = load_access_document(project_dir / ModbusTCPM_SetAccess_File);
    if (!doc)
        return doc.error();
    AccessGrids grids{doc->exists, Grid(Read_Table, mode), Grid(Write_Table, mode)};
    // Without an access document the grids stay empty and the topic document is never read, so a
    // broken topic file cannot fail this load.
    if (!doc->exists)
        return grids;
    const Result<std::vector<std::string>> topics = load_publish_topics(project_dir / MQTT_Set_Topic_File);
    if (!topics)
        return topics.error();
    link_topics(*doc, *topics);
    grids.read.fill(doc->read);
    grids.write.fill(doc->write);
    return grids;
}

DocumentFindings check_access_document(const fs::path& project_dir, const TextTable& texts, Findings which) {
    const Result<AccessGrids> grids = load_access_grids(project_dir);
    if (!grids)
        return grids.error();
    // A missing access document passes with no findings in either Findings mode.
    if (!grids->exists)
        return std::vector<std::string>();
    return findings(grids->read, grids->write, texts, which);
}

} // namespace kt

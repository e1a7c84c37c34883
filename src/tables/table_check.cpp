#include "tables/table_check.h"

#include "shell/project_layout.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

namespace kt {

namespace fs = std::filesystem;

namespace {

// The window's first message, or every failure of both tables naming its row and attribute.
std::vector<std::string> findings(const Grid& first, const Grid& second, const TextTable& texts,
                                  Findings which) {
    std::vector<std::string> lines;
    for (const Grid* grid : {&first, &second}) {
        for (const TableFailure& failure : table_failures(*grid)) {
            if (which == Findings::First)
                return {failure_message(texts, failure)};
            lines.push_back(failure_line(texts, failure));
        }
    }
    return lines;
}

} // namespace

DocumentFindings check_topic_document(const fs::path& project_dir, const TextTable& texts, Findings which) {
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

DocumentFindings check_access_document(const fs::path& project_dir, const TextTable& texts, Findings which) {
    const int mode = read_working_mode(project_dir / ParGen_File);
    Result<AccessDocument> doc = load_access_document(project_dir / ModbusTCPM_SetAccess_File);
    if (!doc)
        return doc.error();
    if (!doc->exists)
        return std::vector<std::string>();
    const Result<std::vector<std::string>> topics = load_publish_topics(project_dir / MQTT_Set_Topic_File);
    if (!topics)
        return topics.error();
    link_topics(*doc, *topics);
    Grid read(Read_Table, mode);
    Grid write(Write_Table, mode);
    read.fill(doc->read);
    write.fill(doc->write);
    return findings(read, write, texts, which);
}

} // namespace kt

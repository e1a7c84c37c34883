// "MQTT_Set_Topic.xml" through the topic editor: read into its grids, checked as on OK, saved,
// and read and saved again to the same document. The first byte picks the working mode.
#include "common/xml.h"
#include "fuzz_check.h"
#include "fuzz_save_is_stable.h"
#include "tables/grid.h"
#include "tables/table_columns.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The document as the editor saves it after loading `text`; nothing when it refuses `text`.
std::optional<std::string> saved_after_loading(std::string_view text, int mode) {
    pugi::xml_document doc;
    if (!kt::load_xml_text(doc, text, kt::MQTT_Set_Topic_File))
        return std::nullopt;
    const kt::Result<kt::TopicDocument> read = kt::read_topic_document(doc);
    if (!read)
        return std::nullopt;
    kt::Grid publish(kt::Publish_Table, mode);
    kt::Grid subscribe(kt::Subscribe_Table, mode);
    publish.fill(read->publish);
    subscribe.fill(read->subscribe);
    (void)kt::check_before_saving(publish, subscribe);
    return kt::topic_document_text(publish, subscribe, read->allow_cr_lf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return check_save_is_stable(data, size, saved_after_loading);
}

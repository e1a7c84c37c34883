// The data map of a fuzzed "ModbusTCPM_SetAccess.xml" against a fixed topic table: every rule
// is placed or left out, every finding lies within the rules and topics it names, and the
// picture with its findings is well-formed SVG with every text inside it. The first byte picks
// the working mode.
#include "common/xml.h"
#include "data_map/data_map.h"
#include "data_map/data_map_picture.h"
#include "fuzz_check.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

kt::Row topic(const kt::TableDesc& t, const char* position, const char* dimension,
              const char* template_text) {
    kt::Row row(t.columns.size());
    const bool publish = t.id == kt::TableId::Publish;
    row[kt::PubCol::Topic] = "plant/t";
    row[publish ? int{kt::PubCol::Position} : int{kt::SubCol::Position}] = position;
    row[publish ? int{kt::PubCol::Dimension} : int{kt::SubCol::Dimension}] = dimension;
    row[publish ? int{kt::PubCol::Template} : int{kt::SubCol::Template}] = template_text;
    return row;
}

bool within_owners(const kt::DataMap& map, const kt::MapFinding& f, const kt::DataRange& r) {
    return std::any_of(map.entries.begin(), map.entries.end(), [&](const kt::MapEntry& e) {
        return std::find(f.owners.begin(), f.owners.end(), e.owner) != f.owners.end() &&
               e.range.first_bit <= r.first_bit && r.last_bit <= e.range.last_bit;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    pugi::xml_document doc;
    if (!kt::load_xml_text(doc, text, kt::ModbusTCPM_SetAccess_File))
        return 0;
    kt::Result<kt::AccessDocument> access = kt::read_access_document(doc);
    if (!access)
        return 0;
    for (std::size_t i = 0; i < access->read.size(); ++i)
        access->read[i][kt::ReadCol::Topic] = std::to_string(access->read_links[i]);
    static const std::vector<kt::Row> publish = {topic(kt::Publish_Table, "0", "4", "$VALUE$"),
                                                 topic(kt::Publish_Table, "1439", "80", "$VALUE$")};
    static const std::vector<kt::Row> subscribe = {topic(kt::Subscribe_Table, "10", "2", "$VALUE$"),
                                                   topic(kt::Subscribe_Table, "0", "1", "@I4.12@ @I40.8@")};
    const kt::DataMap map = kt::make_data_map({mode, publish, subscribe, access->read, access->write});
    for (const kt::MapFinding& f : map.findings)
        for (const kt::DataRange& r : f.ranges)
            FUZZ_CHECK(r.first_bit <= r.last_bit && within_owners(map, f, r));
    // The saved picture, at the standard scale and at the smallest: well-formed, every text
    // measured into it.
    for (const double scale : {0.0, kt::picture_scales(map).min}) {
        const kt::MapPicture picture = kt::data_map_picture(map, {.scale = scale, .findings = true});
        for (const kt::MapPicture::Label& l : picture.labels)
            FUZZ_CHECK(l.left() >= 0 && l.right() <= picture.width && l.y <= picture.height);
        FUZZ_CHECK(kt::check_well_formed(kt::picture_svg(picture), "map.svg").ok());
    }
    return 0;
}

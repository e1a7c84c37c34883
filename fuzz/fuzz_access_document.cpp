// "ModbusTCPM_SetAccess.xml" through the access editor: read into its grids with the topic
// links, checked as on OK, saved, and read and saved again to the same document. The first
// byte picks the working mode.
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
#include <vector>

namespace {

const std::vector<std::string> topics = {"plant/t1", "plant/t2", "", "plant/t1"};

std::optional<std::string> saved_after_loading(std::string_view text, int mode) {
    pugi::xml_document doc;
    if (!kt::load_xml_text(doc, text, kt::ModbusTCPM_SetAccess_File))
        return std::nullopt;
    kt::Result<kt::AccessDocument> read = kt::read_access_document(doc);
    if (!read)
        return std::nullopt;
    kt::link_topics(*read, topics);
    kt::Grid read_grid(kt::Read_Table, mode);
    kt::Grid write_grid(kt::Write_Table, mode);
    read_grid.fill(read->read);
    write_grid.fill(read->write);
    (void)kt::check_before_saving(read_grid, write_grid);
    return kt::access_document_text(read_grid, write_grid, topics);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return check_save_is_stable(data, size, saved_after_loading);
}

// The record of the hand-offs to the updater, as `kt40551 history` reads it: a file is read whole
// or refused, and the records it gives, written out and read again, are the same records.
#include "fuzz_check.h"
#include "update/update_log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kt::Result<std::vector<kt::UpdateRecord>> first = kt::parse_update_log(text);
    if (!first)
        return 0;
    const kt::Result<std::vector<kt::UpdateRecord>> again = kt::parse_update_log(kt::update_log_text(*first));
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(*again == *first);
    return 0;
}

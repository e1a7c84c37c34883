// The settings document: read, written and read back to the same settings.
#include "common/xml.h"
#include "fuzz_check.h"
#include "shell/settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kt::Settings settings =
        kt::parse_settings(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = kt::settings_to_xml(settings);
    FUZZ_CHECK(kt::check_well_formed(written, kt::Settings_File_Name).ok());
    FUZZ_CHECK(kt::parse_settings(written) == settings);
    return 0;
}

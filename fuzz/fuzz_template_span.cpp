// The subscribe template scan against a literal reading of its steps.
#include "fuzz_check.h"
#include "image/literal_template_scan.h"
#include "image/readers.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) // the literal reading copies the rest of the text at every marker
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(kt::Scan_Template_Span(text) == kt::test::literal_scan(text));
    return 0;
}

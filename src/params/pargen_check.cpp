#include "params/pargen_check.h"

#include "params/pargen_document.h"
#include "params/pargen_layout.h"
#include "params/pargen_validation.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"

#include <system_error>

namespace kt {

DocumentFindings check_pargen(const std::filesystem::path& project_dir, const TextTable& texts,
                              Findings which) {
    const std::filesystem::path file = project_dir / ParGen_File;
    std::error_code ec;
    // The window would show the values of a new document, but the compile skips a missing
    // document and leaves the image's own defaults in place, which is what the gateway gets.
    if (!std::filesystem::exists(file, ec) && !ec)
        return std::vector<std::string>{
            "missing, so the gateway would get no communication parameters (Ethernet address 0.0.0.0 "
            "without DHCP, no MQTT broker); save them once in \"" +
            texts.text(20) + "\""};
    const Result<ParGenValues> values = load_pargen(file);
    if (!values)
        return values.error();
    const Layout layout = Move_GroupBoxs(*values);
    std::vector<std::string> lines;
    for (const ValidationFailure& failure : validation_failures(*values, layout)) {
        lines.push_back(failure.control + ": " + validation_message(texts, failure));
        if (which == Findings::First)
            break;
    }
    return lines;
}

} // namespace kt

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The bytes of the gateway's output data array that a subscribe template's "@" markers
// address. The image compiler stores them as the topic's position and length, and the data map
// reads them from the same function.
namespace kt {

/// The bytes of the gateway's data area that the markers of a subscribe template address.
struct TemplateSpan {
    std::int64_t first_byte;
    std::int64_t byte_span;
    bool operator==(const TemplateSpan&) const = default;
};

/// Finds the byte span addressed by the "@" markers of a template ("@" + one skipped
/// character + start bit + "." + bit length + "@"); nothing when the template has no marker
/// of positive length. Markers after the 101st of positive length are ignored.
std::optional<TemplateSpan> Scan_Template_Span(std::string_view template_text);

} // namespace kt

#pragma once

#include <optional>
#include <string>
#include <string_view>

// The octet chains of the dotted addresses: a dot typed in one box moves to the next box.
namespace kt {

/// True for every octet box of the window (the boxes whose dot key is handled).
bool is_octet_box(std::string_view control_name);

/// The box after this one in its chain; nothing for the last box of a chain or a name that is
/// not an octet box.
std::optional<std::string> next_in_chain(std::string_view octet_box_name);

} // namespace kt

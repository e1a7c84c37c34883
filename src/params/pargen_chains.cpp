#include "params/pargen_chains.h"

namespace kt {

bool is_octet_box(std::string_view) {
    return false;
}
std::optional<std::string> next_in_chain(std::string_view) {
    return std::nullopt;
}

} // namespace kt

#include "params/pargen_layout.h"

namespace kt {

Layout Move_GroupBoxs(const ParGenValues&) {
    return {};
}
bool reruns_layout(std::string_view) {
    return false;
}
const ControlLayout& Layout::operator[](std::string_view) const {
    static const ControlLayout none;
    return none;
}

} // namespace kt

#include "params/pargen_controls.h"

namespace kt {

std::span<const PanelInfo> pargen_panels() {
    return {};
}
std::span<const ControlInfo> pargen_controls() {
    return {};
}
int pargen_control_position(std::string_view) {
    return -1;
}
const ControlInfo* find_pargen_control(std::string_view) {
    return nullptr;
}
int control_top_in_row(const ControlInfo&, int label_top) {
    return label_top;
}

} // namespace kt

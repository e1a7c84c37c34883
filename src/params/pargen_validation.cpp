#include "params/pargen_validation.h"

namespace kt {

std::optional<ValidationFailure> Controllo_Dati(const ParGenValues&, const Layout&) {
    return std::nullopt;
}
std::string gsm_settings_text(const ParGenValues&) {
    return {};
}
int check_number(std::string_view) {
    return -1;
}

} // namespace kt

#pragma once

#include "params/pargen_document.h"
#include "params/pargen_layout.h"

#include <optional>
#include <string>
#include <vector>

// The input check of the "Set Communication" window before it saves.
namespace kt {

class TextTable;

/// The first check that failed.
struct ValidationFailure {
    int check;             ///< number of the check, 1 to 27
    int text_index;        ///< text table index of the message; 0 when the text table has none
    std::string control;   ///< name of the failing control (for the GSM length check: E_GSM_GPRS_APN)
    std::string text = {}; ///< the message when the text table has none for it
};

/// The check after the 26 of the text table's messages: a keep-alive that MQTT cannot carry in
/// its 16 bits (the compile would keep only the low bits).
inline constexpr int Keep_Alive_Check = 27;

/// The message of a failure as the window shows it.
std::string validation_message(const TextTable& texts, const ValidationFailure& failure);

/// Runs the checks in order and returns the first failure, or nothing when all pass. The
/// layout must be Move_GroupBoxs(values): some checks depend on a control's visibility.
std::optional<ValidationFailure> Controllo_Dati(const ParGenValues& values, const Layout& layout);

/// Every failing check in the order of Controllo_Dati, each failing box of a four-box check on
/// its own; the first is the one Controllo_Dati returns.
std::vector<ValidationFailure> validation_failures(const ParGenValues& values, const Layout& layout);

/// The GSM configuration text whose length check 26 limits: "PIN=...\r\nAPN=...\r\n" and so on,
/// with the second SIM's five lines only when it is enabled.
std::string gsm_settings_text(const ParGenValues& values);

/// Longest GSM settings text, in UTF-16 code units.
inline constexpr std::size_t Gsm_Settings_Max_Length = 512;

/// The number rule of the checks: a decimal integer with optional sign, anything else -1.
int check_number(std::string_view text);

} // namespace kt

#pragma once

#include <span>
#include <string>

// Which text of the text table goes on which control of the "Set Communication" window.
// Plain data, read by Set_Lang; the list entries that follow the language are part of the
// document table (pargen_document.h).
namespace kt {

/// The texts of one control, or of a group of numbered controls.
struct PargenControlText {
    /// The control's name; for a group, the common prefix of the names prefix + "1" ... prefix + N.
    const char* name;
    /// Caption text index, or -1 when the control takes no caption.
    int caption;
    /// Hint text index, or -1; a group's controls take consecutive hints from here on.
    int hint;
    /// 1 for a single control; the number of numbered controls of a group (the four octet boxes
    /// of an address take the hints "First byte" ... "Fourth byte" in turn).
    int group = 1;
};

/// Every caption and hint that Set_Lang puts on the window's controls, by panel.
std::span<const PargenControlText> pargen_control_texts();

/// The name of control `i` (0-based) of an entry: the name itself, or the group prefix + (i + 1).
std::string pargen_text_target(const PargenControlText& entry, int i);

/// Window texts.
inline constexpr int Text_ParGen_Title = 400;
inline constexpr int Text_ParGen_Subtitle = 401;
inline constexpr int Text_ParGen_OK = 402;
inline constexpr int Text_ParGen_Cancel = 403;
inline constexpr int Text_ParGen_OK_Hint = 404;
inline constexpr int Text_ParGen_Cancel_Hint = 405;

/// Headings of the two Wi-Fi station address sets (the layout adds the user's name).
inline constexpr int Text_WiFi2_IP1_Heading = 5105;
inline constexpr int Text_WiFi2_IP2_Heading = 5122;

} // namespace kt

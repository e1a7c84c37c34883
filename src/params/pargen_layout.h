#pragma once

#include "params/pargen_controls.h"
#include "params/pargen_document.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The layout rules of the "Set Communication" window as a pure function of the values:
// which controls are shown and enabled, where they stand, and each panel's height and state.
namespace kt {

/// What one control is after the rules ran.
struct ControlLayout {
    bool visible = true;
    bool enabled = true;
    int top = 0; ///< pixels within its panel
    int left = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ControlLayout&) const = default;
};

/// What one panel is after the rules ran.
struct PanelLayout {
    int height = 0; ///< lowest visible control's bottom + Panel_Header_Height + 12
    bool enabled = true;
    /// Set only where a rule decides it (Wi-Fi and GSM panels by the device variant); empty
    /// means the user's choice stands.
    std::optional<bool> expanded;

    bool operator==(const PanelLayout&) const = default;
};

/// The result of the layout rules.
struct Layout {
    std::vector<ControlLayout> controls;           ///< one per pargen_controls() entry, same order
    std::array<PanelLayout, Panel_Count> panels{}; ///< panel number - 1
    /// Appended to the captions of L_WiFi2_IP1 / L_WiFi2_IP2 (text 5105 / 5122): in station
    /// mode " - Modbus TCP Master" and " - MQTT", else empty.
    std::string wifi_ip1_caption_suffix;
    std::string wifi_ip2_caption_suffix;

    /// The layout of the named control. An unknown name is a programming error.
    const ControlLayout& operator[](std::string_view control_name) const;
    const PanelLayout& panel(int panel_number) const { return panels.at(panel_number - 1); }

    bool operator==(const Layout&) const = default;
};

/// Runs the per-panel rules (panels 1 to 10) and then the device variant rule. Pure: the same
/// values always give the same layout.
Layout Move_GroupBoxs(const ParGenValues& values);

/// The controls whose change or click re-runs the layout rules.
bool reruns_layout(std::string_view control_name);

} // namespace kt

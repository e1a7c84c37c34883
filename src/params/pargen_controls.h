#pragma once

#include <span>
#include <string>
#include <string_view>

// The catalogue of every control of the "Set Communication" window for this product: which
// panel it sits on, what kind of widget it is and where it stands in the design.
namespace kt {

/// The ten panels in display order (panel number = index + 1).
struct PanelInfo {
    const char* name; ///< e.g. "CP_Select_Device"
    int caption_text; ///< text table index of the caption; the window prefixes "1. " to "10. "
};
inline constexpr int Panel_Count = 10;
std::span<const PanelInfo> pargen_panels();

/// Panel numbers of the panels that the rules treat specially.
enum PanelNumber : int {
    Panel_Select_Device = 1,
    Panel_Ethernet_Connection = 2,
    Panel_Working_Mode = 3,
    Panel_Modbus_TCP_Master = 4,
    Panel_MQTT = 5,
    Panel_Ethernet = 6,
    Panel_TLS = 7,
    Panel_NTP = 8,
    Panel_WiFi2 = 9,
    Panel_GSM_GPRS = 10,
};

enum class WidgetKind {
    Label,     ///< caption at the left of a row, or a heading
    DotLabel,  ///< the fixed "." between two octet boxes
    Edit,      ///< single-line edit box
    RichEdit,  ///< rich-text edit box whose plain text is the value
    OctetEdit, ///< one of the four boxes of a dotted address
    CheckBox,
    ComboBox, ///< fixed drop-down list
    Button,   ///< the "..." certificate buttons
};

/// Row grid of the panels (pixels within a panel's client area).
inline constexpr int Grid_Label_Left = 14;
inline constexpr int Grid_Label_Width = 170;
inline constexpr int Grid_First_Label_Top = 12;
inline constexpr int Grid_Row_Pitch = 28;
inline constexpr int Grid_Input_Left = 191;
inline constexpr int Grid_Input_Width = 238;
inline constexpr int Grid_Octet_Width = 55;
inline constexpr int Grid_Octet_Pitch = 61; ///< box plus its dot label
inline constexpr int Grid_Dot_Width = 6;
inline constexpr int Grid_Check_Width = 415; ///< a check box alone in its row
inline constexpr int Grid_Button_Width = 24;
inline constexpr int Panel_Header_Height = 26; ///< header of a collapsible panel in the group

/// One control of the window.
struct ControlInfo {
    std::string name;
    int panel; ///< 1 to 10
    WidgetKind kind;
    int design_row;       ///< row in the full design (every optional row shown), from 1
    bool heads_octet_row; ///< a gateway check box standing in the label column of an octet row
    int left;
    int width;
    int height;
    /// The element whose value this control edits, or -1 (labels, buttons, controls without element).
    int element;
};

/// Every control, panel by panel, row by row.
std::span<const ControlInfo> pargen_controls();

/// Position of the named control in pargen_controls(), or -1.
int pargen_control_position(std::string_view name);

/// The named control, or nullptr.
const ControlInfo* find_pargen_control(std::string_view name);

/// Top of a control of this kind standing in a row whose label is at `label_top`.
int control_top_in_row(const ControlInfo& control, int label_top);

/// Top of the label of a row (row 1 = Grid_First_Label_Top).
constexpr int row_label_top(int row) {
    return Grid_First_Label_Top + (row - 1) * Grid_Row_Pitch;
}

} // namespace kt

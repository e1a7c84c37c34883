/*
 * Computes each control's visibility, enabling and position, and each panel's height and state,
 * from the held values alone. Move_GroupBoxs first puts every control at its catalogue place. It
 * then runs one PanelRules object per panel, whose place and hide calls move whole design rows at
 * once through the design_rows index. Last, it opens only the panel of the chosen device variant.
 * A panel's height comes from height_from, so each panel's rules call it after their rows are
 * placed; reruns_layout tells the window which control changes need the layout computed again.
 */
#include "params/pargen_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace kt {

namespace {

// The users of the two Wi-Fi station addresses, in address order.
constexpr const char* Station_Address_Users[] = {"Modbus TCP Master", "MQTT"};

// reruns_layout searches this list linearly. A change to a control that is not listed never
// produces a new layout, even when a rule reads that control.
constexpr std::string_view Layout_Senders[] = {
    "CB_Select_Device_Device", "CB_WorkMode_WorkMode",           "CB_WiFi2_Type",
    "CB_WiFi2_Secure_Type",    "CB_EthConn_En_DHCP_Cable",       "CB_EthConn_En_DHCP_WiFi",
    "CB_MQTT_WillFlag",        "CB_MQTT_PublishTopicConnection", "CB_MQTT_Enable_ReProgram",
    "CB_TLS_Enable",           "CB_TLS_En_Server_Auth",          "CB_TLS_En_Client_Auth",
    "CB_WiFi2_En_DHCP",        "CB_GSM_GPRS_En_Second_SIM",
};

// The controls of each design row, so that a rule moves or hides a whole row at once.
const std::map<std::pair<int, int>, std::vector<int>>& design_rows() {
    // Built once on first use. It maps each (panel, design row) pair to the catalogue positions of
    // its controls, in catalogue order. A rule that names a pair with no controls makes at() throw
    // std::out_of_range.
    static const std::map<std::pair<int, int>, std::vector<int>> rows = [] {
        std::map<std::pair<int, int>, std::vector<int>> m;
        const auto controls = pargen_controls();
        for (int i = 0; i < static_cast<int>(controls.size()); ++i)
            m[{controls[i].panel, controls[i].design_row}].push_back(i);
        return m;
    }();
    return rows;
}

// An unknown name prints the name and aborts. A misspelt control name in a rule therefore stops
// the program instead of silently changing another control.
int control_index(std::string_view name) {
    const int i = pargen_control_position(name);
    if (i < 0) {
        std::fprintf(stderr, "Layout: unknown control '%.*s'\n", static_cast<int>(name.size()), name.data());
        std::abort();
    }
    return i;
}

// Applies the rules of one panel to the layout under construction.
class PanelRules {
public:
    PanelRules(Layout& layout, int panel) : layout_(layout), panel_(panel) {}

    // Shows design row `design_row` in row `row`.
    void place(int design_row, int row) {
        // Only the top changes, and each control keeps its offset inside the row; left, width and
        // height stay at their design values.
        for (int i : design_rows().at({panel_, design_row})) {
            ControlLayout& c = layout_.controls[i];
            c.visible = true;
            c.top = control_top_in_row(pargen_controls()[i], row_label_top(row));
        }
    }
    void hide(int design_row) {
        for (int i : design_rows().at({panel_, design_row}))
            layout_.controls[i].visible = false;
    }
    void show_or_hide(int design_row, int row, bool shown) {
        if (shown)
            place(design_row, row);
        else
            hide(design_row);
    }
    // Enables or disables the inputs of a design row (octet boxes and its gateway check box).
    void enable_inputs(int design_row, bool enabled) {
        // Only controls bound to a document element (element >= 0) change, so the row's caption
        // labels stay enabled.
        for (int i : design_rows().at({panel_, design_row}))
            if (pargen_controls()[i].element >= 0)
                layout_.controls[i].enabled = enabled;
    }
    void enable(std::string_view name, bool enabled) {
        layout_.controls[control_index(name)].enabled = enabled;
    }
    ControlLayout& control(std::string_view name) { return layout_.controls[control_index(name)]; }

    // Panel height rule: the named control's bottom, plus the header, plus 12 px.
    void height_from(std::string_view name) {
        const ControlLayout& c = control(name);
        // Reads the control's current top, so it must run after that control's row has been
        // placed. The panels array is indexed by panel number minus one.
        layout_.panels[panel_ - 1].height = c.top + c.height + Panel_Header_Height + 12;
    }

private:
    Layout& layout_;
    int panel_;
};

bool checked(const ParGenValues& v, std::string_view name) {
    return v[name].checked;
}

// A missing or out-of-range selection comes back as -1, so every rule treats it as no selection.
int shown(const ParGenValues& v, std::string_view name) {
    return shown_position(*find_pargen_element(name), v[name]);
}

void mqtt_rules(PanelRules& p, const ParGenValues& v) {
    // With the will flag and the connection topic both off, row 11 lands in row 7 and rows 15 to
    // 17 in rows 8 to 10. With both on, every row keeps its own number.
    int next = 7;
    const bool will = checked(v, "CB_MQTT_WillFlag");
    for (int r = 7; r <= 10; ++r)
        p.show_or_hide(r, r, will);
    if (will)
        next = 11;
    p.place(11, next++);
    const bool connection = checked(v, "CB_MQTT_PublishTopicConnection");
    for (int r = 12; r <= 14; ++r)
        p.show_or_hide(r, next + r - 12, connection);
    if (connection)
        next += 3;
    for (int r = 15; r <= 17; ++r)
        p.place(r, next++);
    // Send time, DALI answer topic and reprogramming are not part of this product.
    for (int r = 18; r <= 22; ++r)
        p.hide(r);
    p.height_from("CB_MQTT_Single_Subsribe_for_Topics");
}

void tls_rules(PanelRules& p, const ParGenValues& v) {
    if (!checked(v, "CB_TLS_Enable")) {
        for (int r = 2; r <= 8; ++r)
            p.hide(r);
        p.height_from("CB_TLS_Enable");
        return;
    }
    p.place(2, 2);
    // Without server authentication the client rows move up one: row 4 sits in row 3, and rows 5
    // to 8 sit in rows 4 to 7.
    int client_row = 3;
    if (checked(v, "CB_TLS_En_Server_Auth")) {
        p.place(3, 3);
        client_row = 4;
    } else {
        p.hide(3);
    }
    p.place(4, client_row);
    if (client_row == 4) // one row below the server certificate field
        p.control("CB_TLS_En_Client_Auth").top = p.control("E_TLS_Server_Cert").top + Grid_Row_Pitch;
    const bool client = checked(v, "CB_TLS_En_Client_Auth");
    for (int r = 5; r <= 8; ++r)
        p.show_or_hide(r, client_row + r - 4, client);
    p.height_from(client ? "E_TLS_Client_Cert_Key_Pass" : "CB_TLS_En_Client_Auth");
}

void wifi_rules(PanelRules& p, Layout& layout, const ParGenValues& v) {
    p.place(1, 1);
    // A position of -1 falls to the station branch below. In access-point mode, secured with DHCP
    // puts row 11 in 7, row 13 in 8, rows 14 to 16 in 9 to 11, row 17 in 12 and row 18 in 13. With
    // neither, row 13 goes to 7, row 17 to 8 and row 18 to 9.
    if (shown(v, "CB_WiFi2_Type") == 0) { // access point
        p.hide(2);
        for (int r = 3; r <= 5; ++r)
            p.place(r, r - 1);
        for (int r = 6; r <= 9; ++r)
            p.hide(r);
        p.place(10, 5);
        p.place(12, 6);
        int next = 7;
        // Every entry after the first counts as secured; no selection (-1) does not.
        const bool secured = shown(v, "CB_WiFi2_Secure_Type") >= 1;
        p.show_or_hide(11, next, secured);
        if (secured)
            ++next;
        p.place(13, next++);
        const bool dhcp = checked(v, "CB_WiFi2_En_DHCP");
        for (int r = 14; r <= 16; ++r)
            p.show_or_hide(r, next + r - 14, dhcp);
        if (dhcp)
            next += 3;
        p.place(17, next++);
        p.place(18, next);
        // The address sets stay enabled here: only station mode depends on DHCP for Wi-Fi.
        p.height_from("CB_WiFi2_Channel");
        layout.wifi_ip1_caption_suffix.clear();
        layout.wifi_ip2_caption_suffix.clear();
        return;
    }
    // Station: two address sets, one for each side of the converter.
    for (int r = 2; r <= 11; ++r)
        p.place(r, r);
    for (int r = 12; r <= 18; ++r)
        p.hide(r);
    const bool dhcp_wifi = checked(v, "CB_EthConn_En_DHCP_WiFi");
    // With DHCP for Wi-Fi on, these rows' inputs are disabled, and the station checks in
    // validation then skip them.
    for (int r : {3, 4, 5, 7, 8, 9})
        p.enable_inputs(r, !dhcp_wifi);
    layout.wifi_ip1_caption_suffix = std::string(" - ") + Station_Address_Users[0];
    layout.wifi_ip2_caption_suffix = std::string(" - ") + Station_Address_Users[1];
    p.height_from("E_WiFi2_Password");
}

void gsm_rules(PanelRules& p, const ParGenValues& v) {
    const bool second = checked(v, "CB_GSM_GPRS_En_Second_SIM");
    for (int r = 7; r <= 12; ++r)
        p.show_or_hide(r, r, second);
    p.height_from(second ? "CB_GSM_GPRS_Main_SIM" : "CB_GSM_GPRS_En_Second_SIM");
}

} // namespace

const ControlLayout& Layout::operator[](std::string_view control_name) const {
    return controls.at(control_index(control_name));
}

Layout Move_GroupBoxs(const ParGenValues& v) {
    Layout layout;
    // Every control starts at its design place, shown and enabled; the rules then change it.
    const auto catalogue = pargen_controls();
    layout.controls.resize(catalogue.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const ControlInfo& info = catalogue[i];
        ControlLayout& c = layout.controls[i];
        c.top = control_top_in_row(info, row_label_top(info.design_row));
        c.left = info.left;
        c.width = info.width;
        c.height = info.height;
    }
    // No selection gives -1. The Wi-Fi DHCP box is then enabled, the Wi-Fi panel is closed and the
    // GSM panel is open.
    const int device = shown(v, "CB_Select_Device_Device");
    const bool dhcp_cable = checked(v, "CB_EthConn_En_DHCP_Cable");

    PanelRules(layout, Panel_Select_Device).height_from("CB_Select_Device_Device");

    PanelRules connection(layout, Panel_Ethernet_Connection);
    // Enabled for every device position except 0 and 2.
    connection.enable("CB_EthConn_En_DHCP_WiFi", device != 0 && device != 2);
    connection.height_from("E_EthConn_Sec_DNS_IP4");

    PanelRules(layout, Panel_Working_Mode).height_from("CB_WorkMode_WorkMode");

    PanelRules modbus(layout, Panel_Modbus_TCP_Master);
    for (int r = 1; r <= 3; ++r)
        modbus.enable_inputs(r, !dhcp_cable);
    modbus.height_from("E_ModbusTCPMaster_CyclicDelay");

    PanelRules mqtt(layout, Panel_MQTT);
    mqtt_rules(mqtt, v);

    PanelRules ethernet(layout, Panel_Ethernet);
    for (int r = 1; r <= 3; ++r)
        ethernet.enable_inputs(r, !dhcp_cable);
    ethernet.hide(4); // DNS, TCP/UDP ports and the daily reset are not part of this product
    ethernet.hide(5);
    ethernet.height_from("E_Ethernet_GAT4");

    PanelRules tls(layout, Panel_TLS);
    tls_rules(tls, v);

    PanelRules(layout, Panel_NTP).height_from("E_NTP_Poll_Time");

    PanelRules wifi(layout, Panel_WiFi2);
    wifi_rules(wifi, layout, v);

    PanelRules gsm(layout, Panel_GSM_GPRS);
    gsm_rules(gsm, v);

    // Device variant: only the panel of the chosen extra connection is open and usable.
    PanelLayout& wifi_panel = layout.panels[Panel_WiFi2 - 1];
    PanelLayout& gsm_panel = layout.panels[Panel_GSM_GPRS - 1];
    // Position 1 opens only the Wi-Fi panel and position 0 opens neither. Every other position, 2
    // and -1 included, opens the GSM panel. Both panels get expanded set here, so the user's
    // choice never stands for them.
    wifi_panel.enabled = device == 1;
    wifi_panel.expanded = device == 1;
    gsm_panel.enabled = device != 0 && device != 1;
    gsm_panel.expanded = gsm_panel.enabled;
    return layout;
}

bool reruns_layout(std::string_view control_name) {
    return std::find(std::begin(Layout_Senders), std::end(Layout_Senders), control_name) !=
           std::end(Layout_Senders);
}

} // namespace kt

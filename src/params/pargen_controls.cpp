/*
 * Builds, once and on first use, the catalogue of every control of the communication window. For
 * each of the ten panels it lists the captions, inputs, octet boxes with their dot labels, check
 * boxes and certificate buttons, each with its pixel position, height and the document element it
 * edits. PanelBuilder appends controls in design order to one shared vector, so a control's
 * position in pargen_controls() is its index there. A name index built over that vector answers
 * lookups by name, and control_top_in_row turns a row's label top into the top of each kind of
 * widget.
 */
#include "params/pargen_controls.h"

#include "params/pargen_document.h"

#include <unordered_map>
#include <vector>

namespace kt {

namespace {

// Listed in panel-number order, since a panel's number is its index plus one; the second field is
// the text-table index of the caption.
constexpr PanelInfo Panels[] = {
    {"CP_Select_Device", 4247},
    {"CP_Ethernet_Connection", 4250},
    {"CP_Working_Mode", 619},
    {"CP_Modbus_TCP_Master", 644},
    {"CP_MQTT", 428},
    {"CP_Ethernet", 455},
    {"CP_TLS", 554},
    {"CP_NTP", 569},
    {"CP_WiFi2", 478},
    {"CP_GSM_GPRS", 4150},
};
// Keeps the table and Panel_Count in step, so pargen_panels() spans every panel number from 1 to
// 10.
static_assert(std::size(Panels) == Panel_Count);

// The certificate fields leave room for their "..." button at the end of the input column.
constexpr int Cert_Field_Width = Grid_Input_Width - Grid_Button_Width - 6;

// Labels and dot labels are 13 px high and check boxes 17 px; every other kind (edits, rich edits,
// octet boxes, combo boxes, buttons) is 21 px.
int widget_height(WidgetKind kind) {
    switch (kind) {
    case WidgetKind::Label:
    case WidgetKind::DotLabel:
        return 13;
    case WidgetKind::CheckBox:
        return 17;
    default:
        return 21;
    }
}

// Adds the controls of one panel, row by row, in design order.
class PanelBuilder {
public:
    // Holds a reference to the shared output vector, so a builder must not outlive it;
    // build_catalogue uses one temporary builder per panel.
    PanelBuilder(std::vector<ControlInfo>& out, int panel) : out_(out), panel_(panel) {}

    // A caption in the label column with its input in the input column.
    PanelBuilder& field(int row, const char* label, const char* input, WidgetKind kind = WidgetKind::Edit,
                        int width = Grid_Input_Width) {
        add(label, WidgetKind::Label, row, Grid_Label_Left, Grid_Label_Width);
        add(input, kind, row, Grid_Input_Left, width);
        return *this;
    }
    // A caption (or a gateway check box) followed by the four boxes "<stem>1" to "<stem>4".
    PanelBuilder& octets(int row, const char* head, const std::string& stem, bool head_is_check = false) {
        // A gateway check box takes the caption's place and is flagged as heading the octet row,
        // which control_top_in_row uses to line it up with the boxes.
        if (head_is_check)
            add(head, WidgetKind::CheckBox, row, Grid_Label_Left, Grid_Label_Width, true);
        else
            add(head, WidgetKind::Label, row, Grid_Label_Left, Grid_Label_Width);
        // "E_Ethernet_IP" gets the dot labels "L_Ethernet_IP_Dot1" to "L_Ethernet_IP_Dot3".
        const std::string dot_stem = "L_" + stem.substr(2) + "_Dot";
        // With the grid values the boxes start at 191, 252, 313 and 374 and are 55 px wide. The
        // dots sit at 246, 307 and 368 and are 6 px wide, filling each gap exactly, so the fourth
        // box ends at 429, the right edge of the input column.
        for (int i = 0; i < 4; ++i) {
            add(stem + std::to_string(i + 1), WidgetKind::OctetEdit, row,
                Grid_Input_Left + i * Grid_Octet_Pitch, Grid_Octet_Width);
            if (i < 3)
                add(dot_stem + std::to_string(i + 1), WidgetKind::DotLabel, row,
                    Grid_Input_Left + Grid_Octet_Width + i * Grid_Octet_Pitch, Grid_Dot_Width);
        }
        return *this;
    }
    PanelBuilder& check(int row, const char* name) {
        add(name, WidgetKind::CheckBox, row, Grid_Label_Left, Grid_Check_Width);
        return *this;
    }
    PanelBuilder& heading(int row, const char* name) {
        add(name, WidgetKind::Label, row, Grid_Label_Left, Grid_Check_Width);
        return *this;
    }
    // A certificate row: caption, file name field and its "..." button.
    PanelBuilder& certificate(int row, const char* label, const char* field, const char* button) {
        field_row(row, label, field);
        // The field is 238 - 24 - 6 = 208 px wide, so the button starts at 191 + 208 + 6 = 405 and
        // its 24 px end at 429, the right edge of the input column.
        add(button, WidgetKind::Button, row, Grid_Input_Left + Cert_Field_Width + 6, Grid_Button_Width);
        return *this;
    }

private:
    // Certificate file names use a rich edit narrowed to Cert_Field_Width instead of a full-width
    // edit.
    void field_row(int row, const char* label, const char* field) {
        add(label, WidgetKind::Label, row, Grid_Label_Left, Grid_Label_Width);
        add(field, WidgetKind::RichEdit, row, Grid_Input_Left, Cert_Field_Width);
    }
    // heads_octets is set only by octets() for a gateway check box; the height comes from the kind
    // alone.
    void add(std::string name, WidgetKind kind, int row, int left, int width, bool heads_octets = false) {
        // The document's name index also accepts control names, so an input finds the element it
        // edits. A name that no element uses, such as a caption, a button, E_Ethernet_DNS1 or
        // CB_Ethernet_Reset_24h, gets -1.
        const int element = pargen_element_position(name);
        out_.push_back(ControlInfo{std::move(name), panel_, kind, row, heads_octets, left, width,
                                   widget_height(kind), element});
    }

    std::vector<ControlInfo>& out_;
    int panel_;
};

// Row numbers are full-design rows, counted with every optional row present. Controls are appended
// panel by panel from panel 1 to 10, so catalogue positions follow panel order and then row order.
std::vector<ControlInfo> build_catalogue() {
    using W = WidgetKind;
    std::vector<ControlInfo> c;
    PanelBuilder(c, Panel_Select_Device)
        .field(1, "L_Select_Device_Device", "CB_Select_Device_Device", W::ComboBox);
    PanelBuilder(c, Panel_Ethernet_Connection)
        .field(1, "L_EthConn_Device_Name", "E_EthConn_Device_Name")
        .check(2, "CB_EthConn_En_DHCP_Cable")
        .check(3, "CB_EthConn_En_DHCP_WiFi")
        .check(4, "CB_EthConn_Enable_DNS")
        .octets(5, "L_EthConn_Primary_DNS", "E_EthConn_Pri_DNS_IP")
        .octets(6, "L_EthConn_Secondary_DNS", "E_EthConn_Sec_DNS_IP");
    PanelBuilder(c, Panel_Working_Mode).field(1, "L_WorkMode_WorkMode", "CB_WorkMode_WorkMode", W::ComboBox);
    // The third row of an address block is headed by its gateway enable check box instead of a
    // caption.
    PanelBuilder(c, Panel_Modbus_TCP_Master)
        .octets(1, "L_ModbusTCPMaster_IP", "E_ModbusTCPMaster_IP")
        .octets(2, "L_ModbusTCPMaster_SM", "E_ModbusTCPMaster_SM")
        .octets(3, "CB_ModbusTCPMaster_En_GAT", "E_ModbusTCPMaster_GAT", true)
        .field(4, "L_ModbusTCPMaster_TimeOut", "E_ModbusTCPMaster_TimeOut")
        .field(5, "L_ModbusTCPMaster_CyclicDelay", "E_ModbusTCPMaster_CyclicDelay");
    PanelBuilder(c, Panel_MQTT)
        .field(1, "L_MQTT_Server", "E_MQTT_Server")
        .field(2, "L_MQTT_Server_Port", "E_MQTT_Server_Port")
        .field(3, "L_MQTT_Client_ID", "E_MQTT_Client_ID")
        .field(4, "L_MQTT_Keep_Alive", "E_MQTT_Keep_Alive")
        .check(5, "CB_MQTT_Clean_Session")
        .check(6, "CB_MQTT_WillFlag")
        .field(7, "L_MQTT_Will_TopicName", "E_MQTT_Will_TopicName")
        .field(8, "L_MQTT_Will_Message", "E_MQTT_Will_Message")
        .check(9, "CB_MQTT_Will_Retained")
        .field(10, "L_MQTT_Will_QoS", "CB_MQTT_Will_QoS", W::ComboBox)
        .check(11, "CB_MQTT_PublishTopicConnection")
        .field(12, "L_MQTT_Connection_TopicName", "E_MQTT_Connection_TopicName")
        .field(13, "L_MQTT_Connection_Message", "E_MQTT_Connection_Message")
        .check(14, "CB_MQTT_Connection_Retained")
        .field(15, "L_MQTT_Username", "E_MQTT_Username")
        .field(16, "L_MQTT_Password", "E_MQTT_Password", W::RichEdit)
        .check(17, "CB_MQTT_Single_Subsribe_for_Topics")
        .field(18, "L_MQTT_ASync_Send_Time", "E_MQTT_ASync_Send_Time")
        .field(19, "L_MQTT_TopicDALIAns", "E_MQTT_TopicDALIAns")
        .check(20, "CB_MQTT_Enable_ReProgram")
        .field(21, "L_MQTT_Reprogram_Topic", "E_MQTT_Reprogram_Topic")
        .field(22, "L_MQTT_Reproram_Value", "E_MQTT_Reproram_Value");
    PanelBuilder(c, Panel_Ethernet)
        .octets(1, "L_Ethernet_IP", "E_Ethernet_IP")
        .octets(2, "L_Ethernet_SM", "E_Ethernet_SM")
        .octets(3, "CB_Ethernet_En_GAT", "E_Ethernet_GAT", true)
        .octets(4, "CB_Ethernet_En_DNS", "E_Ethernet_DNS", true)
        .check(5, "CB_Ethernet_Reset_24h");
    // Rows 3 and 5 to 7 are certificate rows, each with a caption, a file name field and a button.
    PanelBuilder(c, Panel_TLS)
        .check(1, "CB_TLS_Enable")
        .check(2, "CB_TLS_En_Server_Auth")
        .certificate(3, "L_TLS_Server_Cert", "E_TLS_Server_Cert", "Btn_TLS_Server_Cert")
        .check(4, "CB_TLS_En_Client_Auth")
        .certificate(5, "L_TLS_CA_Cert", "E_TLS_CA_Cert", "Btn_TLS_CA_Cert")
        .certificate(6, "L_TLS_Client_Cert", "E_TLS_Client_Cert", "Btn_TLS_Client_Cert")
        .certificate(7, "L_TLS_Client_Cert_Key", "E_TLS_Client_Cert_Key", "Btn_TLS_Client_Cert_Key")
        .field(8, "L_TLS_Client_Cert_Key_Pass", "E_TLS_Client_Cert_Key_Pass");
    PanelBuilder(c, Panel_NTP)
        .field(1, "L_NTP_Server_URL", "E_NTP_Server_URL")
        .field(2, "L_NTP_Poll_Time", "E_NTP_Poll_Time");
    // The two address blocks each open with a heading row (2 and 6) before their address, mask and
    // gateway rows.
    PanelBuilder(c, Panel_WiFi2)
        .field(1, "L_WiFi2_Type", "CB_WiFi2_Type", W::ComboBox)
        .heading(2, "L_WiFi2_IP1")
        .octets(3, "L_WiFi2_IP1_IP", "E_WiFi2_IP1_IP")
        .octets(4, "L_WiFi2_IP1_SM", "E_WiFi2_IP1_SM")
        .octets(5, "CB_WiFi2_IP1_En_GAT", "E_WiFi2_IP1_GAT", true)
        .heading(6, "L_WiFi2_IP2")
        .octets(7, "L_WiFi2_IP2_IP", "E_WiFi2_IP2_IP")
        .octets(8, "L_WiFi2_IP2_SM", "E_WiFi2_IP2_SM")
        .octets(9, "CB_WiFi2_IP2_En_GAT", "E_WiFi2_IP2_GAT", true)
        .field(10, "L_WiFi2_SSID", "E_WiFi2_SSID")
        .field(11, "L_WiFi2_Password", "E_WiFi2_Password")
        .field(12, "L_WiFi2_Secure_Type", "CB_WiFi2_Secure_Type", W::ComboBox)
        .check(13, "CB_WiFi2_En_DHCP")
        .octets(14, "L_WiFi2_DHCP_First_IP", "E_WiFi2_DHCP_First_IP")
        .octets(15, "L_WiFi2_DHCP_SM", "E_WiFi2_DHCP_SM")
        .field(16, "L_WiFi2_Lease_Time", "E_WiFi2_Lease_Time")
        .field(17, "L_WiFi2_Max_Client", "CB_WiFi2_Max_Client", W::ComboBox)
        .field(18, "L_WiFi2_Channel", "CB_WiFi2_Channel", W::ComboBox);
    PanelBuilder(c, Panel_GSM_GPRS)
        .field(1, "L_GSM_GPRS_PIN", "E_GSM_GPRS_PIN")
        .field(2, "L_GSM_GPRS_APN", "E_GSM_GPRS_APN")
        .field(3, "L_GSM_GPRS_AuthType", "CB_GSM_GPRS_AuthType", W::ComboBox)
        .field(4, "L_GSM_GPRS_UserName", "E_GSM_GPRS_UserName")
        .field(5, "L_GSM_GPRS_Password", "E_GSM_GPRS_Password")
        .check(6, "CB_GSM_GPRS_En_Second_SIM")
        .field(7, "L_GSM_GPRS_PIN2", "E_GSM_GPRS_PIN2")
        .field(8, "L_GSM_GPRS_APN2", "E_GSM_GPRS_APN2")
        .field(9, "L_GSM_GPRS_AuthType2", "CB_GSM_GPRS_AuthType2", W::ComboBox)
        .field(10, "L_GSM_GPRS_UserName2", "E_GSM_GPRS_UserName2")
        .field(11, "L_GSM_GPRS_Password2", "E_GSM_GPRS_Password2")
        .field(12, "L_GSM_GPRS_Main_SIM", "CB_GSM_GPRS_Main_SIM", W::ComboBox);
    return c;
}

// Built on first call and never changed afterwards, so references and spans into it stay valid for
// the rest of the run.
const std::vector<ControlInfo>& catalogue() {
    static const std::vector<ControlInfo> c = build_catalogue();
    return c;
}

// The keys are views into the catalogue's own names, which live as long as the static catalogue.
// The lambda calls catalogue() first, so the catalogue is built before the index. If a name
// occurred twice, emplace would keep the first position.
const std::unordered_map<std::string_view, int>& control_index() {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        const std::vector<ControlInfo>& c = catalogue();
        for (int i = 0; i < static_cast<int>(c.size()); ++i)
            m.emplace(c[i].name, i);
        return m;
    }();
    return index;
}

} // namespace

std::span<const PanelInfo> pargen_panels() {
    return Panels;
}

std::span<const ControlInfo> pargen_controls() {
    return catalogue();
}

// Gives the index in pargen_controls() order, or -1 for a name outside the catalogue, such as an
// element name like Ethernet_IP1.
int pargen_control_position(std::string_view name) {
    const auto& index = control_index();
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// Returns a pointer into the static catalogue, so it stays valid; gives nullptr for an unknown
// name.
const ControlInfo* find_pargen_control(std::string_view name) {
    const int p = pargen_control_position(name);
    return p < 0 ? nullptr : &catalogue()[p];
}

// Worked for row 1, whose label top is row_label_top(1) = 12: labels and dots stand at 12 and
// plain check boxes at 10. Edits, octet boxes, combo boxes and buttons stand at 9, and a gateway
// check box at 11, which is 2 px below its octet boxes.
int control_top_in_row(const ControlInfo& control, int label_top) {
    switch (control.kind) {
    case WidgetKind::Label:
    case WidgetKind::DotLabel:
        return label_top;
    case WidgetKind::CheckBox:
        // A gateway check box sits 2 px below the top of the octet boxes it heads.
        return control.heads_octet_row ? label_top - 3 + 2 : label_top - 2;
    default:
        return label_top - 3;
    }
}

} // namespace kt

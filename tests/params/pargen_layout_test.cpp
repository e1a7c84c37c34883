/*
 * Tests the ParGen window layout that Move_GroupBoxs computes from the values: the control
 * catalogue, the fixed row grid, and which controls are shown, enabled or moved for each
 * combination of device, cable DHCP, MQTT, TLS, Wi-Fi and SIM options, together with each panel's
 * height. Positions are checked as rows, not pixels, through top_in_row and row_of. These use
 * control_top_in_row and row_label_top, the same grid functions the layout itself uses, so a
 * change to the row spacing does not break them. Values are looked up here by control name, such
 * as "CB_TLS_Enable", where the document tests use element names.
 */
#include "params/pargen_layout.h"

#include <gtest/gtest.h>
#include <set>

namespace kt {
namespace {

// Top of a control of this name when it stands in `row` of its panel.
int top_in_row(const char* name, int row) {
    // The name must be in the catalogue; the result of find_pargen_control is dereferenced without
    // a check.
    return control_top_in_row(*find_pargen_control(name), row_label_top(row));
}

// The row a control stands in, from its top (the inverse of top_in_row).
int row_of(const Layout& l, const char* name) {
    // Tries rows 1 to 30 and returns the first whose computed top matches. It returns 0 when none
    // does, for example for a control placed off the grid, so a test expecting a row fails instead
    // of crashing.
    for (int row = 1; row <= 30; ++row)
        if (top_in_row(name, row) == l[name].top)
            return row;
    return 0;
}

int bottom_panel_height(const Layout& l, const char* name) {
    // The panel height expected when the named control is the lowest one: its bottom, plus the
    // header, plus a 12 px margin. For the device combo box that is 9 + 21 + header + 12.
    return l[name].top + l[name].height + Panel_Header_Height + 12;
}

TEST(ParGenCatalogue, EveryElementHasItsControlAndNamesAreUnique) {
    std::set<std::string> names;
    // Every catalogue entry has a unique name and a panel in 1..Panel_Count. An entry with element
    // >= 0 must be the control of that element; the loop after it checks the reverse link.
    for (const ControlInfo& c : pargen_controls()) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_GE(c.panel, 1);
        EXPECT_LE(c.panel, Panel_Count);
        if (c.element >= 0) {
            EXPECT_EQ(c.name, pargen_elements()[c.element].control);
        }
    }
    for (const ParElement& e : pargen_elements())
        EXPECT_NE(find_pargen_control(e.control), nullptr) << e.control;
    // Buttons, labels and CB_Ethernet_En_DNS have no element but must still be in the catalogue.
    for (const char* name : {"Btn_TLS_Server_Cert", "Btn_TLS_CA_Cert", "Btn_TLS_Client_Cert",
                             "Btn_TLS_Client_Cert_Key", "L_WiFi2_IP1", "L_WiFi2_IP2", "CB_Ethernet_En_DNS"})
        EXPECT_NE(find_pargen_control(name), nullptr) << name;
    ASSERT_EQ(pargen_panels().size(), 10u);
    // The panel list is in a fixed order: index 8 is CP_WiFi2, whose caption is text 478 of the
    // text table.
    EXPECT_STREQ(pargen_panels()[8].name, "CP_WiFi2");
    EXPECT_EQ(pargen_panels()[8].caption_text, 478);
}

TEST(ParGenLayout, RowGrid) {
    // A row label sits at top 12, left 14; its editor starts at left 191 and sits 3 px above it,
    // at top 9. Rows are 28 px apart, so the mask boxes in the second row have top 12 + 28 - 3 =
    // 37. The boxes step by 61, which is 55 of box plus the dot label, and the first dot starts at
    // 246.
    const Layout l = Move_GroupBoxs(new_document_values());
    EXPECT_EQ(l["L_Select_Device_Device"].top, 12);
    EXPECT_EQ(l["L_Select_Device_Device"].left, 14);
    EXPECT_EQ(l["CB_Select_Device_Device"].top, 9);
    EXPECT_EQ(l["CB_Select_Device_Device"].left, 191);
    EXPECT_EQ(l["CB_Select_Device_Device"].width, 238);
    EXPECT_EQ(l.panel(Panel_Select_Device).height, 9 + 21 + Panel_Header_Height + 12);
    // Octet boxes: 55 wide with a dot label between, 3 px above their row's label.
    for (int i = 0; i < 4; ++i) {
        const ControlLayout& box = l["E_Ethernet_SM" + std::to_string(i + 1)];
        EXPECT_EQ(box.left, 191 + 61 * i);
        EXPECT_EQ(box.width, 55);
        EXPECT_EQ(box.top, 12 + 28 - 3);
    }
    EXPECT_EQ(l["L_Ethernet_SM_Dot1"].left, 191 + 55);
    EXPECT_EQ(l["CB_Ethernet_En_GAT"].top, l["E_Ethernet_GAT1"].top + 2);
    EXPECT_EQ(l.panel(Panel_Ethernet).height, bottom_panel_height(l, "E_Ethernet_GAT4"));
}

TEST(ParGenLayout, SameValuesSameLayout) {
    // The layout depends only on the values: the same values give an equal layout on every call,
    // while TLS, Wi-Fi type and device each change it.
    ParGenValues a = new_document_values();
    ParGenValues b = a;
    b["CB_TLS_Enable"].checked = true;
    b["CB_WiFi2_Type"].position = 1;
    b["CB_Select_Device_Device"].position = 1;
    const Layout first = Move_GroupBoxs(a);
    EXPECT_NE(Move_GroupBoxs(b), first);
    EXPECT_EQ(Move_GroupBoxs(a), first);
}

// Position 0 shows neither optional panel, 1 shows Wi-Fi and 2 shows GSM. A position outside the
// list (-1, 7) shows GSM and enables the Wi-Fi DHCP box, but not the Wi-Fi panel.
TEST(ParGenLayout, DeviceVariant) {
    struct Case {
        int position;
        bool wifi, gsm, dhcp_wifi_enabled;
    };
    // A stored position outside the list behaves like no selection.
    for (const Case& c :
         {Case{0, false, false, false}, Case{1, true, false, true}, Case{2, false, true, false},
          Case{-1, false, true, true}, Case{7, false, true, true}}) {
        ParGenValues v = new_document_values();
        v["Select_Device"].position = c.position;
        const Layout l = Move_GroupBoxs(v);
        EXPECT_EQ(l.panel(Panel_WiFi2).enabled, c.wifi) << c.position;
        EXPECT_EQ(l.panel(Panel_WiFi2).expanded, c.wifi) << c.position;
        EXPECT_EQ(l.panel(Panel_GSM_GPRS).enabled, c.gsm) << c.position;
        EXPECT_EQ(l.panel(Panel_GSM_GPRS).expanded, c.gsm) << c.position;
        EXPECT_EQ(l["CB_EthConn_En_DHCP_WiFi"].enabled, c.dhcp_wifi_enabled) << c.position;
        // The layout leaves the MQTT panel's expansion unset whatever the device.
        EXPECT_FALSE(l.panel(Panel_MQTT).expanded.has_value());
    }
}

TEST(ParGenLayout, DhcpForCableDisablesBothAddressPanels) {
    // Cable DHCP disables every address row of both the Ethernet and the Modbus TCP panels,
    // gateway check boxes included; the time-out and the DNS boxes stay enabled.
    const char* addresses[] = {"E_ModbusTCPMaster_IP1",     "E_ModbusTCPMaster_SM4", "E_ModbusTCPMaster_GAT2",
                               "CB_ModbusTCPMaster_En_GAT", "E_Ethernet_IP1",        "E_Ethernet_SM3",
                               "E_Ethernet_GAT4",           "CB_Ethernet_En_GAT"};
    for (bool dhcp : {false, true}) {
        ParGenValues v = new_document_values();
        v["CB_EthConn_En_DHCP_Cable"].checked = dhcp;
        const Layout l = Move_GroupBoxs(v);
        for (const char* name : addresses)
            EXPECT_EQ(l[name].enabled, !dhcp) << name;
        EXPECT_TRUE(l["E_ModbusTCPMaster_TimeOut"].enabled);
        EXPECT_TRUE(l["E_EthConn_Pri_DNS_IP1"].enabled);
        EXPECT_FALSE(l["CB_Ethernet_En_DNS"].visible);
        EXPECT_FALSE(l["CB_Ethernet_Reset_24h"].visible);
    }
}

TEST(ParGenLayout, MqttRows) {
    struct Case {
        bool will, connection;
        int publish_row, username_row;
    };
    // The will flag adds four rows above the publish check box (7 to 11). Connection publishing
    // adds three rows under it, so the username row becomes publish + 4 rather than publish + 1.
    // The subscribe check box is always two rows below the username and is the lowest control, so
    // it sets the height.
    for (const Case& c : {Case{false, false, 7, 8}, Case{true, false, 11, 12}, Case{false, true, 7, 11},
                          Case{true, true, 11, 15}}) {
        ParGenValues v = new_document_values();
        v["CB_MQTT_WillFlag"].checked = c.will;
        v["CB_MQTT_PublishTopicConnection"].checked = c.connection;
        const Layout l = Move_GroupBoxs(v);
        EXPECT_EQ(row_of(l, "CB_MQTT_PublishTopicConnection"), c.publish_row);
        EXPECT_EQ(row_of(l, "E_MQTT_Username"), c.username_row);
        EXPECT_EQ(row_of(l, "CB_MQTT_Single_Subsribe_for_Topics"), c.username_row + 2);
        EXPECT_EQ(l["CB_MQTT_Will_QoS"].visible, c.will);
        EXPECT_EQ(l["L_MQTT_Will_TopicName"].visible, c.will);
        EXPECT_EQ(l["CB_MQTT_Connection_Retained"].visible, c.connection);
        if (c.connection) {
            EXPECT_EQ(row_of(l, "E_MQTT_Connection_TopicName"), c.publish_row + 1);
        }
        for (const char* hidden : {"E_MQTT_ASync_Send_Time", "L_MQTT_TopicDALIAns",
                                   "CB_MQTT_Enable_ReProgram", "E_MQTT_Reproram_Value"})
            EXPECT_FALSE(l[hidden].visible) << hidden;
        EXPECT_EQ(l.panel(Panel_MQTT).height, bottom_panel_height(l, "CB_MQTT_Single_Subsribe_for_Topics"));
    }
}

TEST(ParGenLayout, TlsRows) {
    struct Case {
        bool enable, server, client;
        bool server_cert_shown, ca_shown;
        int client_auth_row; // 0: hidden
        const char* height_from;
    };
    // With TLS off everything below the enable box is hidden, whatever the two auth boxes hold.
    // Client auth sits in row 3, or one 28 px row under the server certificate when server auth is
    // on. The CA row follows it, the key password sits four rows below it, and the height comes
    // from the lowest control shown.
    const Case cases[] = {
        {false, true, true, false, false, 0, "CB_TLS_Enable"}, // off hides everything, whatever the boxes say
        {true, false, false, false, false, 3, "CB_TLS_En_Client_Auth"},
        {true, true, false, true, false, 4, "CB_TLS_En_Client_Auth"},
        {true, false, true, false, true, 3, "E_TLS_Client_Cert_Key_Pass"},
        {true, true, true, true, true, 4, "E_TLS_Client_Cert_Key_Pass"},
    };
    for (const Case& c : cases) {
        ParGenValues v = new_document_values();
        v["CB_TLS_Enable"].checked = c.enable;
        v["CB_TLS_En_Server_Auth"].checked = c.server;
        v["CB_TLS_En_Client_Auth"].checked = c.client;
        const Layout l = Move_GroupBoxs(v);
        // Labels each failure with the three flags as digits, for example "110".
        const std::string at = std::to_string(c.enable) + std::to_string(c.server) + std::to_string(c.client);
        EXPECT_EQ(l["CB_TLS_En_Server_Auth"].visible, c.enable) << at;
        EXPECT_EQ(l["Btn_TLS_Server_Cert"].visible, c.server_cert_shown) << at;
        EXPECT_EQ(l["E_TLS_CA_Cert"].visible, c.ca_shown) << at;
        EXPECT_EQ(l["Btn_TLS_Client_Cert_Key"].visible, c.ca_shown) << at;
        EXPECT_EQ(l["CB_TLS_En_Client_Auth"].visible, c.client_auth_row != 0) << at;
        if (c.client_auth_row == 4) {
            EXPECT_EQ(l["CB_TLS_En_Client_Auth"].top, l["E_TLS_Server_Cert"].top + 28) << at;
        }
        if (c.client_auth_row == 3) {
            EXPECT_EQ(row_of(l, "CB_TLS_En_Client_Auth"), 3) << at;
        }
        if (c.ca_shown) {
            EXPECT_EQ(row_of(l, "E_TLS_CA_Cert"), c.client_auth_row + 1) << at;
            EXPECT_EQ(l["Btn_TLS_CA_Cert"].top, l["E_TLS_CA_Cert"].top) << at;
            EXPECT_EQ(row_of(l, "E_TLS_Client_Cert_Key_Pass"), c.client_auth_row + 4) << at;
        }
        EXPECT_EQ(l.panel(Panel_TLS).height, bottom_panel_height(l, c.height_from)) << at;
    }
}

TEST(ParGenLayout, WiFiAccessPoint) {
    struct Case {
        int secure;
        bool dhcp;
        int dhcp_box_row, max_client_row;
    };
    for (const Case& c : {Case{0, false, 7, 8}, Case{2, false, 8, 9}, Case{0, true, 7, 11},
                          Case{3, true, 8, 12}, Case{9, false, 7, 8}}) {
        ParGenValues v = new_document_values();
        v["CB_WiFi2_Type"].position = 0;
        v["CB_WiFi2_Secure_Type"].position = c.secure;
        v["CB_WiFi2_En_DHCP"].checked = c.dhcp;
        v["CB_EthConn_En_DHCP_WiFi"].checked = true; // no effect in this mode
        const Layout l = Move_GroupBoxs(v);
        const bool secured = c.secure >= 1 && c.secure <= 3;
        EXPECT_FALSE(l["L_WiFi2_IP1"].visible);
        EXPECT_EQ(row_of(l, "E_WiFi2_IP1_IP1"), 2);
        EXPECT_EQ(row_of(l, "E_WiFi2_IP1_GAT4"), 4);
        EXPECT_TRUE(l["E_WiFi2_IP1_IP1"].enabled);
        for (const char* hidden :
             {"L_WiFi2_IP2", "E_WiFi2_IP2_IP1", "CB_WiFi2_IP2_En_GAT", "L_WiFi2_IP2_SM_Dot3"})
            EXPECT_FALSE(l[hidden].visible) << hidden;
        EXPECT_EQ(row_of(l, "E_WiFi2_SSID"), 5);
        EXPECT_EQ(row_of(l, "CB_WiFi2_Secure_Type"), 6);
        EXPECT_EQ(l["E_WiFi2_Password"].visible, secured);
        EXPECT_EQ(row_of(l, "CB_WiFi2_En_DHCP"), c.dhcp_box_row);
        EXPECT_EQ(l["E_WiFi2_Lease_Time"].visible, c.dhcp);
        EXPECT_EQ(l["E_WiFi2_DHCP_SM4"].visible, c.dhcp);
        EXPECT_EQ(row_of(l, "CB_WiFi2_Max_Client"), c.max_client_row);
        EXPECT_EQ(row_of(l, "CB_WiFi2_Channel"), c.max_client_row + 1);
        EXPECT_EQ(l.panel(Panel_WiFi2).height, bottom_panel_height(l, "CB_WiFi2_Channel"));
        EXPECT_EQ(l.wifi_ip1_caption_suffix, "");
    }
}

// Station (type 1): both address sets are shown under their labels, with their caption suffixes,
// and SSID and password follow in rows 10 and 11. Wi-Fi DHCP disables both sets, and the controls
// used only by an access point are hidden, so the password sets the panel height.
TEST(ParGenLayout, WiFiStation) {
    for (bool dhcp_wifi : {false, true}) {
        ParGenValues v = new_document_values();
        v["CB_WiFi2_Type"].position = 1;
        v["CB_EthConn_En_DHCP_WiFi"].checked = dhcp_wifi;
        v["CB_WiFi2_En_DHCP"].checked = true; // hidden in station mode
        const Layout l = Move_GroupBoxs(v);
        EXPECT_EQ(row_of(l, "L_WiFi2_IP1"), 2);
        EXPECT_EQ(row_of(l, "E_WiFi2_IP1_IP1"), 3);
        EXPECT_EQ(row_of(l, "L_WiFi2_IP2"), 6);
        EXPECT_EQ(row_of(l, "E_WiFi2_IP2_GAT4"), 9);
        EXPECT_EQ(row_of(l, "E_WiFi2_SSID"), 10);
        EXPECT_EQ(row_of(l, "E_WiFi2_Password"), 11);
        EXPECT_EQ(l.wifi_ip1_caption_suffix, " - Modbus TCP Master");
        EXPECT_EQ(l.wifi_ip2_caption_suffix, " - MQTT");
        for (const char* name : {"E_WiFi2_IP1_IP1", "E_WiFi2_IP1_SM4", "CB_WiFi2_IP1_En_GAT",
                                 "E_WiFi2_IP2_GAT3", "CB_WiFi2_IP2_En_GAT"})
            EXPECT_EQ(l[name].enabled, !dhcp_wifi) << name;
        for (const char* hidden : {"CB_WiFi2_Secure_Type", "CB_WiFi2_En_DHCP", "E_WiFi2_Lease_Time",
                                   "CB_WiFi2_Max_Client", "L_WiFi2_Channel"})
            EXPECT_FALSE(l[hidden].visible) << hidden;
        EXPECT_EQ(l.panel(Panel_WiFi2).height, bottom_panel_height(l, "E_WiFi2_Password"));
    }
}

TEST(ParGenLayout, SecondSim) {
    // The second SIM shows its rows and the main-SIM choice; the height then comes from that
    // choice instead of the check box.
    for (bool second : {false, true}) {
        ParGenValues v = new_document_values();
        v["CB_GSM_GPRS_En_Second_SIM"].checked = second;
        const Layout l = Move_GroupBoxs(v);
        for (const char* name : {"L_GSM_GPRS_PIN2", "E_GSM_GPRS_Password2", "CB_GSM_GPRS_Main_SIM"})
            EXPECT_EQ(l[name].visible, second) << name;
        EXPECT_EQ(l.panel(Panel_GSM_GPRS).height,
                  bottom_panel_height(l, second ? "CB_GSM_GPRS_Main_SIM" : "CB_GSM_GPRS_En_Second_SIM"));
    }
}

TEST(ParGenLayout, Senders) {
    // Only a change to a control that moves or hides others needs a new layout; the will-retained
    // box and the poll time need none.
    EXPECT_TRUE(reruns_layout("CB_WiFi2_Secure_Type"));
    EXPECT_TRUE(reruns_layout("CB_GSM_GPRS_En_Second_SIM"));
    EXPECT_FALSE(reruns_layout("CB_MQTT_Will_Retained"));
    EXPECT_FALSE(reruns_layout("E_NTP_Poll_Time"));
}

} // namespace
} // namespace kt

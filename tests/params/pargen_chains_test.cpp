#include "params/pargen_chains.h"

#include "params/pargen_controls.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

TEST(ParGenChains, NextBox) {
    struct Case {
        const char* box;
        const char* next; // nullptr: end of its chain
    };
    const Case cases[] = {
        {"E_Ethernet_IP1", "E_Ethernet_IP2"},
        {"E_Ethernet_IP4", "E_Ethernet_SM1"},
        {"E_Ethernet_SM4", "E_Ethernet_GAT1"},
        {"E_Ethernet_GAT4", nullptr},
        {"E_EthConn_Pri_DNS_IP4", "E_EthConn_Sec_DNS_IP1"},
        {"E_EthConn_Sec_DNS_IP4", nullptr},
        {"E_WiFi2_IP1_GAT4", nullptr}, // never into the second set
        {"E_WiFi2_IP2_SM4", "E_WiFi2_IP2_GAT1"},
        {"E_WiFi2_DHCP_First_IP4", "E_WiFi2_DHCP_SM1"},
        {"E_WiFi2_DHCP_SM4", nullptr},
        {"E_ModbusTCPMaster_SM4", "E_ModbusTCPMaster_GAT1"},
        {"E_ModbusTCPMaster_GAT4", nullptr},
        {"E_NTP_Poll_Time", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> next = next_in_chain(c.box);
        if (c.next)
            EXPECT_EQ(next, c.next) << c.box;
        else
            EXPECT_FALSE(next.has_value()) << c.box;
    }
}

TEST(ParGenChains, EveryOctetBoxWithAValueIsInAChain) {
    int boxes = 0;
    for (const ControlInfo& c : pargen_controls()) {
        if (c.kind != WidgetKind::OctetEdit)
            continue;
        EXPECT_TRUE(is_octet_box(c.name));
        if (c.element < 0) // the Ethernet panel's own DNS boxes, never shown in this product
            continue;
        ++boxes;
        // Within a row every box leads on to the next one.
        if (c.name.back() != '4') {
            EXPECT_TRUE(next_in_chain(c.name).has_value()) << c.name;
        }
    }
    EXPECT_EQ(boxes, 4 * 16);
    EXPECT_FALSE(is_octet_box("E_NTP_Poll_Time"));
    EXPECT_FALSE(is_octet_box("L_Ethernet_IP_Dot1"));
}

} // namespace
} // namespace kt

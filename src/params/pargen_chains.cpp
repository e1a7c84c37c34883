/*
 * Orders the octet boxes of the dotted-address rows into chains and gives the box after a given
 * one. The chains are built once, on first use, by expanding each row stem into its four numbered
 * boxes. is_octet_box asks the control catalogue for the control's kind.
 */
#include "params/pargen_chains.h"

#include "params/pargen_controls.h"

#include <array>
#include <string>
#include <vector>

namespace kt {

namespace {

// Each chain runs through the rows of one panel: the four boxes of each row in turn.
const std::vector<std::vector<std::string>>& chains() {
    // Each stem gives the boxes stem1 to stem4. The first chain runs E_Ethernet_IP1 to IP4, then
    // E_Ethernet_SM1 to SM4, then E_Ethernet_GAT1 to GAT4: twelve boxes, so E_Ethernet_IP4 is
    // followed by E_Ethernet_SM1.
    static const std::vector<std::vector<std::string>> all = [] {
        const std::vector<std::vector<const char*>> rows = {
            {"E_Ethernet_IP", "E_Ethernet_SM", "E_Ethernet_GAT"},
            {"E_EthConn_Pri_DNS_IP", "E_EthConn_Sec_DNS_IP"},
            {"E_WiFi2_IP1_IP", "E_WiFi2_IP1_SM", "E_WiFi2_IP1_GAT"},
            {"E_WiFi2_IP2_IP", "E_WiFi2_IP2_SM", "E_WiFi2_IP2_GAT"},
            {"E_WiFi2_DHCP_First_IP", "E_WiFi2_DHCP_SM"},
            {"E_ModbusTCPMaster_IP", "E_ModbusTCPMaster_SM", "E_ModbusTCPMaster_GAT"},
        };
        std::vector<std::vector<std::string>> out;
        for (const auto& chain_rows : rows) {
            std::vector<std::string> chain;
            for (const char* stem : chain_rows)
                for (int i = 1; i <= 4; ++i)
                    chain.push_back(stem + std::to_string(i));
            out.push_back(std::move(chain));
        }
        return out;
    }();
    return all;
}

} // namespace

bool is_octet_box(std::string_view name) {
    const ControlInfo* control = find_pargen_control(name);
    return control && control->kind == WidgetKind::OctetEdit;
}

// The loop stops one short of each chain's end, so the last box of a chain gets nothing, and so
// does a name that appears in no chain.
std::optional<std::string> next_in_chain(std::string_view name) {
    for (const auto& chain : chains())
        for (std::size_t i = 0; i + 1 < chain.size(); ++i)
            if (chain[i] == name)
                return chain[i + 1];
    return std::nullopt;
}

} // namespace kt

/*
 * Checks the held values against ranges, using the layout to decide which fields are in play. The
 * Checks table runs in order, each entry guarded by a condition on values and layout, and the GSM
 * settings length and the MQTT keep-alive follow it. Controllo_Dati stops at the first failure,
 * while validation_failures collects them all. gsm_settings_text builds the KEY=value text whose
 * length the GSM check measures, and validation_message turns a failure into its shown text.
 */
#include "params/pargen_validation.h"

#include "common/text.h"
#include "shell/comon.h"
#include "shell/text_table.h"

#include <string>

namespace kt {

namespace {

using Condition = bool (*)(const ParGenValues&, const Layout&);

// One check of the table: a condition, the fields it covers (one field, or the four boxes
// "<field>1" to "<field>4" with consecutive messages) and the accepted range.
struct Check {
    // The number reported in a failure. The numbers need not be consecutive: 7 has no entry.
    int number;
    Condition condition;
    const char* field;
    bool four_boxes;
    int min;
    int max;
    // Text index of the first box's message; box i (0 to 3) reports first_text + i.
    int first_text;
};

bool always(const ParGenValues&, const Layout&) {
    return true;
}
bool access_point(const ParGenValues& v, const Layout&) {
    // No selection (-1) counts as station mode, so the station checks 14 to 19 apply then.
    return shown_position(*find_pargen_element("WiFi_Type"), v["WiFi_Type"]) == 0;
}
// first_box is the set's first octet box. A hidden or disabled set, such as station mode with
// Wi-Fi DHCP on, is not checked.
bool station_set(const Layout& l, const char* first_box) {
    return l[first_box].visible && l[first_box].enabled;
}

// clang-format off
constexpr Check Checks[] = {
    {1, [](const ParGenValues& v, const Layout&) { return v["CB_EthConn_Enable_DNS"].checked; },
     "E_EthConn_Pri_DNS_IP", true, 0, 255, 5179},
    {2, [](const ParGenValues& v, const Layout&) { return v["CB_EthConn_Enable_DNS"].checked; },
     "E_EthConn_Sec_DNS_IP", true, 0, 255, 5183},
    {3, [](const ParGenValues&, const Layout& l) { return l["E_MQTT_Reproram_Value"].visible; },
     "E_MQTT_Reproram_Value", false, 0, 255, 4242},
    {4, always, "E_Ethernet_IP", true, 0, 255, 576},
    {5, always, "E_Ethernet_SM", true, 0, 255, 580},
    {6, [](const ParGenValues& v, const Layout&) { return v["CB_Ethernet_En_GAT"].checked; },
     "E_Ethernet_GAT", true, 0, 255, 584},
    // Check 7 (the Ethernet panel's own DNS boxes, texts 588-591) needs CB_Ethernet_En_DNS to be
    // shown, which never happens in this product; those boxes have no element either.
    {8, access_point, "E_WiFi2_IP1_IP", true, 0, 255, 5187},
    {9, access_point, "E_WiFi2_IP1_SM", true, 0, 255, 5191},
    {10, [](const ParGenValues& v, const Layout& l) { return access_point(v, l) && v["CB_WiFi2_IP1_En_GAT"].checked; },
     "E_WiFi2_IP1_GAT", true, 0, 255, 5195},
    {11, [](const ParGenValues& v, const Layout& l) { return access_point(v, l) && v["CB_WiFi2_En_DHCP"].checked; },
     "E_WiFi2_DHCP_First_IP", true, 0, 255, 5199},
    {12, [](const ParGenValues& v, const Layout& l) { return access_point(v, l) && v["CB_WiFi2_En_DHCP"].checked; },
     "E_WiFi2_DHCP_SM", true, 0, 255, 5203},
    {13, [](const ParGenValues& v, const Layout& l) { return access_point(v, l) && v["CB_WiFi2_En_DHCP"].checked; },
     "E_WiFi2_Lease_Time", false, 1, 99999999, 5207},
    {14, [](const ParGenValues& v, const Layout& l) { return !access_point(v, l) && station_set(l, "E_WiFi2_IP1_IP1"); },
     "E_WiFi2_IP1_IP", true, 0, 255, 5208},
    {15, [](const ParGenValues& v, const Layout& l) { return !access_point(v, l) && station_set(l, "E_WiFi2_IP1_IP1"); },
     "E_WiFi2_IP1_SM", true, 0, 255, 5212},
    {16, [](const ParGenValues& v, const Layout& l) {
         return !access_point(v, l) && station_set(l, "E_WiFi2_IP1_IP1") && v["CB_WiFi2_IP1_En_GAT"].checked; },
     "E_WiFi2_IP1_GAT", true, 0, 255, 5216},
    {17, [](const ParGenValues& v, const Layout& l) { return !access_point(v, l) && station_set(l, "E_WiFi2_IP2_IP1"); },
     "E_WiFi2_IP2_IP", true, 0, 255, 5220},
    {18, [](const ParGenValues& v, const Layout& l) { return !access_point(v, l) && station_set(l, "E_WiFi2_IP2_IP1"); },
     "E_WiFi2_IP2_SM", true, 0, 255, 5224},
    {19, [](const ParGenValues& v, const Layout& l) {
         return !access_point(v, l) && station_set(l, "E_WiFi2_IP2_IP1") && v["CB_WiFi2_IP2_En_GAT"].checked; },
     "E_WiFi2_IP2_GAT", true, 0, 255, 5228},
    {20, always, "E_NTP_Poll_Time", false, 0, 10000000, 618},
    {21, always, "E_ModbusTCPMaster_IP", true, 0, 255, 665},
    {22, always, "E_ModbusTCPMaster_SM", true, 0, 255, 669},
    {23, [](const ParGenValues& v, const Layout&) { return v["CB_ModbusTCPMaster_En_GAT"].checked; },
     "E_ModbusTCPMaster_GAT", true, 0, 255, 673},
    {24, always, "E_ModbusTCPMaster_TimeOut", false, 0, 100000, 677},
    {25, always, "E_ModbusTCPMaster_CyclicDelay", false, 0, 10000, 678},
};
// clang-format on

constexpr int Gsm_Length_Check = 26;
constexpr int Gsm_Length_Text = 4155;

// A whole number of seconds outside what the 16 bits of MQTT's keep-alive hold. Any other text
// is left alone, as before: the compile reads it as 0, no keep-alive.
bool keep_alive_out_of_range(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // The sign is stripped only for the digit test; the whole text, sign included, is parsed.
    // "70000" and "-5" are out of range, while "abc" and "" are left alone. A digit string that
    // parse_int32 gives no value for also counts as out of range.
    const std::optional<std::int32_t> n = parse_int32(text);
    return !n || *n < 0 || *n > 65535;
}

bool in_range(std::string_view text, int min, int max) {
    // A text that int_or cannot read gives -1, which fails every range in the table because each
    // min is 0 or 1.
    const int n = check_number(text);
    return n >= min && n <= max;
}

// The selected entry's text of an entry-text list, "" when nothing is selected.
std::string entry_text(const ParGenValues& v, std::string_view control) {
    const ParElement& e = *find_pargen_element(control);
    const int p = shown_position(e, v[control]);
    // Uses the entry's fixed text, not its text-table entry.
    return p < 0 ? std::string() : std::string(e.entries[p].fixed);
}

} // namespace

int check_number(std::string_view text) {
    return int_or(text, -1);
}

std::string gsm_settings_text(const ParGenValues& v) {
    std::string out;
    // Each line ends in CR LF, which counts as two units toward the GSM length limit.
    const auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += "\r\n";
    };
    const auto sim = [&](const char* suffix, const char* pin, const char* apn, const char* auth,
                         const char* user, const char* password) {
        const std::string s = suffix;
        line(("PIN" + s).c_str(), v[pin].text);
        line(("APN" + s).c_str(), v[apn].text);
        line(("AUTHTYPE" + s).c_str(), AuthType_Index(entry_text(v, auth)));
        line(("USERNAME" + s).c_str(), v[user].text);
        line(("PASSWORD" + s).c_str(), v[password].text);
    };
    sim("", "E_GSM_GPRS_PIN", "E_GSM_GPRS_APN", "CB_GSM_GPRS_AuthType", "E_GSM_GPRS_UserName",
        "E_GSM_GPRS_Password");
    // The second SIM's lines, with keys ending in "2", appear only when the second SIM is enabled,
    // so only then do they count toward the length.
    if (v["CB_GSM_GPRS_En_Second_SIM"].checked)
        sim("2", "E_GSM_GPRS_PIN2", "E_GSM_GPRS_APN2", "CB_GSM_GPRS_AuthType2", "E_GSM_GPRS_UserName2",
            "E_GSM_GPRS_Password2");
    return out;
}

namespace {

// The checks in order; with `all` off they stop at the first failure.
void collect_failures(const ParGenValues& values, const Layout& layout, bool all,
                      std::vector<ValidationFailure>& out) {
    for (const Check& check : Checks) {
        if (!check.condition(values, layout))
            continue;
        const int boxes = check.four_boxes ? 4 : 1;
        for (int i = 0; i < boxes; ++i) {
            // For example, check 4 failing on its third box reports the field "E_Ethernet_IP3"
            // with text 578.
            const std::string field = check.four_boxes ? check.field + std::to_string(i + 1) : check.field;
            if (in_range(values[field].text, check.min, check.max))
                continue;
            out.push_back(ValidationFailure{check.number, check.first_text + i, field});
            if (!all)
                return;
        }
    }
    // The device takes at most 512 characters of GSM settings, line breaks included.
    if (utf8_to_utf16(gsm_settings_text(values)).size() > Gsm_Settings_Max_Length) {
        out.push_back(ValidationFailure{Gsm_Length_Check, Gsm_Length_Text, "E_GSM_GPRS_APN"});
        if (!all)
            return;
    }
    // Reached only when no earlier failure returned early. Its failure has text index 0 and
    // carries its own message.
    if (keep_alive_out_of_range(values["E_MQTT_Keep_Alive"].text))
        out.push_back(ValidationFailure{Keep_Alive_Check, 0, "E_MQTT_Keep_Alive",
                                        "Error MQTT!! Keep Alive must be between 0 and 65535 seconds"});
}

} // namespace

std::string validation_message(const TextTable& texts, const ValidationFailure& failure) {
    // An index of 0 or below shows the failure's own text instead of a text-table entry.
    return failure.text_index > 0 ? texts.text(failure.text_index) : failure.text;
}

std::optional<ValidationFailure> Controllo_Dati(const ParGenValues& values, const Layout& layout) {
    std::vector<ValidationFailure> found;
    // Stops at the first failure, so found holds at most one entry here.
    collect_failures(values, layout, false, found);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<ValidationFailure> validation_failures(const ParGenValues& values, const Layout& layout) {
    std::vector<ValidationFailure> found;
    collect_failures(values, layout, true, found);
    return found;
}

} // namespace kt

/*
 * Models a project as its windows hold it, turns it into the document texts that compile reads,
 * and generates random valid projects for round trips through the image. TableProject keeps
 * parameter values and four row tables, and project() renders them with the windows' writers. set,
 * table_row and merged fill values and rows by element or attribute name, and the row builders
 * layer changed cells over fixed defaults. ProjectGenerator draws everything from one mt19937, so
 * within one standard library the same seed and the same call order give the same project.
 */
#pragma once

#include "image/readers.h"
#include "image_fixture.h"
#include "params/pargen_document.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Projects as their windows hold them (the parameter values and the rows of the four tables,
// document values at logical columns), turned into documents by the windows' own writers; and
// a generator of random projects that pass the windows' checks, for the round trip through
// the image.
namespace kt::test {

// With has_parameters false, project() leaves Project::pargen at its default, which gives a
// project without a parameter document.
struct TableProject {
    bool has_parameters = true;
    ParGenValues parameters = new_document_values();
    std::vector<Row> publish;
    std::vector<Row> subscribe;
    bool allow_cr_lf = false;
    std::vector<Row> read;
    std::vector<Row> write;
    std::vector<std::pair<std::string, std::string>> certificates; ///< file name, bytes

    // Publish and subscribe rows go into one topic document together with allow_cr_lf, and read
    // and write rows into one access document. Certificate pairs are copied unchanged.
    Project project() const {
        Project p;
        if (has_parameters)
            p.pargen = document_text(parameters);
        p.topics = topic_document_text(publish, subscribe, allow_cr_lf);
        p.access = access_document_text(read, write);
        p.certificates = certificates;
        return p;
    }
    // A project counts as asynchronous when a parameter document exists and Working_Mode's list
    // position is not 0; the generator uses "1" for that case.
    bool asynchronous() const { return has_parameters && parameters["Working_Mode"].position != 0; }
};

/// Sets parameters by element name: an index list by position, a flag by "1", else the text.
inline void set(ParGenValues& v, const std::vector<std::pair<const char*, std::string>>& values) {
    // Each name must be a known element, because the result of find_pargen_element is dereferenced
    // without a check. std::stoi throws when a position text is not a number.
    for (const auto& [element, text] : values) {
        const ParElement& e = *find_pargen_element(element);
        if (e.kind == ParKind::Index || e.kind == ParKind::EntryText)
            v[element].position = std::stoi(text);
        else if (e.kind == ParKind::FlagA || e.kind == ParKind::FlagB)
            v[element].checked = text == "1";
        else
            v[element].text = text;
    }
}

/// A row of a table with the given attributes, every other stored column empty.
inline Row table_row(const TableDesc& table, const std::vector<std::pair<const char*, std::string>>& cells) {
    // Every column gets an empty cell, placed by each column's index.
    Row row(table.columns.size());
    // An attribute fills every stored column that carries it. One that matches no stored column
    // throws, so a misspelt attribute fails at once instead of being dropped.
    for (const auto& [attribute, text] : cells) {
        bool found = false;
        for (const Column& c : table.columns)
            if (c.stored() && std::string_view(c.attribute) == attribute) {
                row[static_cast<std::size_t>(c.index)] = text;
                found = true;
            }
        if (!found)
            throw std::invalid_argument(std::string("no column ") + attribute);
    }
    return row;
}

using Cells = std::vector<std::pair<const char*, std::string>>;

/// `base` with the cells of `more` replaced, or added where `base` lacks them.
inline Cells merged(Cells base, const Cells& more) {
    // The order of base is kept and new attributes are appended. If base holds a name twice, only
    // the first entry is replaced.
    for (const auto& [attribute, text] : more) {
        const auto it = std::find_if(base.begin(), base.end(), [a = attribute](const auto& c) {
            return std::string_view(c.first) == a;
        });
        if (it != base.end())
            it->second = text;
        else
            base.emplace_back(attribute, text);
    }
    return base;
}

// Rows of the four tables as a window would save them, with some cells changed.
inline Row publish_row(const std::string& topic, const Cells& more = {}) {
    // The topic and the mnemonic come from the argument, and the other defaults are fixed; more
    // overrides any of them.
    return table_row(Publish_Table, merged({{"Topic", topic},
                                            {"Retained", "N"},
                                            {"QoS", "0"},
                                            {"Template", "$VALUE$"},
                                            {"Mnemonic", topic + " m"}},
                                           more));
}
inline Row async_publish(const std::string& topic, const Cells& more = {}) {
    // The data columns and triggers are merged with more first and then passed to publish_row as
    // its more. As a result, the caller's cells can also override publish_row's own defaults, such
    // as QoS.
    return publish_row(topic, merged({{"DataType", "Int"},
                                      {"Dimension", "2"},
                                      {"Position", "0"},
                                      {"OnChange", "N"},
                                      {"OnCMD", "N"},
                                      {"OnTimer", "N"}},
                                     more));
}
inline Row subscribe_row(const std::string& topic, const Cells& more = {}) {
    return table_row(Subscribe_Table, merged({{"Topic", topic}, {"QoS", "1"}, {"Mnemonic", "s"}}, more));
}
inline Row read_row(const std::string& ip, const Cells& more = {}) {
    return table_row(Read_Table, merged({{"Enable", "Y"},
                                         {"IP_Address", ip},
                                         {"Port", "502"},
                                         {"Slave_ID", "1"},
                                         {"Type", "Holding Register"},
                                         {"Address", "100"},
                                         {"NPoint", "2"},
                                         {"PollTime", "1000"},
                                         {"MaxError", "3"},
                                         {"Swap", "N"},
                                         {"SwapWord", "N"},
                                         {"Index_Topic", "0"},
                                         {"Mnemonic", "rule"}},
                                        more));
}
inline Row write_row(const std::string& ip, const Cells& more = {}) {
    return table_row(Write_Table, merged({{"Enable", "Y"},
                                          {"IP_Address", ip},
                                          {"Port", "502"},
                                          {"Slave_ID", "2"},
                                          {"Type", "Coil Status"},
                                          {"Address", "7"},
                                          {"NPoint", "1"},
                                          {"PollTime", "0"},
                                          {"OnChange", "N"},
                                          {"OnCMD", "N"},
                                          {"MaxError", "0"},
                                          {"Position", "0"},
                                          {"Bit", "0"},
                                          {"Swap", "N"},
                                          {"SwapWord", "N"},
                                          {"Mnemonic", "w"}},
                                         more));
}

/// Random projects that pass the windows' checks and compile: every value within what the
/// windows allow, texts from a mix of ASCII, Latin-1 and other characters (byte texts only
/// up to U+00FF, which the image keeps exactly).
class ProjectGenerator {
public:
    // The seed is the only source of randomness.
    explicit ProjectGenerator(std::uint32_t seed) : rng_(seed) {}

    // The order is fixed because every step draws from rng_. async is drawn first and shared by
    // parameters, topics and access. certificates runs last because it overwrites the certificate
    // parameters' texts.
    TableProject next() {
        TableProject p;
        p.has_parameters = true;
        const bool async = chance(2);
        parameters(p.parameters, async);
        topics(p, async);
        access(p, async);
        certificates(p);
        return p;
    }

private:
    // Both ends are included: between(0, 2) yields 0, 1 or 2.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // True with probability 1/one_in.
    bool chance(int one_in) { return between(1, one_in) == 1; }
    std::string num(int lo, int hi) { return std::to_string(between(lo, hi)); }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        // items must not be empty, since an empty vector would ask for the range 0 to -1.
        return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }

    // Characters a window's edit box takes; `bytes_only`: up to U+00FF.
    std::string text(int min_length, int max_length, bool bytes_only) {
        static const std::vector<std::string> wide = {"a",
                                                      "Z",
                                                      "0",
                                                      "9",
                                                      " ",
                                                      "-",
                                                      "/",
                                                      ".",
                                                      "_",
                                                      "\"",
                                                      "&",
                                                      "<",
                                                      ">",
                                                      "'",
                                                      "=",
                                                      "\t",
                                                      "\xC3\xA9",
                                                      "\xC3\xBF",
                                                      "\xC2\xA0",
                                                      "\xE2\x82\xAC",
                                                      "\xE6\x97\xA5",
                                                      "\xF0\x9F\x99\x82"};
        static const std::vector<std::string> narrow = {"a", "Z", "0", "9",        " ",        "-",
                                                        "/", ".", "_", "\"",       "&",        "<",
                                                        ">", "'", "=", "\xC3\xA9", "\xC3\xBF", "\xC2\xA0"};
        std::string out;
        // The length counts picked characters, not bytes. Each pick adds one character of one to
        // four UTF-8 bytes, so text(0, 31, true) holds at most 31 characters.
        const int n = between(min_length, max_length);
        for (int i = 0; i < n; ++i)
            out += pick(bytes_only ? narrow : wide);
        return out;
    }
    // A topic or address: not blank, no control character (a topic cannot hold one).
    std::string name(const char* prefix) {
        // Removing tabs can leave the text empty, but the prefix and the "/number" suffix keep the
        // name non-blank.
        std::string t = text(1, 12, false);
        std::erase(t, '\t');
        return prefix + t + "/" + num(0, 99999);
    }

    void octets(ParGenValues& v, const char* prefix, int first_min = 0, int first_max = 255) {
        // Writes prefix1 to prefix4 as decimal texts; only the first octet uses the given range.
        v[std::string(prefix) + "1"].text = num(first_min, first_max);
        for (char k = '2'; k <= '4'; ++k)
            v[std::string(prefix) + k].text = num(0, 255);
    }

    void parameters(ParGenValues& v, bool async) {
        set(v, {{"Select_Device", num(0, 2)}, {"Working_Mode", async ? "1" : "0"}});
        v["Eth_Conn_Device_Name"].text = text(0, 31, true);
        v["Eth_Conn_DHCP_Cable"].checked = chance(2);
        v["Eth_Conn_DHCP_WiFi"].checked = chance(2);
        v["Eth_Conn_Enable_DNS"].checked = chance(2);
        // Two servers of 0.0.0.0 give the image of DNS off; the first octet keeps them apart.
        octets(v, "Eth_Conn_Primary_DNS", 1);
        octets(v, "Eth_Conn_Secondary_DNS");
        for (const char* prefix : {"Ethernet", "WiFi", "WiFi_IP2", "Modbus_TCP_Master"}) {
            // Element names are prefix_IP1 and so on, for example WiFi_IP2_GAT1 or
            // Modbus_TCP_Master_SM4.
            const std::string p = std::string(prefix) == "WiFi_IP2" ? "WiFi_IP2_" : std::string(prefix) + "_";
            octets(v, (p + "IP").c_str());
            octets(v, (p + "SM").c_str());
            // A gateway of 255.255.255.255 is the image of no gateway; the first octet avoids it.
            octets(v, (p + "GAT").c_str(), 0, 254);
        }
        v["Ethernet_EN_GAT"].checked = chance(2);
        v["Modbus_TCP_Master_EN_GAT"].checked = chance(2);
        v["WiFi_EN_Gateway"].checked = chance(2);
        v["WiFi_IP2_EN_Gateway"].checked = chance(2);
        set(v, {{"WiFi_Type", num(0, 1)},
                {"WiFi_Secure_Type", num(0, 3)},
                {"WiFi_Max_Client", num(0, 9)},
                {"WiFi_Channel", num(0, 11)}});
        v["WiFi_SSID"].text = text(0, 31, true);
        v["WiFi_PWD"].text = text(0, 63, true);
        v["WiFi_EN_DHCP"].checked = chance(2);
        octets(v, "WiFi_DHCP_First_IP");
        octets(v, "WiFi_DHCP_SM");
        v["WiFi_Lease_Time"].text = num(1, 99999999);

        // Each of these texts is empty one time in four, and otherwise holds 1 to 40 characters
        // from the wide set.
        for (const char* t : {"MQTT_Server_URL", "MQTT_Client_ID", "MQTT_Will_Topic_Name",
                              "MQTT_Will_Message", "MQTT_Connection_Topic_Name", "MQTT_Connection_Message",
                              "MQTT_Username", "MQTT_Password", "MQTT_Topic_DALI_Answer",
                              "MQTT_Reprogram_Topic", "TLS_Client_Auth_Key_Password", "NTP_Server_URL"})
            v[t].text = chance(4) ? "" : text(1, 40, false);
        for (const char* f :
             {"MQTT_Clean_Session", "MQTT_WillFlag", "MQTT_Will_Retained", "MQTT_PublishTopicConnection",
              "MQTT_Connection_Retained", "MQTT_Enable_Single_Subscribe", "MQTT_Enable_Reprogram",
              "TLS_Enable", "TLS_En_Server_Auth", "TLS_En_Client_Auth"})
            v[f].checked = chance(2);
        v["MQTT_Server_Port"].text = num(1, 65535);
        v["MQTT_Keep_Alive"].text = chance(4) ? "" : num(1, 65535);
        // Will QoS is a list position, so it is set directly rather than through set.
        v["MQTT_Will_QoS"].position = between(0, 2);
        v["MQTT_ASync_Send_Time"].text = num(0, 100000);
        v["MQTT_Reprogram_Value"].text = num(0, 255);
        v["NTP_Poll_Time"].text = num(0, 10000000);
        v["Modbus_TCP_Master_TimeOut"].text = num(0, 100000);
        v["Modbus_TCP_Master_Cyclic"].text = num(0, 10000);

        // GSM settings stay within the 512 characters the check allows.
        v["GSM_GPRS_PIN"].text = num(0, 99999999);
        v["GSM_GPRS_APN"].text = text(0, 60, true);
        v["GSM_GPRS_USERNAME"].text = text(0, 32, true);
        v["GSM_GPRS_PASSWORD"].text = text(0, 32, true);
        v["GSM_GPRS_PIN_2"].text = chance(3) ? "" : num(0, 9999);
        v["GSM_GPRS_APN_2"].text = text(0, 60, true);
        v["GSM_GPRS_USERNAME_2"].text = text(0, 32, true);
        v["GSM_GPRS_PASSWORD_2"].text = text(0, 32, true);
        set(v, {{"GSM_GPRS_AUTHTYPE", num(0, 3)},
                {"GSM_GPRS_AUTHTYPE_2", num(0, 3)},
                {"GSM_GPRS_MAIN_SIM", num(0, 1)}});
        v["GSM_GPRS_ENABLE_SECOND_SIM"].checked = chance(2);
    }

    // A template with its keywords closed; line breaks only where they are allowed.
    std::string template_text(bool line_breaks) {
        static const std::vector<std::string> parts = {"$VALUE$", "{\"v\":", "}",       "$TIME$",
                                                       " ",       "x",       "\xC3\xA9"};
        std::string t;
        // Zero to four parts, each followed by CR LF one time in four when line_breaks is set.
        // Breaks come only between whole parts, so no keyword is split.
        const int n = between(0, 4);
        for (int i = 0; i < n; ++i) {
            t += pick(parts);
            if (line_breaks && chance(4))
                t += "\r\n";
        }
        return t;
    }
    std::string dimension(const std::string& type) {
        // Int takes 1, 2, 4 or 8, Float takes 4 or 8, and any other type takes 1 to 200.
        if (type == "Int")
            return pick(std::vector<std::string>{"1", "2", "4", "8"});
        if (type == "Float")
            return pick(std::vector<std::string>{"4", "8"});
        return num(1, 200);
    }

    void topics(TableProject& p, bool async) {
        // Drawn before the rows because publish templates get line breaks only when it is set.
        p.allow_cr_lf = chance(2);
        // Zero to twelve publish rows.
        const int publish = between(0, 12);
        for (int i = 0; i < publish; ++i) {
            const std::string type =
                pick(std::vector<std::string>(std::begin(DataType_Items), std::end(DataType_Items)));
            const bool timer = chance(2);
            // In the synchronous mode the data columns and triggers are hidden: empty, or left
            // from a time in the other mode.
            const bool hidden_empty = !async && chance(2);
            // Time is filled whenever OnTimer is Y, and half the time otherwise. chance(2) is
            // drawn only when timer is false, which shifts the later draws.
            p.publish.push_back(
                table_row(Publish_Table, {{"Topic", name("pub")},
                                          {"Retained", chance(2) ? "Y" : "N"},
                                          {"QoS", num(0, 2)},
                                          {"DataType", hidden_empty ? "" : type},
                                          {"Dimension", hidden_empty ? "" : dimension(type)},
                                          {"Position", hidden_empty ? "" : num(0, 1439)},
                                          {"FormatHex", chance(2) ? "N" : ""},
                                          {"Template", template_text(p.allow_cr_lf)},
                                          {"OnChange", hidden_empty ? ""
                                                       : chance(2)  ? "Y"
                                                                    : "N"},
                                          {"OnCMD", hidden_empty ? ""
                                                    : chance(2)  ? "Y"
                                                                 : "N"},
                                          {"OnTimer", hidden_empty ? ""
                                                      : timer      ? "Y"
                                                                   : "N"},
                                          {"Time", timer || chance(2) ? num(1, 999999999) : ""},
                                          {"Mnemonic", text(0, 20, false)}}));
        }
        // The synchronous mode's window holds one subscribe row.
        const int subscribe = async ? between(0, 8) : between(0, 1);
        for (int i = 0; i < subscribe; ++i) {
            const std::string type =
                pick(std::vector<std::string>(std::begin(DataType_Items), std::end(DataType_Items)));
            // Subscribe templates are drawn with line breaks allowed, whatever allow_cr_lf holds.
            std::string templ = template_text(true);
            if (async && chance(3))
                templ += "@I" + num(0, 400) + "." + num(1, 32) + "@";
            p.subscribe.push_back(table_row(Subscribe_Table, {{"Topic", name("sub")},
                                                              {"QoS", num(0, 2)},
                                                              {"DataType", async ? type : ""},
                                                              {"Dimension", async ? dimension(type) : ""},
                                                              {"Position", async ? num(0, 1439) : ""},
                                                              {"Template", async ? templ : ""},
                                                              {"Mnemonic", text(0, 20, false)}}));
        }
    }

    // The first octet runs from 1 to 223, and the other three from 0 to 255.
    std::string address() { return num(1, 223) + "." + num(0, 255) + "." + num(0, 255) + "." + num(0, 255); }

    void access(TableProject& p, bool async) {
        const int reads = between(0, 10);
        for (int i = 0; i < reads; ++i) {
            const std::string type =
                pick(std::vector<std::string>(std::begin(Read_Type_Items), std::end(Read_Type_Items)));
            const bool status = type == "Coil Status" || type == "Input Status";
            // Status types take up to 2000 points, and register types up to 125.
            const int points = between(1, status ? 2000 : 125);
            const int bit = between(0, 7);
            // last is the byte offset of the final point from Position. Bits pack eight to a byte
            // starting at bit, and registers take two bytes each: 2000 coils from bit 7 give (2000
            // + 6) / 8 = 250, while 125 registers give 249.
            const int last = status ? (points + bit - 1) / 8 : 2 * points - 1;
            // The synchronous mode needs a topic for every enabled rule.
            const bool enabled = (async || !p.publish.empty()) && !chance(4);
            // The topic stays "-1" unless an index is drawn: always in the synchronous mode when
            // publish rows exist, and one time in three in the asynchronous mode.
            std::string topic = "-1";
            if (!async && !p.publish.empty())
                topic = std::to_string(between(0, static_cast<int>(p.publish.size()) - 1));
            else if (async && !p.publish.empty() && chance(3))
                topic = std::to_string(between(0, static_cast<int>(p.publish.size()) - 1));
            // Position runs from 0 to 1499 - last, so the final byte is at 1499 at most. Position
            // and Bit are blank in the synchronous mode, where PollTime starts at 1000.
            p.read.push_back(
                table_row(Read_Table, {{"Enable", enabled ? "Y" : "N"},
                                       {"IP_Address", address()},
                                       {"Port", num(0, 65535)},
                                       {"Slave_ID", num(1, 247)},
                                       {"Type", type},
                                       {"Address", num(0, 65536 - points)}, // the last point at 65535 at most
                                       {"NPoint", std::to_string(points)},
                                       {"PollTime", async ? num(1, 100000000) : num(1000, 100000000)},
                                       {"MaxError", num(0, 100000000)},
                                       {"Position", async ? num(0, 1499 - last) : ""},
                                       {"Bit", async ? std::to_string(bit) : ""},
                                       {"Swap", chance(2) ? "Y" : "N"},
                                       {"SwapWord", chance(2) ? "Y" : "N"},
                                       {"Index_Topic", topic},
                                       {"Mnemonic", text(0, 20, false)}}));
        }
        // Write rules are saved in every mode and checked whatever the mode.
        const int writes = between(0, 6);
        for (int i = 0; i < writes; ++i) {
            const bool coil = chance(2);
            // Coils take up to 1968 points, and holding registers up to 123.
            const int points = between(1, coil ? 1968 : 123);
            const int bit = between(0, 7);
            // Uses the same rule for last as the read rows: 123 registers give 245, so Position
            // runs up to 1254.
            const int last = coil ? (points + bit - 1) / 8 : 2 * points - 1;
            p.write.push_back(table_row(
                Write_Table, {{"Enable", chance(4) ? "N" : "Y"},
                              {"IP_Address", address()},
                              {"Port", num(0, 65535)},
                              {"Slave_ID", num(1, 247)},
                              {"Type", coil ? "Coil Status" : "Holding Register"},
                              {"Address", num(0, 65536 - points)}, // the last point at 65535 at most
                              {"NPoint", std::to_string(points)},
                              {"PollTime", num(0, 100000000)},
                              {"OnChange", chance(2) ? "Y" : "N"},
                              {"OnCMD", chance(2) ? "Y" : "N"},
                              {"MaxError", num(0, 100000000)},
                              {"Position", num(0, 1499 - last)},
                              {"Bit", std::to_string(bit)},
                              {"Swap", chance(2) ? "Y" : "N"},
                              {"SwapWord", chance(2) ? "Y" : "N"},
                              {"Mnemonic", text(0, 20, false)}}));
        }
    }

    // Each certificate parameter empty, a file of the Certificates folder (LF or CR LF lines,
    // with or without a last line break, sometimes the file of another parameter) or the name
    // of a file that is not there.
    void certificates(TableProject& p) {
        // Names of the files created so far, so that a later parameter can point at the same file.
        std::vector<std::string> files;
        for (const char* element : Certificate_Elements) {
            std::string& parameter = p.parameters[element].text;
            // 0 clears the parameter, and 1 names a file that is not in the project. 2 and 3 share
            // the default branch, so half the parameters lead to a real file.
            switch (between(0, 3)) {
            case 0:
                parameter.clear();
                break;
            case 1:
                parameter = "missing-" + num(0, 99) + ".pem";
                break;
            default:
                // A file is reused only once one exists, and then one time in three.
                if (!files.empty() && chance(3)) {
                    parameter = pick(files);
                    break;
                }
                // The name takes the count of files so far, which keeps each created name unique.
                parameter = "file" + std::to_string(files.size()) + ".pem";
                files.push_back(parameter);
                const std::string eol = chance(2) ? "\n" : "\r\n";
                std::string body = "-----BEGIN CERTIFICATE-----" + eol;
                // One to six lines between the markers, each 1 to 64 characters from the wide set,
                // all ending in the chosen line break.
                for (int line = between(1, 6); line > 0; --line)
                    body += text(1, 64, false) + eol;
                body += "-----END CERTIFICATE-----";
                // Half the files end without a final line break.
                if (chance(2))
                    body += eol;
                p.certificates.emplace_back(parameter, body);
            }
        }
    }

    // Declared after the methods, but set in the constructor's initializer list before any draw.
    std::mt19937 rng_;
};

} // namespace kt::test

/*
 * Fills the device parameter record and the MQTT configuration in ImageState from the general
 * parameters document. Read_ParGen wraps the root in Doc, where each element is read on its own
 * and falls back to a default. It then runs the section readers in a fixed order: mode,
 * connection, Modbus master, GSM text, MQTT, Ethernet, Wi-Fi, and last the certificates. Groups of
 * four address elements are described by Octets records that give a prefix, defaults and a byte
 * offset in the record. Texts enter the record through Put_Byte_Text, and certificate names become
 * file contents through Read_Certificate.
 */
#include "common/files.h"
#include "common/text.h"
#include "common/xml.h"
#include "image/le_bytes.h"
#include "image/readers.h"
#include "shell/comon.h"

#include <algorithm>
#include <array>
#include <string>

namespace kt {

namespace fs = std::filesystem;

namespace {

// Each value is read on its own: a missing or unreadable element gives its default.
struct Doc {
    pugi::xml_node root;

    std::string text(const char* name) const { return child_text(root, name).value_or(std::string()); }

    std::int32_t integer(const char* name, std::int32_t fallback) const {
        const std::optional<std::string> t = child_text(root, name);
        // A text that int_or cannot parse gives the fallback as well; flag is true only when
        // child_text yields exactly "1".
        return t ? int_or(*t, fallback) : fallback;
    }

    bool flag(const char* name) const { return child_text(root, name) == "1"; }

    std::int32_t integer(const std::string& name, std::int32_t fallback) const {
        return integer(name.c_str(), fallback);
    }
};

std::uint8_t low8(std::int32_t v) {
    // Keeps the low byte: 300 stores 44, and -1 stores 255.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

// Four elements named prefix1 to prefix4, one byte each.
struct Octets {
    const char* prefix;
    std::array<std::int32_t, 4> defaults;
    std::size_t offset;
};

// The element names are the prefix plus 1 to 4, and the first part goes at the lowest offset.
// Example: Ethernet_IP1 to Ethernet_IP4 with their defaults put 192, 168, 0, 10 at 0x184 to 0x187.
void put_octets(TParam_Device& record, const Doc& doc, const Octets& o) {
    for (std::size_t k = 0; k < 4; ++k)
        record[o.offset + k] = low8(doc.integer(std::string(o.prefix) + char('1' + k), o.defaults[k]));
}

// The access point's DHCP values are one 32-bit sum, so a part above 255 carries over.
std::uint32_t octet_sum(const Doc& doc, const Octets& o) {
    // Part k is shifted by 8k before adding. Parts 192, 168, 256, 200 give 0xC901A8C0: the 256
    // adds 1 to the fourth part's byte.
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < 4; ++k)
        sum += static_cast<std::uint32_t>(doc.integer(std::string(o.prefix) + char('1' + k), o.defaults[k]))
               << (8 * k);
    return sum;
}

void fill(TParam_Device& record, std::size_t at, std::size_t count, std::uint8_t value) {
    for (std::size_t i = 0; i < count; ++i)
        record[at + i] = value;
}

// A gateway address group followed by the flag that says it is used; FF FF FF FF means none.
void put_gateway(TParam_Device& record, const Doc& doc, const Octets& gateway, const char* enable) {
    // The address is written even when the flag is off, and is then overwritten with FF bytes.
    put_octets(record, doc, gateway);
    if (!doc.flag(enable))
        fill(record, gateway.offset, 4, 0xFF);
}

// Defaults apply per element, so one group can mix parts from the document and parts from the
// defaults.
constexpr Octets dns_primary{"Eth_Conn_Primary_DNS", {8, 8, 8, 8}, 0x58C};
constexpr Octets dns_secondary{"Eth_Conn_Secondary_DNS", {8, 8, 4, 4}, 0x53C};
constexpr Octets master_ip{"Modbus_TCP_Master_IP", {192, 168, 0, 5}, 0x028};
constexpr Octets master_mask{"Modbus_TCP_Master_SM", {255, 255, 255, 0}, 0x02C};
constexpr Octets master_gateway{"Modbus_TCP_Master_GAT", {192, 168, 0, 1}, 0x030};
constexpr Octets ethernet_ip{"Ethernet_IP", {192, 168, 0, 10}, 0x184};
constexpr Octets ethernet_mask{"Ethernet_SM", {255, 255, 255, 0}, 0x188};
constexpr Octets ethernet_gateway{"Ethernet_GAT", {192, 168, 0, 1}, 0x18C};
constexpr Octets wifi_ip{"WiFi_IP", {192, 168, 0, 100}, 0x4FC};
constexpr Octets wifi_mask{"WiFi_SM", {255, 255, 255, 0}, 0x500};
constexpr Octets wifi_gateway{"WiFi_GAT", {192, 168, 0, 1}, 0x504};
constexpr Octets wifi2_ip{"WiFi_IP2_IP", {192, 168, 0, 110}, 0x508};
constexpr Octets wifi2_mask{"WiFi_IP2_SM", {255, 255, 255, 0}, 0x50C};
constexpr Octets wifi2_gateway{"WiFi_IP2_GAT", {192, 168, 0, 1}, 0x510};
constexpr Octets dhcp_first{"WiFi_DHCP_First_IP", {192, 168, 0, 200}, 0x4EC};
constexpr Octets dhcp_mask{"WiFi_DHCP_SM", {255, 255, 255, 0}, 0x4F0};

constexpr std::size_t WiFi_Type = 0x4F9;

void read_connection(TParam_Device& record, const Doc& doc) {
    Put_Byte_Text(record, 0x514, doc.text("Eth_Conn_Device_Name"), 31);
    // Bit 1 means cable and bit 2 means Wi-Fi, so both give 3, stored as 16 bits at 0x4E8. Without
    // the DNS flag, the bytes at 0x58C and 0x53C keep whatever the record held.
    std::uint32_t dhcp = 0;
    if (doc.flag("Eth_Conn_DHCP_Cable"))
        dhcp |= 1;
    if (doc.flag("Eth_Conn_DHCP_WiFi"))
        dhcp |= 2;
    le::put_u16(record, 0x4E8, dhcp);
    if (doc.flag("Eth_Conn_Enable_DNS")) {
        put_octets(record, doc, dns_primary);
        put_octets(record, doc, dns_secondary);
    }
}

void read_modbus_master(TParam_Device& record, const Doc& doc) {
    put_octets(record, doc, master_ip);
    put_octets(record, doc, master_mask);
    put_gateway(record, doc, master_gateway, "Modbus_TCP_Master_EN_GAT");
    // The timeout falls back to 1000 and the cycle to 100 when their elements are missing or
    // unparsable.
    le::put_i32(record, 0x020, doc.integer("Modbus_TCP_Master_TimeOut", 1000));
    le::put_i32(record, 0x024, doc.integer("Modbus_TCP_Master_Cyclic", 100));
}

// The GSM settings as the device reads them: KEY=value lines ended by CR LF, then a zero.
std::string gsm_text(const Doc& doc) {
    std::string t;
    auto line = [&t](const char* key, const std::string& value) {
        t += key;
        t += value;
        t += "\r\n";
    };
    line("PIN=", doc.text("GSM_GPRS_PIN"));
    line("APN=", doc.text("GSM_GPRS_APN"));
    line("AUTHTYPE=", AuthType_Index(doc.text("GSM_GPRS_AUTHTYPE")));
    line("USERNAME=", doc.text("GSM_GPRS_USERNAME"));
    line("PASSWORD=", doc.text("GSM_GPRS_PASSWORD"));
    // The second SIM's lines appear only with that flag. SIM= is "2" only for the exact text "SIM
    // 2", and a missing element gives "1".
    if (doc.flag("GSM_GPRS_ENABLE_SECOND_SIM")) {
        line("PIN2=", doc.text("GSM_GPRS_PIN_2"));
        line("APN2=", doc.text("GSM_GPRS_APN_2"));
        line("AUTHTYPE2=", AuthType_Index(doc.text("GSM_GPRS_AUTHTYPE_2")));
        line("USERNAME2=", doc.text("GSM_GPRS_USERNAME_2"));
        line("PASSWORD2=", doc.text("GSM_GPRS_PASSWORD_2"));
        line("SIM=", child_text(doc.root, "GSM_GPRS_MAIN_SIM") == "SIM 2" ? "2" : "1");
    }
    t += '\0';
    return t;
}

// Pairs an element name with a function returning the TMQTT string to fill, so read_mqtt and the
// certificate loop can assign through one table.
struct TextField {
    const char* element;
    std::string& (*field)(TMQTT&);
};

constexpr TextField mqtt_texts[] = {
    {"MQTT_Server_URL", [](TMQTT& c) -> std::string& { return c.Server_Address; }},
    {"MQTT_Client_ID", [](TMQTT& c) -> std::string& { return c.Connect_Data.ClientID.CString; }},
    {"MQTT_Will_Topic_Name", [](TMQTT& c) -> std::string& { return c.Connect_Data.Will.TopicName.CString; }},
    {"MQTT_Will_Message", [](TMQTT& c) -> std::string& { return c.Connect_Data.Will.WillMessage.CString; }},
    {"MQTT_Connection_Topic_Name", [](TMQTT& c) -> std::string& { return c.onconnect.topicName.CString; }},
    {"MQTT_Connection_Message", [](TMQTT& c) -> std::string& { return c.onconnect.conn_message.CString; }},
    {"MQTT_Username", [](TMQTT& c) -> std::string& { return c.Connect_Data.Username.CString; }},
    {"MQTT_Password", [](TMQTT& c) -> std::string& { return c.Connect_Data.Password.CString; }},
    {"TLS_Client_Auth_Key_Password", [](TMQTT& c) -> std::string& { return c.TLS_Client_Key_Pass; }},
    {"NTP_Server_URL", [](TMQTT& c) -> std::string& { return c.NTP_Server_Address; }},
};

// Numbers of the MQTT configuration; each field keeps the low bits its width holds.
struct IntField {
    const char* element;
    std::int32_t fallback;
    void (*store)(TMQTT&, std::int32_t);
};

template <class T>
T low(std::int32_t v) {
    // Same truncation as elsewhere: a port of 70000 stores 4464, and -1 stores 0xFFFF.
    return static_cast<T>(static_cast<std::uint32_t>(v));
}

constexpr IntField mqtt_numbers[] = {
    {"MQTT_Server_Port", 1883, [](TMQTT& c, std::int32_t v) { c.Server_Port = low<std::uint16_t>(v); }},
    {"MQTT_Keep_Alive", 0,
     [](TMQTT& c, std::int32_t v) { c.Connect_Data.KeepAliveInterval = low<std::uint16_t>(v); }},
    {"MQTT_Clean_Session", 0,
     [](TMQTT& c, std::int32_t v) { c.Connect_Data.CleanSession = low<std::uint8_t>(v); }},
    {"MQTT_WillFlag", 0, [](TMQTT& c, std::int32_t v) { c.Connect_Data.WillFlag = low<std::uint8_t>(v); }},
    {"MQTT_Will_Retained", 0,
     [](TMQTT& c, std::int32_t v) { c.Connect_Data.Will.Retained = low<std::uint8_t>(v); }},
    {"MQTT_Will_QoS", 0, [](TMQTT& c, std::int32_t v) { c.Connect_Data.Will.QoS = low<std::uint8_t>(v); }},
    {"MQTT_PublishTopicConnection", 0,
     [](TMQTT& c, std::int32_t v) { c.onconnectFlag = low<std::uint8_t>(v); }},
    {"MQTT_Connection_Retained", 0,
     [](TMQTT& c, std::int32_t v) {
         // The connection message's QoS is forced to 0, whatever the document holds.
         c.onconnect.reteined = low<std::uint8_t>(v);
         c.onconnect.qos = 0;
     }},
    {"MQTT_ASync_Send_Time", 10, [](TMQTT& c, std::int32_t v) { c.Time_Poll = low<std::uint32_t>(v); }},
    {"TLS_Enable", 0, [](TMQTT& c, std::int32_t v) { c.TLS_Flag = low<std::uint32_t>(v); }},
    {"TLS_En_Server_Auth", 0,
     [](TMQTT& c, std::int32_t v) { c.TLS_Server_Authentication = low<std::uint32_t>(v); }},
    {"TLS_En_Client_Auth", 0,
     [](TMQTT& c, std::int32_t v) { c.TLS_Client_Authentication = low<std::uint32_t>(v); }},
    {"NTP_Poll_Time", 1000, [](TMQTT& c, std::int32_t v) { c.NTP_Server_Poll = low<std::uint32_t>(v); }},
};

constexpr TextField certificates[] = {
    {Certificate_Elements[0], [](TMQTT& c) -> std::string& { return c.TLS_Server_Cert; }},
    {Certificate_Elements[1], [](TMQTT& c) -> std::string& { return c.TLS_CA_Cert; }},
    {Certificate_Elements[2], [](TMQTT& c) -> std::string& { return c.TLS_Client_Cert; }},
    {Certificate_Elements[3], [](TMQTT& c) -> std::string& { return c.TLS_Client_Key; }},
};
// Keeps each certificate element paired with a field.
static_assert(std::size(certificates) == std::size(Certificate_Elements));

void read_mqtt(TMQTT& conf, const Doc& doc) {
    for (const TextField& f : mqtt_texts)
        f.field(conf) = doc.text(f.element);
    for (const IntField& f : mqtt_numbers)
        f.store(conf, doc.integer(f.element, f.fallback));
    // The bit is ORed into Mode, so Read_ParGen must assign Mode before calling read_mqtt;
    // assigning afterwards would clear it.
    if (doc.flag("MQTT_Enable_Single_Subscribe"))
        conf.Mode |= 0x100;
    // No element fills this text; it is always emptied.
    conf.topic_answer_dali = TMQTTString{};
}

void read_wifi(TParam_Device& record, const Doc& doc) {
    // The later branches test the stored byte, not the document value, so a type of 257 acts as 1.
    record[WiFi_Type] = low8(doc.integer("WiFi_Type", 0));
    put_octets(record, doc, wifi_ip);
    put_octets(record, doc, wifi_mask);
    put_gateway(record, doc, wifi_gateway, "WiFi_EN_Gateway");

    std::string first_protocol, second_protocol;
    // The else branch runs for every type except 1, and also for type 1 when Get_Protocols does
    // not return 2. It zeroes 0x508 to 0x50F and the gateway just written at 0x504; 0x510 keeps
    // its bytes.
    if (record[WiFi_Type] == 1 && Get_Protocols(first_protocol, second_protocol) == 2) {
        put_octets(record, doc, wifi2_ip);
        put_octets(record, doc, wifi2_mask);
        put_gateway(record, doc, wifi2_gateway, "WiFi_IP2_EN_Gateway");
    } else {
        // An access point has no second address set and no gateway of its own.
        fill(record, 0x508, 8, 0);
        fill(record, 0x504, 4, 0);
    }

    // At most 31 and 63 characters are written. Put_Byte_Text writes no terminator, so bytes after
    // a shorter text keep their old value.
    Put_Byte_Text(record, 0x47C, doc.text("WiFi_SSID"), 31);
    Put_Byte_Text(record, 0x49C, doc.text("WiFi_PWD"), 63);

    // Other types leave 0x4EA to 0x4F8 and 0x4FA to 0x4FB unchanged.
    if (record[WiFi_Type] == 0) {
        record[0x4EB] = low8(doc.integer("WiFi_Secure_Type", 0));
        record[0x4EA] = low8(doc.integer("WiFi_EN_DHCP", 0));
        // The DHCP first address and mask are stored as octet sums, not byte by byte.
        le::put_u32(record, 0x4EC, octet_sum(doc, dhcp_first));
        le::put_u32(record, 0x4F0, octet_sum(doc, dhcp_mask));
        le::put_i32(record, 0x4F4, doc.integer("WiFi_Lease_Time", 86400));
        // The document keeps the list position 0 to 9 for 1 to 10 clients.
        record[0x4F8] = static_cast<std::uint8_t>(
            (static_cast<std::uint32_t>(doc.integer("WiFi_Max_Client", 9)) + 1) & 0xFF);
        record[0x4FA] = low8(doc.integer("WiFi_Channel", 1));
        // 0x4FB is 1 only when the stored channel byte is 0, for example for a channel of 0 or
        // 256.
        record[0x4FB] = record[0x4FA] == 0 ? 1 : 0;
    }
}

// Every line ends with CR LF, the last one included, whatever line ends the file used.
std::string lines_with_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    std::size_t i = 0;
    // "a\nb" gives "a\r\nb\r\n", "a\r\n" gives "a\r\n", "a\r\r\nb" gives "a\r\n\r\nb\r\n", and an
    // empty text stays empty.
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        out.append(text, i, end - i);
        out += "\r\n";
        i = end;
        if (i < text.size())
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    }
    return out;
}

// Certificates are mostly ASCII, which needs no decoding (and has no byte-order mark).
std::string certificate_text(const std::string& bytes) {
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // One byte at 0x80 or above sends the whole file through decode_text_file, with UTF-8 as the
    // 8-bit fallback.
    return ascii ? bytes : decode_text_file(bytes, Fallback8Bit::Utf8);
}

} // namespace

void Put_Byte_Text(TParam_Device& record, std::size_t at, std::string_view text, std::size_t max_chars) {
    // Each UTF-16 unit keeps only its low byte, so "é" stores 0xE9 and characters above U+00FF
    // lose their high byte. At most max_chars bytes are written and nothing after them changes.
    const std::u16string units = utf8_to_utf16(text);
    const std::size_t n = std::min(units.size(), max_chars);
    for (std::size_t i = 0; i < n; ++i)
        record[at + i] = static_cast<std::uint8_t>(units[i] & 0xFF);
}

Result<std::string> Read_Certificate(const fs::path& project_dir, const std::string& name) {
    // Only a file inside the project's Certificates folder is read; a name that is a path
    // (or empty) names no such file and stands for itself.
    if (!is_plain_file_name(name))
        return name;
    const fs::path file = project_dir / Certificates_Folder / fs::path(name);
    std::error_code ec;
    // A missing file or a directory also returns the name unchanged; only an existing file is
    // read, capped at Certificate_Max_Bytes.
    if (!fs::exists(file, ec) || fs::is_directory(file, ec))
        return name;
    Result<std::string> bytes = read_file(file, Certificate_Max_Bytes);
    if (!bytes)
        return bytes.error();
    return lines_with_crlf(certificate_text(*bytes));
}

Status Read_ParGen(pugi::xml_node root, const fs::path& project_dir, ImageState& image) {
    const Doc doc{root};
    TParam_Device& record = image.Param_Device;
    TMQTT& conf = image.MQTT_Conf;

    const std::int32_t mode = doc.integer("Working_Mode", 0);
    // Every other mode, 0 included, is stored unchanged, and this must happen before read_mqtt
    // adds its bit.
    conf.Mode = static_cast<std::uint32_t>(mode == 1 ? 2 : mode); // the device's code of "asynchronous" is 2
    read_connection(record, doc);
    read_modbus_master(record, doc);

    const std::string gsm = gsm_text(doc);
    // The area is zeroed first because Put_Byte_Text writes no terminator and stops at
    // GSM_Text_Size; a shorter text then ends in zeros.
    fill(record, pd::GSM_Text, pd::GSM_Text_Size, 0);
    Put_Byte_Text(record, pd::GSM_Text, gsm, pd::GSM_Text_Size);

    read_mqtt(conf, doc);

    put_octets(record, doc, ethernet_ip);
    put_octets(record, doc, ethernet_mask);
    put_gateway(record, doc, ethernet_gateway, "Ethernet_EN_GAT");

    read_wifi(record, doc);

    // The first unreadable certificate returns an error after the record and earlier fields were
    // already filled; later certificate fields keep their previous values.
    for (const TextField& f : certificates) {
        Result<std::string> text = Read_Certificate(project_dir, doc.text(f.element));
        if (!text)
            return Error{std::string(ParGen_File) + ", element \"" + f.element +
                         "\": the certificate file cannot be read: " + text.error().message};
        f.field(conf) = std::move(*text);
    }
    return Status::success();
}

} // namespace kt

// The image read back into a project: for hand-made projects of every kind and a few hundred
// random ones, the recovered documents compile to the same bytes and hold every value the
// image keeps; what it does not keep is named and restored as for a new project; broken
// images are refused with the place and what was expected there.
#include "common/text.h"
#include "image/image_decode.h"
#include "image/pack.h"
#include "image/readers.h"
#include "image/recovery.h"
#include "project/project_check.h"
#include "shell/text_table.h"
#include "table_project.h"
#include "tables/template_span.h"

#include <fstream>
#include <gtest/gtest.h>

namespace kt::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// What the image keeps of a project, as the compile reads the documents.

bool yes(const std::string& text) {
    return iequals_ascii(text, "Y");
}

bool enabled(const Row& row) {
    return iequals_ascii(trim(row[ReadCol::Enable]), "Y");
}

// Whether the compile takes the parameter into the image, given the project's other values.
bool kept_in_image(const ParGenValues& v, std::string_view element) {
    const auto starts = [element](std::string_view prefix) { return element.starts_with(prefix); };
    for (const char* never : {"Select_Device", "MQTT_Topic_DALI_Answer", "MQTT_Enable_Reprogram",
                              "MQTT_Reprogram_Topic", "MQTT_Reprogram_Value"})
        if (element == never)
            return false;
    if (starts("Eth_Conn_Primary_DNS") || starts("Eth_Conn_Secondary_DNS"))
        return v["Eth_Conn_Enable_DNS"].checked;
    if (starts("Modbus_TCP_Master_GAT"))
        return v["Modbus_TCP_Master_EN_GAT"].checked;
    if (starts("Ethernet_GAT"))
        return v["Ethernet_EN_GAT"].checked;
    const bool station = v["WiFi_Type"].position == 1;
    if (element == "WiFi_EN_Gateway" || element == "WiFi_IP2_EN_Gateway" || starts("WiFi_IP2_IP") ||
        starts("WiFi_IP2_SM"))
        return station;
    if (starts("WiFi_GAT"))
        return station && v["WiFi_EN_Gateway"].checked;
    if (starts("WiFi_IP2_GAT"))
        return station && v["WiFi_IP2_EN_Gateway"].checked;
    if (element == "WiFi_Secure_Type" || element == "WiFi_EN_DHCP" || starts("WiFi_DHCP_") ||
        element == "WiFi_Lease_Time" || element == "WiFi_Max_Client" || element == "WiFi_Channel")
        return !station;
    if (element.starts_with("GSM_GPRS_") && (element.ends_with("_2") || element == "GSM_GPRS_MAIN_SIM"))
        return v["GSM_GPRS_ENABLE_SECOND_SIM"].checked;
    return true;
}

// The text a certificate parameter stands for in a recovered project.
std::string recovered_certificate(const DecodedImage& d, const std::string& parameter) {
    for (const RecoveredCertificate& c : d.certificates)
        if (c.file == parameter)
            return c.text;
    return parameter;
}

void expect_parameters_kept(const TableProject& p, const fs::path& dir, const DecodedImage& d) {
    if (!p.has_parameters) {
        EXPECT_FALSE(d.parameters.has_value());
        return;
    }
    ASSERT_TRUE(d.parameters.has_value());
    const ParGenValues& want = p.parameters;
    const ParGenValues& got = *d.parameters;
    const ParGenValues fresh = new_document_values();
    const std::span<const ParElement> elements = pargen_elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const char* element = elements[i].element;
        SCOPED_TRACE(element);
        if (std::find(std::begin(Certificate_Elements), std::end(Certificate_Elements),
                      std::string_view(element)) != std::end(Certificate_Elements)) {
            const Result<std::string> text = Read_Certificate(dir, want[element].text);
            ASSERT_TRUE(text.ok());
            EXPECT_EQ(recovered_certificate(d, got[element].text), *text);
            continue;
        }
        if (std::string_view(element) == "MQTT_ASync_Send_Time") {
            // The compile takes a send time that is not a number (an empty one too) as 10, which
            // comes back, with a note saying so.
            EXPECT_EQ(got.values[i].text, std::to_string(parse_int32(want.values[i].text).value_or(10)));
            EXPECT_TRUE(d.parameter_kept[i]) << "compared by kt40551 diff";
            continue;
        }
        if (kept_in_image(want, element)) {
            EXPECT_EQ(got.values[i], want.values[i]) << "text \"" << got.values[i].text << "\"";
            EXPECT_TRUE(d.parameter_kept[i]);
        } else {
            EXPECT_EQ(got.values[i], fresh.values[i]) << "restored as for a new project";
            EXPECT_FALSE(d.parameter_kept[i]);
        }
    }
}

// Compares the columns of a decoded row: `kept` columns as the project holds them, the rest
// empty as in a new row.
void expect_row(const TableDesc& t, const Row& want, const Row& got, std::initializer_list<int> kept) {
    for (const Column& c : t.columns) {
        if (!c.stored())
            continue;
        SCOPED_TRACE(c.attribute);
        const auto k = static_cast<std::size_t>(c.index);
        if (std::find(kept.begin(), kept.end(), c.index) != kept.end())
            EXPECT_EQ(got[k], want[k]);
        else
            EXPECT_EQ(got[k], "");
    }
}

void expect_tables_kept(const TableProject& p, const DecodedImage& d) {
    const bool async = p.asynchronous();
    ASSERT_EQ(d.publish.size(), p.publish.size());
    for (std::size_t i = 0; i < p.publish.size(); ++i) {
        SCOPED_TRACE("publish row " + std::to_string(i + 1));
        const Row& want = p.publish[i];
        const Row& got = d.publish[i];
        // The triggers by their meaning: the hidden boxes of the synchronous mode may be empty.
        for (const int c : {PubCol::OnChange, PubCol::OnCMD, PubCol::OnTimer})
            EXPECT_EQ(yes(got[c]), yes(want[c])) << c;
        Row same = got;
        for (const int c : {PubCol::OnChange, PubCol::OnCMD, PubCol::OnTimer})
            same[c] = want[c];
        std::vector<int> kept = {PubCol::Topic,    PubCol::Retained, PubCol::QoS,   PubCol::Template,
                                 PubCol::Mnemonic, PubCol::OnChange, PubCol::OnCMD, PubCol::OnTimer};
        if (yes(want[PubCol::OnTimer]))
            kept.push_back(PubCol::Time);
        if (async)
            kept.insert(kept.end(), {PubCol::DataType, PubCol::Dimension, PubCol::Position});
        for (const Column& c : Publish_Columns)
            if (c.stored()) {
                const bool is_kept = std::find(kept.begin(), kept.end(), c.index) != kept.end();
                EXPECT_EQ(same[c.index], is_kept ? want[c.index] : "") << c.attribute;
            }
    }
    const std::size_t subscribed = async ? p.subscribe.size() : std::min<std::size_t>(p.subscribe.size(), 1);
    ASSERT_EQ(d.subscribe.size(), subscribed);
    for (std::size_t i = 0; i < subscribed; ++i) {
        SCOPED_TRACE("subscribe row " + std::to_string(i + 1));
        const Row& want = p.subscribe[i];
        if (!async)
            expect_row(Subscribe_Table, want, d.subscribe[i], {SubCol::Topic, SubCol::QoS, SubCol::Template});
        else if (Scan_Template_Span(want[SubCol::Template]))
            expect_row(Subscribe_Table, want, d.subscribe[i],
                       {SubCol::Topic, SubCol::QoS, SubCol::Template, SubCol::DataType});
        else
            expect_row(Subscribe_Table, want, d.subscribe[i],
                       {SubCol::Topic, SubCol::QoS, SubCol::Template, SubCol::DataType, SubCol::Dimension,
                        SubCol::Position});
    }
    const bool line_break = std::any_of(p.publish.begin(), p.publish.end(), [](const Row& r) {
        return r[PubCol::Template].find_first_of("\r\n") != std::string::npos;
    });
    EXPECT_EQ(d.allow_cr_lf, line_break && p.allow_cr_lf);

    std::vector<Row> reads, writes;
    std::copy_if(p.read.begin(), p.read.end(), std::back_inserter(reads), enabled);
    if (async)
        std::copy_if(p.write.begin(), p.write.end(), std::back_inserter(writes), enabled);
    ASSERT_EQ(d.read.size(), reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE("read rule " + std::to_string(i + 1));
        expect_row(Read_Table, reads[i], d.read[i],
                   {ReadCol::Enable, ReadCol::IP_Address, ReadCol::Port, ReadCol::Slave_ID, ReadCol::Type,
                    ReadCol::Address, ReadCol::NPoint, ReadCol::PollTime, ReadCol::MaxError,
                    ReadCol::Position, ReadCol::Bit, ReadCol::Swap, ReadCol::SwapWord, ReadCol::Topic});
    }
    ASSERT_EQ(d.write.size(), writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE("write rule " + std::to_string(i + 1));
        expect_row(Write_Table, writes[i], d.write[i],
                   {WriteCol::Enable, WriteCol::IP_Address, WriteCol::Port, WriteCol::Slave_ID,
                    WriteCol::Type, WriteCol::Address, WriteCol::NPoint, WriteCol::PollTime,
                    WriteCol::OnChange, WriteCol::OnCMD, WriteCol::MaxError, WriteCol::Position,
                    WriteCol::Bit, WriteCol::Swap, WriteCol::SwapWord});
    }
}

struct RoundTrip {
    Image image;
    DecodedImage decoded;
};

// Puts the files of a project into a folder used before: the documents are replaced, those the
// project lacks and the earlier certificates removed.
void refill(const ProjectDir& dir, const std::vector<std::pair<fs::path, std::string>>& files) {
    for (const char* document : {ParGen_File, MQTT_Set_Topic_File, ModbusTCPM_SetAccess_File})
        fs::remove(dir.dir() / document);
    fs::remove_all(dir.dir() / Certificates_Folder);
    fs::create_directories(dir.dir() / Certificates_Folder);
    for (const auto& [relative, bytes] : files) {
        std::ofstream out(dir.dir() / relative, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
}

std::vector<std::pair<fs::path, std::string>> files_of(const Project& p) {
    std::vector<std::pair<fs::path, std::string>> files;
    if (p.pargen)
        files.emplace_back(ParGen_File, *p.pargen);
    files.emplace_back(MQTT_Set_Topic_File, *p.topics);
    files.emplace_back(ModbusTCPM_SetAccess_File, *p.access);
    for (const auto& [name, bytes] : p.certificates)
        files.emplace_back(fs::path(Certificates_Folder) / name, bytes);
    return files;
}

// Compiles the project in `source`, reads the image back, compares what it keeps and
// compiles the recovered documents, put into `recovered`, again.
std::optional<RoundTrip> round_trip(const TableProject& p, const ProjectDir& source,
                                    const ProjectDir& recovered) {
    refill(source, files_of(p.project()));
    Result<Image> image = Compile_Image(source.dir());
    if (!image) {
        ADD_FAILURE() << "the project does not compile: " << image.error().message;
        return std::nullopt;
    }
    Result<DecodedImage> decoded = Decode_Image(image->bank1, image->bank2);
    if (!decoded) {
        ADD_FAILURE() << "its image is refused: " << decoded.error().message;
        return std::nullopt;
    }
    expect_parameters_kept(p, source.dir(), *decoded);
    expect_tables_kept(p, *decoded);

    refill(recovered, recovered_files(*decoded));
    const Result<Image> again = Compile_Image(recovered.dir());
    if (!again) {
        ADD_FAILURE() << "the recovered project does not compile: " << again.error().message;
        return std::nullopt;
    }
    EXPECT_EQ(again->bank1, image->bank1);
    EXPECT_EQ(again->bank2, image->bank2);
    return RoundTrip{std::move(*image), std::move(*decoded)};
}

std::optional<RoundTrip> round_trip(const TableProject& p) {
    const ProjectDir source, recovered;
    return round_trip(p, source, recovered);
}

// ---------------------------------------------------------------------------------------------
// Hand-made projects.

TableProject synchronous_project() {
    TableProject p;
    set(p.parameters, {{"Working_Mode", "0"},
                       {"NTP_Poll_Time", "60"},
                       {"MQTT_Server_URL", "broker.plant4.local"},
                       {"MQTT_Client_ID", "gw-1"},
                       {"MQTT_Keep_Alive", "30"}});
    p.publish = {publish_row("plant/a"), publish_row("plant/b", {{"Retained", "Y"}, {"QoS", "2"}})};
    p.subscribe = {subscribe_row("plant/cmd")};
    p.read = {read_row("192.168.0.20"), read_row("192.168.0.21", {{"Index_Topic", "1"}})};
    return p;
}

TableProject asynchronous_project() {
    TableProject p;
    set(p.parameters, {{"Working_Mode", "1"}, {"NTP_Poll_Time", "3600"}, {"MQTT_ASync_Send_Time", "5"}});
    p.publish = {async_publish("a/1"),
                 async_publish("a/2", {{"DataType", "Float"}, {"Dimension", "8"}, {"Position", "2"}})};
    p.subscribe = {subscribe_row(
        "s/1", {{"DataType", "SInt"}, {"Dimension", "1"}, {"Position", "9"}, {"Template", "$VALUE$"}})};
    p.read = {read_row("10.0.0.1", {{"Position", "0"}, {"Bit", "0"}, {"Index_Topic", "-1"}})};
    p.write = {write_row("10.0.0.2")};
    return p;
}

struct HandMade {
    const char* name;
    TableProject (*make)();
};

const HandMade Hand_Made[] = {
    {"no documents",
     [] {
         TableProject p;
         p.has_parameters = false;
         return p;
     }},
    {"a new project's parameters (with the NTP poll time its check asks for) and empty tables",
     [] {
         TableProject p;
         set(p.parameters, {{"NTP_Poll_Time", "1000"}});
         return p;
     }},
    {"synchronous mode: linked read rules, a disabled rule, write rules the mode ignores",
     [] {
         TableProject p = synchronous_project();
         p.read.insert(p.read.begin() + 1, read_row("not an address", {{"Enable", "N"}}));
         p.write = {write_row("10.0.0.9")};
         // Hidden columns keep what they held in the other mode.
         p.publish[0][PubCol::DataType] = "Float";
         p.publish[0][PubCol::OnChange] = "Y";
         p.read[0][ReadCol::Position] = "12";
         return p;
     }},
    {"station with both address sets, second SIM, DNS, every gateway on",
     [] {
         TableProject p = synchronous_project();
         set(p.parameters, {{"WiFi_Type", "1"},
                            {"WiFi_EN_Gateway", "1"},
                            {"WiFi_GAT1", "10"},
                            {"WiFi_IP2_EN_Gateway", "1"},
                            {"WiFi_IP2_GAT4", "254"},
                            {"Eth_Conn_Enable_DNS", "1"},
                            {"Eth_Conn_Primary_DNS1", "9"},
                            {"Ethernet_EN_GAT", "1"},
                            {"Modbus_TCP_Master_EN_GAT", "1"},
                            {"GSM_GPRS_ENABLE_SECOND_SIM", "1"},
                            {"GSM_GPRS_PIN_2", "4321"},
                            {"GSM_GPRS_AUTHTYPE_2", "3"},
                            {"GSM_GPRS_MAIN_SIM", "1"},
                            {"GSM_GPRS_AUTHTYPE", "2"},
                            {"GSM_GPRS_APN", "internet.example"},
                            {"Eth_Conn_DHCP_WiFi", "1"}});
         return p;
     }},
    {"access point with DHCP server, automatic channel, ten clients",
     [] {
         TableProject p = asynchronous_project();
         set(p.parameters, {{"WiFi_Type", "0"},
                            {"WiFi_EN_DHCP", "1"},
                            {"WiFi_Channel", "0"},
                            {"WiFi_Max_Client", "9"},
                            {"WiFi_Secure_Type", "3"},
                            {"WiFi_Lease_Time", "3600"},
                            {"WiFi_DHCP_First_IP4", "50"},
                            {"WiFi_SSID", "plant"},
                            {"WiFi_PWD", "secret"},
                            {"Eth_Conn_DHCP_Cable", "1"}});
         return p;
     }},
    {"asynchronous mode: every trigger, every data type, templates with line breaks and markers",
     [] {
         TableProject p = asynchronous_project();
         p.allow_cr_lf = true;
         const char* types[] = {"Int", "SInt", "Float", "String", "Base64"};
         for (int i = 0; i < 5; ++i)
             p.publish.push_back(async_publish("t/" + std::to_string(i),
                                               {{"DataType", types[i]},
                                                {"Dimension", i == 2 ? "4" : "8"},
                                                {"OnChange", i % 2 ? "Y" : "N"},
                                                {"OnCMD", i % 3 ? "Y" : "N"},
                                                {"OnTimer", i % 2 ? "N" : "Y"},
                                                {"Time", i % 2 ? "" : std::to_string(100 * (i + 1))},
                                                {"Template", i == 4 ? "{\r\n\"v\":$VALUE$\r\n}" : ""}}));
         p.subscribe.push_back(subscribe_row("s/m", {{"DataType", "Int"},
                                                     {"Dimension", "2"},
                                                     {"Position", "5"},
                                                     {"Template", "{\"a\":@I8.8@,\r\n\"b\":@I32.16@}"}}));
         p.subscribe.push_back(subscribe_row("s/b", {{"DataType", "Base64"},
                                                     {"Dimension", "40"},
                                                     {"Position", "1400"},
                                                     {"Template", "$VALUE$\r\n"}}));
         return p;
     }},
    {"every read type and flag, every write type and flag",
     [] {
         TableProject p = asynchronous_project();
         p.read.clear();
         p.write.clear();
         const char* reads[] = {"Coil Status", "Input Status", "Holding Register", "Input Register"};
         for (int i = 0; i < 4; ++i)
             p.read.push_back(
                 read_row("192.168.1." + std::to_string(i + 1), {{"Type", reads[i]},
                                                                 {"NPoint", i < 2 ? "13" : "7"},
                                                                 {"Position", std::to_string(20 * i)},
                                                                 {"Bit", std::to_string(i)},
                                                                 {"Swap", i % 2 ? "Y" : "N"},
                                                                 {"SwapWord", i > 1 ? "Y" : "N"},
                                                                 {"Index_Topic", std::to_string(i % 2 - 1)},
                                                                 {"Port", "1502"},
                                                                 {"Slave_ID", "247"}}));
         const char* writes[] = {"Coil Status", "Coil Status", "Holding Register", "Holding Register"};
         const char* points[] = {"1", "16", "1", "3"};
         for (int i = 0; i < 4; ++i)
             p.write.push_back(
                 write_row("172.16.0." + std::to_string(i + 1), {{"Type", writes[i]},
                                                                 {"NPoint", points[i]},
                                                                 {"OnChange", i % 2 ? "Y" : "N"},
                                                                 {"OnCMD", i > 1 ? "Y" : "N"},
                                                                 {"Swap", i == 3 ? "Y" : "N"},
                                                                 {"SwapWord", i == 0 ? "Y" : "N"},
                                                                 {"Position", std::to_string(100 + 10 * i)},
                                                                 {"Bit", std::to_string(7 - i)},
                                                                 {"PollTime", "250"},
                                                                 {"MaxError", "5"}}));
         p.write.insert(p.write.begin() + 2, write_row("172.16.0.99", {{"Enable", "N"}}));
         return p;
     }},
    {"certificates as files (LF lines, no last line break, one file for two parameters) and missing names",
     [] {
         TableProject p = asynchronous_project();
         set(p.parameters, {{"TLS_Enable", "1"},
                            {"TLS_En_Server_Auth", "1"},
                            {"TLS_En_Client_Auth", "1"},
                            {"TLS_Server_Auth_Certificate", "ca.pem"},
                            {"TLS_Client_CA_Certificate", "ca.pem"},
                            {"TLS_Client_Auth_Certificate", "gone.pem"},
                            {"TLS_Client_Auth_Key", "key.pem"},
                            {"TLS_Client_Auth_Key_Password", "pass phrase"}});
         p.certificates = {{"ca.pem", "-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n"},
                           {"key.pem", "-----BEGIN PRIVATE KEY-----\r\nS0VZ\r\n-----END PRIVATE KEY-----"}};
         return p;
     }},
    {"a missing certificate named as a recovered file would be, and a file starting with a byte-order mark",
     [] {
         TableProject p = asynchronous_project();
         set(p.parameters, {{"TLS_Server_Auth_Certificate", "a.pem"},
                            {"TLS_Client_CA_Certificate", "Server_Certificate.pem"},
                            {"TLS_Client_Auth_Certificate", "b.pem"}});
         p.certificates = {{"a.pem", "A\r\n"},
                           {"b.pem", "\xEF\xBB\xBF\xEF\xBB\xBF"
                                     "B\n"}};
         return p;
     }},
    {"texts with non-ASCII characters: UTF-8 in the MQTT block, Latin-1 in the byte texts",
     [] {
         TableProject p = asynchronous_project();
         set(p.parameters, {{"MQTT_Client_ID", "gw-\xC3\xBC-\xE6\x97\xA5"},
                            {"MQTT_Password", "p\xE2\x82\xAC<&>\""},
                            {"Eth_Conn_Device_Name", "k\xC3\xBChlhaus \xC3\xA9"},
                            {"WiFi_SSID", "caf\xC3\xA9"},
                            {"WiFi_PWD", "\xC3\xBF\xC2\xA0x"},
                            {"GSM_GPRS_APN", "m\xC3\xB8"
                                             "bil"},
                            {"NTP_Server_URL", " spaced\t"}});
         p.publish[0][PubCol::Topic] = "plant/\xC3\xA9t\xC3\xA9";
         p.publish[0][PubCol::Mnemonic] = "line\r\nbreak & \"quotes\"";
         return p;
     }},
    {"the largest tables",
     [] {
         TableProject p = asynchronous_project();
         p.publish.clear();
         p.subscribe.clear();
         p.read.clear();
         p.write.clear();
         for (int i = 0; i < 1024; ++i) {
             const std::string n = std::to_string(i);
             p.publish.push_back(
                 async_publish("plant/line/value" + n, {{"Position", std::to_string(i % 1440)},
                                                        {"Template", "{\"id\":" + n + ",\"v\":$VALUE$}"},
                                                        {"OnTimer", "Y"},
                                                        {"Time", "1000"}}));
             p.subscribe.push_back(subscribe_row(
                 "plant/cmd/" + n, {{"DataType", "Int"},
                                    {"Dimension", "2"},
                                    {"Position", std::to_string(i % 1439)},
                                    {"Template", "{\"a\":@I" + std::to_string(8 * (i % 100)) + ".8@}"}}));
         }
         for (int i = 0; i < 512; ++i) {
             p.read.push_back(
                 read_row("192.168.0." + std::to_string(1 + i % 200),
                          {{"Position", std::to_string(2 * i)}, {"Bit", "0"}, {"Index_Topic", "-1"}}));
             p.write.push_back(write_row("192.168.1." + std::to_string(1 + i % 200),
                                         {{"NPoint", "8"}, {"Position", std::to_string(i)}}));
         }
         return p;
     }},
};

TEST(DecodeImage, HandMadeProjectsComeBack) {
    for (const HandMade& c : Hand_Made) {
        SCOPED_TRACE(c.name);
        const TableProject p = c.make();
        round_trip(p);
    }
}

// Projects drawn at random with a fixed seed, each checked first: the generator must stay
// within what the windows let be saved.
TEST(DecodeImage, RandomProjectsComeBack) {
    ProjectGenerator generator(20251213);
    const TextTable texts;
    const ProjectDir source, recovered;
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE("random project " + std::to_string(n));
        const TableProject p = generator.next();
        const std::optional<RoundTrip> r = round_trip(p, source, recovered);
        const Result<ProjectCheck> check = check_project(source.dir(), texts);
        ASSERT_TRUE(check.ok());
        ASSERT_EQ(first_failure(*check), std::nullopt) << "the generator made a project that fails a check";
        if (::testing::Test::HasFailure())
            return; // one broken project says enough
        // The recovered project passes the checks too, but where the image left a value empty.
        const bool markers =
            std::any_of(r->decoded.subscribe.begin(), r->decoded.subscribe.end(), [](const Row& row) {
                return !row[SubCol::DataType].empty() && Scan_Template_Span(row[SubCol::Template]);
            });
        if (!markers) {
            const Result<ProjectCheck> again = check_project(recovered.dir(), texts);
            ASSERT_TRUE(again.ok());
            EXPECT_EQ(first_failure(*again), std::nullopt);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// What the image does not keep is named.

TEST(DecodeImage, NamesWhatTheImageDoesNotKeep) {
    const struct {
        const char* name;
        TableProject (*make)();
        std::vector<std::string> named;
        std::vector<std::string> not_named;
    } cases[] = {
        {"synchronous",
         synchronous_project,
         {"ParGen.xml: Select_Device", "ParGen.xml: the DNS servers while DNS is off",
          "ParGen.xml: the second SIM's settings while it is off",
          "ParGen.xml: the Wi-Fi gateway and the second address set, which an access point does not use",
          "MQTT_Set_Topic.xml: the mnemonics of the subscribe topics",
          "MQTT_Set_Topic.xml: the subscribe topics after the first",
          "ModbusTCPM_SetAccess.xml: the disabled rules",
          "ModbusTCPM_SetAccess.xml: the mnemonics of the read and write rules",
          "ModbusTCPM_SetAccess.xml: the write rules, which the synchronous mode does not use"},
         {"access point settings", "certificate", "Latin-1", "Position and Dimension"}},
        {"station, DNS on, second SIM on",
         [] {
             TableProject p = asynchronous_project();
             set(p.parameters, {{"WiFi_Type", "1"},
                                {"Eth_Conn_Enable_DNS", "1"},
                                {"GSM_GPRS_ENABLE_SECOND_SIM", "1"},
                                {"WiFi_EN_Gateway", "1"}});
             return p;
         },
         {"ParGen.xml: the access point settings, which a station does not use",
          "ParGen.xml: the second Wi-Fi gateway while it is off (WiFi_IP2_GAT1-4)"},
         {"DNS servers", "second SIM", "the Wi-Fi gateway while", "synchronous mode"}},
        {"certificate files, byte texts beyond ASCII, subscribe markers",
         [] {
             TableProject p = asynchronous_project();
             set(p.parameters, {{"TLS_Server_Auth_Certificate", "s.pem"}, {"WiFi_SSID", "caf\xC3\xA9"}});
             p.certificates = {{"s.pem", "S\n"}};
             p.subscribe.push_back(
                 subscribe_row("m", {{"DataType", "Int"}, {"Dimension", "2"}, {"Template", "@I0.8@"}}));
             return p;
         },
         {"ParGen.xml: the names of the certificate and key files; their texts are in Certificates as "
          "Server_Certificate.pem",
          "ParGen.xml: which characters from 128 up",
          "Position and Dimension of the subscribe topics whose "
          "template's @ markers give the bytes"},
         {}},
    };
    const std::string send_time_note =
        "ParGen.xml: MQTT_ASync_Send_Time if it was empty or not a number: the image holds 10 for such a "
        "value as for 10 itself, so it comes back as 10";
    const auto send_time = [](const char* text) {
        TableProject p = asynchronous_project();
        set(p.parameters, {{"MQTT_ASync_Send_Time", text}});
        return p;
    };
    const struct {
        const char* name;
        TableProject project;
        bool noted;
    } send_times[] = {
        {"an empty send time", send_time(""), true},
        {"a send time that is not a number", send_time("soon"), true},
        {"a send time of 10", send_time("10"), true},
        {"a send time of 7", send_time("7"), false},
    };
    for (const auto& c : send_times) {
        SCOPED_TRACE(c.name);
        const std::optional<RoundTrip> r = round_trip(c.project);
        ASSERT_TRUE(r);
        EXPECT_EQ(not_kept_lines(r->decoded.not_kept).find(send_time_note) != std::string::npos, c.noted)
            << not_kept_lines(r->decoded.not_kept);
        EXPECT_EQ((*r->decoded.parameters)["MQTT_ASync_Send_Time"].text, c.noted ? "10" : "7");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RoundTrip> r = round_trip(c.make());
        ASSERT_TRUE(r);
        const std::string note = not_kept_lines(r->decoded.not_kept);
        for (const std::string& text : c.named)
            EXPECT_NE(note.find(text), std::string::npos) << text << "\n" << note;
        for (const std::string& text : c.not_named)
            EXPECT_EQ(note.find(text), std::string::npos) << text << "\n" << note;
    }
}

// Values the image keeps in a form of its own come back as the window would have saved them.
TEST(DecodeImage, ChoosesTheWindowsTexts) {
    TableProject p = asynchronous_project();
    // A document's other spellings of the same values.
    set(p.parameters, {{"MQTT_Server_Port", "+0080"}, {"Eth_Conn_Enable_DNS", "1"}});
    for (int k = 1; k <= 4; ++k) {
        p.parameters["Eth_Conn_Primary_DNS" + std::to_string(k)].text = "0";
        p.parameters["Eth_Conn_Secondary_DNS" + std::to_string(k)].text = "0";
    }
    p.publish[0][PubCol::DataType] = "string ";
    p.read[0][ReadCol::Type] = "holding register";
    p.read[0][ReadCol::Topic] = "65535";
    const ProjectDir dir(p.project());
    const Result<Image> image = Compile_Image(dir.dir());
    ASSERT_TRUE(image.ok()) << image.error().message;
    const Result<DecodedImage> d = Decode_Image(image->bank1, image->bank2);
    ASSERT_TRUE(d.ok()) << d.error().message;
    EXPECT_EQ((*d->parameters)["MQTT_Server_Port"].text, "80");
    EXPECT_FALSE((*d->parameters)["Eth_Conn_Enable_DNS"].checked) << "two servers 0.0.0.0 are DNS off";
    EXPECT_EQ(d->publish[0][PubCol::DataType], "String");
    EXPECT_EQ(d->read[0][ReadCol::Type], "Holding Register");
    EXPECT_EQ(d->read[0][ReadCol::Topic], "-1");
}

// A GSM settings text longer than its 512-byte field (more than the window's check lets be
// saved, but the compile takes it) comes back as far as the image holds it, and the values
// after the cut are named.
TEST(DecodeImage, GsmSettingsCutAtTheirFieldEnd) {
    const std::string long_apn(300, 'a');
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::string>> values;
        bool second_sim_known;
    } cases[] = {
        {"cut in the second SIM's APN",
         {{"GSM_GPRS_APN", long_apn}, {"GSM_GPRS_ENABLE_SECOND_SIM", "1"}, {"GSM_GPRS_APN_2", long_apn}},
         true},
        {"cut in the first SIM's APN", {{"GSM_GPRS_APN", long_apn + long_apn}}, false},
        {"cut after the first SIM's lines",
         {{"GSM_GPRS_APN", std::string(512 - 46, 'b')}, {"GSM_GPRS_ENABLE_SECOND_SIM", "1"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableProject p = asynchronous_project();
        set(p.parameters, c.values);
        const ProjectDir dir(p.project());
        const Result<Image> image = Compile_Image(dir.dir());
        ASSERT_TRUE(image.ok());
        ASSERT_NE(image->bank1[0x214 + 511], 0) << "the text fills its field";
        const Result<DecodedImage> d = Decode_Image(image->bank1, image->bank2);
        ASSERT_TRUE(d.ok()) << d.error().message;
        EXPECT_NE(not_kept_lines(d->not_kept).find("the GSM/GPRS settings after their 512th character"),
                  std::string::npos);
        const std::size_t flag =
            static_cast<std::size_t>(pargen_element_position("GSM_GPRS_ENABLE_SECOND_SIM"));
        EXPECT_EQ(d->parameter_kept[flag], c.second_sim_known);
        ProjectDir recovered;
        ASSERT_TRUE(write_recovered_project(*d, Banks{image->bank1, image->bank2}, recovered.dir()).ok());
    }
}

// ---------------------------------------------------------------------------------------------
// Broken images.

Banks banks_of(const TableProject& p) {
    const ProjectDir dir(p.project());
    Result<Image> image = Compile_Image(dir.dir());
    if (!image)
        throw std::runtime_error(image.error().message);
    return {image->bank1, image->bank2};
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    le::put_u32(b, at, v);
}

// Bank 1's checksum after a change, as a compile would have stored it.
void fix_checksum(Banks& b) {
    TParam_Device record{};
    std::copy(b.bank1.begin(), b.bank1.end(), record.begin());
    put32(b.bank1, pd::Checksum, Param_Device_Checksum(record));
}

TEST(DecodeImage, RefusesBrokenImagesWithPlaceAndExpectation) {
    TableProject p = asynchronous_project();
    set(p.parameters, {{"MQTT_Server_URL", "broker"}});
    p.read.push_back(read_row("10.0.0.3", {{"Position", "4"}, {"Bit", "0"}}));
    p.subscribe.push_back(
        subscribe_row("s/m", {{"DataType", "Int"}, {"Dimension", "2"}, {"Template", "@I8.8@"}}));
    const Banks good = banks_of(p);
    const BlockView block{good.bank2};
    const std::size_t sub1 = Block + block.subscribe(1);
    const std::size_t pub0 = Block + block.publish(0);
    const struct {
        const char* name;
        std::function<void(Banks&)> damage;
        bool fix;
        std::vector<std::string> said;
    } cases[] = {
        {"bank 1 of the wrong size",
         [](Banks& b) { b.bank1.pop_back(); },
         false,
         {"bank1.bin is 2047 bytes; expected exactly 2048 bytes"}},
        {"bank 2 shorter than the access table and the block header",
         [](Banks& b) { b.bank2.resize(32988); },
         false,
         {"bank2.bin is 32988 bytes; expected 32989 to 524288 bytes"}},
        {"bank 2 longer than the gateway holds",
         [](Banks& b) { b.bank2.resize(524289); },
         false,
         {"bank2.bin is 524289 bytes; expected 32989 to 524288 bytes"}},
        {"a checksum that does not match",
         [](Banks& b) { b.bank1[0x4F8] ^= 1; },
         false,
         {"bank1.bin, offset 0x07FC: the checksum: expected 0x",
          "(the sum of the bytes 0x000 to 0x7FB), found 0x"}},
        {"a reserved byte",
         [](Banks& b) { b.bank1[0x10] = 7; },
         true,
         {"bank1.bin, offset 0x0010: a reserved byte: expected 0x00, found 0x07"}},
        {"the device address of bank 2",
         [](Banks& b) { put32(b.bank1, 0xC4, 0x90000); },
         true,
         {"bank1.bin, offset 0x00C4: the device address of bank 2: expected 0x00080000, found 0x00090000"}},
        {"a working mode no document gives",
         [](Banks& b) { b.bank2[Block] = 3; },
         true,
         {"bank2.bin, offset 0x8000 (MQTT block offset 0): the working mode: expected 0 (synchronous) or 2"}},
        {"more access entries than the table has",
         [](Banks& b) { put32(b.bank1, 0x48, 1025); },
         true,
         {"bank1.bin, offset 0x0048: the number of Modbus access entries: expected at most 1024, found "
          "1025"}},
        {"an entry after the counted ones",
         [](Banks& b) { b.bank2[32 * 5 + 9] = 3; },
         true,
         {"bank2.bin, offset 0x00A9: access entry 6, an entry after the 3 that bank1.bin counts"}},
        {"more publish topics than the table has",
         [](Banks& b) { put32(b.bank2, Block + 113, 1025); },
         true,
         {"(MQTT block offset 113): the number of publish topics: expected 0 to 1024"}},
        {"subscribe topics beyond the synchronous mode's one",
         [](Banks& b) { b.bank2[Block] = 0; },
         true,
         {"(MQTT block offset 97): the number of subscribe topics: expected 0 or 1"}},
        {"a text address outside bank 2",
         [](Banks& b) { put32(b.bank2, Block + 23, 0x00100000); },
         true,
         {"(MQTT block offset 23): the client identifier (MQTT_Client_ID): the text's address: expected "
          "0x000880",
          "found 0x00100000"}},
        {"a text without its end",
         [](Banks& b) { b.bank2.back() = 'x'; },
         true,
         {"publish topic 2, the template: expected a text ended by a zero byte, but the MQTT block ends "
          "first"}},
        {"entries cut by the end of bank 2",
         [pub0](Banks& b) { b.bank2.resize(pub0 + 10); },
         true,
         {"the publish entries: expected 98 bytes here, but the MQTT block ends at offset 0x"}},
        {"a text no document can hold",
         [](Banks& b) { b.bank2[Block + 221] = 1; },
         true,
         {"offset 0x80DD (MQTT block offset 221): the broker address (MQTT_Server_URL): no document can hold "
          "this "
          "text: its byte 1 is the control character 0x01"}},
        {"a function code no rule gives",
         [](Banks& b) { b.bank2[9] = 7; },
         true,
         {"bank2.bin, offset 0x0009: access entry 1, the Modbus function code: expected 1 to 4 (a read rule) "
          "or 5, "
          "6, 15, 16 (a write rule), found 7"}},
        {"a multiple-point code for one point",
         [](Banks& b) { b.bank2[64 + 9] = 15; },
         true,
         {"access entry 3, the Modbus function code: expected 5 or 6 (a write rule of one point), found 15"}},
        {"a read rule after the write rules",
         [](Banks& b) { std::swap_ranges(b.bank2.begin() + 32, b.bank2.begin() + 64, b.bank2.begin() + 64); },
         true,
         {"access entry 3, the Modbus function code: expected 5, 6, 15 or 16: the compile places every read "
          "rule "
          "before the write rules, found 3"}},
        {"data bytes that do not match the points",
         [](Banks& b) { b.bank2[30] = 5; },
         true,
         {"access entry 1, the number of data bytes for 2 points: expected 0x04, found 0x05"}},
        {"flags no read rule has",
         [](Banks& b) { b.bank2[31] = 0x10; },
         true,
         {"access entry 1, the flags of a read rule: expected only swap (0x04) and swap word (0x08), found "
          "0x10"}},
        {"a Wi-Fi type no document gives",
         [](Banks& b) { b.bank1[0x4F9] = 2; },
         true,
         {"bank1.bin, offset 0x04F9: the Wi-Fi type (WiFi_Type): expected 0 (access point) or 1 (station), "
          "found 2"}},
        {"a flag of 2",
         [](Banks& b) { b.bank2[Block + 37] = 2; },
         true,
         {"(MQTT block offset 37): the clean session flag (MQTT_Clean_Session): expected 0 or 1, found 2"}},
        {"GSM settings not in their form",
         [](Banks& b) { b.bank1[0x214 + 2] = 'X'; },
         true,
         {"bank1.bin, offset 0x0214: the GSM/GPRS settings: expected the line \"PIN=...\""}},
        {"a subscribe position other than its markers give",
         [sub1](Banks& b) { put32(b.bank2, sub1, 3); },
         true,
         {"subscribe topic 2, the position and length: expected 1 and 2, which the template's @ markers "
          "give, found "
          "3 and 2"}},
        {"bytes after the block's last text",
         [](Banks& b) { b.bank2.push_back(0); },
         true,
         {"the last text of the MQTT block ends here, but the block holds 1 more bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Banks broken = good;
        c.damage(broken);
        if (c.fix && broken.bank1.size() == Param_Device_Size)
            fix_checksum(broken);
        const Result<DecodedImage> d = Decode_Image(broken.bank1, broken.bank2);
        ASSERT_FALSE(d.ok());
        for (const std::string& text : c.said)
            EXPECT_NE(d.error().message.find(text), std::string::npos) << text << "\n" << d.error().message;
    }
}

} // namespace
} // namespace kt::test

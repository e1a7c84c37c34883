#include "project/project_diff.h"

#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "project/diff_command.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

const Attrs Publish = {{"Topic", "plant/t"},    {"Retained", "N"},   {"QoS", "0"},
                       {"DataType", "Int"},     {"Dimension", "2"},  {"Position", "0"},
                       {"Template", "$VALUE$"}, {"Mnemonic", "temp"}};
const Attrs Read = {{"Enable", "Y"},
                    {"IP_Address", "10.0.0.1"},
                    {"Port", "502"},
                    {"Slave_ID", "1"},
                    {"Type", "Holding Register"},
                    {"Address", "0"},
                    {"NPoint", "1"},
                    {"PollTime", "1000"},
                    {"MaxError", "0"},
                    {"Position", "0"},
                    {"Bit", "0"},
                    {"Index_Topic", "0"},
                    {"Mnemonic", "boiler"}};

std::string pargen(const std::vector<std::pair<const char*, std::string>>& changes) {
    ParGenValues v = new_document_values();
    v["NTP_Poll_Time"].text = "60";
    for (const auto& [element, text] : changes) {
        const ParElement& e = *find_pargen_element(element);
        if (e.kind == ParKind::Index)
            v[element].position = std::stoi(text);
        else if (e.kind == ParKind::FlagA || e.kind == ParKind::FlagB)
            v[element].checked = text == "1";
        else
            v[element].text = text;
    }
    return document_text(v);
}

// A small valid project whose parts the cases change one at a time.
struct Parts {
    std::vector<std::pair<const char*, std::string>> parameters = {{"MQTT_Password", "hunter2-secret"}};
    Rows publish = {Publish, with(Publish, {{"Topic", "plant/u"}, {"Position", "2"}})};
    Rows subscribe = {};
    Rows read = {Read, with(Read, {{"Position", "2"}, {"Index_Topic", "1"}, {"Mnemonic", "pump"}})};
    Rows write = {};

    Project project() const {
        return {.pargen = pargen(parameters),
                .topics = topics_doc(publish, subscribe),
                .access = access_doc(read, write)};
    }
};

ToolRun diff(const ProjectDir& a, const ProjectDir& b) {
    return run_command(cmd_diff, {a.dir().string(), b.dir().string()});
}

TEST(ProjectDiff, EqualProjectsAreTheSame) {
    const ProjectDir a(Parts{}.project());
    ProjectDir b(Parts{}.project());
    // The same meaning in other bytes: another attribute order and a declaration.
    b.put("MQTT_Set_Topic.xml",
          "<?xml version=\"1.0\"?>\n" +
              topics_doc({Publish, with(Publish, {{"Topic", "plant/u"}, {"Position", "2"}})}, {}));
    const ToolRun r = diff(a, b);
    EXPECT_EQ(r.code, Exit_Ok) << r.out << r.err;
    EXPECT_EQ(r.out, "The projects are the same: parameters, rules and compiled banks.\n");
    EXPECT_EQ(r.err, "");
}

TEST(ProjectDiff, EachKindOfChange) {
    const struct {
        const char* what;
        void (*change)(Parts&);
        std::vector<std::string> lines;
        bool banks_differ;
    } cases[] = {
        {"a parameter",
         [](Parts& p) {
             p.parameters.push_back({"MQTT_Server_Port", "8883"});
         },
         {"ParGen.xml: MQTT_Server_Port: \"1883\" -> \"8883\""},
         true},
        {"a list parameter and a flag",
         [](Parts& p) {
             p.parameters.insert(p.parameters.end(), {{"Working_Mode", "1"}, {"Eth_Conn_Enable_DNS", "1"}});
         },
         {"ParGen.xml: Eth_Conn_Enable_DNS: off -> on",
          "ParGen.xml: Working_Mode: 0 (Synchronous) -> 1 (Asynchronous)"},
         true},
        {"an address, as one value",
         [](Parts& p) {
             p.parameters.push_back({"Ethernet_IP4", "77"});
         },
         {"ParGen.xml: Ethernet_IP1-4: 192.168.0.10 -> 192.168.0.77"},
         true},
        {"a rule added at the top",
         [](Parts& p) {
             p.publish.insert(p.publish.begin(), with(Publish, {{"Topic", "plant/new"}, {"Mnemonic", ""}}));
         },
         {"MQTT_Set_Topic.xml: MQTT_Publish row 1: added \"plant/new\"",
          // The read rules keep their positions, so they now link to other topics.
          "ModbusTCPM_SetAccess.xml: Modbus_Read row 1: Topic \"plant/t\" -> \"plant/new\"",
          "ModbusTCPM_SetAccess.xml: Modbus_Read row 2: Topic \"plant/u\" -> \"plant/t\""},
         true},
        {"a rule removed",
         [](Parts& p) { p.read.erase(p.read.begin()); },
         {"ModbusTCPM_SetAccess.xml: Modbus_Read row 1: removed \"10.0.0.1\" (\"boiler\")"},
         true},
        {"a rule changed and moved down by an added one",
         [](Parts& p) {
             p.subscribe.push_back(with(Publish, {{"Topic", "plant/s"}}));
             p.read[1] = with(p.read[1], {{"NPoint", "2"}, {"PollTime", "500"}});
             p.read.insert(p.read.begin() + 1, with(Read, {{"IP_Address", "10.0.0.9"},
                                                           {"Slave_ID", "9"},
                                                           {"Address", "90"},
                                                           {"Mnemonic", "new"}}));
         },
         {"MQTT_Set_Topic.xml: MQTT_Subscribe row 1: added \"plant/s\" (\"temp\")",
          "ModbusTCPM_SetAccess.xml: Modbus_Read row 2: added \"10.0.0.9\" (\"new\")",
          "ModbusTCPM_SetAccess.xml: Modbus_Read row 2 -> 3: NPoint \"1\" -> \"2\", PollTime \"1000\" -> "
          "\"500\""},
         true},
        {"a mnemonic, which the gateway never gets",
         [](Parts& p) {
             p.read[0] = with(p.read[0], {{"Mnemonic", "line \"A\"\r\nboiler"}});
         },
         {"ModbusTCPM_SetAccess.xml: Modbus_Read row 1: Mnemonic \"boiler\" -> \"line "
          "\\\"A\\\"\\r\\nboiler\""},
         false},
    };
    for (const auto& c : cases) {
        Parts changed;
        c.change(changed);
        const ProjectDir a(Parts{}.project());
        const ProjectDir b(changed.project());
        const Result<ProjectDiff> d = diff_projects(a.dir(), b.dir());
        ASSERT_TRUE(d.ok()) << c.what << ": " << d.error().message;
        EXPECT_EQ(d->documents, c.lines) << c.what;
        EXPECT_EQ(d->banks_differ, c.banks_differ) << c.what << ": " << d->banks;
        const ToolRun r = diff(a, b);
        EXPECT_EQ(r.code, Exit_Failed) << c.what;
        EXPECT_NE(r.out.find(d->banks), std::string::npos) << c.what;
    }
}

TEST(ProjectDiff, SecretsAreNeverPrinted) {
    Parts secret;
    secret.parameters = {{"MQTT_Password", "n3w-Pa55"},      {"WiFi_PWD", "wifi-secret"},
                         {"GSM_GPRS_PIN", "4711"},           {"GSM_GPRS_PASSWORD_2", "sim-secret"},
                         {"TLS_Client_Auth_Key", "key.pem"}, {"TLS_Client_Auth_Key_Password", "phrase"}};
    Project pb = secret.project();
    pb.certificates = {{"key.pem", "-----BEGIN PRIVATE KEY-----\nB-KEY\n"}};
    Project pa = Parts{}.project();
    Parts same_key = Parts{};
    same_key.parameters.push_back({"TLS_Client_Auth_Key", "key.pem"});
    pa = same_key.project();
    pa.certificates = {{"key.pem", "-----BEGIN PRIVATE KEY-----\nA-KEY\n"}};
    const ProjectDir a(pa), b(pb);
    const ToolRun r = diff(a, b);
    EXPECT_EQ(r.code, Exit_Failed);
    for (const char* secret_text : {"hunter2-secret", "n3w-Pa55", "wifi-secret", "4711", "sim-secret",
                                    "phrase", "key.pem", "A-KEY", "B-KEY"})
        EXPECT_EQ(r.out.find(secret_text), std::string::npos) << secret_text << " in\n" << r.out;
    for (const char* element :
         {"MQTT_Password", "WiFi_PWD", "GSM_GPRS_PIN", "GSM_GPRS_PASSWORD_2", "TLS_Client_Auth_Key_Password"})
        EXPECT_NE(r.out.find(std::string("ParGen.xml: ") + element +
                             ": changed (a secret: its values are not shown)"),
                  std::string::npos)
            << element << " in\n"
            << r.out;
    EXPECT_NE(
        r.out.find("TLS_Client_Auth_Key: the file it names in the Certificates folder differs (a secret"),
        std::string::npos)
        << r.out;
}

TEST(ProjectDiff, CertificateFilesAndProjectsThatDoNotCompile) {
    Parts tls;
    tls.parameters.push_back({"TLS_Client_CA_Certificate", "ca.pem"});
    Project pa = tls.project(), pb = tls.project();
    pa.certificates = {{"ca.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n"}};
    pb.certificates = {{"ca.pem", "-----BEGIN CERTIFICATE-----\nBBBB\n"}};
    const ProjectDir a(pa), b(pb);
    Result<ProjectDiff> d = diff_projects(a.dir(), b.dir());
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->documents, (std::vector<std::string>{"ParGen.xml: TLS_Client_CA_Certificate: the file "
                                                      "\"ca.pem\" in the Certificates folder differs"}));
    EXPECT_TRUE(d->banks_differ);

    // A project that does not compile is compared all the same.
    Parts broken;
    broken.read[0] = with(Read, {{"Slave_ID", "one"}});
    const ProjectDir c(broken.project());
    d = diff_projects(a.dir(), c.dir());
    ASSERT_TRUE(d.ok());
    EXPECT_TRUE(d->banks_differ);
    EXPECT_EQ(d->banks.find("Compiled banks: only " + path_text(a.dir()) + " compiles; "), 0u) << d->banks;
}

TEST(ProjectDiff, ErrorsExitWithTwo) {
    const ProjectDir a(Parts{}.project());
    ProjectDir broken(Parts{}.project());
    broken.put("MQTT_Set_Topic.xml", "<MQTT_Set_Topic>");
    const std::string missing = (a.dir() / "missing").string();
    const std::vector<std::vector<std::string>> calls = {{},
                                                         {a.dir().string()},
                                                         {a.dir().string(), "--all"},
                                                         {a.dir().string(), missing},
                                                         {broken.dir().string(), a.dir().string()}};
    for (const auto& args : calls) {
        const ToolRun r = run_command(cmd_diff, args);
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args.back());
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
}

} // namespace
} // namespace kt::test

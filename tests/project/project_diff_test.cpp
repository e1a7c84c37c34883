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

// ---- A project or an image on either side ----

// Parts whose image leaves something out: a disabled rule before the others, mnemonics.
Parts with_disabled_rule() {
    Parts p;
    p.read.insert(p.read.begin(), with(Read, {{"Enable", "N"}, {"IP_Address", "10.9.9.9"}}));
    return p;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ImageDiff, AProjectAndItsOwnImageAreTheSame) {
    const CompiledProject a(with_disabled_rule().project());
    ProjectDir copy;
    std::filesystem::copy(a.banks(), copy.dir() / "image");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{a.project(), a.banks()}, "The project and the image are the same: parameters, rules and banks.\n"},
        {{a.banks(), a.project()}, "The project and the image are the same: parameters, rules and banks.\n"},
        {{a.banks(), (copy.dir() / "image").string()},
         "The images are the same: parameters, rules and banks.\n"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_command(cmd_diff, c.args);
        EXPECT_EQ(r.code, Exit_Ok) << r.out << r.err;
        EXPECT_EQ(r.out.find(c.said), 0u) << r.out;
        // What the image does not keep is named once, after the result.
        EXPECT_EQ(count(r.out, "Not compared, as an image does not keep them:\n"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "  ModbusTCPM_SetAccess.xml: the disabled rules\n"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "  ModbusTCPM_SetAccess.xml: the mnemonics of the read and write rules\n"), 1u)
            << r.out;
    }
}

TEST(ImageDiff, NamesParametersAndRulesAsTheProjectNumbersThem) {
    const CompiledProject project(with_disabled_rule().project());
    Parts changed = with_disabled_rule();
    changed.parameters.insert(changed.parameters.end(), {{"MQTT_Server_Port", "8883"},
                                                         {"MQTT_Password", "n3w-Pa55"},
                                                         // not in any image: DNS servers while DNS is off
                                                         {"Eth_Conn_Primary_DNS1", "9"}});
    changed.read[2] = with(changed.read[2], {{"PollTime", "500"}, {"Mnemonic", "renamed"}});
    changed.read[0] = with(changed.read[0], {{"Mnemonic", "no matter"}});
    changed.publish.push_back(with(Publish, {{"Topic", "plant/v"}, {"Position", "4"}}));
    const CompiledProject image(changed.project());

    const ToolRun r = run_command(cmd_diff, {project.project(), image.banks()});
    EXPECT_EQ(r.code, Exit_Failed) << r.err;
    const std::vector<std::string> lines = {
        "ParGen.xml: MQTT_Server_Port: \"1883\" -> \"8883\"\n",
        "ParGen.xml: MQTT_Password: changed (a secret: its values are not shown)\n",
        "MQTT_Set_Topic.xml: MQTT_Publish row 3: added \"plant/v\" (\"temp\")\n",
        // The project's row 3 (row 1 is disabled) is the image's second rule.
        "ModbusTCPM_SetAccess.xml: Modbus_Read row 3 -> 2: PollTime \"1000\" -> \"500\"\n",
        "Banks: bank1.bin the same, bank2.bin differs",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = r.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "in\n" << r.out;
        at = found == std::string::npos ? at : found;
    }
    const std::string differences = r.out.substr(0, r.out.find("Not compared"));
    for (const char* left_out : {"Eth_Conn_Primary_DNS", "renamed", "no matter", "n3w-Pa55", "hunter2"})
        EXPECT_EQ(differences.find(left_out), std::string::npos) << left_out << " in\n" << r.out;
    EXPECT_EQ(count(r.out, "Not compared, as an image does not keep them:\n"), 1u) << r.out;
}

TEST(ImageDiff, CertificateTextsAndWhatCannotBeCompared) {
    Parts tls;
    tls.parameters.insert(tls.parameters.end(),
                          {{"TLS_Client_CA_Certificate", "ca.pem"}, {"TLS_Client_Auth_Key", "k.pem"}});
    Project pa = tls.project(), pb = tls.project();
    pa.certificates = {{"ca.pem", "AAAA\n"}, {"k.pem", "KEY-A\n"}};
    pb.certificates = {{"ca.pem", "BBBB\n"}, {"k.pem", "KEY-B\n"}};
    const CompiledProject a(pa), b(pb);
    const ToolRun r = run_command(cmd_diff, {a.banks(), b.banks()});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.out.find("ParGen.xml: TLS_Client_CA_Certificate: the text in the image differs\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find("ParGen.xml: TLS_Client_Auth_Key: the text in the image differs (a secret: not shown)\n"),
        std::string::npos)
        << r.out;
    for (const char* secret : {"KEY-A", "KEY-B"})
        EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;

    // An image that cannot be read back, and a project that does not compile, are errors.
    ProjectDir broken_image;
    std::filesystem::copy(a.banks(), broken_image.dir() / "image");
    broken_image.put("image/bank2.bin", "short");
    Parts broken;
    broken.read[0] = with(Read, {{"Slave_ID", "one"}});
    const ProjectDir uncompilable(broken.project());
    const struct {
        std::vector<std::string> args;
        std::string said;
    } errors[] = {
        {{a.project(), (broken_image.dir() / "image").string()},
         "kt40551 diff: The image in " + (broken_image.dir() / "image").string() +
             " cannot be read back: bank2.bin is 5 bytes; expected 32989 to 524288 bytes"},
        {{uncompilable.dir().string(), a.banks()},
         "kt40551 diff: " + uncompilable.dir().string() +
             " does not compile, so it cannot be compared with an image: "},
    };
    for (const auto& e : errors) {
        const ToolRun err = run_command(cmd_diff, e.args);
        EXPECT_EQ(err.code, Exit_Usage);
        EXPECT_EQ(err.out, "");
        EXPECT_EQ(err.err.find(e.said), 0u) << err.err;
    }
}

} // namespace
} // namespace kt::test

/*
 * Runs the kt40551 add-device command as a separate process against a temporary project and checks
 * its text report, JSON report, written documents and exit codes. Each test builds a fresh
 * Fixture, which writes a project holding one old publish topic and one old read rule, plus a
 * four-value register list. The second test then runs check, compile, a second add and map on the
 * same directory in that order, so each later step sees what the earlier ones wrote.
 */
#include "registers/add_device_command.h"

#include "common/files.h"
#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kt::test {
namespace {

// Starts from the default ParGen values and sets the working mode. Mode 1 lets writable values get
// write rules; the refusal test writes mode 0 to make the writable Setpoint fail.
std::string pargen(int mode) {
    ParGenValues values = new_document_values();
    values["NTP_Poll_Time"].text = "60";
    values["Ethernet_EN_GAT"].checked = true;
    values["Working_Mode"].position = mode;
    return document_text(values);
}

// The old read rule takes row 1 and position 0, so rows the command adds start at row 2, as the
// JSON test expects.
const Rows Old_Publish = {{{"Topic", "plant/old"},
                           {"Retained", "N"},
                           {"QoS", "0"},
                           {"DataType", "Int"},
                           {"Dimension", "2"},
                           {"Position", "0"},
                           {"Template", "$VALUE$"},
                           {"Mnemonic", "old"}}};
const Rows Old_Read = {{{"Enable", "Y"},
                        {"IP_Address", "198.51.100.7"},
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
                        {"Mnemonic", "old"}}};

// The two float32 voltages cover registers 30001 to 30004 without a gap, so they share one read
// request. Energy, a uint64 over four registers, needs a second request and the holding Setpoint a
// third, giving 3 requests against 4 values. Setpoint alone is writable, hence one subscribe topic
// and one write rule.
const char* List = "Name,Address,Register type,Data type,Byte order,Unit,Writable,Description\n"
                   "Voltage L1,30001,input,float32,CDAB,V,no,phase voltage\n"
                   "Voltage L2,30003,input,float32,CDAB,V,no,\n"
                   "Energy,30101,input,uint64,ABCD,Wh,no,\n"
                   "Setpoint,40011,holding,int16,,%,yes,\n";

// The list is named em3.csv, and the dry run, given no --prefix, shows topics under em3/ with
// spaces turned into underscores.
struct Fixture {
    ProjectDir project{Project{pargen(1), topics_doc(Old_Publish, {}), access_doc(Old_Read, {})}};
    std::string list_file = (project.dir() / "em3.csv").string();
    Fixture() { project.put("em3.csv", List); }
    std::string dir() const { return project.dir().string(); }
    // Reads at most 1 MiB (1 << 20 bytes) and dereferences the result directly, so callers only
    // name files the project holds.
    std::string read(const char* name) const {
        return *read_file(project.dir() / name, std::size_t{1} << 20);
    }
};

ToolRun add(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"add-device"};
    args.insert(args.end(), more.begin(), more.end());
    return run_kt40551(args);
}

// Given no --port or --slave, the report shows port 502 and slave ID 1. Both documents are
// compared byte for byte before and after the run.
TEST(AddDeviceCommand, DryRunShowsEverythingAndWritesNothing) {
    Fixture f;
    const std::string topics = f.read("MQTT_Set_Topic.xml");
    const std::string access = f.read("ModbusTCPM_SetAccess.xml");
    const ToolRun run = add({f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10", "--dry-run"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Device 192.0.2.10 port 502, slave ID 1, from " + f.list_file +
                           ": 4 values; working mode 1 (asynchronous)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("3 read requests in a poll cycle of the device; one rule per value would need 4"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("em3/Voltage_L1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("em3/Setpoint/set"), std::string::npos) << run.out;
    // The list gives one-based addresses such as 30001, while the written rule stores Address 0,
    // as the next test shows.
    EXPECT_NE(run.out.find("Addresses are in the classic one-based notation"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Nothing was written (--dry-run).\n"), std::string::npos) << run.out;
    EXPECT_EQ(f.read("MQTT_Set_Topic.xml"), topics);
    EXPECT_EQ(f.read("ModbusTCPM_SetAccess.xml"), access);
}

// The rows are appended to both documents, the project's own rows left as they were, and the
// project passes every check and compiles.
TEST(AddDeviceCommand, AddedProjectPassesTheCheckAndCompiles) {
    Fixture f;
    // A comment of the engineer's own stays where it is.
    f.project.put("ModbusTCPM_SetAccess.xml", "<!-- plant 4 -->" + access_doc(Old_Read, {}));
    const ToolRun run = add({f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10", "--slave", "3",
                             "--prefix", "plant/em3/", "--template", "json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(
        run.out.find("Added 4 publish and 1 subscribe topics to MQTT_Set_Topic.xml and 3 read and 1 write "
                     "rules to ModbusTCPM_SetAccess.xml.\n"),
        std::string::npos)
        << run.out;
    const std::string access = f.read("ModbusTCPM_SetAccess.xml");
    EXPECT_EQ(access.rfind("<!-- plant 4 -->", 0), 0u) << access;
    EXPECT_NE(access.find("Mnemonic=\"old\""), std::string::npos);
    // 30001 becomes Address 0, and the two voltages merge into one Input Register rule with NPoint
    // 4, two registers each.
    EXPECT_NE(access.find("IP_Address=\"192.0.2.10\" Port=\"502\" Slave_ID=\"3\" Type=\"Input Register\" "
                          "Address=\"0\" NPoint=\"4\""),
              std::string::npos)
        << access;
    const std::string topics = f.read("MQTT_Set_Topic.xml");
    EXPECT_NE(topics.find("Topic=\"plant/em3/Energy\""), std::string::npos) << topics;
    // The list's description becomes the topic's mnemonic, where there is one.
    EXPECT_NE(topics.find("Mnemonic=\"phase voltage\""), std::string::npos) << topics;
    EXPECT_NE(topics.find("Mnemonic=\"Energy\""), std::string::npos) << topics;
    // The json template is stored XML-escaped, so its quotes appear as &quot; in the file.
    EXPECT_NE(topics.find("{&quot;value&quot;:$VALUE$,&quot;unit&quot;:&quot;Wh&quot;"), std::string::npos)
        << topics;

    // The appended rows must pass the tool's own check and compile on the written project.
    const ToolRun check = run_kt40551({"check", "--all", f.dir()});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    const ToolRun compile = run_kt40551({"compile", f.dir()});
    EXPECT_EQ(compile.code, 0) << compile.out << compile.err;

    // Added twice, the second device takes other bytes and numbers its topics.
    const ToolRun again =
        add({f.dir(), "--registers", f.list_file, "--ip", "192.0.2.11", "--prefix", "plant/em3"});
    ASSERT_EQ(again.code, 0) << again.err;
    // The prefix has no trailing slash here and still yields plant/em3/Energy_2, numbered because
    // plant/em3/Energy already exists.
    EXPECT_NE(again.out.find("plant/em3/Energy_2"), std::string::npos) << again.out;
    const ToolRun map = run_kt40551({"map", f.dir()});
    EXPECT_EQ(map.out.find("both fill"), std::string::npos) << map.out;
    EXPECT_EQ(run_kt40551({"check", "--all", f.dir()}).code, 0);
}

// Content refusals end with code 1 and usage errors with code 2, and none of them writes anything.
TEST(AddDeviceCommand, RefusalsNameTheirReasonsAndWriteNothing) {
    Fixture f;
    const std::string topics = f.read("MQTT_Set_Topic.xml");
    f.project.put("bad.csv",
                  "Name,Address,Register type,Data type\nok,0,holding,uint16\nbad,1,holding,float33\n");
    const std::string bad = (f.project.dir() / "bad.csv").string();
    const ToolRun list = add({f.dir(), "--registers", bad, "--ip", "192.0.2.10"});
    EXPECT_EQ(list.code, 1);
    EXPECT_EQ(list.err,
              bad + ": line 3, column Data type: \"float33\" is no data type; give bool, int16, uint16, "
                    "int32, uint32, float32, int64, uint64, float64 or string(N) with N registers\n"
                    "kt40551 add-device: nothing was added: the register list has 1 row that cannot "
                    "be read\n");
    EXPECT_EQ(list.out, "");

    // Mode 0 refuses because Setpoint is writable and that mode has no write rules. The topic
    // document is compared afterwards to show nothing was written.
    f.project.put("ParGen.xml", pargen(0));
    const ToolRun mode0 = add({f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10"});
    EXPECT_EQ(mode0.code, 1);
    EXPECT_NE(mode0.err.find("working mode 0 has no write rules"), std::string::npos) << mode0.err;
    EXPECT_EQ(f.read("MQTT_Set_Topic.xml"), topics);

    struct Usage {
        std::vector<std::string> args;
        const char* message;
    };
    // Each entry breaks one rule: a missing --ip or --registers, a non-numeric --port, an unknown
    // template or option, and --sheet given with a CSV list.
    const std::vector<Usage> usages = {
        {{f.dir(), "--registers", f.list_file}, "--ip ADDRESS names the device"},
        {{f.dir(), "--ip", "192.0.2.10"}, "--registers FILE names the register list"},
        {{f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10", "--port", "x"},
         "--port takes a whole number"},
        {{f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10", "--template", "xml"},
         "--template takes value or json"},
        {{f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10", "--swap"}, "unknown option '--swap'"},
        {{f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10", "--sheet", "a"},
         "--sheet names a sheet of a workbook"},
    };
    for (const Usage& u : usages) {
        const ToolRun run = add(u.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(u.message), std::string::npos) << run.err;
    }
}

TEST(AddDeviceCommand, Json) {
    Fixture f;
    const ToolRun run =
        add({f.dir(), "--registers", f.list_file, "--ip", "192.0.2.10", "--dry-run", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["command"], "add-device");
    EXPECT_EQ(doc["requests"], 3);
    EXPECT_EQ(doc["requests_one_per_value"], 4);
    EXPECT_EQ(doc["written"], false);
    // Nine rows: 3 read rules, 4 publish topics, 1 subscribe topic and 1 write rule. The first is
    // row 2, after the old read rule.
    EXPECT_EQ(doc["rows"].size(), 3u + 4u + 1u + 1u);
    EXPECT_EQ(doc["rows"][0]["table"], "Modbus_Read");
    EXPECT_EQ(doc["rows"][0]["row"], 2);
    // At 2 bytes per register: 8 for the two float32 voltages, 8 for the uint64 energy and 2 for
    // the int16 setpoint.
    EXPECT_EQ(doc["arrays"]["input"]["used"], 8 + 8 + 2);
    EXPECT_TRUE(doc["ok"]);
}

} // namespace
} // namespace kt::test

/*
 * Tests plan_device, which turns a register list (CSV text through list_of), DeviceChoices and the
 * project's existing ProjectRows into a DevicePlan of read, publish, subscribe and write rows,
 * refusals, findings and counts. Most tests plan a list, assert ok() with the refusals as the
 * failure message, read cells through the ReadCol, PubCol, SubCol and WriteCol indexes, and then
 * run window_checks on the same project and plan to confirm the new rows pass the table checks.
 * Other tests cover topic naming (topic_level, default_prefix), payload templates, refusals for
 * lists and choices that cannot fit, and the preview_lines text.
 */
#include "registers/device_preview.h"
#include "registers/device_rows.h"
#include "registers/registers_fixture.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

// A meter map: 80 float32 values in four ranges of 20 input registers pairs each.
std::string meter_map() {
    // Each value is a float32 of two registers, so value i sits at register 2*i of its range and
    // range r starts at r*1000; for example, "value 1.1" is at 1002.
    std::string text = "Name,Address,Register type,Data type,Byte order,Unit\n";
    for (int range = 0; range < 4; ++range)
        for (int i = 0; i < 20; ++i)
            text += "value " + std::to_string(range) + "." + std::to_string(i) + "," +
                    std::to_string(range * 1000 + 2 * i) + ",input,float32,CDAB,V\n";
    return text;
}

// Each line gets its own trailing newline, so a list of refusals compares against text that ends
// in "\n", and an empty list gives "".
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// Four ranges are four requests instead of eighty; each topic reads its registers' bytes of
// its rule, and the new rows pass both windows' checks with no finding of the data map.
TEST(DevicePlan, MeterMapInFourRequests) {
    // A project with no rows, so the new rules are placed from byte 0 of the input array.
    const ProjectRows project{1};
    const DevicePlan plan = plan_device(list_of(meter_map()), choices(), project);
    ASSERT_TRUE(plan.ok()) << joined(plan.refusals);
    // The 20 values of a range are contiguous (registers 0 to 39), so each range joins into one
    // request.
    EXPECT_EQ(plan.requests, 4);
    EXPECT_EQ(plan.requests_one_per_value, 80);
    ASSERT_EQ(plan.read.size(), 4u);
    for (int r = 0; r < 4; ++r) {
        const Row& rule = plan.read[static_cast<std::size_t>(r)];
        EXPECT_EQ(rule[ReadCol::Type], "Input Register");
        EXPECT_EQ(rule[ReadCol::Address], std::to_string(r * 1000));
        // 20 float32 values times 2 registers each gives 40 points.
        EXPECT_EQ(rule[ReadCol::NPoint], "40");
        // Each rule fills 40 registers times 2 bytes, which is 80 bytes, and the rules are packed
        // back to back: 0, 80, 160 and 240.
        EXPECT_EQ(rule[ReadCol::Position], std::to_string(80 * r));
        // CDAB exchanges the two registers but keeps the bytes within each register, so only Swap
        // Word is set.
        EXPECT_EQ(rule[ReadCol::Swap], "N");
        EXPECT_EQ(rule[ReadCol::SwapWord], "Y");
        EXPECT_EQ(rule[ReadCol::Topic], "-1");
    }
    ASSERT_EQ(plan.publish.size(), 80u);
    // Index 21 is the 20 topics of range 0, then value 1 of range 1.
    const Row& topic = plan.publish[21]; // range 1, value 1
    EXPECT_EQ(topic[PubCol::Topic], "meter/value_1.1");
    EXPECT_EQ(topic[PubCol::DataType], "Float");
    EXPECT_EQ(topic[PubCol::Dimension], "4");
    // Register 1002 is 2 registers past its rule's start at 1000, which is 4 bytes, so the
    // position is the rule's 80 plus 4, which is 84.
    EXPECT_EQ(topic[PubCol::Position], "84");
    EXPECT_EQ(topic[PubCol::Template], "$VALUE$");
    EXPECT_EQ(topic[PubCol::OnChange], "Y");
    EXPECT_EQ(topic[PubCol::Mnemonic], "value 1.1");
    EXPECT_EQ(window_checks(project, plan), "");
    EXPECT_TRUE(plan.findings.empty()) << plan.findings.front().text;
    // 4 rules times 80 bytes gives 320.
    EXPECT_EQ(plan.input.used, 320);
    // 80 divided by 4 gives the "20 times".
    EXPECT_EQ(requests_text(plan), "4 read requests in a poll cycle of the device; one rule per value would "
                                   "need 80 (20 times as many).");
}

// How values join one rule: the gap it may bridge, the 125 registers of a request, the byte
// order, and pairs that Swap Word exchanges starting at an even register.
TEST(DevicePlan, WhichValuesShareARule) {
    // The rows leave out the register type; the loop below inserts "holding" as the third field of
    // each row.
    struct Case {
        const char* what;
        std::string rows; // Name,Address,Type,Byte order
        int gap;
        std::vector<std::string> rules; // "Address NPoint Swap SwapWord"
        std::vector<int> positions;     // of the topics
    };
    const std::vector<Case> cases = {
        {"a gap of 9 registers with the gap 8",
         "a,0,uint16,\nb,10,uint16,\n",
         8,
         {"0 1 N N", "10 1 N N"},
         {0, 2}},
        {"a gap of 9 registers with the gap 9", "a,0,uint16,\nb,10,uint16,\n", 9, {"0 11 N N"}, {0, 20}},
        {"no gap at all", "a,0,uint16,\nb,1,uint16,\n", 0, {"0 2 N N"}, {0, 2}},
        {"another byte order", "a,0,float32,ABCD\nb,2,float32,CDAB\n", 8, {"0 2 N N", "2 2 N Y"}, {0, 4}},
        {"bytes swapped apart from words",
         "a,0,float32,BADC\nb,2,uint16,BA\nc,3,uint16,AB\n",
         8,
         {"0 3 Y N", "3 1 N N"},
         {0, 4, 6}},
        {"a 16-bit value in a word-swapped rule moves with its pair",
         "a,0,float32,CDAB\nb,2,uint16,\nc,4,float32,CDAB\n",
         8,
         {"0 6 N Y"},
         {0, 6, 8}},
        {"the last odd register stays", "a,0,float32,CDAB\nb,2,uint16,\n", 8, {"0 3 N Y"}, {0, 4}},
        {"a swapped pair must start at an even register",
         "a,0,float32,CDAB\nb,2,uint16,\nc,3,float32,CDAB\n",
         8,
         {"0 3 N Y", "3 2 N Y"},
         {0, 4, 6}},
        {"a string never shares a word-swapped rule",
         "a,0,float32,CDAB\ns,2,string(2),\n",
         8,
         {"0 2 N Y", "2 2 N N"},
         {0, 4}},
        {"125 registers at most",
         [] {
             // 64 uint32 values at 0, 2 and so on up to 126 span 128 registers. A request can hold
             // 125 registers, and a pair is never split, so the first rule takes 62 values (124
             // registers) and the second takes the last 4 registers.
             std::string rows;
             for (int i = 0; i < 64; ++i)
                 rows += "v" + std::to_string(i) + "," + std::to_string(2 * i) + ",uint32,\n";
             return rows;
         }(),
         8,
         {"0 124 N N", "124 4 N N"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string rows;
        std::size_t start = 0;
        // Every row in the cases ends in '\n', so find never returns npos here and each pass
        // consumes exactly one row.
        while (start < c.rows.size()) {
            const std::size_t end = c.rows.find('\n', start);
            std::string line = c.rows.substr(start, end - start);
            // This is the second comma, so "a,0,uint16," becomes "a,0,holding,uint16,".
            const std::size_t second = line.find(',', line.find(',') + 1);
            rows += line.substr(0, second) + ",holding" + line.substr(second) + "\n";
            start = end + 1;
        }
        const DevicePlan plan =
            plan_device(list_of("Name,Address,Register type,Data type,Byte order\n" + rows), choices(c.gap),
                        ProjectRows{1});
        ASSERT_TRUE(plan.ok()) << joined(plan.refusals);
        std::vector<std::string> got;
        for (const Row& r : plan.read)
            got.push_back(r[ReadCol::Address] + " " + r[ReadCol::NPoint] + " " + r[ReadCol::Swap] + " " +
                          r[ReadCol::SwapWord]);
        EXPECT_EQ(got, c.rules);
        // An empty positions list skips the check; only the 125-register case leaves it empty.
        if (!c.positions.empty()) {
            std::vector<int> positions;
            for (const Row& p : plan.publish)
                positions.push_back(std::stoi(p[PubCol::Position]));
            EXPECT_EQ(positions, c.positions);
        }
        EXPECT_EQ(window_checks(ProjectRows{1}, plan), "");
    }
}

// New rules take only bytes nothing of the project covers, disabled rules included; each coil
// is a rule of its own in a byte of its own.
TEST(DevicePlan, PlacedAroundTheProjectAndBitsAlone) {
    ProjectRows project{1};
    // Five registers fill 10 bytes; the last argument "N" on the next row marks that rule
    // disabled, yet its bytes still count as taken.
    project.read.push_back(read_row("Holding Register", 0, 5, 0));         // bytes 0-9
    project.read.push_back(read_row("Holding Register", 100, 5, 10, "N")); // 10-19, disabled
    project.publish.push_back(publish_row("plant/old", "Int", 4, 20));     // 20-23
    // Eight coils pack into the single byte 30.
    project.read.push_back(read_row("Coil Status", 0, 8, 30));             // 30
    // Bytes 0 to 23 are taken, so the float32 takes 24 to 27, and each coil gets a whole byte of
    // its own, 28 and then 29, below the project's byte 30.
    const DevicePlan plan = plan_device(list_of("Name,Address,Register type,Data type\n"
                                                "level,0,holding,float32\n"
                                                "pump on,5,coil,bool\n"
                                                "pump fault,6,coil,bool\n"),
                                        choices(), project);
    ASSERT_TRUE(plan.ok()) << joined(plan.refusals);
    ASSERT_EQ(plan.read.size(), 3u);
    EXPECT_EQ(plan.read[0][ReadCol::Position], "24");
    EXPECT_EQ(plan.read[1][ReadCol::Type], "Coil Status");
    EXPECT_EQ(plan.read[1][ReadCol::NPoint], "1");
    EXPECT_EQ(plan.read[1][ReadCol::Position], "28");
    EXPECT_EQ(plan.read[2][ReadCol::Position], "29");
    EXPECT_EQ(plan.read[1][ReadCol::Mnemonic], "pump on");
    EXPECT_EQ(plan.publish[1][PubCol::DataType], "Int");
    EXPECT_EQ(plan.publish[1][PubCol::Dimension], "1");
    EXPECT_EQ(plan.publish[1][PubCol::Position], "28");
    // The project already has three read rules, so the first new rule lands in row 4.
    EXPECT_EQ(plan.read_before, 3);
    EXPECT_EQ(plan.rules[0].row, 4);
    EXPECT_EQ(window_checks(project, plan), "");
    // The bits a coil's byte leaves empty are named, with the device.
    ASSERT_FALSE(plan.findings.empty());
    // The publish table holds plant/old, then level, then pump on as row 3; the coil fills only
    // bit 28.0, which leaves bits 1 to 7 of its byte unfilled.
    EXPECT_NE(joined(finding_lines(plan))
                  .find("MQTT_Publish row 3 \"meter/pump_on\" takes bits 28.1-28.7 of the "
                        "input array, which no enabled read rule fills: its data never "
                        "changes (with the device)"),
              std::string::npos)
        << joined(finding_lines(plan));
}

// Writable values are subscribed and written back from bytes of their own; what Modbus cannot
// write, or what the choices do not allow, is refused with the reason.
TEST(DevicePlan, WritableValues) {
    const std::string text = "Name,Address,Register type,Data type,Byte order,Writable,Unit\n"
                             "setpoint,10,holding,float32,CDAB,RW,degC\n"
                             "run,3,coil,bool,,yes,\n"
                             "level,0,input,uint16,,no,\n";
    const DevicePlan plan = plan_device(list_of(text), choices(), ProjectRows{1});
    ASSERT_TRUE(plan.ok()) << joined(plan.refusals);
    // Only setpoint and run are marked writable; "no" leaves level read-only.
    ASSERT_EQ(plan.subscribe.size(), 2u);
    ASSERT_EQ(plan.write.size(), 2u);
    EXPECT_EQ(plan.subscribe[0][SubCol::Topic], "meter/setpoint/set");
    EXPECT_EQ(plan.subscribe[0][SubCol::DataType], "Float");
    // Written values have their own bytes: the float32 setpoint takes 0 to 3, so the coil run
    // lands at byte 4.
    EXPECT_EQ(plan.subscribe[0][SubCol::Position], "0");
    EXPECT_EQ(plan.write[0][WriteCol::Type], "Holding Register");
    EXPECT_EQ(plan.write[0][WriteCol::Address], "10");
    EXPECT_EQ(plan.write[0][WriteCol::NPoint], "2");
    EXPECT_EQ(plan.write[0][WriteCol::Position], "0");
    // The CDAB byte order of setpoint carries over to the write rule as Swap Word.
    EXPECT_EQ(plan.write[0][WriteCol::SwapWord], "Y");
    EXPECT_EQ(plan.write[0][WriteCol::OnChange], "Y");
    EXPECT_EQ(plan.write[0][WriteCol::PollTime], "0");
    EXPECT_EQ(plan.write[1][WriteCol::Type], "Coil Status");
    EXPECT_EQ(plan.write[1][WriteCol::Position], "4");
    EXPECT_EQ(window_checks(ProjectRows{1}, plan), "");

    // With read_only set, the writable marks are ignored rather than refused, and the plan stays
    // ok.
    DeviceChoices read_only = choices();
    read_only.read_only = true;
    const DevicePlan quiet = plan_device(list_of(text), read_only, ProjectRows{1});
    ASSERT_TRUE(quiet.ok());
    EXPECT_TRUE(quiet.subscribe.empty());
    EXPECT_TRUE(quiet.write.empty());

    const DevicePlan input = plan_device(list_of("Name,Address,Register type,Data type,Writable\n"
                                                 "level,0,input,uint16,yes\n"),
                                         choices(), ProjectRows{1});
    // A refused list produces no rows at all, which the check of read below confirms.
    EXPECT_EQ(joined(input.refusals),
              "Modbus writes only coils and holding registers, and the list marks discrete inputs or input "
              "registers writable (line 2); correct the list or add the device read-only\n");
    EXPECT_TRUE(input.read.empty());
}

// Working mode 0: a rule per value linked to its topic, no positions, no writing.
TEST(DevicePlan, SynchronousMode) {
    // A mode 0 project whose second topic already has the name the list's level would get.
    ProjectRows project{0};
    project.publish.push_back(publish_row("plant/old"));
    project.publish.push_back(publish_row("meter/level"));
    const std::string text = "Name,Address,Register type,Data type,Writable\n"
                             "level,0,holding,float32,no\n"
                             "mode,2,holding,uint16,yes\n";
    const DevicePlan refused = plan_device(list_of(text), choices(), project);
    EXPECT_EQ(
        joined(refused.refusals),
        "working mode 0 has no write rules and subscribes to one topic only, so the writable values (line "
        "3) cannot be written in it; add the device read-only\n");

    DeviceChoices c = choices();
    c.read_only = true;
    // 500 ms is under the 1000 ms floor of mode 0; 2000 ms is accepted further down.
    c.poll_ms = 500;
    EXPECT_EQ(joined(plan_device(list_of(text), c, project).refusals),
              "the poll time 500 ms is not from 1000 to 100000000 ms (working mode 0 polls at most once a "
              "second)\n");
    c.poll_ms = 2000;
    const DevicePlan plan = plan_device(list_of(text), c, project);
    ASSERT_TRUE(plan.ok()) << joined(plan.refusals);
    // Mode 0 joins nothing, so there is one request per value.
    EXPECT_EQ(plan.requests, 2);
    ASSERT_EQ(plan.read.size(), 2u);
    EXPECT_EQ(plan.read[0][ReadCol::NPoint], "2");
    // The new topics follow the project's two; a name already taken is numbered.
    EXPECT_EQ(plan.publish[0][PubCol::Topic], "meter/level_2");
    // The topic column indexes the publish table from 0; the project's topics take 0 and 1, so the
    // new ones are 2 and 3.
    EXPECT_EQ(plan.read[0][ReadCol::Topic], "2");
    EXPECT_EQ(plan.read[1][ReadCol::Topic], "3");
    // Mode 0 places nothing in the input array, so the position and data type stay empty.
    EXPECT_EQ(plan.publish[0][PubCol::Position], "");
    EXPECT_EQ(plan.publish[0][PubCol::DataType], "");
    EXPECT_EQ(window_checks(project, plan), "");
    // The project's own topics, which nothing feeds, and none of the device's.
    EXPECT_EQ(plan.findings.size(), 2u);
    // The count of true entries is 0: both findings already held for the project without the
    // device.
    EXPECT_EQ(std::count(plan.finding_is_new.begin(), plan.finding_is_new.end(), true), 0);
}

TEST(DevicePlan, TopicNamesAndPayloads) {
    EXPECT_EQ(topic_level("Voltage L1-N"), "Voltage_L1-N");
    // Surrounding spaces are dropped, and "/", "+", "#" and "$" each become "_".
    EXPECT_EQ(topic_level(" a/b+c#d$e "), "a_b_c_d_e");
    EXPECT_EQ(topic_level("T\xC2\x85x"), "T_x"); // a C1 control character
    // The literal is split so that "C" is not read as part of the \xB0 hex escape; the UTF-8
    // degree sign is kept.
    EXPECT_EQ(topic_level("Temp \xC2\xB0"
                          "C"),
              "Temp_\xC2\xB0"
              "C");
    // A name of nothing but separators gives an empty level.
    EXPECT_EQ(topic_level("///"), "");
    // The prefix is the file name without its folder or extension, with its space made "_".
    EXPECT_EQ(default_prefix("lists/EM-3 v2.csv"), "EM-3_v2");
    // When nothing of the name is left, the prefix falls back to "device".
    EXPECT_EQ(default_prefix("$$$.xlsx"), "device");

    DeviceChoices c = choices();
    c.payload = TemplateChoice::JsonObject;
    c.timer_ms = 60000;
    // The duplicated name "energy" is numbered, the CSV's doubled quotes give the unit k"Wh", and
    // the name "///" has no level left, so its topic falls back to "register" plus its address.
    const DevicePlan plan = plan_device(list_of("Name,Address,Register type,Data type,Unit\n"
                                                "energy,0,holding,uint32,kWh\n"
                                                "energy,2,holding,uint32,\"k\"\"Wh\"\"\"\n"
                                                "///,4,holding,string(2),\n"),
                                        c, ProjectRows{1});
    ASSERT_TRUE(plan.ok()) << joined(plan.refusals);
    EXPECT_EQ(plan.publish[0][PubCol::Template], "{\"value\":$VALUE$,\"unit\":\"kWh\",\"time\":\"$TIME$\"}");
    EXPECT_EQ(plan.publish[1][PubCol::Topic], "meter/energy_2");
    // The quotes in the unit are escaped inside the JSON string.
    EXPECT_EQ(plan.publish[1][PubCol::Template],
              "{\"value\":$VALUE$,\"unit\":\"k\\\"Wh\\\"\",\"time\":\"$TIME$\"}");
    EXPECT_EQ(plan.publish[2][PubCol::Topic], "meter/register_4");
    // A string value is quoted, and an empty unit leaves out the "unit" key.
    EXPECT_EQ(plan.publish[2][PubCol::Template], "{\"value\":\"$VALUE$\",\"time\":\"$TIME$\"}");
    EXPECT_EQ(plan.publish[2][PubCol::DataType], "String");
    // string(2) is two registers, which is 4 bytes.
    EXPECT_EQ(plan.publish[2][PubCol::Dimension], "4");
    EXPECT_EQ(plan.publish[0][PubCol::OnTimer], "Y");
    EXPECT_EQ(plan.publish[0][PubCol::Time], "60000");
    EXPECT_EQ(window_checks(ProjectRows{1}, plan), "");

    const DevicePlan dollar =
        plan_device(list_of("Name,Address,Register type,Data type,Unit\nprice,0,holding,uint32,$/kWh\n"), c,
                    ProjectRows{1});
    EXPECT_EQ(joined(dollar.refusals),
              "a unit holding \"$\" cannot stand in a template, where \"$\" marks a keyword (line 2)\n");
}

// A list that does not fit is refused with what it would need.
TEST(DevicePlan, RefusedWhenItDoesNotFit) {
    // Every publish row takes byte 1439. The read rules fill 250 bytes for each 125 registers, and
    // 100 bytes for the last 50, which covers 0 to 1349 and leaves bytes 1350 to 1438, a single
    // free run of 89 bytes.
    ProjectRows full{1};
    for (int i = 0; i < 1020; ++i)
        full.publish.push_back(publish_row("t/" + std::to_string(i), "Int", 1, 1439));
    full.read.push_back(read_row("Holding Register", 0, 125, 0));
    full.read.push_back(read_row("Holding Register", 125, 125, 250));
    full.read.push_back(read_row("Holding Register", 250, 125, 500));
    full.read.push_back(read_row("Holding Register", 375, 125, 750));
    full.read.push_back(read_row("Holding Register", 500, 125, 1000));
    full.read.push_back(read_row("Holding Register", 625, 50, 1250)); // to 1349
    std::string text = "Name,Address,Register type,Data type\n";
    for (int i = 0; i < 30; ++i)
        text += "v" + std::to_string(i) + "," + std::to_string(20 * i) + ",holding,float32\n";
    // With a gap of 0, the 30 float32 values 20 registers apart are 30 runs of 4 bytes (120
    // bytes). 89 free bytes hold 22 of those runs, so 8 have no room; 1020 + 30 - 1024 = 26
    // publish rows too many.
    const DevicePlan plan = plan_device(list_of(text), choices(0), full);
    EXPECT_EQ(
        joined(plan.refusals),
        "the input array has no room for 8 runs of the device: it needs 120 bytes in 30 runs of up to 4 "
        "bytes, and of its 1440 bytes 89 are free, the longest free run 89 bytes\n"
        "the publish table holds 1024 rules; it has 1020 and the device needs 30: 26 too many\n");
    EXPECT_TRUE(plan.publish.empty());

    // Three bad choices at once show that each is refused with its own line, in this order.
    DeviceChoices bad = choices();
    bad.ip = "192.0.2";
    bad.slave = 0;
    bad.prefix = "plant/#";
    EXPECT_EQ(
        joined(plan_device(list_of(text), bad, ProjectRows{1}).refusals),
        "the device's address \"192.0.2\" is not four numbers from 0 to 255 joined by dots (192.0.2.10)\n"
        "the slave ID 0 is not from 1 to 247\n"
        "the topic prefix \"plant/#\" cannot begin a topic: \"+\" and \"#\" are wildcards, which only a "
        "subscribe topic may hold\n");
}

TEST(DevicePlan, PreviewNamesEveryRowAndAssumption) {
    // a covers registers 0 and 1 and b is register 5, so one rule reads 0 to 5 (6 points, 12
    // bytes), and registers 2 to 4 are read though the list names none of them.
    const DevicePlan plan = plan_device(list_of("Name,Address,Register type,Data type,Byte order,Unit\n"
                                                "a,0,holding,float32,CDAB,V\n"
                                                "b,5,holding,uint16,,A\n"),
                                        choices(), ProjectRows{1});
    ASSERT_TRUE(plan.ok()) << joined(plan.refusals);
    const std::string text = joined(preview_lines(plan, "meter.csv"));
    EXPECT_NE(text.find("Read rule (Modbus_Read):\n  row 1"), std::string::npos) << text;
    EXPECT_NE(
        text.find(
            "meter Holding Register 0-5  Holding Register 0-5, 6 points, Swap Word (3 not in the list)"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Publish topics (MQTT_Publish):\n  row 1"), std::string::npos) << text;
    EXPECT_NE(text.find("meter/b"), std::string::npos) << text;
    // Swap Word exchanges registers 4 and 5, so b at register 5 lands at bytes 8 and 9 instead of
    // 10 and 11; bytes 4 to 7 and 10 to 11 are then filled but taken by no topic.
    EXPECT_NE(text.find("bytes 8-9"), std::string::npos) << text;
    EXPECT_NE(text.find("line 2: 0, float32, CDAB, V"), std::string::npos) << text;
    EXPECT_NE(text.find("line 3: 5, uint16, AB (default), A"), std::string::npos) << text;
    EXPECT_NE(text.find("Input array: 12 bytes used; 1440 of its 1440 bytes were free, 1428 stay free."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("3 registers that the list does not name are read"), std::string::npos) << text;
    EXPECT_NE(text.find("A one-register value read by a rule that exchanges register pairs"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            "Data map with the device:\n  warning: Modbus_Read row 1 \"meter Holding Register 0-5\" "
            "fills bytes 4-7 and bytes 10-11 of the input array, which no publish topic takes: the data goes "
            "nowhere "
            "(with the device)"),
        std::string::npos)
        << text;
}

} // namespace
} // namespace kt::test

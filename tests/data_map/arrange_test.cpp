/*
 * Tests the arrangement that parts read, write and topic rows filling the same bytes of a data
 * array, first on in-memory tables and then through the kt40551 arrange command on a project
 * directory. arrange_arrays takes the working mode and the four tables. It returns the position
 * moves, notes, refusals and the findings before and after the moves. The table cases compare the
 * moves, as text from the moves helper, against expected lines and check that no Overlap finding
 * survives. The command test runs a dry run first, then a real run, then a run on the already
 * arranged project.
 */
#include "data_map/arrange.h"
#include "data_map/arrange_command.h"

#include "common/files.h"
#include "data_map/map_fixture.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kt::test {
namespace {

// Puts the name first so the cases read like a list of topics, then passes the arguments on to
// publish in its own order.
Row topic(const std::string& name, int position, int dimension) {
    return publish(position, dimension, name);
}

// Formats each move as the table's element name, the 1-based row, and the old and new position,
// for example "Modbus_Read 2 10->20", so a whole arrangement compares as one vector.
std::vector<std::string> moves(const Arrangement& a) {
    std::vector<std::string> lines;
    for (const PositionMove& m : a.moves)
        lines.push_back(std::string(table_desc(m.owner.table).element) + " " + std::to_string(m.owner.row) +
                        " " + std::to_string(m.from) + "->" + std::to_string(m.to));
    return lines;
}

// What moves, and what the data map says afterwards: no two rules fill the same bytes, every topic
// still reads the rule it read.
TEST(Arrange, PartsOverlappingRulesWithTheirTopics) {
    // One scenario: read rules and publish topics in, the expected moves out in order, and how
    // many notes should come with them.
    struct Case {
        const char* what;
        std::vector<Row> read;
        std::vector<Row> publish;
        std::vector<std::string> moves;
        std::size_t notes = 0;
    };
    // Holding Register points take two bytes each here, so read_rule at 0 with 10 points fills
    // bytes 0-19. In the third case the rule at 10 fills 10-29 and overlaps. It moves to 20, the
    // topic "second" at bytes 20-23 reads only that rule and moves with it by the same 10 bytes,
    // and "shared" at 10 reads both rules, stays, and yields the one note.
    const std::vector<Case> cases = {
        {"nothing overlaps: nothing moves",
         {read_rule("Holding Register", 0, 5), read_rule("Holding Register", 20, 5)},
         {topic("a", 0, 2), topic("b", 30, 2)},
         {}},
        {"status rules in different bits of one byte are meant so",
         {read_rule("Coil Status", 5, 4, 0), read_rule("Coil Status", 5, 4, 4)},
         {topic("a", 5, 1)},
         {}},
        {"the second rule moves behind the first, with the topic that reads only it",
         {read_rule("Holding Register", 0, 10), read_rule("Holding Register", 10, 10)},
         {topic("first", 0, 2), topic("shared", 10, 2), topic("second", 20, 4)},
         {"MQTT_Publish 3 20->30", "Modbus_Read 2 10->20"},
         1},
        {"rules after it keep their order",
         {read_rule("Holding Register", 0, 10), read_rule("Holding Register", 0, 10),
          read_rule("Holding Register", 20, 10)},
         {},
         {"Modbus_Read 2 0->20", "Modbus_Read 3 20->40"}},
        {"a topic that reads two rules side by side keeps them together",
         {read_rule("Holding Register", 0, 1), read_rule("Holding Register", 0, 2),
          read_rule("Holding Register", 4, 2)},
         {topic("pair", 2, 4)},
         {"MQTT_Publish 1 2->4", "Modbus_Read 2 0->2", "Modbus_Read 3 4->6"}},
        {"a topic that reads nothing is never covered",
         {read_rule("Holding Register", 0, 2), read_rule("Holding Register", 0, 2)},
         {topic("lonely", 4, 2)},
         {"Modbus_Read 2 0->6"}},
    };
    // The trace names the failing case, since all cases share these assertions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Working mode 1 with the tables in the order mode, publish, subscribe, read, write; this
        // test leaves subscribe and write empty.
        const MapTables tables{1, c.publish, {}, c.read, {}};
        const Arrangement a = arrange_arrays(tables);
        // The refusal text is streamed only when the assertion fails, so front() is not reached on
        // an empty refusal list.
        ASSERT_TRUE(a.ok()) << a.refusals.front();
        EXPECT_EQ(moves(a), c.moves);
        EXPECT_EQ(a.notes.size(), c.notes);
        for (const MapFinding& f : a.findings_after)
            EXPECT_NE(f.kind, MapFindingKind::Overlap) << f.text;
        // When nothing moves, the findings must come out unchanged in number.
        if (c.moves.empty()) {
            EXPECT_EQ(a.findings_after.size(), a.findings_before.size());
        }
    }
}

// Covers the output array, a topic pinned by its template markers, arrays too small to part the
// rules, and the mode without arrays.
TEST(Arrange, OutputArrayAndWhatCannotMove) {
    // Two subscribe topics fill the same bytes; the write rule that takes the second moves with it.
    const std::vector<Row> sub = {subscribe(0, 2), subscribe(0, 4)};
    // The first write rule fills bytes 0-1, which both topics cover; the second fills 2-3, which
    // only the second topic covers, so it moves with that topic from 2 to 4.
    const std::vector<Row> write = {write_rule("Holding Register", 0, 1),
                                    write_rule("Holding Register", 2, 1)};
    Arrangement a = arrange_arrays({1, {}, sub, {}, write});
    ASSERT_TRUE(a.ok()) << a.refusals.front();
    EXPECT_EQ(moves(a), (std::vector<std::string>{"MQTT_Subscribe 2 0->2", "Modbus_Write 2 2->4"}));
    EXPECT_EQ(a.notes.size(), 1u); // the first write rule reads bytes both topics fill

    // A topic whose template's markers give its bytes stays; the other one moves around it.
    const std::vector<Row> marked = {subscribe(0, 2, "@i0.16@"), subscribe(0, 2)};
    // The marked topic keeps position 0 and only the unmarked second one is moved.
    a = arrange_arrays({1, {}, marked, {}, {}});
    ASSERT_TRUE(a.ok()) << a.refusals.front();
    EXPECT_EQ(moves(a), (std::vector<std::string>{"MQTT_Subscribe 2 0->3"}));

    // Arrays that cannot hold the rules apart.
    std::vector<Row> full;
    // Thirteen rules of 125 points need 13 x 125 x 2 = 3250 bytes, more than the 1500 the refusal
    // names, so nothing may move at all.
    for (int i = 0; i < 13; ++i)
        full.push_back(read_rule("Holding Register", 0, 125));
    a = arrange_arrays({1, {}, {}, full, {}});
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.moves.empty());
    EXPECT_EQ(a.refusals.front(),
              "the input array cannot hold every rule apart: they and their topics need 3250 "
              "bytes, the rules can fill 1500 and the topics start below byte 1440");

    // Working mode 0 has no arrays.
    const std::vector<Row> twice = {read_rule("Holding Register", 0, 2), read_rule("Holding Register", 0, 2)};
    // Mode 0 yields no moves even for two rules on the same bytes, and no refusal.
    a = arrange_arrays({0, {}, {}, twice, {}});
    EXPECT_TRUE(a.ok());
    EXPECT_TRUE(a.moves.empty());
}

// Runs the command on a real project: a dry run must report without writing, a real run must write
// the new position, and a further run must find nothing left to do.
TEST(ArrangeCommand, ShowsThenWritesTheMoves) {
    const TempDir project;
    const std::string dir = project.path().string();
    // Builds one Modbus_Read row with Position 0 and two Holding Register points, so two such rows
    // both fill bytes 0-3.
    const auto rule = [](const char* address, const char* name) {
        return std::string("<row Enable=\"Y\" IP_Address=\"") + address +
               "\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" NPoint=\"2\" "
               "PollTime=\"1000\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"" +
               name + "\"/>";
    };
    ASSERT_TRUE(write_file_atomic(project.path() / "ParGen.xml",
                                  "<Par_Gen><Working_Mode>1</Working_Mode></Par_Gen>"));
    ASSERT_TRUE(
        write_file_atomic(project.path() / "ModbusTCPM_SetAccess.xml",
                          "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + rule("192.0.2.1", "one") +
                              rule("192.0.2.2", "two") +
                              "</Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>"));
    // Snapshot of the file, compared after the dry run to prove it was left as it was.
    const std::string before = *read_file(project.path() / "ModbusTCPM_SetAccess.xml", 1 << 20);

    ToolRun run = run_kt40551({"arrange", dir, "--dry-run"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "1 move parts the rules that fill the same bytes, each with the topics that read them:\n"
              "  Modbus_Read row 2 \"two\": Position 0 -> 4\n"
              "Data map after the moves:\n"
              "  warning: Modbus_Read row 1 \"one\" fills bytes 0-3 of the input array, which no publish "
              "topic takes: the data goes nowhere\n"
              "  warning: Modbus_Read row 2 \"two\" fills bytes 4-7 of the input array, which no publish "
              "topic takes: the data goes nowhere\n"
              "Nothing was written (--dry-run).\n");
    // The dry run must leave the file byte for byte as it was.
    EXPECT_EQ(*read_file(project.path() / "ModbusTCPM_SetAccess.xml", 1 << 20), before);

    run = run_kt40551({"arrange", dir});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string after = *read_file(project.path() / "ModbusTCPM_SetAccess.xml", 1 << 20);
    EXPECT_NE(after.find("Position=\"4\" Bit=\"0\" Mnemonic=\"two\""), std::string::npos) << after;
    // No topic moved, so the command must not create a topic file.
    EXPECT_FALSE(std::filesystem::exists(project.path() / "MQTT_Set_Topic.xml"));

    run = run_kt40551({"arrange", dir});
    EXPECT_EQ(run.out, "No two rules fill the same bytes: nothing to arrange.\n");
    // No directory argument gives exit code 2, and a directory that does not exist gives 1.
    EXPECT_EQ(run_kt40551({"arrange"}).code, 2);
    EXPECT_EQ(run_kt40551({"arrange", (project.path() / "none").string()}).code, 1);
}

} // namespace
} // namespace kt::test

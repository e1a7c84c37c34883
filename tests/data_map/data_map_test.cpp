/*
 * Tests the data map built from a project's publish topics, subscribe topics, read rules and write
 * rules. It checks the findings the map reports, the words of its entries and findings, and the
 * rows it leaves out. It also checks that its byte ranges agree with the access table's last-byte
 * check, the SVG picture drawn from the map, and the map command run over saved documents. Each
 * test builds a Project through the fixture helpers and calls map(), then compares the result,
 * often flattened to plain values so that whole lists compare with ==.
 */
#include "data_map/data_map.h"

#include "common/files.h"
#include "common/xml.h"
#include "data_map/data_map_picture.h"
#include "data_map/map_command.h"
#include "data_map/map_fixture.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace kt {
namespace {

using namespace kt::test;

// A finding as the cases name it: its kind, its rows and its bits.
struct Expected {
    // Which check raised the finding; compared as a whole with the other fields, so a finding of
    // the right kind on the wrong rows still fails.
    MapFindingKind kind;
    // The rows the finding blames, in the order the map lists them.
    std::vector<MapOwner> owners;
    // All of the finding's ranges joined with ", ", so two ranges read as one string such as "bits
    // 10.0-10.1, bits 10.5-10.7".
    std::string ranges;
    bool operator==(const Expected&) const = default;
};

// Flattens each finding of the map, in its order, into an Expected, so the list of cases compares
// with one EXPECT_EQ.
std::vector<Expected> found(const DataMap& map) {
    std::vector<Expected> out;
    // Builds the ranges text: the separator goes in only before the second and later ranges, and a
    // finding with no range gives "".
    for (const MapFinding& f : map.findings) {
        std::string ranges;
        for (const DataRange& r : f.ranges)
            ranges += (ranges.empty() ? "" : ", ") + range_text(r);
        out.push_back({f.kind, f.owners, ranges});
    }
    return out;
}

// Lets gtest print an Expected when a comparison fails; the kind is printed as its integer value.
std::ostream& operator<<(std::ostream& os, const Expected& e) {
    os << static_cast<int>(e.kind) << " [";
    for (const MapOwner& o : e.owners)
        os << owner_text(o) << ";";
    return os << "] " << e.ranges;
}

// Owners are a table with a row numbered from 1, the same number the finding texts show as "row
// 1".
constexpr MapOwner R1{TableId::ModbusRead, 1}, R2{TableId::ModbusRead, 2};
constexpr MapOwner P1{TableId::Publish, 1}, P2{TableId::Publish, 2};
constexpr MapOwner S1{TableId::Subscribe, 1}, S2{TableId::Subscribe, 2};
constexpr MapOwner W1{TableId::ModbusWrite, 1};
using K = MapFindingKind;

// Each project lists a leading number, then publish topics, subscribe topics, read rules and write
// rules. In the first case a Holding Register at byte 0 with 2 points takes bytes 0-3, and an
// Input Register at 3 with 1 point takes 3-4, so only byte 3 is shared. With status bits, 3 points
// from bit 2 take bits 10.2-10.4 and 1 point from bit 2 takes 10.2. That leaves 10.0-10.1 and
// 10.5-10.7 of the published byte unfilled.
TEST(DataMap, FindingsOfSmallProjects) {
    const struct {
        const char* what;
        Project project;
        std::vector<Expected> findings;
    } cases[] = {
        {"registers overlapping by one byte",
         {1,
          {publish(0, 5)},
          {},
          {read_rule("Holding Register", 0, 2), read_rule("Input Register", 3, 1)},
          {}},
         {{K::Overlap, {R1, R2}, "byte 3"}}},
        {"adjacent registers",
         {1,
          {publish(0, 6)},
          {},
          {read_rule("Holding Register", 0, 2), read_rule("Holding Register", 4, 1)},
          {}},
         {}},
        {"status bits sharing a byte from different start bits",
         {1,
          {publish(10, 1)},
          {},
          {read_rule("Coil Status", 10, 4, 0), read_rule("Input Status", 10, 4, 4)},
          {}},
         {}},
        {"status bits from the same start bit",
         {1,
          {publish(10, 1)},
          {},
          {read_rule("Coil Status", 10, 3, 2), read_rule("Input Status", 10, 1, 2)},
          {}},
         {{K::Overlap, {R1, R2}, "bit 10.2"}, {K::NeverFilled, {P1}, "bits 10.0-10.1, bits 10.5-10.7"}}},
        {"a publish topic beyond what the read rules fill, a read rule beyond what is published",
         {1, {publish(2, 4), publish(20, 2)}, {}, {read_rule("Holding Register", 0, 2)}, {}},
         {{K::GoesNowhere, {R1}, "bytes 0-1"},
          {K::NeverFilled, {P1}, "bytes 4-5"},
          {K::NeverFilled, {P2}, "bytes 20-21"}}},
        {"a disabled read rule fills nothing",
         {1, {publish(0, 2)}, {}, {read_rule("Holding Register", 0, 1, 0, "N")}, {}},
         {{K::NeverFilled, {P1}, "bytes 0-1"}}},
        {"the subscribe template's markers give its bytes",
         {1, {}, {subscribe(40, 2, "{\"v\":@I0.16@}")}, {}, {write_rule("Holding Register", 0, 1)}},
         {{K::GoesNowhere, {S1}, "byte 2"}}},
        {"coils take some bits of a subscribed byte",
         {1,
          {},
          {subscribe(0, 1)},
          {},
          {write_rule("Coil Status", 0, 2, 3), write_rule("Coil Status", 0, 1, 7)}},
         {{K::GoesNowhere, {S1}, "bits 0.0-0.2, bits 0.5-0.6"}}},
        {"subscribe topics overlap",
         {1, {}, {subscribe(0, 4), subscribe(3, 2)}, {}, {write_rule("Holding Register", 0, 3)}},
         {{K::Overlap, {S1, S2}, "byte 3"}, {K::NeverFilled, {W1}, "byte 5"}}},
        {"read rule bytes where no publish topic can start",
         {1, {publish(1438, 2)}, {}, {read_rule("Holding Register", 1438, 10)}, {}},
         {{K::OutOfReach, {R1}, "bytes 1440-1457"}}},
        {"publish bytes beyond the last byte a read rule can fill",
         {1, {publish(1439, 70)}, {}, {read_rule("Holding Register", 1439, 30)}, {}},
         {{K::NeverFilled, {P1}, "byte 1499"}, {K::OutOfReach, {P1}, "bytes 1500-1508"}}},
        {"write rule bytes where no subscribe topic can start",
         {1, {}, {}, {}, {write_rule("Holding Register", 1450, 2)}},
         {{K::OutOfReach, {W1}, "bytes 1450-1453"}}},
        {"synchronous links",
         {0,
          {publish(0, 1, "a"), publish(0, 1, "b")},
          {subscribe(0, 1)},
          {linked_read_rule("0"), linked_read_rule("5"), linked_read_rule("-1")},
          {write_rule("Coil Status", 0, 1)}},
         {{K::NoTopicLink, {R2}, ""},
          {K::NoTopicLink, {{TableId::ModbusRead, 3}}, ""},
          {K::NotFed, {P2}, ""}}},
    };
    // Runs every case and names it on failure. The out-of-reach cases trace as follows: a read
    // rule at 1438 with 10 points ends at 1457, beyond the last topic position 1439. A publish
    // topic at 1439 with 70 bytes ends at 1508, while its read rule at 1439 with 30 points fills
    // only up to 1498.
    for (const auto& c : cases)
        EXPECT_EQ(found(c.project.map()), c.findings) << c.what;
}

// Read rows 1 and 2 take bytes 0-3 and 2-5, so they share 2-3. The only topic starts at 1438, so
// neither row is published, and row 3 starts past the topic table's last position.
TEST(DataMap, FindingsNameTheirRowsAndBytes) {
    Project p;
    p.publish = {publish(1438, 2, "plant/temp")};
    p.read = {read_rule("Holding Register", 0, 2), read_rule("Holding Register", 2, 2),
              read_rule("Holding Register", 1438, 10)};
    // A mnemonic appears quoted after the row number in that row's findings only.
    p.read[0][ReadCol::Mnemonic] = "boiler";
    const DataMap map = p.map();
    std::vector<std::string> texts;
    for (const MapFinding& f : map.findings)
        texts.push_back(f.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "Modbus_Read rows 1 and 2 both fill bytes 2-3 of the input array",
                  "Modbus_Read row 1 \"boiler\" fills bytes 0-3 of the input array, which no publish topic "
                  "takes: the data goes nowhere",
                  "Modbus_Read row 2 fills bytes 2-5 of the input array, which no publish topic takes: the "
                  "data goes nowhere",
                  "Modbus_Read row 3 fills bytes 1440-1457 of the input array, where no publish topic can "
                  "start (the topic table's positions end at 1439)",
              }));

    // Many rows on the same bytes are one finding.
    Project crowd;
    // Forty identical rules, then a disabled one (row 41), then one more (row 42), all on bytes
    // 0-3.
    crowd.publish = {publish(0, 4)};
    for (int i = 0; i < 40; ++i)
        crowd.read.push_back(read_rule("Holding Register", 0, 2));
    crowd.read.push_back(read_rule("Holding Register", 0, 2, 0, "N"));
    crowd.read.push_back(read_rule("Holding Register", 0, 2));
    // The identical rows fold into one finding; the disabled row 41 fills nothing, so it is
    // missing from the row list "1-40 and 42".
    ASSERT_EQ(crowd.map().findings.size(), 1u);
    EXPECT_EQ(crowd.map().findings[0].text,
              "Modbus_Read rows 1-40 and 42 all fill bytes 0-3 of the input array");
}

// Each entry says what it moves in words a reader takes as they stand: one byte or point is
// singular.
TEST(DataMap, EntriesSayWhatTheyMove) {
    Project p;
    p.publish = {publish(0, 1), publish(4, 2)};
    // Row 3 has a template with a marker, so its entry describes the bytes by the markers rather
    // than by a count.
    p.subscribe = {subscribe(0, 1), subscribe(4, 4), subscribe(8, 2, "@x0.16@")};
    p.read = {read_rule("Holding Register", 0, 1), read_rule("Holding Register", 4, 2),
              read_rule("Coil Status", 8, 1, 3)};
    p.write = {write_rule("Holding Register", 0, 1), write_rule("Coil Status", 4, 9)};
    std::vector<std::string> kinds;
    for (const MapEntry& e : p.map().entries)
        kinds.push_back(owner_text(e.owner) + ": " + e.kind);
    // Sorted, so the test does not depend on the order the map lists its entries.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "MQTT_Publish row 1: SInt, 1 byte",
                         "MQTT_Publish row 2: SInt, 2 bytes",
                         "MQTT_Subscribe row 1: SInt, 1 byte",
                         "MQTT_Subscribe row 2: SInt, 4 bytes",
                         "MQTT_Subscribe row 3: SInt, at its template's markers",
                         "Modbus_Read row 1: Holding Register, 1 point",
                         "Modbus_Read row 2: Holding Register, 2 points",
                         "Modbus_Read row 3: Coil Status, 1 point from bit 3",
                         "Modbus_Write row 1: Holding Register, 1 point",
                         "Modbus_Write row 2: Coil Status, 9 points from bit 0",
                     }));
}

// Read row 2 starts at bit 9, row 3 has an empty type and row 4's NPoint is "many"; publish row 2
// sits at -1. Each is left out with a reason, and only read row 1 and publish row 1 remain as
// entries.
TEST(DataMap, RulesThatCannotBePlacedAreLeftOutAndNamed) {
    Project p;
    p.read = {read_rule("Holding Register", 0, 1), read_rule("Coil Status", 0, 1, 9), read_rule("", 0, 1)};
    p.read.push_back(read_rule("Holding Register", 0, 1));
    p.read.back()[ReadCol::NPoint] = "many";
    p.publish = {publish(0, 2), publish(-1, 2)};
    const DataMap map = p.map();
    EXPECT_EQ(map.entries.size(), 2u);
    EXPECT_EQ(map.left_out, (std::vector<std::string>{
                                "Modbus_Read row 2: its Start Bit is not from 0 to 7",
                                "Modbus_Read row 3: it has no Type",
                                "Modbus_Read row 4: its NPoint is not a number from 1 on",
                                "MQTT_Publish row 2: its Position is not a number from 0 on",
                            }));
    // The two placed rows cover the same bytes 0-1, and the rows left out raise no finding.
    EXPECT_TRUE(map.findings.empty());
}

// The map sizes a rule with the function the access window's last-byte check uses: around the
// end of the data arrays a rule fails that check exactly when the map's last byte lies beyond,
// and that last byte is the one the table's description gives.
TEST(DataMap, RangesAgreeWithTheLastByteCheck) {
    // Each type is paired with point counts that cross byte edges for status bits (8 versus 9 and
    // 16 versus 17).
    const struct {
        const TableDesc* table;
        const char* type;
        std::vector<int> points;
    } kinds[] = {
        {&Read_Table, "Coil Status", {1, 2, 7, 8, 9, 16}}, {&Read_Table, "Input Status", {1, 8, 9}},
        {&Read_Table, "Holding Register", {1, 2, 5}},      {&Read_Table, "Input Register", {1, 3}},
        {&Write_Table, "Coil Status", {1, 8, 9, 17}},      {&Write_Table, "Holding Register", {1, 4}},
    };
    int checked = 0;
    for (const auto& k : kinds) {
        const bool read = k.table->id == TableId::ModbusRead;
        const int limit = read ? Access_NByte_IN : Access_NByte_OUT;
        // The only failure the grid may report here is the one with this text index, so every
        // other cell must be valid.
        const int last_byte_text = read ? 1549 : 1560;
        // Starts 12 bytes before the array's end, so rules fall on both sides of the limit for
        // every size and start bit.
        for (int position = limit - 12; position < limit; ++position)
            for (const int points : k.points)
                for (int bit = 0; bit < 8; ++bit) {
                    Grid g(*k.table, 1);
                    const Row rule = read ? read_rule(k.type, position, points, bit)
                                          : write_rule(k.type, position, points, bit);
                    g.fill(std::vector<Row>{rule});
                    // Fills the cells the validation needs, so that only the last-byte check can
                    // refuse the row.
                    g.set_cell(1, read ? int{ReadCol::Port} : int{WriteCol::Port}, "502");
                    g.set_cell(1, read ? int{ReadCol::Slave_ID} : int{WriteCol::Slave_ID}, "1");
                    g.set_cell(1, ReadCol::Address, "0");
                    g.set_cell(1, ReadCol::PollTime, "1000");
                    g.set_cell(1, read ? int{ReadCol::MaxError} : int{WriteCol::MaxError}, "0");
                    bool refused = false;
                    for (const TableFailure& f : table_failures(g)) {
                        ASSERT_EQ(f.text_index, last_byte_text) << k.type << " " << position;
                        refused = true;
                    }
                    const std::optional<DataRange> range = access_row_range(*k.table, rule);
                    ASSERT_TRUE(range);
                    const bool status =
                        std::string(k.type) == "Coil Status" || std::string(k.type) == "Input Status";
                    // Status bits pack 8 to a byte from the start bit, so 9 points from bit 7 span
                    // bits 7-15 and end at position + 15/8 = position + 1. Registers take 2 bytes
                    // a point, so 5 points end at position + 9.
                    EXPECT_EQ(range->last_byte(),
                              status ? position + (points + bit - 1) / 8 : position + 2 * points - 1)
                        << k.type << " at " << position << ", " << points << " points from bit " << bit;
                    // The grid refuses the rule exactly when its last byte reaches the array's
                    // size.
                    EXPECT_EQ(refused, range->last_byte() >= limit)
                        << k.type << " at " << position << ", " << points << " points from bit " << bit;
                    ++checked;
                }
    }
    // Six kinds with 20 point counts in all, over 12 positions and 8 bits, make 1920 checks. This
    // guards against the loops running empty.
    EXPECT_GT(checked, 1000);
}

TEST(DataMap, PictureIsWellFormedSvgWithEveryRuleAndMark) {
    Project p;
    // A topic with XML-special characters, quotes and a line break, which the SVG must escape and
    // still carry.
    p.publish = {publish(0, 2, "a <b> & \"c\"\r\n"), publish(8, 2)};
    p.read = {read_rule("Holding Register", 0, 1), read_rule("Holding Register", 1, 1)};
    p.subscribe = {subscribe(0, 1)};
    p.write = {write_rule("Coil Status", 0, 8)};
    const DataMap map = p.map();
    const MapPicture picture = data_map_picture(map);
    const std::string svg = picture_svg(picture);
    ASSERT_TRUE(check_well_formed(svg, "map.svg").ok());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(svg.c_str()));

    std::size_t titled = 0;
    bool escaped_topic = false;
    for (pugi::xml_node rect : doc.child("svg").children("rect")) {
        const std::string title = rect.child_value("title");
        titled += title.empty() ? 0 : 1;
        // Accepts the quotes either backslash-escaped or as they stand once the XML is parsed.
        escaped_topic = escaped_topic || title.find("\"a <b> & \\\"c\\\"") != std::string::npos ||
                        title.find("\"a <b> & \"c\"") != std::string::npos;
    }
    std::size_t marks = 0;
    for (const MapFinding& f : map.findings)
        marks += f.ranges.size();
    // One titled rectangle for each entry and one for each range of each finding; any extra or
    // missing title changes the count.
    EXPECT_EQ(titled, map.entries.size() + marks);
    EXPECT_TRUE(escaped_topic);

    // The window finds the rule under the pointer in the same shapes.
    for (const MapPicture::Rect& r : picture.rects) {
        // find(...) != 0 skips every rectangle whose title does not begin with the row's name.
        if (!r.owner || r.title.find("Modbus_Read row 2") != 0)
            continue;
        // Hit-testing at a rectangle's centre must return a rectangle of the same row, even where
        // marks lie over the bars.
        const MapPicture::Rect* hit = picture.rect_at(r.x + r.w / 2, r.y + r.h / 2);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->owner, r.owner);
    }
}

// kt40551 map reads the project's documents, prints the map and its findings and draws the
// picture; the findings are warnings, so the command succeeds with them.
TEST(MapCommand, PrintsTheMapAndDrawsIt) {
    TempDir dir;
    // Writes each document in one step; a failed write stops the test at once.
    const auto put = [&](const char* name, const std::string& text) {
        ASSERT_TRUE(write_file_atomic(dir.path() / name, text).ok());
    };
    // Only the working mode is given in the general parameters.
    put(ParGen_File, "<Par_Gen><Working_Mode>1</Working_Mode></Par_Gen>");
    Grid pub(Publish_Table, 1), sub(Subscribe_Table, 1), read(Read_Table, 1), write(Write_Table, 1);
    pub.fill(std::vector<Row>{publish(0, 2, "plant/t")});
    read.fill(std::vector<Row>{read_rule("Holding Register", 0, 1), read_rule("Holding Register", 1, 1)});
    // The documents are saved through the same functions the windows use, so the command reads
    // them as a project would have them.
    ASSERT_TRUE(save_topic_document(dir.path() / MQTT_Set_Topic_File, pub, sub, false).ok());
    ASSERT_TRUE(save_access_document(dir.path() / ModbusTCPM_SetAccess_File, read, write, {}).ok());

    const std::string folder = dir.path().string();
    const std::string svg = (dir.path() / "map.svg").string();
    // Runs the command in-process and gathers its exit code, standard output and error output.
    ToolRun r = run_command(cmd_map, {"--svg", svg, folder});
    // The overlap of read rows 1 and 2 on byte 1 is only a warning, so the run still succeeds with
    // nothing on the error output.
    EXPECT_EQ(r.code, Exit_Ok) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(
        r.out.find(
            "Input array\n  Bytes        Rule or topic         Data                                Name\n"
            "  0-1          Modbus_Read row 1     Holding Register, 1 point\n"),
        std::string::npos)
        << r.out;
    // The publish entry shows its bytes, its data type and size, and its topic as the name.
    EXPECT_NE(
        r.out.find("  0-1          MQTT_Publish row 1    SInt, 2 bytes                       plant/t\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("warning: Modbus_Read rows 1 and 2 both fill byte 1 of the input array\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("The picture of the map is in " + svg), std::string::npos);
    // Reads the saved picture back under the tests' size limit.
    const Result<std::string> picture = read_file(svg, Test_Read_Limit);
    ASSERT_TRUE(picture.ok());
    EXPECT_TRUE(check_well_formed(*picture, "map.svg").ok());
    // The picture carries the findings as text below the map.
    EXPECT_NE(picture->find(">warning: Modbus_Read rows 1 and 2 both fill byte 1 of the input array</text>"),
              std::string::npos);

    // Usage errors, a missing folder, an unreadable document, a picture that cannot be written.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--svg"}, {folder, "--svg"}, {folder, "--svg", ""}, {folder, folder}, {folder, "--all"}})
        EXPECT_EQ(run_command(cmd_map, args).code, Exit_Usage);
    // A folder that does not exist is a failure rather than a usage error.
    EXPECT_EQ(run_command(cmd_map, {(dir.path() / "none").string()}).code, Exit_Failed);
    // The picture's directory does not exist, so writing it fails after the map is built.
    r = run_command(cmd_map, {folder, "--svg", (dir.path() / "none" / "map.svg").string()});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.err.find("the picture could not be written"), std::string::npos) << r.err;
    // An unclosed root element makes the topic document unreadable, and the error names the file.
    put(MQTT_Set_Topic_File, "<MQTT_Set_Topic>");
    r = run_command(cmd_map, {folder});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.err.find("MQTT_Set_Topic.xml is not well-formed"), std::string::npos) << r.err;
}

} // namespace
} // namespace kt

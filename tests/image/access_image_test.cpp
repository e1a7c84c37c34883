/*
 * Checks the Modbus access table that the compile builds from the read and write rows of
 * ModbusTCPM_SetAccess.xml. Each test makes rows from the two base rows below with with() and
 * without(). It compiles them with a parameter document that sets only Working_Mode. It then
 * compares one 32-byte entry of bank 2, the entry count at offset 0x048 of bank 1, or the failure
 * message. The cases cover how each field is encoded, which rows count as enabled, the limit of
 * 1024 entries, and the order in which read and write rules and their failures enter the table.
 */
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

// Base read rule: cases change one attribute with with() or drop one with without(). It has no
// Enable, Port, Position, Bit or Index_Topic, so the entries show what is written when those are
// absent. For example, the first case holds port 502 as 0xF6 0x01 at bytes 14 and 15.
const Attrs read_row = {{"IP_Address", "192.168.0.5"},
                        {"Slave_ID", "1"},
                        {"Type", "Holding Register"},
                        {"Address", "100"},
                        {"NPoint", "10"},
                        {"PollTime", "1000"},
                        {"MaxError", "3"}};
// Base write rule for a single coil. It has Position and Bit, which the write failures below
// require, but no PollTime or MaxError, and those bytes stay 0 in its entries.
const Attrs write_row = {
    {"IP_Address", "10.0.0.1"}, {"Slave_ID", "2"}, {"Type", "Coil Status"}, {"Address", "7"}, {"NPoint", "1"},
    {"Position", "5"},          {"Bit", "3"}};

// Entry i of the access table: bank 2 begins with 32-byte entries, so entry 3 is bytes 96 to 127.
std::vector<std::uint8_t> entry(const Image& image, std::size_t i) {
    return slice(image.bank2, 32 * i, 32);
}

struct EntryCase {
    const char* name;
    const char* mode;
    Rows read, write;
    // Index of the checked entry in the whole table. Read rules take the first indexes, so in the
    // single-coil case the write row that follows two read rows is entry 2.
    std::size_t index;
    std::vector<std::uint8_t> expected;
};

// Entry layout: position, bit, poll time, slave, function, address, points, port,
// IP (reversed), topic index, 0 0, max error, 0 0, data bytes, flags.
const std::vector<EntryCase> entry_cases = {
    {"HoldingRegisterRead",
     "0",
     {with(read_row,
           {{"Position", "300"}, {"Bit", "2"}, {"Index_Topic", "1"}, {"Swap", "Y"}, {"SwapWord", "y"}})},
     {},
     0,
     bytes({0x2C, 0x01, 2,    0,    0xE8, 0x03, 0, 0, 1, 3, 100, 0, 10, 0, 0xF6, 0x01,
            5,    0,    0xA8, 0xC0, 1,    0,    0, 0, 3, 0, 0,   0, 0,  0, 20,   0x0C})},
    {"CoilStatusReadPacksEightPointsPerByte",
     "0",
     {with(read_row, {{"Type", "coil status"}, {"Port", "1502"}, {"Swap", "y"}, {"Index_Topic", "-1"}})},
     {},
     0,
     bytes({0, 0, 0,    0,    0xE8, 0x03, 0, 0, 1, 1, 100, 0, 10, 0, 0xDE, 0x05,
            5, 0, 0xA8, 0xC0, 0xFF, 0xFF, 0, 0, 3, 0, 0,   0, 0,  0, 2,    0})},
    {"InputTypesAndUnknownType",
     "0",
     {with(read_row, {{"Type", "Input Status"}, {"NPoint", "9"}}),
      with(read_row, {{"Type", "INPUT REGISTER"}}), with(read_row, {{"Type", " Holding Register"}})},
     {},
     1,
     bytes({0, 0, 0,    0,    0xE8, 0x03, 0, 0, 1, 4, 100, 0, 10, 0, 0xF6, 0x01,
            5, 0, 0xA8, 0xC0, 0,    0,    0, 0, 3, 0, 0,   0, 0,  0, 20,   0})},
    {"WriteSingleCoilAfterTheReadRows",
     "2",
     {read_row, read_row},
     {with(write_row,
           {{"OnChange", "y"}, {"OnCMD", "Y"}, {"Swap", "y"}, {"SwapWord", "Y"}, {"Index_Topic", "4"}})},
     2,
     bytes({5, 0, 3, 0,  0, 0, 0, 0, 2, 5, 7, 0, 1, 0, 0xF6, 0x01,
            1, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,    0x1D})},
    {"WriteCoilsAndRegisters",
     "2",
     {},
     {with(write_row, {{"NPoint", "16"}}), with(write_row, {{"Type", "Holding Register"}}),
      with(write_row,
           {{"Type", "holding register"}, {"NPoint", "3"}, {"PollTime", "50"}, {"MaxError", "9"}})},
     2,
     bytes({5, 0, 3, 0,  50, 0, 0, 0, 2, 16, 7, 0, 3, 0, 0xF6, 0x01,
            1, 0, 0, 10, 0,  0, 0, 0, 9, 0,  0, 0, 0, 0, 6,    0})},
};

// Test output names a case instead of dumping its bytes.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the single test below once for each entry of entry_cases.
class AccessEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(AccessEntry, HoldsTheRowsValues) {
    const EntryCase& c = GetParam();
    Result<Image> image =
        compile({.pargen = pargen_doc({{"Working_Mode", c.mode}}), .access = access_doc(c.read, c.write)});
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ(entry(*image, c.index), c.expected);
}

// The fourth argument names each test after its case instead of a running number, e.g.
// Table/AccessEntry.HoldsTheRowsValues/InputTypesAndUnknownType.
INSTANTIATE_TEST_SUITE_P(Table, AccessEntry, testing::ValuesIn(entry_cases),
                         [](const testing::TestParamInfo<EntryCase>& i) { return i.param.name; });

TEST(AccessTable, EnabledRowsAndCount) {
    struct Case {
        const char* mode;
        Rows read, write;
        std::uint32_t count;
    };
    // A missing Enable counts as enabled and "N" does not, so the first case (Y, N, none) gives 2.
    // In the third case, mode "1", two reads and one enabled write give 3.
    const Case cases[] = {
        {"0", {with(read_row, {{"Enable", "Y"}}), with(read_row, {{"Enable", "N"}}), read_row}, {}, 2},
        {"0", {with(read_row, {{"Enable", " y "}}), with(read_row, {{"Enable", ""}})}, {write_row}, 1},
        {"1", {read_row, read_row}, {write_row, with(write_row, {{"Enable", "N"}})}, 3},
    };
    for (const Case& c : cases) {
        Result<Image> image = compile(
            {.pargen = pargen_doc({{"Working_Mode", c.mode}}), .access = access_doc(c.read, c.write)});
        ASSERT_TRUE(image.ok()) << image.error().message;
        // The count is kept twice, as a 32-bit value at offset 0x048 of bank 1 and as
        // access_entries of the Image, and both must agree.
        EXPECT_EQ(u32(image->bank1, 0x048), c.count);
        EXPECT_EQ(image->access_entries, c.count);
        // Entries after the last one are zero.
        EXPECT_EQ(entry(*image, c.count), std::vector<std::uint8_t>(32, 0));
    }
}

TEST(AccessTable, CountIsInsideTheChecksum) {
    Result<Image> one = compile({.access = access_doc({read_row}, {})});
    Result<Image> none = compile({.access = access_doc({}, {})});
    ASSERT_TRUE(one.ok() && none.ok());
    // With no rows the value at 0x7FC is 3602. One read rule raises the count at 0x048 from 0 to 1
    // and this value by 1 to 3603, so the count is part of it.
    EXPECT_EQ(u32(none->bank1, 0x7FC), 3602u);
    EXPECT_EQ(u32(one->bank1, 0x7FC), 3603u);
}

TEST(AccessTable, SynchronousModeIgnoresMissingWriteElement) {
    const std::string doc =
        "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read/></PROFINET_Master_to_Modbus_TCP_Master>";
    // Without Working_Mode and without a Modbus_Write element the document compiles. In mode "1"
    // the same document is refused, and the message names the element.
    EXPECT_TRUE(compile({.access = doc}).ok());
    Result<Image> async = compile({.pargen = pargen_doc({{"Working_Mode", "1"}}), .access = doc});
    ASSERT_FALSE(async.ok());
    EXPECT_NE(async.error().message.find("\"Modbus_Write\" is missing"), std::string::npos)
        << async.error().message;
}

TEST(AccessTable, FailuresNameDocumentRowAndAttribute) {
    struct Case {
        const char* name;
        Rows read, write;
        std::vector<std::string> parts;
    };
    // Each failure names the file, the element with its row counted from 1, the attribute and what
    // is wrong. A case passes when every text in parts occurs in the message.
    const Case cases[] = {
        {"missing slave",
         {read_row, without(read_row, "Slave_ID")},
         {},
         {"ModbusTCPM_SetAccess.xml", "\"Modbus_Read\" row 2", "\"Slave_ID\"", "missing"}},
        {"address of three parts",
         {with(read_row, {{"IP_Address", "192.168.1"}})},
         {},
         {"\"IP_Address\" is \"192.168.1\"", "four integers"}},
        {"address part not a number",
         {with(read_row, {{"IP_Address", "192.168.x.1"}})},
         {},
         {"\"IP_Address\""}},
        {"points not a number",
         {with(read_row, {{"NPoint", "ten"}})},
         {},
         {"\"NPoint\" is \"ten\"", "not an integer"}},
        {"missing poll time on read", {without(read_row, "PollTime")}, {}, {"\"PollTime\""}},
        {"missing type", {without(read_row, "Type")}, {}, {"\"Type\""}},
        {"write without position",
         {},
         {without(write_row, "Position")},
         {"\"Modbus_Write\" row 1", "\"Position\""}},
        {"write with bit not a number", {}, {with(write_row, {{"Bit", "b"}})}, {"\"Bit\""}},
    };
    for (const Case& c : cases) {
        Result<Image> image =
            compile({.pargen = pargen_doc({{"Working_Mode", "1"}}), .access = access_doc(c.read, c.write)});
        ASSERT_FALSE(image.ok()) << c.name;
        for (const std::string& part : c.parts)
            EXPECT_NE(image.error().message.find(part), std::string::npos)
                << c.name << ": " << image.error().message;
    }
}

// The read rules come first in the table whatever the order of the two elements; so do their
// failures, and the rule that passes the 1024 is the same.
TEST(AccessTable, ReadRulesFirstWhateverTheElementOrder) {
    struct Case {
        const char* name;
        Rows read, write;
        const char* failure; // nullptr: compiles
    };
    // In the overflow cases, 600 reads and 425 writes make 1025 rules, so the overflow is write
    // row 425 in both documents. Likewise, 1024 reads fill the table, so the write row missing Bit
    // is reported as entry 1025 and not for its Bit.
    const Case cases[] = {
        {"rules of both kinds",
         {read_row, with(read_row, {{"Address", "9"}})},
         {write_row, write_row},
         nullptr},
        {"failing read and write rows",
         {without(read_row, "Type")},
         {without(write_row, "Type")},
         "\"Modbus_Read\" row 1"},
        {"failing write row", {read_row}, {write_row, without(write_row, "Bit")}, "\"Modbus_Write\" row 2"},
        {"one rule too many", Rows(600, read_row), Rows(425, write_row), "\"Modbus_Write\" row 425"},
        {"too many before a failing row",
         Rows(1024, read_row),
         {without(write_row, "Bit")},
         "\"Modbus_Write\" row 1: this enabled rule would be access entry 1025"},
    };
    for (const Case& c : cases) {
        const Project canonical{.pargen = pargen_doc({{"Working_Mode", "1"}}),
                                .access = access_doc(c.read, c.write)};
        // The same rows with the last argument true, a document whose two elements come in the
        // other order; both must give identical banks or an identical message.
        const Project other{.pargen = canonical.pargen, .access = access_doc(c.read, c.write, true)};
        Result<Image> a = compile(canonical);
        Result<Image> b = compile(other);
        if (!c.failure) {
            ASSERT_TRUE(a.ok() && b.ok()) << c.name;
            EXPECT_EQ(a->bank2, b->bank2) << c.name;
            EXPECT_EQ(a->bank1, b->bank1) << c.name;
            continue;
        }
        ASSERT_FALSE(a.ok()) << c.name;
        ASSERT_FALSE(b.ok()) << c.name;
        EXPECT_NE(a.error().message.find(c.failure), std::string::npos)
            << c.name << ": " << a.error().message;
        // The message must not depend on element order either: a failing read row is always named
        // before a failing write row.
        EXPECT_EQ(a.error().message, b.error().message) << c.name;
    }
}

TEST(AccessTable, DisabledRowsAreNotChecked) {
    // The only row has nothing but Enable "N", yet it compiles, because the attributes of a
    // disabled row are never required.
    Result<Image> image = compile({.access = access_doc({{{"Enable", "N"}}}, {})});
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ(image->access_entries, 0u);
}

TEST(AccessTable, At1024EnabledRowsTheTableIsFullAndOneMoreIsRefused) {
    Rows reads(512, read_row);
    Rows writes(512, write_row);
    // 512 reads and 512 writes in mode "1" give exactly 1024 entries.
    Result<Image> full =
        compile({.pargen = pargen_doc({{"Working_Mode", "1"}}), .access = access_doc(reads, writes)});
    ASSERT_TRUE(full.ok()) << full.error().message;
    EXPECT_EQ(u32(full->bank1, 0x048), 1024u);
    // Byte 9 of the last entry is the function, 5 as in the single-coil case, so write rows fill
    // the end of the table.
    EXPECT_EQ(entry(*full, 1023)[9], 5);
    // Bank 2 grows with the table: 1024 entries of 32 bytes are 32768 bytes, followed by the
    // 221-byte block.
    EXPECT_EQ(full->bank2.size(), 32768u + 221u);

    // A disabled row past the limit is not counted, so the full table still compiles.
    writes.push_back(with(write_row, {{"Enable", "N"}}));
    EXPECT_TRUE(
        compile({.pargen = pargen_doc({{"Working_Mode", "1"}}), .access = access_doc(reads, writes)}).ok());
    writes.push_back(write_row);
    Result<Image> over =
        compile({.pargen = pargen_doc({{"Working_Mode", "1"}}), .access = access_doc(reads, writes)});
    ASSERT_FALSE(over.ok());
    // The next enabled row is write row 514, after the 512 enabled rows and the disabled 513th,
    // and the message names the limit.
    EXPECT_NE(over.error().message.find("\"Modbus_Write\" row 514"), std::string::npos)
        << over.error().message;
    EXPECT_NE(over.error().message.find("1024"), std::string::npos);
}

} // namespace
} // namespace kt::test

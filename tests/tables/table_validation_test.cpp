/*
 * Tests the checks on the MQTT publish and subscribe tables and on the Modbus read and write
 * tables. Each case starts from one valid rule (the Valid_* cells), changes a few cells with put,
 * and runs a table editor's check on the two grids. run_cases compares the first failure's message
 * and column, and requires it to match the front of the full failure list, first table before
 * second. Further tests cover the full lists from table_failures, the MQTT topic rules, key gaps
 * and cell values checked by check_before_saving, the IP address and template helpers, and the
 * keyword lists chosen by mode, cell and table.
 */
#include "tables/keywords.h"
#include "tables/mqtt_topic.h"
#include "tables/table_validation.h"

#include "shell/text_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kt {
namespace {

using Cells = std::vector<std::pair<int, std::string>>;

// A cell of row 1 (or of another row, when `row` is set) and its text.
struct Put {
    // Column index within the table, given as a PubCol, SubCol, ReadCol or WriteCol value.
    int column;
    std::string text;
    // Defaults to row 1 so most cases give only column and text; a larger row makes put fill every
    // row down to it with the valid rule.
    int row = 1;
};

// Every row up to the last one a change names holds the valid rule; then the changes apply.
void put(Grid& g, const Cells& base, const std::vector<Put>& changes) {
    // Starts at 1 so row 1 gets the valid rule even when there are no changes, as in the
    // ValidRules cases.
    int last = 1;
    for (const Put& p : changes)
        last = std::max(last, p.row);
    // Rows 1 to last each get the whole valid rule, so a change on row 3 leaves rows 1 and 2
    // passing. In LaterRowNamed, Position "-1" on row 3 gives the message "Error row 3!!" because
    // rows 1 and 2 hold no fault.
    for (int r = 1; r <= last; ++r)
        for (const auto& [column, text] : base)
            g.set_cell(r, column, text);
    // Applied after the base and in list order, so a change overrides the valid cell, and a later
    // change to the same cell overrides an earlier one.
    for (const Put& p : changes)
        g.set_cell(p.row, p.column, p.text);
}

/// A case of one table editor's check: the cells that differ from a valid rule and the message
/// expected ("" when the tables pass), with the column of the failing cell.
struct CheckCase {
    // Shown through SCOPED_TRACE, so a failed expectation names its case.
    const char* name;
    // Passed to the Grid constructor of both tables; cases use 0, 1 or 2.
    int mode;
    std::vector<Put> first;  ///< publish / read table
    std::vector<Put> second; ///< subscribe / write table
    // Compared with failure_message of the check's result, or with "" when the check returns
    // nothing.
    std::string message;
    // Left at -1 when the case does not name a column; then the failing cell's column is not
    // compared.
    int column = -1;
};

// Check takes the first grid and the second grid and returns an optional TableFailure, as
// check_topic_tables and check_access_tables do.
template <class Check>
void run_cases(const std::vector<CheckCase>& cases, const TableDesc& first_desc, const Cells& first_valid,
               const TableDesc& second_desc, const Cells& second_valid, Check check) {
    // Turns a TableFailure's text index into the message text that the cases compare against.
    const TextTable texts;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New grids for each case, so no cell from an earlier case carries over.
        Grid first(first_desc, c.mode);
        Grid second(second_desc, c.mode);
        put(first, first_valid, c.first);
        put(second, second_valid, c.second);
        // Only the first failure comes back, so a case that breaks both tables, as
        // PublishBeforeSubscribe and ReadBeforeWrite do, expects the first table's message.
        const std::optional<TableFailure> failure = check(first, second);
        // With no failure the expected message must be "", so a passing case written with a
        // message fails here.
        EXPECT_EQ(failure ? failure_message(texts, *failure) : std::string(), c.message);
        // The window's first failure is the first of the full list.
        std::vector<TableFailure> all = table_failures(first);
        if (all.empty())
            all = table_failures(second);
        // Compares the whole TableFailure, table, cell, text index and suffix, and not only the
        // text.
        EXPECT_EQ(failure, all.empty() ? std::nullopt : std::optional<TableFailure>(all.front()));
        // Tested only for cases that name a column and that actually fail.
        if (failure && c.column >= 0) {
            EXPECT_EQ(failure->cell.column, c.column);
        }
    }
}

// One publish rule that passes: Int with Dimension 2, and OnTimer "N", so the Time cell, left
// unset, is not checked (see TimeUncheckedWithoutTimer).
const Cells Valid_Publish = {
    {PubCol::Topic, "plant/t"},    {PubCol::Retained, "N"},  {PubCol::QoS, "0"},
    {PubCol::DataType, "Int"},     {PubCol::Dimension, "2"}, {PubCol::Position, "0"},
    {PubCol::Template, "$VALUE$"}, {PubCol::OnTimer, "N"},   {PubCol::Mnemonic, "m"}};
// One subscribe rule that passes: Float with Dimension 4 and Position 1439, the highest position
// the cases accept, because 1440 fails.
const Cells Valid_Subscribe = {{SubCol::Topic, "plant/s"},  {SubCol::QoS, "0"},
                               {SubCol::DataType, "Float"}, {SubCol::Dimension, "4"},
                               {SubCol::Position, "1439"},  {SubCol::Template, "$VALUE$"}};

// The cases trace these rules: Int takes a Dimension of 1, 2, 4 or 8, while SInt takes 3. Float
// takes 4 or 8, and the type is trimmed and matched in any case. String or Base64 needs more than
// 0 bytes. Position runs from 0 to 1439. Time is checked only when OnTimer is Y, trimmed and in
// any case, so 0 and 1000000000 fail while 999999999 passes. A row with a blank topic ends the
// rules, so row 3's bad Position below a blank row 2 goes unreported.
TEST(TableValidation, TopicTables) {
    // Prefix of every row 1 publish rule message; topic failures use a different wording, spelled
    // out in full in their cases.
    const std::string pub = "Error row 1!! [MQTT Publish] ";
    // Same prefix for the subscribe table, whose failures only show once the publish table passes.
    const std::string sub = "Error row 1!! [MQTT Subscribe] ";
    // clang-format off
    const std::vector<CheckCase> cases = {
        {"ValidRules", 1, {}, {}, ""},
        {"DataTypeMissing", 1, {{PubCol::DataType, " "}}, {}, pub + "Data Type must be selected", PubCol::DataType},
        {"IntOfThreeBytes", 1, {{PubCol::Dimension, "3"}}, {}, pub + "Dimension must be equal to 1 or 2 or 4 or 8", PubCol::Dimension},
        {"IntOfEightBytes", 1, {{PubCol::Dimension, "8"}}, {}, ""},
        {"DimensionNotANumber", 1, {{PubCol::Dimension, "two"}}, {}, pub + "Dimension must be equal to 1 or 2 or 4 or 8"},
        {"FloatOfTwoBytes", 1, {{PubCol::DataType, "Float"}}, {}, pub + "Dimension must be equal to 4 or 8"},
        {"TypeTrimmedAndInUpperCase", 1, {{PubCol::DataType, " float "}, {PubCol::Dimension, "8"}}, {}, ""},
        {"SIntOfThreeBytes", 1, {{PubCol::DataType, "SInt"}, {PubCol::Dimension, "3"}}, {}, ""},
        {"StringOfNoBytes", 1, {{PubCol::DataType, "String"}, {PubCol::Dimension, "0"}}, {}, pub + "Dimension must be major of 0"},
        {"PositionPastTheArray", 1, {{PubCol::Position, "1440"}}, {}, pub + "Position must be beetween 0 and 1439", PubCol::Position},
        {"PositionLastByte", 1, {{PubCol::Position, "1439"}}, {}, ""},
        {"PositionEmpty", 1, {{PubCol::Position, ""}}, {}, pub + "Position must be beetween 0 and 1439"},
        {"UnclosedKeyword", 1, {{PubCol::Template, "$VALUE"}}, {}, pub + "Template not Correct, Check the Keywords", PubCol::Template},
        {"TwoKeywords", 1, {{PubCol::Template, "$VALUE$$TIME$"}}, {}, ""},
        {"TimerOfZero", 1, {{PubCol::OnTimer, " y "}, {PubCol::Time, "0"}}, {}, pub + "Time(ms) must be between 1 and 1000000000", PubCol::Time},
        {"TimerAtItsLimit", 1, {{PubCol::OnTimer, "Y"}, {PubCol::Time, "999999999"}}, {}, ""},
        {"TimerPastItsLimit", 1, {{PubCol::OnTimer, "Y"}, {PubCol::Time, "1000000000"}}, {}, pub + "Time(ms) must be between 1 and 1000000000"},
        {"TimeUncheckedWithoutTimer", 1, {{PubCol::Time, "0"}}, {}, ""},
        {"SubscribeDataTypeMissing", 1, {}, {{SubCol::DataType, ""}}, sub + "Data Type must be selected", SubCol::DataType},
        {"SubscribeIntOfThreeBytes", 1, {}, {{SubCol::DataType, "INT"}, {SubCol::Dimension, "3"}}, sub + "Dimension must be equal to 1 or 2 or 4 or 8"},
        {"SubscribeFloatOfTwoBytes", 1, {}, {{SubCol::Dimension, "2"}}, sub + "Dimension must be equal to 4 or 8"},
        {"SubscribeBase64OfNoBytes", 1, {}, {{SubCol::DataType, "Base64"}, {SubCol::Dimension, "-1"}}, sub + "Dimension must be major of 0"},
        {"SubscribePositionPastTheArray", 1, {}, {{SubCol::Position, "1440"}}, sub + "Position must be beetween 0 and 1439"},
        {"SubscribeUnclosedKeyword", 1, {}, {{SubCol::Template, "$"}}, sub + "Template not Correct, Check the Keywords"},
        {"PublishBeforeSubscribe", 1, {{PubCol::Template, "$"}}, {{SubCol::Template, "$"}}, pub + "Template not Correct, Check the Keywords"},
        {"LaterRowNamed", 1, {{PubCol::Position, "-1", 3}}, {}, "Error row 3!! [MQTT Publish] Position must be beetween 0 and 1439"},
        {"RulesEndAtTheFirstEmptyTopic", 1, {{PubCol::Topic, " ", 2}, {PubCol::Position, "-1", 3}}, {}, ""},
        {"OtherModesLikeOne", 2, {{PubCol::DataType, ""}}, {}, pub + "Data Type must be selected"},
        // Mode 0 shows only the publish template of the checked columns.
        {"Mode0ChecksThePublishTemplate", 0, {{PubCol::Template, "$a"}}, {}, pub + "Template not Correct, Check the Keywords"},
        {"Mode0LeavesHiddenColumns", 0, {{PubCol::DataType, ""}, {PubCol::Position, "5000"}, {PubCol::OnTimer, "Y"}}, {{SubCol::Template, "$"}, {SubCol::DataType, ""}}, ""},
        // Topics must be valid for MQTT in every mode, before the other checks of their rule.
        {"PublishTopicWithAWildcard", 0, {{PubCol::Topic, "plant/#"}}, {}, "Error row 1, column \"Topic\": not a valid MQTT publish topic: \"+\" and \"#\" are wildcards, which only a subscribe topic may hold", PubCol::Topic},
        {"TopicBeforeTheRulesOtherChecks", 1, {{PubCol::Topic, "a\nb"}, {PubCol::DataType, ""}}, {}, "Error row 1, column \"Topic\": not a valid MQTT publish topic: it holds a line break (a topic is one line)"},
        {"KeywordsOfMode0StandForTheirLevel", 0, {{PubCol::Topic, "plant/$SOURCE$/$FC$"}}, {}, ""},
        {"SubscribeFilterWithWildcards", 1, {}, {{SubCol::Topic, "plant/+/#"}}, ""},
        {"SubscribeFilterWithAPlusInALevel", 1, {}, {{SubCol::Topic, "plant/a+"}}, "Error row 1, column \"Topic\": not a valid MQTT subscribe topic: \"+\" must stand alone as a whole level (as in \"plant/+/state\")"},
    };
    // clang-format on
    run_cases(cases, Publish_Table, Valid_Publish, Subscribe_Table, Valid_Subscribe, check_topic_tables);
}

// One enabled read rule that passes in both modes: 10 holding registers from address 0 into
// Position 0, Bit 0, and a poll time of 1000, the lowest that mode 0 accepts (PollTime999Mode0
// fails).
const Cells Valid_Read = {{ReadCol::Enable, "Y"},
                          {ReadCol::IP_Address, "192.168.1.10"},
                          {ReadCol::Port, "502"},
                          {ReadCol::Slave_ID, "1"},
                          {ReadCol::Type, "Holding Register"},
                          {ReadCol::Address, "0"},
                          {ReadCol::NPoint, "10"},
                          {ReadCol::PollTime, "1000"},
                          {ReadCol::MaxError, "0"},
                          {ReadCol::Position, "0"},
                          {ReadCol::Bit, "0"},
                          {ReadCol::Topic, "plant/t"}};
// One write rule that passes: a single coil with poll time 0, which the write table allows (its
// range starts at 0, and -1 fails), and an address whose last part is 255, the largest accepted.
const Cells Valid_Write = {{WriteCol::Enable, "Y"},
                           {WriteCol::IP_Address, "10.0.0.255"},
                           {WriteCol::Port, "502"},
                           {WriteCol::Slave_ID, "1"},
                           {WriteCol::Type, "Coil Status"},
                           {WriteCol::Address, "0"},
                           {WriteCol::NPoint, "1"},
                           {WriteCol::PollTime, "0"},
                           {WriteCol::MaxError, "0"},
                           {WriteCol::Position, "0"},
                           {WriteCol::Bit, "0"}};

// Byte space is worked out from Position, NPoint and type. Registers take two bytes, so Position
// 1400 with 50 registers ends on byte 1499, the last one, while 51 would need byte 1500. Status
// bits pack eight to a byte, so 8 inputs at Position 1499 fit from Bit 0 but not from Bit 1. The
// Modbus address range is checked as Address + NPoint - 1: 65535 + 2 - 1 = 65536 fails, and 65535
// + 1 - 1 passes.
TEST(TableValidation, AccessTables) {
    // Prefix of row 1 read rule messages, shown before any write table failure.
    const std::string rd = "Error row 1!! [Modbus Read] ";
    // Prefix of row 1 write rule messages.
    const std::string wr = "Error row 1!! [Modbus Write] ";
    // Type text shared by the coil cases; the type cell is also matched in lower case, as "input
    // status" in Inputs2001 shows.
    const std::string coils = "Coil Status";
    // clang-format off
    const std::vector<CheckCase> cases = {
        {"ValidRulesMode0", 0, {}, {}, ""},
        {"ValidRulesMode1", 1, {}, {}, ""},
        {"DisabledRuleUnchecked", 1, {{ReadCol::Enable, "N"}, {ReadCol::IP_Address, "x"}}, {{WriteCol::Enable, ""}, {WriteCol::Port, "-5"}}, ""},
        {"EnableMustBeCapitalY", 1, {{ReadCol::Enable, "y"}, {ReadCol::Port, "x"}}, {}, ""},
        {"EnableTrimmed", 1, {{ReadCol::Enable, " Y "}, {ReadCol::Port, "x"}}, {}, rd + "Port must be between 0 and 65535"},
        {"ThreePartAddress", 1, {{ReadCol::IP_Address, "192.168.1"}}, {}, rd + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)", ReadCol::IP_Address},
        {"FivePartAddress", 1, {{ReadCol::IP_Address, "192.168.1.2.3"}}, {}, rd + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {"AddressWithBlank", 1, {{ReadCol::IP_Address, " 10.0.0.1"}}, {}, rd + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {"PortPastItsRange", 1, {{ReadCol::Port, "65536"}}, {}, rd + "Port must be between 0 and 65535", ReadCol::Port},
        {"PortAtItsLimits", 1, {{ReadCol::Port, "65535"}}, {{WriteCol::Port, "0"}}, ""},
        {"SlaveZero", 1, {{ReadCol::Slave_ID, "0"}}, {}, rd + "Slave ID must be between 1 and 247", ReadCol::Slave_ID},
        {"Slave248", 1, {{ReadCol::Slave_ID, "248"}}, {}, rd + "Slave ID must be between 1 and 247"},
        {"Slave247", 1, {{ReadCol::Slave_ID, "247"}}, {}, ""},
        {"NoType", 1, {{ReadCol::Type, " "}}, {}, rd + "Type must be Coil Status or Input Status or Holding Register or Input Register", ReadCol::Type},
        {"ModbusAddressPastItsRange", 1, {{ReadCol::Address, "65536"}}, {}, rd + "Address must be between 0 and 65535", ReadCol::Address},
        {"Registers126", 1, {{ReadCol::NPoint, "126"}}, {}, rd + "NPoint must be between 1 and 125", ReadCol::NPoint},
        {"Registers125", 1, {{ReadCol::NPoint, "125"}, {ReadCol::Position, "0"}}, {}, ""},
        {"NoPoints", 1, {{ReadCol::NPoint, "0"}}, {}, rd + "NPoint must be between 1 and 125"},
        {"Coils2000", 1, {{ReadCol::Type, coils}, {ReadCol::NPoint, "2000"}}, {}, ""},
        {"Inputs2001", 1, {{ReadCol::Type, "input status"}, {ReadCol::NPoint, "2001"}}, {}, rd + "NPoint must be between 1 and 2000"},
        {"PollTime999Mode0", 0, {{ReadCol::PollTime, "999"}}, {}, rd + "Poll Time must be between 1000 and 100000000", ReadCol::PollTime},
        {"PollTime999Mode1", 1, {{ReadCol::PollTime, "999"}}, {}, ""},
        {"PollTime0Mode1", 1, {{ReadCol::PollTime, "0"}}, {}, rd + "Poll Time must be between 1 and 100000000"},
        {"MaxErrorPastItsRange", 1, {{ReadCol::MaxError, "100000001"}}, {}, rd + "Max Error must be between 0 and 100000000", ReadCol::MaxError},
        {"PositionPastTheArray", 1, {{ReadCol::Position, "1500"}}, {}, rd + "Position must be between 0 and 1499", ReadCol::Position},
        {"RegistersEndingOnTheLastByte", 1, {{ReadCol::Position, "1400"}, {ReadCol::NPoint, "50"}}, {}, ""},
        {"RegistersPastTheLastByte", 1, {{ReadCol::Position, "1400"}, {ReadCol::NPoint, "51"}}, {}, rd + "Too many bytes to save starting from the Position indicate"},
        {"InputsEndingOnTheLastByte", 1, {{ReadCol::Type, "Input Status"}, {ReadCol::Position, "1499"}, {ReadCol::NPoint, "8"}}, {}, ""},
        {"InputsPastTheLastByte", 1, {{ReadCol::Type, "Input Status"}, {ReadCol::Position, "1499"}, {ReadCol::NPoint, "8"}, {ReadCol::Bit, "1"}}, {}, rd + "Too many bytes to save starting from the Position indicate"},
        {"CoilsWithoutStartBit", 1, {{ReadCol::Type, coils}, {ReadCol::Bit, ""}}, {}, rd + "Bit must be between 0 and 7", ReadCol::Bit},
        {"RegistersWithoutStartBit", 1, {{ReadCol::Bit, ""}}, {}, ""},
        {"Mode0LeavesThePosition", 0, {{ReadCol::Position, "x"}, {ReadCol::Type, coils}, {ReadCol::Bit, ""}}, {}, ""},
        {"Mode0NeedsATopic", 0, {{ReadCol::Topic, " "}}, {}, rd + "Select a Topic", ReadCol::Topic},
        {"Mode1NeedsNoTopic", 1, {{ReadCol::Topic, ""}}, {}, ""},
        {"WriteRegisters124", 1, {}, {{WriteCol::Type, "Holding Register"}, {WriteCol::NPoint, "124"}}, wr + "NPoint must be between 1 and 123"},
        {"WriteCoils1968", 1, {}, {{WriteCol::NPoint, "1968"}}, ""},
        {"WriteCoils1969", 1, {}, {{WriteCol::NPoint, "1969"}}, wr + "NPoint must be between 1 and 1968", WriteCol::NPoint},
        {"WriteBadAddress", 1, {}, {{WriteCol::IP_Address, "10.0.0.256"}}, wr + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {"WriteNoType", 1, {}, {{WriteCol::Type, ""}}, wr + "Type must be Coil Status or Holding Register"},
        {"WritePollTimeNegative", 1, {}, {{WriteCol::PollTime, "-1"}}, wr + "Poll Time must be between 0 and 100000000", WriteCol::PollTime},
        {"WriteMaxError", 1, {}, {{WriteCol::MaxError, "x"}}, wr + "Max Error must be between 0 and 100000000", WriteCol::MaxError},
        {"WritePosition", 1, {}, {{WriteCol::Position, "1500"}}, wr + "Position must be between 0 and 1499", WriteCol::Position},
        {"WriteCoilsWithoutStartBit", 1, {}, {{WriteCol::Bit, " "}}, wr + "Bit must be between 0 and 7", WriteCol::Bit},
        {"WriteRegistersPastTheLastByte", 1, {}, {{WriteCol::Type, "Holding Register"}, {WriteCol::Position, "1499"}}, wr + "Too many bytes to read starting from the Position indicate"},
        {"WriteRulesCheckedInMode0", 0, {}, {{WriteCol::Slave_ID, "0"}}, wr + "Slave ID must be between 1 and 247"},
        {"ReadBeforeWrite", 1, {{ReadCol::Port, ""}}, {{WriteCol::Port, ""}}, rd + "Port must be between 0 and 65535"},
        {"LaterRowNamed", 1, {{ReadCol::Slave_ID, "0", 2}}, {}, "Error row 2!! [Modbus Read] Slave ID must be between 1 and 247"},
        // A request may not reach past the last Modbus address, 65535.
        {"ReadToTheLastAddress", 1, {{ReadCol::Address, "65535"}, {ReadCol::NPoint, "1"}}, {}, ""},
        {"ReadPastTheLastAddress", 1, {{ReadCol::Address, "65535"}, {ReadCol::NPoint, "2"}}, {}, "Error row 1, column \"NPoint\": Address + NPoint - 1 is 65536, past 65535, the last Modbus address: lower the Address or the NPoint", ReadCol::NPoint},
        {"CoilsPastTheLastAddress", 0, {{ReadCol::Type, coils}, {ReadCol::Address, "64000"}, {ReadCol::NPoint, "2000"}}, {}, "Error row 1, column \"NPoint\": Address + NPoint - 1 is 65999, past 65535, the last Modbus address: lower the Address or the NPoint"},
        {"WritePastTheLastAddress", 1, {}, {{WriteCol::Address, "65535"}, {WriteCol::NPoint, "8"}}, "Error row 1, column \"NPoint\": Address + NPoint - 1 is 65542, past 65535, the last Modbus address: lower the Address or the NPoint"},
        {"AddressOutOfRangeNamedOnce", 1, {{ReadCol::Address, "70000"}}, {}, rd + "Address must be between 0 and 65535"},
    };
    // clang-format on
    run_cases(cases, Read_Table, Valid_Read, Write_Table, Valid_Write, check_access_tables);
}

// Every failing cell of a table, rule by rule; a check whose inputs failed is left out.
TEST(TableValidation, EveryFailureOfATable) {
    // One expected entry of table_failures; the table id is filled in from the case's table, so it
    // is not given here.
    struct Failure {
        int row;
        int column;
        // Text index, compared as a number, of the message expected for the failing cell.
        int text;
        // Extra text attached to the message; the Position and NPoint cases carry the bound they
        // broke, such as "1439" or "125", and the others leave it empty.
        std::string suffix = {};
    };
    // One table, one mode and a set of changes to its valid rule, with every failure expected in
    // order.
    struct Case {
        const char* name;
        // Points to a table description such as Publish_Table; its id becomes each expected
        // failure's table.
        const TableDesc* table;
        int mode;
        // The valid cells that put writes into every row before applying changes.
        const Cells* valid;
        std::vector<Put> changes;
        // The whole list, in the order table_failures must return it: by row, and within a row in
        // the order of the checks.
        std::vector<Failure> failures;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"PublishRulesOneAfterTheOther", &Publish_Table, 1, &Valid_Publish,
         {{PubCol::Dimension, "3", 1}, {PubCol::Position, "1440", 1}, {PubCol::Template, "$", 1},
          {PubCol::OnTimer, "Y", 1}, {PubCol::Time, "0", 1}, {PubCol::Position, "-1", 3}},
         {{1, PubCol::Dimension, 753}, {1, PubCol::Position, 756, "1439"}, {1, PubCol::Template, 778},
          {1, PubCol::Time, 789}, {3, PubCol::Position, 756, "1439"}}},
        {"DimensionNeedsADataType", &Publish_Table, 1, &Valid_Publish,
         {{PubCol::DataType, ""}, {PubCol::Dimension, "x"}}, {{1, PubCol::DataType, 752}}},
        {"SubscribeRules", &Subscribe_Table, 1, &Valid_Subscribe,
         {{SubCol::DataType, "Int", 2}, {SubCol::Dimension, "3", 2}, {SubCol::Template, "$", 2}},
         {{2, SubCol::Dimension, 758}, {2, SubCol::Template, 780}}},
        {"ReadRuleWithEveryCellWrong", &Read_Table, 1, &Valid_Read,
         {{ReadCol::IP_Address, "1.2.3"}, {ReadCol::Port, "x"}, {ReadCol::Slave_ID, "0"}, {ReadCol::Address, "-1"},
          {ReadCol::NPoint, "200"}, {ReadCol::PollTime, "0"}, {ReadCol::MaxError, "-1"}, {ReadCol::Position, "1500"}},
         {{1, ReadCol::IP_Address, 1539}, {1, ReadCol::Port, 1540}, {1, ReadCol::Slave_ID, 1541},
          {1, ReadCol::Address, 1543}, {1, ReadCol::NPoint, 1544, "125"}, {1, ReadCol::PollTime, 1545},
          {1, ReadCol::MaxError, 1546}, {1, ReadCol::Position, 1547, "1499"}}},
        {"PointsNeedAType", &Read_Table, 1, &Valid_Read,
         {{ReadCol::Type, ""}, {ReadCol::NPoint, "5000"}}, {{1, ReadCol::Type, 1542}}},
        {"LastByteNeedsValidPoints", &Read_Table, 1, &Valid_Read,
         {{ReadCol::Position, "1499"}, {ReadCol::NPoint, "126"}}, {{1, ReadCol::NPoint, 1544, "125"}}},
        {"LastByteNeedsAStartBit", &Write_Table, 1, &Valid_Write,
         {{WriteCol::Position, "1499"}, {WriteCol::NPoint, "1968"}, {WriteCol::Bit, ""}}, {{1, WriteCol::Bit, 1559}}},
        {"LastByte", &Write_Table, 1, &Valid_Write,
         {{WriteCol::Position, "1499"}, {WriteCol::NPoint, "9"}, {WriteCol::Slave_ID, "0"}},
         {{1, WriteCol::Slave_ID, 1552}, {1, WriteCol::Position, 1560}}},
        {"DisabledRulesLeftOut", &Write_Table, 1, &Valid_Write,
         {{WriteCol::Port, "x", 1}, {WriteCol::Enable, "N", 2}, {WriteCol::Port, "x", 2}, {WriteCol::Port, "x", 3}},
         {{1, WriteCol::Port, 1551}, {3, WriteCol::Port, 1551}}},
        {"Mode0ReadRules", &Read_Table, 0, &Valid_Read,
         {{ReadCol::PollTime, "999"}, {ReadCol::Topic, ""}, {ReadCol::Position, "x"}},
         {{1, ReadCol::PollTime, 1599}, {1, ReadCol::Topic, 1598}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the case in any failed expectation below.
        SCOPED_TRACE(c.name);
        // A new grid per case, built for the case's table and mode.
        Grid grid(*c.table, c.mode);
        // Rows 1 to the highest row in changes receive the valid rule first, so only the changed
        // cells can fail.
        put(grid, *c.valid, c.changes);
        // Assembled in the case's order, because EXPECT_EQ on vectors compares element by element,
        // order included.
        std::vector<TableFailure> want;
        for (const Failure& f : c.failures)
            want.push_back({c.table->id, {f.row, f.column}, f.text, f.suffix});
        // Compares the full list, so an extra, missing or reordered failure fails the case.
        EXPECT_EQ(table_failures(grid), want);
    }
}

// Topic names and filters as MQTT 3.1.1 defines them.
TEST(TableValidation, MqttTopics) {
    // The problem is std::nullopt for an accepted topic, otherwise the exact reason text that
    // mqtt_topic_problem returns.
    struct Case {
        std::string topic;
        TopicUse use;
        std::optional<std::string> problem;
    };
    // Reason given when "#" is not a whole level or not the last one.
    const std::string level_hash = "\"#\" must stand alone as the last level (as in \"plant/#\")";
    // Reason given when "+" shares its level with other characters.
    const std::string level_plus = "\"+\" must stand alone as a whole level (as in \"plant/+/state\")";
    // Reason given for any wildcard in a publish topic.
    const std::string wildcard = "\"+\" and \"#\" are wildcards, which only a subscribe topic may hold";
    // Empty levels ("/", "plant//x") and non-ASCII UTF-8 are accepted, and so is a no-break space
    // (U+00A0), while U+007F and U+0085 are refused as control characters. The "a\xC2\xA0" "b"
    // literal is split because a hex escape would otherwise take the b as another hex digit. A
    // length of 65535 bytes passes and 65536 fails.
    const Case cases[] = {
        {"plant/boiler 1/temp", TopicUse::Publish, std::nullopt},
        {"/", TopicUse::Publish, std::nullopt},
        {"plant//x", TopicUse::Subscribe, std::nullopt},
        {"Grüße/°C", TopicUse::Publish, std::nullopt},
        {"$SOURCE$/$FC$", TopicUse::Publish, std::nullopt},
        {"plant/+", TopicUse::Publish, wildcard},
        {"#", TopicUse::Publish, wildcard},
        {"#", TopicUse::Subscribe, std::nullopt},
        {"+", TopicUse::Subscribe, std::nullopt},
        {"+/+/#", TopicUse::Subscribe, std::nullopt},
        {"plant/#/x", TopicUse::Subscribe, level_hash},
        {"plant#", TopicUse::Subscribe, level_hash},
        {"plant/##", TopicUse::Subscribe, level_hash},
        {"plant/+x/y", TopicUse::Subscribe, level_plus},
        {"plant/$FC$+", TopicUse::Subscribe, level_plus},
        {"", TopicUse::Subscribe, "it is empty"},
        {"a\r\nb", TopicUse::Subscribe, "it holds a line break (a topic is one line)"},
        {"a\tb", TopicUse::Publish, "it holds a tab character"},
        {std::string("a\0b", 3), TopicUse::Publish, "it holds a NUL character"},
        {"a\x7F", TopicUse::Publish, "it holds the control character U+007F"},
        {"a\xC2\x85", TopicUse::Publish, "it holds the control character U+0085"},
        {"a\xC2\xA0"
         "b",
         TopicUse::Publish, std::nullopt},
        {"a\xFF", TopicUse::Publish, "it is not UTF-8 text"},
        {std::string(65535, 'a'), TopicUse::Publish, std::nullopt},
        {std::string(65536, 'a'), TopicUse::Publish,
         "it takes 65536 bytes in UTF-8, and MQTT carries at most 65535"},
    };
    // Prints only the first 40 characters, so the 65535-byte and 65536-byte topics do not flood
    // the output when a case fails.
    for (const Case& c : cases)
        EXPECT_EQ(mqtt_topic_problem(c.topic, c.use), c.problem) << c.topic.substr(0, 40);
}

// Before its rules are checked a table must be whole: no rule below a row without its key, no
// value that a list or check-box cell cannot show.
TEST(TableValidation, KeyGapsAndValuesComeFirst) {
    // Renders failures into the messages compared below.
    const TextTable texts;
    // Mode 1 grids for the key gap and value checks.
    Grid publish(Publish_Table, 1);
    Grid subscribe(Subscribe_Table, 1);
    // Row 2 has no topic but a rule below it (row 4); row 3 is blank but for a check box.
    put(publish, Valid_Publish,
        {{PubCol::Topic, "", 2}, {PubCol::Topic, "plant/last", 4}, {PubCol::Position, "-1", 1}});
    // Clears every cell of row 3 from column 1 on, then sets Retained to "Y", so row 3 has no
    // topic but holds a check box.
    for (int c = 1; c < publish.column_count(); ++c)
        publish.set_cell(3, c, c == PubCol::Retained ? "Y" : "");
    // Row 2 is the gap, and 1 rule, row 4, stands below it; row 3 with only a check box set is not
    // counted as a rule.
    EXPECT_EQ(key_gap(publish), (KeyGap{2, 1}));
    // The gap comes before a failing rule above it.
    std::optional<TableFailure> first = check_before_saving(publish, subscribe);
    ASSERT_TRUE(first);
    EXPECT_EQ(
        failure_message(texts, *first),
        "Error row 2, column \"Topic\": empty, but 1 rule stands below it: a table's rules end at its first "
        "row where this column is empty, so that rule would be lost. Fill it in or delete the row.");
    // The gap is reported on the key column of the empty row.
    EXPECT_EQ(first->cell, (CellPos{2, PubCol::Topic}));

    // A value a cell cannot show comes before the checks, in either table.
    publish.clear_rows();
    // Row 1 fails a rule check on Position "-1".
    put(publish, Valid_Publish, {{PubCol::Position, "-1"}});
    // "tcp" in lower case is not one of the items TCP, UDP or empty, so it is a value failure.
    put(subscribe, Valid_Subscribe, {{SubCol::EthType, "tcp"}});
    // The subscribe table's value failure wins over the publish table's rule failure, since values
    // come before the checks in both tables.
    first = check_before_saving(publish, subscribe);
    ASSERT_TRUE(first);
    EXPECT_EQ(failure_message(texts, *first),
              "Error row 1, column \"Type\": \"tcp\" is not one of the column's items: TCP, UDP or empty");
    // With no value failure left, the publish Position failure shows; 756 is the text index that
    // EveryFailureOfATable also expects for Position.
    subscribe.clear_rows();
    first = check_before_saving(publish, subscribe);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text_index, 756);

    // Values are those of every rule, enabled or not, in every column the document stores; a
    // grid's topic link holds the topic itself and is left out.
    Grid read(Read_Table, 0);
    // The rule is disabled, yet the lower-case type and the leading blank in Swap still count as
    // value failures.
    put(read, Valid_Read,
        {{ReadCol::Enable, "N"}, {ReadCol::Type, "holding register"}, {ReadCol::Swap, " Y"}});
    // Value failures cover disabled rules and list their cells in the order Type, then Swap.
    const std::vector<TableFailure> values = value_failures(read);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].cell, (CellPos{1, ReadCol::Type}));
    EXPECT_EQ(values[1].cell, (CellPos{1, ReadCol::Swap}));
    // check_access_tables skips the disabled rule and does not report these value failures, which
    // only check_before_saving and rule_failures bring up.
    EXPECT_EQ(check_access_tables(read, Grid(Write_Table, 0)), std::nullopt)
        << "a disabled rule is not checked";
    // One rule judged as if it were enabled, values first.
    std::vector<TableFailure> rule = rule_failures(read, 1);
    // Only the two value failures come back; the rule checks add nothing while its values fail.
    ASSERT_EQ(rule.size(), 2u);
    // The exact list item clears the Type value failure.
    read.set_cell(1, ReadCol::Type, "Holding Register");
    // Without the leading blank, Swap is a value the check box can show.
    read.set_cell(1, ReadCol::Swap, "Y");
    // Slave ID 0 is below the range 1 to 247, so one rule failure replaces the value failures.
    read.set_cell(1, ReadCol::Slave_ID, "0");
    rule = rule_failures(read, 1);
    // With the values fixed, the rule checks run and find only the slave ID.
    ASSERT_EQ(rule.size(), 1u);
    // check_text_in_column gives the message without the "Error row N" part that failure_message
    // adds.
    EXPECT_EQ(check_text_in_column(texts, rule[0]), "!! [Modbus Read] Slave ID must be between 1 and 247");
}

// Check_IP_Address returns true for an address it refuses: exactly four dotted parts, each a
// number from 0 to 255, with no empty part, sign, letter or blank.
TEST(TableValidation, AddressesAndTemplates) {
    struct Address {
        const char* text;
        bool invalid;
    };
    for (const Address& a :
         {Address{"10.0.0.255", false}, Address{"0.0.0.0", false}, Address{"255.255.255.255", false},
          Address{"192.168.1", true}, Address{"192.168.1.2.3", true}, Address{"", true},
          Address{"1..2.3", true}, Address{"1.2.3.", true}, Address{"1.2.3.256", true},
          Address{"1.2.3.-1", true}, Address{"a.b.c.d", true}, Address{"1.2.3.4 ", true}})
        EXPECT_EQ(Check_IP_Address(a.text), a.invalid) << a.text;

    struct Template {
        const char* text;
        bool error;
    };
    // Error_In_Topic_Template returns true when a "$" is left unclosed; empty text passes, and
    // "$A$$B$" shows that the names between the signs are not checked against a keyword list.
    for (const Template& t : {Template{"", false}, Template{"$VALUE$", false}, Template{"$", true},
                              Template{"a $VALUE$ $TIME", true}, Template{"$A$$B$", false}})
        EXPECT_EQ(Error_In_Topic_Template(t.text), t.error) << t.text;
}

// Laod_Keywords takes mode, whether the cell is a template, and pub_sub (0 for publish, 1 for
// subscribe). Modes 0 and 2 give all seven keywords for a publish template, but only $SOURCE$ and
// $FC$ for a topic. Mode 1 gives three for a publish template and only $VALUE$ for a subscribe
// template. Every other combination gives none.
TEST(TableValidation, KeywordsByModeCellAndTable) {
    struct Case {
        int mode;
        bool template_cell;
        int pub_sub;
        std::vector<std::string> words;
    };
    const std::vector<std::string> every = {"$SOURCE$", "$TRAN_ID$", "$FC$",  "$VALUE$",
                                            "$DATA$",   "$DESC$",    "$TIME$"};
    const Case cases[] = {
        {0, true, 0, every}, {0, false, 0, {"$SOURCE$", "$FC$"}},
        {2, true, 0, every}, {0, true, 1, {}},
        {0, false, 1, {}},   {1, true, 0, {"$VALUE$", "$DESC$", "$TIME$"}},
        {1, false, 0, {}},   {1, true, 1, {"$VALUE$"}},
        {1, false, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        // Keeps only each keyword's word, in the order returned, since the cases compare ordered
        // vectors.
        for (const Keyword& k : Laod_Keywords(c.mode, c.template_cell, c.pub_sub))
            words.emplace_back(k.word);
        EXPECT_EQ(words, c.words) << c.mode << " " << c.template_cell << " " << c.pub_sub;
    }
    // Each keyword has its own description.
    const TextTable texts;
    std::vector<std::string> descriptions;
    // Each description is looked up in the text table through the keyword's description_text
    // index.
    for (const Keyword& k : Laod_Keywords(0, true, 0))
        descriptions.push_back(texts.text(k.description_text));
    // The first keyword of the mode 0 publish template list is $SOURCE$, so its description comes
    // first.
    EXPECT_EQ(descriptions.front(), "Modbus TCP Slave Address");
    EXPECT_EQ(descriptions.back(), "Modbus TCP Timestamp of Frame");
}

} // namespace
} // namespace kt

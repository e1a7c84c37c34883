/*
 * Tests the check command and the project check behind it. Each test writes a project folder from
 * document texts, runs the command with or without --all, and compares the exit code, standard
 * output and standard error. The helpers at the top build a passing ParGen document and valid
 * table rows, which cases then alter with `with` and `without`, so each case isolates one fault.
 * documents_part drops the certificate and data-map lines so that the document lines can be
 * compared exactly. The last tests call check_project directly and compare first_failure and
 * compile_refusal with what compile itself returns.
 */
#include "project/check_command.h"

#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "project/project_check.h"
#include "shell/text_table.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>
#include <optional>

namespace kt::test {
namespace {

namespace fs = std::filesystem;

// Runs cmd_check in-process with the given arguments and returns its exit code, standard output
// and standard error, so every test can read all three.
ToolRun check(std::vector<std::string> args) {
    return run_command(cmd_check, std::move(args));
}

// Builds a ParGen document that passes the check; the "new document without poll time" case shows
// that a fresh document alone fails on the poll time. The changes are applied after the poll time
// is set, so a change may override it. For example, pargen_with({{"Ethernet_IP3", "300"}}) yields
// a document whose only failure is E_Ethernet_IP3.
std::string pargen_with(const std::vector<std::pair<const char*, const char*>>& changes) {
    ParGenValues v = new_document_values();
    v["NTP_Poll_Time"].text = "60";
    for (const auto& [element, text] : changes)
        v[element].text = text;
    // The changes only set text, so the gateway box stays ticked whatever the changes hold.
    v["Ethernet_EN_GAT"].checked = true;
    return document_text(v);
}

// Ends in a newline, as a printed line does; FirstFailure strips that last character to compare it
// with first_failure.
const std::string Missing_Line = "ParGen.xml: missing, so the gateway would get no communication parameters "
                                 "(Ethernet address 0.0.0.0 without DHCP, no MQTT broker); save them once in "
                                 "\"Set Communication\"\n";

// The lines of the documents, without those of the advisory sections that follow them (the
// certificates and the data map have tests of their own).
std::string documents_part(const std::string& out) {
    // Walks the output line by line and keeps each line, newline included, unless it starts with
    // one of the two advisory prefixes. An empty output skips the loop and gives an empty string.
    std::string kept;
    std::size_t at = 0;
    while (at < out.size()) {
        // One past the next newline; when no newline is left, find returns npos and min caps it at
        // the last character. For example, with "a\nb" and at = 2 this gives end = 3, so an
        // unterminated last line is still kept whole.
        const std::size_t end = std::min(out.find('\n', at), out.size() - 1) + 1;
        const std::string_view line(out.data() + at, end - at);
        // This also drops the "Certificates: ok" and "Data map: ok" lines, so the expectations
        // list only the three document lines.
        if (!line.starts_with("Data map: ") && !line.starts_with("Certificates: "))
            kept += line;
        at = end;
    }
    return kept;
}

// A valid "ParGen.xml" in the asynchronous working mode.
std::string asynchronous_pargen() {
    // Same as pargen_with({}) except for the working mode; position 1 is the mode the cases call
    // asynchronous, or mode 1.
    ParGenValues values = new_document_values();
    values["NTP_Poll_Time"].text = "60";
    values["Ethernet_EN_GAT"].checked = true;
    values["Working_Mode"].position = 1;
    return document_text(values);
}

// An empty Retained is valid: a check-box cell takes Y, N or empty, as the "check box that holds
// another value" case spells out.
const Attrs Valid_Subscribe = {{"Topic", "plant/s"},    {"Retained", ""},   {"QoS", "0"},
                               {"DataType", "Float"},   {"Dimension", "4"}, {"Position", "0"},
                               {"Template", "$VALUE$"}, {"Mnemonic", "s"}};

// A table document that is absent from the project still prints this line; see the "missing
// document" case, whose project is empty.
const std::string Topics_Ok = "MQTT_Set_Topic.xml: ok\n";
const std::string Access_Ok = "ModbusTCPM_SetAccess.xml: ok\n";

// A publish rule and a read rule linked to it, both valid in every working mode.
const Rows Valid_Publish = {{{"Topic", "plant/t"},
                             {"Retained", "N"},
                             {"QoS", "0"},
                             {"DataType", "Int"},
                             {"Dimension", "2"},
                             {"Position", "0"},
                             {"Template", "$VALUE$"},
                             {"Mnemonic", "m"}}};
// Index_Topic 0 names the single rule of Valid_Publish. The "read rule without topic" case shows
// that 1, which points past it, fails in mode 0.
const Attrs Valid_Read = {
    {"Enable", "Y"},         {"IP_Address", "10.0.0.1"}, {"Port", "502"}, {"Slave_ID", "1"},
    {"Type", "Coil Status"}, {"Address", "0"},           {"NPoint", "8"}, {"PollTime", "1000"},
    {"MaxError", "0"},       {"Position", "0"},          {"Bit", "0"},    {"Index_Topic", "0"},
    {"Mnemonic", "m"}};

// One line per document on standard output; an unreadable document goes to standard error.
TEST(CheckCommand, ProjectDocuments) {
    // Supplies the wording of the ParGen messages by number, so the expectations follow the table
    // rather than repeating its texts.
    const TextTable texts;
    struct Case {
        const char* name;
        Project documents;
        int code;
        std::string out;
        const char* err_part; ///< nullptr: nothing on standard error
    };
    const std::string valid = pargen_with({});
    // Built inline, but the same document as asynchronous_pargen() returns.
    ParGenValues asynchronous = new_document_values();
    asynchronous["NTP_Poll_Time"].text = "60";
    asynchronous["Ethernet_EN_GAT"].checked = true;
    asynchronous["Working_Mode"].position = 1;
    const std::string async = document_text(asynchronous);
    const std::string topics = topics_doc(Valid_Publish, {});
    // ParGen, topics and access lines always come in that order. An unreadable document prints no
    // line on standard output, yet the documents after it are still checked.
    const Case cases[] = {
        {"missing document", {}, Exit_Failed, Missing_Line + Topics_Ok + Access_Ok, nullptr},
        {"valid", {.pargen = valid}, Exit_Ok, "ParGen.xml: ok\n" + Topics_Ok + Access_Ok, nullptr},
        {"new document without poll time",
         {.pargen = document_text(new_document_values())},
         Exit_Failed,
         "ParGen.xml: E_NTP_Poll_Time: " + texts.text(618) + "\n" + Topics_Ok + Access_Ok,
         nullptr},
        {"gateway part out of range",
         {.pargen = pargen_with({{"Ethernet_GAT2", "300"}})},
         Exit_Failed,
         "ParGen.xml: E_Ethernet_GAT2: " + texts.text(585) + "\n" + Topics_Ok + Access_Ok,
         nullptr},
        {"address part out of range",
         {.pargen = pargen_with({{"Ethernet_IP3", "300"}})},
         Exit_Failed,
         "ParGen.xml: E_Ethernet_IP3: " + texts.text(578) + "\n" + Topics_Ok + Access_Ok,
         nullptr},
        // A keep-alive MQTT cannot carry in its 16 bits.
        {"keep-alive above what MQTT carries",
         {.pargen = pargen_with({{"MQTT_Keep_Alive", "70000"}})},
         Exit_Failed,
         "ParGen.xml: E_MQTT_Keep_Alive: Error MQTT!! Keep Alive must be between 0 and 65535 seconds\n" +
             Topics_Ok + Access_Ok,
         nullptr},
        {"not well-formed",
         {.pargen = "<Par_Gen><NTP_Poll_Time>60</Par_Gen>"},
         Exit_Failed,
         Topics_Ok + Access_Ok,
         "ParGen.xml is not well-formed XML"},
        // A second block pasted after the root is not checked in part: the whole document is refused.
        {"second block after the root",
         {.pargen = pargen_with({}) + "<Par_Gen><NTP_Poll_Time>0</NTP_Poll_Time></Par_Gen>"},
         Exit_Failed,
         Topics_Ok + Access_Ok,
         "ParGen.xml is not well-formed XML: junk after document element (line 1, column "},
        {"valid tables",
         {.pargen = valid, .topics = topics, .access = access_doc({Valid_Read}, {})},
         Exit_Ok,
         "ParGen.xml: ok\n" + Topics_Ok + Access_Ok,
         nullptr},
        // The working mode decides which columns are checked: mode 1 needs a data type.
        {"publish rule without data type in mode 1",
         {.pargen = async, .topics = topics_doc({without(Valid_Publish[0], "DataType")}, {})},
         Exit_Failed,
         "ParGen.xml: ok\nMQTT_Set_Topic.xml: Error row 1!! [MQTT Publish] Data Type must be selected\n" +
             Access_Ok,
         nullptr},
        {"read rule without topic in mode 0",
         {.pargen = valid,
          .topics = topics,
          .access = access_doc({with(Valid_Read, {{"Index_Topic", "1"}})}, {})},
         Exit_Failed,
         "ParGen.xml: ok\n" + Topics_Ok +
             "ModbusTCPM_SetAccess.xml: Error row 1!! [Modbus Read] Select a Topic\n",
         nullptr},
        {"read rule of a status type without start bit in mode 1",
         {.pargen = async, .topics = topics, .access = access_doc({with(Valid_Read, {{"Bit", ""}})}, {})},
         Exit_Failed,
         "ParGen.xml: ok\n" + Topics_Ok +
             "ModbusTCPM_SetAccess.xml: Error row 1!! [Modbus Read] Bit must be between 0 and 7\n",
         nullptr},
        // An unreadable table document goes to standard error; the others are still checked.
        {"topic row without a required attribute",
         {.pargen = valid,
          .topics = topics_doc({without(Valid_Publish[0], "QoS")}, {}),
          .access = access_doc({}, {})},
         Exit_Failed,
         "ParGen.xml: ok\n",
         "MQTT_Set_Topic.xml, \"MQTT_Publish\" row 1: the required attribute \"QoS\" is missing."},
        {"access document not well-formed",
         {.pargen = valid, .topics = topics, .access = "<A><Modbus_Read>"},
         Exit_Failed,
         "ParGen.xml: ok\n" + Topics_Ok,
         "ModbusTCPM_SetAccess.xml is not well-formed XML"},
    };
    // Each case gets a project folder of its own, so documents from one case never reach the next.
    for (const Case& c : cases) {
        ProjectDir project(c.documents);
        const ToolRun r = check({project.dir().string()});
        EXPECT_EQ(r.code, c.code) << c.name;
        // Only the document lines are compared; the certificate and data-map lines are left out
        // here.
        EXPECT_EQ(documents_part(r.out), c.out) << c.name;
        // A substring match, because error messages can carry positions such as the line and
        // column of an XML fault.
        if (c.err_part)
            EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.name << ": " << r.err;
        else
            EXPECT_TRUE(r.err.empty()) << c.name << ": " << r.err;
    }
}

// With --all every failing check of every document, one line each; without it the first of
// each document, worded as its window shows it.
TEST(CheckCommand, AllListsEveryFailure) {
    const TextTable texts;
    ParGenValues values = new_document_values();
    // Mode 1, because the missing DataType of the first publish row is a failure only in that
    // mode.
    values["Working_Mode"].position = 1;
    values["Ethernet_EN_GAT"].checked = true;
    // Three ParGen faults, so --all must print three ParGen lines where a plain check prints only
    // the first.
    values["Ethernet_IP3"].text = "300";
    values["Ethernet_GAT2"].text = "-1";
    values["NTP_Poll_Time"].text = "x";
    const Attrs valid_sub = {{"Topic", "plant/s"},    {"Retained", ""},   {"QoS", "0"},
                             {"DataType", "Float"},   {"Dimension", "4"}, {"Position", "0"},
                             {"Template", "$VALUE$"}, {"Mnemonic", "s"}};
    const Attrs valid_write = {{"Enable", "Y"},   {"IP_Address", "10.0.0.2"}, {"Port", "502"},
                               {"Slave_ID", "1"}, {"Type", "Coil Status"},    {"Address", "0"},
                               {"NPoint", "1"},   {"PollTime", "0"},          {"OnChange", "N"},
                               {"MaxError", "0"}, {"Position", "0"},          {"Bit", "0"},
                               {"Mnemonic", "w"}};
    // The faults are spread out: publish row 1 lacks DataType, and row 2 has two faults at once
    // (Dimension 3 and Template "$"). Subscribe row 1 is at Position 1440, one past 1439. The read
    // row has port "x" and slave 0. Write row 2 asks for 124 holding registers, one more than 123;
    // write row 1 and publish row 3 are valid and must not be listed.
    ProjectDir project({.pargen = document_text(values),
                        .topics = topics_doc({without(Valid_Publish[0], "DataType"),
                                              with(Valid_Publish[0], {{"Dimension", "3"}, {"Template", "$"}}),
                                              Valid_Publish[0]},
                                             {with(valid_sub, {{"Position", "1440"}})}),
                        .access = access_doc({with(Valid_Read, {{"Port", "x"}, {"Slave_ID", "0"}})},
                                             {valid_write, with(valid_write, {{"Type", "Holding Register"},
                                                                              {"NPoint", "124"}})})});

    // With --all each failing cell is one line of the form document, table, row, column, message.
    // A row with two faults gives two lines.
    const ToolRun all = check({"--all", project.dir().string()});
    EXPECT_EQ(all.code, Exit_Failed);
    // Failing checks are not errors: standard error stays empty.
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(
        documents_part(all.out),
        "ParGen.xml: E_Ethernet_IP3: " + texts.text(578) + "\n" + "ParGen.xml: E_Ethernet_GAT2: " +
            texts.text(585) + "\n" + "ParGen.xml: E_NTP_Poll_Time: " + texts.text(618) + "\n" +
            "MQTT_Set_Topic.xml: MQTT_Publish row 1: DataType: !! [MQTT Publish] Data Type must be selected\n"
            "MQTT_Set_Topic.xml: MQTT_Publish row 2: Dimension: !! [MQTT Publish] Dimension must be "
            "equal to 1 or 2 or 4 or 8\n"
            "MQTT_Set_Topic.xml: MQTT_Publish row 2: Template: !! [MQTT Publish] Template not Correct, "
            "Check the Keywords\n"
            "MQTT_Set_Topic.xml: MQTT_Subscribe row 1: Position: !! [MQTT Subscribe] Position must be "
            "beetween 0 and 1439\n"
            "ModbusTCPM_SetAccess.xml: Modbus_Read row 1: Port: !! [Modbus Read] Port must be between 0 "
            "and 65535\n"
            "ModbusTCPM_SetAccess.xml: Modbus_Read row 1: Slave_ID: !! [Modbus Read] Slave ID must be "
            "between 1 and 247\n"
            "ModbusTCPM_SetAccess.xml: Modbus_Write row 2: NPoint: !! [Modbus Write] NPoint must be "
            "between 1 and 123\n");

    // Without --all each document gives only its first failure, in the window's "Error row n!!"
    // wording. For the topics that is publish row 1's data type, not the later rows.
    const ToolRun first = check({project.dir().string()});
    EXPECT_EQ(first.code, Exit_Failed);
    EXPECT_EQ(documents_part(first.out),
              "ParGen.xml: E_Ethernet_IP3: " + texts.text(578) + "\n" +
                  "MQTT_Set_Topic.xml: Error row 1!! [MQTT Publish] Data Type must be selected\n"
                  "ModbusTCPM_SetAccess.xml: Error row 1!! [Modbus Read] Port must be between 0 and 65535\n");

    // A passing project says so with --all too; an unreadable document goes to standard error.
    ProjectDir valid(
        {.pargen = pargen_with({}), .topics = topics_doc(Valid_Publish, {}), .access = access_doc({}, {})});
    // --all still prints the ok lines when nothing fails.
    EXPECT_EQ(documents_part(check({"--all", valid.dir().string()}).out),
              "ParGen.xml: ok\n" + Topics_Ok + Access_Ok);
    // No access document is given, so its line reads ok, as in the "missing document" case.
    ProjectDir broken({.pargen = pargen_with({}), .topics = "<MQTT_Set_Topic>"});
    const ToolRun unreadable = check({"--all", broken.dir().string()});
    EXPECT_EQ(unreadable.code, Exit_Failed);
    // The unreadable topics document gets no line on standard output, yet the check still fails.
    EXPECT_EQ(documents_part(unreadable.out), "ParGen.xml: ok\n" + Access_Ok);
    EXPECT_NE(unreadable.err.find("MQTT_Set_Topic.xml is not well-formed XML"), std::string::npos)
        << unreadable.err;
}

// What a table window's OK refuses is named by the check of a stored document too: a row
// without its key above rules, a value that a list or check-box cell cannot show, a topic MQTT
// does not allow, a read past the last Modbus address.
TEST(CheckCommand, StoredTablesAreCheckedAsTheWindowsCheckThem) {
    // Each case fails in a plain check and in a --all check alike; the first line and the --all
    // lines are compared separately.
    const std::string async = asynchronous_pargen();
    const std::string sync = pargen_with({});
    const Attrs pub = Valid_Publish[0];
    const Attrs& sub = Valid_Subscribe;
    const std::string topics = topics_doc(Valid_Publish, {});
    struct Case {
        const char* name;
        Project documents;
        std::string first; ///< the line of the document without --all
        std::string all;   ///< its lines with --all
    };
    // In the first case, publish row 2 holds a Topic of a single space, which counts as empty
    // here, and rows 3 and 4 below it give the "2 rules".
    const std::string gap =
        "empty, but 2 rules stand below it: a table's rules end at its first row where this "
        "column is empty, so those rules would be lost. Fill it in or delete the row.";
    // The same wording serves any check-box column, here Retained.
    const std::string maybe =
        "\"maybe\" is not a value of this check box: Y (ticked), N (not ticked) or empty";
    const Case cases[] = {
        {"publish rule below an empty topic",
         {.pargen = sync,
          .topics = topics_doc({pub, with(pub, {{"Topic", " "}}), with(pub, {{"Topic", "plant/u"}}),
                                with(pub, {{"Topic", "plant/v"}})},
                               {})},
         "MQTT_Set_Topic.xml: Error row 2, column \"Topic\": " + gap,
         "MQTT_Set_Topic.xml: MQTT_Publish row 2: Topic: " + gap + "\n"},
        {"read rule below an empty address",
         {.pargen = sync,
          .topics = topics,
          .access =
              access_doc({Valid_Read, with(Valid_Read, {{"IP_Address", ""}}), Valid_Read, Valid_Read}, {})},
         "ModbusTCPM_SetAccess.xml: Error row 2, column \"Slave IP Address\": " + gap,
         // The compile, which reads every row, would refuse the empty address too.
         "ModbusTCPM_SetAccess.xml: Modbus_Read row 2: IP_Address: " + gap +
             "\nModbusTCPM_SetAccess.xml: \"Set Modbus TCP Master Access\", table \"Modbus Read\", row 2, "
             "column \"Slave IP Address\": \"\" is not an address of four numbers separated by dots, so the "
             "compile would refuse it.\n"},
        {"check box that holds another value",
         {.pargen = sync, .topics = topics_doc({with(pub, {{"Retained", "maybe"}})}, {})},
         "MQTT_Set_Topic.xml: Error row 1, column \"Retained\": " + maybe,
         "MQTT_Set_Topic.xml: MQTT_Publish row 1: Retained: " + maybe + "\n"},
        // Named once: the value, not the position check of that value as well.
        {"position that no list offers",
         {.pargen = async,
          .topics = topics,
          .access = access_doc({with(Valid_Read, {{"Position", "1500"}})}, {})},
         "ModbusTCPM_SetAccess.xml: Error row 1, column \"Position\": \"1500\" is not one of the column's "
         "items: 0 to 1499 or empty",
         "ModbusTCPM_SetAccess.xml: Modbus_Read row 1: Position: \"1500\" is not one of the column's items: "
         "0 to 1499 or empty\n"},
        {"read past the last Modbus address",
         {.pargen = sync,
          .topics = topics,
          .access = access_doc({with(Valid_Read, {{"Address", "65530"}, {"NPoint", "8"}})}, {})},
         "ModbusTCPM_SetAccess.xml: Error row 1, column \"NPoint\": Address + NPoint - 1 is 65537, past "
         "65535, the last Modbus address: lower the Address or the NPoint",
         "ModbusTCPM_SetAccess.xml: Modbus_Read row 1: NPoint: Address + NPoint - 1 is 65537, past 65535, "
         "the last Modbus address: lower the Address or the NPoint\n"},
        {"wildcard in a publish topic",
         {.pargen = sync, .topics = topics_doc({with(pub, {{"Topic", "plant/+/t"}})}, {})},
         "MQTT_Set_Topic.xml: Error row 1, column \"Topic\": not a valid MQTT publish topic: \"+\" and \"#\" "
         "are wildcards, which only a subscribe topic may hold",
         "MQTT_Set_Topic.xml: MQTT_Publish row 1: Topic: not a valid MQTT publish topic: \"+\" and \"#\" are "
         "wildcards, which only a subscribe topic may hold\n"},
        {"subscribe filter with a level after #",
         {.pargen = async, .topics = topics_doc(Valid_Publish, {sub, with(sub, {{"Topic", "plant/#/x"}})})},
         "MQTT_Set_Topic.xml: Error row 2, column \"Topic\": not a valid MQTT subscribe topic: \"#\" must "
         "stand alone as the last level (as in \"plant/#\")",
         "MQTT_Set_Topic.xml: MQTT_Subscribe row 2: Topic: not a valid MQTT subscribe topic: \"#\" must "
         "stand alone as the last level (as in \"plant/#\")\n"},
        {"topic of two lines",
         {.pargen = sync, .topics = topics_doc({with(pub, {{"Topic", "plant/a\r\nplant/b"}})}, {})},
         "MQTT_Set_Topic.xml: Error row 1, column \"Topic\": not a valid MQTT publish topic: it holds a line "
         "break (a topic is one line)",
         "MQTT_Set_Topic.xml: MQTT_Publish row 1: Topic: not a valid MQTT publish topic: it holds a line "
         "break (a topic is one line)\n"},
    };
    for (const Case& c : cases) {
        // Labels every failure in the loop with the case name, so the EXPECTs need no << c.name.
        SCOPED_TRACE(c.name);
        ProjectDir project(c.documents);
        const ToolRun first = check({project.dir().string()});
        EXPECT_EQ(first.code, Exit_Failed);
        // Both newlines are needed: c.first must be a whole line, and it must not be the first
        // line of the output. A ParGen line always comes before it.
        EXPECT_NE(first.out.find("\n" + c.first + "\n"), std::string::npos) << first.out << first.err;
        const ToolRun all = check({"--all", project.dir().string()});
        EXPECT_EQ(all.code, Exit_Failed);
        // The text before the first colon is the document name, for example "MQTT_Set_Topic.xml".
        const std::string document = c.all.substr(0, c.all.find(':'));
        std::string lines;
        // Collects every --all line that starts with that document's name. The other documents'
        // lines, and the advisory lines, are left out. If the failing document also printed "ok",
        // that line would be collected and the comparison would fail.
        for (std::size_t at = 0; (at = all.out.find(document + ": ", at)) != std::string::npos;) {
            const std::size_t end = all.out.find('\n', at) + 1;
            lines += all.out.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(lines, c.all);
    }
}

// The data map follows the documents as warnings: listed in full with --all, the first with a
// count otherwise, and never a reason to fail.
TEST(CheckCommand, DataMapWarningsNeverFailTheCheck) {
    // Mode 1 lets the read rules below skip the topic link that mode 0 requires.
    ParGenValues asynchronous = new_document_values();
    asynchronous["NTP_Poll_Time"].text = "60";
    asynchronous["Ethernet_EN_GAT"].checked = true;
    asynchronous["Working_Mode"].position = 1;
    // Two one-register reads, one at Position 0 and one at Position 1. The expected warnings show
    // that they share byte 1 and that byte 2 is filled but taken by no publish topic.
    const Attrs holding = with(Valid_Read, {{"Type", "Holding Register"}, {"NPoint", "1"}});
    ProjectDir crossed({.pargen = document_text(asynchronous),
                        .topics = topics_doc(Valid_Publish, {}),
                        .access = access_doc({holding, with(holding, {{"Position", "1"}})}, {})});
    const std::string overlap =
        "Data map: warning: Modbus_Read rows 1 and 2 both fill byte 1 of the input array";
    const std::string nowhere =
        "Data map: warning: Modbus_Read row 2 \"m\" fills byte 2 of the input array, which "
        "no publish topic takes: the data goes nowhere";
    const ToolRun all = check({"--all", crossed.dir().string()});
    // Data-map warnings leave the exit code at Exit_Ok.
    EXPECT_EQ(all.code, Exit_Ok);
    // The whole output is compared: the certificate line comes first, then the data-map warnings.
    EXPECT_EQ(all.out, "ParGen.xml: ok\n" + Topics_Ok + Access_Ok + "Certificates: ok\n" + overlap + "\n" +
                           nowhere + "\n");
    const ToolRun first = check({crossed.dir().string()});
    EXPECT_EQ(first.code, Exit_Ok);
    // Without --all, the first warning is printed with a count of the warnings left out.
    EXPECT_NE(first.out.find(overlap + " (and 1 more; kt40551 map lists them all)\n"), std::string::npos)
        << first.out;

    ProjectDir clean({.pargen = pargen_with({}),
                      .topics = topics_doc(Valid_Publish, {}),
                      .access = access_doc({Valid_Read}, {})});
    // A project without overlaps ends with "Data map: ok".
    EXPECT_EQ(check({clean.dir().string()}).out,
              "ParGen.xml: ok\n" + Topics_Ok + Access_Ok + "Certificates: ok\n" + "Data map: ok\n");
}

// A document that the compile would refuse never passes the check, although its window lets it
// be saved: each such value is named as the user sees it (window, table, row, column title),
// and the compile's own refusal stands where no document check has a word for it.
TEST(CheckCommand, WhatTheCompileWouldRefuseFailsTheCheck) {
    const std::string async = asynchronous_pargen();
    const std::string sync = pargen_with({});
    const std::string topics = topics_doc(Valid_Publish, {});
    // A valid write rule except for its empty Start Bit, which a Holding Register rule's window
    // lets through but the compile refuses.
    const Attrs holding_write = {{"Enable", "Y"},
                                 {"IP_Address", "10.0.0.2"},
                                 {"Port", "502"},
                                 {"Slave_ID", "1"},
                                 {"Type", "Holding Register"},
                                 {"Address", "0"},
                                 {"NPoint", "1"},
                                 {"PollTime", "0"},
                                 {"OnChange", "N"},
                                 {"MaxError", "0"},
                                 {"Position", "0"},
                                 {"Bit", ""},
                                 {"Mnemonic", "w"}};
    const Attrs& sub = Valid_Subscribe;
    // Each case must be refused by compile, and the check must name that refusal: in both modes,
    // and through check_project too.
    const struct {
        const char* name;
        Project documents;
        std::string line;
        /// The first line, where the document's own check names a value first; else `line`.
        std::string first = {};
    } cases[] = {
        {"empty QoS of a publish topic",
         {.pargen = sync, .topics = topics_doc({with(Valid_Publish[0], {{"QoS", ""}})}, {})},
         "MQTT_Set_Topic.xml: \"Set MQTT Topics\", table \"MQTT Publish\", row 1, column \"QoS\": \"\" is "
         "not a whole number, so the compile would refuse it; choose 0, 1 or 2 in the list."},
        {"QoS of the second subscription in the asynchronous mode",
         {.pargen = async, .topics = topics_doc(Valid_Publish, {sub, with(sub, {{"QoS", "one"}})})},
         "MQTT_Set_Topic.xml: \"Set MQTT Topics\", table \"MQTT Subscribe\", row 2, column \"QoS\": \"one\" "
         "is not a whole number, so the compile would refuse it; choose 0, 1 or 2 in the list.",
         "MQTT_Set_Topic.xml: Error row 2, column \"QoS\": \"one\" is not one of the column's items: 0, 1, 2 "
         "or empty"},
        {"start bit of a register write rule",
         {.pargen = async, .topics = topics, .access = access_doc({}, {holding_write})},
         "ModbusTCPM_SetAccess.xml: \"Set Modbus TCP Master Access\", table \"Modbus Write\", row 1, column "
         "\"Start Bit\": \"\" is not a whole number, so the compile would refuse it; choose 0, 1, 2, 3, 4, "
         "5, 6 or 7 in the list."},
        // The window skips a rule unless its "Enable" is exactly "Y"; the compile takes "y" too. The
        // check box cannot show a "y", so the document's check names that first.
        {"read rule enabled with a small y",
         {.pargen = sync,
          .topics = topics,
          .access = access_doc({with(Valid_Read, {{"Enable", "y"}, {"IP_Address", "10.0.0"}})}, {})},
         "ModbusTCPM_SetAccess.xml: \"Set Modbus TCP Master Access\", table \"Modbus Read\", row 1, column "
         "\"Slave IP Address\": \"10.0.0\" is not an address of four numbers separated by dots, so the "
         "compile would refuse it.",
         "ModbusTCPM_SetAccess.xml: Error row 1, column \"Enable\": \"y\" is not a value of this check box: "
         "Y (ticked), N (not ticked) or empty"},
        {"MQTT block larger than bank 2",
         {.pargen = pargen_with({{"TLS_Server_Auth_Certificate", "big.pem"}}),
          .topics = topics,
          .certificates = {{"big.pem", std::string(491520, 'x')}}},
         "Compile: The MQTT configuration needs "},
    };
    for (const auto& c : cases) {
        ProjectDir project(c.documents);
        // Makes sure the case really is refused by the compile; otherwise it would test nothing.
        ASSERT_FALSE(compile(c.documents)) << c.name;
        // Runs each case twice: first without --all, then with --all placed before the path, which
        // ArgumentsAndMissingProject shows is required.
        for (const bool all : {false, true}) {
            std::vector<std::string> args = {project.dir().string()};
            if (all)
                args.insert(args.begin(), "--all");
            const ToolRun r = check(args);
            EXPECT_EQ(r.code, Exit_Failed) << c.name;
            // With --all, the compile-worded line is expected. Without it, the document check's
            // line is expected, where the case gives one.
            const std::string& line = all || c.first.empty() ? c.line : c.first;
            EXPECT_NE(r.out.find(line), std::string::npos) << c.name << ":\n" << r.out << r.err;
        }
        // The configurator says that the project cannot be compiled, and why.
        const Result<ProjectCheck> found = check_project(project.dir(), TextTable());
        ASSERT_TRUE(found.ok());
        ASSERT_TRUE(first_failure(*found)) << c.name;
        const std::string& first = c.first.empty() ? c.line : c.first;
        EXPECT_TRUE(first_failure(*found)->starts_with(first)) << c.name << ": " << *first_failure(*found);
        // compile_refusal must carry the compile's own error message, unchanged.
        EXPECT_EQ(compile_refusal(*found, project.dir()), compile(c.documents).error().message) << c.name;
    }
}

// The TLS files are looked at when TLS is on; what is wrong with them is a warning.
TEST(CheckCommand, CertificateWarningsNeverFailTheCheck) {
    ParGenValues tls = new_document_values();
    tls["NTP_Poll_Time"].text = "60";
    tls["Ethernet_EN_GAT"].checked = true;
    // TLS is on with server authentication, which is the condition for the certificate files to be
    // looked at.
    tls["TLS_Enable"].checked = true;
    tls["TLS_En_Server_Auth"].checked = true;
    tls["TLS_Server_Auth_Certificate"].text = "broker-ca.pem";
    tls["TLS_Client_CA_Certificate"].text = "ca.pem";
    // A password is set only to prove, at the end, that no output line shows it.
    tls["TLS_Client_Auth_Key_Password"].text = "do-not-show";
    // Only ca.pem exists, and its contents are not a certificate; broker-ca.pem is not there at
    // all. That gives two warnings.
    ProjectDir project({.pargen = document_text(tls), .certificates = {{"ca.pem", "no certificate"}}});
    const std::string missing =
        "Certificates: warning: server certificate \"broker-ca.pem\": not in the Certificates folder";
    const ToolRun first = check({project.dir().string()});
    // Certificate warnings leave the exit code at Exit_Ok.
    EXPECT_EQ(first.code, Exit_Ok);
    // Without --all, the first warning is printed, with a count of the ones left out.
    EXPECT_NE(first.out.find(missing + " (and 1 more; kt40551 check --all lists them all)\n"),
              std::string::npos)
        << first.out;
    const ToolRun all = check({"--all", project.dir().string()});
    // With --all, both warnings follow each other, one per line, server certificate first.
    EXPECT_NE(all.out.find(missing +
                           "\nCertificates: warning: CA certificate \"ca.pem\": not a certificate (PEM or "
                           "DER)\n"),
              std::string::npos)
        << all.out;
    EXPECT_EQ(all.out.find("do-not-show"), std::string::npos);
}

TEST(CheckCommand, ArgumentsAndMissingProject) {
    TempDir dir;
    // Bad arguments give Exit_Usage: no path, two paths, --all without a path, an unknown option,
    // or --all after the path.
    EXPECT_EQ(check({}).code, Exit_Usage);
    EXPECT_EQ(check({"a", "b"}).code, Exit_Usage);
    EXPECT_EQ(check({"--all"}).code, Exit_Usage);
    EXPECT_EQ(check({"--every", dir.path().string()}).code, Exit_Usage);
    EXPECT_EQ(check({dir.path().string(), "--all"}).code, Exit_Usage);
    // A path that does not exist is a failed check rather than a usage error, and it is named on
    // standard error.
    const ToolRun r = check({(dir.path() / "missing").string()});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
}

// The configurator asks with the first failure before it compiles.
TEST(ProjectCheck, FirstFailure) {
    const TextTable texts;
    // Each pair is an optional ParGen text and the expected first failure. A missing text means
    // the project has no ParGen.xml, and a missing failure means the project passes.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {pargen_with({}), std::nullopt},
        {std::nullopt, Missing_Line.substr(0, Missing_Line.size() - 1)},
        {pargen_with({{"Ethernet_IP3", "300"}}), "ParGen.xml: E_Ethernet_IP3: " + texts.text(578)},
    };
    for (const auto& [pargen, failure] : cases) {
        ProjectDir project({.pargen = pargen});
        const Result<ProjectCheck> found = check_project(project.dir(), texts);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(first_failure(*found), failure);
        // passed is true exactly when there is no first failure.
        EXPECT_EQ(passed(*found), !failure);
        // The compile takes these projects all the same, so the configurator may ask.
        EXPECT_EQ(compile_refusal(*found, project.dir()), std::nullopt);
    }
    // An unreadable ParGen still gives an ok result. Its fault is reported as the first failure
    // and, because the compile would refuse it as well, as the compile refusal too.
    ProjectDir broken({.pargen = "<Par_Gen>"});
    const Result<ProjectCheck> found = check_project(broken.dir(), texts);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(first_failure(*found));
    EXPECT_NE(first_failure(*found)->find("ParGen.xml is not well-formed XML"), std::string::npos);
    ASSERT_TRUE(compile_refusal(*found, broken.dir()));
    EXPECT_NE(compile_refusal(*found, broken.dir())->find("ParGen.xml is not well-formed XML"),
              std::string::npos);
}

} // namespace
} // namespace kt::test

/*
 * Checks loading, saving and checking of the two documents behind the table windows. The topic
 * document holds publish and subscribe rows; the access document holds read and write rows, and
 * each read rule links to a publish topic by its position in the publish topic list. Documents are
 * read into Row vectors, filled into Grids, and written back from the grids. The tests cover
 * byte-exact round trips in both modes, defaults for missing attributes, messages for unusable
 * documents, warnings for rows a table cannot hold, and how row edits shift links. Linking needs
 * publish_topic_list from the topic rows, then link_topics on the access document before its grids
 * are filled.
 */
#include "tables/table_check.h"
#include "tables/table_documents.h"
#include "tables/table_notices.h"

#include "common/files.h"
#include "common/xml.h"
#include "shell/text_table.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Test data comes from the folder named in KT_TEST_DATA when it is set, otherwise from tests/data
// relative to the working directory.
fs::path data(const char* name) {
    const char* dir = std::getenv("KT_TEST_DATA");
    return fs::path(dir ? dir : "tests/data") / "tables" / name;
}

std::string bytes_of(const fs::path& path) {
    // Reads at most 1 << 20 bytes. A failed read returns a marker text, so a comparison fails with
    // a readable difference.
    Result<std::string> bytes = read_file(path, std::size_t{1} << 20);
    return bytes ? *bytes : std::string("<unreadable>");
}

// Parses the text as if it came from the topic file; the file name given to load_xml_text is the
// one that opens the error messages checked below. A parse error returns before
// read_topic_document runs.
Result<TopicDocument> topics_from(std::string_view text) {
    pugi::xml_document doc;
    if (Status s = load_xml_text(doc, text, MQTT_Set_Topic_File); !s)
        return s.error();
    return read_topic_document(doc);
}

// Same as topics_from, but for the access file and read_access_document.
Result<AccessDocument> access_from(std::string_view text) {
    pugi::xml_document doc;
    if (Status s = load_xml_text(doc, text, ModbusTCPM_SetAccess_File); !s)
        return s.error();
    return read_access_document(doc);
}

// The grids of both windows as they stand after loading a document in a mode.
struct TopicGrids {
    Grid publish;
    Grid subscribe;
    // Fills both grids in the given mode. Rows beyond a table's capacity are dropped, and the
    // counts fill returns are ignored here.
    TopicGrids(const TopicDocument& d, int mode)
        : publish(Publish_Table, mode), subscribe(Subscribe_Table, mode) {
        publish.fill(d.publish);
        subscribe.fill(d.subscribe);
    }
};

// Loading the saved documents and writing them back from the grids must give the same bytes in
// mode 0 as in mode 1, so the grids must keep what their hidden columns hold. The topic file sets
// allow_cr_lf, which lets the template keep its CR LF.
TEST(TableDocuments, LoadThenSaveGivesTheSameBytes) {
    const std::string topics = bytes_of(data("topics_saved.xml"));
    const std::string access = bytes_of(data("access_saved.xml"));
    for (int mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Result<TopicDocument> t = load_topic_document(data("topics_saved.xml"));
        ASSERT_TRUE(t) << t.error().message;
        EXPECT_TRUE(t->exists);
        EXPECT_TRUE(t->allow_cr_lf);
        const TopicGrids grids(*t, mode);
        EXPECT_EQ(topic_document_text(grids.publish, grids.subscribe, t->allow_cr_lf), topics);
        // The template keeps its CR LF and the never-shown attributes their values.
        EXPECT_EQ(grids.publish.cell(1, PubCol::Template), "{\"t\": $VALUE$,\r\n \"at\": \"$TIME$\"}");
        EXPECT_EQ(grids.subscribe.cell(1, SubCol::EthType), "UDP");

        // Topic links are written back as they were, also where the topic column is hidden.
        const std::vector<std::string> list = publish_topic_list(t->publish);
        Result<AccessDocument> a = load_access_document(data("access_saved.xml"));
        ASSERT_TRUE(a) << a.error().message;
        link_topics(*a, list);
        Grid read(Read_Table, mode);
        Grid write(Write_Table, mode);
        read.fill(a->read);
        write.fill(a->write);
        EXPECT_EQ(read.cell(1, ReadCol::Topic), "plant/line1/state");
        // Writing turns the topic texts back into positions in the same list.
        EXPECT_EQ(access_document_text(read, write, list), access);
    }
}

// A document in another tool's form loads and is written in the editor's form, which is exactly
// the saved test file.
TEST(TableDocuments, DocumentOfAnotherToolIsWrittenInTheEditorsForm) {
    Result<TopicDocument> t = load_topic_document(data("topics_other_tool.xml"));
    ASSERT_TRUE(t) << t.error().message;
    const TopicGrids grids(*t, 1);
    EXPECT_EQ(topic_document_text(grids.publish, grids.subscribe, t->allow_cr_lf),
              bytes_of(data("topics_saved.xml")));
}

// The rows give only their required attributes. Publish text columns come out empty and flag
// columns "N", and allow_cr_lf is false when there is no options element.
TEST(TableDocuments, MissingAttributesTakeTheirDefaults) {
    Result<TopicDocument> t =
        topics_from("<MQTT_Set_Topic><MQTT_Publish><row Topic='p' Retained='Y' QoS='0' "
                    "Mnemonic='m'/></MQTT_Publish><MQTT_Subscribe><row Topic='s' "
                    "Retained='N' QoS='1' Mnemonic=''/></MQTT_Subscribe></MQTT_Set_Topic>");
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_FALSE(t->allow_cr_lf);
    const Row& p = t->publish.at(0);
    for (int c : {PubCol::DataType, PubCol::Dimension, PubCol::Position, PubCol::IPAddress,
                  PubCol::InputTemplate, PubCol::Template, PubCol::Time, PubCol::Channel})
        EXPECT_EQ(p[c], "") << c;
    for (int c : {PubCol::FormatHex, PubCol::OnChange, PubCol::OnCMD, PubCol::OnTimer, PubCol::Swap,
                  PubCol::SwapWord})
        EXPECT_EQ(p[c], "N") << c;
    const Row& s = t->subscribe.at(0);
    for (int c : {SubCol::Port, SubCol::EthType, SubCol::Template})
        EXPECT_EQ(s[c], "") << c;
    for (int c : {SubCol::FormatHex, SubCol::Swap, SubCol::SwapWord})
        EXPECT_EQ(s[c], "N") << c;

    // The attributes a read row must have; the second read row adds an Index_Topic of "x".
    const char* required_read = "IP_Address='1.2.3.4' Port='1' Slave_ID='1' Type='t' Address='1' NPoint='1' "
                                "PollTime='1' MaxError='1' Position='1' Bit='1' Mnemonic='m'";
    Result<AccessDocument> a =
        access_from(std::string("<A><Modbus_Read><row ") + required_read + "/><row " + required_read +
                    " Index_Topic='x'/></Modbus_Read><Modbus_Write><row IP_Address='1' "
                    "Port='1' Slave_ID='1' Type='t' Address='1' NPoint='1' PollTime='1' "
                    "OnChange='Y' MaxError='1' Position='1' Bit='1' Mnemonic='m'/>"
                    "</Modbus_Write></A>");
    ASSERT_TRUE(a) << a.error().message;
    // Enable defaults to "Y" and the swap flags to "N". A missing Index_Topic and one that is not
    // a number both give link -1.
    EXPECT_EQ(a->read.at(0)[ReadCol::Enable], "Y");
    EXPECT_EQ(a->read.at(0)[ReadCol::Swap], "N");
    EXPECT_EQ(a->read.at(0)[ReadCol::SwapWord], "N");
    EXPECT_EQ(a->read_links, (std::vector<int>{-1, -1}));
    EXPECT_EQ(a->write.at(0)[WriteCol::Enable], "Y");
    EXPECT_EQ(a->write.at(0)[WriteCol::OnCMD], "N");
}

// A document that cannot be read whole is refused with the place of the problem.
TEST(TableDocuments, DocumentsThatCannotBeUsedAreRefused) {
    // A missing required attribute names the table element and the 1-based row. A missing table
    // element names the root element that was found, whatever its name.
    struct Case {
        const char* name;
        bool topics;
        const char* text;
        const char* message; ///< the whole message, or a part of it for parser messages
    };
    const Case cases[] = {
        {"PublishRowWithoutQoS", true,
         "<MQTT_Set_Topic><MQTT_Publish><row Topic='a' Retained='Y' QoS='0' Mnemonic=''/>"
         "<row Topic='b' Retained='Y' Mnemonic=''/></MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>",
         "MQTT_Set_Topic.xml, \"MQTT_Publish\" row 2: the required attribute \"QoS\" is missing."},
        {"SubscribeRowWithoutRetained", true,
         "<MQTT_Set_Topic><MQTT_Publish/><MQTT_Subscribe><row Topic='a' QoS='0' Mnemonic=''/>"
         "</MQTT_Subscribe></MQTT_Set_Topic>",
         "MQTT_Set_Topic.xml, \"MQTT_Subscribe\" row 1: the required attribute \"Retained\" is missing."},
        {"NoSubscribeTable", true, "<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>",
         "MQTT_Set_Topic.xml: the element \"MQTT_Subscribe\" is missing under the root element "
         "\"MQTT_Set_Topic\"."},
        {"NoPublishTable", true, "<Topics><MQTT_Subscribe/></Topics>",
         "MQTT_Set_Topic.xml: the element \"MQTT_Publish\" is missing under the root element \"Topics\"."},
        {"TopicsNotWellFormed", true, "<MQTT_Set_Topic><MQTT_Publish></MQTT_Set_Topic>",
         "MQTT_Set_Topic.xml"},
        {"ReadRowWithoutPort", false,
         "<A><Modbus_Read><row Enable='Y' IP_Address='1.2.3.4'/></Modbus_Read><Modbus_Write/></A>",
         "ModbusTCPM_SetAccess.xml, \"Modbus_Read\" row 1: the required attribute \"Port\" is missing."},
        {"WriteRowWithoutOnChange", false,
         "<A><Modbus_Read/><Modbus_Write><row IP_Address='1' Port='1' Slave_ID='1' Type='t' Address='1' "
         "NPoint='1' PollTime='1' MaxError='1' Position='1' Bit='1' Mnemonic='m'/></Modbus_Write></A>",
         "ModbusTCPM_SetAccess.xml, \"Modbus_Write\" row 1: the required attribute \"OnChange\" is missing."},
        {"NoWriteTable", false, "<A><Modbus_Read/></A>",
         "ModbusTCPM_SetAccess.xml: the element \"Modbus_Write\" is missing under the root element \"A\"."},
        {"AccessNotWellFormed", false, "<A><Modbus_Read/><Modbus_Write/>", "ModbusTCPM_SetAccess.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message =
            c.topics ? topics_from(c.text).error().message : access_from(c.text).error().message;
        // A parser message carries the XML library's text after the file name, so only its start
        // is compared. rfind(prefix, 0) is 0 only when the message starts with the prefix.
        if (message.find(" is not well-formed") != std::string::npos)
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        else
            EXPECT_EQ(message, c.message);
    }

    // Through the files too; a missing file is no error but an empty document.
    TempDir dir;
    // The first case, written to a file, gives the same message when loaded from disk.
    ASSERT_TRUE(write_file_atomic(dir.path() / MQTT_Set_Topic_File, cases[0].text));
    EXPECT_EQ(load_topic_document(dir.path() / MQTT_Set_Topic_File).error().message, cases[0].message);
    // The folder has no access file, yet the load succeeds with exists false and no read rows.
    Result<AccessDocument> none = load_access_document(dir.path() / ModbusTCPM_SetAccess_File);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->exists);
    EXPECT_TRUE(none->read.empty());
}

TEST(TableDocuments, RowsBeyondTheTableAreNamedInAWarning) {
    Result<TopicDocument> t = topics_from(
        "<MQTT_Set_Topic><MQTT_Publish/><MQTT_Subscribe><row Topic='a' Retained='N' QoS='0' "
        "Mnemonic=''/><row Topic='b' Retained='N' QoS='0' Mnemonic=''/><row Topic='c' Retained='N' "
        "QoS='0' Mnemonic=''/></MQTT_Subscribe></MQTT_Set_Topic>");
    ASSERT_TRUE(t);
    TopicGrids grids(*t, 0);
    Grid sub(Subscribe_Table, 0);
    // In mode 0 the subscribe table holds one data row, so filling three rows returns 2 dropped.
    const std::size_t dropped = sub.fill(t->subscribe);
    ASSERT_EQ(dropped, 2u);
    const TextTable texts;
    // The warning names the file, the dropped count, the table's title, and how many rows the
    // table holds in this mode.
    EXPECT_EQ(
        rows_beyond_warning(texts, sub, dropped),
        "MQTT_Set_Topic.xml holds 2 rows more than the table \"MQTT Subscribe\" can show in this working "
        "mode (1 row). OK will remove them from the document; Cancel keeps the file as it is.");
    // OK writes only the row the table holds.
    EXPECT_EQ(
        topic_document_text(grids.publish, grids.subscribe, false),
        "<MQTT_Set_Topic><MQTT_Publish/><MQTT_Subscribe><row Topic=\"a\" Retained=\"N\" QoS=\"0\" "
        "DataType=\"\" Dimension=\"\" Position=\"\" IPAddress=\"\" Port=\"\" EthType=\"\" "
        "InputTemplate=\"\" FormatHex=\"N\" Template=\"\" Mnemonic=\"\"/></MQTT_Subscribe><MQTT_Options>"
        "<Option_Allow_CR_LF>N</Option_Allow_CR_LF></MQTT_Options></MQTT_Set_Topic><!--SW_VERSION = "
        "1.203-->");
}

// Get_Index_From_Topic returns the first position whose topic equals the text exactly. "a" gives 0
// although "a" also sits at 2; "A", "a " and the empty text give -1. Get_Topic_From_Index returns
// the topic at a position, and "" for -1, for a position past the end (4) and for a negative one
// (-7).
TEST(TableDocuments, TopicLink) {
    const std::vector<std::string> list = {"a", "b", "a", "B"};
    struct Case {
        const char* topic;
        int index;
    };
    // Duplicates link to their first occurrence; the match is exact and case-sensitive.
    for (const Case& c :
         {Case{"a", 0}, Case{"b", 1}, Case{"B", 3}, Case{"A", -1}, Case{"", -1}, Case{"a ", -1}})
        EXPECT_EQ(Get_Index_From_Topic(list, c.topic), c.index) << c.topic;
    for (const Case& c : {Case{"a", 0}, Case{"a", 2}, Case{"B", 3}, Case{"", -1}, Case{"", 4}, Case{"", -7}})
        EXPECT_EQ(Get_Topic_From_Index(list, c.index), c.topic) << c.index;

    // A link to a later duplicate is saved as the first; a link past the list becomes -1.
    AccessDocument d;
    d.read.assign(3, Row(ReadCol::Count));
    d.read_links = {2, 1, 9};
    link_topics(d, list);
    Grid read(Read_Table, 1);
    // Each row gets an IP address so that it is not blank.
    for (std::size_t i = 0; i < d.read.size(); ++i)
        d.read[i][ReadCol::IP_Address] = "1.1.1.1";
    read.fill(d.read);
    // The write grid is empty; the read topics are turned back into positions through the same
    // list.
    const std::string text = access_document_text(read, Grid(Write_Table, 1), list);
    for (const char* index : {"Index_Topic=\"0\"", "Index_Topic=\"1\"", "Index_Topic=\"-1\""})
        EXPECT_NE(text.find(index), std::string::npos) << index;
}

// shifted_topic_links counts the read links that would name a different topic, or none, once the
// publish grid is saved. With topics t0 to t3 and links 0, 1, 2, 3, -1, 9, 1: deleting row 2 (t1)
// changes links 1, 2, 3 and the second 1, giving 4. Inserting at row 1 changes links 0 to 3 and
// the second 1, giving 5. Deleting row 4 leaves only link 3 without a topic, giving 1. Links -1
// and 9 never count.
TEST(TableDocuments, DeletedOrInsertedPublishRowsShiftTheLinks) {
    enum class Op {
        None,
        DeleteRow2,
        InsertRow1,
        DeleteLastTopic,
        InsertAfterTheTopics,
        EditTopic1,
        ImportSame,
        ImportAppended,
        ImportSwapped,
    };
    struct Case {
        Op op;
        int shifted;
    };
    // Four topics; read rules link to each of them, to none and past the list.
    const std::vector<int> links = {0, 1, 2, 3, -1, 9, 1};
    // Renaming a topic in place, or inserting after the last topic, moves no position. After an
    // import, swapping the first two rows changes links 0, 1 and the second 1, giving 3; importing
    // the same list, or the list with a topic appended, changes none.
    const Case cases[] = {{Op::None, 0},
                          {Op::DeleteRow2, 4},
                          {Op::InsertRow1, 5},
                          {Op::DeleteLastTopic, 1},
                          {Op::InsertAfterTheTopics, 0},
                          {Op::EditTopic1, 0},
                          {Op::ImportSame, 0},
                          {Op::ImportAppended, 0},
                          {Op::ImportSwapped, 3}};
    for (const Case& c : cases) {
        Grid pub(Publish_Table, 1);
        std::vector<Row> rows(4, Row(PubCol::Count));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i][PubCol::Topic] = "t" + std::to_string(i);
        pub.fill(rows);
        switch (c.op) {
        case Op::None:
            break;
        case Op::DeleteRow2:
            Grid_Delete_Row(pub, 2);
            break;
        case Op::InsertRow1:
            Grid_Insert_Row(pub, 1, false);
            pub.set_cell(1, PubCol::Topic, "new");
            break;
        case Op::DeleteLastTopic:
            Grid_Delete_Row(pub, 4);
            break;
        case Op::InsertAfterTheTopics:
            Grid_Insert_Row(pub, 5, false);
            break;
        case Op::EditTopic1:
            pub.set_cell(1, PubCol::Topic, "renamed");
            break;
        case Op::ImportSame:
        case Op::ImportAppended:
        case Op::ImportSwapped: {
            // An import makes every row anew: no row keeps where it came from.
            std::vector<Row> imported = rows;
            if (c.op == Op::ImportAppended) {
                imported.emplace_back(PubCol::Count);
                imported.back()[PubCol::Topic] = "t4";
            }
            if (c.op == Op::ImportSwapped)
                std::swap(imported[0], imported[1]);
            put_document_rows(pub, imported, {});
            break;
        }
        }
        // publish_topic_list(rows) is the list as it stood before the change, which is what the
        // links point into.
        EXPECT_EQ(shifted_topic_links(pub, links, publish_topic_list(rows)), c.shifted)
            << static_cast<int>(c.op);
    }
    // The question carries the count it is given.
    EXPECT_EQ(
        shifted_links_question(2),
        "2 read rules of ModbusTCPM_SetAccess.xml will then point at a different publish topic or at none: "
        "a read rule is linked to the position of its topic, and publish rows were deleted or inserted. "
        "Save anyway?");
}

// read_working_mode returns the number in Working_Mode under a root of any name. It returns 0 when
// the file or the element is missing, when the text is not a number, or when the document is not
// well-formed.
TEST(TableDocuments, WorkingModeOfTheTableEditors) {
    struct Case {
        const char* name;
        const char* document; ///< nullptr: no "ParGen.xml"
        int mode;
    };
    const Case cases[] = {
        {"NoDocument", nullptr, 0},
        {"Asynchronous", "<Par_Gen><Working_Mode>1</Working_Mode></Par_Gen>", 1},
        {"OtherModesAsWritten", "<Par_Gen><Working_Mode>3</Working_Mode></Par_Gen>", 3},
        {"NotANumber", "<Par_Gen><Working_Mode>one</Working_Mode></Par_Gen>", 0},
        {"NoElement", "<Par_Gen><Select_Device>1</Select_Device></Par_Gen>", 0},
        {"NotWellFormed", "<Par_Gen><Working_Mode>1</Working_Mode>", 0},
        {"RootOfAnyName", "<?xml version='1.0'?><Other><Working_Mode>1</Working_Mode></Other>", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path path = dir.path() / ParGen_File;
        // A null document leaves the fresh folder without the file.
        if (c.document) {
            ASSERT_TRUE(write_file_atomic(path, c.document));
        }
        EXPECT_EQ(read_working_mode(path), c.mode) << c.name;
    }
}

// A folder at the target path makes both saves fail, and the folder is left in place. A save that
// succeeds writes exactly what topic_document_text gives.
TEST(TableDocuments, SavesAreWholeOrNothing) {
    TempDir dir;
    const fs::path path = dir.path() / MQTT_Set_Topic_File;
    fs::create_directory(path); // a folder where the document should go
    const Grid pub(Publish_Table, 0);
    const Grid sub(Subscribe_Table, 0);
    EXPECT_FALSE(save_topic_document(path, pub, sub, false));
    EXPECT_FALSE(save_access_document(path, Grid(Read_Table, 0), Grid(Write_Table, 0), {}));
    EXPECT_TRUE(fs::is_directory(path));

    const fs::path good = dir.path() / "saved.xml";
    ASSERT_TRUE(save_topic_document(good, pub, sub, true));
    EXPECT_EQ(bytes_of(good), topic_document_text(pub, sub, true));
}

// The access check links the read rules to the topics as the window does.
TEST(TableDocuments, AccessCheckNeedsTheTopicDocument) {
    // Each check reads both documents from the folder, so the results change as the topic file is
    // rewritten between checks.
    TempDir dir;
    const TextTable texts;
    const std::string access = bytes_of(data("access_saved.xml"));
    ASSERT_TRUE(write_file_atomic(dir.path() / ModbusTCPM_SetAccess_File, access));
    // Without topics, the linked rule of row 1 has no topic to show in mode 0.
    DocumentFindings verdict = check_access_document(dir.path(), texts);
    ASSERT_TRUE(verdict) << verdict.error().message;
    EXPECT_EQ(*verdict, std::vector<std::string>{"Error row 1!! [Modbus Read] Select a Topic"});

    // The same topic file the round-trip test loads.
    ASSERT_TRUE(write_file_atomic(dir.path() / MQTT_Set_Topic_File, bytes_of(data("topics_saved.xml"))));
    // Linked, row 1 passes; row 3 links to no topic.
    verdict = check_access_document(dir.path(), texts);
    ASSERT_TRUE(verdict) << verdict.error().message;
    EXPECT_EQ(*verdict, std::vector<std::string>{"Error row 3!! [Modbus Read] Select a Topic"});

    // A topic document missing its subscribe element cannot be read, so the check fails instead of
    // reporting rows. The message names the access document and carries the topic document's own
    // message.
    ASSERT_TRUE(write_file_atomic(dir.path() / MQTT_Set_Topic_File,
                                  "<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>"));
    verdict = check_access_document(dir.path(), texts);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(
        verdict.error().message,
        "ModbusTCPM_SetAccess.xml links its read rules to the publish topics of MQTT_Set_Topic.xml, which "
        "cannot be read: MQTT_Set_Topic.xml: the element \"MQTT_Subscribe\" is missing under the root "
        "element \"MQTT_Set_Topic\".");
}

} // namespace
} // namespace kt

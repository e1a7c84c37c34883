/*
 * Drives table windows through the CSV and workbook actions that add_exchange_actions attaches,
 * with fake answering file dialogs and questions and recording every message box. Each test writes
 * documents to the paths in state, opens a window with open, queues the path the next dialog
 * returns in fake.chosen_files or fake.files_to_save, and fires an action by object name with
 * trigger. It then checks the grid cells, fake.boxes_shown and the bytes on disk. The tests expect
 * an import to change only the grid, the document file to change only on OK, and a refused file to
 * leave the grid as it was.
 */
#include "exchange/exchange_actions.h"
#include "exchange/table_csv.h"
#include "exchange/xlsx_reader.h"
#include "tables/access_window.h"
#include "tables/table_documents.h"
#include "tables/topic_window.h"

#include "tables/window_fixture.h"

#include <QAction>

#include <memory>

namespace kt::test {
namespace {

// Adds three helpers to the table-window fixture; state, texts, fake, clipboard and dir all come
// from TableWindowTest.
class CsvWindow : public TableWindowTest {
protected:
    template <class Window>
    std::unique_ptr<Window> open() {
        auto w = std::make_unique<Window>(state, texts, fake.platform(), clipboard);
        add_exchange_actions(*w);
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }

    // Finds the action by object name among the children of that page's view. ASSERT_NE in a void
    // function returns from trigger alone, so a missing action fails the test and names the
    // action, while the caller goes on.
    static void trigger(TableWindow& w, int page, const char* action) {
        auto* a = w.view(page)->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    // Every call writes the same table.csv in the test directory, so a later call overwrites the
    // file behind any path returned earlier.
    QString csv_file(const std::string& bytes) {
        const fs::path file = dir.path() / "table.csv";
        write(file, bytes);
        return QString::fromStdString(file.string());
    }
};

// Working mode 1 with three publish rules and one subscribe rule; the file brings two publish
// rules.
TEST_F(CsvWindow, ImportReplacesTheActiveTableAndOnlyOkSavesIt) {
    mode(1);
    const std::string doc =
        topics_document({publish_row("a"), publish_row("b"), publish_row("c")}, {subscribe_row("s")});
    write(state.File_MQTT_Set_Topic, doc);
    // Semicolons, a byte-order mark and CR LF endings. The quoted Template field holds doubled
    // quotes and a CR LF, and the grid must keep it as one cell.
    const QString file =
        csv_file("\xEF\xBB\xBFTopic;Retained;QoS;DataType;Dimension;Position;Template;Mnemonic\r\n"
                 "x;Y;1;Float;4;0;\"{\"\"v\"\":$VALUE$,\r\n\"\"t\"\":$TIME$}\";first\r\n"
                 "y;N;0;Int;2;2;$VALUE$;second\r\n");

    // Cancel leaves the document as it was.
    auto w = open<TFMQTT_Set_Topic>();
    fake.chosen_files = {file};
    trigger(*w, 0, "Act_ImportCsv");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "x");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Template), "{\"v\":$VALUE$,\r\n\"t\":$TIME$}");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Mnemonic), "second");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::OnTimer), "N"); // a column the file leaves out
    // Row 3 is empty, so the two imported rules replaced all three loaded ones rather than being
    // added to them.
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "");
    // Page 1, the subscribe table, keeps its rule: only the page whose action fired changes.
    EXPECT_EQ(cell(*w, 1, 1, PubCol::Topic), "s");
    EXPECT_EQ(w->model(0)->data(w->model(0)->cellIndex(1, PubCol::Topic), Qt::DisplayRole).toString(),
              QStringLiteral("x"));
    // The import shows no box and does not touch the document file; only the grid holds the new
    // rules.
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), doc);
    // Queues Yes for any question Cancel asks. Afterwards the window is expected hidden and the
    // file unchanged.
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_Cancel");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), doc);

    // OK writes the imported rules and keeps the other table.
    w = open<TFMQTT_Set_Topic>();
    fake.chosen_files = {file};
    trigger(*w, 0, "Act_ImportCsv");
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // After OK the saved document holds the two imported publish rules and still the one subscribe
    // rule.
    const Result<TopicDocument> saved = load_topic_document(state.File_MQTT_Set_Topic);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->publish.size(), 2u);
    EXPECT_EQ(saved->publish[0][PubCol::Template], "{\"v\":$VALUE$,\r\n\"t\":$TIME$}");
    EXPECT_EQ(saved->publish[1][PubCol::Topic], "y");
    ASSERT_EQ(saved->subscribe.size(), 1u);
    EXPECT_EQ(saved->subscribe[0][SubCol::Topic], "s");
}

// A mode-1 header that leaves out Swap, SwapWord and Index_Topic.
TEST_F(CsvWindow, RefusedImportListsEveryProblemAndChangesNothing) {
    mode(1);
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0)}, {write_row("10.0.0.2")}));
    auto w = open<TFModbus_TCP_Master_Set_Access>();
    const std::string header =
        "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic\r\n";
    fake.chosen_files = {csv_file(header + "Y,10.0.0.5,x,1,Holding Register,0,2,1000,0,0,0,a\r\n" +
                                  "N,bad,,,,,,,,,,off\r\n" +
                                  "Y,10.0.0.6,502,0,Holding Register,0,2,1000,0,1499,0,c\r\n")};
    trigger(*w, 0, "Act_ImportCsv");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    const FakePlatform::Box& box = fake.boxes_shown[0];
    EXPECT_EQ(box.kind, FakePlatform::Box::ErrorList);
    // One ErrorList box carries the summary as its text and one line per problem, each naming the
    // file line, grid row and column.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Nothing was imported from "))) << box.text.toStdString();
    EXPECT_EQ(
        box.lines,
        QStringList({"Line 2 (row 1), column Port: !! [Modbus Read] Port must be between 0 and 65535",
                     "Line 4 (row 3), column Slave_ID: !! [Modbus Read] Slave ID must be between 1 and 247",
                     "Line 4 (row 3), column Position: !! [Modbus Read] Too many bytes to save starting "
                     "from the Position indicate"}));
    // Row 1 still holds the loaded rule and row 2 stays empty, so none of the file's rules were
    // taken.
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::IP_Address), "10.0.0.1");
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::IP_Address), "");

    // A file that is not there is an error; a cancelled dialog does nothing.
    fake.boxes_shown.clear();
    // A path in the test directory that was never written.
    fake.chosen_files = {QString::fromStdString((dir.path() / "none.csv").string())};
    trigger(*w, 0, "Act_ImportCsv");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    // A file that cannot be read shows a plain Error box, not an ErrorList.
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    trigger(*w, 1, "Act_ImportCsv");
    // Still only the one box from before, and page 1's write rule is untouched.
    EXPECT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(cell(*w, 1, 1, WriteCol::IP_Address), "10.0.0.2");
}

// The grid as it stands, unsaved edits included; a read rule's topic as its position.
// A file with a rule below a row without its topic is refused: the grid would end the table at
// that row, and OK would lose the rules below it.
TEST_F(CsvWindow, ImportOfARuleBelowAnEmptyTopicIsRefused) {
    // No document is written here, so the window loads whatever the fixture leaves at the topic
    // file path.
    mode(1);
    auto w = open<TFMQTT_Set_Topic>();
    fake.chosen_files = {csv_file("Topic,Retained,QoS,DataType,Dimension,Position,Template,Mnemonic\r\n"
                                  "a,N,0,Int,2,0,$VALUE$,a\r\n"
                                  ",N,0,Int,2,0,$VALUE$,no topic\r\n"
                                  "b,N,0,Int,2,0,$VALUE$,b\r\n")};
    trigger(*w, 0, "Act_ImportCsv");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(
        fake.boxes_shown[0].lines,
        QStringList({"Line 3 (row 2), column Topic: empty, but 1 rule stands below it: a table's rules end "
                     "at its first row where this column is empty, so that rule would be lost. Fill it "
                     "in or delete the row."}));
    // Row 1 is expected empty after the refusal, so not even rule a, above the gap, reached the
    // grid.
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "");
}

// Working mode 0, with two topics; the read rule links to position 1, topic b.
TEST_F(CsvWindow, ExportWritesTheGridAsItStands) {
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a"), publish_row("b")}, {}));
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.1", 1)}, {}));
    auto w = open<TFModbus_TCP_Master_Set_Access>();
    // An unsaved edit whose comma and quotes force quoting on export.
    edit(*w, 0, 1, ReadCol::Mnemonic, "pump, \"left\"");
    const fs::path file = dir.path() / "read.csv";
    fake.files_to_save = {QString::fromStdString(file.string())};
    trigger(*w, 0, "Act_ExportCsv");
    EXPECT_TRUE(fake.boxes_shown.empty());
    // The save dialog is offered a file in Path_Conf named after the read table.
    EXPECT_EQ(fake.save_suggested,
              std::vector<QString>{QString::fromStdString(path_text(state.Path_Conf / "Modbus_Read.csv"))});
    // The link is written as its position 1 in Index_Topic. The edited mnemonic is quoted, with
    // its quotes doubled.
    EXPECT_EQ(bytes(file),
              "\xEF\xBB\xBF"
              "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Swap,"
              "SwapWord,Index_Topic,Mnemonic\r\n"
              "Y,10.0.0.1,502,1,Holding Register,0,2,1000,0,0,0,N,N,1,\"pump, \"\"left\"\"\"\r\n");

    // Back into a fresh window: the same rule, linked to the same topic.
    w = open<TFModbus_TCP_Master_Set_Access>();
    fake.chosen_files = {QString::fromStdString(file.string())};
    trigger(*w, 0, "Act_ImportCsv");
    // The fresh window shows the topic name b for position 1 and the mnemonic unquoted again.
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Topic), "b");
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Mnemonic), "pump, \"left\"");

    // A file that cannot be written is reported.
    fake.files_to_save = {QString::fromStdString((dir.path() / "no-folder" / "x.csv").string())};
    trigger(*w, 0, "Act_ExportCsv");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
}

// Read rules link to the position of their topic: the window asks before saving only when an
// import really moves a linked topic, not when it brings back the same topics or appends one.
TEST_F(CsvWindow, ImportAsksAboutLinksOnlyWhenALinkedTopicMoves) {
    // Read rules link to positions 0 (topic a) and 1 (topic b).
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a"), publish_row("b")}, {}));
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0), read_row("10.0.0.2", 1)}, {}));
    auto w = open<TFMQTT_Set_Topic>();
    const fs::path exported = dir.path() / "publish.csv";
    fake.files_to_save = {QString::fromStdString(exported.string())};
    trigger(*w, 0, "Act_ExportCsv");
    // The header line and one line per topic, each ending in CR LF.
    std::vector<std::string> lines;
    const std::string exported_text = bytes(exported);
    // Splits at each CR LF and keeps it on the line, so lines can be joined back into a file byte
    // for byte.
    for (std::size_t at = 0, end; (end = exported_text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(exported_text.substr(at, end + 2 - at));
    ASSERT_EQ(lines.size(), 3u) << exported_text;
    const std::string& header = lines[0];
    const std::string& a = lines[1];
    const std::string& b = lines[2];
    // b's line must start with its topic, because the appended case replaces that first character
    // to make topic c.
    ASSERT_EQ(b.front(), 'b');

    // OneTopicAppended adds topic c at position 2, which no read rule links to. TopicsSwapped puts
    // b at 0 and a at 1, so both linked rules would point at a different topic.
    const struct {
        const char* name;
        std::string csv;
        bool asks;
    } cases[] = {
        {"TheSameFile", header + a + b, false},
        {"OneTopicAppended", header + a + b + "c" + b.substr(1), false},
        {"TopicsSwapped", header + b + a, true},
    };
    for (const auto& c : cases) {
        // Rewritten before each case because an accepted OK saves the imported topics.
        write(state.File_MQTT_Set_Topic, topics_document({publish_row("a"), publish_row("b")}, {}));
        w = open<TFMQTT_Set_Topic>();
        fake.boxes_shown.clear();
        fake.chosen_files = {csv_file(c.csv)};
        trigger(*w, 0, "Act_ImportCsv");
        // When a box was shown, its text is printed with the case name.
        ASSERT_TRUE(fake.boxes_shown.empty()) << c.name << ": " << fake.boxes_shown[0].text.toStdString();
        // No is the answer to the question about links: a window that asks must then not be
        // accepted, and one that does not ask must be.
        fake.answers = {MessageBoxes::Answer::No};
        click(*w, "Btn_OK");
        EXPECT_EQ(!fake.boxes_shown.empty(), c.asks) << c.name;
        EXPECT_EQ(w->result() == QDialog::Accepted, !c.asks) << c.name;
        if (c.asks) {
            // Two read rules link to the moved topics, so the question names 2.
            EXPECT_TRUE(fake.boxes_shown[0].text.startsWith(QStringLiteral("2 read rules of "))) << c.name;
        }
    }
}

// The same through a workbook: the read sheet names the linked topic, and the import takes the
// sheet back; a file named .xlsx that is no workbook is refused.
TEST_F(CsvWindow, WorkbookExportAndImport) {
    // Same documents as the CSV export test: topics a and b, and one read rule linked to position
    // 1.
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a"), publish_row("b")}, {}));
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.1", 1)}, {}));
    auto w = open<TFModbus_TCP_Master_Set_Access>();
    // A mnemonic with leading zeros, which the workbook keeps as text.
    edit(*w, 0, 1, ReadCol::Mnemonic, "0010");
    const fs::path file = dir.path() / "read.xlsx";
    fake.files_to_save = {QString::fromStdString(file.string())};
    trigger(*w, 0, "Act_ExportXlsx");
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(fake.save_suggested,
              std::vector<QString>{QString::fromStdString(path_text(state.Path_Conf / "Modbus_Read.xlsx"))});
    const Result<std::vector<XlsxSheet>> sheets = read_xlsx(bytes(file));
    ASSERT_TRUE(sheets.ok()) << sheets.error().message;
    ASSERT_EQ(sheets->front().name, "read");
    // On the first data row, column 13 holds the position 1 and column 14 the topic's name b.
    EXPECT_EQ(sheets->front().rows.at(1).at(13), "1");
    EXPECT_EQ(sheets->front().rows.at(1).at(14), "b");

    w = open<TFModbus_TCP_Master_Set_Access>();
    fake.chosen_files = {QString::fromStdString(file.string())};
    trigger(*w, 0, "Act_ImportXlsx");
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Topic), "b");
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Mnemonic), "0010");

    // The CSV entry takes a workbook too: the file's name decides.
    write(file, "not a workbook");
    fake.chosen_files = {QString::fromStdString(file.string())};
    // The CSV action on page 1 still reads the file as a workbook, because of its extension.
    trigger(*w, 1, "Act_ImportCsv");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::ErrorList);
    EXPECT_EQ(
        fake.boxes_shown[0].lines,
        QStringList({"not a workbook (.xlsx): it cannot be opened as a zip archive (Not a zip archive)"}));
    // Page 0 keeps what the earlier workbook import put there.
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Mnemonic), "0010");
}

// A mnemonic in the exponent form a spreadsheet program writes is imported, but a warning is
// shown.
TEST_F(CsvWindow, CsvImportWarnsOfExponentForms) {
    mode(0);
    auto w = open<TFMQTT_Set_Topic>();
    fake.chosen_files = {csv_file("Topic,Retained,QoS,Mnemonic\r\nplant/a,N,0,1.23457E+19\r\n")};
    trigger(*w, 0, "Act_ImportCsv");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Mnemonic), "1.23457E+19");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    // A Warning box rather than an error, and the value is kept as it stands.
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
    EXPECT_TRUE(fake.boxes_shown[0].text.endsWith(QStringLiteral(
        "Line 2 (row 1), column Mnemonic: \"1.23457E+19\" looks like a number that a spreadsheet program "
        "rewrote in exponent form, which drops digits; if so, type the whole value again (a table "
        "exchanged as .xlsx keeps its text as text)")))
        << fake.boxes_shown[0].text.toStdString();
}

} // namespace
} // namespace kt::test

/*
 * Drives the add-device and arrange-positions entries of the topic and access windows through
 * their dialogs, with the fixture's fake supplying chosen files and recording shown message boxes.
 * DeviceWindow opens a window with the device actions (and the arrange action on the access
 * window), loads its document and shows it. The dialog callback is registered first, and the
 * action is then triggered from the view's context actions. Each test then checks grid cells, the
 * undo history and the documents on disk, which change only after the window's OK.
 */
#include "data_map/arrange_window.h"
#include "registers/add_device_dialog.h"
#include "registers/device_actions.h"
#include "shell/rows_model.h"
#include "tables/access_window.h"
#include "tables/table_check.h"
#include "tables/table_documents.h"
#include "tables/table_editing.h"
#include "tables/topic_window.h"

#include "gui/window_helpers.h"
#include "tables/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace kt::test {
namespace {

// level and flow are float32 holding registers 40001 to 40004 and share one read rule, while the
// coil pump needs its own, giving 2 read rules in mode 1. Only level is writable, so there is one
// set topic and one write rule. CDAB becomes SwapWord Y on the saved rule.
const char* List = "Name,Address,Register type,Data type,Byte order,Unit,Writable\n"
                   "level,40001,holding,float32,CDAB,m,yes\n"
                   "flow,40003,holding,float32,CDAB,m3/h,no\n"
                   "pump,00001,coil,bool,,,no\n";

class DeviceWindow : public TableWindowTest {
protected:
    template <class Window>
    std::unique_ptr<Window> open() {
        auto w = std::make_unique<Window>(state, texts, fake.platform(), clipboard);
        add_device_actions(*w);
        // Only the access window gets the arrange entry, which the last test uses.
        if constexpr (std::is_same_v<Window, TFModbus_TCP_Master_Set_Access>)
            add_arrange_actions(*w);
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }

    // Finds the action by object name in that page's view, so a renamed action fails here with its
    // name in the message.
    static void trigger(TableWindow& w, int page, const char* action) {
        auto* a = w.view(page)->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    QString list_file(const char* text = List) {
        const fs::path file = dir.path() / "tank.csv";
        write(file, text);
        return QString::fromStdString(file.string());
    }

    /// Adds the device of `file` through the entry, choosing `ip` and, with `read_only`, no
    /// writing; gives what the dialog's preview showed.
    std::vector<QStringList> add(TableWindow& w, int page, const QString& file, bool read_only = false) {
        std::vector<QStringList> preview;
        // The callback must be registered before trigger opens the dialog; it fills the dialog in
        // and closes it with OK.
        when_shown<AddDeviceDialog>([&](AddDeviceDialog* d) {
            child_of<QLineEdit>(d, "E_IP")->setText(QStringLiteral("192.0.2.20"));
            if (read_only)
                child_of<QCheckBox>(d, "CB_ReadOnly")->setChecked(true);
            // Browse takes its file from fake.chosen_files, so the list must be set just before
            // the click.
            fake.chosen_files = {file};
            child_of<QPushButton>(d, "Btn_Browse")->click();
            // The preview rows are copied while the dialog is open, so the caller can check them
            // after it closes.
            preview = d->previewModel()->rows();
            // If OK is disabled, the notes pane's text goes into the failure message to show why.
            EXPECT_TRUE(child_of<QPushButton>(d, "Btn_OK")->isEnabled())
                << child_of<QPlainTextEdit>(d, "TE_Notes")->toPlainText().toStdString();
            child_of<QPushButton>(d, "Btn_OK")->click();
        });
        trigger(w, page, "Act_AddDevice");
        return preview;
    }
};

// From the topic window: the topics go into its grids as one step; the rules go into the access
// document only with the window's OK, and only while that step stands.
TEST_F(DeviceWindow, TopicWindowAppendsItsTopicsAndSavesTheRulesWithOk) {
    mode(1);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("plant/old")}, {}));
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("198.51.100.7", 0)}, {}));
    // The access file's bytes are kept to show that the rules stay unwritten until the window's
    // OK.
    const std::string access_before = bytes(state.File_ModbusTCPM_SetAccess);
    auto w = open<TFMQTT_Set_Topic>();
    const std::vector<QStringList> preview = add(*w, 0, list_file());
    ASSERT_EQ(preview.size(), 2u + 3u + 1u + 1u); // 2 read rules, 3 topics, 1 set topic, 1 write rule
    EXPECT_EQ(preview[0][0], QStringLiteral("Modbus_Read"));
    // Rows are numbered from one: the old read rule is row 1, so the first new rule is row 2.
    EXPECT_EQ(preview[0][1], QStringLiteral("2"));

    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "tank/level");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Position), "4"); // after the old rule's bytes 0-3
    EXPECT_EQ(cell(*w, 0, 4, PubCol::Topic), "tank/pump");
    EXPECT_EQ(cell(*w, 1, 1, SubCol::Topic), "tank/level/set");
    // The whole addition is one undo step named after the action.
    EXPECT_EQ(w->editing().action("Act_Undo")->text(), QStringLiteral("Undo Add device"));
    EXPECT_EQ(bytes(state.File_ModbusTCPM_SetAccess), access_before);

    // Undone, the rules are not written either; done again, they are.
    w->editing().undo();
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "");
    EXPECT_EQ(cell(*w, 1, 1, SubCol::Topic), "");
    // Undo also drops the pending access-document change, and redo brings it back, so OK writes
    // rules only while the addition stands.
    EXPECT_EQ(w->pendingCompanion(), nullptr);
    w->editing().redo();
    EXPECT_EQ(cell(*w, 1, 1, SubCol::Topic), "tank/level/set");
    ASSERT_NE(w->pendingCompanion(), nullptr);

    click(*w, "Btn_OK");
    EXPECT_FALSE(w->isVisible()) << (fake.boxes_shown.empty() ? ""
                                                              : fake.boxes_shown.back().text.toStdString());
    const Result<AccessDocument> access = load_access_document(state.File_ModbusTCPM_SetAccess);
    ASSERT_TRUE(access);
    ASSERT_EQ(access->read.size(), 3u);
    EXPECT_EQ(access->read[1][ReadCol::IP_Address], "192.0.2.20");
    EXPECT_EQ(access->read[1][ReadCol::Position], "4");
    EXPECT_EQ(access->read[1][ReadCol::SwapWord], "Y");
    EXPECT_EQ(access->write.size(), 1u);
    // Both documents pass their windows' checks.
    for (const DocumentFindings& f : {check_topic_document(state.Path_Conf, texts, Findings::All),
                                      check_access_document(state.Path_Conf, texts, Findings::All)}) {
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->empty()) << f->front();
    }
}

// From the access window in working mode 0: each rule links to its own new topic, which the
// window's OK writes into the topic document.
TEST_F(DeviceWindow, AccessWindowInSynchronousMode) {
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("plant/old")}, {}));
    auto w = open<TFModbus_TCP_Master_Set_Access>();
    // Read-only, because mode 0 has no write rules. Each value gets its own rule in rows 1 to 3,
    // each linked to a new topic.
    add(*w, 0, list_file(), true);
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Topic), "tank/level");
    EXPECT_EQ(cell(*w, 0, 3, ReadCol::Topic), "tank/pump");
    // A coil becomes the rule type Coil Status.
    EXPECT_EQ(cell(*w, 0, 3, ReadCol::Type), "Coil Status");
    EXPECT_EQ(w->linkedTopics().size(), 4u);
    click(*w, "Btn_OK");
    EXPECT_FALSE(w->isVisible()) << (fake.boxes_shown.empty() ? ""
                                                              : fake.boxes_shown.back().text.toStdString());
    const Result<AccessDocument> access = load_access_document(state.File_ModbusTCPM_SetAccess);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->read_links, (std::vector<int>{1, 2, 3}));
    const Result<TopicDocument> topics = load_topic_document(state.File_MQTT_Set_Topic);
    ASSERT_TRUE(topics);
    ASSERT_EQ(topics->publish.size(), 4u);
    // The new topics follow plant/old in the publish table, so flow is third.
    EXPECT_EQ(topics->publish[2][PubCol::Topic], "tank/flow");
}

// What cannot be added leaves OK off and says why; a table with a gap is refused first.
TEST_F(DeviceWindow, RefusalsLeaveEverythingAsItWas) {
    mode(1);
    auto w = open<TFMQTT_Set_Topic>();
    when_shown<AddDeviceDialog>([&](AddDeviceDialog* d) {
        d->setFile(list_file("Name,Address,Data type\nlevel,40001,flaot\n"));
        EXPECT_FALSE(child_of<QPushButton>(d, "Btn_OK")->isEnabled());
        EXPECT_NE(child_of<QPlainTextEdit>(d, "TE_Notes")
                      ->toPlainText()
                      .indexOf(QStringLiteral("line 2, column Data type")),
                  -1);
        d->setFile(list_file());
        child_of<QLineEdit>(d, "E_IP")->setText(QStringLiteral("192.0.2"));
        EXPECT_FALSE(child_of<QPushButton>(d, "Btn_OK")->isEnabled());
        EXPECT_NE(child_of<QPlainTextEdit>(d, "TE_Notes")->toPlainText().indexOf(QStringLiteral("192.0.2")),
                  -1);
        // Cancel leaves the grid as it was and records no undo step.
        child_of<QPushButton>(d, "Btn_Cancel")->click();
    });
    trigger(*w, 0, "Act_AddDevice");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "");
    EXPECT_EQ(w->editing().history().undo_count(), 0u);

    // Row 3 filled while rows 1 and 2 are empty leaves a gap. The action then shows one message
    // box naming row 1 instead of opening the dialog.
    edit(*w, 0, 3, PubCol::Topic, "plant/below");
    fake.boxes_shown.clear();
    trigger(*w, 0, "Act_AddDevice");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_NE(fake.boxes_shown[0].text.indexOf(QStringLiteral("MQTT_Publish row 1")), -1)
        << fake.boxes_shown[0].text.toStdString();
}

// "Arrange positions...": the moves shown first; the rules move in the grid as one step, the
// topics that read them with the window's OK.
TEST_F(DeviceWindow, ArrangePositionsMovesRulesAndTheirTopics) {
    mode(1);
    // Both read rules start at position 0, so their bytes overlap and arrange has one rule to
    // move.
    Attrs second = read_row("198.51.100.8", 0);
    write(state.File_MQTT_Set_Topic,
          topics_document({publish_row("plant/a"),
                           [] {
                               Attrs t = publish_row("plant/b");
                               t[5].second = "2"; // Position: the second register of both rules
                               return t;
                           }()},
                          {}));
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("198.51.100.7", 0), second}, {}));
    auto w = open<TFModbus_TCP_Master_Set_Access>();
    std::vector<QStringList> moves;
    when_shown<ArrangeDialog>([&](ArrangeDialog* d) {
        moves = d->movesModel()->rows();
        child_of<QPushButton>(d, "Btn_OK")->click();
    });
    trigger(*w, 0, "Act_Arrange");
    ASSERT_EQ(moves.size(), 1u);
    // The only move: Modbus_Read row 2 goes from position 0 to 4, past the first rule's bytes 0 to
    // 3.
    EXPECT_EQ(moves[0], (QStringList{"Modbus_Read", "2", "r", "0", "4"}));
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::Position), "4");
    // The moved position reaches the file only with the window's OK.
    click(*w, "Btn_OK");
    EXPECT_FALSE(w->isVisible());
    const Result<AccessDocument> access = load_access_document(state.File_ModbusTCPM_SetAccess);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->read[1][ReadCol::Position], "4");
}

} // namespace
} // namespace kt::test

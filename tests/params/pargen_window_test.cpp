#include "params/category_panel_widget.h"
#include "params/pargen_controls.h"
#include "params/pargen_document.h"
#include "params/pargen_window.h"
#include "params/pargen_window_texts.h"
#include "shell/app_state.h"
#include "shell/probe_dialog.h"
#include "shell/text_table.h"

#include "common/files.h"
#include "gui/fake_platform.h"
#include "gui/window_helpers.h"
#include "test_support/temp_dir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A project folder, the shared values pointing at it and a window on it.
class ParGenWindow : public ::testing::Test {
protected:
    ParGenWindow() {
        state.Path_Conf = dir.path() / "Plant";
        fs::create_directories(state.Path_Conf);
        state.Set_Files();
    }

    std::unique_ptr<TFParGen> open() {
        auto w = std::make_unique<TFParGen>(state, texts, fake.platform());
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }

    template <class T>
    static T* find(const TFParGen& w, const char* name) {
        T* child = w.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static QLineEdit* edit(const TFParGen& w, const char* name) { return find<QLineEdit>(w, name); }
    static QCheckBox* check(const TFParGen& w, const char* name) { return find<QCheckBox>(w, name); }
    static QComboBox* list(const TFParGen& w, const char* name) { return find<QComboBox>(w, name); }
    static bool shown(const TFParGen& w, const char* name) { return find<QWidget>(w, name)->isVisibleTo(&w); }

    static void type(QWidget* box, Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    }

    std::string saved_document() const {
        auto bytes = read_file(state.File_ParGen, Test_Read_Limit);
        return bytes ? *bytes : std::string();
    }

    TempDir dir;
    AppState state;
    TextTable texts;
    FakePlatform fake;
};

TEST(ParGenWindowTexts, EveryTextTargetIsAControlOfTheWindow) {
    for (const PargenControlText& entry : pargen_control_texts()) {
        EXPECT_TRUE(entry.caption >= 0 || entry.hint >= 0) << entry.name;
        for (int i = 0; i < entry.group; ++i)
            EXPECT_NE(find_pargen_control(pargen_text_target(entry, i)), nullptr)
                << pargen_text_target(entry, i);
    }
}

TEST_F(ParGenWindow, ShowsFrameTextsAndNumberedPanels) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Set Communication"));
    EXPECT_EQ(find<QLabel>(*w, "L_SW_Code")->text(), QStringLiteral("KT40551"));
    EXPECT_EQ(find<QLabel>(*w, "L_SW_Desc")->text(), qs(texts.text(401)));
    EXPECT_EQ(find<QPushButton>(*w, "Btn_OK")->text(), qs(texts.text(402)));
    EXPECT_EQ(find<QPushButton>(*w, "Btn_Cancel")->toolTip(), qs(texts.text(405)));
    EXPECT_EQ(find<QWidget>(*w, "P_Title")->height(), 69);
    EXPECT_EQ(find<QWidget>(*w, "P_Button")->height(), 40);
    EXPECT_NE(find<QScrollArea>(*w, "CPG"), nullptr);

    const auto panels = pargen_panels();
    ASSERT_EQ(panels.size(), 10u);
    int previous_top = -1;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        auto* panel = find<CategoryPanel>(*w, panels[i].name);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->caption(), QString::number(i + 1) + ". " + qs(texts.text(panels[i].caption_text)));
        EXPECT_GT(panel->y(), previous_top) << panels[i].name;
        previous_top = panel->y();
    }
    EXPECT_EQ(find<CategoryPanel>(*w, "CP_Select_Device")->caption(), QStringLiteral("1. Select Device"));
    EXPECT_EQ(find<CategoryPanel>(*w, "CP_GSM_GPRS")->caption(), QStringLiteral("10. GSM / GPRS / LTE"));

    // A caption, a hint of the "four sisters" and a translated list.
    EXPECT_EQ(check(*w, "CB_EthConn_En_DHCP_Cable")->text(), qs(texts.text(4253)));
    EXPECT_EQ(edit(*w, "E_Ethernet_IP3")->toolTip(), qs(texts.text(459)));
    EXPECT_EQ(list(*w, "CB_WiFi2_Channel")->itemText(0), qs(texts.text(5167)));
    EXPECT_EQ(list(*w, "CB_WiFi2_Channel")->count(), 12);

    // The secrets are typed into masked boxes.
    for (const char* name : {"E_MQTT_Password", "E_WiFi2_Password", "E_GSM_GPRS_Password",
                             "E_GSM_GPRS_Password2", "E_TLS_Client_Cert_Key_Pass"})
        EXPECT_EQ(edit(*w, name)->echoMode(), QLineEdit::Password) << name;
    EXPECT_EQ(edit(*w, "E_EthConn_Device_Name")->maxLength(), 31);

    // The width snaps back; the height follows the user.
    w->resize(700, 820);
    EXPECT_EQ(w->width(), 460);
    EXPECT_EQ(w->height(), 820);
}

TEST_F(ParGenWindow, EditsValidateSaveAndReload) {
    {
        auto w = open();
        // A new document: defaults shown, the poll time empty.
        EXPECT_EQ(edit(*w, "E_MQTT_Server_Port")->text(), QStringLiteral("1883"));
        EXPECT_EQ(edit(*w, "E_MQTT_ASync_Send_Time")->text(), QStringLiteral("10"));

        // The will rows follow the check box at once.
        EXPECT_FALSE(shown(*w, "E_MQTT_Will_TopicName"));
        check(*w, "CB_MQTT_WillFlag")->click();
        EXPECT_TRUE(shown(*w, "E_MQTT_Will_TopicName"));
        edit(*w, "E_MQTT_Will_TopicName")->setText(QStringLiteral("plant/will"));

        // "Only Ethernet Cable " closes both the Wi-Fi and the GSM panel; "+ Wi-Fi" opens the Wi-Fi panel.
        for (const char* name : {"CP_WiFi2", "CP_GSM_GPRS"}) {
            EXPECT_FALSE(find<CategoryPanel>(*w, name)->isEnabled()) << name;
            EXPECT_FALSE(find<CategoryPanel>(*w, name)->isExpanded()) << name;
        }
        EXPECT_FALSE(check(*w, "CB_EthConn_En_DHCP_WiFi")->isEnabled());
        list(*w, "CB_Select_Device_Device")->setCurrentIndex(1);
        EXPECT_TRUE(find<CategoryPanel>(*w, "CP_WiFi2")->isEnabled());
        EXPECT_TRUE(find<CategoryPanel>(*w, "CP_WiFi2")->isExpanded());
        EXPECT_FALSE(find<CategoryPanel>(*w, "CP_GSM_GPRS")->isEnabled());
        EXPECT_FALSE(find<CategoryPanel>(*w, "CP_GSM_GPRS")->isExpanded());
        EXPECT_TRUE(check(*w, "CB_EthConn_En_DHCP_WiFi")->isEnabled());

        // DHCP for the cable disables the addresses of both the Modbus TCP Master and the Ethernet panel.
        check(*w, "CB_EthConn_En_DHCP_Cable")->click();
        EXPECT_FALSE(edit(*w, "E_ModbusTCPMaster_IP1")->isEnabled());
        EXPECT_FALSE(edit(*w, "E_Ethernet_GAT4")->isEnabled());
        EXPECT_TRUE(edit(*w, "E_ModbusTCPMaster_TimeOut")->isEnabled());
        check(*w, "CB_EthConn_En_DHCP_Cable")->click();
        EXPECT_TRUE(edit(*w, "E_Ethernet_GAT4")->isEnabled());

        // An empty poll time fails: message shown, nothing written, the window stays.
        edit(*w, "E_MQTT_Server")->setText(QStringLiteral("broker.plant"));
        find<QPushButton>(*w, "Btn_OK")->click();
        ASSERT_EQ(fake.boxes_shown.size(), 1u);
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
        EXPECT_EQ(fake.boxes_shown[0].text,
                  QStringLiteral("Error NTP!! Poll Time must be between 0 and 10000000 seconds"));
        EXPECT_FALSE(fs::exists(state.File_ParGen));
        EXPECT_TRUE(w->isVisible());

        // A keep-alive that MQTT's 16 bits cannot carry fails too.
        edit(*w, "E_NTP_Poll_Time")->setText(QStringLiteral("3600"));
        edit(*w, "E_MQTT_Keep_Alive")->setText(QStringLiteral("70000"));
        find<QPushButton>(*w, "Btn_OK")->click();
        ASSERT_EQ(fake.boxes_shown.size(), 2u);
        EXPECT_EQ(fake.boxes_shown[1].text,
                  QStringLiteral("Error MQTT!! Keep Alive must be between 0 and 65535 seconds"));
        EXPECT_FALSE(fs::exists(state.File_ParGen));

        edit(*w, "E_MQTT_Keep_Alive")->setText(QStringLiteral("65535"));
        edit(*w, "E_WiFi2_Password")->setText(QStringLiteral("s3cret"));
        find<QPushButton>(*w, "Btn_OK")->click();
        EXPECT_EQ(fake.boxes_shown.size(), 2u);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(fs::exists(state.File_ParGen));
    }
    // The document holds the password in clear text (the gateway needs it).
    EXPECT_NE(saved_document().find("<WiFi_PWD>s3cret</WiFi_PWD>"), std::string::npos);

    auto w = open();
    EXPECT_EQ(edit(*w, "E_MQTT_Server")->text(), QStringLiteral("broker.plant"));
    EXPECT_EQ(edit(*w, "E_NTP_Poll_Time")->text(), QStringLiteral("3600"));
    EXPECT_TRUE(check(*w, "CB_MQTT_WillFlag")->isChecked());
    EXPECT_TRUE(shown(*w, "E_MQTT_Will_TopicName"));
    EXPECT_EQ(edit(*w, "E_MQTT_Will_TopicName")->text(), QStringLiteral("plant/will"));
    EXPECT_EQ(list(*w, "CB_Select_Device_Device")->currentIndex(), 1);
    EXPECT_TRUE(find<CategoryPanel>(*w, "CP_WiFi2")->isExpanded());

    // Cancel after edits (and Yes to dropping them) writes nothing.
    const std::string before = saved_document();
    edit(*w, "E_MQTT_Server")->setText(QStringLiteral("elsewhere"));
    fake.answers.push_back(MessageBoxes::Answer::Yes);
    find<QPushButton>(*w, "Btn_Cancel")->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(saved_document(), before);
}

TEST_F(ParGenWindow, DocumentThatCannotBeUsedIsNeverOverwritten) {
    // Not well-formed: reported with the parser's reason, the window does not open.
    ASSERT_TRUE(write_file_atomic(state.File_ParGen, "<Par_Gen><MQTT_Server_URL>x</Par_Gen>"));
    TFParGen w(state, texts, fake.platform());
    EXPECT_FALSE(w.loadDocument());
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("ParGen.xml")))
        << fake.boxes_shown[0].text.toStdString();
    EXPECT_EQ(saved_document(), "<Par_Gen><MQTT_Server_URL>x</Par_Gen>");

    // Well-formed up to a repeated attribute: the parser's reason, line and column, and the
    // window stays closed.
    const std::string repeated = "<Par_Gen>\n<MQTT_Server_URL a=\"1\" a=\"2\">x</MQTT_Server_URL></Par_Gen>";
    ASSERT_TRUE(write_file_atomic(state.File_ParGen, repeated));
    EXPECT_FALSE(w.loadDocument());
    ASSERT_EQ(fake.boxes_shown.size(), 2u);
    EXPECT_EQ(fake.boxes_shown[1].text.toStdString(),
              "ParGen.xml is not well-formed XML: duplicate attribute (line 2, column 24)");
    EXPECT_EQ(saved_document(), repeated);

    // A save that fails is reported and the window stays open with the edits.
    fs::remove(state.File_ParGen);
    ASSERT_TRUE(w.loadDocument());
    fs::create_directory(state.File_ParGen); // a folder where the document should go
    w.show();
    edit(w, "E_NTP_Poll_Time")->setText(QStringLiteral("0"));
    find<QPushButton>(w, "Btn_OK")->click();
    ASSERT_EQ(fake.boxes_shown.size(), 3u);
    EXPECT_EQ(fake.boxes_shown[2].kind, FakePlatform::Box::Error);
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(edit(w, "E_NTP_Poll_Time")->text(), QStringLiteral("0"));
}

TEST_F(ParGenWindow, StoredValuesTheControlsCannotShowAreKeptOnSave) {
    const std::string long_name(40, 'n'); // longer than the 31 characters one may type
    ASSERT_TRUE(write_file_atomic(
        state.File_ParGen, "<Par_Gen><Select_Device>7</Select_Device><Eth_Conn_Device_Name>" + long_name +
                               "</Eth_Conn_Device_Name><NTP_Poll_Time>0</NTP_Poll_Time></Par_Gen>"));
    auto w = open();
    EXPECT_EQ(list(*w, "CB_Select_Device_Device")->currentIndex(), -1);
    // No selection counts as the mobile connection variant.
    EXPECT_TRUE(find<CategoryPanel>(*w, "CP_GSM_GPRS")->isExpanded());
    EXPECT_EQ(edit(*w, "E_EthConn_Device_Name")->text(), qs(long_name));
    find<QPushButton>(*w, "Btn_OK")->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_NE(saved_document().find("<Select_Device>7</Select_Device>"), std::string::npos);
    EXPECT_NE(saved_document().find(long_name), std::string::npos);

    // After a document with a short name the limit is back for typing.
    ASSERT_TRUE(write_file_atomic(state.File_ParGen, "<Par_Gen/>"));
    ASSERT_TRUE(w->loadDocument());
    EXPECT_EQ(edit(*w, "E_EthConn_Device_Name")->maxLength(), 31);
}

TEST_F(ParGenWindow, DotKeyMovesAlongTheChainAndIsNeverEntered) {
    auto w = open();
    struct Case {
        const char* box;
        const char* focus_after; // where the focus is after the dot
    };
    const Case cases[] = {
        {"E_Ethernet_IP1", "E_Ethernet_IP2"},
        {"E_Ethernet_IP4", "E_Ethernet_SM1"},   // from the address row to the mask row
        {"E_Ethernet_GAT4", "E_Ethernet_GAT4"}, // end of the chain: the focus stays
        {"E_EthConn_Pri_DNS_IP4", "E_EthConn_Sec_DNS_IP1"},
    };
    for (const Case& c : cases) {
        QLineEdit* box = edit(*w, c.box);
        box->setFocus();
        box->setText(QStringLiteral("192"));
        type(box, Qt::Key_Period, QStringLiteral("."));
        EXPECT_EQ(box->text(), QStringLiteral("192")) << c.box;
        EXPECT_EQ(w->focusWidget(), edit(*w, c.focus_after)) << c.box;
    }

    // Every other character reaches the box.
    QLineEdit* box = edit(*w, "E_Ethernet_IP1");
    box->setFocus();
    box->setText(QString());
    type(box, Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(box->text(), QStringLiteral("7"));

    // The last Wi-Fi box of the first set never jumps to the second set.
    list(*w, "CB_Select_Device_Device")->setCurrentIndex(1);
    QLineEdit* wifi = edit(*w, "E_WiFi2_IP1_GAT4");
    wifi->setFocus();
    type(wifi, Qt::Key_Period, QStringLiteral("."));
    EXPECT_EQ(w->focusWidget(), wifi);
}

// The box that the dot moves to has its text selected, so typing an address over the old one
// replaces every octet.
TEST_F(ParGenWindow, TypingAnAddressOverTheOldOneReplacesEveryOctet) {
    auto w = open();
    const struct {
        const char* boxes[4];
        const char* old_octets[4];
        const char* typed;
        const char* octets[4];
    } cases[] = {
        {{"E_Ethernet_IP1", "E_Ethernet_IP2", "E_Ethernet_IP3", "E_Ethernet_IP4"},
         {"192", "168", "2", "205"},
         "10.1.2.3",
         {"10", "1", "2", "3"}},
        {{"E_EthConn_Pri_DNS_IP1", "E_EthConn_Pri_DNS_IP2", "E_EthConn_Pri_DNS_IP3", "E_EthConn_Pri_DNS_IP4"},
         {"8", "8", "8", "8"},
         "10.0.0.1",
         {"10", "0", "0", "1"}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i)
            edit(*w, c.boxes[i])->setText(QString::fromUtf8(c.old_octets[i]));
        QLineEdit* first = edit(*w, c.boxes[0]);
        first->setFocus();
        first->selectAll();
        for (const char* ch = c.typed; *ch; ++ch) {
            const Qt::Key key = *ch == '.' ? Qt::Key_Period : static_cast<Qt::Key>(Qt::Key_0 + (*ch - '0'));
            type(w->focusWidget(), key, QString(QChar::fromLatin1(*ch)));
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(edit(*w, c.boxes[i])->text(), QString::fromUtf8(c.octets[i]))
                << c.typed << " box " << i;
    }
}

// Cancel, Escape and the close box ask before dropping changes, and close at once without any.
TEST_F(ParGenWindow, ClosingAfterAChangeAsksWhetherToDiscardIt) {
    const std::pair<const char*, std::function<void(TFParGen&)>> ways[] = {
        {"Cancel", [](TFParGen& w) { find<QPushButton>(w, "Btn_Cancel")->click(); }},
        {"Escape",
         [](TFParGen& w) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&w, &escape);
         }},
        {"close box", [](TFParGen& w) { w.close(); }},
    };
    const struct {
        const char* name;
        bool change;
        std::optional<MessageBoxes::Answer> answer; ///< nothing: no question may be asked
        bool closes;
    } cases[] = {
        {"unchanged", false, std::nullopt, true},
        {"changed, keep editing", true, MessageBoxes::Answer::No, false},
        {"changed, discard", true, MessageBoxes::Answer::Yes, true},
    };
    for (const auto& [way, close_it] : ways) {
        for (const auto& c : cases) {
            auto w = open();
            fake.boxes_shown.clear();
            fake.answers.clear();
            if (c.change)
                check(*w, "CB_MQTT_WillFlag")->click();
            if (c.answer)
                fake.answers.push_back(*c.answer);
            close_it(*w);
            EXPECT_EQ(w->isVisible(), !c.closes) << way << ", " << c.name;
            EXPECT_EQ(fake.boxes_shown.size(), c.answer ? 1u : 0u) << way << ", " << c.name;
            if (c.answer && !fake.boxes_shown.empty()) {
                EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::YesNoDefaultNo);
            }
            if (!c.closes) {
                EXPECT_TRUE(check(*w, "CB_MQTT_WillFlag")->isChecked()) << "the edit stays";
            }
            EXPECT_FALSE(fs::exists(state.File_ParGen)) << way << ", " << c.name;
        }
    }
}

// A drop-down shows entries wider than its box whole (the device variant "Ethernet Cable +
// Mobile Connection", a longer translation), also in a style whose drop-downs are only as
// wide as their box by themselves.
// The failing field of a check is brought into sight below the visible part of the panels and
// takes the focus; every showing starts at the top.
TEST_F(ParGenWindow, FailingFieldIsScrolledIntoSightAndTheWindowOpensAtTheTop) {
    auto w = open();
    auto* panels = find<QScrollArea>(*w, "CPG");
    QLineEdit* poll = edit(*w, "E_NTP_Poll_Time");
    auto* ntp = find<CategoryPanel>(*w, "CP_NTP");
    const auto in_sight = [&](QWidget* widget) {
        const QRect area(widget->mapTo(panels->viewport(), QPoint(0, 0)),
                         QSize(widget->width(), std::min(widget->height(), 20)));
        return panels->viewport()->rect().contains(area);
    };
    EXPECT_EQ(panels->verticalScrollBar()->value(), 0);
    ASSERT_TRUE(ntp->isExpanded());
    ASSERT_FALSE(in_sight(poll)) << "the poll time lies below the visible part";
    auto* ok = find<QPushButton>(*w, "Btn_OK");
    ok->setFocus();
    ok->click();
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].text,
              QStringLiteral("Error NTP!! Poll Time must be between 0 and 10000000 seconds"));
    EXPECT_TRUE(in_sight(poll));
    // Otherwise the window stays as it was: the focus where it was, no panel opened.
    EXPECT_EQ(w->focusWidget(), ok);

    // On a closed panel the panel's header is brought into sight, and the panel stays closed.
    panels->verticalScrollBar()->setValue(0);
    ntp->setExpanded(false);
    ASSERT_FALSE(in_sight(ntp));
    ok->click();
    ASSERT_EQ(fake.boxes_shown.size(), 2u);
    EXPECT_TRUE(in_sight(ntp));
    EXPECT_FALSE(ntp->isExpanded());

    // Shown again, the window opens at the top, not where it was left.
    ntp->setExpanded(true);
    panels->verticalScrollBar()->setValue(panels->verticalScrollBar()->maximum());
    ASSERT_GT(panels->verticalScrollBar()->value(), 0);
    w->hide();
    ASSERT_TRUE(w->loadDocument());
    w->show();
    EXPECT_EQ(panels->verticalScrollBar()->value(), 0);
}

TEST_F(ParGenWindow, DropDownsAreWideEnoughForTheirEntries) {
    texts.Load_Lng_Bytes("STR637 = A working mode whose translation is much longer than its list box\n");
    auto w = open();
    const std::unique_ptr<QStyle> narrow(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(narrow);
    for (QComboBox* box : w->findChildren<QComboBox*>()) {
        box->setStyle(narrow.get());
        box->showPopup();
        QAbstractItemView* entries = box->view();
        EXPECT_GE(entries->viewport()->width(), entries->sizeHintForColumn(0))
            << box->objectName().toStdString();
        box->hidePopup();
        box->setStyle(nullptr);
    }
    QComboBox* mode = list(*w, "CB_WorkMode_WorkMode");
    mode->showPopup();
    EXPECT_GT(mode->view()->viewport()->width(), mode->width());
    mode->hidePopup();
}

TEST_F(ParGenWindow, MouseWheelScrollsTheGroupNotTheList) {
    auto w = open();
    QScrollBar* bar = find<QScrollArea>(*w, "CPG")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QComboBox* mode = list(*w, "CB_WorkMode_WorkMode");
    const int index = mode->currentIndex();
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(mode, &wheel);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), QApplication::wheelScrollLines() * bar->singleStep()));
    EXPECT_EQ(mode->currentIndex(), index);
}

TEST_F(ParGenWindow, SetLangRefillsTranslatedListsWithTheirFirstEntry) {
    auto w = open();
    list(*w, "CB_WorkMode_WorkMode")->setCurrentIndex(1);
    list(*w, "CB_Select_Device_Device")->setCurrentIndex(2);
    w->Set_Lang();
    EXPECT_EQ(list(*w, "CB_WorkMode_WorkMode")->currentIndex(), 0);
    EXPECT_EQ(list(*w, "CB_WorkMode_WorkMode")->count(), 2);
    EXPECT_EQ(list(*w, "CB_Select_Device_Device")->currentIndex(), 2); // a fixed list keeps its choice
}

TEST_F(ParGenWindow, StationModeHeadingsNameTheAddressUsers) {
    auto w = open();
    list(*w, "CB_WiFi2_Type")->setCurrentIndex(1);
    EXPECT_EQ(find<QLabel>(*w, "L_WiFi2_IP1")->text(), QStringLiteral("IP Address 1 - Modbus TCP Master"));
    EXPECT_EQ(find<QLabel>(*w, "L_WiFi2_IP2")->text(), qs(texts.text(5122)) + " - MQTT");
    list(*w, "CB_WiFi2_Type")->setCurrentIndex(0);
    EXPECT_EQ(find<QLabel>(*w, "L_WiFi2_IP1")->text(), qs(texts.text(5105)));
}

// Certificate import through the "..." buttons.
class CertificateImport : public ParGenWindow {
protected:
    fs::path outside(const char* name, const std::string& content) {
        const fs::path p = dir.path() / "Downloads" / name;
        fs::create_directories(p.parent_path());
        EXPECT_TRUE(write_file_atomic(p, content));
        return p;
    }
    fs::path certificates() const { return state.Path_Conf / "Certificates"; }
    void press(TFParGen& w, const fs::path& chosen) {
        fake.chosen_files.push_back(QString::fromStdString(chosen.string()));
        find<QPushButton>(w, "Btn_TLS_Server_Cert")->click();
    }
};

TEST_F(CertificateImport, CopiesIntoTheProjectAndAsksBeforeOverwriting) {
    auto w = open();
    check(*w, "CB_TLS_Enable")->click();
    check(*w, "CB_TLS_En_Server_Auth")->click();
    QLineEdit* field = edit(*w, "E_TLS_Server_Cert");

    // No folder yet: it is created, the dialog opens there, the file is copied.
    press(*w, outside("broker.pem", "first"));
    ASSERT_EQ(fake.dialog_folders.size(), 1u);
    EXPECT_EQ(fake.dialog_folders[0], QString::fromStdString(certificates().string()));
    EXPECT_EQ(field->text(), QStringLiteral("broker.pem"));
    EXPECT_EQ(*read_file(certificates() / "broker.pem", Test_Read_Limit), "first");
    EXPECT_TRUE(fake.boxes_shown.empty());

    struct Case {
        const char* what;
        MessageBoxes::Answer answer;
        const char* content_after;
    };
    const Case cases[] = {
        {"No keeps the file and the field", MessageBoxes::Answer::No, "first"},
        {"Cancel keeps the file and the field", MessageBoxes::Answer::Cancel, "first"},
        {"Yes replaces the file", MessageBoxes::Answer::Yes, "second"},
    };
    const fs::path second = outside("broker.pem", "second");
    for (const Case& c : cases) {
        field->setText(QStringLiteral("before"));
        fake.boxes_shown.clear();
        fake.answers.push_back(c.answer);
        press(*w, second);
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << c.what;
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::YesNoCancel);
        EXPECT_EQ(
            fake.boxes_shown[0].text,
            QStringLiteral("This file is already present in Certificates folder. Do you want to overwrite?"));
        EXPECT_EQ(*read_file(certificates() / "broker.pem", Test_Read_Limit), c.content_after) << c.what;
        EXPECT_EQ(field->text(), c.answer == MessageBoxes::Answer::Yes ? "broker.pem" : "before") << c.what;
    }

    // A file already in the folder fills the field without a question or a copy.
    fake.boxes_shown.clear();
    field->clear();
    press(*w, certificates() / "broker.pem");
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(field->text(), QStringLiteral("broker.pem"));

    // A cancelled dialog changes nothing.
    field->setText(QStringLiteral("kept"));
    find<QPushButton>(*w, "Btn_TLS_Server_Cert")->click();
    EXPECT_EQ(field->text(), QStringLiteral("kept"));
}

TEST_F(CertificateImport, FailedCopyIsReportedAndLeavesTheField) {
    auto w = open();
    check(*w, "CB_TLS_Enable")->click();
    check(*w, "CB_TLS_En_Server_Auth")->click();
    QLineEdit* field = edit(*w, "E_TLS_Server_Cert");
    fs::create_directories(certificates());

    struct Case {
        const char* what;
        bool needs_permissions; // a read-only folder stops only a user without root rights
        void (*block)(const fs::path& certificates);
    };
    const Case cases[] = {
        {"read-only certificate folder", true,
         [](const fs::path& c) { fs::permissions(c, fs::perms::owner_read | fs::perms::owner_exec); }},
        {"a folder in the way of the file", false,
         [](const fs::path& c) { fs::create_directories(c / "client.pem"); }},
    };
    const fs::path chosen = outside("client.pem", "key");
    for (const Case& c : cases) {
        if (c.needs_permissions && geteuid() == 0)
            continue;
        c.block(certificates());
        field->setText(QStringLiteral("before"));
        fake.boxes_shown.clear();
        fake.answers.push_back(MessageBoxes::Answer::Yes);
        press(*w, chosen);
        ASSERT_FALSE(fake.boxes_shown.empty()) << c.what;
        EXPECT_EQ(fake.boxes_shown.back().kind, FakePlatform::Box::Error) << c.what;
        EXPECT_TRUE(fake.boxes_shown.back().text.contains(QStringLiteral("client.pem"))) << c.what;
        EXPECT_EQ(field->text(), QStringLiteral("before")) << c.what;
        fs::permissions(certificates(), fs::perms::owner_all, fs::perm_options::add);
    }
}

// "Test connection" tries the values the window shows, unsaved, on a thread of its own: the
// window stays responsive and Cancel stops the test.
TEST_F(ParGenWindow, TestConnectionTriesTheUnsavedValues) {
    auto w = open();
    edit(*w, "E_MQTT_Server")->setText(QStringLiteral("broker.plant"));
    edit(*w, "E_MQTT_Server_Port")->setText(QStringLiteral("8883"));
    edit(*w, "E_MQTT_Client_ID")->setText(QStringLiteral("gw7"));
    edit(*w, "E_MQTT_Keep_Alive")->setText(QStringLiteral("2"));
    auto* button = find<QPushButton>(*w, "Btn_Test_Connection");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Test connection"));
    EXPECT_EQ(button->parentWidget(), find<QPushButton>(*w, "Btn_OK")->parentWidget());

    button->click();
    auto* dialog = w->findChild<ProbeDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
    EXPECT_EQ(dialog->lines(), QStringList{QStringLiteral("connected in 5 ms")});
    // What the test does otherwise than the window's values say comes first, once.
    EXPECT_EQ(dialog->resultsText(),
              QStringLiteral(
                  "note: the keep-alive of 2 s is below the 5 s the test client can send; the test uses 5 s\n"
                  "note: the gateway keeps its session (Clean Session is off); the test starts a clean "
                  "session and leaves none behind\n"
                  "connected in 5 ms"));
    const std::vector<MqttSettings> calls = fake.probes.mqttCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].host, "broker.plant");
    EXPECT_EQ(calls[0].port, 8883);
    EXPECT_EQ(calls[0].client_id, "gw7");
    EXPECT_EQ(calls[0].certificates_dir, state.Path_Conf / "Certificates");
    EXPECT_FALSE(fs::exists(state.File_ParGen)) << "a test saves nothing";
    dialog->reject();
    EXPECT_TRUE(wait_for([&] { return w->findChild<ProbeDialog*>() == nullptr; }));

    // A test that does not end: the window keeps handling events, and Cancel ends the test.
    fake.probes.hold = true;
    fake.probes.mqtt_answer = [](const MqttSettings&) {
        return MqttProbeResult{MqttOutcome::Refused, "connection refused by broker.plant port 8883", {}};
    };
    button->click();
    dialog = w->findChild<ProbeDialog*>();
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(dialog->running());
    edit(*w, "E_MQTT_Server")->setText(QStringLiteral("still typing"));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("Btn_Probe_Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Cancel"));
    close->click();
    ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
    // A cancel is said as such, not as a failed test.
    EXPECT_TRUE(dialog->lines().isEmpty());
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("L_Probe_Status"))
                    ->text()
                    .startsWith(QStringLiteral("Cancelled after ")));
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    fake.probes.hold = false;
    close->click();
}

} // namespace
} // namespace kt

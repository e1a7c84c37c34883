/*
 * Drives the boot window (TFBoot) end to end on a fake platform. The fixture makes a temporary
 * program folder holding firmware and two bank files, then opens the window with an injected
 * program starter and the fake clock. Tests type an address, pick options and click Update, which
 * pings the device, checks the files and writes Ethernet_Update.xml. Update then starts the
 * updater, appends a record to the project's update log and may offer an acceptance report. The
 * tests check the resulting message boxes, started programs, written files and the address and
 * options remembered in AppState. State must be arranged before open() or before a new show(),
 * since the window takes the remembered address and options from it when shown.
 */
#include "update/boot_window.h"

#include "common/files.h"
#include "gui/fake_platform.h"
#include "gui/window_helpers.h"
#include "shell/app_state.h"
#include "shell/qt_platform.h"
#include "shell/text_table.h"
#include "test_support/temp_dir.h"
#include "update/boot_document.h"
#include "update/update_log.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t Any_Size = 1 << 20;
using namespace std::chrono_literals;
using Reply = FakeEcho::Reply;

// Each test gets a fresh temporary folder, fake platform and state, so files and recorded boxes
// never carry over between tests.
struct BootWindow : ::testing::Test {
    TempDir dir;
    FakePlatform fake;
    AppState state;
    TextTable texts;
    // Created only by open(), so a test can adjust state and files first; calling open() again
    // replaces the previous window.
    std::unique_ptr<TFBoot> window;

    void SetUp() override {
        state.set_program_folder(dir.path());
        // Path_Conf is built from Path_Projects, so it has to be set after set_program_folder has
        // set the folders.
        state.Path_Conf = state.Path_Projects / "Plant";
        place_files();
    }
    /// The firmware in the master folder and the compiled banks in the project: what every
    /// hand-off needs.
    void place_files() {
        fs::create_directories(state.Path_Master);
        fs::create_directories(state.Path_Conf / "bin");
        // The file contents are the strings "firmware" and the bank names, and later tests compare
        // record hashes against sha256_hex of exactly these strings.
        ASSERT_TRUE(write_file_atomic(firmware(), "firmware").ok());
        for (const char* bank : {"bank1.bin", "bank2.bin"})
            ASSERT_TRUE(write_file_atomic(state.Path_Conf / "bin" / bank, bank).ok());
    }
    fs::path firmware() const { return state.Path_Master / "Sim40551.sim"; }
    // The starter is injected so a test can choose the fake or a real process starter. The clock
    // comes from the fake, so ping timeouts run on fake time rather than real time.
    void open(Program_Start start) {
        window = std::make_unique<TFBoot>(state, texts, fake.platform(), std::move(start));
        window->setClock([this] { return fake.clock.now; });
        window->show();
    }
    void open() {
        // The default starter goes through fake.run, which lists each start in fake.started for
        // the tests to inspect.
        open([this](const QString& program, const QStringList& arguments, const QString& folder) {
            return fake.run(program, arguments, folder, false, 150000ms);
        });
    }
    template <class W = QWidget>
    W* child(const char* name) const {
        return child_of<W>(window.get(), name);
    }
    QLineEdit* edit(int i) const {
        // The four address edits are named E_IP1 to E_IP4, matching i from 1 to 4.
        return child<QLineEdit>(QStringLiteral("E_IP%1").arg(i).toLatin1().constData());
    }
    QString text(int i) const { return QString::fromStdString(texts.text(i)); }
    std::vector<QString> address() const {
        return {edit(1)->text(), edit(2)->text(), edit(3)->text(), edit(4)->text()};
    }
    void type_address(const std::array<const char*, 4>& parts) {
        for (int i = 0; i < 4; ++i)
            edit(i + 1)->setText(QString::fromLatin1(parts[static_cast<std::size_t>(i)]));
    }
    // Each key goes to whichever widget holds focus at that moment, so a key that moves focus
    // sends the following keys to the next edit, as a user's typing would.
    void type(const QString& keys) {
        for (QChar c : keys) {
            QWidget* target = window->focusWidget();
            ASSERT_NE(target, nullptr);
            QKeyEvent press(QEvent::KeyPress, c == u'.' ? Qt::Key_Period : Qt::Key(c.unicode()),
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    // The document sits in the program folder, where the updater is started in the plain setup.
    fs::path document() const { return dir.path() / "Ethernet_Update.xml"; }
};

TEST_F(BootWindow, LayoutTextsAndHints) {
    open();
    EXPECT_EQ(window->size(), QSize(449, 230));
    EXPECT_EQ(window->windowTitle(), text(1002));
    EXPECT_EQ(child<QLabel>("L_SW_Code")->text(), QStringLiteral("KT40551"));
    EXPECT_EQ(child<QLabel>("L_SW_Desc")->text(), text(1003));
    const std::pair<const char*, QRect> panels[] = {
        {"P_Title", {0, 0, 449, 69}},
        {"P_IP_Address", {0, 69, 449, 49}},
        {"P_Options", {0, 118, 449, 72}},
        {"P_Button", {0, 190, 449, 40}},
    };
    for (const auto& [name, geometry] : panels)
        EXPECT_EQ(child<QWidget>(name)->geometry(), geometry) << name;
    // The edits sit 56 pixels apart: x is 35, 91, 147 and 203.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(edit(i)->x(), 35 + 56 * (i - 1));
        EXPECT_EQ(edit(i)->width(), 41);
        EXPECT_EQ(edit(i)->toolTip(), text(1020 + i));
    }
    EXPECT_EQ(child<QLabel>("L_IP_Address")->text(), text(1006));
    EXPECT_EQ(child<QLabel>("L_Update_Option")->text(), text(1014));
    auto* options = child<QComboBox>("CB_Update_Options");
    ASSERT_EQ(options->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(options->itemText(i), text(1015 + i));
    EXPECT_EQ(options->toolTip(), text(1032));
    EXPECT_EQ(child<QCheckBox>("CB_Update_Option_Read_Back")->text(), text(1018));
    EXPECT_EQ(child<QCheckBox>("CB_Update_Option_Read_Back")->toolTip(), text(1033));
    EXPECT_EQ(child<QPushButton>("Btn_Cancel")->text(), text(1019));
    EXPECT_EQ(child<QPushButton>("Btn_Cancel")->toolTip(), text(1034));
    EXPECT_EQ(child<QPushButton>("Btn_Update")->text(), text(1020));
    EXPECT_EQ(child<QPushButton>("Btn_Update")->toolTip(), text(1035));
    // Tab order: the four parts of the address, then the options, then the buttons.
    const char* order[] = {
        "E_IP1",      "E_IP2",     "E_IP3", "E_IP4", "CB_Update_Options", "CB_Update_Option_Read_Back",
        "Btn_Cancel", "Btn_Update"};
    // Steps along the focus chain past widgets without tab focus, such as labels, to the next tab
    // stop.
    const auto next_tab_stop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    // Each consecutive pair is checked, so a single misplaced widget fails at the name that
    // follows it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_EQ(next_tab_stop(child<QWidget>(order[i - 1])), child<QWidget>(order[i])) << order[i];
}

TEST_F(BootWindow, ShowsTheRememberedAddressAndChoices) {
    state.IP_Device = "192.168.2.205";
    state.Update_Option = 2;
    state.Update_Read_Back = false;
    open();
    EXPECT_EQ(address(), (std::vector<QString>{"192", "168", "2", "205"}));
    EXPECT_EQ(child<QComboBox>("CB_Update_Options")->currentIndex(), 2);
    EXPECT_FALSE(child<QCheckBox>("CB_Update_Option_Read_Back")->isChecked());
    EXPECT_EQ(window->focusWidget(), edit(1));

    // An address that is not a valid dotted one leaves the edits as they were.
    for (const char* remembered : {"10.0.0", "10.0.0.300", ""}) {
        window->hide();
        type_address({"1", "2", "3", "4"});
        state.IP_Device = remembered;
        window->show();
        EXPECT_EQ(address(), (std::vector<QString>{"1", "2", "3", "4"})) << remembered;
    }
}

TEST_F(BootWindow, DotKeyMovesToTheNextPartAndTypingReplacesIt) {
    state.IP_Device = "192.168.2.205";
    open();
    // Focus starts in the first edit holding 192. The typed digits replace its text, each dot
    // moves to the next part, and the final dot adds nothing to the fourth part.
    type(QStringLiteral("10.1.2.3."));
    EXPECT_EQ(address(), (std::vector<QString>{"10", "1", "2", "3"}));
    EXPECT_EQ(window->focusWidget(), edit(4)) << "the dot in the last part stays there";
}

TEST_F(BootWindow, PingOutcomes) {
    const struct {
        const char* gateway;
        std::array<const char*, 4> typed;
        Reply reply;
        bool not_allowed;
        // A box present means the hand-off must stop with exactly that message; std::nullopt means
        // the updater must be started.
        std::optional<FakePlatform::Box> box; // nothing: handed over to the updater
    } cases[] = {
        {"answers", {"10", "0", "0", "7"}, Reply{24}, false, std::nullopt},
        {"answers without data",
         {"10", "0", "0", "7"},
         Reply{0},
         false,
         FakePlatform::Box{FakePlatform::Box::Warning, QStringLiteral("Device Not Found!")}},
        {"never answers",
         {"10", "0", "0", "7"},
         Reply{std::nullopt},
         false,
         FakePlatform::Box{FakePlatform::Box::Error, QStringLiteral("Error!!! Check the Ip Address")}},
        {"is no address",
         {"10", "0", "0", "x"},
         Reply{24},
         false,
         FakePlatform::Box{FakePlatform::Box::Error, QStringLiteral("Error!!! Check the Ip Address")}},
        {"cannot be pinged from here",
         {"10", "0", "0", "7"},
         Reply{24},
         true,
         FakePlatform::Box{FakePlatform::Box::Error,
                           QStringLiteral("the system does not allow this program to send a ping")}},
    };
    // Every case clears the fake's records, removes the document and restores the remembered
    // state, so the checks only see what this case's click did.
    for (const auto& c : cases) {
        fs::remove(document());
        fake.boxes_shown.clear();
        fake.started.clear();
        fake.echo.otherwise = c.reply;
        fake.echo.not_allowed = c.not_allowed;
        state.IP_Device = "192.168.2.205";
        state.Update_Option = 0;
        state.Update_Read_Back = true;
        open();
        type_address(c.typed);
        // The chosen options differ from the remembered ones (index 0, read-back on), so the state
        // checks show whether the choices were stored.
        child<QComboBox>("CB_Update_Options")->setCurrentIndex(2);
        child<QCheckBox>("CB_Update_Option_Read_Back")->setChecked(false);
        child<QPushButton>("Btn_Update")->click();
        if (c.box) {
            ASSERT_EQ(fake.boxes_shown.size(), 1u) << c.gateway;
            EXPECT_EQ(fake.boxes_shown[0].kind, c.box->kind) << c.gateway;
            EXPECT_EQ(fake.boxes_shown[0].text, c.box->text) << c.gateway;
            EXPECT_FALSE(fs::exists(document())) << c.gateway;
            EXPECT_TRUE(fake.started.empty()) << c.gateway;
            EXPECT_EQ(state.IP_Device, "192.168.2.205")
                << c.gateway << ": changed only after a successful ping";
            EXPECT_EQ(state.Update_Option, 0) << c.gateway;
            EXPECT_TRUE(state.Update_Read_Back) << c.gateway;
            continue;
        }
        EXPECT_TRUE(fake.boxes_shown.empty()) << c.gateway;
        EXPECT_EQ(state.IP_Device, "10.0.0.7");
        EXPECT_EQ(state.Update_Option, 2);
        EXPECT_FALSE(state.Update_Read_Back);
        // The expected document uses the typed address and the chosen options, with folders under
        // the temporary program folder set in SetUp.
        EXPECT_EQ(*read_file(document(), Any_Size),
                  Compile_XML_Parameter_New_Boot({"10.0.0.7", Update_Option::Configuration, false,
                                                  dir.path() / "MASTER", dir.path() / "PROJECTS" / "Plant"}));
        ASSERT_EQ(fake.started.size(), 1u);
        EXPECT_EQ(fake.started[0].program, QString::fromStdString((dir.path() / "Ethernet_Update").string()));
        EXPECT_TRUE(fake.started[0].arguments.isEmpty());
        EXPECT_EQ(fake.started[0].working_folder, QString::fromStdString(dir.path().string()));
        EXPECT_TRUE(window->isVisible()) << "the window stays open after the hand-off";
    }
}

TEST_F(BootWindow, WhileThePingRunsTheInputIsLockedAndCancelStopsIt) {
    // The echo never answers, so the ping runs until its timeout and on_wait is called on each
    // wait.
    fake.echo.otherwise = Reply{std::nullopt};
    open();
    int waits = 0;
    // Only the first wait runs the checks, so the nested click is tried once. The single entry in
    // fake.echo.opened afterwards shows that this click started no second ping.
    fake.echo.on_wait = [&] {
        if (++waits > 1)
            return;
        EXPECT_FALSE(child<QWidget>("Btn_Update")->isEnabled());
        EXPECT_FALSE(edit(1)->isEnabled());
        EXPECT_FALSE(child<QWidget>("CB_Update_Options")->isEnabled());
        EXPECT_TRUE(child<QWidget>("Btn_Cancel")->isEnabled());
        // A second click on the update button starts nothing.
        child<QPushButton>("Btn_Update")->click();
    };
    child<QPushButton>("Btn_Update")->click();
    EXPECT_GT(waits, 40) << "the ping went on for its 5 s";
    EXPECT_EQ(fake.echo.opened.size(), 1u);
    EXPECT_TRUE(child<QWidget>("Btn_Update")->isEnabled());
    EXPECT_TRUE(edit(1)->isEnabled());

    // Cancel during the ping closes the window; nothing is written or started, nothing asked.
    fake.echo.otherwise = Reply{24, 300ms};
    fake.boxes_shown.clear();
    fake.echo.on_wait = [&] { child<QPushButton>("Btn_Cancel")->click(); };
    child<QPushButton>("Btn_Update")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_FALSE(fs::exists(document()));
    EXPECT_TRUE(fake.started.empty());
}

TEST_F(BootWindow, TheUpdaterFindsItsDocumentInItsWorkingFolder) {
    // A real starter runs this script, which records its working folder and copies the document.
    // Since it copies by a relative name, the copy only exists when the working folder is the
    // program folder and the document is already there.
    std::ofstream(dir.path() / "Ethernet_Update") << "#!/bin/sh\n"
                                                     "pwd > seen_folder\n"
                                                     "cp Ethernet_Update.xml seen_document.xml\n";
    // The temporary ofstream is closed at the end of its statement, so the script is complete on
    // disk before the execute bit is added.
    fs::permissions(dir.path() / "Ethernet_Update", fs::perms::owner_exec, fs::perm_options::add);
    fake.echo.otherwise = Reply{24};
    QtProgramStarter starter;
    open([&](const QString& program, const QStringList& arguments, const QString& folder) {
        return starter.run(program, arguments, folder, false, 10000ms);
    });
    type_address({"10", "0", "0", "7"});
    child<QPushButton>("Btn_Update")->click();
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(*read_file(dir.path() / "seen_folder", Any_Size), dir.path().string() + "\n");
    EXPECT_EQ(*read_file(dir.path() / "seen_document.xml", Any_Size), *read_file(document(), Any_Size));

    // A missing updater is reported with its path and the reason.
    fs::remove(dir.path() / "Ethernet_Update");
    child<QPushButton>("Btn_Update")->click();
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    const std::string message = fake.boxes_shown[0].text.toStdString();
    EXPECT_NE(message.find((dir.path() / "Ethernet_Update").string()), std::string::npos) << message;
    // The reason text is the system's error string for a missing file.
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
}

// An installed configurator writes the updater's document into its data folder and starts
// the updater there: the one beside the program when it is there, else the data folder's.
TEST_F(BootWindow, AnInstalledProgramHandsOverInItsDataFolder) {
    // Separate program and data folders under the temporary folder, as in an installed setup.
    const fs::path program = dir.path() / "usr" / "bin";
    const fs::path data = dir.path() / "home" / "kt40551";
    fs::create_directories(program);
    state.set_folders(program, data);
    state.Path_Conf = state.Path_Projects / "Plant";
    place_files();
    fake.echo.otherwise = Reply{24};
    open();
    type_address({"10", "0", "0", "7"});
    const auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };

    child<QPushButton>("Btn_Update")->click();
    ASSERT_EQ(fake.started.size(), 1u);
    // No updater exists yet, so the data folder's path is started; the fake starter does not need
    // the file to exist.
    EXPECT_EQ(fake.started[0].program, q(data / "Ethernet_Update")) << "where an absent updater belongs";
    EXPECT_EQ(fake.started[0].working_folder, q(data));
    EXPECT_EQ(*read_file(data / "Ethernet_Update.xml", Any_Size),
              Compile_XML_Parameter_New_Boot({"10.0.0.7", Update_Option::Firmware_And_Configuration, true,
                                              data / "MASTER", data / "PROJECTS" / "Plant"}));
    // The program folder stays empty: the document and the start both go to the data folder.
    EXPECT_TRUE(fs::is_empty(program));

    // Once a file stands beside the program, it is chosen over the data folder's, while the
    // working folder stays the data folder.
    std::ofstream(program / "Ethernet_Update") << "#!/bin/sh\n";
    child<QPushButton>("Btn_Update")->click();
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(fake.started[1].program, q(program / "Ethernet_Update")) << "beside the program first";
    EXPECT_EQ(fake.started[1].working_folder, q(data));
    EXPECT_TRUE(fake.boxes_shown.empty());
}

TEST_F(BootWindow, AFailedDocumentWriteIsShownAndNothingStarted) {
    // A folder occupies the document's path. The echo answers, so the write is the only step that
    // can fail.
    fs::create_directories(document() / "blocked");
    fake.echo.otherwise = Reply{24};
    open();
    child<QPushButton>("Btn_Update")->click();
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("Ethernet_Update.xml")))
        << fake.boxes_shown[0].text.toStdString();
    EXPECT_TRUE(fake.started.empty());
}

// Every hand-off adds a line to the project's record: the files handed over with their hashes and
// whether the updater started.
TEST_F(BootWindow, EveryHandOffIsRecorded) {
    // The bank contents "one" and "two" give hashes distinct from each other and from the
    // firmware's.
    ASSERT_TRUE(write_file_atomic(state.Path_Conf / "bin" / "bank1.bin", "one").ok());
    ASSERT_TRUE(write_file_atomic(state.Path_Conf / "bin" / "bank2.bin", "two").ok());
    fake.echo.otherwise = Reply{24};
    open();
    // What the composition root hangs on the hand-off (the offer to watch the gateway) follows an
    // updater that ran, and only such a one.
    int after_hand_off = 0;
    // The second hand-off runs with start_succeeds off, and the count stays at 1, showing this
    // hook runs only after a successful start.
    window->setAfterHandOff([&] { ++after_hand_off; });
    type_address({"10", "0", "0", "7"});
    child<QComboBox>("CB_Update_Options")->setCurrentIndex(2);
    child<QPushButton>("Btn_Update")->click();
    EXPECT_EQ(after_hand_off, 1);
    fake.start_succeeds = false;
    child<QComboBox>("CB_Update_Options")->setCurrentIndex(0);
    child<QCheckBox>("CB_Update_Option_Read_Back")->setChecked(false);
    child<QPushButton>("Btn_Update")->click();
    EXPECT_EQ(after_hand_off, 1);

    // Records are read back from the project folder in the order of the hand-offs: Configuration
    // first, then both.
    const Result<std::vector<UpdateRecord>> log = load_update_log(state.Path_Conf);
    ASSERT_TRUE(log.ok()) << log.error().message;
    ASSERT_EQ(log->size(), 2u);
    const UpdateRecord& configuration = (*log)[0];
    EXPECT_EQ(configuration.device, "10.0.0.7");
    EXPECT_EQ(configuration.option, "Configuration");
    EXPECT_TRUE(configuration.read_back);
    // The hash slots are firmware, bank1 and bank2. The firmware slot is empty when only the
    // configuration was sent.
    EXPECT_EQ(configuration.sha256, (std::array<std::string, 3>{"", sha256_hex("one"), sha256_hex("two")}));
    EXPECT_TRUE(configuration.updater_started);
    // The time is recorded as local date and time with a numeric UTC offset, for example
    // 2000-01-02T03:04:05+01:00.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)"))
                    .match(QString::fromStdString(configuration.time))
                    .hasMatch())
        << configuration.time;
    const UpdateRecord& both = (*log)[1];
    EXPECT_EQ(both.option, "Firmware + Configuration");
    EXPECT_FALSE(both.read_back);
    // Matches the content "firmware" written by place_files.
    EXPECT_EQ(both.sha256[0], sha256_hex("firmware"));
    EXPECT_FALSE(both.updater_started);
}

// The updater is never sent off with a file that is not there. Without the firmware the window
// names it and offers the configuration alone, No being the default; a missing bank stops it.
TEST_F(BootWindow, AMissingFileIsNamedBeforeTheUpdaterStarts) {
    fs::remove(firmware());
    fake.echo.otherwise = Reply{24};
    open();
    type_address({"10", "0", "0", "7"});
    const std::string firmware_path = firmware().string();
    // Resets the fake's records and the document before each click. A given answer is queued for
    // the question box the window may ask.
    const auto hand_off = [&](int option, std::optional<MessageBoxes::Answer> answer) {
        fake.boxes_shown.clear();
        fake.started.clear();
        fs::remove(document());
        if (answer)
            fake.answers.push_back(*answer);
        child<QComboBox>("CB_Update_Options")->setCurrentIndex(option);
        child<QPushButton>("Btn_Update")->click();
    };
    // A load failure records a failed expectation and yields an empty list. The first check below
    // expects a successful load with no records before any hand-off.
    const auto records = [&] {
        const Result<std::vector<UpdateRecord>> log = load_update_log(state.Path_Conf);
        EXPECT_TRUE(log.ok());
        return log.ok() ? *log : std::vector<UpdateRecord>{};
    };

    // Firmware + Configuration, the question answered No (as Enter or Escape does).
    hand_off(0, MessageBoxes::Answer::No);
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::YesNoDefaultNo);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QString::fromStdString(firmware_path)))
        << fake.boxes_shown[0].text.toStdString();
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("configuration alone")));
    EXPECT_TRUE(fake.started.empty());
    EXPECT_FALSE(fs::exists(document()));
    EXPECT_TRUE(records().empty()) << "nothing was handed over";

    // Answered Yes: the banks alone go, and the record says so.
    hand_off(0, MessageBoxes::Answer::Yes);
    ASSERT_EQ(fake.started.size(), 1u);
    // After Yes, the document is compiled as a Configuration update, and the firmware's file name
    // is absent from it.
    EXPECT_EQ(*read_file(document(), Any_Size),
              Compile_XML_Parameter_New_Boot(
                  {"10.0.0.7", Update_Option::Configuration, true, state.Path_Master, state.Path_Conf}));
    EXPECT_EQ(read_file(document(), Any_Size)->find("Sim40551.sim"), std::string::npos);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].option, "Configuration");
    EXPECT_EQ(records()[0].sha256,
              (std::array<std::string, 3>{"", sha256_hex("bank1.bin"), sha256_hex("bank2.bin")}));
    // The fallback to the configuration alone applies to this hand-off only; the remembered index
    // stays 0.
    EXPECT_EQ(state.Update_Option, 0) << "the list keeps what the user chose";

    // Firmware alone: there is nothing to offer instead.
    hand_off(1, std::nullopt);
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QString::fromStdString(firmware_path)));
    EXPECT_TRUE(fake.started.empty());
    EXPECT_FALSE(fs::exists(document()));

    // A bank file that went away after the compile.
    ASSERT_TRUE(write_file_atomic(firmware(), "firmware").ok());
    fs::remove(state.Path_Conf / "bin" / "bank2.bin");
    for (const int option : {0, 2}) {
        hand_off(option, std::nullopt);
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << option;
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
        EXPECT_TRUE(fake.boxes_shown[0].text.contains(
            QString::fromStdString((state.Path_Conf / "bin" / "bank2.bin").string())))
            << fake.boxes_shown[0].text.toStdString();
        EXPECT_TRUE(fake.started.empty());
        EXPECT_FALSE(fs::exists(document()));
    }
    // The firmware alone still goes.
    hand_off(1, std::nullopt);
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(fake.started.size(), 1u);
    // Two records: the earlier Yes hand-off and this firmware-only one; the refused attempts add
    // none.
    EXPECT_EQ(records().size(), 2u);
}

// "Acceptance report..." stands in the button bar only after a hand-off that sent the
// configuration, and only where the program makes reports; it reports on the device handed to.
TEST_F(BootWindow, OffersTheAcceptanceReportAfterAConfigurationHandOff) {
    ASSERT_TRUE(write_file_atomic(state.Path_Conf / "bin" / "bank1.bin", "one").ok());
    ASSERT_TRUE(write_file_atomic(state.Path_Conf / "bin" / "bank2.bin", "two").ok());
    fake.echo.otherwise = Reply{24};
    std::vector<std::string> reported;
    // The first pass runs without a report hook, the second with one. open() builds a new window
    // each pass, and only the second pass's click adds to reported.
    for (const bool hook : {false, true}) {
        open();
        if (hook)
            window->setAcceptanceReport([&](QWidget* parent, const std::string& device) {
                EXPECT_EQ(parent, window.get());
                reported.push_back(device);
            });
        auto* report = child<QPushButton>("Btn_Report");
        EXPECT_TRUE(report->isHidden());
        type_address({"10", "0", "0", "7"});
        // A firmware-only hand-off sends no configuration, so the button stays hidden.
        child<QComboBox>("CB_Update_Options")->setCurrentIndex(1); // firmware only
        child<QPushButton>("Btn_Update")->click();
        EXPECT_TRUE(report->isHidden());
        child<QComboBox>("CB_Update_Options")->setCurrentIndex(2);
        child<QPushButton>("Btn_Update")->click();
        EXPECT_EQ(report->isHidden(), !hook);
        if (hook) {
            EXPECT_EQ(report->text(), QStringLiteral("Acceptance report..."));
            // The report button sits strictly between Cancel and Update.
            EXPECT_TRUE(report->geometry().right() < child<QWidget>("Btn_Update")->geometry().left());
            EXPECT_TRUE(report->geometry().left() > child<QWidget>("Btn_Cancel")->geometry().right());
            report->click();
        }
        // A new showing of the window starts without it.
        window->hide();
        window->show();
        EXPECT_TRUE(report->isHidden());
    }
    EXPECT_EQ(reported, std::vector<std::string>{"10.0.0.7"});
}

// A record that cannot be written is shown once the updater has run; the update itself goes on.
TEST_F(BootWindow, AFailedRecordIsShownButNeverStopsTheUpdate) {
    // A folder with a child stands where the log file belongs, so appending the record fails while
    // the update itself succeeds.
    fs::create_directories(state.Path_Conf / Update_Log_File / "in the way");
    fake.echo.otherwise = Reply{24};
    open();
    type_address({"10", "0", "0", "7"});
    child<QPushButton>("Btn_Update")->click();
    EXPECT_EQ(fake.started.size(), 1u);
    EXPECT_TRUE(fs::exists(document()));
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
    EXPECT_TRUE(fake.boxes_shown[0].text.startsWith(
        QStringLiteral("The update was not recorded in Update_Log.csv: ")))
        << fake.boxes_shown[0].text.toStdString();

    // A project folder the program may not write to (a user without root rights).
    fs::remove_all(state.Path_Conf / Update_Log_File);
    // Leaves the project folder readable and enterable but not writable. When the process can
    // still write (for example as root), the test ends early because the case cannot be produced.
    fs::permissions(state.Path_Conf, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(state.Path_Conf.c_str(), W_OK) == 0)
        return;
    fake.boxes_shown.clear();
    child<QPushButton>("Btn_Update")->click();
    // The count includes the first start, so 2 means this click started the updater again despite
    // the unwritable folder.
    EXPECT_EQ(fake.started.size(), 2u);
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
}

} // namespace
} // namespace kt

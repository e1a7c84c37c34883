/*
 * Drives the main window through its Qt widgets, finding each control by object name and checking
 * its geometry, texts and the hooks it calls. Each test builds a window over a temporary folder
 * and a FakePlatform that records message boxes, opened addresses, started programs and
 * file-dialog requests, and replays queued answers and chosen files. Editor hooks are plain
 * lambdas handed over with setEditors, so a test logs which hooks ran and in what order. Dialogs
 * are driven by when_shown callbacks registered before the click that opens them. Settings reach
 * the window through write_settings before it starts and are read back with read_settings after it
 * closes.
 */
#include "gui/fake_platform.h"
#include "gui/window_helpers.h"
#include "shell/about_window.h"
#include "shell/example_project.h"
#include "shell/main_window.h"
#include "shell/new_project_window.h"
#include "shell/open_conf_window.h"
#include "shell/product.h"
#include "shell/projects.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/window_translations.h"
#include "test_support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Fixture shared by the TEST_F cases. dir and fake are declared before window, so they are
// destroyed after it. window stays null until start() or the test itself builds one, so the
// helpers below are only valid after that.
struct MainWindow : ::testing::Test {
    TempDir dir;
    FakePlatform fake;
    std::unique_ptr<TFVeltranoFirmWare> window;

    // The new window is built before the assignment releases the old one. A test that needs the
    // old window's settings on disk therefore closes it first, as the language test does.
    void start() { window = std::make_unique<TFVeltranoFirmWare>(dir.path(), fake.platform()); }
    // Entry i of the window's own text table, so expectations follow whichever language file was
    // loaded instead of fixed strings.
    QString text(int i) const { return QString::fromStdString(window->texts().text(i)); }
    template <class W = QWidget>
    W* child(const char* name) const {
        // Searches all descendants by object name.
        W* w = window->findChild<W*>(QString::fromLatin1(name));
        // This is EXPECT rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value. The failure message carries the name that was not found.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    void click(const char* button) { child<QPushButton>(button)->click(); }
    // Timer_Update is a QTimer child of the window, found by name like the widgets.
    QTimer* timer() const { return child<QTimer>("Timer_Update"); }
};

TEST_F(MainWindow, FirstStartInAnEmptyFolder) {
    start();
    // A start in an empty folder must create all three working folders.
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir.path() / folder)) << folder;
    const AppState& s = window->state();
    // With no settings file the state holds default Settings and no project.
    EXPECT_EQ(settings_of(s), Settings{});
    EXPECT_FALSE(s.has_project());
    // Default settings leave the update timer stopped. The timer test shows it runs only when both
    // enabling flags are set.
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(SW_Caption));
    EXPECT_EQ(window->size(), QSize(694, 440));
    EXPECT_EQ(label("L_SW_Code"), QStringLiteral("KT40551"));
    EXPECT_EQ(label("L_SW_Desc"), QString::fromUtf8(SW_Desc));
    EXPECT_EQ(label("L_Name_Conf"), text(9));
    EXPECT_EQ(label("L_Name_Conf_L2"), text(10));
    EXPECT_EQ(label("L_Begin"), text(0));
    // isVisibleTo the window is used rather than isVisible, because the window itself is never
    // shown here.
    EXPECT_FALSE(child<QLabel>("LL_Update")->isVisibleTo(window.get()));
}

TEST_F(MainWindow, ControlsSitWhereTheLayoutPutsThemWithTheirTexts) {
    start();
    const struct {
        const char* name;
        QRect geometry;
        int caption; // -1: no caption (icon button)
        // Index of the text table entry expected as the button's tooltip.
        int hint;
    } buttons[] = {
        {"Btn_Info", {516, 8, 50, 50}, -1, 12},
        {"Btn_Opz", {574, 8, 50, 50}, -1, 13},
        {"Btn_Close", {632, 8, 50, 50}, -1, 14},
        {"Btn_New", {80, 112, 170, 36}, 15, 22},
        {"Btn_Open", {258, 112, 170, 36}, 16, 23},
        {"Btn_Prm_Gen", {80, 156, 170, 36}, 20, 24},
        {"Btn_MQTT_Set_Topic", {80, 200, 170, 36}, 21, 25},
        {"Btn_Modbus_Set_Access", {80, 244, 170, 36}, 29, 30},
        {"Btn_CreateBin", {80, 288, 170, 36}, 17, 26},
    };
    for (const auto& b : buttons) {
        auto* button = child<QPushButton>(b.name);
        EXPECT_EQ(button->geometry(), b.geometry) << b.name;
        // Icon buttons must have an empty caption, not merely some text.
        EXPECT_EQ(button->text(), b.caption < 0 ? QString() : text(b.caption)) << b.name;
        EXPECT_EQ(button->toolTip(), text(b.hint)) << b.name;
    }
    const struct {
        const char* name;
        QPoint at;
        bool visible;
    } labels[] = {
        {"L_SW_Code", {16, 8}, true},   {"L_SW_Desc", {16, 42}, true},   {"LL_Update", {208, 19}, false},
        {"L_Begin", {16, 84}, true},    {"L_Name_Conf", {87, 75}, true}, {"L_Name_Conf_L2", {87, 88}, true},
        {"L_Step_1", {16, 128}, true},  {"L_Step_5", {16, 304}, true},   {"L_Step_6", {16, 348}, false},
        {"L_Tarvex", {565, 304}, true},
    };
    // Each label is checked for its top-left position and for whether it would show once the
    // window does.
    for (const auto& l : labels) {
        EXPECT_EQ(child<QLabel>(l.name)->pos(), l.at) << l.name;
        EXPECT_EQ(child<QLabel>(l.name)->isVisibleTo(window.get()), l.visible) << l.name;
    }
    // Step labels 1 to 8 take the text entries with the same number, including the hidden step 6.
    // The name is built as Latin-1 because child takes a const char*.
    for (int step = 1; step <= 8; ++step)
        EXPECT_EQ(label(QStringLiteral("L_Step_%1").arg(step).toLatin1().constData()), text(step));
    // Shape1 is one pixel tall and spans the window at y 339. Shape2 frames the project-name area
    // above the New and Open buttons.
    EXPECT_EQ(child<QWidget>("Shape1")->geometry(), QRect(10, 339, 674, 1));
    EXPECT_EQ(child<QWidget>("Shape2")->geometry(), QRect(80, 70, 348, 36));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(248, 247, 237));
    EXPECT_EQ(window->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(window->font().pixelSize(), 11);
}

TEST_F(MainWindow, EditorButtonsNeedAnActiveProject) {
    start();
    // Each hook appends a tag here, so the test can compare both which hooks ran and their order.
    std::vector<std::string> calls;
    Editors editors;
    editors.parGen = [&] { calls.push_back("parGen"); };
    editors.mqttSetTopic = [&] { calls.push_back("mqttSetTopic"); };
    editors.modbusSetAccess = [&] { calls.push_back("modbusSetAccess"); };
    // The compile hook receives the project folder. Logging only its filename keeps expectations
    // independent of the temporary path.
    editors.compileProject = [&](const fs::path& p) {
        calls.push_back("compile " + p.filename().string());
        return Status::success();
    };
    editors.updateDevice = [&] { calls.push_back("updateDevice"); };
    window->setEditors(editors);

    // Btn_CreateBin expects the compile tag and then updateDevice; the other three buttons each
    // map to one hook.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Btn_Prm_Gen", {"parGen"}},
        {"Btn_MQTT_Set_Topic", {"mqttSetTopic"}},
        {"Btn_Modbus_Set_Access", {"modbusSetAccess"}},
        {"Btn_CreateBin", {"compile P", "updateDevice"}},
    };
    // With no project active, every button shows exactly one Error box with text 18 and calls no
    // hook.
    for (const auto& [button, expected] : cases) {
        fake.boxes_shown.clear();
        click(button);
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << button;
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
        EXPECT_EQ(fake.boxes_shown[0].text, text(18)) << button;
    }
    EXPECT_TRUE(calls.empty());

    // Activates project P by setting the state fields by hand. Set_Files then derives the
    // per-project file paths from Path_Conf, whose folder is created first.
    fs::create_directories(window->state().Path_Projects / "P");
    window->state().Proj_Name = "P";
    window->state().Path_Conf = window->state().Path_Projects / "P";
    window->Set_Files();
    fake.boxes_shown.clear();
    // With a project active each button runs exactly its hooks. No checkProject hook is set here,
    // and Btn_CreateBin still goes straight to the compile.
    for (const auto& [button, expected] : cases) {
        calls.clear();
        click(button);
        EXPECT_EQ(calls, expected) << button;
    }
    EXPECT_TRUE(fake.boxes_shown.empty());

    // A failed compile shows its message and goes no further.
    editors.compileProject = [&](const fs::path&) {
        // A compile that returns an Error stops the create-bin action before updateDevice.
        return Status(Error{"ParGen.xml is not well-formed XML"});
    };
    window->setEditors(editors);
    calls.clear();
    click("Btn_CreateBin");
    // Nothing is logged because this hook does not log. The single box carries the error message
    // verbatim.
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].text, QStringLiteral("ParGen.xml is not well-formed XML"));

    // Hooks that are not set yet do nothing.
    window->setEditors({});
    fake.boxes_shown.clear();
    for (const auto& [button, expected] : cases)
        click(button);
    EXPECT_TRUE(fake.boxes_shown.empty());
}

// "Update Device UDP" checks the project first and asks before compiling one that fails; one
// that the compile itself refuses is not offered for compiling at all.
TEST_F(MainWindow, UpdateDeviceAsksBeforeCompilingAProjectThatFailsACheck) {
    start();
    fs::create_directories(window->state().Path_Projects / "P");
    // Makes P the active project for all four cases below.
    activate_project(window->state(), "P");
    const std::string failure =
        "ParGen.xml: E_Ethernet_IP3: Error Ethernet!! IP Address 3 must be between 0 and 255";
    const std::string refusal =
        "MQTT_Set_Topic.xml, \"MQTT_Publish\" row 1: the attribute \"QoS\" is \"\", which is not a number.";
    struct Case {
        const char* name;
        // The verdict the checkProject hook returns. Its first member is the failure that leads to
        // a question; its second, refusal, ends the action with an error instead.
        ProjectVerdict check;
        // When this holds an answer, exactly one question must appear and is answered with it.
        std::optional<MessageBoxes::Answer> answer; ///< nothing: no question may be asked
        std::vector<std::string> calls;
    };
    // Passing goes straight through; a failure asks and stops on No; Yes carries on as if passing;
    // a refusal is reported without asking.
    const Case cases[] = {
        {"passes", {std::nullopt}, std::nullopt, {"check P", "compile P", "updateDevice"}},
        {"fails, No", {failure}, MessageBoxes::Answer::No, {"check P"}},
        {"fails, Yes", {failure}, MessageBoxes::Answer::Yes, {"check P", "compile P", "updateDevice"}},
        {"cannot be compiled", {failure, refusal}, std::nullopt, {"check P"}},
    };
    // calls, editors and the FakePlatform's box and answer queues are reset for each case, so one
    // case's answer cannot leak into the next.
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        Editors editors;
        editors.checkProject = [&](const fs::path& p) {
            calls.push_back("check " + p.filename().string());
            // c is the loop variable captured by reference; the hook is only called during this
            // iteration's click.
            return c.check;
        };
        editors.compileProject = [&](const fs::path& p) {
            calls.push_back("compile " + p.filename().string());
            return Status::success();
        };
        editors.updateDevice = [&] { calls.push_back("updateDevice"); };
        window->setEditors(editors);
        fake.boxes_shown.clear();
        fake.answers.clear();
        // An answer is queued only when a question is expected.
        if (c.answer)
            fake.answers.push_back(*c.answer);
        click("Btn_CreateBin");
        EXPECT_EQ(calls, c.calls) << c.name;
        // The refusal box quotes the refusal between a fixed opening line and a closing sentence,
        // separated by blank lines. The failure text that came with it is not asked about.
        if (c.check.refusal) {
            // No question: the reason, and that nothing was written.
            ASSERT_EQ(fake.boxes_shown.size(), 1u) << c.name;
            EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
            EXPECT_EQ(fake.boxes_shown[0].text,
                      QStringLiteral("The project cannot be compiled:\n\n") +
                          QString::fromStdString(refusal) +
                          QStringLiteral("\n\nNo bank file was written. Correct the project and try again."));
            continue;
        }
        // A passing project shows no box at all.
        if (!c.answer) {
            EXPECT_TRUE(fake.boxes_shown.empty()) << c.name;
            continue;
        }
        // The question defaults to No and includes the failure text, so the user sees what failed
        // before choosing.
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << c.name;
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::YesNoDefaultNo) << c.name;
        EXPECT_TRUE(fake.boxes_shown[0].text.contains(QString::fromStdString(failure))) << c.name;
    }

    // The pre-flight of the TLS files warns and the compile goes on.
    std::vector<std::string> calls;
    Editors editors;
    // An empty verdict passes the check, so only the certificate warning can produce a box.
    editors.checkProject = [](const fs::path&) { return ProjectVerdict{}; };
    editors.certificateWarnings = [](const fs::path&) {
        return std::vector<std::string>{"client certificate \"gw.pem\": expired on 2026-01-02"};
    };
    editors.compileProject = [&](const fs::path&) {
        calls.push_back("compile");
        return Status::success();
    };
    window->setEditors(editors);
    fake.boxes_shown.clear();
    click("Btn_CreateBin");
    // The warning does not stop the compile: the compile runs once and exactly one Warning box
    // quotes the warning line.
    EXPECT_EQ(calls, std::vector<std::string>{"compile"});
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(
        QStringLiteral("client certificate \"gw.pem\": expired on 2026-01-02")));
}

TEST_F(MainWindow, ARememberedProjectWhoseFolderIsGone) {
    Settings saved;
    saved.Proj_Name = "Gone";
    saved.IP_Device = "10.1.2.3";
    // The settings name a project whose folder was never created.
    ASSERT_TRUE(write_settings(dir.path(), saved).ok());
    start();
    // The missing folder leaves no project active. The labels still show text 11 and the
    // remembered name, not the empty-project texts 9 and 10.
    EXPECT_FALSE(window->state().has_project());
    EXPECT_EQ(label("L_Name_Conf"), text(11));
    EXPECT_EQ(label("L_Name_Conf_L2"), QStringLiteral("Gone"));
    // Editor buttons refuse with text 18, as they do when no project was ever chosen.
    click("Btn_Prm_Gen");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].text, text(18));

    // Closing writes the settings. The remembered name and device address come back unchanged even
    // though the folder was not found.
    window->close();
    EXPECT_EQ(read_settings(dir.path()), saved) << "written back unchanged";
}

TEST_F(MainWindow, RestoresAnExistingProject) {
    fs::create_directories(dir.path() / "PROJECTS" / "Plant");
    Settings saved;
    saved.Proj_Name = "Plant";
    ASSERT_TRUE(write_settings(dir.path(), saved).ok());
    start();
    // Path_Conf is PROJECTS/<name> under the data folder, and the document paths are derived from
    // it.
    EXPECT_EQ(window->state().Path_Conf, dir.path() / "PROJECTS" / "Plant");
    EXPECT_EQ(window->state().File_ModbusTCPM_SetAccess,
              dir.path() / "PROJECTS" / "Plant" / "ModbusTCPM_SetAccess.xml");
}

TEST_F(MainWindow, NewAndOpenProjectThroughTheirWindows) {
    start();
    // The callback is registered before the click that opens the window. It fills in the name and
    // presses OK while the window is open.
    when_shown<TFNew_Project>([](TFNew_Project* w) {
        w->findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QStringLiteral("Plant A"));
        w->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
    });
    click("Btn_New");
    // The name is used as the folder name, space included.
    EXPECT_EQ(window->state().Path_Conf, dir.path() / "PROJECTS" / "Plant A");
    EXPECT_EQ(label("L_Name_Conf"), text(11));
    EXPECT_EQ(label("L_Name_Conf_L2"), QStringLiteral("Plant A"));
    // Making a project does not save the settings; the file only appears after close.
    EXPECT_FALSE(fs::exists(dir.path() / "Veltrano.xml")) << "settings are written at close only";

    // Cancel changes nothing.
    when_shown<TFNew_Project>(
        [](TFNew_Project* w) { w->findChild<QPushButton*>(QStringLiteral("Btn_Cancel"))->click(); });
    // Cancel in the name window leaves the previous project active.
    click("Btn_New");
    EXPECT_EQ(window->state().Proj_Name, "Plant A");

    // Other is added so the open list has two entries. The callback checks that the active project
    // is preselected, then picks row 0, which the checks after the click show is Other.
    fs::create_directories(dir.path() / "PROJECTS" / "Other");
    when_shown<TFOpenConf>([](TFOpenConf* w) {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("ListBox1"));
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Plant A")) << "the active project first";
        list->setCurrentRow(0);
        w->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
    });
    click("Btn_Open");
    EXPECT_EQ(window->state().Proj_Name, "Other");
    // Opening a project also resets the document paths to the new folder.
    EXPECT_EQ(window->state().File_ParGen, dir.path() / "PROJECTS" / "Other" / "ParGen.xml");

    // With nothing to choose, OK leaves no project active.
    fs::remove_all(dir.path() / "PROJECTS");
    fs::create_directories(dir.path() / "PROJECTS");
    when_shown<TFOpenConf>(
        [](TFOpenConf* w) { w->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click(); });
    click("Btn_Open");
    EXPECT_FALSE(window->state().has_project());
    EXPECT_EQ(window->state().Proj_Name, "");
    EXPECT_TRUE(window->state().File_ParGen.empty());
    EXPECT_EQ(label("L_Name_Conf"), text(9));
    EXPECT_EQ(label("L_Name_Conf_L2"), text(10));
}

TEST_F(MainWindow, WebAddressesOpenThroughTheDesktop) {
    start();
    // The home page address is built from the state's Maker_Server value.
    const QUrl home(QString::fromStdString(home_page_url(window->state().Maker_Server)));
    EXPECT_TRUE(home.host().endsWith(QStringLiteral(".example")));
    // click_label clicks the label; the FakePlatform records the address it is asked to open.
    click_label(child<QLabel>("L_Tarvex"));
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.opened[0], home);
    // The path and the query carrying the program code are fixed parts of the address.
    EXPECT_EQ(home.path(), QStringLiteral("/HOME/default.asp"));
    EXPECT_EQ(home.query(), QStringLiteral("frompg=KT40551"));

    // The About window's address label opens the same page, and OK closes it.
    when_shown<TFAbout>([](TFAbout* about) {
        EXPECT_EQ(about->size(), QSize(425, 166)) << "one line more than 148 pixels: the folder in use";
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About..."));
        click_label(about->findChild<QLabel*>(QStringLiteral("Label4")));
        about->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
    });
    // Btn_Info opens the About window; its address label must open the same page a second time.
    click("Btn_Info");
    ASSERT_EQ(fake.opened.size(), 2u);
    EXPECT_EQ(fake.opened[1], home);
}

// An installed configurator keeps its files in its user's data folder: it starts with the
// languages the package ships, writes its settings there, and the About window names the
// folder and opens it. Nothing is written beside the program.
TEST_F(MainWindow, InstalledProgramKeepsItsFilesInTheUserFolder) {
    // Three separate folders: the program, the user's data folder and the read-only shipped files.
    const fs::path program = dir.path() / "usr" / "bin";
    const fs::path shipped = dir.path() / "usr" / "share" / "kt40551";
    const fs::path data = dir.path() / "home" / ".local" / "share" / "kt40551";
    fs::create_directories(program);
    fs::create_directories(shipped / "LANGUAGE");
    // Only the shipped folder holds a language file. The data folder holds settings that name
    // Italiano but has no LANGUAGE folder yet.
    std::ofstream(shipped / "LANGUAGE" / "Italiano.lng") << "STR0 = Inizio\n";
    fs::create_directories(data);
    Settings remembered;
    remembered.Cur_Language = "Italiano";
    ASSERT_TRUE(write_settings(data, remembered).ok());

    // ProgramFolders takes the program, data and shipped folders in that order. Starting must copy
    // the shipped language in without showing any box.
    window = std::make_unique<TFVeltranoFirmWare>(ProgramFolders{program, data, shipped}, fake.platform());
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(window->state().Path_Data, data);
    EXPECT_EQ(window->state().Path_Projects, data / "PROJECTS");
    // L_Begin shows the copied file's entry 0, which proves the copy happened before the language
    // was loaded.
    EXPECT_EQ(label("L_Begin"), QStringLiteral("Inizio")) << "the copied language file is loaded";

    when_shown<TFAbout>([&](TFAbout* about) {
        auto* folder = about->findChild<QLabel*>(QStringLiteral("L_Folder"));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->toolTip(), QString::fromStdString(data.string()));
        EXPECT_TRUE(folder->text().endsWith(QStringLiteral("kt40551"))) << folder->text().toStdString();
        // The visible text may be shortened but must end with the last folder name and stay inside
        // the window. The tooltip holds the full path.
        EXPECT_LE(folder->geometry().right(), about->width()) << "a long folder is shortened";
        click_label(folder);
        about->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
    });
    click("Btn_Info");
    ASSERT_EQ(fake.opened.size(), 1u);
    // Clicking the folder label opens the data folder as a local-file address.
    EXPECT_EQ(fake.opened[0], QUrl::fromLocalFile(QString::fromStdString(data.string())));

    // After close the settings live in the data folder, and the program folder stays empty.
    window->close();
    EXPECT_EQ(read_settings(data).Cur_Language, "Italiano");
    EXPECT_TRUE(fs::is_empty(program));
}

TEST_F(MainWindow, ShippedFilesThatCannotBeCopiedAreReported) {
    const fs::path shipped = dir.path() / "shipped";
    const fs::path data = dir.path() / "data";
    fs::create_directories(shipped / "LANGUAGE");
    std::ofstream(shipped / "LANGUAGE" / "English.lng") << "STR0 = Begin\n";
    fs::create_directories(data);
    // A plain file named LANGUAGE where the folder belongs makes copying English.lng fail.
    std::ofstream(data / "LANGUAGE") << "a file where the folder belongs";

    window = std::make_unique<TFVeltranoFirmWare>(ProgramFolders{dir.path() / "bin", data, shipped},
                                                  fake.platform());
    // The failure becomes one Warning box naming the file, and the window still starts.
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("English.lng")))
        << fake.boxes_shown[0].text.toStdString();
    // With no language loaded, the built-in text 0 is shown.
    EXPECT_EQ(label("L_Begin"), text(0)) << "the program goes on with its built-in texts";
}

TEST_F(MainWindow, DialogsShowCentredOnTheScreen) {
    start();
    const std::pair<const char*, QDialog*> dialogs[] = {
        {"new project", window->newProjectWindow()},
        {"open project", window->openConfWindow()},
        {"About", window->aboutWindow()},
    };
    for (const auto& [name, dialog] : dialogs) {
        // The dialog is moved to the corner first, so a centred result comes from show and not
        // from an earlier position.
        dialog->move(0, 0);
        dialog->show();
        // Compares the frame's centre with the centre of the screen's available area; a total
        // offset of up to two pixels is accepted.
        const QPoint offset =
            dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << name << ": " << offset.x() << ", " << offset.y();
        dialog->hide();
    }
}

TEST_F(MainWindow, StartProgramWaitsUpTo150Seconds) {
    start();
    // The arguments are program, argument list, hidden flag and an optional working folder. The
    // result follows the platform's start result, which start_succeeds switches off before the
    // second call.
    EXPECT_TRUE(window->Start_Program(QStringLiteral("/opt/updater"), {}, false));
    fake.start_succeeds = false;
    EXPECT_FALSE(window->Start_Program(QStringLiteral("/opt/other"), {QStringLiteral("-x")}, true,
                                       QStringLiteral("/opt")));
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(fake.started[0].program, QStringLiteral("/opt/updater"));
    EXPECT_TRUE(fake.started[0].arguments.isEmpty());
    EXPECT_FALSE(fake.started[0].hidden);
    // The wait limit handed to the platform is 150000 ms, the 150 seconds of the test's name.
    EXPECT_EQ(fake.started[0].limit, std::chrono::milliseconds(150000));
    // Without a working folder argument, an empty one is passed on.
    EXPECT_TRUE(fake.started[0].working_folder.isEmpty());
    EXPECT_EQ(fake.started[1].arguments, QStringList{QStringLiteral("-x")});
    EXPECT_EQ(fake.started[1].working_folder, QStringLiteral("/opt"));
    EXPECT_TRUE(fake.started[1].hidden);
}

TEST_F(MainWindow, StartsInTheChosenLanguageOrFallsBackToEnglish) {
    fs::create_directories(dir.path() / "LANGUAGE");
    // Only Italiano.lng exists. Its key is written "STR 15", with a space, and must still be read.
    std::ofstream(dir.path() / "LANGUAGE" / "Italiano.lng") << "STR 15 = Nuova configurazione\n";
    const struct {
        const char* chosen;
        const char* language;
        const char* caption; // of Btn_New; nullptr: the built-in English text
    } cases[] = {{"Italiano", "Italiano", "Nuova configurazione"}, {"Klingon", "English", nullptr}};
    for (const auto& c : cases) {
        Settings s;
        s.Cur_Language = c.chosen;
        ASSERT_TRUE(write_settings(dir.path(), s).ok());
        start();
        EXPECT_EQ(window->state().Cur_Language, c.language);
        EXPECT_EQ(child<QPushButton>("Btn_New")->text(),
                  c.caption ? QString::fromUtf8(c.caption) : QString::fromStdString(TextTable().text(15)));
        // Closing saves the language in use, so the unknown choice is stored as English.
        click("Btn_Close");
        EXPECT_EQ(read_settings(dir.path()).Cur_Language, c.language) << "what the next save stores";
    }
}

TEST_F(MainWindow, ClosingWritesTheSettingsAndReportsAFailure) {
    start();
    window->state().IP_Device = "10.0.0.9";
    click("Btn_Close");
    EXPECT_TRUE(fake.boxes_shown.empty());
    Settings expected;
    expected.IP_Device = "10.0.0.9";
    EXPECT_EQ(read_settings(dir.path()), expected);

    // Replacing the settings file with a non-empty folder makes the next write fail.
    fs::remove(dir.path() / "Veltrano.xml");
    fs::create_directories(dir.path() / "Veltrano.xml" / "blocked");
    window->show();
    window->close();
    // The failure is reported as a single Error box that names the settings file.
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("Veltrano.xml")))
        << fake.boxes_shown[0].text.toStdString();
}

TEST_F(MainWindow, UpdateTimerFollowsTheFlagsAndShowsTheLink) {
    const struct {
        bool internet, update, active;
    } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        Settings s;
        s.En_Internet = c.internet;
        s.En_Update = c.update;
        ASSERT_TRUE(write_settings(dir.path(), s).ok());
        start();
        EXPECT_EQ(timer()->isActive(), c.active) << c.internet << c.update;
        EXPECT_EQ(timer()->interval(), 60000);
    }

    // Options OK switches the check off and on; a running timer keeps its interval.
    bool options_ok = true;
    Editors editors;
    editors.softOptions = [&] {
        window->state().En_Update = !window->state().En_Update;
        return options_ok;
    };
    window->setEditors(editors);
    child<QPushButton>("Btn_Opz")->click();
    // After an accepted options window the timer follows the new flag, and the settings are saved
    // at once rather than at close.
    EXPECT_FALSE(timer()->isActive());
    EXPECT_FALSE(read_settings(dir.path()).En_Update) << "saved after OK";
    child<QPushButton>("Btn_Opz")->click();
    EXPECT_TRUE(timer()->isActive());
    EXPECT_TRUE(read_settings(dir.path()).En_Update);

    // A check that finds a newer version shows the link to the download page; the next check
    // comes two hours later.
    int checks = 0;
    bool newer = true;
    // The checker replaces the real version lookup; checks counts how often the timer ran it.
    window->setVersionChecker([&] {
        ++checks;
        return newer;
    });
    auto* link = child<QLabel>("LL_Update");
    for (bool answer : {true, false}) {
        newer = answer;
        const int before = checks;
        // A 1 ms interval makes the timer fire soon. The loop pumps events for up to three seconds
        // until the checker has run once more.
        timer()->setInterval(1);
        QElapsedTimer clock;
        clock.start();
        while (checks == before && clock.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(checks, before + 1);
        EXPECT_TRUE(timer()->isActive());
        // After any check the timer keeps running with 7200000 ms, the two hours between checks.
        EXPECT_EQ(timer()->interval(), 7200000);
        // The link is shown only when the check reported a newer version, and stays hidden after
        // the check that did not.
        EXPECT_EQ(link->isVisibleTo(window.get()), answer);
        if (answer) {
            EXPECT_TRUE(link->text().contains(QStringLiteral("Home/download/download.asp#MR40551")));
            EXPECT_TRUE(link->text().contains(text(19).toHtmlEscaped()));
            // Activating the link with the download address must open it through the platform. The
            // recorded address keeps the program's fragment.
            emit link->linkActivated(QString::fromStdString(download_page_url(window->state().Maker_Server)));
            ASSERT_FALSE(fake.opened.empty());
            EXPECT_EQ(fake.opened.back().fragment(), QStringLiteral("MR40551"));
        }
    }
}

TEST_F(MainWindow, ChangeLanguageRelabelsEveryRegisteredWindowInOrder) {
    start();
    std::vector<int> order;
    window->addLanguageWindow([&] { order.push_back(1); });
    window->addLanguageWindow([&] { order.push_back(2); });
    // Load_Lng_Bytes reads "STR n = text" lines from a string. Entries 100 and 200 are expected as
    // the titles of the new-project and open windows.
    window->texts().Load_Lng_Bytes("STR 15 = Nuova configurazione\nSTR 100 = Crea\nSTR 200 = Apri\n");
    window->Change_Language();
    // Registered callbacks run once each, in the order they were added.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(child<QPushButton>("Btn_New")->text(), QStringLiteral("Nuova configurazione"));
    EXPECT_EQ(window->newProjectWindow()->windowTitle(), QStringLiteral("Crea"));
    EXPECT_EQ(window->openConfWindow()->windowTitle(), QStringLiteral("Apri"));
}

} // namespace
} // namespace kt

namespace kt {
namespace {

// "New Configuration from Bank Files..." in the New button's context menu: the image is read
// before anything is made, then the new-project window names the project, which then receives
// the recovered documents; the note of what the image does not keep is shown.
TEST_F(MainWindow, NewConfigurationFromBankFiles) {
    start();
    // The action is a child of Btn_New and reaches the user through the button's actions context
    // menu.
    auto* entry = child<QPushButton>("Btn_New")->findChild<QAction*>(QStringLiteral("Act_NewFromImage"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("New Configuration from Bank Files..."));
    EXPECT_EQ(child<QPushButton>("Btn_New")->contextMenuPolicy(), Qt::ActionsContextMenu);

    const fs::path banks = dir.path() / "backup" / "bin";
    std::vector<std::string> calls;
    std::optional<Error> unreadable;
    std::optional<Error> unwritable;
    Editors editors;
    // checkImage receives the folder that holds the chosen bank1.bin, not the file itself.
    editors.checkImage = [&](const fs::path& folder) -> Status {
        calls.push_back("check " + path_text(folder));
        return unreadable ? Status(*unreadable) : Status::success();
    };
    // recoverProject gets the image folder and the new project folder. It returns either the note
    // of what the image does not keep or an error.
    editors.recoverProject = [&](const fs::path& folder, const fs::path& project) -> Result<std::string> {
        calls.push_back("recover " + path_text(folder) + " into " + project.filename().string());
        if (unwritable)
            return *unwritable;
        return std::string("ModbusTCPM_SetAccess.xml: the disabled rules\n");
    };
    window->setEditors(editors);
    const QString bank1 = path_qs(banks / "bank1.bin");
    // Queues a name window that accepts the given name.
    const auto name_it = [](const char* name) {
        when_shown<TFNew_Project>([name](TFNew_Project* w) {
            w->findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QString::fromUtf8(name));
            w->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
        });
    };

    // Cancelled file dialog: nothing happens.
    entry->trigger();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fake.dialog_folders, std::vector<QString>{path_qs(window->state().Path_Projects)});

    // An image that cannot be read back: its reason, and no new project.
    unreadable = Error{"bank1.bin, offset 0x07FC: the checksum: expected 0x00000E12, found 0x00000E13"};
    fake.chosen_files = {bank1};
    entry->trigger();
    // The check runs and fails before any name is asked, so no project is made.
    EXPECT_EQ(calls, std::vector<std::string>{"check " + path_text(banks)});
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_EQ(fake.boxes_shown[0].text, QString::fromStdString(unreadable->message));
    EXPECT_FALSE(window->state().has_project());

    // A readable image: the project is named, made and filled, and the note is shown.
    unreadable.reset();
    calls.clear();
    fake.boxes_shown.clear();
    fake.chosen_files = {bank1};
    name_it("Recovered");
    entry->trigger();
    // The check runs before the naming, and recover runs after it with the named project's folder.
    EXPECT_EQ(calls, (std::vector<std::string>{"check " + path_text(banks),
                                               "recover " + path_text(banks) + " into Recovered"}));
    EXPECT_EQ(window->state().Proj_Name, "Recovered");
    EXPECT_EQ(label("L_Name_Conf_L2"), QStringLiteral("Recovered"));
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    // The note is shown as a Warning that names the project and quotes the note.
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(
        QStringLiteral("The configuration \"Recovered\" was made from the image in ")));
    EXPECT_TRUE(
        fake.boxes_shown[0].text.contains(QStringLiteral("ModbusTCPM_SetAccess.xml: the disabled rules")));

    // The name window cancelled: nothing is recovered.
    calls.clear();
    fake.boxes_shown.clear();
    fake.chosen_files = {bank1};
    // Rejecting the name window after a good check skips the recovery and shows no box.
    when_shown<TFNew_Project>([](TFNew_Project* w) { w->reject(); });
    entry->trigger();
    EXPECT_EQ(calls, std::vector<std::string>{"check " + path_text(banks)});
    EXPECT_TRUE(fake.boxes_shown.empty());

    // A failed write says so, and that the new project stays empty.
    unwritable = Error{"Cannot write \"ParGen.xml\": No space left on device"};
    fake.chosen_files = {bank1};
    name_it("Second");
    entry->trigger();
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    // The write error is followed by a blank line and a sentence naming the project that stays
    // empty.
    EXPECT_EQ(fake.boxes_shown[0].text,
              QStringLiteral("Cannot write \"ParGen.xml\": No space left on device\n\n"
                             "The configuration \"Second\" stays empty."));
}

} // namespace
} // namespace kt

namespace kt {
namespace {

// Reads a whole file as raw bytes. A missing file yields an empty string, which the caller rejects
// for the shipped copy.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "New Configuration from the Example Plant..." in the New button's context menu: the name is
// asked as for a new configuration, with the same refusals, and the new project holds the
// example plant's documents exactly as they ship; a failed write names the project left empty.
TEST_F(MainWindow, NewConfigurationFromTheExamplePlant) {
    start();
    auto* entry = child<QPushButton>("Btn_New")->findChild<QAction*>(QStringLiteral("Act_NewFromExample"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("New Configuration from the Example Plant..."));
    // The context menu holds exactly two actions, with the image entry first.
    const QList<QAction*> menu = child<QPushButton>("Btn_New")->actions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->objectName(), QStringLiteral("Act_NewFromImage"));

    const fs::path projects = window->state().Path_Projects;
    fs::create_directories(projects / "Existing");
    std::vector<QString> refusals;
    // this is captured to read the FakePlatform's box count. A box added by OK means the name was
    // refused, and the window is then rejected so the trigger returns.
    const auto name_it = [this, &refusals](const char* name) {
        when_shown<TFNew_Project>([this, name, &refusals](TFNew_Project* w) {
            w->findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QString::fromUtf8(name));
            const std::size_t boxes = fake.boxes_shown.size();
            w->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
            // A refused name leaves the window open with its box; it is then cancelled.
            if (fake.boxes_shown.size() > boxes) {
                refusals.push_back(fake.boxes_shown.back().text);
                w->reject();
            }
        });
    };

    // The refusals of "New Configuration": nothing is made, the project stays as it was.
    for (const char* name : {"", "existing", "a/b"}) {
        name_it(name);
        entry->trigger();
    }
    EXPECT_EQ(refusals, (std::vector<QString>{text(107), text(106), text(105)}));
    EXPECT_FALSE(window->state().has_project());
    // Nothing is written into the existing folder whose name was refused.
    EXPECT_TRUE(fs::is_empty(projects / "Existing"));

    // A name: the project is made and holds the three documents as they ship.
    fake.boxes_shown.clear();
    name_it("Booster");
    entry->trigger();
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_EQ(window->state().Proj_Name, "Booster");
    EXPECT_EQ(label("L_Name_Conf_L2"), QStringLiteral("Booster"));
    // KT_EXAMPLES_DIR and Example_Project_Name locate the shipped documents, which are compared
    // byte for byte with the project's copies.
    const fs::path example = fs::path(KT_EXAMPLES_DIR) / Example_Project_Name;
    for (const char* document : {"ParGen.xml", "MQTT_Set_Topic.xml", "ModbusTCPM_SetAccess.xml"}) {
        const std::string shipped = file_bytes(example / document);
        EXPECT_FALSE(shipped.empty()) << document;
        EXPECT_EQ(file_bytes(projects / "Booster" / document), shipped) << document;
    }
    // The new project also gets an empty bin folder.
    EXPECT_TRUE(fs::is_directory(projects / "Booster" / "bin"));

    // A document that cannot be written: the box names the project that stays empty.
    when_shown<TFNew_Project>([&](TFNew_Project* w) {
        w->findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QStringLiteral("Blocked"));
        w->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
        // A folder where a document goes cannot be replaced by it.
        fs::create_directories(projects / "Blocked" / "MQTT_Set_Topic.xml" / "kept");
    });
    entry->trigger();
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(
        fake.boxes_shown[0].text.endsWith(QStringLiteral("The configuration \"Blocked\" stays empty.")))
        << fake.boxes_shown[0].text.toStdString();
    // No ParGen.xml is left in the project either.
    EXPECT_FALSE(fs::exists(projects / "Blocked" / "ParGen.xml"));
}

} // namespace
} // namespace kt

namespace kt {
namespace {

QString pseudo(const char* text) {
    // Wraps a text in the pair of marker characters that the tests expect from translations loaded
    // from KT_PSEUDO_QM.
    return QStringLiteral("\u27e6%1\u27e7").arg(QString::fromUtf8(text));
}

// The translation of the windows' own texts follows the language: LANGUAGE/<language>.qm beside
// the language file is loaded at the start and at every change of language; a language without
// one shows those texts in English, and the text table keeps its own file.
TEST_F(MainWindow, WindowTranslationsFollowTheLanguage) {
    const fs::path languages = dir.path() / "LANGUAGE";
    fs::create_directories(languages);
    // Pseudo has both a .lng and a .qm file; Plain has only a .lng file.
    std::ofstream(languages / "Pseudo.lng") << "STR15 = Neu\n";
    fs::copy_file(KT_PSEUDO_QM, languages / "Pseudo.qm");
    std::ofstream(languages / "Plain.lng") << "STR15 = Nuova\n";
    Settings saved;
    saved.Cur_Language = "Pseudo";
    ASSERT_TRUE(write_settings(dir.path(), saved).ok());
    start();
    auto* entry = child<QPushButton>("Btn_New")->findChild<QAction*>(QStringLiteral("Act_NewFromExample"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(child<QPushButton>("Btn_New")->text(), QStringLiteral("Neu"));
    // The action's text comes from the .qm translation, while Btn_New's caption comes from the
    // text table's .lng file.
    EXPECT_EQ(entry->text(), pseudo("New Configuration from the Example Plant..."));
    EXPECT_EQ(window->windowTranslations().file(), languages / "Pseudo.qm");

    // Loads the text table for the language and then calls Change_Language, which must reload the
    // window translations as well.
    const auto change_to = [&](std::string language) {
        Load_Language(window->texts(), languages, language);
        window->Change_Language();
    };
    change_to("Plain");
    EXPECT_EQ(child<QPushButton>("Btn_New")->text(), QStringLiteral("Nuova"));
    EXPECT_EQ(entry->text(), QStringLiteral("New Configuration from the Example Plant..."));
    // Plain has no .qm file, so the entry falls back to English and no translation file is
    // recorded.
    EXPECT_TRUE(window->windowTranslations().file().empty());
    change_to("Pseudo");
    EXPECT_EQ(entry->text(), pseudo("New Configuration from the Example Plant..."));
    // A message box of the window speaks the language too.
    fake.chosen_files = {path_qs(dir.path() / "nowhere" / "bank1.bin")};
    Editors editors;
    editors.checkImage = [](const fs::path&) -> Status { return Error{"unreadable"}; };
    editors.recoverProject = [](const fs::path&, const fs::path&) -> Result<std::string> {
        return std::string();
    };
    window->setEditors(editors);
    child<QPushButton>("Btn_New")->findChild<QAction*>(QStringLiteral("Act_NewFromImage"))->trigger();
    ASSERT_FALSE(fake.dialog_titles.empty());
    EXPECT_EQ(fake.dialog_titles.back(),
              pseudo("Choose the bank1.bin of the image to make a configuration from"));
    // No English language file exists here, so the entry returns to its English text.
    change_to("English");
    EXPECT_EQ(entry->text(), QStringLiteral("New Configuration from the Example Plant..."));
}

// Only a file directly inside the language folder is read; a missing one takes the installed
// translation away.
TEST(WindowTranslationsFile, OnlyAPlainNameInsideTheFolder) {
    TempDir dir;
    const fs::path languages = dir.path() / "LANGUAGE";
    // A copy in a subfolder, a copy beside the languages folder and a broken file must each be
    // refused.
    fs::create_directories(languages / "sub");
    fs::copy_file(KT_PSEUDO_QM, languages / "sub" / "Pseudo.qm");
    fs::copy_file(KT_PSEUDO_QM, dir.path() / "Outside.qm");
    std::ofstream(languages / "Broken.qm") << "not a translation";
    WindowTranslations translations;
    // Names with a path part are refused even though the file they point to exists.
    EXPECT_FALSE(translations.load(languages, "sub/Pseudo"));
    EXPECT_FALSE(translations.load(languages, "../Outside"));
    EXPECT_FALSE(translations.load(languages, "Broken"));
    fs::copy_file(KT_PSEUDO_QM, languages / "Pseudo.qm");
    EXPECT_TRUE(translations.load(languages, "Pseudo"));
    // Translating with the window's class context shows the loaded translator is installed for the
    // whole application.
    EXPECT_EQ(QCoreApplication::translate("kt::TFVeltranoFirmWare", "New Configuration from Bank Files..."),
              pseudo("New Configuration from Bank Files..."));
    // A failed load removes the translation installed before it and clears file().
    EXPECT_FALSE(translations.load(languages, "Missing"));
    EXPECT_TRUE(translations.file().empty());
    EXPECT_EQ(QCoreApplication::translate("kt::TFVeltranoFirmWare", "New Configuration from Bank Files..."),
              QStringLiteral("New Configuration from Bank Files..."));
}

} // namespace
} // namespace kt

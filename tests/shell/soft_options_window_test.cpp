/*
 * Drives the options dialog TFSoftOptions through a fake platform that records message boxes,
 * queued HTTP answers and opened links, with an AppState pointed at a temporary program folder.
 * Controls are found by object name, so renaming a widget breaks these tests. The cases cover the
 * layout and its texts from the text table, language pages of six slots with their flags, choosing
 * a language behind a Yes/No question, the internet and update boxes, and the version check both
 * through the fake and with the real HTTP client against a loopback server. The last test puts the
 * dialog behind the main window's Options button, where OK switches the update timer and saves the
 * settings.
 */
#include "common/text.h"
#include "gui/fake_platform.h"
#include "gui/window_helpers.h"
#include "shell/main_window.h"
#include "shell/qt_platform.h"
#include "shell/settings.h"
#include "shell/soft_options.h"
#include "shell/soft_options_window.h"
#include "shell/text_table.h"
#include "test_support/loopback_http_server.h"
#include "test_support/temp_dir.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Written in binary mode, so the bytes land exactly as given, without line-ending changes.
void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// An 8×8 bitmap of one colour; the tests later read its pixel (0, 0) to tell which picture a slot
// shows.
void write_flag(const fs::path& file, Qt::GlobalColor colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    // An ASSERT in a void helper only leaves this helper, so a failed save is reported but the
    // calling test goes on.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
}

// Each test builds its own folder, fake platform, state and texts; open() replaces any earlier
// window with a new one over the same state.
struct SoftOptions : ::testing::Test {
    TempDir dir;
    FakePlatform fake;
    AppState state;
    TextTable texts;
    // Counts calls of the relabel callback, which the dialog makes only once a language change is
    // confirmed.
    int relabelled = 0;
    std::unique_ptr<TFSoftOptions> window;

    // set_program_folder derives Path_Language and the other folders from the temporary folder;
    // the language folder is created here so that tests can put files in it before opening.
    void SetUp() override {
        state.set_program_folder(dir.path());
        fs::create_directories(state.Path_Language);
    }
    void open(Platform platform) {
        // The callback relabels the window itself, as the main window does through
        // addLanguageWindow in the last test.
        window = std::make_unique<TFSoftOptions>(state, texts, platform, [this] {
            ++relabelled;
            window->Set_Lang();
        });
        // Showing is what fills the pages from the state and the language folder, so tests hide
        // and show again to make the dialog read them anew.
        window->show();
    }
    void open() { open(fake.platform()); }
    template <class W = QWidget>
    W* child(const char* name) const {
        return child_of<W>(window.get(), name);
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    // isVisibleTo asks whether the control would be visible inside the window, so the answer does
    // not depend on the window being on screen.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(window.get()); }
    QString text(int i) const { return QString::fromStdString(texts.text(i)); }
    // Counts the visible name labels L_L1 to L_L6; each bool adds 0 or 1.
    int slots_shown() const {
        int n = 0;
        for (int k = 1; k <= 6; ++k)
            n += shown(QStringLiteral("L_L%1").arg(k).toLatin1().constData());
        return n;
    }
};

TEST_F(SoftOptions, LayoutAndTexts) {
    open();
    // The dialog has a fixed size of 509 × 373.
    EXPECT_EQ(window->size(), QSize(509, 373));
    EXPECT_EQ(window->windowTitle(), text(300));
    // The software code is a fixed text, not taken from the text table.
    EXPECT_EQ(label("L_SW_Code"), QStringLiteral("KT40551"));
    EXPECT_EQ(label("L_SW_Desc"), text(301));
    auto* pages = child<QTabWidget>("PC_Options");
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(0), text(302));
    EXPECT_EQ(pages->tabText(1), text(303));
    EXPECT_EQ(pages->tabText(2), text(319));
    // The language tab must come first again on every showing, whatever tab was left open before.
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TS_Language"))
        << "shown on every showing";
    const std::pair<const char*, int> captions[] = {
        {"Btn_Prev", 307},
        {"Btn_Next", 308},
        {"Btn_Check_Update", 311},
        {"Btn_OK", 312},
        {"Btn_Cancel", 313},
        {"CB_En_Con", 309},
        {"CB_Update", 310},
        {"CB_Soft_Set_Jump_Table", 320},
        {"CB_DoubleClick_Auto_Size", 321},
    };
    // Each caption is compared with its entry in the text table, so changing an index here means
    // changing the dialog's texts too.
    for (const auto& [name, index] : captions)
        EXPECT_EQ(child<QAbstractButton>(name)->text(), text(index)) << name;
    // Compared by x: the update box sits further right, under the internet box.
    EXPECT_GT(child<QWidget>("CB_Update")->x(), child<QWidget>("CB_En_Con")->x()) << "indented under it";
    // The link label stays hidden until a version check has run.
    EXPECT_TRUE(child<QWidget>("LL_Check_Update")->isHidden());
    // Slots 1-3 in the left column, 4-6 in the right one, each label right of its picture.
    for (int k = 1; k <= 6; ++k) {
        const QRect picture =
            child<QWidget>(QStringLiteral("I_L%1").arg(k).toLatin1().constData())->geometry();
        const QRect name = child<QWidget>(QStringLiteral("L_L%1").arg(k).toLatin1().constData())->geometry();
        EXPECT_EQ(picture.size(), QSize(48, 48)) << k;
        EXPECT_GT(name.left(), picture.right()) << k;
        // Slots 1 and 4 head their columns; every other picture must share the left edge of the
        // one above it and start below it.
        if (k != 1 && k != 4) {
            const QRect above =
                child<QWidget>(QStringLiteral("I_L%1").arg(k - 1).toLatin1().constData())->geometry();
            EXPECT_EQ(picture.left(), above.left()) << k;
            EXPECT_GT(picture.top(), above.bottom()) << k;
        }
    }
}

TEST_F(SoftOptions, LanguagePagesOfSixSlots) {
    const struct {
        int files;
        int shown_slots;
        bool prev, next;
        QString page;
    } cases[] = {
        {0, 0, false, true, QStringLiteral("Page 1 / 0")},
        {6, 6, false, false, QStringLiteral("Page 1 / 1")},
        {7, 6, false, true, QStringLiteral("Page 1 / 2")},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty language folder and opens a new window, so nothing
        // carries over from the previous count.
        fs::remove_all(state.Path_Language);
        fs::create_directories(state.Path_Language);
        for (int i = 1; i <= c.files; ++i)
            write_file(state.Path_Language / ("Lang" + std::to_string(i) + ".lng"), "STR 1 = x\n");
        // Neither a folder nor a write-protected file counts.
        fs::create_directories(state.Path_Language / "x.lng");
        // With the folder and the locked file added, 6 real files still make exactly one page,
        // which shows that neither is counted.
        write_file(state.Path_Language / "Locked.lng", "STR 1 = x\n");
        fs::permissions(state.Path_Language / "Locked.lng",
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        open();
        EXPECT_EQ(slots_shown(), c.shown_slots) << c.files;
        EXPECT_EQ(shown("Btn_Prev"), c.prev) << c.files;
        EXPECT_EQ(shown("Btn_Next"), c.next) << c.files;
        EXPECT_EQ(label("L_Page_Lang"), c.page) << c.files;
        // No settings file exists here, so the selected language is the default English.
        EXPECT_EQ(label("L_Sel_Lang"), QStringLiteral("Selected Language : English"));
        // Next leads nowhere on the last page (and with no page at all).
        if (!c.next || c.files == 0) {
            child<QPushButton>("Btn_Next")->click();
            EXPECT_EQ(label("L_Page_Lang"), c.page) << c.files;
        }
    }

    // The seventh file is alone on page 2; Previous leads back.
    child<QPushButton>("Btn_Next")->click();
    EXPECT_EQ(label("L_Page_Lang"), QStringLiteral("Page 2 / 2"));
    EXPECT_EQ(slots_shown(), 1);
    // The slot shows the file name without its .lng extension.
    EXPECT_EQ(label("L_L1"), QStringLiteral("Lang7"));
    EXPECT_TRUE(shown("Btn_Prev"));
    EXPECT_FALSE(shown("Btn_Next"));
    child<QPushButton>("Btn_Prev")->click();
    EXPECT_EQ(label("L_Page_Lang"), QStringLiteral("Page 1 / 2"));
    EXPECT_EQ(label("L_L1"), QStringLiteral("Lang1"));
}

TEST_F(SoftOptions, FlagsFallBackToTheDefaultFlagThenToNone) {
    // Sorted by name, these fill slots 1, 2 and 3 in this order.
    for (const char* name : {"Deutsch.lng", "Espanol.lng", "Italiano.lng"})
        write_file(state.Path_Language / name, "STR 1 = x\n");
    write_flag(state.Path_Language / "Italiano.bmp", Qt::red);
    write_flag(state.Path_Language / "DefaultFlag.bmp", Qt::blue);
    // A file named like the flag that is not a picture hides slot 2's picture instead of falling
    // back to DefaultFlag.bmp, as the check on I_L2 shows.
    write_file(state.Path_Language / "Espanol.bmp", "not a picture");
    open();
    // Pixel (0, 0) tells which of the two solid-colour bitmaps was loaded.
    const auto colour = [&](const char* picture) {
        return child<QLabel>(picture)->pixmap().toImage().pixelColor(0, 0);
    };
    EXPECT_TRUE(shown("I_L1"));
    EXPECT_EQ(colour("I_L1"), QColor(Qt::blue)) << "Deutsch has no flag of its own";
    EXPECT_FALSE(shown("I_L2")) << "a flag that cannot be read shows nothing";
    EXPECT_EQ(colour("I_L3"), QColor(Qt::red));

    // Flags are looked up again on each showing: without the default flag, Deutsch's picture is
    // hidden while its name stays shown.
    fs::remove(state.Path_Language / "DefaultFlag.bmp");
    window->hide();
    window->show();
    EXPECT_FALSE(shown("I_L1"));
    EXPECT_TRUE(shown("L_L1"));
    EXPECT_TRUE(shown("I_L3"));
}

TEST_F(SoftOptions, ChoosingALanguageAsksAndRelabelsAtOnce) {
    // The file defines only the texts for the first tab, the selected-language prefix and the page
    // prefix; the other texts keep their English values.
    write_file(state.Path_Language / "Italiano.lng",
               "STR 302 = Lingua\nSTR 304 = Lingua:\nSTR 305 = Pagina:\n");
    open();
    // Queued answers are given to the message boxes in the order they appear.
    fake.answers = {MessageBoxes::Answer::No};
    click_label(child<QLabel>("L_L1"));
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::YesNo);
    EXPECT_EQ(fake.boxes_shown[0].text,
              QStringLiteral("Do you want to change the Language from English to Italiano?"));
    // Answering No loads nothing: the callback is not called and text 302 keeps its English value.
    EXPECT_EQ(relabelled, 0);
    EXPECT_EQ(texts.text(302), "Language");

    // The picture answers a click as the name does.
    fake.answers = {MessageBoxes::Answer::Yes};
    click_label(child<QLabel>("I_L1"));
    EXPECT_EQ(relabelled, 1);
    // Yes loads the language file into the text table at once and calls the callback, which
    // relabels the open window.
    EXPECT_EQ(texts.text(302), "Lingua");
    EXPECT_EQ(child<QTabWidget>("PC_Options")->tabText(0), QStringLiteral("Lingua"));
    // Each label is its prefix text (304 or 305) followed directly by the value, with no blank
    // added in between.
    EXPECT_EQ(label("L_Sel_Lang"), QStringLiteral("Lingua:Italiano"));
    EXPECT_EQ(label("L_Page_Lang"), QStringLiteral("Pagina:1 / 1"));
    EXPECT_EQ(state.Cur_Language, "English") << "stored only on OK";

    child<QPushButton>("Btn_OK")->click();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(state.Cur_Language, "Italiano");
}

TEST_F(SoftOptions, UpdateBoxFollowsTheInternetBox) {
    const struct {
        bool internet, update;
        bool update_enabled, check_enabled;
    } cases[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    // One window for all cases; each hide and show makes the boxes read the state again.
    open();
    for (const auto& c : cases) {
        state.En_Internet = c.internet;
        state.En_Update = c.update;
        window->hide();
        window->show();
        EXPECT_EQ(child<QCheckBox>("CB_En_Con")->isChecked(), c.internet);
        EXPECT_EQ(child<QCheckBox>("CB_Update")->isChecked(), c.update);
        // The update box is enabled by the internet box alone, while the check button needs both
        // boxes ticked.
        EXPECT_EQ(child<QWidget>("CB_Update")->isEnabled(), c.update_enabled) << c.internet << c.update;
        EXPECT_EQ(child<QWidget>("Btn_Check_Update")->isEnabled(), c.check_enabled) << c.internet << c.update;
    }

    // Unticking the internet box disables the two controls below it; the update box keeps its
    // mark, and OK stores it unchanged.
    child<QCheckBox>("CB_En_Con")->click();
    EXPECT_FALSE(child<QWidget>("CB_Update")->isEnabled());
    EXPECT_FALSE(child<QWidget>("Btn_Check_Update")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("CB_Update")->isChecked());
    // The jump-table box was left unticked by the last case, so this click turns it on; the
    // double-click box is not touched and stays off.
    child<QCheckBox>("CB_Soft_Set_Jump_Table")->click();
    child<QPushButton>("Btn_OK")->click();
    EXPECT_FALSE(state.En_Internet);
    EXPECT_TRUE(state.En_Update);
    EXPECT_TRUE(state.En_Jump_Field);
    EXPECT_FALSE(state.En_DblClick_AutoSize);
}

TEST_F(SoftOptions, CheckButtonShowsTheDownloadLinkOrNoUpdate) {
    state.En_Internet = state.En_Update = true;
    state.Maker_Server = "https://maker.example/";
    open();
    // A single queued answer, so the second click below finds the queue empty.
    fake.http_answers.push_back(QByteArray("VER. 1.205"));
    child<QPushButton>("Btn_Check_Update")->click();
    // After a newer version, the label holds a hyperlink to the download page built from
    // Maker_Server, with text 314 as its caption.
    auto* link = child<QLabel>("LL_Check_Update");
    EXPECT_FALSE(link->isHidden());
    EXPECT_TRUE(link->text().contains(
        QStringLiteral("href=\"https://maker.example/Home/download/download.asp#MR40551\"")))
        << link->text().toStdString();
    EXPECT_TRUE(link->text().contains(text(314)));
    // Emitting linkActivated acts like a click on the link; the address goes to the platform's URL
    // opener, which the fake records.
    emit link->linkActivated(QStringLiteral("https://maker.example/Home/download/download.asp#MR40551"));
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.opened[0].fragment(), QStringLiteral("MR40551"));

    // The request as the window asks it.
    ASSERT_EQ(fake.http_requests.size(), 1u);
    const HttpRequest& asked = fake.http_requests[0];
    // The request is checked field by field: the version-check address, the Accept header, a 10
    // 000 ms time-out and an answer limit of 65 536 bytes.
    EXPECT_EQ(asked.url,
              QUrl(QStringLiteral("https://maker.example/home/download/GetversionSW.asp?nomesw=KT40551")));
    EXPECT_EQ(asked.accept, QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    EXPECT_EQ(asked.timeout, std::chrono::milliseconds(10000));
    EXPECT_EQ(asked.answer_limit, 65536);

    // No answer: text 315, no link.
    child<QPushButton>("Btn_Check_Update")->click();
    EXPECT_EQ(link->text(), text(315));
    EXPECT_FALSE(link->isHidden());
}

// The real HTTP client against a server of the test's own on 127.0.0.1, with a time-out
// shortened from the window's 10 s so that the case of a server that never answers is quick.
class ShortWaitHttp : public HttpClient {
public:
    // Copies the request and changes only its time-out, so every other field reaches the real
    // client as the window set it.
    Result<QByteArray> get(const HttpRequest& request) override {
        HttpRequest shorter = request;
        shorter.timeout = std::chrono::milliseconds(800);
        return client_.get(shorter);
    }

private:
    QtHttpClient client_;
};

TEST_F(SoftOptions, CheckVersionAgainstALoopbackServer) {
    const std::string path = "home/download/GetversionSW.asp?nomesw=KT40551";
    // Wraps a body in a 200 OK response.
    const auto ok = [](const std::string& body) { return LoopbackHttpServer::response("200 OK", body); };
    // "VER. 1.205" is 10 characters long, so this body is exactly Version_Answer_Limit bytes, and
    // one more blank takes it past the limit.
    const std::string padded = "VER. 1.205" + std::string(Version_Answer_Limit - 10, ' ');
    const struct {
        const char* what;
        std::optional<std::string> answer; // nothing: the server never answers
        bool newer;
        std::optional<int> version; // Conv_Version of the answer's body, where it has one
    } cases[] = {
        {"newer", ok("VER. 1.205"), true, 1205},
        {"equal", ok("VER. 1.203"), false, 1203},
        {"no known version", ok("VER. 0.000"), false, 0},
        {"empty", ok(""), false, -1},
        {"garbage", ok("<html><body>Service unavailable</body></html>"), false, -1},
        {"no prefix", ok("1.205"), true, 1205},
        {"prefix without blank", ok("VER.1.205"), false, -1},
        {"lower case", ok("ver. 1.205"), true, 1205},
        {"blanks and line breaks around", ok("\r\n  VER. 1.205 \r\n"), true, 1205},
        {"version too short", ok("VER. 1.2"), false, -1},
        {"a redirect, not followed",
         LoopbackHttpServer::response("302 Found", "VER. 1.205", "Location: /" + path + "\r\n"), false,
         std::nullopt},
        {"an error status", LoopbackHttpServer::response("500 Internal Server Error", "VER. 1.205"), false,
         std::nullopt},
        {"no answer in time", std::nullopt, false, std::nullopt},
        {"an answer at the size limit", ok(padded), true, 1205},
        {"an answer beyond the size limit", ok(padded + " "), false, std::nullopt},
    };
    // One client for all cases, while each case gets its own server.
    ShortWaitHttp http;
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        // A held server accepts the request but never answers, so the shortened 800 ms time-out
        // ends the wait.
        if (c.answer)
            server.answer(*c.answer);
        else
            server.hold();
        // A redirect that were followed would find this newer version.
        server.answer(ok("VER. 1.205"));
        state.Maker_Server = server.url();
        Platform platform = fake.platform();
        // The fake's parts are kept, except the HTTP client, which is replaced by the real one
        // with the short wait.
        open(Platform{platform.boxes, platform.files, platform.urls, platform.programs, http, platform.echo,
                      platform.probes});
        // The "equal" case shows that 1.203 does not count as newer while 1.205 does.
        EXPECT_EQ(window->Check_Version(), c.newer) << c.what;
        if (c.version) {
            const std::string& raw = *c.answer;
            // The expected version is worked out from the body after the blank line that ends the
            // headers, in upper case and trimmed. That is why "ver. 1.205" and the case with line
            // breaks still give 1205.
            const std::string body = upper_ascii(raw.substr(raw.find("\r\n\r\n") + 4));
            EXPECT_EQ(Conv_Version(trim(body)), *c.version) << c.what;
        }
        const std::vector<std::string> requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        const std::string& head = requests[0];
        // The request line must carry the version-check path unchanged after the server's base.
        EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /" + path + " HTTP/1.1") << c.what;
        EXPECT_NE(
            head.find("\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"),
            std::string::npos)
            << head;
        // Every request asks the server to close the connection.
        EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos) << head;
    }
}

// The same client makes both requests, so a cookie kept from the first answer would show up in the
// second request.
TEST_F(SoftOptions, CheckVersionSendsNoCookies) {
    LoopbackHttpServer server;
    server.answer(LoopbackHttpServer::response("200 OK", "VER. 1.203", "Set-Cookie: visit=1; Path=/\r\n"));
    server.answer(LoopbackHttpServer::response("200 OK", "VER. 1.203", "Set-Cookie: visit=2; Path=/\r\n"));
    state.Maker_Server = server.url();
    QtHttpClient http;
    Platform platform = fake.platform();
    open(Platform{platform.boxes, platform.files, platform.urls, platform.programs, http, platform.echo,
                  platform.probes});
    // 1.203 is not newer, so neither call offers a download.
    EXPECT_FALSE(window->Check_Version());
    EXPECT_FALSE(window->Check_Version());
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const std::string& head : requests)
        EXPECT_EQ(head.find("Cookie"), std::string::npos) << head;
}

// The options window behind the main window's Options button: OK switches the update timer and
// writes the settings, Cancel does neither, and a language chosen before Cancel stays for the run.
TEST(SoftOptionsInTheMainWindow, OkSavesAndSwitchesTheTimerCancelKeepsTheLanguageForTheRun) {
    TempDir dir;
    FakePlatform fake;
    fs::create_directories(dir.path() / "LANGUAGE");
    // Text 15 is the caption of the main window's New button, so its new wording shows that the
    // language took effect there.
    write_file(dir.path() / "LANGUAGE" / "Italiano.lng", "STR 15 = Nuova configurazione\n");
    TFVeltranoFirmWare main(dir.path(), fake.platform());
    // Parented to the main window, which then deletes it; its callback relabels the main window
    // through Change_Language.
    auto* options = new TFSoftOptions(
        main.state(), main.texts(), fake.platform(), [&] { main.Change_Language(); }, &main);
    // Registers the dialog for relabelling whenever the main window changes language.
    main.addLanguageWindow([options] { options->Set_Lang(); });
    Editors editors;
    // The Options button runs the dialog modally and counts only OK as accepted.
    editors.softOptions = [options] { return options->exec() == QDialog::Accepted; };
    main.setEditors(editors);
    auto* timer = main.findChild<QTimer*>(QStringLiteral("Timer_Update"));
    auto* new_button = main.findChild<QPushButton*>(QStringLiteral("Btn_New"));
    auto* options_button = main.findChild<QPushButton*>(QStringLiteral("Btn_Opz"));

    // Ticks both boxes and then clicks the named button, so OK and Cancel are tested with the same
    // changes.
    const auto tick_and = [](const char* button) {
        return [button](TFSoftOptions* w) {
            w->findChild<QCheckBox*>(QStringLiteral("CB_En_Con"))->setChecked(true);
            w->findChild<QCheckBox*>(QStringLiteral("CB_Update"))->setChecked(true);
            w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        };
    };
    fake.answers = {MessageBoxes::Answer::Yes};
    // Runs once the modal dialog is showing: picks Italiano in slot 1, which the queued Yes
    // confirms, then cancels.
    when_shown<TFSoftOptions>([&](TFSoftOptions* w) {
        click_label(w->findChild<QLabel*>(QStringLiteral("L_L1")));
        tick_and("Btn_Cancel")(w);
    });
    options_button->click();
    // Cancel leaves the timer off, the state unchanged and no settings file written.
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(main.state().En_Internet);
    EXPECT_FALSE(fs::exists(dir.path() / "Veltrano.xml"));
    EXPECT_EQ(new_button->text(), QStringLiteral("Nuova configurazione")) << "the new texts hold for the run";
    EXPECT_EQ(main.state().Cur_Language, "English");

    // The second showing starts again from the stored state, and here only the boxes are ticked
    // before OK.
    when_shown<TFSoftOptions>(tick_and("Btn_OK"));
    options_button->click();
    EXPECT_TRUE(timer->isActive());
    // OK with both flags on starts the update timer with a 60 000 ms interval.
    EXPECT_EQ(timer->interval(), 60000);
    const Settings saved = read_settings(dir.path());
    EXPECT_TRUE(saved.En_Internet);
    EXPECT_TRUE(saved.En_Update);
    EXPECT_EQ(saved.Cur_Language, "English") << "the next start uses the former language";
}

} // namespace
} // namespace kt

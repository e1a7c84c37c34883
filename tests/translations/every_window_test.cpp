// Every window in the pseudo-language, in which each text of the windows' own translation stands
// between "⟦" and "⟧": a visible text outside the markers escaped the translation, unless the
// numbered text table provides it (it has its own language files) or it is one of the few texts
// that stay as they are in every language (the product's name and code, the About window's
// labels, values of the documents).
#include "app/table_menus.h"
#include "data_map/arrange_window.h"
#include "data_map/data_map_window.h"
#include "gui/fake_platform.h"
#include "gui/window_helpers.h"
#include "params/pargen_document.h"
#include "params/pargen_window.h"
#include "registers/add_device_dialog.h"
#include "report/report_progress.h"
#include "report/report_window.h"
#include "shell/about_window.h"
#include "shell/example_project.h"
#include "shell/main_window.h"
#include "shell/new_project_window.h"
#include "shell/open_conf_window.h"
#include "shell/probe_dialog.h"
#include "shell/product.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/soft_options_window.h"
#include "tables/access_window.h"
#include "tables/fill_series_dialog.h"
#include "tables/template_window.h"
#include "tables/topic_window.h"
#include "test_support/temp_dir.h"
#include "update/boot_window.h"
#include "watch/watch_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

const QChar Open(0x27E6);
const QChar Close(0x27E7);

// The text outside every marked span (spans may nest: a translated text with a translated
// value in it).
QString outside_markers(const QString& text) {
    QString out;
    int depth = 0;
    for (const QChar c : text) {
        if (c == Open)
            ++depth;
        else if (c == Close && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

bool has_letter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Looks at every text a window shows and notes those left outside the translation.
class Inspector {
public:
    explicit Inspector(const TextTable& texts) {
        for (const std::string& t : texts.texts())
            table_.insert(qs(t).trimmed());
        for (const char* fixed : {SW_Code, SW_Desc, SW_Caption})
            table_.insert(QString::fromUtf8(fixed).trimmed());
        // The fixed entries of the parameters' lists (device variants, authentications, SIM
        // cards) are values of the document, and the access window keeps two fixed captions.
        for (const ParElement& e : pargen_elements())
            for (const ListEntry& entry : e.entries)
                if (entry.text_index < 0)
                    table_.insert(QString::fromUtf8(entry.fixed).trimmed());
        for (const char* fixed : {"Copy Row", "Paste Row"})
            table_.insert(QString::fromLatin1(fixed));
    }

    /// Texts of these widgets are values (a project's or language's name, an address) or stay
    /// as they are in every language.
    void keep(const QString& widget) { kept_.insert(widget); }
    /// A text the core made, shown as it is: the command line's English.
    void value(const QString& text) { table_.insert(text); }

    void check(const QString& where, const QString& text) {
        const QString plain =
            Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        // The category captions of "Set Communication" are a number before a text of the table.
        static const QRegularExpression numbered(QStringLiteral("^\\d+\\. "));
        QString bare = plain.trimmed();
        bare.remove(numbered);
        if (!has_letter(outside_markers(plain)) || table_.count(bare))
            return;
        found_.push_back(where + ": \"" + plain + "\"");
    }

    void window(QWidget* w) {
        const QString name = w->objectName();
        check(name + " (title)", w->windowTitle());
        QList<QWidget*> all = w->findChildren<QWidget*>();
        all.prepend(w);
        for (QWidget* c : all) {
            // A window of its own (a dialog parented to this one) is looked at on its own.
            if (c->window() != w || kept_.count(c->objectName()))
                continue;
            widget(name + "/" + c->objectName(), c);
        }
    }

    void boxes(const FakePlatform& fake) {
        for (const FakePlatform::Box& b : fake.boxes_shown)
            check(QStringLiteral("message box"), b.text);
        for (const QString& t : fake.dialog_titles)
            check(QStringLiteral("file dialog title"), t);
        for (const QString& f : fake.dialog_filters)
            check(QStringLiteral("file dialog filter"), f);
    }

    const std::vector<QString>& found() const { return found_; }

private:
    void widget(const QString& where, QWidget* c) {
        check(where + " (tooltip)", c->toolTip());
        if (auto* l = qobject_cast<QLabel*>(c))
            check(where, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            check(where, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(c))
            check(where, g->title());
        if (auto* t = qobject_cast<QTabWidget*>(c))
            for (int i = 0; i < t->count(); ++i)
                check(where + " (page)", t->tabText(i));
        if (auto* e = qobject_cast<QLineEdit*>(c))
            check(where + " (placeholder)", e->placeholderText());
        if (auto* s = qobject_cast<QSpinBox*>(c)) {
            check(where, s->prefix());
            check(where, s->suffix());
            check(where, s->specialValueText());
        }
        if (auto* box = qobject_cast<QComboBox*>(c))
            for (int i = 0; i < box->count(); ++i)
                check(where + " (list)", box->itemText(i));
        if (auto* view = qobject_cast<QAbstractItemView*>(c); view && view->model())
            for (int column = 0; column < view->model()->columnCount(); ++column)
                check(where + " (header)", view->model()->headerData(column, Qt::Horizontal).toString());
        for (QAction* a : c->actions())
            check(where + " (menu)", a->text());
    }

    std::set<QString> table_;
    std::set<QString> kept_;
    std::vector<QString> found_;
};

// A loopback port on which nothing listens: the watch's broker, which refuses it at once.
int closed_loopback_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), size);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    close(s);
    return ntohs(a.sin_port);
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Translations : ::testing::Test {
    TempDir dir;
    FakePlatform fake;
    fs::path project;

    void SetUp() override {
        const fs::path languages = dir.path() / "LANGUAGE";
        fs::create_directories(languages);
        std::ofstream(languages / "Pseudo.lng")
            << "/#/ The pseudo-language of the tests: the text table stays English\n";
        fs::copy_file(KT_PSEUDO_QM, languages / "Pseudo.qm");
        project = dir.path() / "PROJECTS" / "Plant";
        fs::create_directories(project / "bin");
        ASSERT_TRUE(write_example_project(project).ok());
        // The example plant with this machine as its broker: no test contacts another address.
        std::string pargen = read_text(project / "ParGen.xml");
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"broker.example.net", "127.0.0.1"},
              {"<MQTT_Server_Port>1883<",
               "<MQTT_Server_Port>" + std::to_string(closed_loopback_port()) + "<"}}) {
            const std::size_t at = pargen.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            pargen.replace(at, from.size(), to);
        }
        std::ofstream(project / "ParGen.xml", std::ios::binary | std::ios::trunc) << pargen;
        Settings settings;
        settings.Cur_Language = "Pseudo";
        settings.Proj_Name = "Plant";
        ASSERT_TRUE(write_settings(dir.path(), settings).ok());
    }
};

// Shows a window of its own, looks at it and closes it again.
void look_at(Inspector& inspector, QWidget* w) {
    w->show();
    QApplication::processEvents();
    inspector.window(w);
    w->hide();
}

// The shown window of type W that `open` opened; it is looked at once `ready` says so (or after
// a few seconds, as it is then) and closed again.
template <class W>
void look_at_opened(Inspector& inspector, const FakePlatform& fake, const std::function<void()>& open,
                    const std::function<bool(W*)>& ready = {}) {
    open();
    W* shown = nullptr;
    const bool found = wait_for([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<W*>(w); candidate && candidate->isVisible())
                shown = candidate;
        return shown != nullptr;
    });
    QStringList boxes;
    for (const FakePlatform::Box& box : fake.boxes_shown)
        boxes << box.text;
    ASSERT_TRUE(found) << typeid(W).name()
                       << " was not shown; boxes: " << boxes.join(QStringLiteral(" | ")).toStdString();
    if (ready)
        wait_for([&] { return ready(shown); });
    inspector.window(shown);
    shown->reject();
}

// Opens a modal window through `open` (which returns when it closes) and looks at the window of
// type W it shows.
template <class W>
void look_at_modal(Inspector& inspector, const std::function<void()>& open) {
    bool seen = false;
    when_shown<W>([&](W* w) {
        inspector.window(w);
        seen = true;
        w->reject();
    });
    open();
    EXPECT_TRUE(seen) << typeid(W).name() << " was not shown";
}

TEST_F(Translations, EveryWindowInThePseudoLanguage) {
    TFVeltranoFirmWare main_window(dir.path(), fake.platform());
    ASSERT_EQ(main_window.windowTranslations().file(), dir.path() / "LANGUAGE" / "Pseudo.qm");
    AppState& state = main_window.state();
    ASSERT_TRUE(state.has_project());
    const TextTable& texts = main_window.texts();
    Inspector inspector(texts);
    // Values: the project's name, the maker's web address, the language's name and its page.
    for (const char* value : {"L_Name_Conf_L2", "L_Tarvex", "L_Sel_Lang", "L_Page_Lang", "L_L1", "L_L2",
                              "L_L3", "L_L4", "L_L5", "L_L6"})
        inspector.keep(QString::fromLatin1(value));

    look_at(inspector, &main_window);
    look_at(inspector, main_window.newProjectWindow());
    look_at(inspector, main_window.openConfWindow());

    RowClipboard clipboard;
    TFSoftOptions options(state, main_window.texts(), fake.platform(), [] {});
    look_at(inspector, &options);
    TFParGen par_gen(state, main_window.texts(), fake.platform());
    ASSERT_TRUE(par_gen.loadDocument());
    look_at(inspector, &par_gen);
    TFTopicTemplate topic_template(main_window.texts(), fake.platform());
    look_at(inspector, &topic_template);
    FillSeriesDialog fill_series(main_window.texts());
    look_at(inspector, &fill_series);
    TFBoot boot(state, main_window.texts(), fake.platform(),
                [](const QString&, const QStringList&, const QString&) { return Status{}; });
    boot.Form_Type = 1;
    look_at(inspector, &boot);

    TFMQTT_Set_Topic topics(state, main_window.texts(), fake.platform(), clipboard);
    topics.setTemplateWindow(&topic_template);
    TFModbus_TCP_Master_Set_Access access(state, main_window.texts(), fake.platform(), clipboard);
    add_table_menus(topics, access);
    for (TableWindow* w : std::initializer_list<TableWindow*>{&topics, &access}) {
        w->show();
        ASSERT_TRUE(w == &topics ? topics.loadDocument() : access.loadDocument());
        // The find bar with its replace line.
        w->findChild<QAction*>(QStringLiteral("Act_Replace"))->trigger();
        inspector.window(w);
        look_at_opened<DataMapWindow>(
            inspector, fake, [w] { w->findChild<QAction*>(QStringLiteral("Act_DataMap"))->trigger(); });
        // The file exchange asks for a file (the fake dialogs' titles are looked at below).
        for (const char* entry : {"Act_ExportCsv", "Act_ImportCsv"})
            if (QAction* a = w->findChild<QAction*>(QString::fromLatin1(entry)))
                a->trigger();
        w->hide();
    }

    // A device from its register list, and the arrays arranged again.
    look_at_modal<AddDeviceDialog>(
        inspector, [&] { topics.findChild<QAction*>(QStringLiteral("Act_AddDevice"))->trigger(); });
    look_at_modal<ArrangeDialog>(
        inspector, [&] { access.findChild<QAction*>(QStringLiteral("Act_Arrange"))->trigger(); });

    // The result windows of the tests, with the fake peers' answers.
    look_at_opened<ProbeDialog>(
        inspector, fake, [&] { access.findChild<QAction*>(QStringLiteral("Act_TestReadAll"))->trigger(); },
        [](ProbeDialog* d) { return !d->running(); });

    // The watch of a broker that is not there: its window with the failure.
    look_at_opened<TFWatch>(
        inspector, fake, [&] { topics.findChild<QAction*>(QStringLiteral("Act_WatchPublish"))->trigger(); },
        [](TFWatch* w) {
            // Ended, or connected after all to whatever took the port meanwhile: past "Connecting".
            return !w->running() || !w->findChild<QLabel*>(QStringLiteral("L_Watch_Status"))
                                         ->text()
                                         .contains(QStringLiteral("Connecting"));
        });

    // The acceptance report and the recovery from bank files, with the dialogs cancelled and an
    // image that cannot be read.
    save_acceptance_report(&main_window, fake.platform(), texts, project, "127.0.0.1");
    // The window of the report's progress, which is cancelled.
    fake.files_to_save = {path_qs(dir.path() / "report.pdf")};
    look_at_modal<ReportProgress>(inspector, [&] {
        save_acceptance_report(&main_window, fake.platform(), texts, project, "127.0.0.1");
    });
    fake.chosen_files = {path_qs(dir.path() / "nowhere" / "bank1.bin")};
    Editors editors;
    // The refusal is the decoder's own text, which the command line prints too.
    inspector.value(QStringLiteral("unreadable"));
    editors.checkImage = [](const fs::path&) -> Status { return Error{"unreadable"}; };
    editors.recoverProject = [](const fs::path&, const fs::path&) -> Result<std::string> {
        return std::string();
    };
    main_window.setEditors(editors);
    main_window.findChild<QAction*>(QStringLiteral("Act_NewFromImage"))->trigger();

    inspector.boxes(fake);
    for (const QString& f : inspector.found())
        ADD_FAILURE() << "left outside the translation: " << f.toStdString();

    // A change of language relabels the windows that live for the whole run, as the options
    // window's choice does.
    main_window.addLanguageWindow([&] {
        par_gen.Set_Lang();
        boot.Set_Lang();
    });
    std::string english = "English";
    Load_Language(main_window.texts(), dir.path() / "LANGUAGE", english);
    main_window.Change_Language();
    QApplication::processEvents();
    const std::pair<QWidget*, const char*> buttons[] = {
        {&par_gen, "Btn_Test_Connection"}, {&boot, "Btn_Report"}, {&topics, "Btn_ReplaceAll"}};
    for (const auto& [window, name] : buttons)
        EXPECT_FALSE(
            outside_markers(window->findChild<QAbstractButton*>(QString::fromLatin1(name))->text()).isEmpty())
            << name;
    EXPECT_EQ(topics.findChild<QAction*>(QStringLiteral("Act_DataMap"))->text(),
              QStringLiteral("Data map..."));
    EXPECT_EQ(access.findChild<QAction*>(QStringLiteral("Act_Copy"))->text(), QStringLiteral("Copy"));
    EXPECT_EQ(access.findChild<QLabel*>(QStringLiteral("L_Find"))->text(), QStringLiteral("Find:"));
    EXPECT_EQ(fill_series.windowTitle(), QStringLiteral("Fill Series"));
    EXPECT_EQ(main_window.findChild<QAction*>(QStringLiteral("Act_NewFromExample"))->text(),
              QStringLiteral("New Configuration from the Example Plant..."));
}

} // namespace
} // namespace kt

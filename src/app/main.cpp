/*
 * Starts the configurator: it answers --version and --help on standard output without opening a
 * display, and otherwise builds the Qt application, chooses the data folders and creates the main
 * window with every editor window as its child. The other windows reach each other only through
 * callbacks set on them here: relabelling after a language change, the version check, starting
 * programs, the watch and acceptance report after a hand-off, and an Editors bundle through which
 * the main window opens editors and checks, compiles, decodes and recovers projects. Nothing runs
 * until the event loop starts at the end, and its exit code is the program's.
 */
#include "app/table_menus.h"
#include "image/image.h"
#include "image/recovery.h"
#include "params/pargen_net.h"
#include "params/pargen_window.h"
#include "project/project_check.h"
#include "report/report_window.h"
#include "shell/data_folder.h"
#include "shell/main_window.h"
#include "shell/product.h"
#include "shell/qt_platform.h"
#include "shell/soft_options_window.h"
#include "shell/stop_signals.h"
#include "tables/access_window.h"
#include "tables/template_window.h"
#include "tables/topic_window.h"
#include "update/boot_window.h"
#include "watch/watch_actions.h"
#include "watch/watch_window.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <cstring>
#include <iostream>

namespace {

// Printed for --help or -h before any Qt object exists.
constexpr const char* Help_Text =
    "Usage: Veltrano_MQTT [--version | --help]\n\n"
    "The configurator of the KT40551 gateway (Modbus TCP Master / MQTT - Converter).\n\n"
    "It keeps its settings (Veltrano.xml) and its folders LANGUAGE, MASTER and PROJECTS beside\n"
    "itself when it may write there. An installed configurator keeps them in\n"
    "$XDG_DATA_HOME/kt40551 (~/.local/share/kt40551), which starts with copies of the language\n"
    "files it comes with (/usr/share/kt40551/LANGUAGE) and an empty MASTER folder; the About\n"
    "window names the folder in use.\n";

// The two options a desktop program answers without a display. Gives the exit code when one
// was given.
std::optional<int> answer_option(int argc, char** argv) {
    // Arguments are scanned from the first after the program name, and the first of the recognised
    // options wins because each returns at once. For example, "--help --version" prints only the
    // help, and any unknown arguments are left to QApplication.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "Veltrano_MQTT " << kt::SW_Version << "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << Help_Text;
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

// The configurator: builds every window once, the main window first (its start-up prepares
// the texts and shared values that the other windows read), then runs until it closes.
int main(int argc, char** argv) {
    // Answered before QApplication is built, so both options work without a display.
    if (const std::optional<int> answered = answer_option(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano_MQTT"));
    // The desktop entry of an installed configurator names its window and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tarvex.kt40551"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kt40551")));

    kt::QtPlatform desktop;
    // encodeName gives the folder in the local file name encoding, so a path with non-ASCII
    // characters still names the same folder.
    const std::filesystem::path program_folder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    // If no usable folder can be chosen, an error box with no parent is shown and the program
    // exits with 1 before any window is built.
    const kt::Result<kt::ProgramFolders> folders = kt::choose_folders(kt::folder_facts(program_folder));
    if (!folders) {
        desktop.platform().boxes.error(nullptr, QString::fromStdString(folders.error().message));
        return 1;
    }
    // A session that ends or a terminal that closes stops the program as its close button does.
    kt::StopSignals stop_signals;
    // The table editors share one row clipboard for the whole run.
    kt::RowClipboard row_clipboard;
    // The main window lives on the stack for the whole run. The windows created below with new
    // take it as their Qt parent and are deleted with it, so none is deleted here.
    kt::TFVeltranoFirmWare main_window(*folders, desktop.platform());
    // Passing main_window as the context makes the connection end when the main window is
    // destroyed. Exiting with 0 makes app.exec() return 0.
    QObject::connect(&stop_signals, &kt::StopSignals::stopRequested, &main_window, [&main_window] {
        main_window.close();
        QCoreApplication::exit(0);
    });

    auto* par_gen =
        new kt::TFParGen(main_window.state(), main_window.texts(), desktop.platform(), &main_window);
    auto* soft_options = new kt::TFSoftOptions(
        main_window.state(), main_window.texts(), desktop.platform(),
        [&main_window] { main_window.Change_Language(); }, &main_window);
    // The main window checks versions through the options window without depending on its type.
    main_window.setVersionChecker([soft_options] { return soft_options->Check_Version(); });
    auto* mqtt_set_topic = new kt::TFMQTT_Set_Topic(main_window.state(), main_window.texts(),
                                                    desktop.platform(), row_clipboard, &main_window);
    // The update window starts programs only through the main window's Start_Program.
    auto* boot = new kt::TFBoot(
        main_window.state(), main_window.texts(), desktop.platform(),
        [&main_window](const QString& program, const QStringList& arguments, const QString& folder) {
            return main_window.Start_Program(program, arguments, false, folder);
        },
        &main_window);
    // After the hand-off the gateway can be watched on its broker.
    boot->setAfterHandOff([boot, &main_window, &desktop] {
        // Path_Conf is read when the hand-off finishes, so the project open at that moment is
        // used, not the one open at start-up.
        kt::offer_watch(boot, main_window.state().Path_Conf, desktop.platform());
    });
    // After a hand-off the update window offers the acceptance report of the project.
    boot->setAcceptanceReport([&main_window, &desktop](QWidget* parent, const std::string& device) {
        kt::save_acceptance_report(parent, desktop.platform(), main_window.texts(),
                                   main_window.state().Path_Conf, device);
    });
    // The watch window offers the acceptance report of the project with the watch as it stands.
    kt::TFWatch::setAcceptanceReport([&main_window, &desktop](QWidget* parent,
                                                              const std::filesystem::path& project,
                                                              const kt::WatchSummary& summary) {
        // Unlike the update window's report, no device is given; the project comes from the watch
        // window instead of Path_Conf.
        kt::save_acceptance_report(parent, desktop.platform(), main_window.texts(), project, {}, summary);
    });
    auto* topic_template = new kt::TFTopicTemplate(main_window.texts(), desktop.platform(), &main_window);
    mqtt_set_topic->setTemplateWindow(topic_template);
    auto* modbus_set_access = new kt::TFModbus_TCP_Master_Set_Access(
        main_window.state(), main_window.texts(), desktop.platform(), row_clipboard, &main_window);
    // Both table editors must exist before their menus are added.
    kt::add_table_menus(*mqtt_set_topic, *modbus_set_access);
    // Relabelling order after a language change: options window, update window, then these.
    main_window.addLanguageWindow([soft_options] { soft_options->Set_Lang(); });
    main_window.addLanguageWindow([boot] { boot->Set_Lang(); });
    main_window.addLanguageWindow([par_gen] { par_gen->Set_Lang(); });
    main_window.addLanguageWindow([mqtt_set_topic] { mqtt_set_topic->Set_Lang(); });
    main_window.addLanguageWindow([modbus_set_access] { modbus_set_access->Set_Lang(); });
    main_window.addLanguageWindow([topic_template] { topic_template->Set_Lang(); });

    // The bundle is moved into the main window at setEditors, so every callback must be set before
    // that line.
    kt::Editors editors;
    editors.softOptions = [soft_options] { return soft_options->exec() == QDialog::Accepted; };
    editors.parGen = [par_gen] {
        // An editor opens only when its document loads; otherwise nothing is shown.
        if (par_gen->loadDocument())
            par_gen->exec();
    };
    editors.mqttSetTopic = [mqtt_set_topic] {
        if (mqtt_set_topic->loadDocument())
            mqtt_set_topic->exec();
    };
    editors.modbusSetAccess = [modbus_set_access] {
        if (modbus_set_access->loadDocument())
            modbus_set_access->exec();
    };
    // If the check cannot run at all, its error message fills both parts of the verdict. Otherwise
    // the first part is the first failure and the second is the reason a compile would be refused.
    editors.checkProject = [&main_window](const std::filesystem::path& project) -> kt::ProjectVerdict {
        const kt::Result<kt::ProjectCheck> check = kt::check_project(project, main_window.texts());
        if (!check)
            return {check.error().message, check.error().message};
        return {kt::first_failure(*check), kt::compile_refusal(*check, project)};
    };
    editors.certificateWarnings = [&main_window](const std::filesystem::path& project) {
        const kt::DocumentFindings found =
            kt::check_certificate_files(project, main_window.texts(), kt::Findings::All);
        // A failed certificate check becomes a single warning holding its error message.
        return found ? *found : std::vector<std::string>{found.error().message};
    };
    editors.updateDevice = [boot] {
        // Form_Type is set to 1 on every call before the dialog runs.
        boot->Form_Type = 1;
        boot->exec();
    };
    editors.compileProject = [](const std::filesystem::path& project) -> kt::Status {
        // The banks are written only when the compile succeeds; a compile error is returned with
        // nothing written.
        kt::Result<kt::Image> image = kt::Compile_Image(project);
        if (!image)
            return image.error();
        return kt::Write_Banks(*image, project);
    };
    editors.checkImage = [](const std::filesystem::path& banks) -> kt::Status {
        kt::Banks read;
        // Only the success of the decode is reported, and the banks read into read are dropped.
        const kt::Result<kt::DecodedImage> decoded = kt::decode_bank_folder(banks, read);
        return decoded ? kt::Status::success() : kt::Status(decoded.error());
    };
    editors.recoverProject = [](const std::filesystem::path& banks,
                                const std::filesystem::path& project) -> kt::Result<std::string> {
        kt::Banks read;
        const kt::Result<kt::DecodedImage> decoded = kt::decode_bank_folder(banks, read);
        if (!decoded)
            return decoded.error();
        // Recovery needs both the decoded image and the raw banks it was decoded from, so decoding
        // and writing share read.
        if (kt::Status s = kt::write_recovered_project(*decoded, read, project); !s)
            return s.error();
        // On success the text returned lists what the decoded image could not keep.
        return kt::not_kept_lines(decoded->not_kept);
    };
    main_window.setEditors(std::move(editors));

    main_window.show();
    // Runs until the last window closes or a stop signal exits the loop with 0.
    return app.exec();
}

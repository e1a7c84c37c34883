#include "image/image.h"
#include "image/project_check.h"
#include "params/pargen_window.h"
#include "shell/main_window.h"
#include "shell/qt_platform.h"
#include "shell/soft_options_window.h"
#include "tables/access_window.h"
#include "tables/template_window.h"
#include "tables/topic_window.h"
#include "update/boot_window.h"

#include <QApplication>
#include <QFile>

// The configurator: builds every window once, the main window first (its start-up prepares
// the texts and shared values that the other windows read), then runs until it closes.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano_MQTT"));

    kt::QtPlatform desktop;
    // The table editors share one row clipboard for the whole run.
    kt::RowClipboard row_clipboard;
    const std::filesystem::path program_folder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    kt::TFVeltranoFirmWare main_window(program_folder, desktop.platform());

    auto* par_gen =
        new kt::TFParGen(main_window.state(), main_window.texts(), desktop.platform(), &main_window);
    auto* soft_options = new kt::TFSoftOptions(
        main_window.state(), main_window.texts(), desktop.platform(),
        [&main_window] { main_window.Change_Language(); }, &main_window);
    main_window.setVersionChecker([soft_options] { return soft_options->Check_Version(); });
    auto* mqtt_set_topic = new kt::TFMQTT_Set_Topic(main_window.state(), main_window.texts(),
                                                    desktop.platform(), row_clipboard, &main_window);
    auto* boot = new kt::TFBoot(
        main_window.state(), main_window.texts(), desktop.platform(),
        [&main_window](const QString& program, const QStringList& arguments, const QString& folder) {
            return main_window.Start_Program(program, arguments, false, folder);
        },
        &main_window);
    auto* topic_template = new kt::TFTopicTemplate(main_window.texts(), desktop.platform(), &main_window);
    mqtt_set_topic->setTemplateWindow(topic_template);
    auto* modbus_set_access = new kt::TFModbus_TCP_Master_Set_Access(
        main_window.state(), main_window.texts(), desktop.platform(), row_clipboard, &main_window);
    // Relabelling order after a language change: options window, update window, then these.
    main_window.addLanguageWindow([soft_options] { soft_options->Set_Lang(); });
    main_window.addLanguageWindow([boot] { boot->Set_Lang(); });
    main_window.addLanguageWindow([par_gen] { par_gen->Set_Lang(); });
    main_window.addLanguageWindow([mqtt_set_topic] { mqtt_set_topic->Set_Lang(); });
    main_window.addLanguageWindow([modbus_set_access] { modbus_set_access->Set_Lang(); });
    main_window.addLanguageWindow([topic_template] { topic_template->Set_Lang(); });

    kt::Editors editors;
    editors.softOptions = [soft_options] { return soft_options->exec() == QDialog::Accepted; };
    editors.parGen = [par_gen] {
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
    editors.checkProject =
        [&main_window](const std::filesystem::path& project) -> std::optional<std::string> {
        const kt::Result<kt::ProjectCheck> check = kt::check_project(project, main_window.texts());
        return check ? kt::first_failure(*check) : check.error().message;
    };
    editors.updateDevice = [boot] {
        boot->Form_Type = 1;
        boot->exec();
    };
    editors.compileProject = [](const std::filesystem::path& project) -> kt::Status {
        kt::Result<kt::Image> image = kt::Compile_Image(project);
        if (!image)
            return image.error();
        return kt::Write_Banks(*image, project);
    };
    main_window.setEditors(std::move(editors));

    main_window.show();
    return app.exec();
}

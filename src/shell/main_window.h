#pragma once

#include "common/result.h"
#include "shell/app_state.h"
#include "shell/data_folder.h"
#include "shell/platform.h"
#include "shell/text_table.h"
#include "shell/window_translations.h"

#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace kt {

class ClickLabel;
class TFAbout;
class TFNew_Project;
class TFOpenConf;

/// What the check before a compile found.
struct ProjectVerdict {
    std::optional<std::string> failure; ///< the first failure of the check; nothing when it passes
    /// Why the compile itself refuses the project, so that no answer could compile it; nothing
    /// when it compiles.
    std::optional<std::string> refusal = {};
};

/// The windows of other subsystems that the main window opens. The composition root sets
/// them once those windows exist; a hook that is not set does nothing.
struct Editors {
    std::function<void()> parGen;          ///< "Set Communication"
    std::function<void()> mqttSetTopic;    ///< "MQTT Set Topic"
    std::function<void()> modbusSetAccess; ///< "Modbus Set Access"
    /// Checks the documents of a project folder as their editors do on OK: the first failure,
    /// and whether the compile itself refuses the project.
    std::function<ProjectVerdict(const std::filesystem::path&)> checkProject;
    /// The findings of the pre-flight of the project's TLS files; shown before a compile as a
    /// warning that never stops it.
    std::function<std::vector<std::string>(const std::filesystem::path&)> certificateWarnings;
    /// Builds the configuration image of a project folder and writes its bank files.
    std::function<Status(const std::filesystem::path&)> compileProject;
    std::function<void()> updateDevice; ///< the update window in network mode
    std::function<bool()> softOptions;  ///< the options window; true when it closed with OK
    /// Reads the configuration image in a folder of bank files (bank1.bin, bank2.bin); gives
    /// the reason when no project can be recovered from it.
    std::function<Status(const std::filesystem::path& banks)> checkImage;
    /// Writes the project recovered from the image in a folder of bank files into a new
    /// project folder; gives what the image does not keep, one line per item.
    std::function<Result<std::string>(const std::filesystem::path& banks,
                                      const std::filesystem::path& project)>
        recoverProject;
};

/// Asks the maker's web server whether a newer version exists; true when one does.
using VersionChecker = std::function<bool()>;

/// The main window: product identity, the active project, the configuration steps as
/// buttons, the shared values and the settings document.
class TFVeltranoFirmWare : public QWidget {
    Q_OBJECT

public:
    /// Runs the start-up: folders, settings, update timer, language, last project. A file that
    /// comes with the program and could not be copied into its data folder is reported.
    TFVeltranoFirmWare(const ProgramFolders& folders, Platform platform, QWidget* parent = nullptr);
    /// The start-up of a program that keeps its files beside itself in `program_folder`.
    TFVeltranoFirmWare(const std::filesystem::path& program_folder, Platform platform,
                       QWidget* parent = nullptr);

    AppState& state() { return state_; }
    TextTable& texts() { return texts_; }
    /// The translation of the windows' own texts, which follows the text table's language.
    const WindowTranslations& windowTranslations() const { return translations_; }
    Platform platform() const { return platform_; }

    void setEditors(Editors editors) { editors_ = std::move(editors); }
    void setVersionChecker(VersionChecker checker) { check_version_ = std::move(checker); }
    /// Adds the Set_Lang of a window that Change_Language relabels, in the order of the calls.
    void addLanguageWindow(std::function<void()> set_lang) {
        language_windows_.push_back(std::move(set_lang));
    }

    void Set_Lang();
    void Set_Files();
    /// Relabels every window from the (reloaded) text table, after loading the translation of
    /// the windows' own texts for the table's language.
    void Change_Language();
    /// Writes "Veltrano.xml" into the data folder from the shared values.
    Status Save_Setting();
    /// Enables the update timer when the internet connection and the check are both allowed.
    void Apply_Update_Timer();
    /// Starts a program directly, in `folder` when one is given, and waits for it up to 150 s
    /// without taking input; fails with the reason when it could not be started.
    Status Start_Program(const QString& NomeSW, const QStringList& Parameter, bool tipo,
                         const QString& folder = {});

    void Create_New_Project();
    /// "New Configuration from Bank Files...", the context entry of the New button: a new
    /// project holding what the chosen image was compiled from.
    void Create_Project_From_Image();
    /// "New Configuration from the Example Plant...", the New button's other context entry: a
    /// new project, named as a new configuration is, holding the example plant's documents.
    void Create_Project_From_Example();
    void Open_Project();
    void Update_Device();

    TFNew_Project* newProjectWindow() const { return new_project_; }
    TFOpenConf* openConfWindow() const { return open_conf_; }
    TFAbout* aboutWindow() const { return about_; }

    /// How long Start_Program waits at most.
    static constexpr std::chrono::milliseconds Program_Wait_Limit{150000};

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const ProgramFolders& folders);
    void createControls();
    void Btn_Click(QAbstractButton* sender);
    void Timer_UpdateTimer();
    void LL_UpdateLinkClick(const QString& target);
    void L_TarvexClick();
    void showProjectLines();
    void retranslate();
    void reportSaveFailure(const Status& saved);
    /// Runs `action` when a project is active; otherwise shows text 18.
    void withProject(const std::function<void()>& action);
    QString text(int index) const;

    AppState state_;
    TextTable texts_;
    WindowTranslations translations_;
    Platform platform_;
    Editors editors_;
    VersionChecker check_version_;
    std::vector<std::function<void()>> language_windows_;
    bool centred_ = false;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* LL_Update = nullptr;
    QPushButton* Btn_Info = nullptr;
    QPushButton* Btn_Opz = nullptr;
    QPushButton* Btn_Close = nullptr;
    QLabel* L_Begin = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
    std::vector<QLabel*> L_Step; ///< L_Step_1 ... L_Step_8
    struct TextButton {
        QPushButton* button;
        int caption; ///< text index of the caption; -1 for an icon button
        int hint;    ///< text index of the hint
    };
    std::vector<TextButton> buttons_;
    QPushButton* Btn_New = nullptr;
    QAction* Act_NewFromImage = nullptr;   ///< "New Configuration from Bank Files..."
    QAction* Act_NewFromExample = nullptr; ///< "New Configuration from the Example Plant..."
    QPushButton* Btn_Open = nullptr;
    QPushButton* Btn_Prm_Gen = nullptr;
    QPushButton* Btn_MQTT_Set_Topic = nullptr;
    QPushButton* Btn_Modbus_Set_Access = nullptr;
    QPushButton* Btn_CreateBin = nullptr;
    ClickLabel* L_Tarvex = nullptr;
    QFrame* Shape1 = nullptr;
    QTimer* Timer_Update = nullptr;

    TFNew_Project* new_project_ = nullptr;
    TFOpenConf* open_conf_ = nullptr;
    TFAbout* about_ = nullptr;
};

} // namespace kt

/*
 * The configurator's main window. FormCreate builds the controls, prepares the shared state from
 * the chosen folders, loads the texts and creates the new-project, open and about windows, and
 * Set_Lang then fills in every text. Each button goes through Btn_Click; the editor steps run
 * through editors_ callbacks, and only while a project is active. A timer checks for a newer
 * version at intervals. The settings are written after the options callback accepts and at every
 * close.
 */
#include "shell/main_window.h"

#include "shell/about_window.h"
#include "shell/button_keys.h"
#include "shell/click_label.h"
#include "shell/example_project.h"
#include "shell/new_project_window.h"
#include "shell/open_conf_window.h"
#include "shell/product.h"
#include "shell/projects.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/window_style.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace kt {

namespace {

// The window is fixed at 694 by 440 pixels. The height is the compile button's top, 288, plus 152,
// which leaves room for the rule drawn at 339.
constexpr int Client_Width = 694;
constexpr int CreateBin_Top = 288;
constexpr int Client_Height = CreateBin_Top + 152;
constexpr int Step_Button_Width = 170;
constexpr int Step_Button_Height = 36;
constexpr int Icon_Button_Size = 50;

// Hand-made labels are sized to their text so that a longer translation is not cut off.
QLabel* label_at(QWidget* parent, const QString& name, int left, int top) {
    // The label gets no size here; set_label_text sizes it once its text is known.
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->move(left, top);
    return l;
}

void set_label_text(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

} // namespace

TFVeltranoFirmWare::TFVeltranoFirmWare(const ProgramFolders& folders, Platform platform, QWidget* parent)
    : QWidget(parent), platform_(platform) {
    FormCreate(folders);
}

TFVeltranoFirmWare::TFVeltranoFirmWare(const std::filesystem::path& program_folder, Platform platform,
                                       QWidget* parent)
    : TFVeltranoFirmWare(ProgramFolders{program_folder, program_folder, {}}, platform, parent) {}

QString TFVeltranoFirmWare::text(int index) const {
    return QString::fromStdString(texts_.text(index));
}

void TFVeltranoFirmWare::FormCreate(const ProgramFolders& folders) {
    setObjectName(QStringLiteral("TFVeltranoFirmWare"));
    // The controls come first, because Apply_Update_Timer needs Timer_Update and the label texts
    // set below need the labels.
    createControls();
    if (const Status prepared = prepare_start(state_, folders); !prepared)
        platform_.boxes.warning(this, QString::fromStdString(prepared.error().message));
    Apply_Update_Timer();
    setWindowTitle(QString::fromUtf8(SW_Caption));
    set_label_text(L_SW_Code, QString::fromUtf8(SW_Code));
    set_label_text(L_SW_Desc, QString::fromUtf8(SW_Desc));
    // Both text sources are loaded before the child windows are made, because those windows are
    // given texts_ and Set_Lang below reads it.
    Load_Language(texts_, state_.Path_Language, state_.Cur_Language);
    translations_.load(state_.Path_Language, state_.Cur_Language);
    restore_project(state_);

    // The child windows are given state_; after one of them is accepted, this window reads the
    // project from that state.
    new_project_ = new TFNew_Project(state_, texts_, platform_, this);
    open_conf_ = new TFOpenConf(state_, texts_, this);
    about_ = new TFAbout(state_, platform_, this);
    press_buttons_on_enter(this);

    Set_Lang();
    Set_Files();
}

void TFVeltranoFirmWare::createControls() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    apply_window_style(this);
    // The window has a fixed size because every control below is placed by hand at pixel
    // coordinates in this client area.
    setFixedSize(Client_Width, Client_Height);

    L_SW_Code = label_at(this, QStringLiteral("L_SW_Code"), 16, 8);
    QFont code_font = font();
    code_font.setPixelSize(32);
    L_SW_Code->setFont(code_font);
    L_SW_Code->setStyleSheet(QStringLiteral("color: grey;"));
    L_SW_Desc = label_at(this, QStringLiteral("L_SW_Desc"), 16, 42);
    QFont bold = font();
    bold.setBold(true);
    L_SW_Desc->setFont(bold);
    L_SW_Desc->setStyleSheet(QStringLiteral("color: grey;"));

    // The update link starts hidden; Timer_UpdateTimer shows it when a newer version is reported.
    LL_Update = label_at(this, QStringLiteral("LL_Update"), 208, 19);
    LL_Update->setTextFormat(Qt::RichText);
    // Qt does not open the link itself; it is passed to LL_UpdateLinkClick, which opens it through
    // the platform's URL service.
    LL_Update->setOpenExternalLinks(false);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this, &TFVeltranoFirmWare::LL_UpdateLinkClick);

    L_Begin = label_at(this, QStringLiteral("L_Begin"), 16, 84);
    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setFrameShape(QFrame::Box);
    Shape2->setGeometry(80, 70, 348, 36);
    L_Name_Conf = label_at(this, QStringLiteral("L_Name_Conf"), 87, 75);
    L_Name_Conf_L2 = label_at(this, QStringLiteral("L_Name_Conf_L2"), 87, 88);

    // Steps 6 to 8 belong to other converter families and stay hidden.
    for (int i = 0; i < 8; ++i) {
        // The step rows are 44 pixels apart, starting at 128, so step 5 (i = 4) sits at 304, the
        // height that L_Tarvex takes.
        QLabel* l = label_at(this, QStringLiteral("L_Step_%1").arg(i + 1), 16, 128 + 44 * i);
        l->setVisible(i < 5);
        L_Step.push_back(l);
    }

    // caption and hint are indices into the text table. A caption of -1 marks an icon button,
    // which shows only its standard icon and a tooltip.
    struct ButtonPlace {
        QPushButton** slot;
        const char* name;
        int left, top;
        int caption, hint;
        QStyle::StandardPixmap icon;
    };
    const ButtonPlace places[] = {
        {&Btn_Info, "Btn_Info", 516, 8, -1, 12, QStyle::SP_MessageBoxInformation},
        {&Btn_Opz, "Btn_Opz", 574, 8, -1, 13, QStyle::SP_FileDialogDetailedView},
        {&Btn_Close, "Btn_Close", 632, 8, -1, 14, QStyle::SP_DialogCloseButton},
        {&Btn_New, "Btn_New", 80, 112, 15, 22, {}},
        {&Btn_Open, "Btn_Open", 258, 112, 16, 23, {}},
        {&Btn_Prm_Gen, "Btn_Prm_Gen", 80, 156, 20, 24, {}},
        {&Btn_MQTT_Set_Topic, "Btn_MQTT_Set_Topic", 80, 200, 21, 25, {}},
        {&Btn_Modbus_Set_Access, "Btn_Modbus_Set_Access", 80, 244, 29, 30, {}},
        {&Btn_CreateBin, "Btn_CreateBin", 80, CreateBin_Top, 17, 26, {}},
    };
    for (const ButtonPlace& s : places) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setAutoDefault(false);
        if (s.caption < 0) {
            b->setGeometry(s.left, s.top, Icon_Button_Size, Icon_Button_Size);
            b->setIcon(style()->standardIcon(s.icon));
            b->setIconSize(QSize(32, 32));
        } else {
            b->setGeometry(s.left, s.top, Step_Button_Width, Step_Button_Height);
        }
        *s.slot = b;
        // buttons_ keeps each button with its text indices so that Set_Lang can set them again
        // after a language change.
        buttons_.push_back({b, s.caption, s.hint});
        // The lambda passes the button itself, and Btn_Click picks the action by comparing it with
        // the stored pointers.
        connect(b, &QPushButton::clicked, this, [this, b] { Btn_Click(b); });
    }

    // A new project may also come from the bank files of an image; the entry sits in the New
    // button's context menu, so that the window keeps its layout.
    Act_NewFromImage = new QAction(Btn_New);
    auto* from_image = Act_NewFromImage;
    from_image->setObjectName(QStringLiteral("Act_NewFromImage"));
    Btn_New->addAction(from_image);
    // With this policy a right click on the New button shows its actions as a menu; the example
    // entry added below appears there too.
    Btn_New->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(from_image, &QAction::triggered, this, &TFVeltranoFirmWare::Create_Project_From_Image);
    // A newcomer's first project: the example plant under a name of the user's choice.
    Act_NewFromExample = new QAction(Btn_New);
    auto* from_example = Act_NewFromExample;
    from_example->setObjectName(QStringLiteral("Act_NewFromExample"));
    Btn_New->addAction(from_example);
    connect(from_example, &QAction::triggered, this, &TFVeltranoFirmWare::Create_Project_From_Example);

    L_Tarvex = new ClickLabel(this);
    L_Tarvex->setObjectName(QStringLiteral("L_Tarvex"));
    L_Tarvex->move(565, L_Step[4]->y());
    L_Tarvex->setCursor(Qt::PointingHandCursor);
    connect(L_Tarvex, &ClickLabel::clicked, this, &TFVeltranoFirmWare::L_TarvexClick);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::HLine);
    Shape1->setGeometry(10, CreateBin_Top + 51, 674, 1);

    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    // The first check comes after the first interval; Timer_UpdateTimer then switches the timer to
    // the regular interval.
    Timer_Update->setInterval(Update_First_Interval_Ms);
    connect(Timer_Update, &QTimer::timeout, this, &TFVeltranoFirmWare::Timer_UpdateTimer);
}

void TFVeltranoFirmWare::Set_Lang() {
    // Text 0 is the heading, and texts 1 to 8 are the step labels in order, hidden ones included.
    set_label_text(L_Begin, text(0));
    for (std::size_t i = 0; i < L_Step.size(); ++i)
        set_label_text(L_Step[i], text(static_cast<int>(i) + 1));
    for (const TextButton& b : buttons_) {
        if (b.caption >= 0)
            b.button->setText(text(b.caption));
        b.button->setToolTip(text(b.hint));
    }
    set_label_text(L_Tarvex, web_address_text(state_.Maker_Server));
    // The project lines and the menu entries also depend on the language, so they are refreshed
    // last.
    showProjectLines();
    retranslate();
}

// The texts beyond the text table come from the translation of the windows' own texts.
void TFVeltranoFirmWare::retranslate() {
    Act_NewFromImage->setText(tr("New Configuration from Bank Files..."));
    Act_NewFromExample->setText(tr("New Configuration from the Example Plant..."));
}

void TFVeltranoFirmWare::changeEvent(QEvent* event) {
    // Qt sends LanguageChange when the application's translators change, so the tr texts follow
    // without a call to Set_Lang.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The lines follow the remembered name alone, so a project whose folder has gone still shows.
void TFVeltranoFirmWare::showProjectLines() {
    if (!state_.Proj_Name.empty()) {
        // Text 11 heads a named project; without a name, texts 9 and 10 fill both lines.
        set_label_text(L_Name_Conf, text(11));
        set_label_text(L_Name_Conf_L2, QString::fromStdString(state_.Proj_Name));
    } else {
        set_label_text(L_Name_Conf, text(9));
        set_label_text(L_Name_Conf_L2, text(10));
    }
}

void TFVeltranoFirmWare::Set_Files() {
    state_.Set_Files();
}

void TFVeltranoFirmWare::Change_Language() {
    // The translation follows the text table's current language. Then this window, both dialogs
    // and every registered language callback reload their texts.
    translations_.load(state_.Path_Language, texts_.language());
    Set_Lang();
    new_project_->Set_Lang();
    open_conf_->Set_Lang();
    for (const auto& set_lang : language_windows_)
        set_lang();
}

Status TFVeltranoFirmWare::Save_Setting() {
    return write_settings(state_.Path_Data, settings_of(state_));
}

void TFVeltranoFirmWare::reportSaveFailure(const Status& saved) {
    if (!saved)
        platform_.boxes.error(this, tr("The settings could not be saved. %1").arg(qs(saved.error().message)));
}

void TFVeltranoFirmWare::Apply_Update_Timer() {
    // Enabling a running timer must not restart its interval.
    if (!update_check_enabled(state_))
        Timer_Update->stop();
    else if (!Timer_Update->isActive())
        Timer_Update->start();
}

Status TFVeltranoFirmWare::Start_Program(const QString& NomeSW, const QStringList& Parameter, bool tipo,
                                         const QString& folder) {
    return platform_.programs.run(NomeSW, Parameter, folder, tipo, Program_Wait_Limit);
}

void TFVeltranoFirmWare::withProject(const std::function<void()>& action) {
    // Every project step passes through here. Without an active project the user sees text 18 and
    // nothing runs, and an empty callback does nothing either.
    if (!state_.has_project()) {
        platform_.boxes.error(this, text(18));
        return;
    }
    if (action)
        action();
}

void TFVeltranoFirmWare::Btn_Click(QAbstractButton* sender) {
    if (sender == Btn_New) {
        Create_New_Project();
    } else if (sender == Btn_Open) {
        Open_Project();
    } else if (sender == Btn_Close) {
        close();
    } else if (sender == Btn_Info) {
        about_->exec();
    } else if (sender == Btn_Opz) {
        // The options are saved and the timer reapplied only when the options callback exists and
        // returns true, since the update check may have been switched on or off.
        if (editors_.softOptions && editors_.softOptions()) {
            reportSaveFailure(Save_Setting());
            Apply_Update_Timer();
        }
    } else if (sender == Btn_Prm_Gen) {
        withProject(editors_.parGen);
    } else if (sender == Btn_MQTT_Set_Topic) {
        withProject(editors_.mqttSetTopic);
    } else if (sender == Btn_Modbus_Set_Access) {
        withProject(editors_.modbusSetAccess);
    } else if (sender == Btn_CreateBin) {
        // The compile step is wrapped as well, so compiling without a project is refused in the
        // same way.
        withProject([this] { Update_Device(); });
    }
}

void TFVeltranoFirmWare::Create_New_Project() {
    // Only an accepted dialog changes the project lines; a cancel leaves them as they are.
    if (new_project_->exec() == QDialog::Accepted)
        showProjectLines();
}

void TFVeltranoFirmWare::Create_Project_From_Image() {
    // Both callbacks are needed; without either of them the menu entry does nothing.
    if (!editors_.checkImage || !editors_.recoverProject)
        return;
    const QString chosen = platform_.files.openFile(
        this, tr("Choose the bank1.bin of the image to make a configuration from"),
        path_qs(state_.Path_Projects), tr("Bank files (bank1.bin bank2.bin);;All files (*)"));
    if (chosen.isEmpty())
        return;
    // The bank files are taken from the folder of the chosen file, so choosing bank2.bin gives the
    // same folder.
    const std::filesystem::path banks = to_path(chosen).parent_path();
    // Nothing is created for an image that cannot be read back.
    if (const Status readable = editors_.checkImage(banks); !readable) {
        platform_.boxes.error(this, QString::fromStdString(readable.error().message));
        return;
    }
    if (new_project_->exec() != QDialog::Accepted)
        return;
    showProjectLines();
    // The project lines were updated above because the dialog has made the project; a failed
    // recovery leaves that project empty, as the message says.
    const Result<std::string> note = editors_.recoverProject(banks, state_.Path_Conf);
    const QString name = QString::fromStdString(state_.Proj_Name);
    if (!note) {
        platform_.boxes.error(this, tr("%1\n\nThe configuration \"%2\" stays empty.")
                                        .arg(QString::fromStdString(note.error().message), name));
        return;
    }
    // On success, the note lists what the image did not hold and was therefore set as for a new
    // project, and it is shown as a warning.
    platform_.boxes.warning(
        this, tr("The configuration \"%1\" was made from the image in %2; it compiles to the same bank "
                 "files.\n\nNot in the image, so set as for a new configuration:\n%3")
                  .arg(name, path_qs(banks), QString::fromStdString(*note)));
}

void TFVeltranoFirmWare::Create_Project_From_Example() {
    // The new-project window asks the name, with its rules and refusals, and makes the folder.
    if (new_project_->exec() != QDialog::Accepted)
        return;
    showProjectLines();
    // Path_Conf is the folder the dialog has just made; a failed write leaves it without
    // documents, because write_example_project writes all of them or none.
    if (const Status written = write_example_project(state_.Path_Conf); !written)
        platform_.boxes.error(this, tr("%1\n\nThe configuration \"%2\" stays empty.")
                                        .arg(QString::fromStdString(written.error().message),
                                             QString::fromStdString(state_.Proj_Name)));
}

void TFVeltranoFirmWare::Open_Project() {
    if (open_conf_->exec() != QDialog::Accepted)
        return;
    // A dialog that returns no chosen name passes an empty name on.
    activate_project(state_, open_conf_->Name_Conf().value_or(std::string()));
    showProjectLines();
}

void TFVeltranoFirmWare::Update_Device() {
    // Without a compile callback the step does nothing, not even the checks.
    if (!editors_.compileProject)
        return;
    // A project that fails a check is compiled only when the user says so, and only when the
    // compile can take it at all.
    ProjectVerdict verdict;
    // A failing Status from within_memory is shown and ends the step before anything is compiled.
    if (const Status checked = within_memory("check the project",
                                             [&] {
                                                 if (editors_.checkProject)
                                                     verdict = editors_.checkProject(state_.Path_Conf);
                                                 return Status::success();
                                             });
        !checked) {
        platform_.boxes.error(this, QString::fromStdString(checked.error().message));
        return;
    }
    // The order matters: a refusal stops the step at once, a failure asks with No as the default,
    // and only after that come the certificate warnings and the compile.
    if (verdict.refusal) {
        platform_.boxes.error(
            this,
            tr("The project cannot be compiled:\n\n%1\n\nNo bank file was written. Correct the project and "
               "try again.")
                .arg(QString::fromStdString(*verdict.refusal)));
        return;
    }
    if (verdict.failure) {
        const QString question = tr("The project fails a check:\n\n%1\n\nCompile it anyway?")
                                     .arg(QString::fromStdString(*verdict.failure));
        if (platform_.boxes.yesNoDefaultNo(this, question) != MessageBoxes::Answer::Yes)
            return;
    }
    // What is wrong with the TLS files is said once before the compile, which goes on.
    std::vector<std::string> warnings;
    if (editors_.certificateWarnings)
        (void)within_memory("check the certificates", [&] {
            warnings = editors_.certificateWarnings(state_.Path_Conf);
            return Status::success();
        });
    if (!warnings.empty()) {
        QString lines;
        for (const std::string& w : warnings)
            lines += QString::fromStdString(w) + QLatin1Char('\n');
        platform_.boxes.warning(
            this, tr("The TLS files of the project may keep the gateway off its broker:\n\n%1\nThe compile "
                     "goes on.")
                      .arg(lines));
    }
    // A failed compile writes no bank file and must not lead on to the device update.
    if (const Status built = within_memory("compile the project",
                                           [this] { return editors_.compileProject(state_.Path_Conf); });
        !built) {
        platform_.boxes.error(this, QString::fromStdString(built.error().message));
        return;
    }
    if (editors_.updateDevice)
        editors_.updateDevice();
}

void TFVeltranoFirmWare::Timer_UpdateTimer() {
    // The timer is stopped during the check and started again afterwards with the regular
    // interval, so the first interval is used only once.
    Timer_Update->stop();
    // When there is no version-check callback, or it reports nothing newer, the link is hidden.
    if (check_version_ && check_version_()) {
        const QString target = QString::fromStdString(download_page_url(state_.Maker_Server));
        // The link points at the download page of the configured maker server and is labelled with
        // text 19.
        LL_Update->setText(link_html(target, text(19)));
        LL_Update->adjustSize();
        LL_Update->show();
    } else {
        LL_Update->hide();
    }
    Timer_Update->setInterval(Update_Interval_Ms);
    Timer_Update->start();
}

void TFVeltranoFirmWare::LL_UpdateLinkClick(const QString& target) {
    platform_.urls.open(QUrl(target));
}

void TFVeltranoFirmWare::L_TarvexClick() {
    platform_.urls.open(QUrl(QString::fromStdString(home_page_url(state_.Maker_Server))));
}

void TFVeltranoFirmWare::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is centred only on its first show, so a window the user has moved stays where it
    // is when shown again.
    if (!centred_) {
        centred_ = true;
        center_on_screen(this);
    }
}

// The settings are written at every close; a failed write is shown, never passed over.
void TFVeltranoFirmWare::closeEvent(QCloseEvent* event) {
    reportSaveFailure(Save_Setting());
    // The close goes on even when the save failed, after the user has seen the error.
    event->accept();
}

} // namespace kt

#include "update/boot_window.h"

#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/comon.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "shell/window_style.h"
#include "update/boot_document.h"
#include "update/update_log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kt {

namespace {

constexpr int Client_Width = 449;
constexpr int Address_Height = 49;
constexpr int Options_Height = 72;
constexpr std::array Edit_Left = {35, 91, 147, 203};
constexpr int Edit_Width = 41;

// The system's own refusal, which no text of the table covers.
constexpr const char* Ping_Not_Allowed = "the system does not allow this program to send a ping";

std::chrono::milliseconds steady_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

QLabel* label(QWidget* parent, const char* name, int left, int top) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    return l;
}

} // namespace

TFBoot::TFBoot(AppState& state, const TextTable& texts, Platform platform, Program_Start start_program,
               QWidget* parent)
    : QDialog(parent), state_(state), texts_(texts), platform_(platform),
      start_program_(std::move(start_program)), now_(steady_now) {
    FormCreate();
}

QString TFBoot::text(int index) const {
    return qs(texts_.text(index));
}

void TFBoot::FormCreate() {
    setObjectName(QStringLiteral("TFBoot"));
    apply_window_style(this);
    P_Title = title_panel(this, L_SW_Code, L_SW_Desc, Editor_Title_Height);

    P_IP_Address = new QWidget(this);
    P_IP_Address->setObjectName(QStringLiteral("P_IP_Address"));
    P_IP_Address->setFixedHeight(Address_Height);
    L_IP_Address = label(P_IP_Address, "L_IP_Address", 35, 4);
    for (std::size_t i = 0; i < E_IP.size(); ++i) {
        E_IP[i] = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        E_IP[i]->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        E_IP[i]->setGeometry(Edit_Left[i], 21, Edit_Width, 21);
        E_IP[i]->installEventFilter(this);
        if (i > 0) {
            QLabel* dot = label(P_IP_Address, "", Edit_Left[i - 1] + Edit_Width + 6, 24);
            dot->setText(QStringLiteral("."));
        }
    }

    P_Options = new QWidget(this);
    P_Options->setObjectName(QStringLiteral("P_Options"));
    P_Options->setFixedHeight(Options_Height);
    L_Update_Option = label(P_Options, "L_Update_Option", 35, 4);
    CB_Update_Options = new QComboBox(P_Options);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setGeometry(35, 22, 209, 22);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    CB_Update_Option_Read_Back->move(35, 48);

    P_Button = button_bar(this, "P_Button", Editor_Bar_Height,
                          {{&Btn_Cancel, "Btn_Cancel", 8, Bar_Button_Width, Bar_Button_Height},
                           {&Btn_Report, "Btn_Report", 8 + Bar_Button_Width + 4,
                            Client_Width - 8 - 200 - 8 - (8 + Bar_Button_Width + 4), Bar_Button_Height},
                           {&Btn_Update, "Btn_Update", Client_Width - 8 - 200, 200, Bar_Button_Height}});
    // Not part of the window's own layout: it stands in the free space of the bar, and only
    // after a hand-off.
    Btn_Report->hide();
    connect(Btn_Report, &QPushButton::clicked, this, [this] {
        if (acceptance_report_)
            acceptance_report_(this, handed_to_);
    });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Update, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);

    // The panels stand below the title in the order of their tab order.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* panel : {P_Title, P_IP_Address, P_Options, P_Button})
        stack->addWidget(panel);
    setFixedSize(Client_Width, Editor_Title_Height + Address_Height + Options_Height + Editor_Bar_Height);

    QWidget* order[] = {E_IP[0],    E_IP[1],           E_IP[2],
                        E_IP[3],    CB_Update_Options, CB_Update_Option_Read_Back,
                        Btn_Cancel, Btn_Update,        Btn_Report};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    press_buttons_on_enter(this);
    Set_Lang();
}

void TFBoot::Set_Lang() {
    // Beyond the text table: in the language of the windows' own texts.
    Btn_Report->setText(tr("Acceptance report..."));
    Btn_Report->setToolTip(tr("Save the acceptance report of this hand-off as PDF or HTML"));
    setWindowTitle(text(1002));
    L_SW_Desc->setText(text(1003));
    L_IP_Address->setText(text(1006));
    L_IP_Address->adjustSize();
    L_Update_Option->setText(text(1014));
    L_Update_Option->adjustSize();
    CB_Update_Options->clear();
    CB_Update_Options->addItems({text(1015), text(1016), text(1017)});
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Option_Read_Back->setText(text(1018));
    CB_Update_Option_Read_Back->adjustSize();
    Btn_Cancel->setText(text(1019));
    Btn_Update->setText(text(1020));
    for (std::size_t i = 0; i < E_IP.size(); ++i)
        E_IP[i]->setToolTip(text(1021 + static_cast<int>(i)));
    CB_Update_Options->setToolTip(text(1032));
    CB_Update_Option_Read_Back->setToolTip(text(1033));
    Btn_Cancel->setToolTip(text(1034));
    Btn_Update->setToolTip(text(1035));
}

void TFBoot::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_on_screen(this);
    FormShow();
}

void TFBoot::FormShow() {
    Set_Lang();
    Btn_Report->hide();
    std::array<std::string, 4> parts;
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i] = E_IP[i]->text().toStdString();
    if (!state_.IP_Device.empty() && Check_IP_Text(state_.IP_Device, parts))
        for (std::size_t i = 0; i < parts.size(); ++i)
            E_IP[i]->setText(qs(parts[i]));
    CB_Update_Options->setCurrentIndex(static_cast<int>(update_option_of(state_.Update_Option)));
    CB_Update_Option_Read_Back->setChecked(state_.Update_Read_Back);
    if (E_IP[0]->isEnabled())
        focus_for_typing(E_IP[0]);
}

bool TFBoot::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        for (QLineEdit* box : E_IP)
            if (watched == box)
                return KeyPress(box);
    }
    return QDialog::eventFilter(watched, event);
}

// The dot is never typed into an edit; it moves on to the next part of the address, whose
// text is selected so that typing replaces it.
bool TFBoot::KeyPress(QLineEdit* box) {
    const auto at = std::find(E_IP.begin(), E_IP.end(), box);
    if (at != E_IP.end() && at + 1 != E_IP.end())
        focus_for_typing(*(at + 1));
    return true;
}

std::string TFBoot::address_text() const {
    std::string address;
    for (std::size_t i = 0; i < E_IP.size(); ++i) {
        if (i > 0)
            address += '.';
        address += E_IP[i]->text().toStdString();
    }
    return address;
}

void TFBoot::Btn_UpdateClick() {
    const std::string address = address_text();
    const Ping_Outcome ping = Send_Ping(address);
    if (ping.stopped)
        return; // the window was closed while the ping ran
    if (ping.answered)
        handOver(address);
    else if (ping.not_allowed)
        platform_.boxes.error(this, QString::fromLatin1(Ping_Not_Allowed));
    else if (ping_res == Ping_Empty_Reply)
        platform_.boxes.warning(this, text(1036));
    else
        platform_.boxes.error(this, text(1037));
}

Ping_Outcome TFBoot::Send_Ping(const std::string& address) {
    // While the ping waits, the windows stay responsive; the address, the options and the update
    // button are locked, so that the ping and the hand-off use what the user confirmed and a
    // second click cannot start a second hand-off.
    for (QWidget* input : {P_IP_Address, P_Options, static_cast<QWidget*>(Btn_Update)})
        input->setEnabled(false);
    const Ping_Hooks hooks{now_, [this] {
                               QCoreApplication::processEvents();
                               return isVisible();
                           }};
    const Ping_Outcome outcome = kt::Send_Ping(platform_.echo, address, hooks);
    for (QWidget* input : {P_IP_Address, P_Options, static_cast<QWidget*>(Btn_Update)})
        input->setEnabled(true);
    ping_res = outcome.ping_res;
    return outcome;
}

void TFBoot::handOver(const std::string& address) {
    state_.IP_Device = address;
    state_.Update_Option = CB_Update_Options->currentIndex();
    state_.Update_Read_Back = CB_Update_Option_Read_Back->isChecked();
    Boot_Parameters parameters{address, update_option_of(state_.Update_Option), state_.Update_Read_Back,
                               state_.Path_Master, state_.Path_Conf};
    if (!settleMissingFiles(parameters))
        return;
    // The files are hashed as they are handed over, before the updater can read them.
    UpdateRecord record = hand_off_record(parameters, std::chrono::system_clock::now());
    // A document that could not be written must not send the updater off with an older one.
    if (const Status written = write_boot_document(state_.Path_Data, parameters); !written) {
        platform_.boxes.error(this, qs(written.error().message));
        recordHandOff(record);
        return;
    }
    const std::filesystem::path updater = find_updater(state_.Path_Exe, state_.Path_Data);
    if (start_program_) {
        // The updater takes its job from the document in the folder it is started in.
        const Status started = start_program_(path_qs(updater), {}, path_qs(state_.Path_Data));
        record.updater_started = started.ok();
        if (!started)
            platform_.boxes.error(this, tr("The updater \"%1\" could not be started: %2")
                                            .arg(path_qs(updater), qs(started.error().message)));
    }
    recordHandOff(record);
    if (record.updater_started && after_hand_off_)
        after_hand_off_();
}

// The updater is never sent off with a file that is not there. A missing bank file stops the
// hand-off; without the firmware, the configuration alone may go when the user says so.
bool TFBoot::settleMissingFiles(Boot_Parameters& parameters) {
    for (const std::filesystem::path& file : handed_files(parameters))
        if (file != firmware_file(parameters.master_folder) && !readable_file(file)) {
            platform_.boxes.error(this, tr("The file %1 is not there, so the updater was not started.\n\n"
                                           "Compile the project again with \"Update Device UDP\".")
                                            .arg(path_qs(file)));
            return false;
        }
    const std::filesystem::path firmware = firmware_file(parameters.master_folder);
    if (parameters.option == Update_Option::Configuration || readable_file(firmware))
        return true;
    if (parameters.option == Update_Option::Firmware) {
        platform_.boxes.error(this,
                              tr("The firmware file %1 is not there, so the updater was not started.\n\n"
                                 "Place the firmware file in the folder %2 and try again.")
                                  .arg(path_qs(firmware), path_qs(parameters.master_folder)));
        return false;
    }
    const QString question =
        tr("The firmware file %1 is not there, so the updater cannot transfer the firmware.\n\n"
           "Hand over the configuration alone (bank1.bin and bank2.bin)?")
            .arg(path_qs(firmware));
    if (platform_.boxes.yesNoDefaultNo(this, question) != MessageBoxes::Answer::Yes)
        return false;
    parameters.option = Update_Option::Configuration;
    return true;
}

// The record is written after the updater has run, so a failure to write it is only reported.
void TFBoot::recordHandOff(const UpdateRecord& record) {
    const Status appended =
        within_memory("record the update", [&] { return append_update_record(state_.Path_Conf, record); });
    if (record.sent_configuration() && acceptance_report_) {
        handed_to_ = record.device;
        Btn_Report->show();
    }
    if (!appended)
        platform_.boxes.warning(this,
                                tr("The update was not recorded in %1: %2")
                                    .arg(QString::fromLatin1(Update_Log_File), qs(appended.error().message)));
}

} // namespace kt

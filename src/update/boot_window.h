#pragma once

#include "shell/platform.h"
#include "update/ping.h"

#include <QDialog>
#include <array>
#include <chrono>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kt {

struct AppState;
struct Boot_Parameters;
class TextTable;
struct UpdateRecord;

/// Starts a program with its arguments in a working folder and waits for it, as the main window's
/// Start_Program does; fails with the reason when the program could not be started.
using Program_Start = std::function<Status(const QString& program, const QStringList& arguments,
                                           const QString& working_folder)>;

/// Makes the acceptance report of the project after a hand-off to `device` (the address as
/// typed), with the window as the parent of its dialogs.
using Acceptance_Report = std::function<void(QWidget* parent, const std::string& device)>;

/// The update window: the gateway's address, what to update and whether to read it back. It
/// pings the gateway, writes the updater's parameter document, starts the updater and records
/// the hand-off in the project's "Update_Log.csv".
class TFBoot : public QDialog {
    Q_OBJECT

public:
    TFBoot(AppState& state, const TextTable& texts, Platform platform, Program_Start start_program,
           QWidget* parent = nullptr);

    /// How the window updates the device; 1 (over the network) is the only mode of this product.
    int Form_Type = 1;

    void Set_Lang();
    /// Called after the updater has run with the project handed to it (the composition root offers
    /// the watch of the gateway there).
    void setAfterHandOff(std::function<void()> after) { after_hand_off_ = std::move(after); }
    /// Offers "Acceptance report..." once a configuration has been handed over; the window itself
    /// knows nothing of the report.
    void setAcceptanceReport(Acceptance_Report make) { acceptance_report_ = std::move(make); }

    /// The monotonic clock of the ping.
    void setClock(std::function<std::chrono::milliseconds()> now) { now_ = std::move(now); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool KeyPress(QLineEdit* box);
    void Btn_UpdateClick();
    Ping_Outcome Send_Ping(const std::string& address);
    void handOver(const std::string& address);
    bool settleMissingFiles(Boot_Parameters& parameters);
    void recordHandOff(const UpdateRecord& record);
    std::string address_text() const;
    QString text(int index) const;

    AppState& state_;
    const TextTable& texts_;
    Platform platform_;
    Program_Start start_program_;
    std::function<std::chrono::milliseconds()> now_;
    std::function<void()> after_hand_off_;
    Acceptance_Report acceptance_report_;
    std::string handed_to_; ///< the device of the last hand-off that sent a configuration
    int ping_res = Ping_No_Reply;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QWidget* P_Title = nullptr;
    QWidget* P_IP_Address = nullptr;
    QLabel* L_IP_Address = nullptr;
    std::array<QLineEdit*, 4> E_IP{};
    QWidget* P_Options = nullptr;
    QLabel* L_Update_Option = nullptr;
    QComboBox* CB_Update_Options = nullptr;
    QCheckBox* CB_Update_Option_Read_Back = nullptr;
    QWidget* P_Button = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Update = nullptr;
    QPushButton* Btn_Report = nullptr; ///< shown after a hand-off that sent a configuration
};

} // namespace kt

#pragma once

#include "registers/device_plan.h"
#include "shell/platform.h"

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

// "Add device from register list" (`FAddDevice`): the register list and the choices for the
// device, and a preview of every rule and topic it would add, the requests per poll cycle, the
// bytes of the arrays, every assumption and the data map's findings. OK stays off while the list
// cannot be read or the device cannot be added; the table windows' entry appends the rows.
namespace kt {

class RowsModel;

/// What the dialog's fields hold.
struct DeviceForm {
    std::string file;
    DeviceChoices choices;
    RegisterListOptions list;
    bool prefix_typed = false; ///< the user typed the prefix; else it follows the file's name
};

class AddDeviceDialog : public QDialog {
    Q_OBJECT

public:
    /// `project` are the tables the device is added to; `folder` is where the file dialog starts.
    AddDeviceDialog(ProjectRows project, Platform platform, std::filesystem::path folder,
                    QWidget* parent = nullptr);

    /// The fields as a plain value.
    DeviceForm form() const;
    /// Reads the register list of `file` (and shows it in the file field) and plans again.
    void setFile(const QString& file);
    /// The plan the preview shows; nothing while the list cannot be read.
    const std::optional<DevicePlan>& plan() const { return plan_; }
    /// The problems of the list, as lines "FILE: line 3, column Data type: ..."; empty when it reads.
    const QStringList& problems() const { return problems_; }

    RowsModel* previewModel() const { return preview_; }

private:
    void browse();
    void fileEdited();
    void prefixEdited();
    /// Plans the device from the list read last and the fields, and shows the plan.
    void replan();
    void showPlan();

    ProjectRows project_;
    Platform platform_;
    std::filesystem::path folder_;
    std::optional<RegisterList> list_;
    std::string list_file_; ///< the file the list was read from
    std::optional<DevicePlan> plan_;
    QStringList problems_;
    bool prefix_typed_ = false;
    bool filling_ = false; ///< the dialog sets a field itself; no plan until it is done

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLineEdit* E_File = nullptr;
    QPushButton* Btn_Browse = nullptr;
    QLineEdit* E_IP = nullptr;
    QSpinBox* E_Port = nullptr;
    QSpinBox* E_Slave = nullptr;
    QLineEdit* E_Prefix = nullptr;
    QSpinBox* E_Poll = nullptr;
    QSpinBox* E_Gap = nullptr;
    QComboBox* CB_Template = nullptr;
    QComboBox* CB_Addresses = nullptr;
    QCheckBox* CB_OnChange = nullptr;
    QSpinBox* E_Timer = nullptr;
    QCheckBox* CB_ReadOnly = nullptr;
    QLabel* L_Summary = nullptr;
    QTableView* TV_Preview = nullptr;
    QPlainTextEdit* TE_Notes = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    RowsModel* preview_ = nullptr;
};

} // namespace kt

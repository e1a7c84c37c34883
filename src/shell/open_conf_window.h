#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace kt {

struct AppState;
class TextTable;

/// The open-project window: lists the project folders and lets the user choose one. The
/// main window acts on the choice after OK.
class TFOpenConf : public QDialog {
    Q_OBJECT

public:
    TFOpenConf(const AppState& state, const TextTable& texts, QWidget* parent = nullptr);

    void Set_Lang();

    /// The chosen project name; nothing when the list was empty.
    const std::optional<std::string>& Name_Conf() const { return Name_Conf_; }

    /// Fills the list with the project names of PROJECTS.
    void Load_Existing_Configuration();

    /// Index of the first listed name equal to `snc` ignoring case, or -1.
    int Search_Open_Conf(std::string_view snc) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ListBox1Click(int row);
    QString text(int index) const;

    const AppState& state_;
    const TextTable& texts_;
    std::vector<std::string> names_; ///< the listed names as the file system spells them
    std::optional<std::string> Name_Conf_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace kt

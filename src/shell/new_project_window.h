#pragma once

#include "shell/platform.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kt {

struct AppState;
class TextTable;

/// The new-project window: takes a name, creates its folder inside PROJECTS and makes it the
/// active project. A refused name leaves the window open with the name typed.
class TFNew_Project : public QDialog {
    Q_OBJECT

public:
    TFNew_Project(AppState& state, const TextTable& texts, Platform platform, QWidget* parent = nullptr);

    void Set_Lang();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Btn_OKClick();
    QString text(int index) const;

    AppState& state_;
    const TextTable& texts_;
    Platform platform_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* E_New_Proj = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace kt

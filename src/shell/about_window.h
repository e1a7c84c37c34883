#pragma once

#include "shell/platform.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kt {

struct AppState;
class ClickLabel;

/// The About window: product, code, version and document code, the folder of the settings and
/// projects in use, and the maker's web address. Its texts are its own and do not follow the
/// language.
class TFAbout : public QDialog {
    Q_OBJECT

public:
    TFAbout(const AppState& state, Platform platform, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Label4Click();
    void L_FolderClick();

    const AppState& state_;
    Platform platform_;

    ClickLabel* I_Logo = nullptr;
    QLabel* L_Title = nullptr;
    QLabel* L_Desc = nullptr;
    QLabel* L_Code = nullptr;
    QLabel* L_Version = nullptr;
    QLabel* L_Doc_Code = nullptr;
    ClickLabel* L_Folder = nullptr;
    ClickLabel* Label4 = nullptr;
    QPushButton* Btn_OK = nullptr;
};

} // namespace kt

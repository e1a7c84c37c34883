#pragma once

#include "shell/platform.h"

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kt {

struct AppState;
class ClickLabel;
class TextTable;

/// The options window: the language chosen from the language files, the internet connection
/// and the periodic version check, an immediate version check, and two behaviours of the table
/// editors. OK stores the choices in the shared values; the main window then saves the settings.
class TFSoftOptions : public QDialog {
    Q_OBJECT

public:
    /// `change_language` relabels every window after a new language has been loaded.
    TFSoftOptions(AppState& state, TextTable& texts, Platform platform, std::function<void()> change_language,
                  QWidget* parent = nullptr);

    void Set_Lang();
    /// Asks the maker's web server for the newest version; true when it is newer than this
    /// program. Any failure of the request counts as no newer version.
    bool Check_Version();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void createLanguagePage(QWidget* page);
    void createConnectionPage(QWidget* page);
    void createSettingsPage(QWidget* page);
    void FormShow();
    void Create_Lang_List();
    void Update_Lang_Page(int Num_Page);
    void Btn_NextClick(bool forward);
    void LangClick(int slot);
    void Update_CheckBox();
    void Btn_Check_UpdateClick();
    void LL_Check_UpdateLinkClick(const QString& target);
    void Btn_OKClick();
    void showSelectedLanguage();
    void showPageLabel(int page, int page_count);
    QString text(int index) const;

    AppState& state_;
    TextTable& texts_;
    Platform platform_;
    std::function<void()> change_language_;

    std::vector<std::string> SL_Languages;
    int Show_Page = 1;
    std::string Language_In_Use;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PC_Options = nullptr;
    QWidget* TS_Language = nullptr;
    QWidget* TS_Con_Options = nullptr;
    QWidget* TS_Soft_Settings = nullptr;
    QLabel* L_Sel_Lang = nullptr;
    std::array<ClickLabel*, 6> I_L{};
    std::array<ClickLabel*, 6> L_L{};
    QPushButton* Btn_Prev = nullptr;
    QLabel* L_Page_Lang = nullptr;
    QPushButton* Btn_Next = nullptr;
    QCheckBox* CB_En_Con = nullptr;
    QCheckBox* CB_Update = nullptr;
    QPushButton* Btn_Check_Update = nullptr;
    QLabel* LL_Check_Update = nullptr;
    QCheckBox* CB_Soft_Set_Jump_Table = nullptr;
    QCheckBox* CB_DoubleClick_Auto_Size = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace kt

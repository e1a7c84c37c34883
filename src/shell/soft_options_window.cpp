/*
 * Builds the options dialog once in the constructor, with absolutely placed widgets on three tab
 * pages, and gives them texts from the text table in Set_Lang. Each time it is shown, FormShow
 * reloads the language list and check boxes from the shared state; the choices then live in the
 * dialog's members until OK copies them back, while Cancel only rejects. Choosing a language loads
 * its texts at once through Load_Language and the change_language callback. Paging and version
 * rules come from soft_options, the HTTP request and URL opening from the platform.
 */
#include "shell/soft_options_window.h"

#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/click_label.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/soft_options.h"
#include "shell/text_table.h"
#include "shell/window_style.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

namespace kt {

namespace {

constexpr int Client_Width = 509;
constexpr int Client_Height = 373;
constexpr int Flag_Size = 48;

// The box starts without a text; Set_Lang sets it and sizes the box to fit.
QCheckBox* check_box(QWidget* page, const char* name, int left, int top) {
    auto* box = new QCheckBox(page);
    box->setObjectName(QString::fromLatin1(name));
    box->move(left, top);
    return box;
}

} // namespace

TFSoftOptions::TFSoftOptions(AppState& state, TextTable& texts, Platform platform,
                             std::function<void()> change_language, QWidget* parent)
    : QDialog(parent), state_(state), texts_(texts), platform_(platform),
      change_language_(std::move(change_language)) {
    FormCreate();
}

QString TFSoftOptions::text(int index) const {
    return qs(texts_.text(index));
}

void TFSoftOptions::FormCreate() {
    setObjectName(QStringLiteral("TFSoftOptions"));
    apply_window_style(this);
    title_panel(this, L_SW_Code, L_SW_Desc)->setGeometry(0, 0, Client_Width, Title_Panel_Height);

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    // The tab widget fills the space between the title panel and the bottom panel, with an 8-pixel
    // margin.
    PC_Options->setGeometry(8, Title_Panel_Height + 8, Client_Width - 16,
                            Client_Height - Title_Panel_Height - Bottom_Panel_Height - 8);
    const std::pair<QWidget**, const char*> pages[] = {{&TS_Language, "TS_Language"},
                                                       {&TS_Con_Options, "TS_Con_Options"},
                                                       {&TS_Soft_Settings, "TS_Soft_Settings"}};
    // Each page is written into its member through the pointer, so later code reaches it by name;
    // tab texts stay empty until Set_Lang.
    for (const auto& [slot, name] : pages) {
        *slot = new QWidget(PC_Options);
        (*slot)->setObjectName(QString::fromLatin1(name));
        PC_Options->addTab(*slot, QString());
    }
    createLanguagePage(TS_Language);
    createConnectionPage(TS_Con_Options);
    createSettingsPage(TS_Soft_Settings);

    bottom_panel(this, Btn_OK, Btn_Cancel)
        ->setGeometry(0, Client_Height - Bottom_Panel_Height, Client_Width, Bottom_Panel_Height);
    connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(Client_Width, Client_Height);
    PC_Options->setCurrentWidget(TS_Con_Options);
    press_buttons_on_enter(this);
    // Set_Lang comes last because it writes into every widget created above.
    Set_Lang();
}

// Slots 1-3 stand top to bottom in the left column, 4-6 in the right one, each a flag with
// the language's name to its right; a click on either chooses the language.
void TFSoftOptions::createLanguagePage(QWidget* page) {
    L_Sel_Lang = new QLabel(page);
    L_Sel_Lang->setObjectName(QStringLiteral("L_Sel_Lang"));
    L_Sel_Lang->setGeometry(12, 8, 460, 18);
    for (int k = 0; k < Lang_Slots; ++k) {
        // Example: k = 4 (slot 5) sits in the right column at left 250, top 34 + 1 * 56 = 90.
        const int left = k < 3 ? 20 : 250;
        const int top = 34 + (k % 3) * (Flag_Size + 8);
        I_L[k] = new ClickLabel(page);
        I_L[k]->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
        I_L[k]->setGeometry(left, top, Flag_Size, Flag_Size);
        I_L[k]->setScaledContents(true);
        I_L[k]->setCursor(Qt::PointingHandCursor);
        L_L[k] = new ClickLabel(page);
        L_L[k]->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
        L_L[k]->setGeometry(left + Flag_Size + 8, top + 16, 160, 18);
        L_L[k]->setCursor(Qt::PointingHandCursor);
        for (ClickLabel* l : {I_L[k], L_L[k]})
            connect(l, &ClickLabel::clicked, this, [this, k] { LangClick(k + 1); });
    }
    Btn_Prev = new QPushButton(page);
    Btn_Prev->setObjectName(QStringLiteral("Btn_Prev"));
    Btn_Prev->setGeometry(12, 204, 90, 24);
    L_Page_Lang = new QLabel(page);
    L_Page_Lang->setObjectName(QStringLiteral("L_Page_Lang"));
    L_Page_Lang->setGeometry(110, 208, 270, 18);
    L_Page_Lang->setAlignment(Qt::AlignCenter);
    Btn_Next = new QPushButton(page);
    Btn_Next->setObjectName(QStringLiteral("Btn_Next"));
    Btn_Next->setGeometry(388, 204, 90, 24);
    for (QPushButton* b : {Btn_Prev, Btn_Next}) {
        // Not auto-default, so gaining focus does not make them the dialog's default button.
        b->setAutoDefault(false);
        // One handler serves both buttons; comparing with Btn_Next picks the direction.
        connect(b, &QPushButton::clicked, this, [this, b] { Btn_NextClick(b == Btn_Next); });
    }
}

void TFSoftOptions::createConnectionPage(QWidget* page) {
    CB_En_Con = check_box(page, "CB_En_Con", 12, 12);
    CB_Update = check_box(page, "CB_Update", 32, 36);
    Btn_Check_Update = new QPushButton(page);
    Btn_Check_Update->setObjectName(QStringLiteral("Btn_Check_Update"));
    Btn_Check_Update->setGeometry(12, 72, 200, 26);
    Btn_Check_Update->setAutoDefault(false);
    connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    LL_Check_Update = new QLabel(page);
    LL_Check_Update->setObjectName(QStringLiteral("LL_Check_Update"));
    LL_Check_Update->setGeometry(12, 106, 460, 18);
    LL_Check_Update->setTextFormat(Qt::RichText);
    // Links are not opened by the label itself but reach LL_Check_UpdateLinkClick, which opens
    // them through the platform.
    LL_Check_Update->setOpenExternalLinks(false);
    connect(LL_Check_Update, &QLabel::linkActivated, this, &TFSoftOptions::LL_Check_UpdateLinkClick);
}

// Runs after createConnectionPage, whose two boxes the loop below connects as well; before it they
// are still null.
void TFSoftOptions::createSettingsPage(QWidget* page) {
    CB_Soft_Set_Jump_Table = check_box(page, "CB_Soft_Set_Jump_Table", 12, 12);
    CB_DoubleClick_Auto_Size = check_box(page, "CB_DoubleClick_Auto_Size", 12, 36);
    // Every change of any of the four boxes runs the same rule (CB_En_ConClick).
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(box, &QCheckBox::toggled, this, &TFSoftOptions::Update_CheckBox);
}

void TFSoftOptions::Set_Lang() {
    setWindowTitle(text(300));
    L_SW_Desc->setText(text(301));
    PC_Options->setTabText(PC_Options->indexOf(TS_Language), text(302));
    PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), text(303));
    PC_Options->setTabText(PC_Options->indexOf(TS_Soft_Settings), text(319));
    L_Sel_Lang->setText(text(304));
    // During FormCreate the list is still empty, so the label reads page 1 of 0 until
    // Create_Lang_List rewrites it on show.
    showPageLabel(Show_Page, lang_page_count(SL_Languages.size()));
    Btn_Prev->setText(text(307));
    Btn_Next->setText(text(308));
    const std::pair<QCheckBox*, int> boxes[] = {
        {CB_En_Con, 309}, {CB_Update, 310}, {CB_Soft_Set_Jump_Table, 320}, {CB_DoubleClick_Auto_Size, 321}};
    for (const auto& [box, index] : boxes) {
        box->setText(text(index));
        // adjustSize lets the box widen with the length of the translated text.
        box->adjustSize();
    }
    Btn_Check_Update->setText(text(311));
    Btn_OK->setText(text(312));
    Btn_Cancel->setText(text(313));
}

void TFSoftOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_on_screen(this);
    FormShow();
}

void TFSoftOptions::FormShow() {
    // Read anew on each show, so a language chosen in a cancelled session is not shown as selected
    // next time.
    Language_In_Use = state_.Cur_Language;
    Create_Lang_List();
    // An earlier check result stays hidden until the next check.
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(state_.En_Internet);
    CB_Update->setChecked(state_.En_Update);
    CB_Soft_Set_Jump_Table->setChecked(state_.En_Jump_Field);
    CB_DoubleClick_Auto_Size->setChecked(state_.En_DblClick_AutoSize);
    // toggled fires only on a change, so this call sets the enabled states even when setChecked
    // left a box as it was.
    Update_CheckBox();
}

void TFSoftOptions::Create_Lang_List() {
    // The folder is listed again on every show, so files added meanwhile appear; the view starts
    // at page 1.
    SL_Languages = language_files(state_.Path_Language);
    Show_Page = 1;
    Update_Lang_Page(1);
}

void TFSoftOptions::showSelectedLanguage() {
    L_Sel_Lang->setText(text(304) + qs(Language_In_Use));
}

void TFSoftOptions::showPageLabel(int page, int page_count) {
    L_Page_Lang->setText(text(305) + QString::number(page) + text(306) + QString::number(page_count));
}

void TFSoftOptions::Update_Lang_Page(int Num_Page) {
    showSelectedLanguage();
    const LangPage page = lang_page(SL_Languages, Num_Page);
    showPageLabel(Num_Page, page.page_count);
    Btn_Prev->setVisible(page.prev_shown);
    Btn_Next->setVisible(page.next_shown);
    for (std::size_t k = 0; k < I_L.size(); ++k) {
        const bool shown = k < page.languages.size();
        L_L[k]->setVisible(shown);
        // Every flag is hidden first and shown only once its picture loads; a hidden name keeps
        // its old text.
        I_L[k]->setVisible(false);
        if (!shown)
            continue;
        L_L[k]->setText(qs(page.languages[k]));
        // A flag that cannot be read leaves the slot without a picture, like a missing one.
        if (const auto flag = flag_picture(state_.Path_Language, page.languages[k])) {
            const QPixmap picture(QString::fromStdString(flag->string()));
            I_L[k]->setPixmap(picture);
            I_L[k]->setVisible(!picture.isNull());
        }
    }
}

void TFSoftOptions::Btn_NextClick(bool forward) {
    Show_Page = turn_lang_page(SL_Languages.size(), Show_Page, forward);
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int slot) {
    const std::size_t entry =
        static_cast<std::size_t>(Show_Page - 1) * Lang_Slots + static_cast<std::size_t>(slot - 1);
    if (entry >= SL_Languages.size())
        return;
    const std::string name = language_name(SL_Languages[entry]);
    // The question is built from texts 316 to 318 around the current and the chosen language
    // names.
    const QString question = text(316) + qs(Language_In_Use) + text(317) + qs(name) + text(318);
    if (platform_.boxes.yesNo(this, question) != MessageBoxes::Answer::Yes)
        return;
    Language_In_Use = name;
    // The stored language changes only on OK; until then the new texts hold for this run.
    std::string loaded = name;
    // texts_ now hold the chosen language; the callback runs only when set, and Update_Lang_Page
    // shows the new name in the selection label.
    Load_Language(texts_, state_.Path_Language, loaded);
    if (change_language_)
        change_language_();
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::Update_CheckBox() {
    CB_Update->setEnabled(CB_En_Con->isChecked());
    // The check button needs both boxes, as update_check_enabled does for the timed check.
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

bool TFSoftOptions::Check_Version() {
    const HttpRequest request{QUrl(qs(version_check_url(state_.Maker_Server))), QByteArray(Version_Accept),
                              Version_Timeout, static_cast<qint64>(Version_Answer_Limit)};
    const Result<QByteArray> answer = platform_.http.get(request);
    // Any failed request gives false without reading an answer.
    return answer && newer_version_offered(answer->toStdString());
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    if (Check_Version()) {
        const QString target = qs(download_page_url(state_.Maker_Server));
        LL_Check_Update->setText(link_html(target, text(314)));
    } else {
        // The label shows rich text, so the message is escaped to keep markup characters in the
        // translation literal.
        LL_Check_Update->setText(text(315).toHtmlEscaped());
    }
    LL_Check_Update->show();
}

void TFSoftOptions::LL_Check_UpdateLinkClick(const QString& target) {
    platform_.urls.open(QUrl(target));
}

void TFSoftOptions::Btn_OKClick() {
    // All five values are copied in one step; until OK the state keeps what it had when the dialog
    // was shown.
    state_.Cur_Language = Language_In_Use;
    state_.En_Internet = CB_En_Con->isChecked();
    // The check mark counts even while the box is disabled.
    state_.En_Update = CB_Update->isChecked();
    state_.En_Jump_Field = CB_Soft_Set_Jump_Table->isChecked();
    state_.En_DblClick_AutoSize = CB_DoubleClick_Auto_Size->isChecked();
    accept();
}

} // namespace kt

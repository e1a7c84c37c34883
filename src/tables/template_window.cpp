/*
 * Runs the editor for a single topic or template cell: a plain-text editor above a read-only
 * keyword legend, split vertically, with OK and Cancel below. setText takes the cell text and
 * turns CR LF into the editor's line breaks; text() gives it back with CR LF restored, or returns
 * the given text untouched when nothing was edited. Each showing sets the title and reloads the
 * legend from Working_Mode, TopicTemplate and Pub_Sub, so these must be set before show. OK checks
 * the text against Cell_Column's allowed values when a column is set, and Cancel asks before
 * dropping an edit.
 */
#include "tables/template_window.h"

#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "shell/window_style.h"
#include "tables/keywords.h"
#include "tables/table_notices.h"
#include "tables/table_validation.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kt {

namespace {

constexpr int Client_Width = 635;
constexpr int Client_Height = 396;
// The legend's starting height, given to the splitter below.
constexpr int Legend_Height = 108;

} // namespace

TFTopicTemplate::TFTopicTemplate(const TextTable& texts, Platform platform, QWidget* parent)
    : QDialog(parent), texts_(texts), platform_(platform) {
    setObjectName(QStringLiteral("FTopicTemplate"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    apply_window_style(this);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc, Editor_Title_Height));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    // Neither pane can be dragged shut, so the editor and the legend both stay reachable.
    Splitter1->setChildrenCollapsible(false);

    auto* Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    RE_TopicTemplate = new QPlainTextEdit(Panel1);
    RE_TopicTemplate->setObjectName(QStringLiteral("RE_TopicTemplate"));
    QFont editor_font(QStringLiteral("Tahoma"));
    editor_font.setPixelSize(11);
    RE_TopicTemplate->setFont(editor_font);
    // A tab is no part of a topic or template: Tab moves on to OK and Cancel.
    RE_TopicTemplate->setTabChangesFocus(true);
    auto* editor_layout = new QVBoxLayout(Panel1);
    editor_layout->setContentsMargins(0, 0, 0, 0);
    editor_layout->addWidget(RE_TopicTemplate);

    auto* P_Legend = new QWidget(Splitter1);
    P_Legend->setObjectName(QStringLiteral("P_Legend"));
    L_List_Keywords = new QLabel(P_Legend);
    L_List_Keywords->setObjectName(QStringLiteral("L_List_Keywords"));
    ASG_Keywords = new QTableWidget(P_Legend);
    ASG_Keywords->setObjectName(QStringLiteral("ASG_Keywords"));
    ASG_Keywords->setColumnCount(2);
    // Fixed widths of 200 and 380 for the keyword and description columns.
    ASG_Keywords->setColumnWidth(0, 200);
    ASG_Keywords->setColumnWidth(1, 380);
    ASG_Keywords->verticalHeader()->hide();
    ASG_Keywords->verticalHeader()->setDefaultSectionSize(20);
    ASG_Keywords->horizontalHeader()->setFixedHeight(22);
    // A reference, never edited: Ctrl+C copies the current keyword for the editor above.
    ASG_Keywords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* legend_layout = new QVBoxLayout(P_Legend);
    legend_layout->setContentsMargins(4, 2, 4, 2);
    legend_layout->setSpacing(2);
    legend_layout->addWidget(L_List_Keywords);
    legend_layout->addWidget(ASG_Keywords, 1);

    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(P_Legend);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    frame->addWidget(Splitter1, 1);

    QWidget* P_Button = bottom_panel(this, Btn_OK, Btn_Cancel, Editor_Bar_Height);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    frame->addWidget(P_Button);
    // OK goes through Btn_OKClick, which may refuse, rather than straight to accept.
    connect(Btn_OK, &QPushButton::clicked, this, &TFTopicTemplate::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFTopicTemplate::reject);

    resize(Client_Width, Client_Height);
    // The 3 subtracted here is the splitter handle width set above, so the editor and legend
    // together fill the space between the title panel and the button bar.
    const int editor_height = Client_Height - Editor_Title_Height - Editor_Bar_Height - Legend_Height - 3;
    Splitter1->setSizes({editor_height, Legend_Height});
    // Runs last because it writes into the labels and buttons created above.
    Set_Lang();
}

void TFTopicTemplate::Set_Lang() {
    L_List_Keywords->setText(qs(texts_.text(1704)));
    ASG_Keywords->setHorizontalHeaderLabels({qs(texts_.text(1705)), qs(texts_.text(1706))});
    Btn_OK->setText(qs(texts_.text(1707)));
    Btn_Cancel->setText(qs(texts_.text(1708)));
    // The topic form; each showing then picks the form of its cell.
    setWindowTitle(qs(texts_.text(1700)));
    L_SW_Desc->setText(qs(texts_.text(1702)));
}

void TFTopicTemplate::setText(const std::string& cell_text) {
    // The original is kept so that text() can return it byte for byte when the user changes
    // nothing; a lone LF in the cell then stays a lone LF instead of becoming CR LF.
    given_ = cell_text;
    // The editor holds line breaks as single characters; the cell as CR LF.
    QString shown = QString::fromStdString(cell_text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    RE_TopicTemplate->clear();
    RE_TopicTemplate->setPlainText(shown);
    // Cleared after the text is loaded, so that only the user's own edits mark the document as
    // modified.
    RE_TopicTemplate->document()->setModified(false);
}

std::string TFTopicTemplate::text() const {
    if (!RE_TopicTemplate->document()->isModified())
        return given_;
    // Example: an edited editor holding a, a line break and b gives back "a\r\nb".
    QString cell = RE_TopicTemplate->toPlainText();
    cell.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return cell.toStdString();
}

// With no Cell_Column set, any text is accepted; otherwise the focus goes back to the editor so
// the value can be corrected.
void TFTopicTemplate::Btn_OKClick() {
    // A list or a check box holds only what its cell can show; the grid would show anything else
    // as an empty box, and the document would hold what no list offers.
    if (Cell_Column)
        if (const std::optional<std::string> why =
                list_value_problem(*Cell_Column, text(), Working_Mode, {})) {
            platform_.boxes.error(this, tr("The column \"%1\" takes only its own values: %2.")
                                            .arg(qs(texts_.text(Cell_Column->header_text)), qs(*why)));
            RE_TopicTemplate->setFocus();
            return;
        }
    accept();
}

void TFTopicTemplate::reject() {
    // The modified flag stands for a change here, so text that was typed and then typed back still
    // prompts.
    if (isVisible() && RE_TopicTemplate->document()->isModified() &&
        platform_.boxes.yesNoDefaultNo(this,
                                       qs(translated(Table_Notices_Context, Discard_Changes_Question))) !=
            MessageBoxes::Answer::Yes)
        return;
    QDialog::reject();
}

void TFTopicTemplate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_on_screen(this);
    // FormShow runs on every showing, so changed TopicTemplate or Working_Mode values take effect.
    FormShow();
}

void TFTopicTemplate::FormShow() {
    setWindowTitle(qs(texts_.text(TopicTemplate ? 1701 : 1700)));
    L_SW_Desc->setText(qs(texts_.text(TopicTemplate ? 1703 : 1702)));
    Laod_Keywords();
    RE_TopicTemplate->setFocus();
}

void TFTopicTemplate::Laod_Keywords() {
    // The kt:: qualification calls the free function that supplies the keywords, not this member
    // of the same name.
    const std::vector<Keyword> keywords = kt::Laod_Keywords(Working_Mode, TopicTemplate, Pub_Sub);
    // Without keywords the grid keeps one empty row.
    const int rows = keywords.empty() ? 1 : static_cast<int>(keywords.size());
    ASG_Keywords->clearContents();
    ASG_Keywords->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const bool listed = static_cast<std::size_t>(r) < keywords.size();
        auto* word = new QTableWidgetItem(listed ? QString::fromLatin1(keywords[r].word) : QString());
        auto* description =
            new QTableWidgetItem(listed ? qs(texts_.text(keywords[r].description_text)) : QString());
        // Each item is made read-only as well, on top of the grid's NoEditTriggers.
        word->setFlags(word->flags() & ~Qt::ItemIsEditable);
        description->setFlags(description->flags() & ~Qt::ItemIsEditable);
        ASG_Keywords->setItem(r, 0, word);
        ASG_Keywords->setItem(r, 1, description);
    }
}

} // namespace kt

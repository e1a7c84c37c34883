/*
 * Runs the dialog that edits the publish and subscribe tables of the topic document. loadDocument
 * must succeed before the dialog is shown: it reads the working mode and the document, fills both
 * grids, and records the Allow CR LF state and the publish topics as they were loaded. A double
 * click opens the template window on the current cell when the working mode allows it, and nothing
 * opens until setTemplateWindow has been called. OK checks both grids and asks before access-rule
 * links shift because publish rows moved. Only then does it build and save the document text and
 * close the dialog.
 */
#include "tables/topic_window.h"

#include "shell/app_state.h"
#include "tables/grid_model.h"
#include "tables/grid_view.h"
#include "tables/table_documents.h"
#include "tables/table_notices.h"
#include "tables/template_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace kt {

namespace {

constexpr int Client_Width = 1100;
constexpr int Client_Height = 337;

} // namespace

TFMQTT_Set_Topic::TFMQTT_Set_Topic(AppState& state, const TextTable& texts, Platform platform,
                                   RowClipboard& clipboard, QWidget* parent)
    : TableWindow(state, texts, platform, clipboard, parent) {
    createFrame("FMQTT_Set_Topic", Client_Width, Client_Height,
                {&Publish_Table, "TS_MQTT_Publish", "ACG_Pub", true},
                {&Subscribe_Table, "TS_MQTT_Subscribe", "ACG_Sub", true});
    CB_Allow_CR_LF = new QCheckBox(P_Button);
    CB_Allow_CR_LF->setObjectName(QStringLiteral("CB_Allow_CR_LF"));
    // Centres the 20-pixel check box vertically in the button bar; for a bar 40 pixels high, its
    // top is (40 - 20) / 2 = 10.
    CB_Allow_CR_LF->setGeometry(736, (P_Button->height() - 20) / 2, 313, 20);

    for (int page = 0; page < 2; ++page) {
        TableGrid* grid = view(page);
        // The lambdas read the settings each time the grid calls them, so later changes in state_
        // take effect without rebuilding the grids.
        grid->setEnterJump([this] { return state_.En_Jump_Field; });
        grid->setAutoSize([this] { return state_.En_DblClick_AutoSize; });
        grid->setDoubleClickHandler(
            [this, page](int row, int column) { return ACG_MQTT_DblClickCell(page, row, column); });
    }
    connect(Btn_OK, &QPushButton::clicked, this, &TFMQTT_Set_Topic::Btn_OKClick);
    Set_Lang();
}

void TFMQTT_Set_Topic::Set_Lang() {
    setWindowTitle(text(Topic_Window_Title));
    L_SW_Desc->setText(text(701));
    Btn_OK->setText(text(702));
    Btn_Cancel->setText(text(703));
    Btn_DelRow->setText(text(704));
    Btn_InsRow->setText(text(705));
    Btn_CopyRow->setText(text(706));
    Btn_PasteRow->setText(text(707));
    pages()->setTabText(0, text(733));
    pages()->setTabText(1, text(734));
    CB_Allow_CR_LF->setText(text(799));
    model(0)->textsChanged();
    model(1)->textsChanged();
}

bool TFMQTT_Set_Topic::loadDocument() {
    working_mode_ = read_working_mode(state_.File_ParGen);
    const Result<TopicDocument> doc = within_memory(
        "read the topic document", [this] { return load_topic_document(state_.File_MQTT_Set_Topic); });
    if (!doc) {
        platform_.boxes.error(this, QString::fromStdString(doc.error().message));
        return false;
    }
    auto publish = std::make_unique<Grid>(Publish_Table, working_mode_);
    auto subscribe = std::make_unique<Grid>(Subscribe_Table, working_mode_);
    // fill returns how many rows the grid could not hold; both counts go to warnRowsBeyond only
    // after the grids are shown.
    const std::size_t publish_dropped = publish->fill(doc->publish);
    const std::size_t subscribe_dropped = subscribe->fill(doc->subscribe);
    showGrids(std::move(publish), std::move(subscribe));
    CB_Allow_CR_LF->setChecked(doc->allow_cr_lf);
    // The loaded value is what extraChanged compares the check box with.
    loaded_allow_cr_lf_ = doc->allow_cr_lf;
    // Baseline for linksAccepted: the topic list as loaded, with the moved flag cleared for the
    // new document.
    listed_topics_ = publish_topic_list(doc->publish);
    publish_rows_moved_ = false;
    warnRowsBeyond(publish_dropped, subscribe_dropped);
    return true;
}

bool TFMQTT_Set_Topic::opensTemplate(int page, int column) const {
    // Mode 0 opens any publish column but no subscribe column; mode 1 opens only the Template
    // column of either table; any other mode opens nothing.
    if (page == 0)
        return working_mode_ == 0 || (working_mode_ == 1 && column == PubCol::Template);
    return working_mode_ == 1 && column == SubCol::Template;
}

bool TFMQTT_Set_Topic::ACG_MQTT_DblClickCell(int page, int /*row*/, int /*column*/) {
    // The cell edited is the current one, whichever cell was double-clicked.
    const CellPos current = view(page)->currentCell();
    // Row 0 is the header and never opens the editor.
    if (current.row < 1 || !opensTemplate(page, current.column))
        return false;
    return Show_Form_Topic(page, current.row, current.column);
}

bool TFMQTT_Set_Topic::Show_Form_Topic(int page, int row, int column) {
    // Without a template window nothing opens, and the grid is told the double click was not
    // handled.
    if (!template_window_)
        return false;
    // The template flag is true only for Template columns; in mode 0, other publish columns open
    // with it false.
    template_window_->TopicTemplate =
        (page == 0 && column == PubCol::Template) || (page == 1 && column == SubCol::Template);
    template_window_->Working_Mode = working_mode_;
    template_window_->Pub_Sub = page;
    template_window_->Cell_Column = &grid(page).column(column);
    template_window_->setText(grid(page).cell(row, column));
    // A cancelled edit leaves the cell untouched.
    if (template_window_->exec() == QDialog::Accepted)
        model(page)->setCellText(row, column, template_window_->text());
    return true;
}

void TFMQTT_Set_Topic::rowsMoved(int page) {
    // Only publish rows are referenced by read links, so row moves in the subscribe table are not
    // tracked.
    if (page == 0)
        publish_rows_moved_ = true;
}

bool TFMQTT_Set_Topic::extraChanged() const {
    // The check box is the only change outside the grids that counts as unsaved.
    return CB_Allow_CR_LF->isChecked() != loaded_allow_cr_lf_;
}

bool TFMQTT_Set_Topic::linksAccepted() {
    if (!publish_rows_moved_)
        return true;
    // Read rules store the position of their topic; moved publish rows move what they point at.
    const Result<AccessDocument> access = load_access_document(state_.File_ModbusTCPM_SetAccess);
    // A missing or unreadable access document has no links to shift, so saving goes ahead.
    if (!access || !access->exists)
        return true;
    const int shifted = shifted_topic_links(grid(0), access->read_links, listed_topics_);
    // A question is asked only when some link shifts; any answer but Yes stops the save.
    return shifted == 0 ||
           platform_.boxes.yesNoDefaultNo(this, QString::fromStdString(shifted_links_question(shifted))) ==
               MessageBoxes::Answer::Yes;
}

void TFMQTT_Set_Topic::Btn_OKClick() {
    if (showFailure(check_before_saving(grid(0), grid(1))))
        return;
    if (!linksAccepted())
        return;
    const Result<std::string> document =
        within_memory("save the topic document", [this]() -> Result<std::string> {
            return topic_document_text(grid(0), grid(1), CB_Allow_CR_LF->isChecked());
        });
    // If the text could not be built, its error goes to saved, and OK stops unless saved returns
    // true. Otherwise, OK stops when saveDocuments fails. Only a successful save reaches accept.
    if (!document ? !saved(document.error()) : !saveDocuments(state_.File_MQTT_Set_Topic, *document))
        return;
    accept();
}

} // namespace kt

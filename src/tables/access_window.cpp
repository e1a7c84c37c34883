/*
 * Builds the two-page window that edits the Modbus TCP master's read rules (page 0) and write
 * rules (page 1), and saves them back. loadDocument must run before the window opens. It reads the
 * working mode, the publish topics and the access document, and builds the lists that listItems
 * later hands to the grids. Btn_OKClick checks both grids and renders the document with the topics
 * from linkedTopics. It closes the window only when the save goes through. Set_Lang relabels every
 * control and tells both models that their texts changed.
 */
#include "tables/access_window.h"

#include "shell/app_state.h"
#include "shell/qt_text.h"
#include "tables/grid_model.h"
#include "tables/grid_view.h"
#include "tables/table_check.h"
#include "tables/table_documents.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace kt {

namespace {

constexpr int Client_Width = 1150;
constexpr int Client_Height = 337;

// Gives "0" up to count - 1 as strings; for example, a count of 3 gives "0", "1", "2", and a count
// of 0 gives an empty list.
QStringList numbers_below(int count) {
    QStringList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items << QString::number(i);
    return items;
}

} // namespace

TFModbus_TCP_Master_Set_Access::TFModbus_TCP_Master_Set_Access(AppState& state, const TextTable& texts,
                                                               Platform platform, RowClipboard& clipboard,
                                                               QWidget* parent)
    : TableWindow(state, texts, platform, clipboard, parent) {
    // The first braced entry becomes page 0 and the second page 1, which is the numbering that
    // view(), model(), grid() and the tab texts use below.
    createFrame("FModbus_TCP_Master_Set_Access", Client_Width, Client_Height,
                {&Read_Table, "TS_Modbus_Read", "ACG_Modbus_Read", false},
                {&Write_Table, "TS_Modbus_Write", "ACG_Modbus_Write", false});
    for (int page = 0; page < 2; ++page) {
        view(page)->setRowSelectionByNumber(true);
        // The setting is read through the lambda each time it is needed, so the view follows later
        // changes to it.
        view(page)->setAutoSize([this] { return state_.En_DblClick_AutoSize; });
    }
    // Only the write table jumps on Enter.
    view(1)->setEnterJump([this] { return state_.En_Jump_Field; });
    connect(Btn_OK, &QPushButton::clicked, this, &TFModbus_TCP_Master_Set_Access::Btn_OKClick);
    Set_Lang();
}

void TFModbus_TCP_Master_Set_Access::Set_Lang() {
    setWindowTitle(text(Access_Window_Title));
    L_SW_Desc->setText(text(1501));
    Btn_OK->setText(text(1502));
    Btn_Cancel->setText(text(1503));
    Btn_DelRow->setText(text(1504));
    Btn_InsRow->setText(text(1505));
    Btn_CopyRow->setText(QStringLiteral("Copy Row"));
    Btn_PasteRow->setText(QStringLiteral("Paste Row"));
    pages()->setTabText(0, text(1506));
    pages()->setTabText(1, text(1507));
    model(0)->textsChanged();
    model(1)->textsChanged();
}

// A pending companion's topics replace the loaded ones whole, but only when it lists at least one.
// Fixed lists, and sources not handled here, go to the base class.
QStringList TFModbus_TCP_Master_Set_Access::listItems(const Column& column) const {
    switch (column.list) {
    case ListSource::InputPositions:
        return input_positions_;
    case ListSource::OutputPositions:
        return output_positions_;
    case ListSource::PublishTopics:
        if (pendingCompanion() && !pendingCompanion()->publish_topics.empty()) {
            // The topics a change of this showing adds to the topic document can be chosen too.
            QStringList items;
            for (const std::string& topic : pendingCompanion()->publish_topics)
                items << QString::fromStdString(topic);
            return items;
        }
        return topic_items_;
    case ListSource::Fixed:
        break;
    }
    return TableWindow::listItems(column);
}

bool TFModbus_TCP_Master_Set_Access::loadDocument() {
    // All three documents are read before anything is stored, so a refused read leaves the
    // window's lists and grids as they were.
    working_mode_ = read_working_mode(state_.File_ParGen);
    // The links are read and written back in every mode, so the topics are read in every mode.
    Result<std::vector<std::string>> topics = within_memory(
        "read the topic document", [this] { return load_publish_topics(state_.File_MQTT_Set_Topic); });
    Result<AccessDocument> doc = within_memory("read the access document", [this] {
        return load_access_document(state_.File_ModbusTCPM_SetAccess);
    });
    // The access document's error takes precedence, so when both reads fail only its message is
    // shown.
    const Error* refusal = !doc ? &doc.error() : !topics ? &topics.error() : nullptr;
    if (refusal) {
        platform_.boxes.error(this, QString::fromStdString(refusal->message));
        return false;
    }
    topics_ = std::move(*topics);
    topic_items_.clear();
    for (const std::string& topic : topics_)
        topic_items_ << QString::fromStdString(topic);
    // The position lists are built once per load; listItems hands out these copies.
    input_positions_ = numbers_below(Access_NByte_IN);
    output_positions_ = numbers_below(Access_NByte_OUT);

    link_topics(*doc, topics_);
    auto read = std::make_unique<Grid>(Read_Table, working_mode_);
    auto write = std::make_unique<Grid>(Write_Table, working_mode_);
    // fill returns how many document rows the grid could not hold; both counts are reported only
    // after the grids are shown.
    const std::size_t read_dropped = read->fill(doc->read);
    const std::size_t write_dropped = write->fill(doc->write);
    showGrids(std::move(read), std::move(write));
    // Working mode 0 only hides the write page; its rows are still loaded, checked and saved with
    // the read rules.
    pages()->setTabVisible(1, working_mode_ != 0);
    warnRowsBeyond(read_dropped, write_dropped);
    return true;
}

// Uses the same fallback as listItems. The span points into the companion's or this window's
// storage, so it must not be kept across a reload or a companion change.
std::span<const std::string> TFModbus_TCP_Master_Set_Access::linkedTopics() const {
    if (const Companion* c = pendingCompanion(); c && !c->publish_topics.empty())
        return c->publish_topics;
    return topics_;
}

void TFModbus_TCP_Master_Set_Access::Btn_OKClick() {
    // A failed check that showFailure reports keeps the window open, and nothing is written.
    if (showFailure(check_before_saving(grid(0), grid(1))))
        return;
    const Result<std::string> document =
        within_memory("save the access document", [this]() -> Result<std::string> {
            return access_document_text(grid(0), grid(1), linkedTopics());
        });
    // If rendering failed, saved(error) decides, and a false result keeps the window open.
    // Otherwise the window closes only when saveDocuments succeeds.
    if (!document ? !saved(document.error()) : !saveDocuments(state_.File_ModbusTCPM_SetAccess, *document))
        return;
    accept();
}

} // namespace kt

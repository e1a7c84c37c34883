#include "tables/access_window.h"

#include "net/peer_probes.h"
#include "shell/app_state.h"
#include "shell/probe_dialog.h"
#include "shell/qt_text.h"
#include "tables/access_probe.h"
#include "tables/data_map_window.h"
#include "tables/grid_model.h"
#include "tables/grid_view.h"
#include "tables/table_check.h"
#include "tables/table_documents.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace kt {

namespace {

constexpr int Client_Width = 1150;
constexpr int Client_Height = 337;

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
    createFrame("FModbus_TCP_Master_Set_Access", Client_Width, Client_Height,
                {&Read_Table, "TS_Modbus_Read", "ACG_Modbus_Read", false},
                {&Write_Table, "TS_Modbus_Write", "ACG_Modbus_Write", false});
    for (int page = 0; page < 2; ++page) {
        view(page)->setRowSelectionByNumber(true);
        view(page)->setAutoSize([this] { return state_.En_DblClick_AutoSize; });
    }
    // Only the write table jumps on Enter.
    view(1)->setEnterJump([this] { return state_.En_Jump_Field; });
    for (int page = 0; page < 2; ++page) {
        auto* map_action = new QAction(QStringLiteral("Data map..."), view(page));
        map_action->setObjectName(QStringLiteral("Act_DataMap"));
        connect(map_action, &QAction::triggered, this, &TFModbus_TCP_Master_Set_Access::showDataMap);
        view(page)->addAction(map_action);
    }
    // Only read rules are tried: a test never writes to a running plant.
    const struct {
        const char* name;
        const char* caption;
        bool all;
    } test_actions[] = {{"Act_TestReadRule", "Test read of this rule", false},
                        {"Act_TestReadAll", "Test read of all enabled rules", true}};
    for (const auto& t : test_actions) {
        auto* action = new QAction(QString::fromLatin1(t.caption), view(0));
        action->setObjectName(QString::fromLatin1(t.name));
        const bool all = t.all;
        connect(action, &QAction::triggered, this, [this, all] { testRead(all); });
        view(0)->addAction(action);
    }
    connect(Btn_OK, &QPushButton::clicked, this, &TFModbus_TCP_Master_Set_Access::Btn_OKClick);
    Set_Lang();
}

void TFModbus_TCP_Master_Set_Access::testRead(bool all_enabled) {
    // The rules as the grid holds them, unsaved edits included; a test read needs no topic link.
    const std::vector<Row> rows = document_rows(grid(0), {});
    const int row = view(0)->currentCell().row;
    if (!all_enabled && (row < 1 || static_cast<std::size_t>(row) > rows.size())) {
        platform_.boxes.error(this, QStringLiteral("The current row of the read table holds no rule."));
        return;
    }
    std::vector<RuleToTry> rules = read_rules_to_try(rows, all_enabled ? 0 : row);
    if (rules.empty()) {
        platform_.boxes.error(this, QStringLiteral("No read rule is enabled."));
        return;
    }
    // The time-out is the saved one: the parameters are edited in their own window.
    const std::chrono::milliseconds timeout = read_modbus_timeout(state_.File_ParGen);
    PeerProbes& probes = platform_.probes;
    const int count = static_cast<int>(rules.size());
    auto* dialog = new ProbeDialog(
        this, QStringLiteral("Test read"),
        QStringLiteral("Reading %1 rule%2 once each, one device at a time, with the time-out of %3 ms...")
            .arg(count)
            .arg(count == 1 ? "" : "s")
            .arg(timeout.count()),
        count,
        [rules = std::move(rules), timeout, &probes](const std::atomic<bool>& cancel,
                                                     const ProbeDialog::Report& report) {
            for (const RuleToTry& r : rules) {
                if (cancel)
                    return;
                if (!r.rule) {
                    report(qs(r.why_not));
                    continue;
                }
                const ModbusReadResult result = probes.modbus(*r.rule, timeout, ProbeControl{&cancel});
                if (cancel && !result.ok)
                    return;
                report(qs(result_line(*r.rule, result)));
            }
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->start();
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

QStringList TFModbus_TCP_Master_Set_Access::listItems(const Column& column) const {
    switch (column.list) {
    case ListSource::InputPositions:
        return input_positions_;
    case ListSource::OutputPositions:
        return output_positions_;
    case ListSource::PublishTopics:
        return topic_items_;
    case ListSource::Fixed:
        break;
    }
    return TableWindow::listItems(column);
}

bool TFModbus_TCP_Master_Set_Access::loadDocument() {
    working_mode_ = read_working_mode(state_.File_ParGen);
    // The links are read and written back in every mode, so the topics are read in every mode.
    Result<std::vector<std::string>> topics = within_memory(
        "read the topic document", [this] { return load_publish_topics(state_.File_MQTT_Set_Topic); });
    Result<AccessDocument> doc = within_memory("read the access document", [this] {
        return load_access_document(state_.File_ModbusTCPM_SetAccess);
    });
    const Error* refusal = !doc ? &doc.error() : !topics ? &topics.error() : nullptr;
    if (refusal) {
        platform_.boxes.error(this, QString::fromStdString(refusal->message));
        return false;
    }
    topics_ = std::move(*topics);
    topic_items_.clear();
    for (const std::string& topic : topics_)
        topic_items_ << QString::fromStdString(topic);
    input_positions_ = numbers_below(Access_NByte_IN);
    output_positions_ = numbers_below(Access_NByte_OUT);

    link_topics(*doc, topics_);
    auto read = std::make_unique<Grid>(Read_Table, working_mode_);
    auto write = std::make_unique<Grid>(Write_Table, working_mode_);
    const std::size_t read_dropped = read->fill(doc->read);
    const std::size_t write_dropped = write->fill(doc->write);
    showGrids(std::move(read), std::move(write));
    pages()->setTabVisible(1, working_mode_ != 0);
    warnRowsBeyond(read_dropped, write_dropped);
    return true;
}

void TFModbus_TCP_Master_Set_Access::showDataMap() {
    const Result<TopicDocument> topics = within_memory(
        "read the topic document", [this] { return load_topic_document(state_.File_MQTT_Set_Topic); });
    if (!topics) {
        platform_.boxes.error(this, qs("The data map needs the topic document: " + topics.error().message));
        return;
    }
    const std::vector<std::string> links = publish_topic_list(topics->publish);
    const std::vector<Row> read = document_rows(grid(0), links);
    const std::vector<Row> write = document_rows(grid(1), links);
    auto* window =
        new DataMapWindow(make_data_map({working_mode_, topics->publish, topics->subscribe, read, write}),
                          platform_, path_qs(state_.Path_Conf / "Data_Map.svg"), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setRowHandler([this](MapOwner owner) { return showMapRow(owner); });
    window->open();
}

bool TFModbus_TCP_Master_Set_Access::showMapRow(MapOwner owner) {
    const int page = owner.table == TableId::ModbusRead ? 0 : owner.table == TableId::ModbusWrite ? 1 : -1;
    if (page < 0)
        return false;
    pages()->setCurrentIndex(page);
    view(page)->setCurrentCell({owner.row, page == 0 ? int{ReadCol::Position} : int{WriteCol::Position}});
    view(page)->setFocus();
    return true;
}

void TFModbus_TCP_Master_Set_Access::Btn_OKClick() {
    if (showFailure(check_access_tables(grid(0), grid(1))))
        return;
    if (!saved(within_memory("save the access document", [this] {
            return save_access_document(state_.File_ModbusTCPM_SetAccess, grid(0), grid(1), topics_);
        })))
        return;
    accept();
}

} // namespace kt

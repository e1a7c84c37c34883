#include "data_map/data_map_window.h"

#include "common/files.h"
#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/qt_text.h"
#include "shell/window_style.h"
#include "tables/access_window.h"
#include "tables/table_documents.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSvgRenderer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace kt {

namespace {

constexpr double Min_Zoom = 0.5;
constexpr double Max_Zoom = 16.0;
constexpr int Owner_Table_Role = Qt::UserRole;
constexpr int Owner_Row_Role = Qt::UserRole + 1;

} // namespace

DataMapView::DataMapView(DataMap map, QWidget* parent)
    : QWidget(parent), map_(std::move(map)), renderer_(std::make_unique<QSvgRenderer>()) {
    setObjectName(QStringLiteral("DataMapView"));
    setZoom(1.0);
}

DataMapView::~DataMapView() = default;

void DataMapView::setZoom(double zoom) {
    zoom = std::clamp(zoom, Min_Zoom, Max_Zoom);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    picture_ = data_map_picture(map_, zoom_);
    svg_ = picture_svg(picture_);
    renderer_->load(QByteArray::fromStdString(svg_));
    setFixedSize(sizeHint());
    update();
}

QSize DataMapView::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(picture_.width)), static_cast<int>(std::ceil(picture_.height)));
}

const MapPicture::Rect* DataMapView::rectAt(QPoint point) const {
    return picture_.rect_at(point.x(), point.y());
}

bool DataMapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const MapPicture::Rect* r = rectAt(help->pos()))
            QToolTip::showText(help->globalPos(), qs(r->title), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void DataMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderer_->render(&painter, QRectF(0, 0, picture_.width, picture_.height));
}

void DataMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (const MapPicture::Rect* r = rectAt(event->position().toPoint()); r && r->owner)
        emit ownerChosen(*r->owner);
}

DataMapWindow::DataMapWindow(const DataMap& map, Platform platform, QString suggested_svg, QWidget* parent)
    : QDialog(parent), platform_(platform), suggested_svg_(std::move(suggested_svg)) {
    setObjectName(QStringLiteral("FData_Map"));
    setWindowTitle(QStringLiteral("Data map"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    apply_window_style(this);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc, Editor_Title_Height));
    L_SW_Desc->setText(
        QStringLiteral("Data map: where the rules and topics meet in the gateway's data arrays"));

    view_ = new DataMapView(map);
    connect(view_, &DataMapView::ownerChosen, this, &DataMapWindow::choose);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("SB_Picture"));
    scroll->setBackgroundRole(QPalette::Base);
    scroll->setWidget(view_);

    LB_Findings = new QListWidget;
    LB_Findings->setObjectName(QStringLiteral("LB_Findings"));
    for (const MapFinding& f : map.findings) {
        auto* item = new QListWidgetItem(qs("warning: " + f.text), LB_Findings);
        if (!f.owners.empty()) {
            item->setData(Owner_Table_Role, static_cast<int>(f.owners.front().table));
            item->setData(Owner_Row_Role, f.owners.front().row);
        }
    }
    for (const std::string& line : map.left_out)
        new QListWidgetItem(qs("left out of the map: " + line), LB_Findings);
    if (LB_Findings->count() == 0)
        new QListWidgetItem(QStringLiteral("No findings."), LB_Findings);
    connect(LB_Findings, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->data(Owner_Table_Role).isValid())
            choose({static_cast<TableId>(item->data(Owner_Table_Role).toInt()),
                    item->data(Owner_Row_Role).toInt()});
    });

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(scroll);
    split->addWidget(LB_Findings);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    frame->addWidget(split, 1);

    frame->addWidget(button_bar(this, "P_Button", Editor_Bar_Height,
                                {{&Btn_ZoomIn, "Btn_ZoomIn", 16, Bar_Button_Width, Bar_Button_Height},
                                 {&Btn_ZoomOut, "Btn_ZoomOut", 134, Bar_Button_Width, Bar_Button_Height},
                                 {&Btn_SavePicture, "Btn_SavePicture", 252, 130, Bar_Button_Height},
                                 {&Btn_Close, "Btn_Close", 390, Bar_Button_Width, Bar_Button_Height}}));
    Btn_ZoomIn->setText(QStringLiteral("Zoom in"));
    Btn_ZoomOut->setText(QStringLiteral("Zoom out"));
    Btn_SavePicture->setText(QStringLiteral("Save picture..."));
    Btn_Close->setText(QStringLiteral("Close"));
    connect(Btn_ZoomIn, &QPushButton::clicked, this, [this] { view_->setZoom(view_->zoom() * 2); });
    connect(Btn_ZoomOut, &QPushButton::clicked, this, [this] { view_->setZoom(view_->zoom() / 2); });
    connect(Btn_SavePicture, &QPushButton::clicked, this, &DataMapWindow::savePicture);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    press_buttons_on_enter(this);
    resize(1000, 640);
}

void DataMapWindow::savePicture() {
    const QString file =
        platform_.files.saveFile(this, QStringLiteral("Save the data map picture"), suggested_svg_,
                                 QStringLiteral("SVG pictures (*.svg);;All files (*)"));
    if (file.isEmpty())
        return;
    if (const Status s = write_file_atomic(to_path(file), view_->svg()); !s)
        platform_.boxes.error(this, qs("The picture could not be saved: " + s.error().message));
}

void DataMapWindow::choose(MapOwner owner) {
    if (show_row_ && show_row_(owner))
        accept();
}

void add_data_map_actions(TFModbus_TCP_Master_Set_Access& window) {
    const auto show_map = [&window] {
        const Result<TopicDocument> topics = within_memory("read the topic document", [&] {
            return load_topic_document(window.state().File_MQTT_Set_Topic);
        });
        if (!topics) {
            window.platform().boxes.error(
                &window, qs("The data map needs the topic document: " + topics.error().message));
            return;
        }
        const std::vector<std::string> links = publish_topic_list(topics->publish);
        const std::vector<Row> read = document_rows(window.grid(0), links);
        const std::vector<Row> write = document_rows(window.grid(1), links);
        auto* map = new DataMapWindow(
            make_data_map({window.Working_Mode(), topics->publish, topics->subscribe, read, write}),
            window.platform(), path_qs(window.state().Path_Conf / "Data_Map.svg"), &window);
        map->setAttribute(Qt::WA_DeleteOnClose);
        map->setRowHandler([&window](MapOwner owner) {
            const int position =
                owner.table == TableId::ModbusRead ? int{ReadCol::Position} : int{WriteCol::Position};
            return (owner.table == TableId::ModbusRead || owner.table == TableId::ModbusWrite) &&
                   window.showCell(owner.table, {owner.row, position});
        });
        map->open();
    };
    for (int page = 0; page < 2; ++page)
        window.addGridAction(page, "Act_DataMap", QStringLiteral("Data map..."), show_map);
}

} // namespace kt

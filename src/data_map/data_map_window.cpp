/*
 * Shows a data map's picture in a scrolling window and turns clicks in it into jumps to table
 * rows. DataMapView lays out a MapPicture at its zoom, renders the picture's SVG, fixes its own
 * size to the picture's and finds tooltips and double-clicked owners in the same shapes.
 * DataMapWindow puts that view above a list of findings and drives its zoom from buttons, Ctrl
 * with the wheel and "Fit to window"; `fitted_` keeps refitting on each resize until another zoom
 * clears it. A chosen rule or topic goes first to the row handler, which may close the dialog, and
 * otherwise is named in the status line. add_map_entries builds the map from a table window's rows
 * and opens this window over it.
 */
#include "data_map/data_map_window.h"

#include "common/files.h"
#include "data_map/window_rows.h"
#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "shell/window_style.h"
#include "tables/access_window.h"
#include "tables/table_documents.h"
#include "tables/topic_window.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QSvgRenderer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kt {

namespace {

// The owner's table and row are kept on a list item only for findings that name an owner; the
// double-click handler tests the table role's validity to tell them apart.
constexpr int Owner_Table_Role = Qt::UserRole;
constexpr int Owner_Row_Role = Qt::UserRole + 1;
// One notch is 120 units of angleDelta, so two notches zoom by 1.25² = 1.5625 and a notch
// backwards divides by 1.25.
constexpr double Wheel_Step = 1.25; // zoom of one notch of the wheel
constexpr double Button_Step = 2.0;
constexpr int Status_Margin = 8;

// "Input array, byte 12", as the pointer over an array names the byte.
QString byte_name(DataArray a, std::int64_t byte) {
    return (a == DataArray::Input ? DataMapView::tr("Input array, byte %1")
                                  : DataMapView::tr("Output array, byte %1"))
        .arg(static_cast<qint64>(byte));
}

// The document an entry of one table window reads of the other.
QString document_name(const char* document) {
    // Any text other than "topic document" names the access document.
    return std::string_view(document) == "topic document" ? DataMapWindow::tr("topic document")
                                                          : DataMapWindow::tr("access document");
}

} // namespace

DataMapView::DataMapView(DataMap map, QWidget* parent)
    : QWidget(parent), map_(std::move(map)), renderer_(std::make_unique<QSvgRenderer>()) {
    setObjectName(QStringLiteral("DataMapView"));
    // Builds the first picture at the scale a standalone picture has, through setZoom.
    setZoom(standard_scale(map_));
}

DataMapView::~DataMapView() = default;

void DataMapView::setZoom(double zoom) {
    const ScaleRange range = picture_scales(map_);
    // A zoom that clamps to the current one returns early, so pressing "Zoom in" at the maximum
    // lays nothing out again.
    zoom = std::clamp(zoom, range.min, range.max);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    // The picture must be rebuilt before sizeHint, which reads its width and height; the SVG is
    // then reloaded so painting shows the new layout.
    picture_ = data_map_picture(map_, {.scale = zoom_});
    svg_ = picture_svg(picture_);
    renderer_->load(QByteArray::fromStdString(svg_));
    // A fixed size makes the scroll area's bars span the whole picture.
    setFixedSize(sizeHint());
    update();
}

double DataMapView::fittingZoom(int width) const {
    return fitting_scale(map_, width);
}

QSize DataMapView::sizeHint() const {
    // Rounds up so a fractional edge is not cut off, e.g. a width of 1000.4 gives 1001.
    return QSize(static_cast<int>(std::ceil(picture_.width)), static_cast<int>(std::ceil(picture_.height)));
}

const MapPicture::Rect* DataMapView::rectAt(QPoint point) const {
    return picture_.rect_at(point.x(), point.y());
}

QString DataMapView::toolTipAt(QPoint point) const {
    // A titled rect wins over the byte beneath it; a point over neither yields an empty text,
    // which hides the tooltip.
    if (const MapPicture::Rect* r = rectAt(point))
        return qs(r->title);
    if (const auto at = picture_.byte_at(point.x(), point.y()))
        return byte_name(at->array, at->byte);
    return {};
}

bool DataMapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const QString tip = toolTipAt(help->pos()); !tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this);
        else
            QToolTip::hideText();
        // The tooltip event is consumed here in both cases, so QWidget's own tooltip handling
        // never runs.
        return true;
    }
    return QWidget::event(event);
}

void DataMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Draws at the picture's own size and origin, the coordinates rect_at uses, so what is hit
    // matches what is drawn.
    renderer_->render(&painter, QRectF(0, 0, picture_.width, picture_.height));
}

void DataMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only rects that stand for a rule or topic lead anywhere; unowned marks ignore the double
    // click.
    if (const MapPicture::Rect* r = rectAt(event->position().toPoint()); r && r->owner)
        emit ownerChosen(*r->owner);
}

DataMapWindow::DataMapWindow(const DataMap& map, Platform platform, const TextTable& texts,
                             QString suggested_svg, QWidget* parent)
    : QDialog(parent), platform_(platform), suggested_svg_(std::move(suggested_svg)),
      topic_window_(qs(texts.text(Topic_Window_Title))), access_window_(qs(texts.text(Access_Window_Title))) {
    setObjectName(QStringLiteral("FData_Map"));
    setWindowTitle(tr("Data map"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    apply_window_style(this);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc, Editor_Title_Height));
    L_SW_Desc->setText(tr("Data map: where the rules and topics meet in the gateway's data arrays"));

    view_ = new DataMapView(map);
    connect(view_, &DataMapView::ownerChosen, this, &DataMapWindow::choose);
    SB_Picture = new QScrollArea;
    SB_Picture->setObjectName(QStringLiteral("SB_Picture"));
    SB_Picture->setBackgroundRole(QPalette::Base);
    SB_Picture->setWidget(view_);
    // Ctrl with the wheel and the viewport's new width reach the window through the viewport.
    SB_Picture->viewport()->installEventFilter(this);

    LB_Findings = new QListWidget;
    LB_Findings->setObjectName(QStringLiteral("LB_Findings"));
    // Only the first owner of a finding is kept, so a finding that names several rules leads to
    // the first.
    for (const MapFinding& f : map.findings) {
        auto* item = new QListWidgetItem(tr("warning: %1").arg(qs(f.text)), LB_Findings);
        if (!f.owners.empty()) {
            item->setData(Owner_Table_Role, static_cast<int>(f.owners.front().table));
            item->setData(Owner_Row_Role, f.owners.front().row);
        }
    }
    // These items carry no owner, so double-clicking them does nothing.
    for (const std::string& line : map.left_out)
        new QListWidgetItem(tr("left out of the map: %1").arg(qs(line)), LB_Findings);
    // The placeholder appears only when there are neither findings nor left-out lines.
    if (LB_Findings->count() == 0)
        new QListWidgetItem(tr("No findings."), LB_Findings);
    connect(LB_Findings, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->data(Owner_Table_Role).isValid())
            choose({static_cast<TableId>(item->data(Owner_Table_Role).toInt()),
                    item->data(Owner_Row_Role).toInt()});
    });

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(SB_Picture);
    split->addWidget(LB_Findings);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    frame->addWidget(split, 1);

    L_Status = new QLabel(this);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setWordWrap(true);
    L_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    L_Status->setContentsMargins(Status_Margin, Status_Margin / 2, Status_Margin, Status_Margin / 2);
    L_Status->setText(
        tr("Ctrl with the mouse wheel zooms around the pointer. A double click on a finding or on a "
           "bar leads to its row."));
    frame->addWidget(L_Status);

    frame->addWidget(button_bar(this, "P_Button", Editor_Bar_Height,
                                {{&Btn_ZoomIn, "Btn_ZoomIn", 16, Bar_Button_Width, Bar_Button_Height},
                                 {&Btn_ZoomOut, "Btn_ZoomOut", 134, Bar_Button_Width, Bar_Button_Height},
                                 {&Btn_ZoomFit, "Btn_ZoomFit", 252, Bar_Button_Width, Bar_Button_Height},
                                 {&Btn_SavePicture, "Btn_SavePicture", 370, 130, Bar_Button_Height},
                                 {&Btn_Close, "Btn_Close", 508, Bar_Button_Width, Bar_Button_Height}}));
    Btn_ZoomIn->setText(tr("Zoom in"));
    Btn_ZoomOut->setText(tr("Zoom out"));
    Btn_ZoomFit->setText(tr("Fit to window"));
    Btn_SavePicture->setText(tr("Save picture..."));
    Btn_Close->setText(tr("Close"));
    Btn_ZoomIn->setShortcut(QKeySequence::ZoomIn);
    Btn_ZoomOut->setShortcut(QKeySequence::ZoomOut);
    // The buttons zoom around the middle of what is shown.
    const auto zoom_middle = [this](double factor) {
        zoomAround(factor, SB_Picture->viewport()->rect().center());
    };
    connect(Btn_ZoomIn, &QPushButton::clicked, this, [zoom_middle] { zoom_middle(Button_Step); });
    connect(Btn_ZoomOut, &QPushButton::clicked, this, [zoom_middle] { zoom_middle(1 / Button_Step); });
    connect(Btn_ZoomFit, &QPushButton::clicked, this, &DataMapWindow::fitPicture);
    connect(Btn_SavePicture, &QPushButton::clicked, this, &DataMapWindow::savePicture);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    press_buttons_on_enter(this);
    resize(1000, 640);
}

std::string DataMapWindow::savedSvg() const {
    // Lays the picture out afresh with the findings below it, at the zoom on screen, so the file
    // holds text that the window's picture leaves out.
    return picture_svg(data_map_picture(view_->map(), {.scale = view_->zoom(), .findings = true}));
}

void DataMapWindow::savePicture() {
    const QString file = platform_.files.saveFile(this, tr("Save the data map picture"), suggested_svg_,
                                                  tr("SVG pictures (*.svg);;All files (*)"));
    // An empty name means the save dialog was cancelled.
    if (file.isEmpty())
        return;
    if (const Status s = write_file_atomic(to_path(file), savedSvg()); !s)
        platform_.boxes.error(this, tr("The picture could not be saved: %1").arg(qs(s.error().message)));
}

void DataMapWindow::zoomAround(double factor, QPoint at) {
    // Any manual zoom ends fit mode, so later resizes keep this zoom.
    fitted_ = false;
    // The byte under `at`, in the units of the picture's scale from its first byte.
    QScrollBar* bar = SB_Picture->horizontalScrollBar();
    const double x = view_->mapFrom(SB_Picture->viewport(), at).x();
    const double left = view_->picture().data_left;
    // Worked example: at x = 500 with data_left 100 and zoom 2, unit is 200; at zoom 4 that byte
    // sits at 100 + 800 = 900, and with the pointer at viewport x 300 the bar moves to 600,
    // leaving the byte under the pointer.
    const double unit = (x - left) / view_->zoom();
    view_->setZoom(view_->zoom() * factor);
    // Points left of the first byte (labels) leave the horizontal scroll as it is; the vertical
    // scroll is never adjusted.
    if (x >= left)
        bar->setValue(static_cast<int>(std::lround(left + unit * view_->zoom() - at.x())));
}

void DataMapWindow::fitPicture() {
    fitted_ = true;
    applyFit();
}

void DataMapWindow::applyFit() {
    // The width without a vertical scroll bar, less that bar where the picture is taller.
    const QSize room = SB_Picture->maximumViewportSize();
    int width = room.width();
    // The view's height here is the one at the current zoom, so the decision to allow for a
    // vertical bar follows the picture as it stands before refitting.
    if (view_->height() > room.height())
        width -= SB_Picture->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SB_Picture);
    view_->setZoom(view_->fittingZoom(width));
}

bool DataMapWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SB_Picture->viewport()) {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                const int delta = wheel->angleDelta().y();
                // A wheel with only a horizontal delta still counts as handled, so Ctrl never
                // scrolls the picture.
                if (delta != 0)
                    zoomAround(std::pow(Wheel_Step, delta / 120.0), wheel->position().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::Resize && fitted_) {
            applyFit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DataMapWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The viewport's size is only settled once the dialog is shown, so fit mode is applied again
    // here.
    if (fitted_)
        applyFit();
}

void DataMapWindow::choose(MapOwner owner) {
    // The row handler goes first; if it shows the row, the dialog closes with accept.
    if (show_row_ && show_row_(owner)) {
        accept();
        return;
    }
    // Publish and Subscribe rows live in the topic window, all others in the access window, whose
    // titles come from the text table.
    const bool topic = owner.table == TableId::Publish || owner.table == TableId::Subscribe;
    L_Status->setText(qs(owner_text(owner)) + QStringLiteral(" in \"") +
                      (topic ? topic_window_ : access_window_) + QStringLiteral("\""));
}

namespace {

// The cell a chosen rule or topic leads to: its "Position" where the working mode shows it, else
// its topic.
CellPos map_owner_cell(MapOwner owner, int mode) {
    // In mode 0 reads, publish and subscribe rows lead to their Topic column, in other modes to
    // Position; write rows always lead to Position.
    switch (owner.table) {
    case TableId::ModbusRead:
        return {owner.row, mode == 0 ? int{ReadCol::Topic} : int{ReadCol::Position}};
    case TableId::ModbusWrite:
        return {owner.row, WriteCol::Position};
    case TableId::Publish:
        return {owner.row, mode == 0 ? int{PubCol::Topic} : int{PubCol::Position}};
    case TableId::Subscribe:
        break;
    }
    // Subscribe is handled after the switch so the function returns a cell on every path.
    return {owner.row, mode == 0 ? int{SubCol::Topic} : int{SubCol::Position}};
}

// Adds "Data map..." to both grids of a table window: the map of the window's grids as they
// stand with the other window's document as this showing's changes leave it (a document that
// cannot be read is reported, naming `document`). A row of the window's own tables that is chosen
// in the map becomes current there.
void add_map_entries(TableWindow& window, const char* document) {
    // The lambda holds the window by reference; that stays valid because the map dialog is the
    // window's child and deletes itself on close.
    const auto show_map = [&window, document] {
        const Result<ProjectRows> r =
            within_memory("read the tables of the data map", [&window] { return window_rows(window); });
        if (!r) {
            window.platform().boxes.error(&window, DataMapWindow::tr("The data map needs the %1: %2")
                                                       .arg(document_name(document), qs(r.error().message)));
            return;
        }
        auto* map = new DataMapWindow(make_data_map(r->tables()), window.platform(), window.texts(),
                                      path_qs(window.state().Path_Conf / "Data_Map.svg"), &window);
        map->setAttribute(Qt::WA_DeleteOnClose);
        // The mode is captured from the rows read at opening, so later mode changes do not alter
        // where a choice leads.
        map->setRowHandler([&window, mode = r->mode](MapOwner owner) {
            return window.showCell(owner.table, map_owner_cell(owner, mode));
        });
        map->open();
    };
    // The same entry goes on both grid pages of the window.
    for (int page = 0; page < 2; ++page)
        window.addGridAction(page, "Act_DataMap", QT_TRANSLATE_NOOP("GridMenu", "Data map..."), show_map);
}

} // namespace

void add_data_map_actions(TFModbus_TCP_Master_Set_Access& window) {
    // The access window's map also needs the topic document, which is the one named when it cannot
    // be read.
    add_map_entries(window, "topic document");
}

void add_data_map_actions(TFMQTT_Set_Topic& window) {
    // The topic window's map also needs the access document, which is the one named when it cannot
    // be read.
    add_map_entries(window, "access document");
}

} // namespace kt

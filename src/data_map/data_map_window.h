#pragma once

#include "data_map/data_map.h"
#include "data_map/data_map_picture.h"
#include "shell/platform.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

class QListWidget;
class QPushButton;
class QLabel;
class QSvgRenderer;

namespace kt {

class TFModbus_TCP_Master_Set_Access;

/// The picture of a data map, drawn from its SVG at a chosen zoom; a pointer over a rule or
/// topic names it, a double click chooses it.
class DataMapView : public QWidget {
    Q_OBJECT

public:
    DataMapView(DataMap map, QWidget* parent = nullptr);
    ~DataMapView() override;

    /// Pixels per byte of a data array; the picture is laid out anew for it, so texts and lanes
    /// keep their size.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QSize sizeHint() const override;

    /// The rule or topic at a point of the widget, if any.
    const MapPicture::Rect* rectAt(QPoint point) const;
    /// The picture as an SVG document, and its shapes.
    const std::string& svg() const { return svg_; }
    const MapPicture& picture() const { return picture_; }

signals:
    void ownerChosen(MapOwner owner);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    DataMap map_;
    MapPicture picture_;
    std::string svg_;
    std::unique_ptr<QSvgRenderer> renderer_;
    double zoom_ = 0;
};

/// "Data map": the picture of a map and its findings. A double click on a finding or on a
/// rule of the picture offers that row to the row handler; when the handler shows it, the
/// window closes. "Save picture..." writes the SVG to a file.
class DataMapWindow : public QDialog {
    Q_OBJECT

public:
    DataMapWindow(const DataMap& map, Platform platform, QString suggested_svg, QWidget* parent = nullptr);

    DataMapView* view() const { return view_; }
    QListWidget* findings() const { return LB_Findings; }

    /// Writes the picture to a file chosen in the save dialog.
    void savePicture();

    /// Shows a chosen row in the window that opened the map; answers whether it could.
    void setRowHandler(std::function<bool(MapOwner)> handler) { show_row_ = std::move(handler); }

private:
    void choose(MapOwner owner);

    std::function<bool(MapOwner)> show_row_;
    Platform platform_;
    QString suggested_svg_;
    DataMapView* view_ = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QListWidget* LB_Findings = nullptr;
    QPushButton* Btn_ZoomIn = nullptr;
    QPushButton* Btn_ZoomOut = nullptr;
    QPushButton* Btn_SavePicture = nullptr;
    QPushButton* Btn_Close = nullptr;
};

/// Adds "Data map..." to both grids of the access window: the map of the rules as they stand
/// (unsaved edits included) and the saved topics, in a window of its own; a rule chosen there
/// becomes current in its grid.
void add_data_map_actions(TFModbus_TCP_Master_Set_Access& window);

} // namespace kt

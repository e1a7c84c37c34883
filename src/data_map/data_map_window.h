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
class QScrollArea;
class QSvgRenderer;

// The "Data map" window over the picture of data_map_picture.h, and the "Data map..." entries
// that open it from the grids of both table windows (added by the composition root).
namespace kt {

class TextTable;
class TFMQTT_Set_Topic;
class TFModbus_TCP_Master_Set_Access;

/// The picture of a data map, drawn from its SVG at a chosen zoom; a pointer over a rule or
/// topic names it, a double click chooses it.
class DataMapView : public QWidget {
    Q_OBJECT

public:
    DataMapView(DataMap map, QWidget* parent = nullptr);
    ~DataMapView() override;

    /// Pixels per byte of a data array (per row in the synchronous mode); the picture is laid
    /// out anew for it, so texts and lanes keep their size. Kept within the picture's limits.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    /// The zoom at which the picture fills `width` pixels.
    double fittingZoom(int width) const;
    QSize sizeHint() const override;

    /// The rule or topic at a point of the widget, if any.
    const MapPicture::Rect* rectAt(QPoint point) const;
    /// What the tooltip names at a point: the rule, topic or finding there, else the byte.
    QString toolTipAt(QPoint point) const;
    /// The picture as an SVG document, and its shapes.
    const std::string& svg() const { return svg_; }
    const MapPicture& picture() const { return picture_; }
    const DataMap& map() const { return map_; }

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

/// "Data map": the picture of a map and its findings. It opens fitted to its width; Ctrl with
/// the mouse wheel zooms around the pointer, the wheel alone scrolls. A double click on a
/// finding or on a rule or topic of the picture offers that row to the row handler: when the
/// handler shows it, the window closes, else the window says in which table window the row is.
/// "Save picture..." writes the picture as shown, with the findings below it, as SVG.
class DataMapWindow : public QDialog {
    Q_OBJECT

public:
    DataMapWindow(const DataMap& map, Platform platform, const TextTable& texts, QString suggested_svg,
                  QWidget* parent = nullptr);

    DataMapView* view() const { return view_; }
    QScrollArea* scrollArea() const { return SB_Picture; }
    QListWidget* findings() const { return LB_Findings; }
    QLabel* status() const { return L_Status; }

    /// Writes the picture to a file chosen in the save dialog.
    void savePicture();
    /// The picture as "Save picture..." writes it.
    std::string savedSvg() const;

    /// Zooms by `factor` keeping the byte under `at` (a point of the scroll area's viewport)
    /// where it is.
    void zoomAround(double factor, QPoint at);
    /// Fits the picture to the width of the window, and keeps it fitted as the window is
    /// resized until the user zooms.
    void fitPicture();

    /// Shows a chosen row in the window that opened the map; answers whether it could.
    void setRowHandler(std::function<bool(MapOwner)> handler) { show_row_ = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose(MapOwner owner);
    void applyFit();

    std::function<bool(MapOwner)> show_row_;
    Platform platform_;
    QString suggested_svg_;
    QString topic_window_; ///< the titles of the windows that hold the rows
    QString access_window_;
    bool fitted_ = true;
    DataMapView* view_ = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QScrollArea* SB_Picture = nullptr;
    QListWidget* LB_Findings = nullptr;
    QLabel* L_Status = nullptr;
    QPushButton* Btn_ZoomIn = nullptr;
    QPushButton* Btn_ZoomOut = nullptr;
    QPushButton* Btn_ZoomFit = nullptr;
    QPushButton* Btn_SavePicture = nullptr;
    QPushButton* Btn_Close = nullptr;
};

/// Adds "Data map..." to both grids of the access window: the map of the rules as they stand
/// (unsaved edits included) and the saved topics, in a window of its own; a rule chosen there
/// becomes current in its grid.
void add_data_map_actions(TFModbus_TCP_Master_Set_Access& window);

/// Adds "Data map..." to both grids of the topic window: the map of the topics as they stand
/// and the saved rules; a topic chosen there becomes current in its grid.
void add_data_map_actions(TFMQTT_Set_Topic& window);

} // namespace kt

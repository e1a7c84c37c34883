#pragma once

#include "params/pargen_controls.h"

#include <QWidget>

class QPushButton;
class QToolButton;

namespace kt {

/// A collapsible category panel: a header with the caption and an expand/collapse chevron at
/// the right, and a content area whose controls are placed at fixed pixel positions.
class CategoryPanel : public QWidget {
    Q_OBJECT

public:
    /// Height of the header row, counted in the panel's height.
    static constexpr int Header_Height = Panel_Header_Height;

    CategoryPanel(const QString& object_name, QWidget* parent);

    /// The parent of the panel's controls; their positions are relative to it.
    QWidget* content() const { return content_; }

    void setCaption(const QString& caption);
    QString caption() const;

    /// Shows or hides the content; the panel shrinks to its header while collapsed.
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }

    /// The full height of the expanded panel, header included.
    void setExpandedHeight(int height);
    int expandedHeight() const { return expanded_height_; }

signals:
    /// The user opened the panel through its header.
    void expandedByUser();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggleByUser();
    void placeChildren();
    void applyHeight();

    QPushButton* header_ = nullptr;
    QToolButton* chevron_ = nullptr;
    QWidget* content_ = nullptr;
    bool expanded_ = true;
    int expanded_height_ = Header_Height;
};

} // namespace kt

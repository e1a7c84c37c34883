/*
 * Builds a collapsible panel: a bold header button, a chevron tool button laid over the header's
 * right end, and a content widget below. Clicking either button toggles the panel. The panel fixes
 * its own height to expanded_height_ when open or Header_Height when closed, and it places its
 * children by hand on every resize.
 */
#include "params/category_panel_widget.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace kt {

namespace {
constexpr int Chevron_Width = 24;
}

CategoryPanel::CategoryPanel(const QString& object_name, QWidget* parent) : QWidget(parent) {
    setObjectName(object_name);

    // The whole header is a flat button, so a click anywhere on it toggles the panel.
    header_ = new QPushButton(this);
    header_->setObjectName(object_name + QStringLiteral("_Header"));
    // Keeps the header from becoming a dialog's default button, which Enter would press.
    header_->setAutoDefault(false);
    header_->setFocusPolicy(Qt::NoFocus);
    header_->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding-left: 8px; font-weight: bold; }"));

    chevron_ = new QToolButton(header_);
    chevron_->setObjectName(object_name + QStringLiteral("_Chevron"));
    chevron_->setAutoRaise(true);
    chevron_->setFocusPolicy(Qt::NoFocus);

    content_ = new QWidget(this);
    content_->setObjectName(object_name + QStringLiteral("_Content"));

    connect(header_, &QPushButton::clicked, this, &CategoryPanel::toggleByUser);
    // The chevron is a child of the header and takes its own clicks, so it needs its own
    // connection.
    connect(chevron_, &QToolButton::clicked, this, &CategoryPanel::toggleByUser);
    applyHeight();
}

void CategoryPanel::setCaption(const QString& caption) {
    header_->setText(caption);
}

QString CategoryPanel::caption() const {
    return header_->text();
}

void CategoryPanel::setExpanded(bool expanded) {
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    applyHeight();
}

void CategoryPanel::setExpandedHeight(int height) {
    // Never below the header, so the content height expanded_height_ - Header_Height is at least
    // 0.
    expanded_height_ = std::max(height, static_cast<int>(Header_Height));
    applyHeight();
}

void CategoryPanel::toggleByUser() {
    setExpanded(!expanded_);
    if (expanded_)
        emit expandedByUser();
}

void CategoryPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void CategoryPanel::placeChildren() {
    const int w = width();
    header_->setGeometry(0, 0, w, Header_Height);
    // Right-aligned: at width 300 the chevron starts at 276, and a panel narrower than 24 keeps it
    // at 0.
    chevron_->setGeometry(std::max(0, w - Chevron_Width), 0, Chevron_Width, Header_Height);
    content_->setGeometry(0, Header_Height, w, expanded_height_ - Header_Height);
}

void CategoryPanel::applyHeight() {
    chevron_->setArrowType(expanded_ ? Qt::UpArrow : Qt::DownArrow);
    content_->setVisible(expanded_);
    setFixedHeight(expanded_ ? expanded_height_ : static_cast<int>(Header_Height));
    // The children are also placed directly here, because a fixed height equal to the current one
    // brings no resize event.
    placeChildren();
}

} // namespace kt

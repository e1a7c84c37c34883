#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>

namespace kt {

/// A list box whose drop-down grows to its widest entry, so that an entry wider than the box
/// (a long device variant, a longer translation) shows whole. Measured when the drop-down
/// opens, with the font and entries it shows then.
class DropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override {
        QAbstractItemView* entries = view();
        const int scroll_bar = entries->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, entries);
        entries->setMinimumWidth(entries->sizeHintForColumn(0) + 2 * entries->frameWidth() + scroll_bar);
        QComboBox::showPopup();
    }
};

} // namespace kt

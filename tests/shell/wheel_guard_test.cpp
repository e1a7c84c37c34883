// The lists and number boxes of the windows take the mouse wheel only while they have the focus.
#include "gui/window_helpers.h"
#include "shell/window_style.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace kt {
namespace {

// A window of the program's style whose scroll area holds more lines than it shows, each with a
// list and a number box.
struct ScrollingWindow {
    QDialog window;
    QScrollArea* scroll = nullptr;
    std::vector<QComboBox*> lists;
    std::vector<QSpinBox*> numbers;
    QLineEdit* before = nullptr;

    ScrollingWindow() {
        apply_window_style(&window);
        auto* frame = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        frame->addWidget(before);
        scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        auto* lines = new QWidget(scroll);
        auto* column = new QVBoxLayout(lines);
        for (int i = 0; i < 20; ++i) {
            auto* list = new QComboBox(lines);
            list->addItems({"Copy", "Add", "Add NPoint"});
            auto* number = new QSpinBox(lines);
            number->setRange(-100, 100);
            column->addWidget(list);
            column->addWidget(number);
            lists.push_back(list);
            numbers.push_back(number);
        }
        scroll->setWidget(lines);
        frame->addWidget(scroll);
        window.resize(300, 200);
        window.show();
        before->setFocus();
        QApplication::processEvents();
    }
    int scrolled() const { return scroll->verticalScrollBar()->value(); }
};

TEST(WheelGuard, AListTakesTheWheelOnlyWithTheFocus) {
    ScrollingWindow w;
    ASSERT_GT(w.scroll->verticalScrollBar()->maximum(), 0);
    QComboBox* list = w.lists[0];
    QSpinBox* number = w.numbers[0];

    // Over a list without the focus: the area scrolls, the list keeps its choice and the focus
    // stays where it was.
    turn_wheel(list, {5, 5}, -120);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_GT(w.scrolled(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w.before);
    // Over a number box, also over its own edit.
    int at = w.scrolled();
    turn_wheel(number, {5, 5}, -120);
    EXPECT_EQ(number->value(), 0);
    EXPECT_GT(w.scrolled(), at);
    at = w.scrolled();
    turn_wheel(number->findChild<QLineEdit*>(), {2, 2}, 120);
    EXPECT_EQ(number->value(), 0);
    EXPECT_LT(w.scrolled(), at);
    EXPECT_EQ(QApplication::focusWidget(), w.before);
    // A wheel event the program sends, not only the display's.
    at = w.scrolled();
    QWheelEvent sent(QPointF(5, 5), QPointF(list->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &sent);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_GT(w.scrolled(), at);

    // With the focus, the list and the number box take the wheel, and the area stays.
    list->setFocus();
    at = w.scrolled();
    turn_wheel(list, {5, 5}, -120);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(w.scrolled(), at);
    number->setFocus();
    turn_wheel(number->findChild<QLineEdit*>(), {2, 2}, 120);
    EXPECT_EQ(number->value(), 1);
    EXPECT_EQ(w.scrolled(), at);
}

} // namespace
} // namespace kt

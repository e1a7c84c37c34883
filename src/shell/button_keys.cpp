/*
 * Makes Enter press a focused push button. One event filter, created on first use and parented to
 * the application, is installed on the root if it is a push button and on every push button under
 * it. The filter takes plain Return, or keypad Enter, on an enabled, visible button and clicks it;
 * every other event passes on.
 */
#include "shell/button_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace kt {

namespace {

// One filter for every button of the program: it lives as long as the application.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keypad Enter carries the keypad modifier, which is masked out; Shift, Ctrl or Alt with
        // Enter pass through untouched.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        // Returning true consumes the key.
        return true;
    }
};

EnterPresses* filter() {
    // A single static instance; as a child of the application, it is deleted with it.
    static EnterPresses* instance = new EnterPresses(QCoreApplication::instance());
    return instance;
}

} // namespace

void press_buttons_on_enter(QWidget* root) {
    if (!root)
        return;
    if (auto* button = qobject_cast<QPushButton*>(root))
        button->installEventFilter(filter());
    // Only buttons that exist at the call are covered; later ones need another call.
    for (QPushButton* button : root->findChildren<QPushButton*>())
        button->installEventFilter(filter());
}

} // namespace kt

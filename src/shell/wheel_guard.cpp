#include "shell/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace kt {

namespace {

bool guarded(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// The list or number box that `widget` is or lies in (an editable list's text box, a number
// box's own edit), within its window; nullptr for any other widget.
QWidget* guarded_control(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (guarded(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool has_focus(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

// One filter for the whole program, living as long as the application.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && guarded(watched)) {
            // The wheel alone must not move the focus into a list, which would then take it.
            auto* control = static_cast<QWidget*>(watched);
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto* from = static_cast<QWidget*>(watched);
        QWidget* control = guarded_control(from);
        if (!control || has_focus(control))
            return false;
        passOn(*static_cast<QWheelEvent*>(event), from, control);
        return true;
    }

private:
    // The wheel goes to what holds the control, up to its window, as Qt passes on a wheel that a
    // widget leaves: to each in turn until one takes it. Done here rather than by ignoring the
    // event, so that it holds for events the program sends as well as for the user's.
    static void passOn(QWheelEvent& wheel, QWidget* from, QWidget* control) {
        bool taken = false;
        for (QWidget* holder = control->parentWidget(); holder && !taken; holder = holder->parentWidget()) {
            QWheelEvent copy(from->mapTo(holder, wheel.position()), wheel.globalPosition(),
                             wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(),
                             wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
            copy.setTimestamp(wheel.timestamp());
            QCoreApplication::sendEvent(holder, &copy);
            taken = copy.isAccepted();
            if (holder->isWindow() || holder->testAttribute(Qt::WA_NoMousePropagation))
                break;
        }
        // Either way the control does not see it, and Qt passes it on no further.
        wheel.setAccepted(true);
    }
};

} // namespace

void guard_wheel_of_lists() {
    static WheelGuard* guard = [] {
        auto* g = new WheelGuard(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g);
        return g;
    }();
    (void)guard;
}

} // namespace kt

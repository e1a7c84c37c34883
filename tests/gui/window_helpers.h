#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h> // inline only: marks an event as the display's
#include <gtest/gtest.h>

#include <functional>

// Helpers that drive windows in tests.
namespace kt {

/// Runs `act` on the first visible window of type W once it shows (modal windows block the
/// test until then); a window still open after a few seconds is closed so a fault fails
/// instead of hanging.
template <class W, class F>
void when_shown(F act) {
    auto* poll = new QTimer(qApp);
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, started, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* win = qobject_cast<W*>(w); win && win->isVisible()) {
                poll->stop();
                poll->deleteLater();
                delete started;
                act(win);
                return;
            }
        }
        if (started->elapsed() > 5000) {
            poll->stop();
            poll->deleteLater();
            delete started;
            ADD_FAILURE() << "window did not show";
            if (auto* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    poll->start(5);
}

/// Runs the event loop until `done` holds or a few seconds pass; whether it holds.
inline bool wait_for(const std::function<bool()>& done) {
    QElapsedTimer started;
    started.start();
    while (!done() && started.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

/// A turn of the mouse wheel (`delta` eighths of a degree, -120 one notch towards the user) over
/// `target` at `at`, delivered as the display delivers it: the wheel may give the widget the
/// focus, and goes on to what holds the widget while none takes it.
inline void turn_wheel(QWidget* target, QPoint at, int delta) {
    QWheelEvent e(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(target, &e);
}

/// The child of `window` with the object name `name`; a missing one fails the test.
template <class W = QWidget>
W* child_of(const QWidget* window, const char* name) {
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

/// A click with the left mouse button on a label.
inline void click_label(QLabel* label) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
}

} // namespace kt

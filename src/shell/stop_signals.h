#pragma once

#include <QObject>

class QSocketNotifier;

// The signals by which a desktop session or a terminal asks a program to stop (SIGTERM,
// SIGINT, SIGHUP), turned into a Qt signal on the user-interface thread, so that the
// configurator ends as a close of its main window does and its settings are still written.
// The composition root (app/) holds the one instance.
namespace kt {

class StopSignals : public QObject {
    Q_OBJECT

public:
    /// Takes over the three signals until it is destroyed; only one instance may exist.
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

signals:
    /// One of the signals arrived.
    void stopRequested();

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kt

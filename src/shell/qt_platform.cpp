#include "shell/qt_platform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStyle>
#include <QTimer>

namespace kt {

namespace {

QString box_title() {
    return QCoreApplication::applicationName();
}

MessageBoxes::Answer answer_of(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Yes:
        return MessageBoxes::Answer::Yes;
    case QMessageBox::No:
        return MessageBoxes::Answer::No;
    default:
        return MessageBoxes::Answer::Cancel;
    }
}

// A process that can be let go: Qt would otherwise end a still running program when its
// QProcess goes away, but a program that outlives the wait limit is meant to keep running.
class ReleasableProcess : public QProcess {
public:
    using QProcess::QProcess;
    void release() { setProcessState(QProcess::NotRunning); }
};

// Swallows the user's input to every window while a started program runs, and keeps the user
// from closing a window under the waiting code. Only the user's close requests (the close box,
// Alt+F4) are refused: accept(), reject(), done() and close() close a dialog through the same
// event, and the program's own code must still be able to do so.
class InputRefusal : public QObject {
public:
    InputRefusal() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputRefusal() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputRefusal(const InputRefusal&) = delete;
    InputRefusal& operator=(const InputRefusal&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        case QEvent::Close:
            // A window's widget gets the user's close request as a spontaneous event and the
            // program's own as a plain one; both pass its native window as spontaneous events,
            // so only the widget's is refused. Refused means ignored: an accepted close event
            // that is filtered out still closes the window.
            if (watched->isWidgetType() && event->spontaneous()) {
                event->ignore();
                return true;
            }
            return QObject::eventFilter(watched, event);
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void QtMessageBoxes::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, box_title(), text, QMessageBox::Ok);
}

void QtMessageBoxes::warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, box_title(), text, QMessageBox::Ok);
}

MessageBoxes::Answer QtMessageBoxes::yesNo(QWidget* parent, const QString& text) {
    const auto b = QMessageBox::question(parent, box_title(), text, QMessageBox::Yes | QMessageBox::No);
    // Closing the box with Escape or its close button counts as No.
    return b == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

MessageBoxes::Answer QtMessageBoxes::yesNoDefaultNo(QWidget* parent, const QString& text) {
    const auto b =
        QMessageBox::question(parent, box_title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return b == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

MessageBoxes::Answer QtMessageBoxes::yesNoCancel(QWidget* parent, const QString& text) {
    return answer_of(QMessageBox::question(parent, box_title(), text,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
}

void QtMessageBoxes::errorList(QWidget* parent, const QString& text, const QStringList& lines) {
    QDialog box(parent);
    box.setWindowTitle(box_title());
    auto* icon = new QLabel(&box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    auto* label = new QLabel(text, &box);
    label->setWordWrap(true);
    auto* list = new QListWidget(&box);
    list->setObjectName(QStringLiteral("LB_Lines"));
    // A line longer than the box wraps to its width instead of being cut off, and the box can be
    // made larger; Ctrl+C copies the selected lines, or all of them.
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems(lines);
    auto* copy = new QAction(list);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, list, [list] {
        QStringList chosen;
        for (int i = 0; i < list->count(); ++i)
            if (list->selectedItems().isEmpty() || list->item(i)->isSelected())
                chosen << list->item(i)->text();
        QApplication::clipboard()->setText(chosen.join(QLatin1Char('\n')));
    });
    list->addAction(copy);
    box.setSizeGripEnabled(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QGridLayout(&box);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(label, 0, 1);
    layout->addWidget(list, 1, 0, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    box.resize(720, 360);
    box.exec();
}

QString QtFileDialogs::openFile(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtFileDialogs::saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

bool QtUrlOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

Status QtProgramStarter::run(const QString& program, const QStringList& arguments,
                             const QString& working_folder, bool /*hidden*/,
                             std::chrono::milliseconds limit) {
    // A started program gets no show state here: a desktop program opens its own windows.
    ReleasableProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(working_folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return Error{process.errorString().toStdString()};
    const InputRefusal refusal;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        if (clock.elapsed() >= limit.count()) {
            process.release();
            break;
        }
        // Paint and timer events go on; clicks and keys are refused until the program has ended.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    return {};
}

Result<QByteArray> QtHttpClient::get(const HttpRequest& request) {
    QNetworkAccessManager manager; // a fresh one per request: its cookie jar is always empty
    manager.setProxy(QNetworkProxy::NoProxy);
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest get(request.url);
    get.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    get.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    get.setRawHeader("Accept", request.accept);
    get.setRawHeader("Connection", "close");

    const InputRefusal refusal;
    QNetworkReply* reply = manager.get(get);
    QByteArray body;
    QString failure;
    QEventLoop loop;
    QTimer clock;
    clock.setSingleShot(true);
    QObject::connect(&clock, &QTimer::timeout, &loop, [&] {
        failure = QStringLiteral("no answer within %1 ms").arg(request.timeout.count());
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > request.answer_limit && failure.isEmpty()) {
            failure = QStringLiteral("the answer is longer than %1 bytes").arg(request.answer_limit);
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    clock.start(request.timeout);
    if (!reply->isFinished())
        loop.exec();
    clock.stop();
    if (!failure.isEmpty())
        return Error{failure.toStdString()};
    if (reply->error() != QNetworkReply::NoError)
        return Error{reply->errorString().toStdString()};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return Error{"the server answered with status " + std::to_string(status)};
    body += reply->readAll();
    if (body.size() > request.answer_limit)
        return Error{"the answer is longer than " + std::to_string(request.answer_limit) + " bytes"};
    return body;
}

} // namespace kt

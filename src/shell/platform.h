#pragma once

#include "common/result.h"
#include "shell/icmp_echo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>

class QWidget;

namespace kt {
class PeerProbes;
}

// What the windows take from the desktop, each behind a small interface so that every
// window can be driven by tests without a person: message boxes, the open and save dialogs,
// opening an address in the browser, starting a program, HTTP requests, ICMP echo and the
// tests against the real broker and Modbus devices.
namespace kt {

class MessageBoxes {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~MessageBoxes() = default;
    /// Error icon, one OK button.
    virtual void error(QWidget* parent, const QString& text) = 0;
    /// Warning icon, one OK button.
    virtual void warning(QWidget* parent, const QString& text) = 0;
    /// Question with Yes and No.
    virtual Answer yesNo(QWidget* parent, const QString& text) = 0;
    /// Question with Yes and No whose default button is No, so that Enter cannot throw work away
    /// or go on despite a fault: for "Discard the changes...?" and "Compile it anyway?".
    virtual Answer yesNoDefaultNo(QWidget* parent, const QString& text) = 0;
    /// Question with Yes, No and Cancel.
    virtual Answer yesNoCancel(QWidget* parent, const QString& text) = 0;
    /// Error icon, the text above a scrollable list of lines, one OK button.
    virtual void errorList(QWidget* parent, const QString& text, const QStringList& lines) = 0;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    /// The chosen file, or an empty text when the user cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    /// The file to write, chosen in a dialog that starts at `suggested` (a folder, or a path
    /// with a file name) and asks before an existing file is replaced; an empty text when the
    /// user cancelled.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// Opens an address with the desktop's default handler (the web browser, or the program for
    /// a file's type); false when the desktop has none to hand it to.
    virtual bool open(const QUrl& url) = 0;
};

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    /// Starts `program` directly (never through a shell) in `working_folder` (empty: this
    /// program's own) and waits until it ends or `limit` passes; the windows keep repainting
    /// but take no input meanwhile. Fails with the reason when the program could not be started.
    virtual Status run(const QString& program, const QStringList& arguments, const QString& working_folder,
                       bool hidden, std::chrono::milliseconds limit) = 0;
};

/// One HTTP GET request.
struct HttpRequest {
    QUrl url;
    QByteArray accept;                 ///< the Accept header
    std::chrono::milliseconds timeout; ///< the whole request may take this long
    qint64 answer_limit;               ///< a longer answer counts as a failure
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    /// Sends the request, without cookies and without following redirects, and returns the body
    /// of a successful (2xx) answer; any other status, a time-out, a longer answer or a network
    /// failure fails with the reason. The windows keep repainting but take no input meanwhile.
    virtual Result<QByteArray> get(const HttpRequest& request) = 0;
};

/// The desktop services a window may use; the composition root owns the implementations.
struct Platform {
    MessageBoxes& boxes;
    FileDialogs& files;
    UrlOpener& urls;
    ProgramStarter& programs;
    HttpClient& http;
    IcmpEcho& echo;
    PeerProbes& probes; ///< the tests against the real broker and Modbus devices
};

} // namespace kt

#pragma once

#include "net/peer_probes.h"
#include "shell/icmp_socket.h"
#include "shell/platform.h"

// The desktop services of the real program: Qt message boxes and file dialogs, the desktop's
// web browser, programs started without a shell, HTTP through Qt Network and ICMP echo through
// a socket.
namespace kt {

class QtMessageBoxes : public MessageBoxes {
public:
    void error(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    Answer yesNo(QWidget* parent, const QString& text) override;
    Answer yesNoDefaultNo(QWidget* parent, const QString& text) override;
    Answer yesNoCancel(QWidget* parent, const QString& text) override;
    void errorList(QWidget* parent, const QString& text, const QStringList& lines) override;
};

class QtFileDialogs : public FileDialogs {
public:
    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
};

class QtUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

/// Starts a program directly with its argument list: nothing passes through a command
/// interpreter, so no argument text is ever read as a command. While it waits, the windows
/// keep repainting but refuse user input and cannot be closed. A program still running when
/// the limit passes is left running on its own.
class QtProgramStarter : public ProgramStarter {
public:
    Status run(const QString& program, const QStringList& arguments, const QString& working_folder,
               bool hidden, std::chrono::milliseconds limit) override;
};

/// HTTP through Qt Network, one connection per request and no proxy. Qt Network cannot send an
/// HTTP/1.0 request line, so the request is HTTP/1.1 with "Connection: close": one request and
/// one answer per connection, as with HTTP/1.0. Like a started program, the request refuses
/// user input while it runs.
class QtHttpClient : public HttpClient {
public:
    Result<QByteArray> get(const HttpRequest& request) override;
};

/// The real desktop services, owned by the composition root.
class QtPlatform {
public:
    Platform platform() { return Platform{boxes_, files_, urls_, programs_, http_, echo_, probes_}; }

private:
    QtMessageBoxes boxes_;
    QtFileDialogs files_;
    QtUrlOpener urls_;
    QtProgramStarter programs_;
    QtHttpClient http_;
    SocketIcmpEcho echo_;
    NetworkProbes probes_;
};

} // namespace kt

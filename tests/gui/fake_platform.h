#pragma once

#include "shell/platform.h"
#include "test_support/fake_echo.h"
#include "test_support/fake_probes.h"

#include <QString>
#include <deque>
#include <vector>

namespace kt {

/// Test double of every desktop service: records what a window asked and answers from
/// scripted queues (an empty queue answers No, "cancelled" for file dialogs and a network
/// failure for HTTP requests).
class FakePlatform : public MessageBoxes,
                     public FileDialogs,
                     public UrlOpener,
                     public ProgramStarter,
                     public HttpClient {
public:
    struct Box {
        enum Kind { Error, Warning, YesNo, YesNoDefaultNo, YesNoCancel, ErrorList } kind;
        QString text;
        QStringList lines = {}; ///< the list of an ErrorList box
    };
    struct Start {
        QString program;
        QStringList arguments;
        QString working_folder;
        bool hidden;
        std::chrono::milliseconds limit;
    };

    std::vector<Box> boxes_shown;
    std::deque<Answer> answers;
    std::deque<QString> chosen_files;
    std::vector<QString> dialog_folders;
    std::vector<QString> dialog_titles;  ///< the title of every file dialog, open or save
    std::vector<QString> dialog_filters; ///< and its filter
    std::deque<QString> files_to_save;   ///< the save dialog's answers
    std::vector<QString> save_suggested; ///< what each save dialog offered
    std::vector<QUrl> opened;
    bool open_succeeds = true; ///< false: the desktop has no program for what is opened
    std::vector<Start> started;
    bool start_succeeds = true;
    std::vector<HttpRequest> http_requests;
    std::deque<Result<QByteArray>> http_answers;
    FakeClock clock;
    FakeEcho echo{clock};
    FakeProbes probes;

    void error(QWidget*, const QString& text) override { boxes_shown.push_back({Box::Error, text}); }
    void warning(QWidget*, const QString& text) override { boxes_shown.push_back({Box::Warning, text}); }
    Answer yesNo(QWidget*, const QString& text) override {
        boxes_shown.push_back({Box::YesNo, text});
        return next_answer();
    }
    Answer yesNoDefaultNo(QWidget*, const QString& text) override {
        boxes_shown.push_back({Box::YesNoDefaultNo, text});
        return next_answer();
    }
    Answer yesNoCancel(QWidget*, const QString& text) override {
        boxes_shown.push_back({Box::YesNoCancel, text});
        return next_answer();
    }
    void errorList(QWidget*, const QString& text, const QStringList& lines) override {
        boxes_shown.push_back({Box::ErrorList, text, lines});
    }
    QString saveFile(QWidget*, const QString& title, const QString& suggested,
                     const QString& filter) override {
        dialog_titles.push_back(title);
        dialog_filters.push_back(filter);
        save_suggested.push_back(suggested);
        return next_file(files_to_save);
    }
    QString openFile(QWidget*, const QString& title, const QString& folder, const QString& filter) override {
        dialog_titles.push_back(title);
        dialog_filters.push_back(filter);
        dialog_folders.push_back(folder);
        return next_file(chosen_files);
    }
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return open_succeeds;
    }
    Status run(const QString& program, const QStringList& arguments, const QString& working_folder,
               bool hidden, std::chrono::milliseconds limit) override {
        started.push_back({program, arguments, working_folder, hidden, limit});
        if (!start_succeeds)
            return Error{"No such file or directory"};
        return {};
    }
    Result<QByteArray> get(const HttpRequest& request) override {
        http_requests.push_back(request);
        if (http_answers.empty())
            return Error{"Host not found"};
        Result<QByteArray> a = http_answers.front();
        http_answers.pop_front();
        return a;
    }

    Platform platform() { return Platform{*this, *this, *this, *this, *this, echo, probes}; }

private:
    Answer next_answer() {
        if (answers.empty())
            return Answer::No;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    /// A file dialog's scripted answer; an empty text (cancelled) when none is left.
    static QString next_file(std::deque<QString>& files) {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

} // namespace kt

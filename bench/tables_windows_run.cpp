// An offscreen run of the two table windows on the largest project the editors allow: the
// time to open each window (load, fill the model, first paint), to press OK (validate and
// save), to repaint while scrolling through every row, and to paste a block of 1,024 x 6 cells
// from the clipboard, undo and redo it (each with the repaint). Prints the median of several runs.
//
//   tables_windows_run [SCREENSHOT_FOLDER]   also saves a picture of each window there
#include "full_tables_project.h"
#include "gui/fake_platform.h"
#include "shell/app_state.h"
#include "shell/text_table.h"
#include "tables/access_window.h"
#include "tables/grid_view.h"
#include "tables/table_editing.h"
#include "tables/template_window.h"
#include "tables/topic_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Times {
    std::vector<double> open, ok, scroll_page;
};

Times measure(kt::TableWindow& w, const std::function<bool()>& load, int runs) {
    Times t;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        if (!load())
            throw std::runtime_error("the window did not open");
        w.show();
        QApplication::processEvents();
        w.grab(); // the first paint, whole
        t.open.push_back(ms_since(start));

        // Every page of the first grid, each repainted at once.
        kt::TableGrid* grid = w.view(0);
        QScrollBar* bar = grid->verticalScrollBar();
        for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
            start = Clock::now();
            bar->setValue(v);
            grid->viewport()->repaint();
            t.scroll_page.push_back(ms_since(start));
        }

        start = Clock::now();
        w.findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
        t.ok.push_back(ms_since(start));
        if (w.result() != QDialog::Accepted)
            throw std::runtime_error("OK did not save the tables");
    }
    return t;
}

// Ctrl+V of a full block of six columns at the first cell, Ctrl+Z and Ctrl+Y, each with the
// repaint of the grid; the window is left as it was.
void measure_editing(kt::TableWindow& w, int runs) {
    QString block;
    for (int r = 1; r <= 1024; ++r)
        block +=
            QStringLiteral("plant/area7/boiler%1/temperature\tY\t2\tFloat\t4\t%2\r\n").arg(r).arg(r % 1400);
    QGuiApplication::clipboard()->setText(block);
    kt::TableGrid* grid = w.view(0);
    std::vector<double> paste, undo, redo;
    auto timed = [grid](std::vector<double>& times, QAction* action) {
        const auto start = Clock::now();
        action->trigger();
        grid->viewport()->repaint();
        times.push_back(ms_since(start));
    };
    for (int i = 0; i < runs; ++i) {
        grid->setCurrentCell({1, kt::PubCol::Topic});
        timed(paste, w.editing().action("Act_Paste"));
        if (w.grid(0).cell(1024, kt::PubCol::Topic) != "plant/area7/boiler1024/temperature")
            throw std::runtime_error("the block was not pasted");
        timed(undo, w.editing().action("Act_Undo"));
        timed(redo, w.editing().action("Act_Redo"));
        w.editing().action("Act_Undo")->trigger();
    }
    std::printf("%-32s paste of 1024 x 6 cells %6.1f ms   undo %6.1f ms   redo %6.1f ms\n", "", median(paste),
                median(undo), median(redo));
}

void print(const char* name, const Times& t) {
    std::printf("%-32s open %7.1f ms   OK %7.1f ms   scroll: %zu pages, median %5.2f ms, worst %5.2f ms\n",
                name, median(t.open), median(t.ok), t.scroll_page.size(), median(t.scroll_page),
                *std::max_element(t.scroll_page.begin(), t.scroll_page.end()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    kt::bench::FullTablesProject project;
    kt::AppState state;
    state.Path_Conf = project.dir.path();
    state.Set_Files();
    const kt::TextTable texts;
    kt::FakePlatform fake;
    kt::RowClipboard clipboard;

    kt::TFMQTT_Set_Topic topics(state, texts, fake.platform(), clipboard);
    kt::TFTopicTemplate topic_template(texts, fake.platform());
    topics.setTemplateWindow(&topic_template);
    kt::TFModbus_TCP_Master_Set_Access access(state, texts, fake.platform(), clipboard);

    constexpr int Runs = 7;
    std::printf("1024 + 1024 topics, 512 + 512 access rules, asynchronous mode, %d runs each:\n", Runs);
    print("TFMQTT_Set_Topic", measure(
                                  topics, [&] { return topics.loadDocument(); }, Runs));
    print("TFModbus_TCP_Master_Set_Access", measure(
                                                access, [&] { return access.loadDocument(); }, Runs));
    topics.loadDocument();
    topics.show();
    measure_editing(topics, Runs);
    topics.hide();
    std::printf("OK saved %ju and %ju bytes\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(state.File_MQTT_Set_Topic)),
                static_cast<std::uintmax_t>(std::filesystem::file_size(state.File_ModbusTCPM_SetAccess)));
    if (!fake.boxes_shown.empty())
        std::printf("unexpected message: %s\n", fake.boxes_shown.front().text.toUtf8().constData());

    if (argc > 1) {
        const QString folder = QString::fromLocal8Bit(argv[1]);
        topics.loadDocument();
        topics.show();
        topics.grab().save(folder + QStringLiteral("/topics.png"));
        access.loadDocument();
        access.show();
        access.grab().save(folder + QStringLiteral("/access.png"));
        topic_template.TopicTemplate = true;
        topic_template.Working_Mode = 1;
        topic_template.setText("{\"value\": $VALUE$,\r\n \"time\": \"$TIME$\"}");
        topic_template.show();
        topic_template.grab().save(folder + QStringLiteral("/template.png"));
    }
    return 0;
}

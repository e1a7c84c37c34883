#pragma once

#include "watch/watch.h"
#include "watch/watch_run.h"

#include <QAbstractTableModel>
#include <QColor>
#include <chrono>
#include <map>
#include <vector>

// The watch window's table: one line per publish topic of the project, then one per topic that
// arrived and no row expects. It takes the watch's changes in batches; the time since each
// topic's last message is worked out when a line is painted, from the time of the last batch.
namespace kt {

class WatchTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Row,
        State,
        Messages,
        SinceLast,
        Mean,
        Expected,
        Mnemonic,
        Topic,
        Payload,
        Keywords,
        Count
    };
    /// The role by which the table sorts: numbers where a column holds numbers.
    static constexpr int SortRole = Qt::UserRole;

    explicit WatchTableModel(std::vector<WatchRowStatus> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Takes a batch of changes, seen at `now`; the lines are repainted once.
    void apply(const WatchRun::Changes& changes, std::chrono::steady_clock::time_point now);
    /// The colour of a state's lines.
    static QColor stateColour(WatchState state);

private:
    struct Line {
        WatchRowStatus status;
        bool unexpected = false;
        UnexpectedTopic topic;
    };
    QString cell(const Line& line, int column) const;
    QVariant sortKey(const Line& line, int column) const;

    std::vector<Line> lines_;
    std::size_t rows_ = 0; ///< the project's rows come first
    std::map<std::string, std::size_t> unexpected_at_;
    std::chrono::steady_clock::time_point now_;
};

} // namespace kt

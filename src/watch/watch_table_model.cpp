/*
 * Shows the watch's rows in a Qt table: the constructor takes one line per project row from a
 * snapshot, and apply merges each batch from WatchRun::takeChanges. apply replaces project rows by
 * index and appends a line the first time an unexpected topic appears, found again by topic
 * through unexpected_at_. data serves the display text, a numeric sort key, state colours,
 * tooltips and alignment for each line; sortKey falls back to cell, so columns without numbers
 * sort by their text. The time since the last message is measured against now_, the time of the
 * last batch.
 */
#include "watch/watch_table_model.h"

#include "shell/qt_text.h"

#include <QCoreApplication>

namespace kt {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

namespace {

// Indexed by Column, so the order must match the enum; the texts are marked for translation and
// translated in headerData under the same context.
constexpr const char* Headers[WatchTableModel::Count] = {
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Row"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "State"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Messages"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Since last"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Mean interval"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Expected"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Mnemonic"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Topic"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Last payload"),
    QT_TRANSLATE_NOOP("kt::WatchTableModel", "Keywords")};

// A state as the table shows it (the command line names it in English: watch.h's state_name).
QString state_text(WatchState state) {
    switch (state) {
    case WatchState::Waiting:
        return WatchTableModel::tr("waiting");
    case WatchState::Live:
        return WatchTableModel::tr("live");
    case WatchState::Late:
        return WatchTableModel::tr("late");
    case WatchState::Silent:
        return WatchTableModel::tr("silent");
    case WatchState::NotSubscribed:
        return WatchTableModel::tr("not subscribed");
    case WatchState::NotSent:
        return WatchTableModel::tr("not sent");
    case WatchState::NoChangeSeen:
        return WatchTableModel::tr("no change seen");
    }
    // Reached only for a value outside the enumerators; the cell is then empty.
    return {};
}

// Joins "name=value" pairs with two spaces: two keywords give "a=1  b=2".
QString keyword_cell(const std::vector<KeywordShown>& keywords) {
    QStringList parts;
    for (const KeywordShown& k : keywords)
        parts << qs(k.name) + QLatin1Char('=') + qs(k.value);
    return parts.join(QStringLiteral("  "));
}

} // namespace

WatchTableModel::WatchTableModel(std::vector<WatchRowStatus> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows.size()), now_(std::chrono::steady_clock::now()) {
    for (WatchRowStatus& s : rows)
        lines_.push_back({std::move(s), false, {}});
}

int WatchTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int WatchTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QColor WatchTableModel::stateColour(WatchState state) {
    switch (state) {
    case WatchState::Live:
        return {198, 239, 206};
    case WatchState::Late:
        return {255, 235, 156};
    case WatchState::Silent:
        return {255, 199, 206};
    case WatchState::NotSubscribed:
        return {217, 217, 217};
    case WatchState::NotSent:
        return {237, 237, 237};
    // These states return an invalid colour, which data turns into no background, so the view's
    // default shows.
    case WatchState::Waiting:
    case WatchState::NoChangeSeen:
        break;
    }
    return {};
}

QString WatchTableModel::cell(const Line& line, int column) const {
    // A topic no row expects has only a state, a count, a topic and a payload; its other cells
    // stay empty.
    if (line.unexpected) {
        const UnexpectedTopic& t = line.topic;
        switch (column) {
        case State:
            return tr("not in the project");
        case Messages:
            return QString::number(t.messages);
        case Topic:
            return qs(t.topic);
        case Payload:
            return qs(t.last_payload);
        default:
            return {};
        }
    }
    const WatchRowStatus& s = line.status;
    switch (column) {
    case Row:
        return QString::number(s.row);
    case State:
        return state_text(s.state);
    case Messages:
        return QString::number(s.messages);
    case SinceLast:
        // Measured from the last batch's time, so the value moves only when apply runs.
        return s.last_at ? qs(tenths(duration_cast<milliseconds>(now_ - *s.last_at))) : QStringLiteral("-");
    case Mean:
        return s.mean_interval ? qs(interval_text(*s.mean_interval)) : QStringLiteral("-");
    case Expected:
        return s.expected ? qs(interval_text(*s.expected)) : QStringLiteral("-");
    case Mnemonic:
        return qs(s.mnemonic);
    case Topic:
        return qs(s.topic);
    case Payload:
        // A payload seen only as a retained message is flagged, since it may predate the watch.
        return s.retained_only ? tr("(retained from before) %1").arg(qs(s.last_payload)) : qs(s.last_payload);
    case Keywords:
        return keyword_cell(s.keywords);
    default:
        return {};
    }
}

QVariant WatchTableModel::sortKey(const Line& line, int column) const {
    // Lines that have no number for a column sort after those that have one.
    constexpr qlonglong None = std::numeric_limits<qlonglong>::max();
    const WatchRowStatus& s = line.status;
    switch (column) {
    case Row:
        return line.unexpected ? None : qlonglong{s.row};
    case Messages:
        // Message counts compare as numbers across both kinds of line.
        return line.unexpected ? qlonglong(line.topic.messages) : qlonglong(s.messages);
    case SinceLast:
        return !line.unexpected && s.last_at
                   ? qlonglong(duration_cast<milliseconds>(now_ - *s.last_at).count())
                   : None;
    case Mean:
        return !line.unexpected && s.mean_interval ? qlonglong(s.mean_interval->count()) : None;
    case Expected:
        return !line.unexpected && s.expected ? qlonglong(s.expected->count()) : None;
    default:
        return cell(line, column);
    }
}

QVariant WatchTableModel::data(const QModelIndex& index, int role) const {
    // Rows past the end get no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Line& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cell(line, index.column());
    case SortRole:
        return sortKey(line, index.column());
    case Qt::BackgroundRole: {
        // Unexpected lines get one fixed colour, whatever state their status holds.
        const QColor colour = line.unexpected ? QColor(221, 235, 247) : stateColour(line.status.state);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ToolTipRole:
        if (line.unexpected)
            return tr("A topic under the project's first level that no row of the project expects");
        // Only State and Expected carry a tooltip: the status note when there is one, otherwise
        // the basis of the expected interval.
        if (index.column() == State || index.column() == Expected) {
            const WatchRowStatus& s = line.status;
            return qs(s.note.empty() ? s.expected_basis : s.note);
        }
        return {};
    case Qt::TextAlignmentRole:
        // Row through Expected, except State, hold numbers and are right-aligned.
        return index.column() <= Expected && index.column() != State
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant WatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers have text; vertical headers and other roles get nothing.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Count)
        return QCoreApplication::translate("kt::WatchTableModel", Headers[section]);
    return {};
}

// Project rows are replaced in place; an index at or past rows_ is skipped, so an unexpected line
// is never overwritten by a row status.
void WatchTableModel::apply(const WatchRun::Changes& changes, std::chrono::steady_clock::time_point now) {
    now_ = now;
    for (const auto& [index, status] : changes.rows)
        if (index < rows_)
            lines_[index].status = status;
    if (changes.unexpected_changed) {
        std::vector<Line> added;
        for (const UnexpectedTopic& t : changes.unexpected) {
            // A known topic is updated in place; only topics not seen before are collected for
            // insertion.
            if (const auto at = unexpected_at_.find(t.topic); at != unexpected_at_.end()) {
                lines_[at->second].topic = t;
                continue;
            }
            added.push_back({{}, true, t});
        }
        if (!added.empty()) {
            // New lines go in as one block at the end, so the view learns of them once: 5 lines
            // plus 2 new ones insert rows 5 to 6.
            const int first = static_cast<int>(lines_.size());
            beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
            for (Line& l : added) {
                // The index is recorded before the push, which is the new line's position.
                unexpected_at_[l.topic.topic] = lines_.size();
                lines_.push_back(std::move(l));
            }
            endInsertRows();
        }
    }
    // One notice for every line: the time since the last message moves on for each of them.
    if (!lines_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, Count - 1));
}

} // namespace kt

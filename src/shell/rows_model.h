#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

// A read-only table of texts for the previews of the windows (the rules and topics a device
// adds, the moves of an arrangement): a QAbstractTableModel over plain rows of texts.
namespace kt {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit RowsModel(QStringList headers, QObject* parent = nullptr);

    /// Shows these rows instead of the ones before; each row holds a text per header.
    void setRows(std::vector<QStringList> rows);
    const std::vector<QStringList>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    std::vector<QStringList> rows_;
};

} // namespace kt

#pragma once

#include "tables/grid_commands.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace kt {

class TextTable;

/// "Fill Series" (`FFillSeries`): one line per column of the selected block, where the user
/// picks how the column goes on from row to row (copied, a number added, Address by NPoint, ...)
/// and by how much. The window runs the fill with the steps chosen.
class FillSeriesDialog : public QDialog {
    Q_OBJECT

public:
    FillSeriesDialog(const TextTable& texts, QWidget* parent = nullptr);

    /// Shows the block's columns with the steps they can take, the first proposed.
    void setBlock(const Grid& grid, const CellBlock& block);
    /// The step chosen for each column.
    std::vector<SeriesColumn> steps() const;

    /// Shows the dialog for a block; the steps chosen, or nothing when the user cancelled.
    virtual std::optional<std::vector<SeriesColumn>> choose(const Grid& grid, const CellBlock& block);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    struct Line {
        std::vector<SeriesColumn> choices;
        QComboBox* step;
        QSpinBox* amount;
    };

    void fitToLines();

    const TextTable& texts_;
    QWidget* P_Title = nullptr;
    QWidget* P_Bottom = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QWidget* P_Steps = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    std::vector<Line> lines_;
};

} // namespace kt

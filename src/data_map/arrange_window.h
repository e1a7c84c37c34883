#pragma once

#include "data_map/arrange.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// "Arrange positions" (`FArrange`): every move of an arrangement of the data arrays (row, old
// and new Position) before anything changes, what it decided, and the data map's findings after
// it; and the access window's grid entry "Arrange positions..." that opens it and makes the moves.
namespace kt {

class RowsModel;
class TFModbus_TCP_Master_Set_Access;

class ArrangeDialog : public QDialog {
    Q_OBJECT

public:
    explicit ArrangeDialog(const Arrangement& arrangement, QWidget* parent = nullptr);

    RowsModel* movesModel() const { return moves_; }

private:
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Summary = nullptr;
    QTableView* TV_Moves = nullptr;
    QPlainTextEdit* TE_Notes = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    RowsModel* moves_ = nullptr;
};

/// Adds "Arrange positions..." to both grids of the access window: the arrangement of the
/// window's rules as they stand and the topics as this showing leaves them, shown in the dialog;
/// on OK the rules move in the grids as one step and the topics with the window's OK.
void add_arrange_actions(TFModbus_TCP_Master_Set_Access& window);

/// The entry itself.
void arrange_positions(TFModbus_TCP_Master_Set_Access& window);

} // namespace kt

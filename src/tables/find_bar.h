#pragma once

#include "tables/grid_find.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kt {

/// The find and replace bar of a table window (`P_Find`), below the tables: the text to find,
/// Match case, Whole cell, the count of matching cells and, for replacing, the new text. It
/// only gathers what to do; the window searches the grid and reports back.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QWidget* parent = nullptr);

    /// Shows the bar with the find text selected; `replacing` shows the replace row as well.
    void open(bool replacing);
    /// Hides the bar.
    void close();

    FindOptions options() const;
    QString replacement() const;
    /// Shows how many cells match.
    void showCount(int matches);
    /// Says that no cell matches the text.
    void showNotFound();
    /// Says in how many cells Replace All replaced the text.
    void showReplaced(int cells);

signals:
    void findNext();
    void findPrevious();
    void replaceOne();
    void replaceAll();
    /// The text or an option changed: the count is out of date.
    void searchChanged();
    /// The bar was closed from the keyboard or its Close button.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* L_Find;
    QLineEdit* E_Find;
    QLineEdit* E_Replace;
    QCheckBox* CB_MatchCase;
    QCheckBox* CB_WholeCell;
    QLabel* L_FindCount;
    QLabel* L_Replace;
    QPushButton* Btn_FindPrevious;
    QPushButton* Btn_FindNext;
    QPushButton* Btn_Replace;
    QPushButton* Btn_ReplaceAll;
    QPushButton* Btn_CloseFind;
};

} // namespace kt

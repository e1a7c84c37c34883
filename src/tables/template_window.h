#pragma once

#include "shell/platform.h"
#include "tables/table_columns.h"

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace kt {

class TextTable;

/// "Set Topic" / "Set Template": edits the text of one cell of the topic window on several
/// lines (line breaks are CR LF in the cell) and lists the keywords that may stand in it.
class TFTopicTemplate : public QDialog {
    Q_OBJECT

public:
    TFTopicTemplate(const TextTable& texts, Platform platform, QWidget* parent = nullptr);

    /// Set by the caller before each showing: a template cell (else a topic or any other cell),
    /// the working mode, and the table (0 publish, 1 subscribe).
    bool TopicTemplate = false;
    int Working_Mode = 0;
    int Pub_Sub = 0;
    /// The column of the cell: OK takes only what a list or check-box column offers (one of its
    /// items, "Y" or "N", or nothing); any text for a text column or when not set.
    const Column* Cell_Column = nullptr;

    /// Puts the texts of the text table on the window.
    void Set_Lang();

    /// Clears the editor and puts a cell's text into it.
    void setText(const std::string& cell_text);
    /// The editor's whole text as the cell holds it: line breaks as CR LF; an unedited text as
    /// it was given.
    std::string text() const;

    /// Cancel, Escape and the close box: after a change, asks whether to discard it first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Btn_OKClick();
    void FormShow();
    void Laod_Keywords();

    const TextTable& texts_;
    Platform platform_;
    std::string given_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QPlainTextEdit* RE_TopicTemplate = nullptr;
    QSplitter* Splitter1 = nullptr;
    QLabel* L_List_Keywords = nullptr;
    QTableWidget* ASG_Keywords = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace kt

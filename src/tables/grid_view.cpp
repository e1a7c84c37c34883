#include "tables/grid_view.h"

#include "tables/grid_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <utility>

namespace kt {

namespace {

// The text a cell held when its editor opened: an edit that changes nothing leaves the cell
// alone, so a text that a one-line editor cannot hold (a template with line breaks) survives
// an editor opened and closed without typing.
constexpr const char* Original_Property = "kt_original_text";

// Items a cell's drop-down list shows at once; longer lists scroll.
constexpr int List_Rows = 20;

bool unchanged(const QWidget* editor, const QString& text) {
    return editor->property(Original_Property).toString() == text;
}

void remember(QWidget* editor, const QModelIndex& index) {
    editor->setProperty(Original_Property, index.data(Qt::EditRole).toString());
}

// Text cells: a one-line edit.
class TextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        remember(editor, index);
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit && !unchanged(editor, edit->text()))
            model->setData(index, edit->text(), Qt::EditRole);
    }
};

// Fixed and editable lists: a drop-down list of the column's items.
class ListDelegate : public QStyledItemDelegate {
public:
    ListDelegate(bool editable, ListItems items, QObject* parent)
        : QStyledItemDelegate(parent), editable_(editable), items_(std::move(items)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* list = new QComboBox(parent);
        list->setEditable(editable_);
        // A list of a usual height that scrolls, below or above the cell: the style's own
        // popup would show all of a "Position" list's 1,500 items as high as the screen.
        list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        list->setMaxVisibleItems(List_Rows);
        const auto* model = qobject_cast<const GridModel*>(index.model());
        if (model && model->grid())
            list->addItems(items_(model->grid()->column(index.column())));
        return list;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* list = qobject_cast<QComboBox*>(editor);
        if (!list)
            return;
        remember(editor, index);
        const QString text = index.data(Qt::EditRole).toString();
        list->setCurrentIndex(list->findText(text, Qt::MatchExactly));
        if (editable_) {
            list->setEditText(text);
            // Typing over the cell replaces its text, as in every text cell.
            list->lineEdit()->selectAll();
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* list = qobject_cast<QComboBox*>(editor);
        // A fixed list without a choice keeps the cell's text, even one that is not an item.
        if (!list || (!editable_ && list->currentIndex() < 0) || unchanged(editor, list->currentText()))
            return;
        model->setData(index, list->currentText(), Qt::EditRole);
    }

private:
    bool editable_;
    ListItems items_;
};

// A click with Shift, Ctrl (or Alt, Meta) held: it changes the selection and nothing else, so
// it neither ticks a check box nor opens a cell's editor.
bool selection_click(const QMouseEvent* mouse) {
    return (mouse->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Check boxes: a centred box that a plain click or the space bar toggles.
class CheckBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        QStyleOptionViewItem box = opt;
        const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        box.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, indicator.size(), opt.rect);
        box.state &= ~QStyle::State_HasFocus;
        box.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            toggle = mouse->button() == Qt::LeftButton && !selection_click(mouse) &&
                     option.rect.contains(mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            break;
        }
        if (!toggle)
            return false;
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

} // namespace

TableGrid::TableGrid(GridModel* model, ListItems list_items, QWidget* parent)
    : QTableView(parent), model_(model), list_items_(std::move(list_items)) {
    setModel(model_);
    // The row numbers are the view's row header, so they stay in sight while the columns
    // scroll sideways; the column that holds them in the grid is not shown as a column.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    disconnect(verticalHeader(), &QHeaderView::sectionPressed, this, nullptr);
    disconnect(verticalHeader(), &QHeaderView::sectionEntered, this, nullptr);
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, &TableGrid::rowNumberPressed);
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (double_click_)
            double_click_(section + 1, 0);
    });
    // The corner above the row numbers carries the column's title and selects nothing.
    setCornerButtonEnabled(false);
    corner_ = findChild<QAbstractButton*>();
    if (corner_)
        corner_->installEventFilter(this);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (corner_)
            corner_->update();
    });
    horizontalHeader()->setFixedHeight(22);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    // The view's own delayed edit on a click in a selected cell turns away the keys typed while
    // it waits (they would only search the column), so the grid runs that delay itself.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    delayed_edit_.setSingleShot(true);
    connect(&delayed_edit_, &QTimer::timeout, this, [this] {
        if (pressed_selected_.isValid() && pressed_selected_ == currentIndex() && state() != EditingState)
            edit(currentIndex());
    });
    setItemDelegate(new TextDelegate(this));
    fixed_list_ = new ListDelegate(false, list_items_, this);
    editable_list_ = new ListDelegate(true, list_items_, this);
    check_box_ = new CheckBoxDelegate(this);

    // Sizing a column on a header double click follows the program's option, never the
    // header's own default.
    disconnect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            &TableGrid::headerDoubleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &TableGrid::headerDoubleClicked);

    // The header only names, hints and sizes its columns: a click on it moves no cell and
    // selects nothing, so the row buttons and the double click keep acting on the cell the
    // user chose.
    horizontalHeader()->setSectionsClickable(false);

    // The row-number column is fixed: no key, drag or click makes one of its cells current.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && rowNumberColumn(current.column()))
            setCurrentIndex(model_->index(current.row(), firstDataColumn()));
    });
}

bool TableGrid::rowNumberColumn(int column) const {
    return column == 0 && model_->grid();
}

int TableGrid::firstDataColumn() const {
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!rowNumberColumn(c) && !isColumnHidden(c))
            return c;
    return 0;
}

void TableGrid::applyColumns() {
    const Grid* grid = model_->grid();
    if (!grid)
        return;
    for (int c = 0; c < grid->column_count(); ++c) {
        const Column& column = grid->column(c);
        switch (column.editor) {
        case Editor::FixedList:
            setItemDelegateForColumn(c, fixed_list_);
            break;
        case Editor::EditableList:
            setItemDelegateForColumn(c, editable_list_);
            break;
        case Editor::CheckBox:
            setItemDelegateForColumn(c, check_box_);
            break;
        case Editor::RowNumber:
        case Editor::Text:
            setItemDelegateForColumn(c, nullptr);
            break;
        }
        setColumnWidth(c, column.width);
        if (column.editor == Editor::RowNumber) {
            setColumnHidden(c, true);
            verticalHeader()->setFixedWidth(column.width);
            verticalHeader()->setHidden(grid->hidden(c));
        } else {
            setColumnHidden(c, grid->hidden(c));
        }
    }
}

CellPos TableGrid::currentCell() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? GridModel::cellOf(index) : CellPos{0, 0};
}

void TableGrid::setCurrentCell(CellPos cell) {
    const QModelIndex index = model_->cellIndex(cell.row, cell.column);
    if (!index.isValid())
        return;
    // The cell alone is selected, whatever keys are held: this is a move made by the program.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void TableGrid::Grid_DblClick_AutoSize(int row, int column) {
    if (row == 0 && autosize_enabled_ && autosize_enabled_())
        resizeColumnToContents(column);
}

void TableGrid::headerDoubleClicked(int column) {
    Grid_DblClick_AutoSize(0, column);
    if (double_click_)
        double_click_(0, column);
}

void TableGrid::rowNumberPressed(int section) {
    // A row number leaves the current cell where it is; where the grid selects rows, it
    // selects its row and makes the row's first data cell current. Shift adds the rows from
    // the current one to it, Ctrl adds the row to the rows selected.
    if (!select_rows_)
        return;
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    const int from = keys & Qt::ShiftModifier && currentIndex().isValid() ? currentIndex().row() : section;
    const QModelIndex first = model_->index(std::min(from, section), firstDataColumn());
    const QModelIndex last = model_->index(std::max(from, section), model_->columnCount() - 1);
    const bool add = (keys & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    selectionModel()->select(QItemSelection(first, last),
                             add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    if (!(keys & Qt::ShiftModifier))
        selectionModel()->setCurrentIndex(model_->index(section, firstDataColumn()),
                                          QItemSelectionModel::NoUpdate);
}

bool TableGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_ && event->type() == QEvent::Paint) {
        QPainter painter(corner_);
        QStyleOptionHeader option;
        option.initFrom(corner_);
        // Drawn as an enabled header although the corner takes no clicks.
        option.state |= QStyle::State_Enabled | QStyle::State_Raised;
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.rect = corner_->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        option.textAlignment = Qt::AlignCenter;
        option.text = rowNumberTitle();
        style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

QString TableGrid::rowNumberTitle() const {
    return model_->grid() ? model_->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

bool TableGrid::columnShown(int column) const {
    return rowNumberColumn(column) ? !verticalHeader()->isHidden() : !isColumnHidden(column);
}

void TableGrid::mousePressEvent(QMouseEvent* event) {
    delayed_edit_.stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    first_click_ = index;
    first_click_text_ = index.isValid() ? index.data(Qt::EditRole).toString() : QString();
    const bool selected = event->button() == Qt::LeftButton && !selection_click(event) && index.isValid() &&
                          state() != EditingState && selectionModel()->isSelected(index);
    pressed_selected_ = selected ? QPersistentModelIndex(index) : QPersistentModelIndex();
    QTableView::mousePressEvent(event);
}

void TableGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (std::exchange(swallow_release_, false)) {
        // The release that ends a double click handled elsewhere: a check box must not take it
        // as a click.
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
    if (pressed_selected_.isValid() && indexAt(event->position().toPoint()) == pressed_selected_ &&
        state() != EditingState)
        delayed_edit_.start(QApplication::doubleClickInterval());
}

void TableGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    delayed_edit_.stop();
    pressed_selected_ = QPersistentModelIndex();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && double_click_) {
        const CellPos cell = GridModel::cellOf(index);
        // The first click of the double click has toggled a check box already. The handler
        // sees the cell as it was; where it takes the double click, the cell stays so.
        const QString after_first_click = index.data(Qt::EditRole).toString();
        const bool toggled = first_click_ == index && after_first_click != first_click_text_;
        if (toggled)
            model_->restoreCellText(cell.row, cell.column, first_click_text_.toStdString());
        if (double_click_(cell.row, cell.column)) {
            // The first click's change is gone, so is its step of the undo history.
            if (toggled)
                model_->withdrawLastEdit();
            swallow_release_ = true;
            event->accept();
            return;
        }
        if (toggled)
            model_->restoreCellText(cell.row, cell.column, after_first_click.toStdString());
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TableGrid::Grid_Enter_Jump() {
    const Grid* grid = model_->grid();
    if (!grid)
        return;
    const std::vector<int> shown = grid->shown_columns();
    if (const std::optional<CellPos> next = kt::Grid_Enter_Jump(currentCell(), shown, grid->row_count()))
        setCurrentCell(*next);
}

void TableGrid::keyPressEvent(QKeyEvent* event) {
    delayed_edit_.stop();
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid, whose Tab walks its cells.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QAbstractScrollArea::focusNextPrevChild(!back);
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && jumps()) {
        // The jump swallows Enter, also where it does not move. Enter passed on by an open
        // editor is left to closeEditor, which jumps once the edit is committed.
        if (state() != EditingState)
            Grid_Enter_Jump();
        event->accept();
        return;
    }
    if (state() != EditingState && key_handler_ && key_handler_(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TableGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Enter in a cell's editor commits the edit; with the jump on it also moves on.
    const bool jump = hint == QAbstractItemDelegate::SubmitModelCache && jumps();
    QTableView::closeEditor(editor, jump ? QAbstractItemDelegate::NoHint : hint);
    if (jump)
        Grid_Enter_Jump();
}

void TableGrid::finishEditing() {
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace kt

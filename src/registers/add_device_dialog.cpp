/*
 * A dialog that builds the same device plan interactively from the project rows given at
 * construction. Editing the file field, or changing the address notation, rereads the register
 * list into list_ through fileEdited. Every other field calls replan, which runs plan_device on
 * the current form, and showPlan then fills the summary, the preview table and the notes. OK is
 * enabled only while an accepted plan exists. filling_ stops replan while the dialog sets a field
 * itself, and prefix_typed_ keeps a prefix the user typed when a new file is chosen.
 */
#include "registers/add_device_dialog.h"

#include "common/files.h"
#include "exchange/table_exchange.h"
#include "registers/device_preview.h"
#include "shell/button_keys.h"
#include "shell/qt_text.h"
#include "shell/rows_model.h"
#include "shell/window_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace kt {

namespace {

constexpr int Client_Width = 960;
constexpr int Client_Height = 640;

// Builds a spin box with its object name, range and start value; QSpinBox clamps a start value
// that lies outside the range.
QSpinBox* spin_box(QWidget* parent, const char* name, int low, int high, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

} // namespace

AddDeviceDialog::AddDeviceDialog(ProjectRows project, Platform platform, std::filesystem::path folder,
                                 QWidget* parent)
    : QDialog(parent), project_(std::move(project)), platform_(platform), folder_(std::move(folder)) {
    setObjectName(QStringLiteral("FAddDevice"));
    setWindowTitle(tr("Add device from register list"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    apply_window_style(this);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(4);
    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc));
    L_SW_Desc->setText(tr("Add a device from its register list: read rules and topics in one step"));

    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(8, 0, 8, 0);
    const DeviceChoices defaults;
    E_File = new QLineEdit(fields);
    E_File->setObjectName(QStringLiteral("E_File"));
    Btn_Browse = new QPushButton(tr("Browse..."), fields);
    Btn_Browse->setObjectName(QStringLiteral("Btn_Browse"));
    E_IP = new QLineEdit(fields);
    E_IP->setObjectName(QStringLiteral("E_IP"));
    E_Port = spin_box(fields, "E_Port", 1, 65535, defaults.port);
    E_Slave = spin_box(fields, "E_Slave", 1, 247, defaults.slave);
    E_Prefix = new QLineEdit(fields);
    E_Prefix->setObjectName(QStringLiteral("E_Prefix"));
    // The poll time starts at 1000 ms when the project's mode is 0; in any other mode it starts at
    // the DeviceChoices default.
    E_Poll = spin_box(fields, "E_Poll", 1, 100000000, project_.mode == 0 ? 1000 : defaults.poll_ms);
    E_Gap = spin_box(fields, "E_Gap", 0, 123, defaults.gap);
    CB_Template = new QComboBox(fields);
    CB_Template->setObjectName(QStringLiteral("CB_Template"));
    CB_Template->addItems({tr("The value alone ($VALUE$)"), tr("A JSON object with value, unit and time")});
    CB_Addresses = new QComboBox(fields);
    CB_Addresses->setObjectName(QStringLiteral("CB_Addresses"));
    CB_Addresses->addItems({tr("Automatic: the classic notation (40001) when every address is written in it"),
                            tr("As written: protocol addresses, the first register is 0"),
                            tr("Counted from 1: register 1 is protocol address 0")});
    CB_OnChange = new QCheckBox(tr("Publish when the value changes"), fields);
    CB_OnChange->setObjectName(QStringLiteral("CB_OnChange"));
    CB_OnChange->setChecked(defaults.on_change);
    // At its minimum of 0 the box shows "no timer" instead of the number.
    E_Timer = spin_box(fields, "E_Timer", 0, 999999999, 0);
    E_Timer->setSpecialValueText(tr("no timer"));
    CB_ReadOnly = new QCheckBox(tr("Read only: no set topics or write rules for writable values"), fields);
    CB_ReadOnly->setObjectName(QStringLiteral("CB_ReadOnly"));

    int row = 0;
    grid->addWidget(new QLabel(tr("Register list"), fields), row, 0);
    grid->addWidget(E_File, row, 1, 1, 4);
    grid->addWidget(Btn_Browse, row++, 5);
    grid->addWidget(new QLabel(tr("Device address"), fields), row, 0);
    grid->addWidget(E_IP, row, 1);
    grid->addWidget(new QLabel(tr("Port"), fields), row, 2);
    grid->addWidget(E_Port, row, 3);
    grid->addWidget(new QLabel(tr("Slave ID"), fields), row, 4);
    grid->addWidget(E_Slave, row++, 5);
    grid->addWidget(new QLabel(tr("Topic prefix"), fields), row, 0);
    grid->addWidget(E_Prefix, row, 1);
    grid->addWidget(new QLabel(tr("Poll time (ms)"), fields), row, 2);
    grid->addWidget(E_Poll, row, 3);
    grid->addWidget(new QLabel(tr("Gap (registers)"), fields), row, 4);
    grid->addWidget(E_Gap, row++, 5);
    grid->addWidget(new QLabel(tr("Payload"), fields), row, 0);
    grid->addWidget(CB_Template, row, 1);
    grid->addWidget(new QLabel(tr("Addresses"), fields), row, 2);
    grid->addWidget(CB_Addresses, row++, 3, 1, 3);
    grid->addWidget(CB_OnChange, row, 1);
    grid->addWidget(new QLabel(tr("Publish every (ms)"), fields), row, 2);
    grid->addWidget(E_Timer, row, 3);
    grid->addWidget(CB_ReadOnly, row++, 4, 1, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    frame->addWidget(fields);

    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    L_Summary->setWordWrap(true);
    L_Summary->setContentsMargins(8, 4, 8, 4);
    L_Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frame->addWidget(L_Summary);

    auto* split = new QSplitter(Qt::Vertical, this);
    preview_ = new RowsModel(
        {tr("Table"), tr("Row"), tr("Topic or rule"), tr("What"), tr("Bytes"), tr("From the list")}, this);
    TV_Preview = new QTableView(split);
    TV_Preview->setObjectName(QStringLiteral("TV_Preview"));
    TV_Preview->setModel(preview_);
    TV_Preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    TV_Preview->horizontalHeader()->setStretchLastSection(true);
    TV_Preview->verticalHeader()->setVisible(false);
    TE_Notes = new QPlainTextEdit(split);
    TE_Notes->setObjectName(QStringLiteral("TE_Notes"));
    TE_Notes->setReadOnly(true);
    split->addWidget(TV_Preview);
    split->addWidget(TE_Notes);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    frame->addWidget(split, 1);

    frame->addWidget(bottom_panel(this, Btn_OK, Btn_Cancel));
    Btn_OK->setText(tr("OK"));
    Btn_Cancel->setText(tr("Cancel"));
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Browse, &QPushButton::clicked, this, &AddDeviceDialog::browse);
    // The list is reread only when editing of the file field ends, not on every keystroke.
    connect(E_File, &QLineEdit::editingFinished, this, &AddDeviceDialog::fileEdited);
    connect(E_Prefix, &QLineEdit::textEdited, this, &AddDeviceDialog::prefixEdited);
    // The prefix field feeds two slots: textChanged replans on every change, while textEdited
    // fires only for typing by the user, so the setText in fileEdited does not mark the prefix as
    // typed.
    for (QLineEdit* edit : {E_IP, E_Prefix})
        connect(edit, &QLineEdit::textChanged, this, &AddDeviceDialog::replan);
    for (QSpinBox* box : {E_Port, E_Slave, E_Poll, E_Gap, E_Timer})
        connect(box, &QSpinBox::valueChanged, this, &AddDeviceDialog::replan);
    connect(CB_Template, &QComboBox::currentIndexChanged, this, &AddDeviceDialog::replan);
    // Another notation reads the list anew.
    connect(CB_Addresses, &QComboBox::currentIndexChanged, this, &AddDeviceDialog::fileEdited);
    for (QCheckBox* box : {CB_OnChange, CB_ReadOnly})
        connect(box, &QCheckBox::toggled, this, &AddDeviceDialog::replan);
    press_buttons_on_enter(this);
    resize(Client_Width, Client_Height);
    // No list exists yet, so the first view prompts for a register list and OK starts disabled.
    showPlan();
}

// Reads the fields the same way the command reads its options: text trimmed and trailing slashes
// stripped from the prefix. Template index 1 means the JSON object and any other index the value.
// Addresses index 1 is FromZero, 2 is FromOne and 0 is Auto.
DeviceForm AddDeviceDialog::form() const {
    DeviceForm f;
    f.file = E_File->text().trimmed().toStdString();
    f.choices.ip = E_IP->text().trimmed().toStdString();
    f.choices.port = E_Port->value();
    f.choices.slave = E_Slave->value();
    f.choices.prefix = E_Prefix->text().trimmed().toStdString();
    while (!f.choices.prefix.empty() && f.choices.prefix.back() == '/')
        f.choices.prefix.pop_back();
    f.choices.poll_ms = E_Poll->value();
    f.choices.gap = E_Gap->value();
    f.choices.payload = CB_Template->currentIndex() == 1 ? TemplateChoice::JsonObject : TemplateChoice::Value;
    f.choices.on_change = CB_OnChange->isChecked();
    f.choices.timer_ms = E_Timer->value();
    f.choices.read_only = CB_ReadOnly->isChecked();
    f.list.addresses = CB_Addresses->currentIndex() == 1   ? AddressNotation::FromZero
                       : CB_Addresses->currentIndex() == 2 ? AddressNotation::FromOne
                                                           : AddressNotation::Auto;
    f.prefix_typed = prefix_typed_;
    return f;
}

// A cancelled file chooser returns an empty string, and the form is then left as it was.
void AddDeviceDialog::browse() {
    const QString file = platform_.files.openFile(this, tr("Register list"), path_qs(folder_),
                                                  tr("Register lists (*.csv *.xlsx);;All files (*)"));
    if (!file.isEmpty())
        setFile(file);
}

// QLineEdit::setText does not emit editingFinished, so fileEdited is called directly to read the
// chosen file.
void AddDeviceDialog::setFile(const QString& file) {
    filling_ = true;
    E_File->setText(file);
    filling_ = false;
    fileEdited();
}

void AddDeviceDialog::prefixEdited() {
    prefix_typed_ = true;
}

// Clears the old list and problems first, so a file that fails to read leaves no stale plan
// behind. An empty file field ends with no list and no problems, which replan turns into the
// prompt.
void AddDeviceDialog::fileEdited() {
    const DeviceForm f = form();
    list_.reset();
    problems_.clear();
    list_file_ = f.file;
    if (!f.file.empty()) {
        const Result<std::string> bytes =
            read_file(to_path(E_File->text().trimmed()), Register_List_Max_Bytes);
        if (!bytes) {
            problems_ << qs(bytes.error().message);
        } else {
            // A list that has problems is dropped, but its problem lines stay in problems_, so
            // showPlan lists them and keeps OK disabled.
            list_ = read_register_list(*bytes, is_workbook_file(to_path(E_File->text().trimmed())), f.list);
            for (const std::string& line : problem_lines(f.file, list_->problems))
                problems_ << qs(line);
            if (!list_->ok())
                list_.reset();
        }
        // The prefix follows each new file name until the user types one. filling_ stops
        // textChanged from replanning here, so the single replan below sees the new prefix.
        if (!prefix_typed_) {
            filling_ = true;
            E_Prefix->setText(qs(default_prefix(f.file)));
            filling_ = false;
        }
    }
    replan();
}

// Skipped while filling_ is set. Without a readable list no plan is made, and the previous plan is
// always discarded first.
void AddDeviceDialog::replan() {
    if (filling_)
        return;
    plan_.reset();
    if (list_)
        plan_ = plan_device(*list_, form().choices, project_);
    showPlan();
}

// The cases take priority in this order: read problems, no plan, refused plan, accepted plan. Only
// the accepted plan fills the table; the other cases clear it with an empty row set.
void AddDeviceDialog::showPlan() {
    std::vector<QStringList> rows;
    QStringList notes;
    QString summary;
    if (!problems_.isEmpty()) {
        summary = tr("The register list cannot be read; nothing can be added until every row reads:");
        notes = problems_;
    } else if (!plan_) {
        summary = tr("Choose the device's register list (CSV or .xlsx) and give its address.");
    } else if (!plan_->ok()) {
        summary = tr("The device cannot be added:");
        for (const std::string& r : plan_->refusals)
            notes << qs(r);
    } else {
        summary = qs(requests_text(*plan_));
        for (const std::string& line : array_lines(*plan_))
            summary += QLatin1Char('\n') + qs(line);
        for (const PreviewRow& r : preview_rows(*plan_))
            rows.push_back({qs(table_desc(r.table).element), QString::number(r.row), qs(r.name), qs(r.what),
                            qs(r.bytes), qs(r.source)});
        notes
            << tr("OK adds the rows of this window's tables as one step, which Undo takes back; the rows of "
                  "the other table window's document are written with this window's OK.")
            << QString();
        notes << tr("Assumptions:");
        for (const std::string& a : plan_->assumptions)
            notes << QStringLiteral("- ") + qs(a);
        notes << QString() << tr("Data map with the device:");
        for (const std::string& f : finding_lines(*plan_))
            notes << qs(f);
    }
    // A refused plan gets the preview title above its summary, so the refusals are shown with the
    // file they concern.
    if (plan_ && !plan_->ok())
        summary = qs(preview_title(*plan_, list_file_)) + QLatin1Char('\n') + summary;
    L_Summary->setText(summary);
    preview_->setRows(std::move(rows));
    TV_Preview->resizeColumnsToContents();
    TE_Notes->setPlainText(notes.join(QLatin1Char('\n')));
    // OK is tied to an accepted plan, so accept can only be reached with a plan that plan_device
    // accepted.
    Btn_OK->setEnabled(plan_ && plan_->ok());
}

} // namespace kt

/*
 * The dialog that edits the communication parameters: it builds one collapsible panel per
 * catalogue panel inside a scroll area, creates the catalogue's controls on them, and moves values
 * between the controls and a ParGenValues document. The constructor builds everything and shows
 * new-document values, and loadDocument then replaces them with the stored file. Changes to some
 * check boxes and lists re-run the core layout rules, and OK runs validation and saving. Three
 * members are shared across these steps: held_ keeps what controls cannot show, unchanged_ is the
 * snapshot the Cancel question compares against, and showing_values_ stops layout re-runs while
 * many controls are filled at once. An event filter adds the dot-key jump between octet boxes and
 * wheel scrolling of the whole group.
 */
#include "params/pargen_window.h"

#include "common/files.h"
#include "common/text.h"
#include "net/peer_probes.h"
#include "params/category_panel_widget.h"
#include "params/pargen_chains.h"
#include "params/pargen_controls.h"
#include "params/pargen_net.h"
#include "params/pargen_validation.h"
#include "params/pargen_window_texts.h"
#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/drop_down_list.h"
#include "shell/probe_dialog.h"
#include "shell/product.h"
#include "shell/project_layout.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "shell/window_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace kt {

namespace {

// Only the width is fixed (setFixedWidth in FormCreate). The height is the starting size, and the
// user may change it down to the minimum height.
constexpr int Client_Width = 460;
constexpr int Client_Height = 700;

// The secrets are typed into masked boxes; the document keeps them in clear text because the
// gateway needs them so.
constexpr std::array Masked_Edits = {"E_MQTT_Password", "E_WiFi2_Password", "E_GSM_GPRS_Password",
                                     "E_GSM_GPRS_Password2", "E_TLS_Client_Cert_Key_Pass"};

// Pairs a certificate browse button with the edit field that receives the chosen file's name. Its
// position in Certificate_Buttons is the index passed to Btn_OnCertificate.
struct CertificateButton {
    const char* button;
    const char* field;
};
constexpr std::array Certificate_Buttons = std::to_array<CertificateButton>({
    {"Btn_TLS_Server_Cert", "E_TLS_Server_Cert"},
    {"Btn_TLS_CA_Cert", "E_TLS_CA_Cert"},
    {"Btn_TLS_Client_Cert", "E_TLS_Client_Cert"},
    {"Btn_TLS_Client_Cert_Key", "E_TLS_Client_Cert_Key"},
});

constexpr const char* Discard_Question =
    "The communication parameters have been changed. Do you want to discard the changes?";

constexpr const char* Overwrite_Question =
    "This file is already present in Certificates folder. Do you want to overwrite?";

// An exact, case-sensitive name match. It only decides whether createControl gives the edit a
// password echo mode.
bool is_masked(std::string_view name) {
    for (const char* m : Masked_Edits)
        if (name == m)
            return true;
    return false;
}

} // namespace

// The window is complete after construction, showing new-document values. loadDocument must still
// be called to show the project's file.
TFParGen::TFParGen(AppState& state, const TextTable& texts, Platform platform, QWidget* parent)
    : QDialog(parent), state_(state), texts_(texts), platform_(platform) {
    FormCreate();
}

void TFParGen::FormCreate() {
    setObjectName(QStringLiteral("FParGen"));
    // Only the system menu: no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Three rows: the title panel, the scroll area that takes all extra height (stretch 1), and
    // the button bar.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc, Editor_Title_Height));

    CPG = new QScrollArea(this);
    CPG->setObjectName(QStringLiteral("CPG"));
    CPG->setWidgetResizable(true);
    CPG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always on, so the viewport width never changes when panels open or close, and the
    // controls' fixed left positions keep fitting.
    CPG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* group = new QWidget(CPG);
    group->setObjectName(QStringLiteral("CPG_Panels"));
    auto* stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Panels are created in pargen_panels order, so panels_[n - 1] is panel number n;
    // createControl and the MQTT connect below rely on that.
    for (const PanelInfo& p : pargen_panels()) {
        auto* panel = new CategoryPanel(QString::fromUtf8(p.name), group);
        stack->addWidget(panel);
        panels_.push_back(panel);
    }
    // With every panel closed, the stretch keeps the headers packed at the top instead of spread
    // over the height.
    stack->addStretch(1);
    CPG->setWidget(group);
    frame->addWidget(CPG, 1);

    QWidget* P_Button = bottom_panel(this, Btn_OK, Btn_Cancel, Editor_Bar_Height);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    Btn_Test_Connection = add_bottom_button(P_Button, "Btn_Test_Connection");
    frame->addWidget(P_Button);

    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFParGen::reject);
    // A field that takes the focus is scrolled into sight, however the focus came there (a click,
    // Tab, the dot key's jump).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Limited to widgets inside the scrolled group, so moving the focus to OK, Cancel or
        // another window never scrolls the panels.
        if (now && CPG->widget() && CPG->widget()->isAncestorOf(now))
            CPG->ensureWidgetVisible(now);
    });
    connect(Btn_Test_Connection, &QPushButton::clicked, this, &TFParGen::Btn_Test_ConnectionClick);

    // Must follow the panel loop, because each control's parent is its panel's content widget.
    createControls();

    // The layout rules are re-run when the MQTT panel is opened.
    connect(panels_[Panel_MQTT - 1], &CategoryPanel::expandedByUser, this, &TFParGen::Move_GroupBoxs);

    setFixedWidth(Client_Width);
    // Room for the title, the button bar and one panel header.
    setMinimumHeight(Editor_Title_Height + Editor_Bar_Height + Panel_Header_Height);
    resize(Client_Width, Client_Height);

    // The steps run in this order because showValues needs the controls, Move_GroupBoxs reads the
    // values just shown, and Set_Lang re-runs the layout after refilling lists. unchanged_ is
    // taken last, so an untouched window never triggers the discard question.
    Order_TAB_Panels();
    showValues(new_document_values());
    Move_GroupBoxs();
    press_buttons_on_enter(this);
    Set_Lang();
    unchanged_ = currentValues();
}

// Each caption is numbered from one: the third panel reads "3. " followed by its caption text.
void TFParGen::Order_TAB_Panels() {
    // Captions are composed once, from the text table as it is now; a language change later
    // re-runs Set_Lang only. The panels and their controls were created in display order, which
    // is also their tab order.
    const auto panels = pargen_panels();
    for (std::size_t i = 0; i < panels.size(); ++i) {
        panels_[i]->setVisible(true);
        panels_[i]->setCaption(QString::number(i + 1) + QStringLiteral(". ") +
                               qs(texts_.text(panels[i].caption_text)));
    }
}

// Fills two index maps. controls_ has one slot per catalogue entry. element_controls_ has one slot
// per document element, and an element without a control keeps nullptr there.
void TFParGen::createControls() {
    const auto catalogue = pargen_controls();
    controls_.assign(catalogue.size(), nullptr);
    element_controls_.assign(pargen_elements().size(), nullptr);
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const ControlInfo& info = catalogue[i];
        // info.panel is 1-based. at() throws on a panel number outside the created panels.
        QWidget* w = createControl(info, panels_.at(static_cast<std::size_t>(info.panel - 1))->content());
        controls_[i] = w;
        if (info.element >= 0)
            element_controls_.at(static_cast<std::size_t>(info.element)) = w;
    }

    // The mouse wheel anywhere inside the group scrolls the group (never a list's selection).
    CPG->viewport()->installEventFilter(this);
    // findChildren sees only the widgets that exist now, which is why this runs after every
    // control is created.
    for (QWidget* w : CPG->widget()->findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Each control is first placed from its design row. The layout rules later move, show, hide or
// disable it through applyLayout.
QWidget* TFParGen::createControl(const ControlInfo& info, QWidget* parent) {
    const QString name = qs(info.name);
    const ParElement* element =
        info.element >= 0 ? &pargen_elements()[static_cast<std::size_t>(info.element)] : nullptr;
    QWidget* w = nullptr;
    switch (info.kind) {
    case WidgetKind::Label:
        w = new QLabel(parent);
        break;
    case WidgetKind::DotLabel: {
        auto* dot = new QLabel(QStringLiteral("."), parent);
        dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        w = dot;
        break;
    }
    case WidgetKind::Edit:
    case WidgetKind::RichEdit:
    case WidgetKind::OctetEdit: {
        auto* edit = new QLineEdit(parent);
        // A max_length of zero or less leaves the edit without a limit.
        if (element && element->max_length > 0)
            edit->setMaxLength(element->max_length);
        if (is_masked(info.name))
            edit->setEchoMode(QLineEdit::Password);
        if (info.kind == WidgetKind::OctetEdit)
            edit->setAlignment(Qt::AlignHCenter);
        w = edit;
        break;
    }
    case WidgetKind::CheckBox: {
        auto* box = new QCheckBox(parent);
        // Only the check boxes and lists that reruns_layout names re-run the layout. The
        // showing_values_ guard avoids one re-run per control while showValues or Set_Lang fill
        // many of them; those callers run Move_GroupBoxs once afterwards.
        if (reruns_layout(info.name))
            connect(box, &QCheckBox::toggled, this, [this] {
                if (!showing_values_)
                    Move_GroupBoxs();
            });
        w = box;
        break;
    }
    case WidgetKind::ComboBox: {
        auto* list = new DropDownList(parent);
        list->setEditable(false);
        // Entries use the text table as it is at creation. Set_Lang refills the translated lists
        // later.
        if (element)
            for (const std::string& entry : list_entry_texts(*element, texts_))
                list->addItem(qs(entry));
        if (reruns_layout(info.name))
            connect(list, &QComboBox::currentIndexChanged, this, [this] {
                if (!showing_values_)
                    Move_GroupBoxs();
            });
        w = list;
        break;
    }
    case WidgetKind::Button: {
        auto* button = new QPushButton(QStringLiteral("..."), parent);
        // Not auto-default, so a "..." button never becomes the dialog's default and Enter never
        // opens the file chooser.
        button->setAutoDefault(false);
        // b is captured by value, so each button reports its own index into Certificate_Buttons.
        for (std::size_t b = 0; b < Certificate_Buttons.size(); ++b)
            if (info.name == Certificate_Buttons[b].button)
                connect(button, &QPushButton::clicked, this,
                        [this, b] { Btn_OnCertificate(static_cast<int>(b)); });
        w = button;
        break;
    }
    }
    w->setObjectName(name);
    w->setGeometry(info.left, control_top_in_row(info, row_label_top(info.design_row)), info.width,
                   info.height);
    return w;
}

// Looks a control up by catalogue name. Unknown names give nullptr, which every caller checks.
QWidget* TFParGen::control(std::string_view name) const {
    const int i = pargen_control_position(name);
    return i >= 0 ? controls_[static_cast<std::size_t>(i)] : nullptr;
}

void TFParGen::Set_Lang() {
    setWindowTitle(qs(texts_.text(Text_ParGen_Title)));
    L_SW_Desc->setText(qs(texts_.text(Text_ParGen_Subtitle)));
    Btn_OK->setText(qs(texts_.text(Text_ParGen_OK)));
    Btn_OK->setToolTip(qs(texts_.text(Text_ParGen_OK_Hint)));
    Btn_Cancel->setText(qs(texts_.text(Text_ParGen_Cancel)));
    Btn_Cancel->setToolTip(qs(texts_.text(Text_ParGen_Cancel_Hint)));
    // Beyond the text table: in the language of the windows' own texts.
    Btn_Test_Connection->setText(tr("Test connection"));
    Btn_Test_Connection->setToolTip(
        tr("Connect once to the MQTT broker with the settings shown, from this PC"));

    // A group entry gives one caption to several targets and consecutive hints to them. With group
    // 4 and hint 100, targets 0 to 3 get hints 100 to 103 and all get the same caption.
    for (const PargenControlText& entry : pargen_control_texts()) {
        for (int i = 0; i < entry.group; ++i) {
            QWidget* w = control(pargen_text_target(entry, i));
            if (!w)
                continue;
            if (entry.hint >= 0)
                w->setToolTip(qs(texts_.text(entry.hint + i)));
            // A negative caption means hint only. Captions go only to labels and check boxes;
            // other kinds keep their text.
            if (entry.caption < 0)
                continue;
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(qs(texts_.text(entry.caption)));
            else if (auto* box = qobject_cast<QCheckBox*>(w))
                box->setText(qs(texts_.text(entry.caption)));
        }
    }

    // The lists whose entries come from the text table are refilled and select their first entry.
    showing_values_ = true;
    const auto elements = pargen_elements();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const ParElement& element = elements[e];
        // A list counts as translated when any of its entries has a text table index. Lists with
        // fixed texts are left untouched.
        bool translated = false;
        for (const ListEntry& entry : element.entries)
            translated = translated || entry.text_index >= 0;
        auto* list = qobject_cast<QComboBox*>(element_controls_[e]);
        if (!translated || !list)
            continue;
        list->clear();
        for (const std::string& text : list_entry_texts(element, texts_))
            list->addItem(qs(text));
        // The first entry, or no selection (-1) when the list is empty.
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
    showing_values_ = false;
    // The refilled lists changed their selection and the headings lost their suffix.
    Move_GroupBoxs();
}

// The load runs inside within_memory and any error comes back as a Result. On failure the controls
// keep their previous values and the caller must not show the window.
bool TFParGen::loadDocument() {
    Result<ParGenValues> loaded =
        within_memory("read the parameter document", [this] { return load_pargen(state_.File_ParGen); });
    if (!loaded) {
        platform_.boxes.error(this, qs(loaded.error().message));
        return false;
    }
    showValues(*loaded);
    Move_GroupBoxs();
    // Taken after the layout re-run, so Cancel compares against exactly what was loaded.
    unchanged_ = currentValues();
    // Every showing starts at the top of the panels, not where the last one was left.
    CPG->verticalScrollBar()->setValue(0);
    return true;
}

void TFParGen::showValues(const ParGenValues& values) {
    // Stored before the controls are filled, so currentValues can fall back to it for values no
    // control can hold.
    held_ = values;
    showing_values_ = true;
    const auto elements = pargen_elements();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const ParElement& element = elements[e];
        const ParValue& value = values.values[e];
        QWidget* w = element_controls_[e];
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString text = qs(value.text);
            // The limit applies to typing only: a longer stored text is shown and kept whole.
            if (element.max_length > 0)
                edit->setMaxLength(std::max(element.max_length, static_cast<int>(text.size())));
            edit->setText(text);
        } else if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(value.checked);
        else if (auto* list = qobject_cast<QComboBox*>(w))
            list->setCurrentIndex(shown_position(element, value));
    }
    showing_values_ = false;
}

// Starts from held_, so elements without a control keep their stored values.
ParGenValues TFParGen::currentValues() const {
    ParGenValues values = held_;
    const auto elements = pargen_elements();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        ParValue& value = values.values[e];
        QWidget* w = element_controls_[e];
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            value.text = edit->text().toStdString();
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            value.checked = box->isChecked();
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            // A stored position the list cannot show stays as it was loaded.
            if (list->currentIndex() >= 0 || shown_position(elements[e], value) >= 0)
                value.position = list->currentIndex();
        }
    }
    return values;
}

// The member calls the core function of the same name (kt::Move_GroupBoxs) on what the controls
// hold now.
void TFParGen::Move_GroupBoxs() {
    applyLayout(kt::Move_GroupBoxs(currentValues()));
}

// layout.controls is indexed like controls_ and layout.panels like panels_. A panel's open state
// changes only when the layout gives one.
void TFParGen::applyLayout(const Layout& layout) {
    layout_ = layout;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const ControlLayout& c = layout.controls[i];
        QWidget* w = controls_[i];
        w->setGeometry(c.left, c.top, c.width, c.height);
        w->setVisible(c.visible);
        w->setEnabled(c.enabled);
    }
    for (std::size_t p = 0; p < panels_.size(); ++p) {
        const PanelLayout& pl = layout.panels[p];
        panels_[p]->setExpandedHeight(pl.height);
        panels_[p]->setEnabled(pl.enabled);
        if (pl.expanded)
            panels_[p]->setExpanded(*pl.expanded);
    }
    // The heading text is rebuilt from the text table plus the layout's suffix each time, so the
    // suffix follows the current values.
    if (auto* heading = qobject_cast<QLabel*>(control("L_WiFi2_IP1")))
        heading->setText(qs(texts_.text(Text_WiFi2_IP1_Heading) + layout.wifi_ip1_caption_suffix));
    if (auto* heading = qobject_cast<QLabel*>(control("L_WiFi2_IP2")))
        heading->setText(qs(texts_.text(Text_WiFi2_IP2_Heading) + layout.wifi_ip2_caption_suffix));
}

void TFParGen::Btn_Test_ConnectionClick() {
    // The settings are computed once here. The worker lambda gets its own copy and never reads the
    // controls from its thread.
    const MqttSettings settings = mqtt_settings(currentValues(), state_.Path_Conf);
    PeerProbes& probes = platform_.probes;
    auto* dialog = new ProbeDialog(
        this, tr("Test connection"),
        tr("Connecting to the MQTT broker %1 port %2 as \"%3\" (at most %4 s)...")
            .arg(qs(settings.host), QString::number(settings.port),
                 qs(settings.client_id + Test_Client_Suffix), QString::number(Mqtt_Time_Limit.count())),
        1, [settings, &probes](const std::atomic<bool>& cancel, const ProbeDialog::Report& report) {
            const MqttProbeResult r = probes.mqtt(settings, ProbeControl{&cancel});
            // A cancel is said by the window itself.
            if (r.outcome != MqttOutcome::Cancelled)
                report(r.outcome == MqttOutcome::Connected ? qs(r.text) : tr("failed: %1").arg(qs(r.text)));
        });
    for (const std::string& note : test_notes(settings))
        dialog->addNote(tr("note: %1").arg(qs(note)));
    // The dialog deletes itself when closed; this method keeps no pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->start();
}

void TFParGen::Btn_OKClick() {
    const ParGenValues values = currentValues();
    // The layout is recomputed from these same values rather than taken from layout_, so the
    // visibility-dependent checks see the values being saved.
    const Layout layout = kt::Move_GroupBoxs(values);
    if (const auto failure = Controllo_Dati(values, layout)) {
        platform_.boxes.error(this, qs(validation_message(texts_, *failure)));
        showFailingField(failure->control);
        return;
    }
    // Reached only when every check passed. A failed save keeps the window open.
    const Status saved = save_pargen(values, state_.File_ParGen);
    if (!saved) {
        // The window stays open with every edit, so nothing is lost.
        platform_.boxes.error(this, qs(saved.error().message));
        return;
    }
    // Both snapshots are updated before accept, so a later reject sees no change and asks nothing.
    held_ = values;
    unchanged_ = values;
    accept();
}

void TFParGen::showFailingField(const std::string& name) {
    QWidget* field = control(name);
    if (!field)
        return;
    // The window otherwise stays as it was: no panel is opened and the focus stays where it is.
    // Only the view moves, to the field, or to the header of its panel when that is closed.
    QWidget* target = field;
    // The nearest CategoryPanel above the field decides the target. A field inside a closed panel
    // scrolls to that panel's header instead.
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<CategoryPanel*>(w)) {
            if (!panel->isExpanded())
                target = panel;
            break;
        }
    // Pending geometry changes, such as a panel just resized by the layout rules, are applied
    // first, so ensureWidgetVisible uses current positions.
    CPG->widget()->layout()->activate();
    CPG->ensureWidgetVisible(target);
}

// While the window is hidden, or when nothing differs from unchanged_, it closes without asking.
// The question defaults to No, and only Yes discards.
void TFParGen::reject() {
    // Cancel, Escape and the close box all end here; edits are dropped only when the user says so.
    if (isVisible() && currentValues() != unchanged_ &&
        platform_.boxes.yesNoDefaultNo(this, QString::fromUtf8(Discard_Question)) !=
            MessageBoxes::Answer::Yes)
        return;
    QDialog::reject();
}

// Copies the chosen file into the project's certificate folder and puts only its file name in the
// field. Choosing a file named ca.pem from any folder stores ca.pem in that folder and sets the
// field to "ca.pem".
void TFParGen::Btn_OnCertificate(int button_index) {
    namespace fs = std::filesystem;
    auto* field = qobject_cast<QLineEdit*>(
        control(Certificate_Buttons.at(static_cast<std::size_t>(button_index)).field));
    // Without a project there is no certificate folder, so the button does nothing.
    if (!field || !state_.has_project())
        return;

    const fs::path folder = state_.Path_Conf / Certificates_Folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Either create_directories failed (ec is set) or the path exists but is not a directory; the
    // message names whichever applies.
    if (ec || !fs::is_directory(folder)) {
        platform_.boxes.error(
            this, tr("Cannot create the certificate folder %1: %2")
                      .arg(path_qs(folder), ec ? qs(ec.message()) : tr("a file of that name is in the way")));
        return;
    }

    const QString chosen_text =
        platform_.files.openFile(this, QString(), path_qs(folder), QStringLiteral("Any Files (*)"));
    // An empty result means the chooser was cancelled.
    if (chosen_text.isEmpty())
        return;
    const fs::path chosen = to_path(chosen_text);
    // A chosen path that is not a regular file is ignored without a message.
    if (!fs::is_regular_file(chosen, ec))
        return;

    const fs::path name = chosen.filename();
    const fs::path target = folder / name;
    // The same file needs no copy. Its path may differ in letter case where the file system
    // ignores case, so the file system decides rather than the path text.
    const bool same_file = fs::equivalent(chosen, target, ec) && !ec;
    if (!same_file) {
        if (fs::exists(target, ec)) {
            // No and Cancel both leave the target file and the field as they were.
            if (platform_.boxes.yesNoCancel(this, QString::fromUtf8(Overwrite_Question)) !=
                MessageBoxes::Answer::Yes)
                return;
        }
        // Copied whole or not at all; a failed copy leaves the field as it was.
        const Status copied = within_memory("copy the certificate", [&] {
            // The read is limited to Certificate_Max_Bytes, and a read failure becomes the Status
            // that is reported.
            Result<std::string> bytes = read_file(chosen, Certificate_Max_Bytes);
            return bytes ? write_file_atomic(target, *bytes) : Status(bytes.error());
        });
        if (!copied) {
            platform_.boxes.error(this,
                                  tr("The file %1 could not be copied to %2: %3")
                                      .arg(path_qs(chosen), path_qs(folder), qs(copied.error().message)));
            return;
        }
    }
    // Only the file name is stored, so the value names a file inside the certificate folder.
    field->setText(path_qs(name));
}

// Always returns true, so the dot itself is never typed, even when no next box exists or it cannot
// take the focus. isVisibleTo is false for a box on a closed panel, so the jump never opens one.
bool TFParGen::KeyPress(QWidget* box) {
    const auto next = next_in_chain(box->objectName().toStdString());
    if (!next)
        return true;
    QWidget* successor = control(*next);
    // The successor must be able to take the focus: shown, enabled and on an open, enabled panel.
    if (successor && successor->isVisibleTo(this) && successor->isEnabled())
        focus_for_typing(successor);
    return true;
}

bool TFParGen::FormMouseWheel(QWheelEvent* event) {
    QScrollBar* bar = CPG->verticalScrollBar();
    // Each wheel event moves wheelScrollLines single steps, whatever the delta's size. With 3
    // lines, one notch moves the bar three steps. A zero vertical delta counts as downwards.
    const int lines = QApplication::wheelScrollLines();
    const bool up = event->angleDelta().y() > 0;
    for (int i = 0; i < lines; ++i)
        bar->triggerAction(up ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
    // Returning true keeps the event from the widget under the pointer, so a list never changes
    // its selection on the wheel.
    return true;
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Only a dot typed in an octet box is taken. Every other key reaches the widget through
        // the base class.
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box && is_octet_box(box->objectName().toStdString()) &&
            static_cast<QKeyEvent*>(event)->text() == QStringLiteral("."))
            return KeyPress(box);
    } else if (event->type() == QEvent::Wheel) {
        // Installed only on the group and the widgets inside it, so the pointer is inside the group.
        return FormMouseWheel(static_cast<QWheelEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

void TFParGen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the available area of the window's own screen. A 460 by 700 window on a 1920 by
    // 1040 area starts at (730, 170) from that area's origin.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

} // namespace kt

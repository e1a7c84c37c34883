#pragma once

#include "params/pargen_document.h"
#include "params/pargen_layout.h"
#include "shell/platform.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kt {

struct AppState;
class TextTable;
class CategoryPanel;

/// The "Set Communication" window: edits the communication parameters of the active project
/// ("ParGen.xml"). The controls are built from the control catalogue; loading, layout rules,
/// validation and saving are the core's, the window only shows their answers.
///
/// Use: `if (w.loadDocument()) w.exec();` while a project is active.
class TFParGen : public QDialog {
    Q_OBJECT

public:
    TFParGen(AppState& state, const TextTable& texts, Platform platform, QWidget* parent = nullptr);

    /// Loads the active project's document into the controls (new-document values when it does
    /// not exist yet) and re-runs the layout rules. A document that cannot be read or is not
    /// well-formed is reported in an error box and false is returned: the window must not be
    /// opened then, so that OK can never overwrite the user's file with defaults.
    bool loadDocument();

    /// Puts the texts of the text table on the controls; the main window calls it again after
    /// a language change.
    void Set_Lang();

    /// The values the controls hold now.
    ParGenValues currentValues() const;

    /// The layout rules applied last.
    const Layout& currentLayout() const { return layout_; }

    /// Re-runs the layout rules on the current values and applies them.
    void Move_GroupBoxs();

    /// Cancel, Escape and the close box: after a change, asks whether to discard it first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void Order_TAB_Panels();
    void createControls();
    QWidget* createControl(const ControlInfo& info, QWidget* parent);
    void showValues(const ParGenValues& values);
    void applyLayout(const Layout& layout);

    void Btn_OKClick();
    /// After a failed check: scrolls the failing field (or its closed panel) into sight.
    void showFailingField(const std::string& name);
    /// Tries the broker connection with the values the controls hold now (saved or not), off
    /// the user-interface thread, in a window with Cancel.
    void Btn_Test_ConnectionClick();
    void Btn_OnCertificate(int button_index);
    bool KeyPress(QWidget* box);
    bool FormMouseWheel(QWheelEvent* event);

    QWidget* control(std::string_view name) const;

    AppState& state_;
    const TextTable& texts_;
    Platform platform_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QScrollArea* CPG = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Test_Connection = nullptr;
    std::vector<CategoryPanel*> panels_;     ///< panel number - 1
    std::vector<QWidget*> controls_;         ///< one per catalogue entry, same order
    std::vector<QWidget*> element_controls_; ///< one per document element, same order

    ParGenValues held_;      ///< the values last shown; keeps what a control cannot show
    ParGenValues unchanged_; ///< what the controls held after the last load or save
    Layout layout_;
    bool showing_values_ = false; ///< suppresses layout re-runs while values are put on the controls
};

} // namespace kt

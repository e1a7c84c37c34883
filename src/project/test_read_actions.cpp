#include "project/test_read_actions.h"

#include "net/peer_probes.h"
#include "project/access_probe.h"
#include "shell/app_state.h"
#include "shell/probe_dialog.h"
#include "shell/qt_text.h"
#include "tables/access_window.h"
#include "tables/grid_view.h"

namespace kt {

void add_test_read_actions(TFModbus_TCP_Master_Set_Access& window) {
    // Only read rules are tried: a test never writes to a running plant.
    window.addGridAction(0, "Act_TestReadRule", QStringLiteral("Test read of this rule"),
                         [&window] { test_read(window, false); });
    window.addGridAction(0, "Act_TestReadAll", QStringLiteral("Test read of all enabled rules"),
                         [&window] { test_read(window, true); });
}

void test_read(TFModbus_TCP_Master_Set_Access& window, bool all_enabled) {
    // The rules as the grid holds them, unsaved edits included.
    const Grid& read = window.grid(0);
    const int row = window.view(0)->currentCell().row;
    if (!all_enabled && (row < 1 || row > read.rule_count())) {
        window.platform().boxes.error(&window,
                                      QStringLiteral("The current row of the read table holds no rule."));
        return;
    }
    std::vector<RuleToTry> rules = read_rules_to_try(read, window.texts(), all_enabled ? 0 : row);
    if (rules.empty()) {
        window.platform().boxes.error(&window, QStringLiteral("No read rule is enabled."));
        return;
    }
    // The time-out is the saved one: the parameters are edited in their own window.
    const std::chrono::milliseconds timeout = read_modbus_timeout(window.state().File_ParGen);
    PeerProbes& probes = window.platform().probes;
    const int count = static_cast<int>(rules.size());
    auto* dialog = new ProbeDialog(
        &window, QStringLiteral("Test read"),
        QStringLiteral("Reading %1 rule%2 once each, one device at a time, with the time-out of %3 ms...")
            .arg(count)
            .arg(count == 1 ? "" : "s")
            .arg(timeout.count()),
        count,
        [rules = std::move(rules), timeout, &probes](const std::atomic<bool>& cancel,
                                                     const ProbeDialog::Report& report) {
            for (const RuleToTry& r : rules) {
                if (cancel)
                    return;
                if (!r.rule) {
                    report(qs(r.why_not));
                    continue;
                }
                const ModbusReadResult result = probes.modbus(*r.rule, timeout, ProbeControl{&cancel});
                if (cancel && !result.ok)
                    return;
                report(qs(result_line(*r.rule, result)));
            }
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->start();
}

} // namespace kt

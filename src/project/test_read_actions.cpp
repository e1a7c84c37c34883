/*
 * Adds three actions to the access window's read grid and carries them out off the user-interface
 * thread. Each action takes the read rules from the grid as edited through read_rules_to_try,
 * takes the Modbus time-out from the saved ParGen file, and gives the reads to a ProbeDialog. The
 * dialog's worker lambda does the reads and reports one text per step. test_read reads each rule
 * once and reports one line a rule, so the number reported tells which rules were not tried.
 * poll_rules repeats rounds through ModbusPoll until Stop, in a live dialog that deletes itself
 * when closed.
 */
#include "project/test_read_actions.h"

#include "common/time_text.h"
#include "net/peer_probes.h"
#include "project/access_probe.h"
#include "project/modbus_poll.h"
#include "shell/app_state.h"
#include "shell/probe_dialog.h"
#include "shell/qt_text.h"
#include "tables/access_window.h"
#include "tables/grid_view.h"

#include <QCoreApplication>
#include <algorithm>
#include <thread>

namespace kt {

// Each lambda captures the window by reference and asks it for the grid only when run, so a test
// reads the rules as they stand at the moment it is chosen.
void add_test_read_actions(TFModbus_TCP_Master_Set_Access& window) {
    // Only read rules are tried: a test never writes to a running plant.
    window.addGridAction(0, "Act_TestReadRule", QT_TRANSLATE_NOOP("GridMenu", "Test read of this rule"),
                         [&window] { test_read(window, false); });
    window.addGridAction(0, "Act_TestReadAll",
                         QT_TRANSLATE_NOOP("GridMenu", "Test read of all enabled rules"),
                         [&window] { test_read(window, true); });
    window.addGridAction(0, "Act_PollRules",
                         QT_TRANSLATE_NOOP("GridMenu", "Poll all enabled rules every second"),
                         [&window] { poll_rules(window, std::chrono::seconds{1}); });
}

namespace {

// The texts of the test reads' windows and boxes, in the language of the windows' own texts.
QString text(const char* english) {
    // The context matches the one in every QT_TRANSLATE_NOOP below, so the marked texts are found
    // in the translation at run time.
    return QCoreApplication::translate("kt::TestReadActions", english);
}

// "rule 3 "pump"", as the result lines name a rule.
QString rule_name(const RuleToTry& r) {
    // A rule that cannot be read has no rule, and so no mnemonic; it is named by its row alone.
    const std::string mnemonic = r.rule ? r.rule->mnemonic : std::string();
    // Row 3 with the mnemonic "pump" gives rule 3 "pump"; row 3 without a mnemonic gives rule 3.
    return mnemonic.empty() ? text(QT_TRANSLATE_NOOP("kt::TestReadActions", "rule %1")).arg(r.row)
                            : text(QT_TRANSLATE_NOOP("kt::TestReadActions", "rule %1 \"%2\""))
                                  .arg(QString::number(r.row), qs(mnemonic));
}

// Why there is no rule to read: a table without rules is not one whose rules are all off,
// although every empty row shows a ticked Enable box.
void say_nothing_to_read(TFModbus_TCP_Master_Set_Access& window) {
    // rule_count() of 0 means the table is empty; any other count means rules exist but
    // read_rules_to_try found none enabled.
    window.platform().boxes.error(
        &window, window.grid(0).rule_count() == 0
                     ? text(QT_TRANSLATE_NOOP("kt::TestReadActions", "The read table has no rule."))
                     : text(QT_TRANSLATE_NOOP("kt::TestReadActions", "No read rule is enabled.")));
}

} // namespace

void test_read(TFModbus_TCP_Master_Set_Access& window, bool all_enabled) {
    // The rules as the grid holds them, unsaved edits included.
    const Grid& read = window.grid(0);
    // Only rows 1 to rule_count() hold rules; any other current row is refused before anything is
    // read.
    const int row = window.view(0)->currentCell().row;
    if (!all_enabled && (row < 1 || row > read.rule_count())) {
        window.platform().boxes.error(
            &window, text(QT_TRANSLATE_NOOP("kt::TestReadActions",
                                            "The current row of the read table holds no rule.")));
        return;
    }
    // A row of 0 asks for every enabled rule; any other row asks for that row's rule alone.
    std::vector<RuleToTry> rules = read_rules_to_try(read, window.texts(), all_enabled ? 0 : row);
    if (rules.empty()) {
        say_nothing_to_read(window);
        return;
    }
    // The time-out is the saved one: the parameters are edited in their own window.
    const AdjustedValue configured = read_modbus_timeout(window.state().File_ParGen);
    // configured.used is the time-out the reads use; when it differs from the saved value,
    // configured.note says why and is shown below.
    const std::chrono::milliseconds timeout{configured.used};
    PeerProbes& probes = window.platform().probes;
    // The count tells the dialog how many lines to expect: the worker reports exactly one line for
    // each rule it finishes, either its reason or its result.
    const int count = static_cast<int>(rules.size());
    QStringList names;
    for (const RuleToTry& r : rules)
        names << rule_name(r);
    auto* dialog = new ProbeDialog(
        &window, text(QT_TRANSLATE_NOOP("kt::TestReadActions", "Test read")),
        (count == 1 ? text(QT_TRANSLATE_NOOP("kt::TestReadActions",
                                             "Reading 1 rule once, with the time-out of %2 ms..."))
                    : text(QT_TRANSLATE_NOOP("kt::TestReadActions",
                                             "Reading %1 rules once each, one device at a time, "
                                             "with the time-out of %2 ms...")))
            .arg(QString::number(count), QString::number(timeout.count())),
        count,
        [rules = std::move(rules), timeout, &probes](const std::atomic<bool>& cancel,
                                                     const ProbeDialog::Report& report) {
            for (const RuleToTry& r : rules) {
                // Cancel is checked before each rule, so a cancelled test stops between reads.
                if (cancel)
                    return;
                if (!r.rule) {
                    report(qs(r.why_not));
                    continue;
                }
                const ModbusReadResult result = probes.modbus(*r.rule, timeout, ProbeControl{&cancel});
                // A read that failed while Cancel was set is taken as cut short and is not
                // reported, so the count of reported lines stays the number of rules done. A read
                // that succeeded still counts.
                if (cancel && !result.ok)
                    return;
                report(qs(result_line(*r.rule, result)));
            }
        });
    // The note on the time-out, when there is one, goes under the dialog's text.
    if (!configured.note.empty())
        dialog->addNote(text(QT_TRANSLATE_NOOP("kt::TestReadActions", "note: %1")).arg(qs(configured.note)));
    // Each reported line is one rule done, in order; the rest were not tried.
    dialog->setCancelledText([names, count](int done) {
        // The numbers go in by their places, whichever a translation leaves out.
        const QString done_text = QString::number(done);
        const QString count_text = QString::number(count);
        // When every rule was reported, nothing is left untried, so no list follows.
        if (done >= count)
            return (count == 1
                        ? text(QT_TRANSLATE_NOOP("kt::TestReadActions", "Cancelled after %1 of 1 rule."))
                        : text(QT_TRANSLATE_NOOP("kt::TestReadActions", "Cancelled after %1 of %2 rules.")))
                .arg(done_text, count_text);
        // names.mid(done) names the rules after the reported ones: with 5 rules and 2 done, the
        // last 3.
        return (count == 1 ? text(QT_TRANSLATE_NOOP("kt::TestReadActions",
                                                    "Cancelled after %1 of 1 rule; not tried: %3."))
                           : text(QT_TRANSLATE_NOOP("kt::TestReadActions",
                                                    "Cancelled after %1 of %2 rules; not tried: %3.")))
            .arg(done_text, count_text, names.mid(done).join(QStringLiteral(", ")));
    });
    // The dialog is created with new and parented to the window; it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->start();
}

void poll_rules(TFModbus_TCP_Master_Set_Access& window, std::chrono::milliseconds interval) {
    const Grid& read = window.grid(0);
    // Polling always takes every enabled rule, whatever row is current.
    std::vector<RuleToTry> rules = read_rules_to_try(read, window.texts(), 0);
    if (rules.empty()) {
        say_nothing_to_read(window);
        return;
    }
    const AdjustedValue configured = read_modbus_timeout(window.state().File_ParGen);
    const std::chrono::milliseconds timeout{configured.used};
    PeerProbes& probes = window.platform().probes;
    // A count of 0 is passed where test_read passes the number of lines to expect, since rounds go
    // on until Stop.
    auto* dialog = new ProbeDialog(
        &window, text(QT_TRANSLATE_NOOP("kt::TestReadActions", "Poll the read rules")),
        text(QT_TRANSLATE_NOOP(
                 "kt::TestReadActions",
                 "Reading the enabled rules every %1, one request at a time, with the time-out of %2 ms..."))
            .arg(qs(poll_interval_text(interval)))
            .arg(timeout.count()),
        0,
        [rules = std::move(rules), timeout, interval, &probes](const std::atomic<bool>& cancel,
                                                               const ProbeDialog::Report& report) {
            using Clock = std::chrono::steady_clock;
            // ModbusPoll keeps each rule's reads, errors and response times across rounds, so each
            // report shows the totals so far.
            ModbusPoll poll(rules);
            // next starts at now, so the first round runs at once.
            Clock::time_point next = Clock::now();
            while (!cancel) {
                // The wait is cut into slices of at most Probe_Slice, so Stop is seen promptly.
                // The added millisecond keeps the rounding down in duration_cast from producing a
                // zero-length sleep: 0.4 ms left becomes 0 ms, plus 1 gives 1 ms.
                while (!cancel && Clock::now() < next)
                    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
                        Probe_Slice,
                        std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()) +
                            std::chrono::milliseconds{1}));
                if (cancel)
                    return;
                // Rounds keep their cadence. If a round overruns, the next starts at once instead
                // of catching up in a burst: with 1 s rounds, a round of 1.5 s leaves next +
                // interval already past, so now is taken.
                next = std::max(Clock::now(), next + interval);
                // The cancel test lets a round stop between rules as well as inside a read.
                poll.round(
                    [&](const ModbusReadRule& rule) {
                        return probes.modbus(rule, timeout, ProbeControl{&cancel});
                    },
                    [&] { return cancel.load(); });
                // Each round gives one report: a heading with the round number and local time,
                // then every rule's lines.
                std::string text = "round " + std::to_string(poll.rounds()) + " at " +
                                   iso8601_local(std::chrono::system_clock::now());
                for (const RulePoll& p : poll.rules())
                    for (const std::string& line : poll_lines(p))
                        text += "\n" + line;
                report(qs(text));
            }
        });
    // The dialog is set live, since poll_rules sends a new report each round.
    dialog->setLive();
    if (!configured.note.empty())
        dialog->addNote(text(QT_TRANSLATE_NOOP("kt::TestReadActions", "note: %1")).arg(qs(configured.note)));
    // Stopping is the only way a poll ends, so the text ignores how many rounds were reported.
    dialog->setCancelledText([](int) { return text(QT_TRANSLATE_NOOP("kt::TestReadActions", "Stopped.")); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->start();
}

} // namespace kt

/*
 * Adds the "Add device from register list..." entry to a table window and carries it out.
 * add_device refuses when window_key_gap reports a gap and reads the window's tables inside
 * within_memory. It then runs the AddDeviceDialog modally and passes the plan to append_device
 * only on OK with a plan whose ok() holds. append_device puts the plan's rows for this window into
 * its two grids as GridEdits. It gathers the rows for the other two tables into a Companion, which
 * change_window_tables applies together with those grid edits.
 */
#include "registers/device_actions.h"

#include "data_map/window_rows.h"
#include "registers/add_device_dialog.h"
#include "shell/app_state.h"
#include "shell/qt_text.h"

#include <QCoreApplication>

namespace kt {

namespace {

// Translates under the "AddDevice" context, the one the QT_TRANSLATE_NOOP markers below register
// their texts under.
QString tr_(const char* text) {
    return QCoreApplication::translate("AddDevice", text);
}

} // namespace

// Pages 0 and 1 are the window's two grids; each gets the same entry, whose lambda holds the
// window by reference.
void add_device_actions(TableWindow& window) {
    for (int page = 0; page < 2; ++page)
        window.addGridAction(page, "Act_AddDevice",
                             QT_TRANSLATE_NOOP("GridMenu", "Add device from register list..."),
                             [&window] { add_device(window); });
}

void add_device(TableWindow& window) {
    // Checked before any row is read: a non-empty gap text says where a rule would be lost, and
    // the error shows it.
    if (const std::string gap = window_key_gap(window); !gap.empty()) {
        window.platform().boxes.error(
            &window, tr_(QT_TRANSLATE_NOOP(
                             "AddDevice",
                             "A device can be added only to whole tables, and a rule would be lost here: %1"))
                         .arg(qs(gap)));
        return;
    }
    // A failure while reading comes back as a Result whose error message is shown; nothing else
    // happens then.
    const Result<ProjectRows> project =
        within_memory("read the tables", [&window] { return window_rows(window); });
    if (!project) {
        window.platform().boxes.error(&window,
                                      tr_(QT_TRANSLATE_NOOP("AddDevice", "The tables cannot be read: %1"))
                                          .arg(qs(project.error().message)));
        return;
    }
    AddDeviceDialog dialog(*project, window.platform(), window.state().Path_Conf, &window);
    // Cancel, a dialog without a plan, or a plan with refusals all end here and leave the tables
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || !dialog.plan() || !dialog.plan()->ok())
        return;
    append_device(window, *project, *dialog.plan());
}

void append_device(TableWindow& window, const ProjectRows& project, const DevicePlan& plan) {
    // The window is the topic window when its first grid holds the publish table; otherwise its
    // grids hold the read and write rules.
    const bool topic_window = window.grid(0).desc().id == TableId::Publish;
    // after is the project with the plan's rows appended: its publish topics are passed to
    // put_rows, and its other two tables become the companion's full contents.
    const ProjectRows after = with_plan(project, plan);
    const std::vector<std::string> topics = publish_topic_list(after.publish);
    GridEdit first("Add device");
    GridEdit second("Add device");
    TableWindow::Companion companion;
    // Rows an earlier step left pending for the other document are kept, and this plan's rows are
    // appended after them.
    if (const TableWindow::Companion* before = window.pendingCompanion()) {
        companion.edit = before->edit;
        companion.link_topics = before->link_topics;
    }
    if (topic_window) {
        // Grid rows count from 1, so a plan made for 12 existing publish rows appends from row 13.
        put_rows(first, window.grid(0), plan.publish_before + 1, plan.publish, topics);
        put_rows(second, window.grid(1), plan.subscribe_before + 1, plan.subscribe, topics);
        companion.edit.append_first.insert(companion.edit.append_first.end(), plan.read.begin(),
                                           plan.read.end());
        companion.edit.append_second.insert(companion.edit.append_second.end(), plan.write.begin(),
                                            plan.write.end());
        // In working mode 0 a read rule links to its topic by the topic's place in this window's
        // grid, which may still change before OK.
        if (plan.mode == 0)
            for (const PlannedRule& r : plan.rules)
                companion.link_topics.push_back(
                    plan.values[static_cast<std::size_t>(r.values.front())].topic);
        companion.first = after.read;
        companion.second = after.write;
    } else {
        put_rows(first, window.grid(0), plan.read_before + 1, plan.read, topics);
        put_rows(second, window.grid(1), plan.write_before + 1, plan.write, topics);
        companion.edit.append_first.insert(companion.edit.append_first.end(), plan.publish.begin(),
                                           plan.publish.end());
        companion.edit.append_second.insert(companion.edit.append_second.end(), plan.subscribe.begin(),
                                            plan.subscribe.end());
        companion.first = after.publish;
        companion.second = after.subscribe;
    }
    // A companion is passed only when the plan adds rows to the tables of the other window.
    const bool other_rows = topic_window ? !plan.read.empty() || !plan.write.empty()
                                         : !plan.publish.empty() || !plan.subscribe.empty();
    change_window_tables(window, std::move(first), std::move(second),
                         other_rows ? std::optional<TableWindow::Companion>(std::move(companion))
                                    : std::nullopt);
}

} // namespace kt

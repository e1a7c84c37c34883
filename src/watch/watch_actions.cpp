/*
 * Opens the watch window from two places, both calling open_watch with a project folder and the
 * platform: the two grids of the topic window, and a yes/no question offered after the updater
 * takes over.
 */
#include "watch/watch_actions.h"

#include "shell/app_state.h"
#include "shell/platform.h"
#include "tables/topic_window.h"
#include "watch/watch_window.h"

#include <QCoreApplication>

namespace kt {

// Adds one action to each of pages 0 and 1, each with its own action name. The lambda captures the
// window by reference and reads Path_Conf only when clicked, so the window must outlive its grid
// actions.
void add_watch_actions(TFMQTT_Set_Topic& window) {
    // The watch reads the saved documents, as the gateway has them after an update.
    for (int page : {0, 1})
        window.addGridAction(page, page == 0 ? "Act_WatchPublish" : "Act_WatchSubscribe",
                             QT_TRANSLATE_NOOP("GridMenu", "Watch the broker..."),
                             [&window] { open_watch(&window, window.state().Path_Conf, window.platform()); });
}

void offer_watch(QWidget* parent, const std::filesystem::path& project, Platform platform) {
    // With no project folder there is nothing to watch, so no question is asked.
    if (project.empty())
        return;
    // The watch opens only on an explicit Yes; closing the box or answering No does nothing.
    if (platform.boxes.yesNoDefaultNo(
            parent,
            QCoreApplication::translate("kt::TFWatch", "Watch the gateway's topics on its broker now, to "
                                                       "see that every configured topic arrives?")) ==
        MessageBoxes::Answer::Yes)
        open_watch(parent, project, platform);
}

} // namespace kt

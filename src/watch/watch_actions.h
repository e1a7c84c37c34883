#pragma once

#include <filesystem>
#include <functional>

class QWidget;

// Where the watch window is opened from: the topic window's grids, and the question after a
// hand-off to the updater.
namespace kt {

class TFMQTT_Set_Topic;
struct Platform;

/// Adds "Watch the broker..." to both grids of the topic window: the saved project watched on its
/// broker.
void add_watch_actions(TFMQTT_Set_Topic& window);

/// After the updater has taken the project over: asks whether to watch the gateway on its broker
/// now (default No) and opens the watch window when the answer is Yes.
void offer_watch(QWidget* parent, const std::filesystem::path& project, Platform platform);

} // namespace kt

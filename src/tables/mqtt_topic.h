#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether a text is a topic that MQTT 3.1.1 lets a client publish to, or a topic filter it may
// subscribe to. The topic editor's check and the project check both judge topics here.
namespace kt {

/// How a topic of the topic table is used.
enum class TopicUse {
    Publish,   ///< a topic name: no wildcard at all
    Subscribe, ///< a topic filter: "#" only as the whole last level, "+" only as a whole level
};

/// Why `topic` is not a valid MQTT topic of its use, in words that follow "not a valid MQTT
/// publish topic: "; nothing when it is valid. A topic is UTF-8 of 1 to 65535 bytes without a
/// control character (U+0000 to U+001F, U+007F to U+009F). Keywords ("$SOURCE$") are text of
/// their level like any other: the gateway puts a value there that holds no wildcard.
std::optional<std::string> mqtt_topic_problem(std::string_view topic, TopicUse use);

} // namespace kt

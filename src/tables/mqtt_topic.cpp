#include "tables/mqtt_topic.h"

#include "common/text.h"

namespace kt {

namespace {

/// The longest topic MQTT can carry: its length is a 16-bit number of bytes.
constexpr std::size_t Max_Topic_Bytes = 65535;

std::string hex4(char32_t cp) {
    constexpr const char* Digits = "0123456789ABCDEF";
    std::string out = "U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += Digits[(cp >> shift) & 0xF];
    return out;
}

// The control character a topic holds, in words; nothing when it holds none. The text is UTF-8.
std::optional<std::string> control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n')
            return std::string("a line break (a topic is one line)");
        if (c == '\t')
            return std::string("a tab character");
        if (c == 0)
            return std::string("a NUL character");
        if (c < 0x20 || c == 0x7F)
            return "the control character " + hex4(c);
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return "the control character " + hex4(next);
        }
    }
    return std::nullopt;
}

// Why a topic filter's levels break the wildcard rules; nothing when they keep them.
std::optional<std::string> filter_problem(std::string_view topic) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = topic.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string_view level = topic.substr(start, last ? std::string_view::npos : slash - start);
        if (level.find('#') != std::string_view::npos && (level != "#" || !last))
            return std::string("\"#\" must stand alone as the last level (as in \"plant/#\")");
        if (level.find('+') != std::string_view::npos && level != "+")
            return std::string("\"+\" must stand alone as a whole level (as in \"plant/+/state\")");
        if (last)
            return std::nullopt;
        start = slash + 1;
    }
}

} // namespace

std::optional<std::string> mqtt_topic_problem(std::string_view topic, TopicUse use) {
    if (topic.empty())
        return std::string("it is empty");
    if (first_non_utf8(topic) != std::string_view::npos)
        return std::string("it is not UTF-8 text");
    if (std::optional<std::string> c = control_character(topic))
        return "it holds " + *c;
    if (topic.size() > Max_Topic_Bytes)
        return "it takes " + std::to_string(topic.size()) + " bytes in UTF-8, and MQTT carries at most " +
               std::to_string(Max_Topic_Bytes);
    if (use == TopicUse::Publish) {
        if (topic.find_first_of("+#") != std::string_view::npos)
            return std::string("\"+\" and \"#\" are wildcards, which only a subscribe topic may hold");
        return std::nullopt;
    }
    return filter_problem(topic);
}

} // namespace kt

/*
 * Keeps one process-wide translator in an atomic pointer: set_text_translator stores it, and
 * translated() loads it on each call and falls back to the text as written when none is set.
 * fill_in swaps the markers %1 to %9 for values in a single left-to-right pass.
 */
#include "common/translation.h"

#include <atomic>
#include <vector>

namespace kt {

namespace {

// Atomic, so a translator set on one thread is seen whole by translated() on any other thread.
std::atomic<TextTranslator> current_translator{nullptr};

} // namespace

void set_text_translator(TextTranslator translator) {
    current_translator.store(translator);
}

std::string translated(const char* context, const char* text) {
    if (const TextTranslator translator = current_translator.load())
        return translator(context, text);
    return text;
}

std::string fill_in(std::string_view format, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A '%' that is not followed by a digit from 1 to 9, or that ends the format, is copied as
        // written.
        if (c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
            // The digit picks a value by place: "%2" takes the second value. A place past the last
            // value drops the marker and adds nothing, so "a%3b" with two values gives "ab".
            const std::size_t place = static_cast<std::size_t>(format[i + 1] - '1');
            if (place < values.size())
                out += values[place];
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace kt

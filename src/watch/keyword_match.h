#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Topics and templates with keywords ("$SOURCE$", "$VALUE$": a word between two "$" signs) as
// patterns that what the gateway sends is matched against: each keyword stands for any text,
// the rest for itself. The watch matches a received topic to its row and shows the text that
// stands for each keyword of the row's template.
namespace kt {

/// A text cut at its keywords: literal parts and keyword parts in turn. Keywords with nothing
/// between them form one part, since nothing tells where one ends and the next begins.
struct KeywordText {
    struct Part {
        std::string text; ///< the literal text, or the keywords as written ("$SOURCE$$FC$")
        bool keyword = false;
    };
    std::vector<Part> parts;

    bool has_keywords() const;
};

/// Cuts a text at its keywords: every pair of "$" signs encloses one; a last "$" without its pair
/// is literal text.
KeywordText keyword_text(std::string_view text);

/// The text that stands for one keyword part in a matched text.
struct KeywordValue {
    std::string name;       ///< "VALUE", or "SOURCE+FC" for keywords without text between them
    std::string_view value; ///< into the matched text
};

/// Matches a whole text against a pattern: the literal parts must stand as they are, each
/// keyword part takes any text (the shortest that lets the rest match, from the left).
/// Nothing when the text does not match. Takes time in proportion to the lengths' product.
std::optional<std::vector<KeywordValue>> match_keywords(const KeywordText& pattern, std::string_view text);

/// A topic as a pattern, level by level ("/" separates the levels).
struct TopicPattern {
    std::vector<KeywordText> levels;
    bool has_keywords = false;
};

TopicPattern topic_pattern(std::string_view topic);

/// The MQTT filter that receives every topic a pattern stands for: each level that holds a
/// keyword becomes "+", the others stand as they are.
std::string topic_filter(const TopicPattern& pattern);

/// Whether a topic matches a pattern: as many levels, each matching its level.
bool topic_matches(const TopicPattern& pattern, std::string_view topic);

/// Whether a topic matches an MQTT filter ("+" one level, "#" as the last level any rest, also
/// none; a filter that begins with a wildcard does not match a topic that begins with "$").
bool filter_matches(std::string_view filter, std::string_view topic);

} // namespace kt

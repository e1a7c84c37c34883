/*
 * Matches topics and texts against patterns in which "$...$" keywords stand for any text.
 * keyword_text cuts a text into literal and keyword parts, and match_keywords fits a whole text
 * against those parts, returning for each keyword part a view into the text. topic_pattern applies
 * keyword_text to each "/" level. topic_filter turns the pattern into a subscription filter with
 * "+" at every keyword level, and topic_matches checks each received topic level by level.
 * filter_matches is the plain MQTT filter test, without keywords.
 */
#include "watch/keyword_match.h"

namespace kt {

namespace {

// The next level of a topic or filter and the rest after its "/"; `more` tells whether a "/"
// followed.
std::string_view next_level(std::string_view& rest, bool& more) {
    const std::size_t slash = rest.find('/');
    std::string_view level = rest.substr(0, slash);
    // A trailing "/" yields one more, empty level: "a/" gives "a" with more set, then "" without;
    // an empty text gives one empty level.
    more = slash != std::string_view::npos;
    rest = more ? rest.substr(slash + 1) : std::string_view();
    return level;
}

std::string keyword_name(std::string_view written) {
    // "$SOURCE$$FC$" -> "SOURCE+FC"
    std::string name;
    // A run of "$" signs adds at most one "+", and none before the first letter; the loop below
    // trims the one a closing "$" leaves, and "$$" gives an empty name.
    for (char c : written) {
        if (c != '$')
            name += c;
        else if (!name.empty() && name.back() != '+')
            name += '+';
    }
    while (!name.empty() && name.back() == '+')
        name.pop_back();
    return name;
}

} // namespace

bool KeywordText::has_keywords() const {
    for (const Part& p : parts)
        if (p.keyword)
            return true;
    return false;
}

KeywordText keyword_text(std::string_view text) {
    KeywordText out;
    auto add = [&](std::string_view piece, bool keyword) {
        if (piece.empty())
            return;
        // Adjacent keyword pieces merge into one part, and empty pieces are dropped, so literal
        // and keyword parts alternate.
        if (!out.parts.empty() && out.parts.back().keyword == keyword)
            out.parts.back().text += piece;
        else
            out.parts.push_back({std::string(piece), keyword});
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('$', at);
        // With no "$" left, or only one, the rest is literal: "a$b" stays one literal part.
        const std::size_t close = open == std::string_view::npos ? open : text.find('$', open + 1);
        if (close == std::string_view::npos) {
            add(text.substr(at), false);
            break;
        }
        add(text.substr(at, open - at), false);
        add(text.substr(open, close - open + 1), true);
        at = close + 1;
    }
    return out;
}

std::optional<std::vector<KeywordValue>> match_keywords(const KeywordText& pattern, std::string_view text) {
    // Wildcard matching with one way back: a mismatch returns to the last keyword and lets it
    // take one character more. The keywords before it keep the shortest text that worked.
    struct Item {
        std::size_t part;
        std::size_t offset; ///< into the literal part; unused for a keyword
    };
    // One item per literal character and one per keyword part, so the loop below compares
    // character by character and treats each keyword like a "*" wildcard.
    std::vector<Item> items;
    for (std::size_t p = 0; p < pattern.parts.size(); ++p) {
        if (pattern.parts[p].keyword)
            items.push_back({p, 0});
        else
            for (std::size_t k = 0; k < pattern.parts[p].text.size(); ++k)
                items.push_back({p, k});
    }
    auto is_keyword = [&](std::size_t j) { return pattern.parts[items[j].part].keyword; };
    auto literal = [&](std::size_t j) { return pattern.parts[items[j].part].text[items[j].offset]; };

    std::vector<std::pair<std::size_t, std::size_t>> spans; // start and end of each keyword
    std::size_t i = 0, j = 0;
    // star_j is the last keyword reached (items.size() while none), and star_i is where that
    // keyword's text currently ends.
    std::size_t star_j = items.size(), star_i = 0;
    while (i < text.size()) {
        if (j < items.size() && !is_keyword(j) && literal(j) == text[i]) {
            ++i;
            ++j;
        } else if (j < items.size() && is_keyword(j)) {
            if (!spans.empty())
                spans.back().second = star_i; // the keyword before ends where the literal after it began
            spans.push_back({i, i});
            star_j = j;
            star_i = i;
            ++j;
        } else if (star_j < items.size()) {
            // Example: "$A$-$B$" against "x-y-z". A first takes nothing, "x" fails against "-",
            // and the way back gives A "x". B then starts at 2 and grows by backtracks to the end:
            // A is "x", B is "y-z".
            j = star_j + 1;
            i = ++star_i;
        } else
            return std::nullopt;
    }
    // Once the text is used up, every item left must be a keyword, each taking empty text at the
    // end.
    for (; j < items.size(); ++j) {
        if (!is_keyword(j))
            return std::nullopt;
        if (!spans.empty())
            spans.back().second = star_i;
        spans.push_back({i, i});
        star_i = i;
    }
    if (!spans.empty())
        spans.back().second = star_i;
    std::vector<KeywordValue> values;
    // Each keyword item pushes exactly one span, and a backtrack resumes after star_j, never at
    // it. So spans[k] lines up with the k-th keyword part. The values view into `text`, which must
    // outlive them.
    std::size_t k = 0;
    for (const KeywordText::Part& p : pattern.parts) {
        if (!p.keyword)
            continue;
        const auto [from, to] = spans[k++];
        values.push_back({keyword_name(p.text), text.substr(from, to - from)});
    }
    return values;
}

TopicPattern topic_pattern(std::string_view topic) {
    TopicPattern pattern;
    bool more = true;
    while (more) {
        // "a//b" gives three levels, the middle one empty.
        pattern.levels.push_back(keyword_text(next_level(topic, more)));
        pattern.has_keywords = pattern.has_keywords || pattern.levels.back().has_keywords();
    }
    return pattern;
}

std::string topic_filter(const TopicPattern& pattern) {
    std::string filter;
    for (std::size_t i = 0; i < pattern.levels.size(); ++i) {
        if (i > 0)
            filter += '/';
        // A level without keywords holds only literal parts, which together are the level as
        // written.
        if (pattern.levels[i].has_keywords())
            filter += '+';
        else
            for (const KeywordText::Part& p : pattern.levels[i].parts)
                filter += p.text;
    }
    return filter;
}

bool topic_matches(const TopicPattern& pattern, std::string_view topic) {
    bool more = true;
    for (std::size_t i = 0; i < pattern.levels.size(); ++i) {
        if (!more)
            return false;
        if (!match_keywords(pattern.levels[i], next_level(topic, more)))
            return false;
    }
    // Rejects a topic with more levels than the pattern, as the check above rejects one with
    // fewer.
    return !more;
}

bool filter_matches(std::string_view filter, std::string_view topic) {
    if (!filter.empty() && (filter.front() == '+' || filter.front() == '#') && !topic.empty() &&
        topic.front() == '$')
        return false;
    bool filter_more = true, topic_more = true;
    while (filter_more) {
        const std::string_view f = next_level(filter, filter_more);
        // "#" counts as a wildcard only as the last filter level, matching any rest or none: "a/#"
        // matches "a". "+" matches any one level, also an empty one.
        if (f == "#" && !filter_more)
            return true;
        if (!topic_more)
            return false;
        const std::string_view t = next_level(topic, topic_more);
        if (f != "+" && f != t)
            return false;
    }
    return !topic_more;
}

} // namespace kt

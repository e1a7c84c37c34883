/*
 * Tests matching of text templates and MQTT topics that hold keywords written between dollar
 * signs. A template matches text when its literal parts appear in order, and each keyword captures
 * the text between them. A topic pattern yields a subscription filter with "+" for each level
 * holding a keyword, and checks received topics level by level. filter_matches applies MQTT filter
 * rules on its own.
 */
#include "watch/keyword_match.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

// Renders the captured keywords as name=value pairs in template order, or "no match", so a whole
// case fits in one string.
std::string values_of(const KeywordText& pattern, std::string_view text) {
    const auto values = match_keywords(pattern, text);
    if (!values)
        return "no match";
    std::string out;
    for (const KeywordValue& v : *values)
        out += (out.empty() ? "" : " ") + v.name + "=" + std::string(v.value);
    return out;
}

// A payload matches where its template's literal text stands as it is; each keyword takes the
// text between, the shortest from the left that lets the rest match.
TEST(KeywordMatch, TemplatesGiveTheTextOfEachKeyword) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* values;
    } cases[] = {
        {R"({"v":$VALUE$,"t":"$TIME$"})", R"({"v":12.5,"t":"10:00:01"})", "VALUE=12.5 TIME=10:00:01"},
        {"$VALUE$", "anything at all", "VALUE=anything at all"},
        {"$VALUE$", "", "VALUE="},
        {"a$X$bc", "abcbc", "X=bc"},
        {"$A$,$B$", "1,2,3", "A=1 B=2,3"},
        {"$SOURCE$$FC$:$VALUE$", "73:9", "SOURCE+FC=73 VALUE=9"},
        {R"({"v":$VALUE$})", R"({"w":1})", "no match"},
        {R"({"v":$VALUE$})", R"({"v":1}x)", "no match"},
        {"cost $5", "cost $5", ""},
        {"cost $5", "cost $6", "no match"},
        {"", "", ""},
        {"", "x", "no match"},
        {"x$V$", "x", "V="},
    };
    // In "a$X$bc" on "abcbc", the shortest X lets "bc" match only at the end, so X is "bc". In
    // "$A$,$B$", A stops at the first comma and B takes "2,3". Two keywords with nothing between
    // them are reported as one, named SOURCE+FC. A dollar sign with no closing one is literal
    // text.
    for (const Case& c : cases)
        EXPECT_EQ(values_of(keyword_text(c.pattern), c.text), c.values) << c.pattern << " / " << c.text;
}

// A topic is subscribed with "+" for each level that holds a keyword, and a received topic
// belongs to the row when every level matches, the mixed ones too.
TEST(KeywordMatch, TopicsLevelByLevel) {
    struct Case {
        const char* topic;
        const char* filter;
        const char* received;
        bool matches;
    } cases[] = {
        {"plant/tank", "plant/tank", "plant/tank", true},
        {"plant/tank", "plant/tank", "plant/tank/x", false},
        {"plant/$SOURCE$/value", "plant/+/value", "plant/10.0.0.7/value", true},
        {"plant/dev$SOURCE$/fc$FC$", "plant/+/+", "plant/dev7/fc3", true},
        {"plant/dev$SOURCE$/fc$FC$", "plant/+/+", "plant/pump7/fc3", false},
        {"plant/dev$SOURCE$/fc$FC$", "plant/+/+", "plant/dev7/fc3/more", false},
        {"plant/dev$SOURCE$/fc$FC$", "plant/+/+", "plant/dev7", false},
        {"$SOURCE$/x", "+/x", "7/x", true},
        {"/lead", "/lead", "/lead", true},
    };
    // Each pattern checks its derived filter and the received topic. A topic the pattern accepts
    // must also pass the broker-style filter it produced.
    for (const Case& c : cases) {
        const TopicPattern p = topic_pattern(c.topic);
        EXPECT_EQ(topic_filter(p), c.filter) << c.topic;
        EXPECT_EQ(topic_matches(p, c.received), c.matches) << c.topic << " / " << c.received;
        // A level mixing text and a keyword, like dev$SOURCE$, must keep its literal part. Topics
        // with extra or missing levels are rejected.
        if (c.matches) {
            EXPECT_TRUE(filter_matches(c.filter, c.received)) << c.filter << " / " << c.received;
        }
    }
}

TEST(KeywordMatch, FiltersAsTheBrokerMatchesThem) {
    struct Case {
        const char* filter;
        const char* topic;
        bool matches;
    } cases[] = {
        {"a/#", "a", true},         {"a/#", "a/b/c", true},  {"a/+", "a/b", true},
        {"a/+", "a/b/c", false},    {"a/+/c", "a//c", true}, {"a/b", "a/b/c", false},
        {"+/b", "$SYS/b", false},   {"#", "$SYS/x", false},  {"#", "x", true},
        {"$SYS/#", "$SYS/x", true}, {"a/b", "a/b", true},    {"a/b", "a", false},
    };
    // By MQTT rules, "#" also matches the parent level, "+" matches one level even if empty, and a
    // leading wildcard never matches a topic starting with "$".
    for (const Case& c : cases)
        EXPECT_EQ(filter_matches(c.filter, c.topic), c.matches) << c.filter << " / " << c.topic;
}

} // namespace
} // namespace kt::test

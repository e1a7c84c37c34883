#include "common/translation.h"

#include <gtest/gtest.h>

#include <string>

namespace kt {
namespace {

TEST(FillIn, PutsEachValueInItsPlaceOnce) {
    const struct {
        const char* format;
        std::initializer_list<std::string_view> args;
        const char* filled;
    } cases[] = {
        {"%1 holds %2", {"a.xml", "2 rows"}, "a.xml holds 2 rows"},
        // A translation may put the places in another order, or leave one out.
        {"%2: %1", {"first", "second"}, "second: first"},
        {"only %2", {"first", "second"}, "only second"},
        // A value that holds a place marker stays as it is.
        {"%1 and %2", {"%2", "b"}, "%2 and b"},
        // A place without a value, a lone "%" and "%0" are kept or dropped as written.
        {"%1 %3 100% %0", {"x"}, "x  100% %0"},
        {"", {"x"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fill_in(c.format, c.args), c.filled) << c.format;
}

std::string shouting(const char* context, const char* text) {
    return std::string(context) + ":" + text + "!";
}

TEST(TextTranslator, EnglishUntilAWindowProgramSetsOne) {
    EXPECT_EQ(translated("kt::Context", KT_TR_NOOP("kt::Context", "Save anyway?")), "Save anyway?");
    set_text_translator(&shouting);
    EXPECT_EQ(translated("kt::Context", "Save anyway?"), "kt::Context:Save anyway?!");
    set_text_translator(nullptr);
    EXPECT_EQ(translated("kt::Context", "Save anyway?"), "Save anyway?");
}

} // namespace
} // namespace kt

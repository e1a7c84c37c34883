/*
 * Tests the text table: its built-in English entries, how language-file bytes are parsed and laid
 * over them, the encodings those bytes may come in, loading from a path with a fallback to
 * English, and writing a table back as a language file. Most checks build a fresh TextTable, load
 * bytes into it, and compare every entry with a shared English table through expect_overlay, so
 * each case lists only the entries it expects to change. Indexes out of range, and entries from
 * Text_Bound up, must keep their English text.
 */
#include "shell/text_table.h"

#include "test_support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace kt {
namespace {

// A default-constructed table is the English reference. The function-local static builds it once,
// on first use, and the tests only read it.
const TextTable& english() {
    static const TextTable table;
    return table;
}

// Loads `bytes` over English and checks that exactly the `changed` entries differ from it.
void expect_overlay(std::string_view bytes, const std::map<int, std::string>& changed) {
    TextTable table;
    table.Load_Lng_Bytes(bytes);
    // Every index is checked, not only the changed ones, so a line that lands on the wrong entry
    // also fails. An example is "STR12= Hello" setting entry 1.
    for (int i = 0; i < Text_Count; ++i) {
        const auto it = changed.find(i);
        EXPECT_EQ(table[i], it != changed.end() ? it->second : english()[i]) << "entry " << i;
    }
}

TEST(TextTable, BuiltInEnglish) {
    const std::vector<std::string>& texts = english().texts();
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(Text_Count));
    // An entry that is a single blank counts as empty. The built-in table has 649 entries that are
    // not.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t != " "; }), 649);
    for (const std::string& t : texts) {
        EXPECT_FALSE(t.empty());
        // No built-in text may hold CR or LF: Write_Lng refuses such texts, as
        // TextsNoLanguageFileCanHold shows.
        EXPECT_EQ(t.find_first_of("\r\n"), std::string::npos) << t;
    }
    // The spots span the whole range and include entries that are a single blank and texts with a
    // leading or trailing blank, such as entry 9.
    const std::map<int, std::string> spots = {
        {0, "Begin"},
        {9, "None Configuration Opened "},
        {11, "Opened Configuration of the Converter : "},
        {18, "Error! Project not Valid"},
        {27, "M-Bus"},
        {72, " "},
        {306, " / "},
        {623, "Select the Working Mode of Device "},
        {751, "Error row "},
        {760, "!! [MQTT Subscribe] Dimension must be major of 0"},
        {1037, "Error!!! Check the Ip Address"},
        {1102, "Error!!! Copy a valid row before Paste it"},
        {4262, "Insert Fourth byte of Primary DNS"},
        {5102, " "},
        {5168, "1"},
        {5178, "11"},
        {5179, "Error DNS (Cable Connection)!! DNS 1 must be between 0 and 255"},
        {5247, "Insert the CA Certificate for the Client"},
        {5299, " "},
    };
    for (const auto& [index, text] : spots)
        EXPECT_EQ(english()[index], text) << "entry " << index;
    // Indexes below 0 or at Text_Count do not fail; they read as a single blank.
    EXPECT_EQ(english()[-1], " ");
    EXPECT_EQ(english()[Text_Count], " ");
}

TEST(TextTable, BuildEnglishUndoesALanguage) {
    TextTable table;
    table.Load_Lng_Bytes("STR0 = Anfang\n");
    ASSERT_EQ(table[0], "Anfang");
    // Build_English restores every entry, not only the one the language changed.
    table.Build_English();
    EXPECT_EQ(table.texts(), english().texts());
}

TEST(TextTable, LanguageFileLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::map<int, std::string> changed;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::string p = "\xC2\xB6"; // the pilcrow in UTF-8
    // The index ends at the first non-digit before '='. In "STR12= Hello" the byte just before '='
    // is taken as the separator, so '2' is lost and entry 1 is set. With the BOM, the two-byte é
    // is one separator as a whole. Entries 5100 and 5247 are ignored although 5247 is a built-in
    // entry, and so are -1 and an index too large for int. The pilcrow cases need the BOM so that
    // the two bytes decode as one pilcrow. An empty or comment-only text leaves English in place,
    // while two pilcrows set a truly empty text.
    const std::vector<Case> cases = {
        {"plain entry", "STR12 = Hello", {{12, "Hello"}}},
        {"blank after STR", "STR 12 = Hello", {{12, "Hello"}}},
        {"leading blanks and tab", "  \t STR12 = Hello  ", {{12, "Hello"}}},
        {"no blank before '=' takes the last digit as separator", "STR12= Hello", {{1, "Hello"}}},
        {"separator of several bytes", bom + "STR12\xC3\xA9= Hello", {{12, "Hello"}}},
        {"lower-case str", "str12 = Hello", {}},
        {"a character before STR", "xSTR12 = Hello", {}},
        {"no '='", "STR12 Hello", {}},
        {"no index", "STR= Hello\nSTR1= Hello\nSTR = Hello", {}},
        {"index not a number", "STRab = Hello\nSTR1.5 = Hello", {}},
        {"last file entry", "STR5099 = Last", {{5099, "Last"}}},
        {"beyond the bound and negative", "STR5100 = a\nSTR5247 = b\nSTR-1 = c\nSTR99999999999 = d", {}},
        {"pilcrows keep blanks, comment cut",
         bom + "STR12 = " + p + "word " + p + "/#/comment",
         {{12, "word "}}},
        {"text after the closing pilcrow dropped", bom + "STR12 = " + p + " a " + p + " b", {{12, " a "}}},
        {"opening pilcrow only", bom + "STR12 = " + p + "open ", {{12, "open"}}},
        {"pilcrow inside a text kept", bom + "STR12 = a" + p + "b", {{12, "a" + p + "b"}}},
        {"two pilcrows give an empty text", bom + "STR12 = " + p + p, {{12, ""}}},
        {"'=' inside the text", "STR12 = a=b = c", {{12, "a=b = c"}}},
        {"empty text", "STR12 =\nSTR13 =   \t", {}},
        {"comment only", "STR12 = /#/ note\nSTR13 =/#/", {}},
        {"comment after text", "STR12 = Text  /#/ note /#/ more", {{12, "Text"}}},
        {"last line wins", "STR12 = first\nSTR12 = second", {{12, "second"}}},
        {"comments and headers", "; header\n[Language]\n\nSTR12 = x", {{12, "x"}}},
        {"CR only", "STR1 = a\rSTR2 = b\r", {{1, "a"}, {2, "b"}}},
        {"LF only", "STR1 = a\nSTR2 = b", {{1, "a"}, {2, "b"}}},
        {"CR LF and an empty line", "STR1 = a\r\n\r\nSTR2 = b\r\n", {{1, "a"}, {2, "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE puts the case's name on any failure inside expect_overlay.
        expect_overlay(c.bytes, c.changed);
    }
}

// Prefixes the byte-order mark, then writes each code unit's low and high byte in the chosen
// order. For example, u'S' (0x0053) gives 53 00 little-endian and 00 53 big-endian.
std::string utf16(std::u16string_view text, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little_endian ? lo : hi;
        out += little_endian ? hi : lo;
    }
    return out;
}

TEST(TextTable, LanguageFileEncodings) {
    // Entry 12 carries non-ASCII letters; entry 13 uses pilcrows to keep the blank at the end of
    // "x ".
    const std::u16string text = u"STR12 = caf\u00e9 \u20ac\r\nSTR13 = \u00b6x \u00b6";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The case without a BOM gives single-byte characters, while the others give UTF-8 or UTF-16
    // forms. All four must load the same entries.
    const std::vector<Case> cases = {
        {"UTF-8 with BOM", "\xEF\xBB\xBFSTR12 = caf\xC3\xA9 \xE2\x82\xAC\nSTR13 = \xC2\xB6x \xC2\xB6"},
        {"UTF-16 LE", utf16(text, true)},
        {"UTF-16 BE", utf16(text, false)},
        {"Windows-1252 without BOM", "STR12 = caf\xE9 \x80\nSTR13 = \xB6x \xB6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored texts are UTF-8 whatever the file's encoding.
        expect_overlay(c.bytes, {{12, "caf\xC3\xA9 \xE2\x82\xAC"}, {13, "x "}});
    }
}

TEST(TextTable, GarbageAndLongLines) {
    // The fixed seed gives the same 65,536 random bytes on every run.
    std::mt19937 gen(40551);
    std::string garbage(1 << 16, '\0');
    for (char& c : garbage)
        c = static_cast<char>(gen());
    std::string all_bytes;
    for (int b = 0; b < 256; ++b)
        all_bytes += static_cast<char>(b);
    const std::string long_text(1 << 20, 'a');

    // The inputs are random bytes alone and after each of the three BOMs, every byte value once,
    // and 1 MiB of 0xFF. The big-endian input gets one extra byte, so its length is odd.
    for (const std::string& bytes : {garbage, "\xFF\xFE" + garbage, "\xFE\xFF" + garbage + "x",
                                     "\xEF\xBB\xBF" + garbage, all_bytes, std::string(1 << 20, '\xFF')}) {
        TextTable table;
        table.Load_Lng_Bytes(bytes); // must not crash; whatever it sets stays below the bound
        // Whatever the bytes set, entries from Text_Bound up stay English.
        for (int i = Text_Bound; i < Text_Count; ++i)
            ASSERT_EQ(table[i], english()[i]);
    }
    // A valid line between lines of garbage still loads.
    expect_overlay(garbage + "\nSTR12 = ok\n" + garbage.substr(0, 100), {{12, "ok"}});
    // A 1 MiB text is kept whole, and the line after it is still read.
    expect_overlay("STR12 = " + long_text + "\nSTR13 = next", {{12, long_text}, {13, "next"}});
    // Any run of blanks, here 1 MiB, may stand between the index and '='.
    expect_overlay("STR12" + std::string(1 << 20, ' ') + "= spaced", {{12, "spaced"}});
}

TEST(TextTable, LoadLngFromFile) {
    TempDir dir;
    const auto file = dir.path() / "German.lng";
    std::ofstream(file, std::ios::binary) << "STR12 = Hallo\r\n";
    TextTable table;
    table.Load_Lng(file);
    EXPECT_EQ(table[12], "Hallo");
    // A load that fails, for a missing file or a directory, leaves the entries already loaded in
    // place.
    table.Load_Lng(dir.path() / "missing.lng");
    table.Load_Lng(dir.path()); // a folder is not a file
    EXPECT_EQ(table[12], "Hallo");
}

TEST(TextTable, LoadLanguageFallsBackToEnglish) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::string language;
        std::string expected_language;
        std::string expected_12;
    };
    // English text of entry 12, expected whenever no English.lng is read.
    const std::string built_in = english()[12];
    // Load_Language falls back to English when the chosen file is missing, is a directory, or is
    // named by a path that leaves the folder, even if that path exists. English.lng, if present,
    // is laid over the built-in English.
    const std::vector<Case> cases = {
        {"chosen file present",
         {{"German.lng", "STR12 = Info DE"}, {"English.lng", "STR12 = Info EN"}},
         "German",
         "German",
         "Info DE"},
        {"chosen file missing, English.lng present",
         {{"English.lng", "STR12 = Info EN"}},
         "German",
         "English",
         "Info EN"},
        {"chosen file missing, no English.lng", {}, "German", "English", built_in},
        {"English with English.lng", {{"English.lng", "STR12 = Info EN"}}, "English", "English", "Info EN"},
        {"English without English.lng", {}, "English", "English", built_in},
        {"folder named like the file", {{"German.lng/", ""}}, "German", "English", built_in},
        {"name reaching outside the folder",
         {{"sub/", ""}, {"sub/German.lng", "STR12 = Info DE"}},
         "sub/German",
         "English",
         built_in},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A name ending in '/' makes a directory; any other name makes a file with the given
        // content.
        for (const auto& [name, content] : c.files) {
            if (name.ends_with('/'))
                std::filesystem::create_directory(dir.path() / name.substr(0, name.size() - 1));
            else
                std::ofstream(dir.path() / name, std::ios::binary) << content;
        }
        TextTable table;
        // Entry 13 is set beforehand; no case's files touch it.
        table.Load_Lng_Bytes("STR13 = left over from the last language");
        std::string language = c.language;
        // Load_Language takes the language by reference and rewrites it to the one actually
        // loaded: "English" on every fallback.
        Load_Language(table, dir.path(), language);
        EXPECT_EQ(language, c.expected_language);
        EXPECT_EQ(table[12], c.expected_12);
        EXPECT_EQ(table[13], english()[13]); // English is rebuilt before the file is read
    }
}

TEST(TextTable, WrittenTextsReadBack) {
    const std::vector<std::string> texts = {
        "plain",
        "",
        "  ",
        " lead",
        "trail ",
        "\ttab",
        "a=b",
        "a\xC2\xB6"
        "b",
        "STR5 = x",
        "caf\xC3\xA9",
    };
    // The tested texts go into entries 100 and on; the rest of the written file is the English
    // table.
    std::vector<std::string> table = english().texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        table[100 + i] = texts[i];
    // The texts include an empty one, blanks only, leading and trailing blanks, a tab, '=', an
    // inner pilcrow and a line that looks like an entry. Each must survive Write_Lng and
    // Load_Lng_Bytes unchanged.
    const Result<std::string> file = Write_Lng(table);
    ASSERT_TRUE(file.ok()) << file.error().message;
    TextTable read;
    read.Load_Lng_Bytes(*file);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(read[static_cast<int>(100 + i)], texts[i]);
}

TEST(TextTable, TextsNoLanguageFileCanHold) {
    // These hold a comment marker, a leading pilcrow, a blank then a trailing pilcrow, LF or CR.
    // Write_Lng refuses each, and its message names the entry as "Text 42 ".
    for (const std::string& text :
         {std::string("a/#/b"),
          std::string("\xC2\xB6"
                      "a"),
          std::string(" a\xC2\xB6"), std::string("two\nlines"), std::string("cr\r")}) {
        std::vector<std::string> table = english().texts();
        table[42] = text;
        const Result<std::string> file = Write_Lng(table);
        ASSERT_FALSE(file.ok()) << text;
        EXPECT_NE(file.error().message.find("Text 42 "), std::string::npos) << file.error().message;
    }
}

} // namespace
} // namespace kt

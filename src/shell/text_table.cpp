#include "shell/text_table.h"

#include "common/files.h"
#include "common/text.h"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

namespace kt {

namespace detail {
// english.lng, compiled in by the build (see CMakeLists.txt).
extern const unsigned char English_Lng[];
extern const std::size_t English_Lng_Size;
} // namespace detail

namespace {

constexpr std::string_view Pilcrow = "\xC2\xB6"; // U+00B6 in UTF-8
constexpr std::string_view Comment_Mark = "/#/";
// A function, so that a table built while other files are still being initialised finds it.
const std::string& blank() {
    static const std::string text = " ";
    return text;
}

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

struct Entry {
    int index;
    std::string_view text;
};

// Reads one line of a language file; nothing when the line is not an entry below `bound`.
std::optional<Entry> parse_entry(std::string_view raw, int bound) {
    const std::string_view line = trim(raw);
    if (!line.starts_with("STR"))
        return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals <= 3)
        return std::nullopt;
    // The one character just before "=" separates index and "="; it is dropped whatever it
    // is, a whole character even when it takes several bytes.
    std::size_t index_end = equals - 1;
    while (index_end > 3 && is_continuation_byte(line[index_end]))
        --index_end;
    const std::optional<std::int32_t> index = parse_int32(trim(line.substr(3, index_end - 3)));
    if (!index || *index < 0 || *index >= bound)
        return std::nullopt;

    std::string_view text = trim(line.substr(equals + 1));
    if (text.empty())
        return std::nullopt;
    if (const std::size_t comment = text.find(Comment_Mark); comment != std::string_view::npos) {
        text = trim(text.substr(0, comment));
        // A text that is all comment is skipped like an empty one: the entry keeps its text.
        if (text.empty())
            return std::nullopt;
    }
    if (text.starts_with(Pilcrow)) {
        text.remove_prefix(Pilcrow.size());
        if (const std::size_t end = text.find(Pilcrow); end != std::string_view::npos)
            text = text.substr(0, end);
    }
    return Entry{*index, text};
}

// Overlays `texts` with the entries of a language file's bytes; indices from `bound` on stay.
void overlay(std::vector<std::string>& texts, std::string_view bytes, int bound) {
    const std::string content = decode_text_file(bytes, Fallback8Bit::Windows1252);
    const std::string_view all = content;
    // Lines end in CR LF, a lone CR or a lone LF.
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = std::min(all.find_first_of("\r\n", pos), all.size());
        if (const std::optional<Entry> entry = parse_entry(all.substr(pos, end - pos), bound))
            texts[static_cast<std::size_t>(entry->index)] = entry->text;
        if (end == all.size())
            break;
        pos = end + 1;
        if (all[end] == '\r' && pos < all.size() && all[pos] == '\n')
            ++pos;
    }
}

const std::vector<std::string>& english_texts() {
    static const std::vector<std::string> english = [] {
        std::vector<std::string> texts(Text_Count, blank());
        const std::string_view bytes(reinterpret_cast<const char*>(detail::English_Lng),
                                     detail::English_Lng_Size);
        // The built-in table may fill every entry; Text_Bound limits only language files.
        overlay(texts, bytes, Text_Count);
        return texts;
    }();
    return english;
}

// A text that Load_Lng reads back only when it stands between two "¶".
bool needs_pilcrows(std::string_view text) {
    return text.empty() || trim(text).size() != text.size() || text.starts_with(Pilcrow);
}

} // namespace

TextTable::TextTable() {
    Build_English();
}

void TextTable::Build_English() {
    texts_ = english_texts();
}

void TextTable::Load_Lng(const std::filesystem::path& file) {
    try {
        const Result<std::string> bytes = read_file(file, Language_File_Max_Bytes);
        if (bytes)
            Load_Lng_Bytes(*bytes);
    } catch (const std::bad_alloc&) {
        // Load_Lng_Bytes changes the table only once the whole file is read.
    }
}

void TextTable::Load_Lng_Bytes(std::string_view bytes) {
    std::vector<std::string> next = texts_;
    overlay(next, bytes, Text_Bound);
    texts_ = std::move(next);
}

const std::string& TextTable::text(int index) const {
    if (index < 0 || index >= static_cast<int>(texts_.size()))
        return blank();
    return texts_[static_cast<std::size_t>(index)];
}

void Load_Language(TextTable& table, const std::filesystem::path& language_dir, std::string& language) {
    table.Build_English();
    std::error_code ec;
    // The name comes from the settings file and names a file directly inside the language
    // folder; a name with a folder separator would reach elsewhere and counts as missing.
    const std::string file_name = language + ".lng";
    if (is_plain_file_name(file_name) && std::filesystem::is_regular_file(language_dir / file_name, ec)) {
        table.Load_Lng(language_dir / file_name);
        table.set_language(language);
        return;
    }
    language = "English";
    table.set_language(language);
    const std::filesystem::path english = language_dir / "English.lng";
    if (std::filesystem::is_regular_file(english, ec))
        table.Load_Lng(english);
}

Result<std::string> Write_Lng(const std::vector<std::string>& texts) {
    const std::vector<std::string>& english = english_texts();
    std::string out = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        // A blank that replaces a built-in text is an entry like any other.
        if (text == blank() && (i >= english.size() || english[i] == blank()))
            continue;
        const auto refuse = [i](const char* why) {
            return Error{"Text " + std::to_string(i) + " cannot be written to a language file: " + why};
        };
        if (text.find_first_of("\r\n") != std::string::npos)
            return refuse("it holds a line break.");
        if (text.find(Comment_Mark) != std::string::npos)
            return refuse("it holds \"/#/\", which starts a comment.");
        // Only a text between two pilcrows keeps its outer blanks, and it ends at the next one.
        const bool wrap = needs_pilcrows(text);
        if (wrap && text.find(Pilcrow) != std::string::npos)
            return refuse("it holds \"\xC2\xB6\" and begins or ends with a blank or with \"\xC2\xB6\".");
        out += "STR" + std::to_string(i) + " = ";
        if (wrap)
            out.append(Pilcrow).append(text).append(Pilcrow);
        else
            out += text;
        out += "\r\n";
    }
    return out;
}

} // namespace kt

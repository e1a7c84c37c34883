#pragma once

#include "common/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The numbered table of every text the windows show. The built-in English table fills all
// entries; a language file in the LANGUAGE folder replaces entries below Text_Bound.
//
// Language file format: a byte-order mark selects UTF-8 or UTF-16 (LE or BE), a file without
// one is Windows-1252; lines end in CR LF, CR or LF. An entry line is "STR<index> = <text>";
// every other line is a comment. "/#/" starts a comment after the text, and a text written
// between two "¶" keeps its leading and trailing blanks.
namespace kt {

constexpr int Text_Count = 5300;
constexpr int Text_Bound = 5100;

/// A language file of 5300 texts is far smaller; a larger file is not read.
constexpr std::size_t Language_File_Max_Bytes = std::size_t{16} << 20;

class TextTable {
public:
    /// A table holding the built-in English texts.
    TextTable();

    /// Refills every entry with the built-in English text.
    void Build_English();

    /// Overlays the entries of one language file; unreadable files and lines change nothing,
    /// and so does a file too large for the memory left.
    void Load_Lng(const std::filesystem::path& file);

    /// Overlays the entries of a language file's content (bytes as stored on disk).
    void Load_Lng_Bytes(std::string_view bytes);

    /// The text at `index` (0 to Text_Count - 1); a single blank for an index outside the table.
    const std::string& text(int index) const;
    const std::string& operator[](int index) const { return text(index); }

    /// The whole table in index order.
    const std::vector<std::string>& texts() const { return texts_; }

    /// The language Load_Language last filled the table with; "English" before.
    const std::string& language() const { return language_; }
    void set_language(std::string language) { language_ = std::move(language); }

private:
    std::vector<std::string> texts_;
    std::string language_ = "English";
};

/// Builds English, then overlays LANGUAGE/<language>.lng; when that file is missing the
/// language becomes "English" and LANGUAGE/English.lng is overlaid when present. The table
/// remembers the language it now holds.
void Load_Language(TextTable& table, const std::filesystem::path& language_dir, std::string& language);

/// Writes `texts` as a language file for translators: UTF-8 with a byte-order mark, one line
/// "STR<index> = <text>" ending in CR LF per entry, in index order, leaving out only the entries
/// that are the single blank " " in the built-in table as well; a text that is empty or begins or ends with a
/// blank stands between two "¶". Fails, naming the entry, for a text that no language file can hold (a line
/// break, "/#/", or a "¶" in a text that must be written between two "¶").
Result<std::string> Write_Lng(const std::vector<std::string>& texts);

} // namespace kt

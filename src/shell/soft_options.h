#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the options window without the window: which language files it offers, how
// they fall into pages of six, which flag picture a language shows, and how the version
// check reads the maker's answer.
namespace kt {

/// Language slots on one page of the options window.
inline constexpr int Lang_Slots = 6;

/// The language files offered in `language_dir`, sorted ignoring letter case: the names ending
/// in ".lng" of regular files whose owner may write them (judged from the permission bits, so
/// that running as root changes nothing). Folders, links and write-protected files are not
/// offered, nor a file named only ".lng". A folder that cannot be read offers nothing.
std::vector<std::string> language_files(const std::filesystem::path& language_dir);

/// The language a file stands for: its name without the last four characters (".lng").
std::string language_name(std::string_view file_name);

/// Number of language pages for `files` files: (files + 5) div 6, so no files give 0 pages.
int lang_page_count(std::size_t files);

/// What one language page shows.
struct LangPage {
    int page_count = 0;
    bool prev_shown = false;
    bool next_shown = false;
    std::vector<std::string> languages; ///< the names of the shown slots, at most six
};

/// Page `page` (from 1) of `files`: Previous hidden on page 1, Next hidden on the last page,
/// and the languages of the page's slots.
LangPage lang_page(const std::vector<std::string>& files, int page);

/// The page that Previous (`forward` false) or Next (`forward` true) leads to from `page`; the
/// same page when there is none in that direction.
int turn_lang_page(std::size_t files, int page, bool forward);

/// The flag picture of `language`: "<language>.bmp" in `language_dir`, else "DefaultFlag.bmp",
/// else none.
std::optional<std::filesystem::path> flag_picture(const std::filesystem::path& language_dir,
                                                  std::string_view language);

/// The number a version text stands for: of the text after its first blank (the whole text
/// when it has none), trimmed, the first, third, fourth and fifth characters read as a decimal
/// integer, so "VER. 1.203" is 1203. -1 when that part is shorter than five characters or the
/// four characters are not a number.
int Conv_Version(std::string_view Ver_str);

/// True when the maker's answer to the version request offers a newer version than this
/// program's: the answer, upper-cased and trimmed, is neither empty nor "VER. 0.000", and its
/// version number is readable and above this program's.
bool newer_version_offered(std::string_view answer);

/// The version request: its Accept header, how long it may take in all, and the longest
/// answer taken (a longer one counts as a failure, like any other).
inline constexpr const char* Version_Accept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr std::chrono::milliseconds Version_Timeout{10000};
inline constexpr std::size_t Version_Answer_Limit = 64 * 1024;

} // namespace kt

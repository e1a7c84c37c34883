/*
 * Implements the options window's rules on plain data: the language folder listing and its paging,
 * flag lookup, and reading version texts into numbers that newer_version_offered compares. The
 * functions keep no state of their own.
 */
#include "shell/soft_options.h"

#include "common/text.h"
#include "shell/product.h"

#include <algorithm>

namespace kt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Lng_Extension = ".lng";

// The owner's write bit stands for the read-only attribute of the platform the language
// folder was first made for.
bool offered(const fs::directory_entry& entry) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a language file counts as a link and is
    // not offered.
    const fs::file_status status = entry.symlink_status(ec);
    return !ec && status.type() == fs::file_type::regular &&
           (status.permissions() & fs::perms::owner_write) != fs::perms::none;
}

} // namespace

std::vector<std::string> language_files(const fs::path& language_dir) {
    std::vector<std::string> files;
    std::error_code ec;
    // The loop ends at the first error, keeping the names found before it.
    for (fs::directory_iterator it(language_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > Lng_Extension.size() && name.ends_with(Lng_Extension) && offered(*it))
            files.push_back(std::move(name));
    }
    std::sort(files.begin(), files.end(), less_ignoring_case);
    return files;
}

std::string language_name(std::string_view file_name) {
    // std::min keeps a name shorter than four characters from wrapping the length; such a name
    // gives an empty text.
    return std::string(
        file_name.substr(0, file_name.size() - std::min(file_name.size(), Lng_Extension.size())));
}

int lang_page_count(std::size_t files) {
    // Example: 13 files give (13 + 5) / 6 = 3 pages.
    return static_cast<int>((files + Lang_Slots - 1) / Lang_Slots);
}

LangPage lang_page(const std::vector<std::string>& files, int page) {
    LangPage shown;
    shown.page_count = lang_page_count(files.size());
    shown.prev_shown = page != 1;
    shown.next_shown = page != shown.page_count;
    // Example: page 3 of 13 files starts at entry 12 and shows that one name; Previous is shown
    // and Next hidden, since 3 is the last page.
    const std::size_t first = static_cast<std::size_t>(std::max(page - 1, 0)) * Lang_Slots;
    for (std::size_t i = first; i < files.size() && i < first + Lang_Slots; ++i)
        shown.languages.push_back(language_name(files[i]));
    return shown;
}

int turn_lang_page(std::size_t files, int page, bool forward) {
    if (forward)
        return lang_page_count(files) >= page + 1 ? page + 1 : page;
    return page - 1 > 0 ? page - 1 : page;
}

std::optional<fs::path> flag_picture(const fs::path& language_dir, std::string_view language) {
    std::error_code ec;
    for (fs::path candidate :
         {language_dir / (std::string(language) + ".bmp"), language_dir / "DefaultFlag.bmp"})
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    return std::nullopt;
}

int Conv_Version(std::string_view Ver_str) {
    // Characters are counted as the platform's UTF-16 texts count them.
    const std::u16string text = utf8_to_utf16(Ver_str);
    std::u16string_view rest = text;
    // Only the first blank splits the text; the trim loops below also drop control characters, as
    // all of them are at or below u' '.
    if (const std::size_t blank = rest.find(u' '); blank != std::u16string_view::npos)
        rest.remove_prefix(blank + 1);
    while (!rest.empty() && rest.front() <= u' ')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() <= u' ')
        rest.remove_suffix(1);
    if (rest.size() < 5)
        return -1;
    std::string digits;
    for (std::size_t i : {0, 2, 3, 4}) {
        // Characters above 0x7F are refused, so the cast to char below keeps each value. Example:
        // "V 2.010" leaves "2.010" and gives digits "2010".
        if (rest[i] > 0x7F)
            return -1;
        digits += static_cast<char>(rest[i]);
    }
    return parse_int32(digits).value_or(-1);
}

bool newer_version_offered(std::string_view answer) {
    const std::string upper = upper_ascii(answer);
    const std::string_view trimmed = trim(upper);
    // Upper-casing first makes "ver. 0.000" match the refused answer too.
    if (trimmed.empty() || trimmed == "VER. 0.000")
        return false;
    const int local = Conv_Version(SW_Version);
    const int remote = Conv_Version(trimmed);
    // An unreadable version on either side gives false.
    return local != -1 && remote != -1 && remote > local;
}

} // namespace kt

#include "shell/text_table.h"

// Placeholder until the English table and the language-file reader land.
namespace kt {

TextTable::TextTable() {
    Build_English();
}

void TextTable::Build_English() {
    texts_.assign(Text_Count, " ");
}

void TextTable::Load_Lng(const std::filesystem::path&) {}

void TextTable::Load_Lng_Bytes(std::string_view) {}

const std::string& TextTable::text(int index) const {
    static const std::string blank = " ";
    if (index < 0 || index >= static_cast<int>(texts_.size()))
        return blank;
    return texts_[static_cast<std::size_t>(index)];
}

void Load_Language(TextTable& table, const std::filesystem::path&, std::string&) {
    table.Build_English();
}

} // namespace kt

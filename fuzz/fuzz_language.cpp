// Language file bytes: read into the text table, written for translators and read back.
#include "fuzz_check.h"
#include "shell/text_table.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kt::TextTable english;
    kt::TextTable table = english;
    table.Load_Lng_Bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(table.texts().size() == static_cast<std::size_t>(kt::Text_Count));

    // What the translators' template holds reads back to the same texts, also an entry that
    // the file set to the single blank over a built-in text.
    const kt::Result<std::string> file = kt::Write_Lng(table.texts());
    if (!file)
        return 0;
    kt::TextTable back = english;
    back.Load_Lng_Bytes(*file);
    for (int i = 0; i < kt::Text_Count; ++i)
        FUZZ_CHECK(back.text(i) == table.text(i));
    return 0;
}

#pragma once

#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An editor's load and save of a document: the first input byte picks the working mode, the
// rest is the document. Whatever the editor saves must load and save again to the same bytes.
template <class LoadAndSave>
int check_save_is_stable(const std::uint8_t* data, std::size_t size, LoadAndSave load_and_save) {
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const std::optional<std::string> saved =
        load_and_save(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), mode);
    if (!saved)
        return 0;
    const std::optional<std::string> again = load_and_save(*saved, mode);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *saved);
    return 0;
}

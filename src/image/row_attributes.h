#pragma once

#include "common/result.h"
#include "common/text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

// The attributes of one table row, looked up once. Tables hold up to 2048 rows, so the
// names are matched in a single pass that expects the writer's attribute order (one
// comparison per attribute for the editors' documents) but accepts any order.
namespace kt {

class RowAttributes {
public:
    static constexpr std::size_t Max = 16;

    /// `names` in the order the editors write them; messages name `document`, `table` and
    /// the row's number in the document.
    RowAttributes(const char* document, const char* table, std::size_t number, pugi::xml_node row,
                  std::span<const char* const> names)
        : document_(document), table_(table), number_(number), names_(names) {
        values_.fill(nullptr);
        std::size_t next = 0;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            std::size_t i = next;
            for (std::size_t k = 0; k < names_.size(); ++k, ++i) {
                if (i == names_.size())
                    i = 0;
                if (same_name(names_[i], name)) {
                    if (!values_[i]) // the first of repeated attributes counts
                        values_[i] = a.value();
                    next = i + 1;
                    break;
                }
            }
        }
    }

    /// The attribute's text, or nothing when the row lacks it.
    const char* value(std::size_t i) const { return values_[i]; }
    bool has(std::size_t i) const { return values_[i] != nullptr; }
    /// The text, or "" when missing.
    std::string_view text(std::size_t i) const { return values_[i] ? values_[i] : ""; }

    Error error(const std::string& why) const {
        return Error{std::string(document_) + ", \"" + table_ + "\" row " + std::to_string(number_) + ": " +
                     why};
    }

    Result<std::string_view> required(std::size_t i) const {
        if (!values_[i])
            return missing(i);
        return std::string_view(values_[i]);
    }

    Result<std::int32_t> required_integer(std::size_t i) const {
        if (!values_[i])
            return missing(i);
        const std::optional<std::int32_t> v = parse_int32(values_[i]);
        if (!v)
            return error(std::string("the attribute \"") + names_[i] + "\" is \"" + values_[i] +
                         "\", which is not an integer.");
        return *v;
    }

    /// The integer, or `fallback` when missing or not an integer.
    std::int32_t integer(std::size_t i, std::int32_t fallback) const {
        return values_[i] ? int_or(values_[i], fallback) : fallback;
    }

    /// True when the text in upper case is "Y"; a missing attribute is not "Y".
    bool yes(std::size_t i) const { return iequals_ascii(text(i), "Y"); }

private:
    // Attribute names are short; an inline loop beats a library call per attribute.
    static bool same_name(const char* a, const char* b) {
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    Error missing(std::size_t i) const {
        return error(std::string("the required attribute \"") + names_[i] + "\" is missing.");
    }

    const char* document_;
    const char* table_;
    std::size_t number_;
    std::span<const char* const> names_;
    std::array<const char*, Max> values_;
};

} // namespace kt

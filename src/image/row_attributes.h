#pragma once

#include "common/result.h"
#include "common/text.h"
#include "common/xml.h"

#include <array>
#include <cstdint>
#include <optional>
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

    /// `attributes` as XmlEvents::start_element gives them; `names` in the order the editors
    /// write them. Messages name `document`, `table` and the row's number in the document.
    RowAttributes(const char* document, const char* table, std::size_t number, const char* const* attributes,
                  std::span<const char* const> names)
        : document_(document), table_(table), number_(number), names_(names) {
        values_.fill(nullptr);
        std::size_t next = 0;
        for (const char* const* a = attributes; *a; a += 2) {
            const char* name = a[0];
            std::size_t i = next;
            for (std::size_t k = 0; k < names_.size(); ++k, ++i) {
                if (i == names_.size())
                    i = 0;
                if (same_name(names_[i], name)) {
                    values_[i] = a[1]; // the parser refuses a repeated attribute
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

    Error error(const std::string& why) const { return row_error(document_, table_, number_, why); }

    /// The refusal of row `number` of `table` in `document`, saying `why`.
    static Error row_error(const char* document, const char* table, std::size_t number,
                           const std::string& why) {
        return Error{std::string(document) + ", \"" + table + "\" row " + std::to_string(number) + ": " +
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

/// The rows of a table document in one pass of the parser: every child element of the first
/// element under the root named after one of the document's tables, numbered within its table.
class TableRows : public XmlEvents {
public:
    static constexpr std::size_t Max_Tables = 2;
    static constexpr std::size_t None = Max_Tables;

    /// `tables`: the table element names (at most Max_Tables).
    explicit TableRows(std::span<const char* const> tables) : tables_(tables) {}

    void start_element(std::size_t depth, std::string_view name, const char* const* attributes) override {
        if (depth == 1) {
            root_.assign(name);
        } else if (depth == 2) {
            current_ = None;
            for (std::size_t t = 0; t < tables_.size(); ++t)
                if (!found_[t] && name == tables_[t]) {
                    found_[t] = true;
                    current_ = t;
                }
        } else if (depth == 3 && current_ != None) {
            row(current_, ++rows_[current_], attributes);
        }
    }
    void end_element(std::size_t depth) override {
        if (depth == 2)
            current_ = None;
    }
    void text(std::size_t, std::string_view, bool) override {}
    void markup(std::size_t) override {}

    /// Whether the document has the table's element.
    bool found(std::size_t table) const { return found_[table]; }

    /// The refusal of a document without the table's element, with `advice` on what to do.
    Error missing_table(const char* document, std::size_t table, const char* advice) const {
        return Error{std::string(document) + ": the element \"" + tables_[table] +
                     "\" is missing under the root element \"" + root_ + "\"; " + advice};
    }

protected:
    /// A row of table `table`, `number` counting from 1 within it.
    virtual void row(std::size_t table, std::size_t number, const char* const* attributes) = 0;

private:
    std::span<const char* const> tables_;
    std::string root_;
    std::array<bool, Max_Tables> found_{};
    std::array<std::size_t, Max_Tables> rows_{};
    std::size_t current_ = None;
};

} // namespace kt

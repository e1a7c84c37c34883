#include "project/project_diff.h"

#include "common/files.h"
#include "image/image.h"
#include "image/readers.h"
#include "params/pargen_document.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

constexpr const char* Arrow = " -> ";
// Above this many cells of the alignment table (about 2000 rows on each side) the rows between
// the common start and end are paired by position instead.
constexpr std::size_t Max_Alignment_Cells = std::size_t{1} << 22;

// A value in double quotes, its line breaks and other control characters written as escapes so
// that one difference stays one line.
std::string in_quotes(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// ---- Parameters ----

std::string value_text(const ParElement& e, const ParValue& v, const TextTable& texts) {
    switch (e.kind) {
    case ParKind::Text:
    case ParKind::Octet:
        return in_quotes(v.text);
    case ParKind::FlagA:
    case ParKind::FlagB:
        return v.checked ? "on" : "off";
    case ParKind::Index: {
        if (v.position < 0)
            return "none";
        std::string t = std::to_string(v.position);
        if (const int shown = shown_position(e, v); shown >= 0)
            t += " (" + list_entry_texts(e, texts)[static_cast<std::size_t>(shown)] + ")";
        return t;
    }
    case ParKind::EntryText:
        break;
    }
    const int shown = shown_position(e, v);
    return shown >= 0 ? in_quotes(list_entry_texts(e, texts)[static_cast<std::size_t>(shown)]) : "none";
}

std::string secret_changed(std::string_view name) {
    return std::string(ParGen_File) + ": " + std::string(name) +
           ": changed (a secret: its values are not shown)";
}

// Four Octet elements named NAME1 to NAME4 in a row are one dotted address: the length of the
// group starting at `i` (4), or 1.
std::size_t octet_group(std::span<const ParElement> elements, std::size_t i) {
    if (i + 4 > elements.size())
        return 1;
    const std::string_view first = elements[i].element;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string_view name = elements[i + k].element;
        if (elements[i + k].kind != ParKind::Octet || name.size() != first.size() ||
            name.substr(0, name.size() - 1) != first.substr(0, first.size() - 1) ||
            name.back() != static_cast<char>('1' + k))
            return 1;
    }
    return 4;
}

void diff_parameters(const ParGenValues& a, const ParGenValues& b, std::vector<std::string>& out) {
    const TextTable texts;
    const std::span<const ParElement> elements = pargen_elements();
    for (std::size_t i = 0; i < elements.size();) {
        const ParElement& e = elements[i];
        const std::size_t group = octet_group(elements, i);
        if (group == 4) {
            std::string old_address, new_address;
            for (std::size_t k = 0; k < 4; ++k) {
                old_address += (k ? "." : "") + a.values[i + k].text;
                new_address += (k ? "." : "") + b.values[i + k].text;
            }
            if (old_address != new_address)
                out.push_back(std::string(ParGen_File) + ": " +
                              std::string(e.element, std::string_view(e.element).size() - 1) +
                              "1-4: " + old_address + Arrow + new_address);
        } else if (!(a.values[i] == b.values[i])) {
            out.push_back(is_secret_element(e) ? secret_changed(e.element)
                                               : std::string(ParGen_File) + ": " + e.element + ": " +
                                                     value_text(e, a.values[i], texts) + Arrow +
                                                     value_text(e, b.values[i], texts));
        }
        i += group;
    }
}

// The certificate and key files that both projects name alike but whose contents differ.
void diff_certificates(const fs::path& a_dir, const ParGenValues& a, const fs::path& b_dir,
                       const ParGenValues& b, std::vector<std::string>& out) {
    for (const char* element : Certificate_Elements) {
        const std::string& name = a[element].text;
        if (name.empty() || name != b[element].text)
            continue;
        const Result<std::string> in_a = Read_Certificate(a_dir, name);
        const Result<std::string> in_b = Read_Certificate(b_dir, name);
        const bool secret = is_secret_element(*find_pargen_element(element));
        const std::string head = std::string(ParGen_File) + ": " + element + ": the file " +
                                 (secret ? std::string("it names") : in_quotes(name)) +
                                 " in the Certificates folder";
        if (!in_a || !in_b)
            out.push_back(head + " cannot be compared: " + (!in_a ? in_a : in_b).error().message);
        else if (*in_a != *in_b)
            out.push_back(head + " differs" + (secret ? " (a secret: not shown)" : ""));
    }
}

// ---- Rule tables ----

// The stored columns of a table, and what a difference calls each.
struct TableColumns {
    std::vector<int> columns;
    std::vector<std::string> names;
};

TableColumns stored_columns(const TableDesc& t) {
    TableColumns c;
    for (const Column& col : t.columns) {
        if (!col.stored())
            continue;
        c.columns.push_back(col.index);
        // The read rules are compared by the topic they link to, not by its position.
        c.names.push_back(col.list == ListSource::PublishTopics ? "Topic" : col.attribute);
    }
    return c;
}

using Hashes = std::vector<std::uint64_t>;

Hashes field_hashes(const std::vector<Row>& rows, const std::vector<int>& columns) {
    Hashes h;
    h.reserve(rows.size() * columns.size());
    const std::hash<std::string> hash;
    for (const Row& row : rows)
        for (const int c : columns)
            h.push_back(hash(row[static_cast<std::size_t>(c)]));
    return h;
}

// One step of an alignment: a row only in A, only in B, or a row of A paired with one of B.
struct Step {
    int a; ///< -1 when the row is only in B
    int b; ///< -1 when the row is only in A
};

// Pairs the rows of A and B as a person would read the change: identical rows first (the
// longest common sequence), then rows alike in at least half of their fields as changed rows.
std::vector<Step> align(const std::vector<Row>& a, const std::vector<Row>& b,
                        const std::vector<int>& columns) {
    const std::size_t f = columns.size();
    const Hashes ha = field_hashes(a, columns);
    const Hashes hb = field_hashes(b, columns);
    const auto equal_fields = [&](std::size_t i, std::size_t j) {
        std::size_t eq = 0;
        for (std::size_t k = 0; k < f; ++k)
            eq += ha[i * f + k] == hb[j * f + k] ? 1 : 0;
        return eq;
    };
    const auto same = [&](std::size_t i, std::size_t j) { return equal_fields(i, j) == f; };

    std::vector<Step> steps;
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && same(head, head))
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && same(a.size() - 1 - tail, b.size() - 1 - tail))
        ++tail;
    for (std::size_t i = 0; i < head; ++i)
        steps.push_back({static_cast<int>(i), static_cast<int>(i)});

    const std::size_t n = a.size() - head - tail;
    const std::size_t m = b.size() - head - tail;
    std::vector<Step> middle;
    if ((n + 1) * (m + 1) > Max_Alignment_Cells) {
        for (std::size_t k = 0; k < std::max(n, m); ++k)
            middle.push_back(
                {k < n ? static_cast<int>(head + k) : -1, k < m ? static_cast<int>(head + k) : -1});
    } else {
        // score[i][j]: the best pairing of the first i rows of A's middle with the first j of B's.
        const auto weight = [&](std::size_t i, std::size_t j) -> std::optional<std::int64_t> {
            const std::size_t eq = equal_fields(head + i, head + j);
            if (eq == f)
                return static_cast<std::int64_t>(2 * f + 1);
            if (2 * eq >= f)
                return static_cast<std::int64_t>(eq);
            return std::nullopt;
        };
        std::vector<std::int64_t> score((n + 1) * (m + 1), 0);
        const auto at = [&](std::size_t i, std::size_t j) -> std::int64_t& { return score[i * (m + 1) + j]; };
        for (std::size_t i = 1; i <= n; ++i)
            for (std::size_t j = 1; j <= m; ++j) {
                std::int64_t best = std::max(at(i - 1, j), at(i, j - 1));
                if (const std::optional<std::int64_t> w = weight(i - 1, j - 1))
                    best = std::max(best, at(i - 1, j - 1) + *w);
                at(i, j) = best;
            }
        std::size_t i = n, j = m;
        while (i > 0 || j > 0) {
            const std::optional<std::int64_t> w = i > 0 && j > 0 ? weight(i - 1, j - 1) : std::nullopt;
            if (w && at(i, j) == at(i - 1, j - 1) + *w) {
                middle.push_back({static_cast<int>(head + --i), static_cast<int>(head + --j)});
            } else if (j > 0 && (i == 0 || at(i, j) == at(i, j - 1))) {
                middle.push_back({-1, static_cast<int>(head + --j)});
            } else {
                middle.push_back({static_cast<int>(head + --i), -1});
            }
        }
        std::reverse(middle.begin(), middle.end());
    }
    steps.insert(steps.end(), middle.begin(), middle.end());
    for (std::size_t k = 0; k < tail; ++k)
        steps.push_back({static_cast<int>(a.size() - tail + k), static_cast<int>(b.size() - tail + k)});
    return steps;
}

std::string row_label(const TableDesc& t, const Row& row) {
    const int mnemonic = t.column_count() - 1; // every table ends with its mnemonic
    std::string label = in_quotes(row[static_cast<std::size_t>(t.key_column)]);
    if (!row[static_cast<std::size_t>(mnemonic)].empty())
        label += " (" + in_quotes(row[static_cast<std::size_t>(mnemonic)]) + ")";
    return label;
}

void diff_table(const TableDesc& t, const std::vector<Row>& a, const std::vector<Row>& b,
                std::vector<std::string>& out) {
    const TableColumns cols = stored_columns(t);
    const std::string prefix = std::string(t.document) + ": " + t.element + " row ";
    for (const Step& s : align(a, b, cols.columns)) {
        if (s.b < 0) {
            out.push_back(prefix + std::to_string(s.a + 1) + ": removed " +
                          row_label(t, a[static_cast<std::size_t>(s.a)]));
            continue;
        }
        if (s.a < 0) {
            out.push_back(prefix + std::to_string(s.b + 1) + ": added " +
                          row_label(t, b[static_cast<std::size_t>(s.b)]));
            continue;
        }
        const Row& ra = a[static_cast<std::size_t>(s.a)];
        const Row& rb = b[static_cast<std::size_t>(s.b)];
        std::string fields;
        for (std::size_t k = 0; k < cols.columns.size(); ++k) {
            const std::size_t c = static_cast<std::size_t>(cols.columns[k]);
            if (ra[c] == rb[c])
                continue;
            fields += (fields.empty() ? "" : ", ") + cols.names[k] + " " + in_quotes(ra[c]) + Arrow +
                      in_quotes(rb[c]);
        }
        if (fields.empty())
            continue;
        std::string where = std::to_string(s.a + 1);
        if (s.a != s.b)
            where += Arrow + std::to_string(s.b + 1);
        out.push_back(prefix + where + ": " + fields);
    }
}

// ---- Banks ----

std::string bank_difference(const char* name, const std::vector<std::uint8_t>& a,
                            const std::vector<std::uint8_t>& b) {
    if (a == b)
        return std::string(name) + " the same";
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    char offset[32];
    std::snprintf(offset, sizeof offset, "0x%04zX", static_cast<std::size_t>(ia - a.begin()));
    std::string text = std::string(name) + " differs (first at offset " + offset;
    if (a.size() != b.size())
        text += "; " + std::to_string(a.size()) + Arrow + std::to_string(b.size()) + " bytes";
    return text + ")";
}

void diff_banks(const fs::path& a_dir, const fs::path& b_dir, ProjectDiff& diff) {
    const Result<Image> a = Compile_Image(a_dir);
    const Result<Image> b = Compile_Image(b_dir);
    if (a && b) {
        diff.banks_differ = a->bank1 != b->bank1 || a->bank2 != b->bank2;
        diff.banks = "Compiled banks: " + (diff.banks_differ
                                               ? bank_difference("bank1.bin", a->bank1, b->bank1) + ", " +
                                                     bank_difference("bank2.bin", a->bank2, b->bank2)
                                               : std::string("the same"));
        return;
    }
    diff.banks_differ = a.ok() != b.ok();
    if (!a && !b)
        diff.banks = "Compiled banks: neither project compiles; " + path_text(a_dir) + ": " +
                     a.error().message + "; " + path_text(b_dir) + ": " + b.error().message;
    else
        diff.banks = "Compiled banks: only " + path_text(a ? a_dir : b_dir) + " compiles; " +
                     path_text(a ? b_dir : a_dir) + ": " + (a ? b : a).error().message;
}

// ---- Documents of one project ----

struct ProjectDocuments {
    ParGenValues parameters;
    TopicDocument topics;
    AccessDocument access;
};

Result<ProjectDocuments> load_documents(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return Error{"the project folder \"" + path_text(dir) + "\" does not exist"};
    ProjectDocuments d;
    Result<ParGenValues> parameters = load_pargen(dir / ParGen_File);
    if (!parameters)
        return parameters.error();
    d.parameters = std::move(*parameters);
    Result<TopicDocument> topics = load_topic_document(dir / MQTT_Set_Topic_File);
    if (!topics)
        return topics.error();
    d.topics = std::move(*topics);
    Result<AccessDocument> access = load_access_document(dir / ModbusTCPM_SetAccess_File);
    if (!access)
        return access.error();
    d.access = std::move(*access);
    link_topics(d.access, publish_topic_list(d.topics.publish));
    return d;
}

} // namespace

Result<ProjectDiff> diff_projects(const fs::path& a_dir, const fs::path& b_dir) {
    Result<ProjectDocuments> a = load_documents(a_dir);
    if (!a)
        return a.error();
    Result<ProjectDocuments> b = load_documents(b_dir);
    if (!b)
        return b.error();
    ProjectDiff diff;
    diff_parameters(a->parameters, b->parameters, diff.documents);
    diff_certificates(a_dir, a->parameters, b_dir, b->parameters, diff.documents);
    diff_table(Publish_Table, a->topics.publish, b->topics.publish, diff.documents);
    diff_table(Subscribe_Table, a->topics.subscribe, b->topics.subscribe, diff.documents);
    if (a->topics.allow_cr_lf != b->topics.allow_cr_lf)
        diff.documents.push_back(std::string(MQTT_Set_Topic_File) + ": " + Topic_Allow_CR_LF + ": " +
                                 (a->topics.allow_cr_lf ? "Y" : "N") + Arrow +
                                 (b->topics.allow_cr_lf ? "Y" : "N"));
    diff_table(Read_Table, a->access.read, b->access.read, diff.documents);
    diff_table(Write_Table, a->access.write, b->access.write, diff.documents);
    diff_banks(a_dir, b_dir, diff);
    return diff;
}

} // namespace kt

/*
 * Compares two project or bank folders and lists each difference as a one-line text headed by its
 * document. For two projects it loads each folder's parameter, topic and access documents, reports
 * changed parameters, certificate files whose contents differ behind the same name, and table rows
 * paired by align(); then it compiles both and compares the banks. When either side is a bank
 * folder, each side becomes a decoded image (a project is compiled and decoded back). The
 * documents recovered from the images are compared the same way, with rows numbered as the
 * project's own documents number them. What the images do not keep is gathered once into left_out.
 */
#include "project/project_diff.h"

#include "common/files.h"
#include "common/text.h"
#include "image/image.h"
#include "image/readers.h"
#include "image/recovery.h"
#include "params/pargen_document.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <array>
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
            // Other bytes below 0x20 become \xHH, as 0x01 gives "\x01"; bytes from 0x80 up pass
            // unchanged.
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
    // Text and octets are quoted, flags read on/off, and an index shows its position with its list
    // text when shown_position finds one. EntryText falls through to the code after the switch,
    // which quotes only the entry's text.
    switch (e.kind) {
    case ParKind::Text:
    case ParKind::Octet:
        return in_quotes(v.text);
    case ParKind::FlagA:
    case ParKind::FlagB:
        return v.checked ? "on" : "off";
    case ParKind::Index: {
        // A negative position means no entry is chosen.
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

// The line names the element but never its old or new value.
std::string secret_changed(std::string_view name) {
    return std::string(ParGen_File) + ": " + std::string(name) +
           ": changed (a secret: its values are not shown)";
}

// Four Octet elements named NAME1 to NAME4 in a row are one dotted address: the length of the
// group starting at `i` (4), or 1.
std::size_t octet_group(std::span<const ParElement> elements, std::size_t i) {
    // A group needs four elements left. The four names must share their length and every character
    // but the last, which runs '1' to '4', so IP1..IP4 match.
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

// Whether the parameter at `i` is compared: an image may not keep it (empty: every one is kept).
bool compared(const std::vector<bool>& kept_a, const std::vector<bool>& kept_b, std::size_t i) {
    // The kept vectors are indexed like pargen_elements(); both sides must keep an element for it
    // to be compared.
    return (kept_a.empty() || kept_a[i]) && (kept_b.empty() || kept_b[i]);
}

void diff_parameters(const ParGenValues& a, const ParGenValues& b, const std::vector<bool>& kept_a,
                     const std::vector<bool>& kept_b, std::vector<std::string>& out) {
    // A default TextTable supplies the list entry texts shown in the differences.
    const TextTable texts;
    const std::span<const ParElement> elements = pargen_elements();
    for (std::size_t i = 0; i < elements.size();) {
        const ParElement& e = elements[i];
        const std::size_t group = octet_group(elements, i);
        bool kept = true;
        for (std::size_t k = 0; k < group; ++k)
            kept = kept && compared(kept_a, kept_b, i + k);
        // A group with any element that is not kept is skipped; diff_images lists what images
        // leave out separately.
        if (!kept) {
        } else if (group == 4) {
            std::string old_address, new_address;
            for (std::size_t k = 0; k < 4; ++k) {
                // Each side's four octet texts joined with dots, so a change in any part shows as
                // one address change.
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
    // Only a non-empty file name that both projects share is read; a changed name already shows as
    // a parameter change.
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
        // When either file cannot be read, A's error is reported if A failed, otherwise B's.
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

// Columns that are not stored are left out of both the comparison and the names.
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

// Row-major and flat: field k of row r is at r * columns.size() + k, so comparing two rows
// compares hashes, not strings.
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
    // Identical rows at the start and end are paired directly; the tail stops short of the head so
    // no row is counted twice.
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
    // Past 2^22 cells, the middle rows are paired by position, and the longer side's extra rows
    // become added or removed.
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
                // Each cell keeps the best of skipping A's row, skipping B's row, or pairing them
                // when the pair is allowed.
                std::int64_t best = std::max(at(i - 1, j), at(i, j - 1));
                if (const std::optional<std::int64_t> w = weight(i - 1, j - 1))
                    best = std::max(best, at(i - 1, j - 1) + *w);
                at(i, j) = best;
            }
        // Walks back from (n, m), preferring a pair, then a B-only step, then an A-only step, so
        // the steps come out reversed.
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
    // The label is the key column quoted, then the mnemonic in parentheses when it is not empty.
    const int mnemonic = t.column_count() - 1; // every table ends with its mnemonic
    std::string label = in_quotes(row[static_cast<std::size_t>(t.key_column)]);
    if (!row[static_cast<std::size_t>(mnemonic)].empty())
        label += " (" + in_quotes(row[static_cast<std::size_t>(mnemonic)]) + ")";
    return label;
}

// The number of each row in its document; empty: the rows are the document's, from 1 on.
using RowNumbers = std::vector<std::size_t>;

std::size_t row_number(const RowNumbers& numbers, int position) {
    const auto p = static_cast<std::size_t>(position);
    // With no numbers, a position counts from 1, so position 0 is row 1.
    return p < numbers.size() ? numbers[p] : p + 1;
}

void diff_table(const TableDesc& t, const std::vector<Row>& a, const std::vector<Row>& b,
                std::vector<std::string>& out, const RowNumbers& numbers_a = {},
                const RowNumbers& numbers_b = {}) {
    const TableColumns cols = stored_columns(t);
    const std::string prefix = std::string(t.document) + ": " + t.element + " row ";
    for (const Step& s : align(a, b, cols.columns)) {
        // Removed rows are numbered in A's document and added rows in B's.
        if (s.b < 0) {
            out.push_back(prefix + std::to_string(row_number(numbers_a, s.a)) + ": removed " +
                          row_label(t, a[static_cast<std::size_t>(s.a)]));
            continue;
        }
        if (s.a < 0) {
            out.push_back(prefix + std::to_string(row_number(numbers_b, s.b)) + ": added " +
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
        // A paired row whose stored fields all match yields no line.
        if (fields.empty())
            continue;
        std::string where = std::to_string(row_number(numbers_a, s.a));
        // When a row moved, both numbers are shown, as in "row 3 -> 5".
        if (row_number(numbers_a, s.a) != row_number(numbers_b, s.b))
            where += Arrow + std::to_string(row_number(numbers_b, s.b));
        out.push_back(prefix + where + ": " + fields);
    }
}

// ---- Banks ----

std::string bank_difference(const char* name, const std::vector<std::uint8_t>& a,
                            const std::vector<std::uint8_t>& b) {
    if (a == b)
        return std::string(name) + " the same";
    // The offset is the first differing byte, or the end of the shorter bank when one is a prefix
    // of the other; it is printed as 0x0010.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    char offset[32];
    std::snprintf(offset, sizeof offset, "0x%04zX", static_cast<std::size_t>(ia - a.begin()));
    std::string text = std::string(name) + " differs (first at offset " + offset;
    if (a.size() != b.size())
        text += "; " + std::to_string(a.size()) + Arrow + std::to_string(b.size()) + " bytes";
    return text + ")";
}

// `label` "Compiled banks" or "Banks".
void compare_banks(const char* label, const Banks& a, const Banks& b, ProjectDiff& diff) {
    // Any byte difference in either bank marks the banks as differing.
    diff.banks_differ = a.bank1 != b.bank1 || a.bank2 != b.bank2;
    diff.banks = std::string(label) + ": " +
                 (diff.banks_differ ? bank_difference(Bank1_File, a.bank1, b.bank1) + ", " +
                                          bank_difference(Bank2_File, a.bank2, b.bank2)
                                    : std::string("the same"));
}

void diff_banks(const fs::path& a_dir, const fs::path& b_dir, ProjectDiff& diff) {
    const Result<Image> a = Compile_Image(a_dir);
    const Result<Image> b = Compile_Image(b_dir);
    if (a && b)
        return compare_banks("Compiled banks", Banks{a->bank1, a->bank2}, Banks{b->bank1, b->bank2}, diff);
    // Differ when only one side compiles; when neither compiles, both errors are shown and the
    // banks count as not differing.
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
    // Linking the read rules to the publish list lets them be compared by the topic they point to,
    // matching the "Topic" name in stored_columns.
    link_topics(d.access, publish_topic_list(d.topics.publish));
    return d;
}

void diff_documents(const ProjectDocuments& a, const ProjectDocuments& b, ProjectDiff& diff,
                    const std::array<RowNumbers, 4>& numbers_a = {},
                    const std::array<RowNumbers, 4>& numbers_b = {}) {
    // The numbers arrays follow the same order: publish, subscribe, read, write.
    diff_table(Publish_Table, a.topics.publish, b.topics.publish, diff.documents, numbers_a[0], numbers_b[0]);
    diff_table(Subscribe_Table, a.topics.subscribe, b.topics.subscribe, diff.documents, numbers_a[1],
               numbers_b[1]);
    if (a.topics.allow_cr_lf != b.topics.allow_cr_lf)
        diff.documents.push_back(std::string(MQTT_Set_Topic_File) + ": " + Topic_Allow_CR_LF + ": " +
                                 (a.topics.allow_cr_lf ? "Y" : "N") + Arrow +
                                 (b.topics.allow_cr_lf ? "Y" : "N"));
    diff_table(Read_Table, a.access.read, b.access.read, diff.documents, numbers_a[2], numbers_b[2]);
    diff_table(Write_Table, a.access.write, b.access.write, diff.documents, numbers_a[3], numbers_b[3]);
}

// ---- One side as its image keeps it ----

struct ImageSide {
    fs::path dir;
    Banks banks;
    DecodedImage decoded;
    ProjectDocuments documents;
    /// The rows' numbers in the project's own documents (publish, subscribe, read, write).
    std::array<RowNumbers, 4> numbers;
};

// The positions (from 1) of the rows the compile takes: the enabled rules of an access table.
RowNumbers enabled_rows(const std::vector<Row>& rows) {
    RowNumbers numbers;
    // Enable is trimmed and compared to "Y" without regard to case.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (iequals_ascii(trim(rows[i][ReadCol::Enable]), "Y"))
            numbers.push_back(i + 1);
    return numbers;
}

// A bank folder is read; a project folder is compiled, and its rows are numbered as its own
// documents number them.
Result<ImageSide> image_side(const fs::path& dir, bool bank_folder) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return Error{"the folder \"" + path_text(dir) + "\" does not exist"};
    ImageSide side;
    side.dir = dir;
    if (bank_folder) {
        Result<DecodedImage> decoded = decode_bank_folder(dir, side.banks);
        if (!decoded)
            return decoded.error();
        side.decoded = std::move(*decoded);
    } else {
        // A project is compiled and then decoded back, so both sides go through the same decoding
        // before they are compared.
        Result<Image> image = Compile_Image(dir);
        if (!image)
            return Error{path_text(dir) + " does not compile, so it cannot be compared with an image: " +
                         image.error().message};
        side.banks = Banks{std::move(image->bank1), std::move(image->bank2)};
        Result<DecodedImage> decoded = Decode_Image(side.banks.bank1, side.banks.bank2);
        if (!decoded)
            return Error{"The compiled image of " + path_text(dir) +
                         " cannot be read back: " + decoded.error().message};
        side.decoded = std::move(*decoded);
    }

    // The documents as the recovered project's windows would read them.
    ProjectDocuments& d = side.documents;
    // An image without parameters falls back to new document values; diff_images checks for that
    // case on its own.
    d.parameters = side.decoded.parameters.value_or(new_document_values());
    d.topics = TopicDocument{true, side.decoded.publish, side.decoded.subscribe, side.decoded.allow_cr_lf};
    d.access.exists = true;
    d.access.read = side.decoded.read;
    d.access.write = side.decoded.write;
    // A decoded read row holds its topic as an index in the Topic column; the index moves to
    // read_links (-1 when it is not a number), and the cell is cleared before linking.
    for (Row& row : d.access.read) {
        d.access.read_links.push_back(int_or(row[ReadCol::Topic], -1));
        row[ReadCol::Topic].clear();
    }
    link_topics(d.access, publish_topic_list(d.topics.publish));

    if (!bank_folder) {
        Result<ProjectDocuments> own = load_documents(dir);
        if (!own)
            return own.error();
        // The compile takes every publish row, the first subscribe row in the synchronous mode
        // (all of them otherwise) and the enabled read and write rules.
        for (std::size_t i = 0; i < side.decoded.publish.size(); ++i)
            side.numbers[0].push_back(i + 1);
        for (std::size_t i = 0; i < side.decoded.subscribe.size(); ++i)
            side.numbers[1].push_back(i + 1);
        // The image's k-th read rule is the document's k-th enabled one: Enable Y, N, Y gives {1,
        // 3}.
        side.numbers[2] = enabled_rows(own->access.read);
        side.numbers[3] = enabled_rows(own->access.write);
    }
    return side;
}

// The text each certificate parameter stands for in the image: a file's text, or its own.
std::array<std::string, 4> certificate_texts(const DecodedImage& d) {
    std::array<std::string, 4> texts;
    // With no parameters every text stays empty.
    if (!d.parameters)
        return texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& parameter = (*d.parameters)[Certificate_Elements[i]].text;
        texts[i] = parameter;
        // A recovered certificate whose file matches the parameter replaces it with its text; the
        // last match wins.
        for (const RecoveredCertificate& c : d.certificates)
            if (c.file == parameter)
                texts[i] = c.text;
    }
    return texts;
}

void diff_image_certificates(const DecodedImage& a, const DecodedImage& b, std::vector<std::string>& out) {
    if (!a.parameters || !b.parameters)
        return;
    const std::array<std::string, 4> in_a = certificate_texts(a);
    const std::array<std::string, 4> in_b = certificate_texts(b);
    for (std::size_t i = 0; i < in_a.size(); ++i) {
        const char* element = Certificate_Elements[i];
        // A changed name says so already; this is the text behind the same name.
        if (in_a[i] == in_b[i] || (*a.parameters)[element].text != (*b.parameters)[element].text)
            continue;
        const bool secret = is_secret_element(*find_pargen_element(element));
        out.push_back(std::string(ParGen_File) + ": " + element + ": the text in the image differs" +
                      (secret ? " (a secret: not shown)" : ""));
    }
}

Result<ProjectDiff> diff_images(const fs::path& a_dir, bool a_bank, const fs::path& b_dir, bool b_bank) {
    Result<ImageSide> a = image_side(a_dir, a_bank);
    if (!a)
        return a.error();
    Result<ImageSide> b = image_side(b_dir, b_bank);
    if (!b)
        return b.error();
    ProjectDiff diff;
    // Both bank folders give Images, only A gives ImageAndProject, and otherwise only B is one,
    // giving ProjectAndImage.
    diff.sides = a_bank && b_bank ? DiffSides::Images
                 : a_bank         ? DiffSides::ImageAndProject
                                  : DiffSides::ProjectAndImage;
    const DecodedImage& da = a->decoded;
    const DecodedImage& db = b->decoded;
    // When only one side has parameters, a single line names the side without them, and no
    // parameter is compared.
    if (da.parameters.has_value() != db.parameters.has_value())
        diff.documents.push_back(std::string(ParGen_File) + ": " + path_text(da.parameters ? b_dir : a_dir) +
                                 " comes from a project without one, so the parameters are not compared");
    else if (da.parameters)
        diff_parameters(*da.parameters, *db.parameters, da.parameter_kept, db.parameter_kept, diff.documents);
    diff_image_certificates(da, db, diff.documents);
    diff_documents(a->documents, b->documents, diff, a->numbers, b->numbers);
    compare_banks("Banks", a->banks, b->banks, diff);

    // What either image does not keep, named once.
    for (const DecodedImage* d : {&da, &db})
        for (const NotKept& item : d->not_kept) {
            const std::string line = std::string(item.document) + ": " + item.what;
            if (std::find(diff.left_out.begin(), diff.left_out.end(), line) == diff.left_out.end())
                diff.left_out.push_back(line);
        }
    return diff;
}

} // namespace

Result<ProjectDiff> diff_projects(const fs::path& a_dir, const fs::path& b_dir) {
    // If either folder is a bank folder, the comparison goes through the images.
    const bool a_bank = is_bank_folder(a_dir);
    const bool b_bank = is_bank_folder(b_dir);
    if (a_bank || b_bank)
        return within_memory("compare the images", [&] { return diff_images(a_dir, a_bank, b_dir, b_bank); });
    // A's load error is returned first; B is only loaded once A loads.
    Result<ProjectDocuments> a = load_documents(a_dir);
    if (!a)
        return a.error();
    Result<ProjectDocuments> b = load_documents(b_dir);
    if (!b)
        return b.error();
    ProjectDiff diff;
    // Empty kept vectors: every parameter is compared between two projects.
    diff_parameters(a->parameters, b->parameters, {}, {}, diff.documents);
    diff_certificates(a_dir, a->parameters, b_dir, b->parameters, diff.documents);
    diff_documents(*a, *b, diff);
    // The banks are compiled last, so the document differences are listed even when a project does
    // not compile.
    diff_banks(a_dir, b_dir, diff);
    return diff;
}

} // namespace kt

#include "tables/table_exchange.h"

#include "common/files.h"
#include "common/xml.h"
#include "shell/project_layout.h"
#include "tables/table_check.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

struct NamedTable {
    const char* name;
    const TableDesc* table;
};

constexpr NamedTable Named_Tables[] = {
    {"publish", &Publish_Table},
    {"subscribe", &Subscribe_Table},
    {"read", &Read_Table},
    {"write", &Write_Table},
};

bool topic_document(const TableDesc& table) {
    return table.id == TableId::Publish || table.id == TableId::Subscribe;
}

std::size_t max_bytes(const TableDesc& table) {
    return topic_document(table) ? MQTT_Set_Topic_Max_Bytes : ModbusTCPM_SetAccess_Max_Bytes;
}

// The document's current text, or nothing when the project does not have it.
Result<std::optional<std::string>> read_document(const fs::path& file, const TableDesc& table) {
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec)
        return std::optional<std::string>();
    Result<std::string> bytes = read_file(file, max_bytes(table));
    if (!bytes)
        return bytes.error();
    return std::optional<std::string>(std::move(*bytes));
}

// The document as its window writes it when there are no rules.
std::string new_document(const TableDesc& table) {
    if (topic_document(table))
        return topic_document_text(Grid(Publish_Table, 1), Grid(Subscribe_Table, 1), false);
    return access_document_text(Grid(Read_Table, 1), Grid(Write_Table, 1), {});
}

// Comments, declarations and blanks between elements are kept, so that only the table changes.
constexpr unsigned Whole_Document = (xml_parse_options & ~pugi::parse_ws_pcdata_single) |
                                    pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_declaration |
                                    pugi::parse_pi;

// Read rules whose link names another topic in `after` than in `before`.
int shifted_links(const fs::path& project_dir, std::span<const std::string> before,
                  std::span<const std::string> after) {
    // Where every topic kept its position no link can point elsewhere.
    if (before.size() <= after.size() && std::equal(before.begin(), before.end(), after.begin()))
        return 0;
    const Result<AccessDocument> access = load_access_document(project_dir / ModbusTCPM_SetAccess_File);
    if (!access)
        return 0;
    int shifted = 0;
    for (const int link : access->read_links)
        if (Get_Topic_From_Index(before, link) != Get_Topic_From_Index(after, link) &&
            !Get_Topic_From_Index(before, link).empty())
            ++shifted;
    return shifted;
}

// The rows of a table in a parsed document. The document must be one its window can open:
// both tables there, every row with its required attributes.
Result<std::vector<Row>> rows_in(const pugi::xml_document& doc, const TableDesc& table) {
    if (topic_document(table)) {
        if (Result<TopicDocument> d = read_topic_document(doc); !d)
            return d.error();
    } else if (Result<AccessDocument> d = read_access_document(doc); !d) {
        return d.error();
    }
    return read_table_rows(root_element(doc), table);
}

// Replaces the rows of the table's element with `rows`, every stored attribute in column order.
void replace_rows(pugi::xml_document& doc, const TableDesc& table, std::span<const Row> rows) {
    pugi::xml_node element = root_element(doc).child(table.element);
    while (pugi::xml_node child = element.first_child())
        element.remove_child(child);
    write_table_rows(element, table, rows);
}

} // namespace

const TableDesc* table_by_name(std::string_view name) {
    for (const NamedTable& t : Named_Tables)
        if (name == t.name)
            return t.table;
    return nullptr;
}

Result<std::vector<Row>> load_table_rows(const fs::path& project_dir, const TableDesc& table) {
    Result<std::optional<std::string>> text = read_document(project_dir / table.document, table);
    if (!text)
        return text.error();
    if (!*text)
        return std::vector<Row>();
    pugi::xml_document doc;
    if (Status s = load_xml_text(doc, **text, table.document); !s)
        return s.error();
    return rows_in(doc, table);
}

Result<ProjectImport> import_into_project(const fs::path& project_dir, const TableDesc& table,
                                          std::string_view csv, const TextTable& texts) {
    std::error_code ec;
    if (!fs::is_directory(project_dir, ec))
        return Error{"The project folder \"" + path_text(project_dir) + "\" does not exist."};
    const fs::path file = project_dir / table.document;
    Result<std::optional<std::string>> current = read_document(file, table);
    if (!current)
        return current.error();
    // The document is parsed once: its table is read from it and then replaced in it. A
    // document its window cannot open is not changed either: the rest of it could not be kept.
    pugi::xml_document doc;
    std::vector<Row> before;
    if (Status s =
            load_xml_text(doc, *current ? **current : new_document(table), table.document, Whole_Document);
        !s)
        return s.error();
    if (*current) {
        Result<std::vector<Row>> rows = rows_in(doc, table);
        if (!rows)
            return rows.error();
        before = std::move(*rows);
    }

    const int mode = read_working_mode(project_dir / ParGen_File);
    std::vector<std::string> topics;
    // The topics matter only where the working mode shows them.
    if (table.id == TableId::ModbusRead) {
        Result<std::vector<std::string>> linked = load_publish_topics(project_dir / MQTT_Set_Topic_File);
        if (linked)
            topics = std::move(*linked);
        else if (mode == 0)
            return linked.error();
    }
    TableImport imported = import_table_csv(table, csv, mode, topics, texts);
    ProjectImport result;
    if (!imported.problems.empty()) {
        result.problems = std::move(imported.problems);
        return result;
    }
    replace_rows(doc, table, imported.rows);
    if (Status s = write_file_atomic(file, xml_to_string(doc)); !s)
        return s.error();
    result.rules = static_cast<int>(imported.rows.size());
    if (table.id == TableId::Publish)
        result.shifted_links =
            shifted_links(project_dir, publish_topic_list(before), publish_topic_list(imported.rows));
    return result;
}

} // namespace kt

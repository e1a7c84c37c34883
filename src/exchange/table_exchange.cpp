#include "exchange/table_exchange.h"

#include "common/files.h"
#include "common/text.h"
#include "common/xml.h"
#include "exchange/table_xlsx.h"
#include "exchange/xlsx_writer.h"
#include "shell/project_layout.h"
#include "tables/table_check.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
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

const char* table_name(const TableDesc& table) {
    for (const NamedTable& t : Named_Tables)
        if (t.table->id == table.id)
            return t.name;
    return "";
}

bool is_workbook_file(const fs::path& file) {
    return iequals_ascii(path_text(file.extension()), ".xlsx");
}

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

namespace {

// Reads a table's rules from the file being imported, checked in working mode `mode` against
// the publish topics a read rule's link names.
using TableReader = std::function<TableImport(int mode, std::span<const std::string> publish_topics)>;

struct TableSource {
    const TableDesc* table;
    TableReader read;
};

// The document a table lives in: 0 the topic document, 1 the access document.
std::size_t document_slot(const TableDesc& table) {
    return topic_document(table) ? 0 : 1;
}

// Reads every source's rules and, when all of them pass, writes their documents with those
// tables replaced, as one set.
Result<ProjectImport> import_tables(const fs::path& project_dir, std::vector<TableSource> sources,
                                    std::vector<CsvProblem> problems) {
    std::error_code ec;
    if (!fs::is_directory(project_dir, ec))
        return Error{"The project folder \"" + path_text(project_dir) + "\" does not exist."};
    std::stable_sort(sources.begin(), sources.end(), [](const TableSource& a, const TableSource& b) {
        return static_cast<int>(a.table->id) < static_cast<int>(b.table->id);
    });

    // Each document is parsed once: its tables are read from it and then replaced in it. A
    // document its window cannot open is not changed either: the rest of it could not be kept.
    std::array<std::unique_ptr<pugi::xml_document>, 2> documents;
    std::array<bool, 2> existed = {false, false};
    std::vector<Row> publish_before;
    for (const TableSource& source : sources) {
        const TableDesc& table = *source.table;
        const std::size_t slot = document_slot(table);
        std::unique_ptr<pugi::xml_document>& doc = documents[slot];
        if (!doc) {
            Result<std::optional<std::string>> current = read_document(project_dir / table.document, table);
            if (!current)
                return current.error();
            doc = std::make_unique<pugi::xml_document>();
            if (Status s = load_xml_text(*doc, *current ? **current : new_document(table), table.document,
                                         Whole_Document);
                !s)
                return s.error();
            existed[slot] = current->has_value();
        }
        if (existed[slot]) {
            Result<std::vector<Row>> rows = rows_in(*doc, table);
            if (!rows)
                return rows.error();
            if (table.id == TableId::Publish)
                publish_before = std::move(*rows);
        }
    }

    const int mode = read_working_mode(project_dir / ParGen_File);
    // The topics matter only where the working mode shows them.
    std::vector<std::string> topics;
    auto project_topics = [&]() -> Status {
        Result<std::vector<std::string>> linked = load_publish_topics(project_dir / MQTT_Set_Topic_File);
        if (linked)
            topics = std::move(*linked);
        else if (mode == 0)
            return linked.error();
        return Status::success();
    };
    const bool with_publish = sources.front().table->id == TableId::Publish;
    const bool with_read = std::any_of(sources.begin(), sources.end(), [](const TableSource& t) {
        return t.table->id == TableId::ModbusRead;
    });
    if (with_read && !with_publish)
        if (Status s = project_topics(); !s)
            return s.error();

    ProjectImport result;
    std::vector<TableImport> imported;
    for (const TableSource& source : sources) {
        const bool read_table = source.table->id == TableId::ModbusRead;
        TableImport& t = imported.emplace_back(source.read(
            mode, read_table ? std::span<const std::string>(topics) : std::span<const std::string>()));
        if (source.table->id == TableId::Publish && with_read) {
            // Read rules are linked to the topics the workbook brings; to the project's while
            // those cannot be used.
            if (t.problems.empty())
                topics = publish_topic_list(t.rows);
            else if (Status s = project_topics(); !s)
                return s.error();
        }
        problems.insert(problems.end(), t.problems.begin(), t.problems.end());
        result.warnings.insert(result.warnings.end(), t.warnings.begin(), t.warnings.end());
    }
    if (!problems.empty()) {
        result.problems = std::move(problems);
        return result;
    }

    for (std::size_t i = 0; i < sources.size(); ++i) {
        replace_rows(*documents[document_slot(*sources[i].table)], *sources[i].table, imported[i].rows);
        const int rules = static_cast<int>(imported[i].rows.size());
        result.tables.emplace_back(sources[i].table, rules);
        result.rules += rules;
    }
    std::array<std::string, 2> texts;
    std::vector<FileContent> files;
    for (std::size_t d = 0; d < documents.size(); ++d)
        if (documents[d]) {
            texts[d] = xml_to_string(*documents[d]);
            files.push_back(
                {project_dir / (d == 0 ? MQTT_Set_Topic_File : ModbusTCPM_SetAccess_File), texts[d]});
        }
    if (Status s = files.size() == 1 ? write_file_atomic(files.front().path, files.front().bytes)
                                     : write_files_atomic(files);
        !s)
        return s.error();

    if (with_publish && !with_read)
        result.shifted_links = shifted_links(project_dir, publish_topic_list(publish_before),
                                             publish_topic_list(imported.front().rows));
    return result;
}

} // namespace

Result<ProjectImport> import_into_project(const fs::path& project_dir, const TableDesc& table,
                                          std::string_view csv, const TextTable& texts) {
    return import_tables(project_dir,
                         {{&table,
                           [&](int mode, std::span<const std::string> topics) {
                               return import_table_csv(table, csv, mode, topics, texts);
                           }}},
                         {});
}

Result<ProjectImport> import_workbook_into_project(const fs::path& project_dir, const TableDesc* table,
                                                   std::string_view bytes, const TextTable& texts) {
    Result<std::vector<XlsxSheet>> sheets = read_xlsx(bytes);
    if (!sheets) {
        std::error_code ec;
        if (!fs::is_directory(project_dir, ec))
            return Error{"The project folder \"" + path_text(project_dir) + "\" does not exist."};
        ProjectImport refused;
        refused.problems.push_back({0, {}, sheets.error().message});
        return refused;
    }
    std::vector<CsvProblem> problems;
    std::vector<TableSource> sources;
    auto add = [&](const TableDesc& t, const XlsxSheet* sheet) {
        if (!sheet)
            return problems.push_back(missing_sheet(t, *sheets));
        sources.push_back({&t, [&t, sheet, &texts](int mode, std::span<const std::string> topics) {
                               return import_table_sheet(t, *sheet, mode, topics, texts);
                           }});
    };
    if (table) {
        add(*table, table_sheet(*table, *sheets));
    } else {
        problems = project_sheet_problems(*sheets);
        for (const NamedTable& t : Named_Tables)
            for (const XlsxSheet& s : *sheets)
                if (iequals_ascii(s.name, t.name)) {
                    add(*t.table, &s);
                    break;
                }
    }
    if (sources.empty()) {
        ProjectImport refused;
        refused.problems = std::move(problems);
        return refused;
    }
    return import_tables(project_dir, std::move(sources), std::move(problems));
}

Result<int> export_workbook(const fs::path& project_dir, const TableDesc* table, const fs::path& file) {
    std::error_code ec;
    if (!fs::is_directory(project_dir, ec))
        return Error{"The project folder \"" + path_text(project_dir) + "\" does not exist."};
    std::array<std::vector<Row>, std::size(Named_Tables)> rows;
    std::vector<XlsxTable> tables;
    std::vector<std::string> topics;
    int rules = 0;
    for (std::size_t i = 0; i < std::size(Named_Tables); ++i) {
        const TableDesc& t = *Named_Tables[i].table;
        const bool wanted = !table || table == &t;
        // The read sheet names each rule's topic.
        if (!wanted && !(t.id == TableId::Publish && table && table->id == TableId::ModbusRead))
            continue;
        Result<std::vector<Row>> loaded = load_table_rows(project_dir, t);
        // Without readable topics the read sheet names none; the rules are exported all the same.
        if (!loaded && !wanted)
            continue;
        if (!loaded)
            return loaded.error();
        rows[i] = std::move(*loaded);
        if (t.id == TableId::Publish)
            topics = publish_topic_list(rows[i]);
        if (wanted) {
            tables.push_back({&t, rows[i]});
            rules += static_cast<int>(rows[i].size());
        }
    }
    if (Status s = write_tables_xlsx(file, tables, read_working_mode(project_dir / ParGen_File), topics); !s)
        return s.error();
    return rules;
}

} // namespace kt

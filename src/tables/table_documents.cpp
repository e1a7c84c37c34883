/*
 * Converts the two table documents between pugixml trees or text and rows of cell texts, each cell
 * held at its column's logical index. Loading runs load_document, then read_topic_document or
 * read_access_document, then read_table_rows for each table. Saving runs document_rows over a
 * grid, then write_table_rows, xml_to_string and write_file_atomic. In the access document a read
 * row's topic is stored as a position in the publish topic list. read_access_document moves that
 * position into read_links and blanks the cell, so link_topics must be called afterwards to fill
 * it back. edit_table_document patches an existing text instead of rebuilding it, and
 * edit_project_documents prepares every edited document before it writes any.
 */
#include "tables/table_documents.h"

#include "common/files.h"
#include "common/text.h"
#include "common/xml.h"
#include "shell/product.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <tuple>

namespace kt {

namespace fs = std::filesystem;

namespace {

// Takes only the first direct child of the root with the table's element name, so read_table_rows
// and edit_table_document always work on the same element when the name repeats.
Result<pugi::xml_node> table_element(pugi::xml_node root, const TableDesc& table) {
    const pugi::xml_node element = root.child(table.element);
    if (!element)
        return Error{std::string(table.document) + ": the element \"" + table.element +
                     "\" is missing under the root element \"" + root.name() + "\"."};
    return element;
}

} // namespace

Result<std::vector<Row>> read_table_rows(pugi::xml_node root, const TableDesc& table) {
    Result<pugi::xml_node> element = table_element(root, table);
    if (!element)
        return element.error();
    std::vector<Row> rows;
    // Text, comment and other non-element children are skipped, and an element row counts whatever
    // its name is.
    for (pugi::xml_node node = element->first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        // Column 0 is never filled, so that cell stays empty in every row read.
        Row row(table.columns.size());
        for (const Column& c : table.columns) {
            if (c.index == 0)
                continue;
            // A column that is not stored gets a null attribute here, so it takes its load_default
            // and is never read from the document.
            const pugi::xml_attribute a = c.stored() ? node.attribute(c.attribute) : pugi::xml_attribute();
            if (a)
                row[static_cast<std::size_t>(c.index)] = a.value();
            else if (c.load_default)
                row[static_cast<std::size_t>(c.index)] = c.load_default;
            else
                return Error{std::string(table.document) + ", \"" + table.element + "\" row " +
                             std::to_string(rows.size() + 1) + ": the required attribute \"" + c.attribute +
                             "\" is missing."};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

Result<pugi::xml_node> document_root(const pugi::xml_document& doc, const char* document) {
    // The root is whatever root_element returns; its name is not checked against the expected root
    // name.
    const pugi::xml_node root = root_element(doc);
    if (!root)
        return Error{std::string(document) + " has no root element."};
    return root;
}

// The topic column of a read rule holds the topic in the grid and its position in the document.
bool linked_topic(const Column& c) {
    // document_rows and put_document_rows convert only this column, turning the topic into a
    // position and back.
    return c.list == ListSource::PublishTopics;
}

bool file_exists(const fs::path& path) {
    // With the error_code overload, an inaccessible path reads as missing instead of throwing, and
    // load_document then returns an empty document.
    std::error_code ec;
    return fs::exists(path, ec);
}

template <class Document>
Result<Document> load_document(const fs::path& path, std::size_t max_bytes,
                               Result<Document> (*read)(const pugi::xml_document&)) {
    // A missing file is not an error: it gives a default Document whose exists flag is false and
    // whose tables are empty.
    if (!file_exists(path))
        return Document{};
    pugi::xml_document doc;
    // Loading is capped at max_bytes; any load failure is returned as is, and read is never
    // called.
    if (Status s = load_xml_file(doc, path, max_bytes); !s)
        return s.error();
    return read(doc);
}

} // namespace

Result<TopicDocument> read_topic_document(const pugi::xml_document& doc) {
    Result<pugi::xml_node> root = document_root(doc, Publish_Table.document);
    if (!root)
        return root.error();
    TopicDocument d;
    d.exists = true;
    Result<std::vector<Row>> publish = read_table_rows(*root, Publish_Table);
    if (!publish)
        return publish.error();
    d.publish = std::move(*publish);
    Result<std::vector<Row>> subscribe = read_table_rows(*root, Subscribe_Table);
    if (!subscribe)
        return subscribe.error();
    d.subscribe = std::move(*subscribe);
    // child_text yields an optional, so a missing options element or option gives false, and so
    // does any value other than exactly "Y", such as "y".
    d.allow_cr_lf = child_text(root->child(Topic_Options), Topic_Allow_CR_LF) == "Y";
    return d;
}

Result<TopicDocument> load_topic_document(const fs::path& path) {
    return load_document<TopicDocument>(path, MQTT_Set_Topic_Max_Bytes, read_topic_document);
}

Result<AccessDocument> read_access_document(const pugi::xml_document& doc) {
    Result<pugi::xml_node> root = document_root(doc, Read_Table.document);
    if (!root)
        return root.error();
    AccessDocument d;
    d.exists = true;
    Result<std::vector<Row>> read = read_table_rows(*root, Read_Table);
    if (!read)
        return read.error();
    d.read = std::move(*read);
    Result<std::vector<Row>> write = read_table_rows(*root, Write_Table);
    if (!write)
        return write.error();
    d.write = std::move(*write);
    // The topic cell holds the stored position until the topic list turns it into a topic.
    d.read_links.reserve(d.read.size());
    for (Row& row : d.read) {
        std::string& topic = row[ReadCol::Topic];
        // An empty or non-numeric position becomes -1. A stored "2" becomes 2, which link_topics
        // later turns into the third publish topic.
        d.read_links.push_back(topic.empty() ? -1 : int_or(topic, -1));
        topic.clear();
    }
    return d;
}

Result<AccessDocument> load_access_document(const fs::path& path) {
    return load_document<AccessDocument>(path, ModbusTCPM_SetAccess_Max_Bytes, read_access_document);
}

std::vector<std::string> publish_topic_list(std::span<const Row> publish) {
    std::vector<std::string> list;
    // Duplicates and empty topics are kept, so positions here match row positions in the publish
    // table.
    list.reserve(publish.size());
    for (const Row& row : publish)
        list.push_back(row[PubCol::Topic]);
    return list;
}

int Get_Index_From_Topic(std::span<const std::string> list, std::string_view topic) {
    // Only the first match counts: in {"a", "b", "a"}, "a" gives 0.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == topic)
            return static_cast<int>(i);
    return -1;
}

std::string Get_Topic_From_Index(std::span<const std::string> list, int index) {
    // A negative or too-large position, including the -1 stored for an unknown topic, gives the
    // empty text.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return {};
    return list[static_cast<std::size_t>(index)];
}

void link_topics(AccessDocument& doc, std::span<const std::string> topics) {
    // Stops at the shorter of the rows and the links, so extra rows or links are left untouched.
    for (std::size_t i = 0; i < doc.read.size() && i < doc.read_links.size(); ++i)
        doc.read[i][ReadCol::Topic] = Get_Topic_From_Index(topics, doc.read_links[i]);
}

std::string topic_document_text(std::span<const Row> publish, std::span<const Row> subscribe,
                                bool allow_cr_lf) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(Topic_Root);
    // The comment is appended to the document after the root, so it is written after the root
    // element, not inside it.
    doc.append_child(pugi::node_comment).set_value(Document_Version_Comment);
    write_table_rows(root.append_child(Publish_Table.element), Publish_Table, publish);
    write_table_rows(root.append_child(Subscribe_Table.element), Subscribe_Table, subscribe);
    // The option is written as "Y" or "N", which read_topic_document reads back exactly.
    root.append_child(Topic_Options).append_child(Topic_Allow_CR_LF).text().set(allow_cr_lf ? "Y" : "N");
    return xml_to_string(doc);
}

std::string topic_document_text(const Grid& publish, const Grid& subscribe, bool allow_cr_lf) {
    // No topic list is passed, so any linked column in these grids would be stored as "-1".
    return topic_document_text(document_rows(publish, {}), document_rows(subscribe, {}), allow_cr_lf);
}

Status save_topic_document(const fs::path& path, const Grid& publish, const Grid& subscribe,
                           bool allow_cr_lf) {
    // The text is built in full before anything is written.
    return write_file_atomic(path, topic_document_text(publish, subscribe, allow_cr_lf));
}

std::string access_document_text(std::span<const Row> read, std::span<const Row> write) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(Access_Root);
    doc.append_child(pugi::node_comment).set_value(Document_Version_Comment);
    // Unlike the topic document, this one has no options element.
    write_table_rows(root.append_child(Read_Table.element), Read_Table, read);
    write_table_rows(root.append_child(Write_Table.element), Write_Table, write);
    return xml_to_string(doc);
}

std::string access_document_text(const Grid& read, const Grid& write, std::span<const std::string> topics) {
    return access_document_text(document_rows(read, topics), document_rows(write, topics));
}

Status save_access_document(const fs::path& path, const Grid& read, const Grid& write,
                            std::span<const std::string> topics) {
    return write_file_atomic(path, access_document_text(read, write, topics));
}

Result<std::string> edit_table_document(const TableDesc& table, const std::string* current,
                                        const DocumentEdit& edit) {
    // Any table other than publish or subscribe is taken as a table of the access document.
    const bool topics = table.id == TableId::Publish || table.id == TableId::Subscribe;
    const TableDesc& first = topics ? Publish_Table : Read_Table;
    const TableDesc& second = topics ? Subscribe_Table : Write_Table;
    // The fresh document is built only when there is no current text, with empty tables and, for
    // topics, the option "N".
    const std::string made = current ? std::string()
                             : topics
                                 ? topic_document_text(std::span<const Row>(), std::span<const Row>(), false)
                                 : access_document_text(std::span<const Row>(), std::span<const Row>());
    // Comments, declarations and blanks between elements are kept, so that only what the edit
    // names changes.
    constexpr unsigned Whole_Document = (xml_parse_options & ~pugi::parse_ws_pcdata_single) |
                                        pugi::parse_ws_pcdata | pugi::parse_comments |
                                        pugi::parse_declaration | pugi::parse_pi;
    pugi::xml_document doc;
    // Both new and existing texts are parsed with the same options. Error messages name the
    // document by its first table's document name.
    if (Status s = load_xml_text(doc, current ? *current : made, first.document, Whole_Document); !s)
        return s.error();
    // Only a document its window can open: both tables there, every row whole.
    if (topics) {
        // Only validates the text as it stood before the edit; the rows read are discarded and the
        // edit works on the tree.
        if (Result<TopicDocument> d = read_topic_document(doc); !d)
            return d.error();
    } else if (Result<AccessDocument> d = read_access_document(doc); !d) {
        return d.error();
    }
    const pugi::xml_node root = root_element(doc);
    // The rows first, so that a cell may name a row the edit appends.
    write_table_rows(root.child(first.element), first, edit.append_first);
    write_table_rows(root.child(second.element), second, edit.append_second);
    for (const DocumentEdit::Cell& cell : edit.cells) {
        const TableDesc& t = table_desc(cell.table);
        pugi::xml_node row;
        int n = 0;
        for (pugi::xml_node child = root.child(t.element).first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element && ++n == cell.row) {
                row = child;
                break;
            }
        const char* attribute = t.columns[static_cast<std::size_t>(cell.column)].attribute;
        // A column with no attribute name cannot be edited, and is reported the same way as a
        // missing row.
        if (!row || !attribute)
            return Error{std::string(first.document) + " has no " + t.element + " row " +
                         std::to_string(cell.row) + " to change"};
        pugi::xml_attribute a = row.attribute(attribute);
        // An existing attribute is overwritten where it stands; a missing one is appended after
        // the row's other attributes.
        if (!a)
            a = row.append_attribute(attribute);
        a.set_value(cell.text.c_str());
    }
    return xml_to_string(doc);
}

Status edit_project_documents(const fs::path& project_dir, const DocumentEdit& topic_edit,
                              const DocumentEdit& access_edit) {
    std::vector<std::string> texts;
    std::vector<fs::path> paths;
    for (const auto& [table, edit, max_bytes] :
         {std::tuple{&Publish_Table, &topic_edit, MQTT_Set_Topic_Max_Bytes},
          std::tuple{&Read_Table, &access_edit, ModbusTCPM_SetAccess_Max_Bytes}}) {
        // A document whose edit is empty is neither read nor rewritten.
        if (edit->empty())
            continue;
        const fs::path path = project_dir / table->document;
        std::optional<std::string> current;
        // A missing file passes nullptr, so edit_table_document starts from a freshly built
        // document.
        if (file_exists(path)) {
            Result<std::string> bytes = read_file(path, max_bytes);
            // Any read or edit failure returns here, before either file is written.
            if (!bytes)
                return bytes.error();
            current = std::move(*bytes);
        }
        Result<std::string> text = edit_table_document(*table, current ? &*current : nullptr, *edit);
        if (!text)
            return text.error();
        texts.push_back(std::move(*text));
        paths.push_back(path);
    }
    std::vector<FileContent> files;
    for (std::size_t i = 0; i < texts.size(); ++i)
        files.push_back({paths[i], texts[i]});
    if (files.empty())
        return Status::success();
    // One changed document is written alone; two go through write_files_atomic together.
    return files.size() == 1 ? write_file_atomic(files.front().path, files.front().bytes)
                             : write_files_atomic(files);
}

int read_working_mode(const fs::path& pargen) {
    // Every failure gives 0: missing file, unloadable document, missing element or a non-numeric
    // value.
    if (!file_exists(pargen))
        return 0;
    pugi::xml_document doc;
    if (!load_xml_file(doc, pargen, ParGen_Max_Bytes))
        return 0;
    const std::optional<std::string> text = child_text(root_element(doc), "Working_Mode");
    return text ? int_or(*text, 0) : 0;
}

void write_table_rows(pugi::xml_node element, const TableDesc& table, std::span<const Row> rows) {
    for (const Row& row : rows) {
        pugi::xml_node node = element.append_child(Row_Element);
        // Only stored columns are written, each at row[c.index], so every row must be at least as
        // long as the highest stored index.
        for (const Column& c : table.columns)
            if (c.stored())
                node.append_attribute(c.attribute).set_value(row[static_cast<std::size_t>(c.index)].c_str());
    }
}

std::vector<Row> document_rows(const Grid& grid, std::span<const std::string> publish_topics) {
    std::vector<Row> rows;
    const int rules_in_grid = grid.rule_count();
    rows.reserve(static_cast<std::size_t>(rules_in_grid));
    // Grid rules are numbered from 1, the same numbering put_document_rows uses when it writes
    // cells.
    for (int r = 1; r <= rules_in_grid; ++r) {
        Row row(static_cast<std::size_t>(grid.column_count()));
        for (const Column& c : grid.desc().columns) {
            if (!c.stored())
                continue;
            row[static_cast<std::size_t>(c.index)] =
                linked_topic(c) ? std::to_string(Get_Index_From_Topic(publish_topics, grid.cell(r, c.index)))
                                : grid.cell(r, c.index);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void put_document_rows(Grid& grid, std::span<const Row> rows, std::span<const std::string> publish_topics) {
    grid.clear_rows();
    // Row 0 is not filled, so at most row_count() - 1 rows fit. In a grid of 51 rows, 60 document
    // rows leave the last 10 out.
    const std::size_t fits = std::min(rows.size(), static_cast<std::size_t>(grid.row_count() - 1));
    for (std::size_t i = 0; i < fits; ++i) {
        const int r = static_cast<int>(i) + 1;
        for (const Column& c : grid.desc().columns) {
            if (c.index == 0)
                continue;
            const std::string& value = rows[i][static_cast<std::size_t>(c.index)];
            grid.set_cell(r, c.index,
                          linked_topic(c) ? Get_Topic_From_Index(publish_topics, int_or(value, -1)) : value);
        }
    }
}

} // namespace kt

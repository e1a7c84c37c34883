#pragma once

#include "common/result.h"
#include "tables/grid.h"

#include <filesystem>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The two table documents, "MQTT_Set_Topic.xml" and "ModbusTCPM_SetAccess.xml": read into rows
// of cell texts and written from the grids, attribute by attribute as the table descriptions
// list them. A document is read whole or refused: a row that lacks a required attribute, or a
// missing table element, refuses the whole document, so that an editor never saves part of it.
namespace kt {

/// "MQTT_Set_Topic.xml" as read.
struct TopicDocument {
    bool exists = false;        ///< false: there is no document yet (empty tables)
    std::vector<Row> publish;   ///< every row of "MQTT_Publish", in document order
    std::vector<Row> subscribe; ///< every row of "MQTT_Subscribe"
    bool allow_cr_lf = false;   ///< "Option_Allow_CR_LF" is exactly "Y"
};

/// "ModbusTCPM_SetAccess.xml" as read. The "Topic" cells of the read rows stay empty until
/// link_topics fills them from the topic list.
struct AccessDocument {
    bool exists = false;
    std::vector<Row> read;
    std::vector<Row> write;
    /// "Index_Topic" of each read row: the position of its publish topic; -1 when the attribute
    /// is missing or not a number.
    std::vector<int> read_links;
};

/// The rows of one table under a document's root: every child element of the table's element,
/// whatever its name, its attributes exactly as stored at their logical columns. A missing
/// attribute takes its column's default; a missing required one refuses the document, naming
/// the row, and so does a missing table element.
Result<std::vector<Row>> read_table_rows(pugi::xml_node root, const TableDesc& table);

/// Writes `rows` (document values at their logical columns) as row elements of a table's
/// element, every stored attribute in column order.
void write_table_rows(pugi::xml_node element, const TableDesc& table, std::span<const Row> rows);

/// The rules of a grid as the document stores them (the read table's topic as its position in
/// `publish_topics`, "-1" when it is not there).
std::vector<Row> document_rows(const Grid& grid, std::span<const std::string> publish_topics);

/// Replaces every data row of a grid with `rows` (document values; the read table's topic
/// position becomes the topic of `publish_topics`), the rest of the grid blank as after
/// clear_rows. Rows beyond the grid are left out.
void put_document_rows(Grid& grid, std::span<const Row> rows, std::span<const std::string> publish_topics);

/// Reads a parsed topic document (root: its first top-level element).
Result<TopicDocument> read_topic_document(const pugi::xml_document& doc);
/// Loads "MQTT_Set_Topic.xml"; a missing file gives a document without rows (exists false).
Result<TopicDocument> load_topic_document(const std::filesystem::path& path);

/// Reads a parsed access document.
Result<AccessDocument> read_access_document(const pugi::xml_document& doc);
/// Loads "ModbusTCPM_SetAccess.xml"; a missing file gives a document without rows.
Result<AccessDocument> load_access_document(const std::filesystem::path& path);

/// List_Publish_Topic: the "Topic" of every publish row, in document order, duplicates included.
std::vector<std::string> publish_topic_list(std::span<const Row> publish);

/// Position of the first exact (case-sensitive) match of `topic` in the list, or -1.
int Get_Index_From_Topic(std::span<const std::string> list, std::string_view topic);
/// The list entry at `index`, or the empty text when the index is outside the list.
std::string Get_Topic_From_Index(std::span<const std::string> list, int index);

/// Puts the topic of each read row's link into its "Topic" cell.
void link_topics(AccessDocument& doc, std::span<const std::string> topics);

/// The topic document as the topic window writes it: the rules of both grids (each grid up to
/// its first row with an empty topic), the option, the version comment; no declaration.
std::string topic_document_text(const Grid& publish, const Grid& subscribe, bool allow_cr_lf);
/// The same document from rows of document values (every row is written).
std::string topic_document_text(std::span<const Row> publish, std::span<const Row> subscribe,
                                bool allow_cr_lf);
/// Writes the topic document whole or not at all.
Status save_topic_document(const std::filesystem::path& path, const Grid& publish, const Grid& subscribe,
                           bool allow_cr_lf);

/// The access document as the access window writes it; a read rule's topic is stored as its
/// position in `topics` ("-1" when it is not there).
std::string access_document_text(const Grid& read, const Grid& write, std::span<const std::string> topics);
/// The same document from rows of document values; a read row's topic column holds its
/// "Index_Topic" text.
std::string access_document_text(std::span<const Row> read, std::span<const Row> write);
/// Writes the access document whole or not at all.
Status save_access_document(const std::filesystem::path& path, const Grid& read, const Grid& write,
                            std::span<const std::string> topics);

/// A change of a table document that leaves everything else in it as it stands.
struct DocumentEdit {
    /// An attribute of a row that stands in the document.
    struct Cell {
        TableId table;
        int row;    ///< from 1, in document order
        int column; ///< the logical column of the attribute
        std::string text;
    };
    std::vector<Row> append_first;  ///< rows appended to the document's first table (publish, read)
    std::vector<Row> append_second; ///< rows appended to its second table (subscribe, write)
    std::vector<Cell> cells;

    bool empty() const { return append_first.empty() && append_second.empty() && cells.empty(); }
};

/// A table document with `edit` made, everything else in it kept (the rows it does not touch,
/// the options, comments, blanks and the root's name): `current` is the document's text, or
/// nullptr when the project does not have it yet (it is then made as its window writes it).
/// `table` is either table of the document. An Error when the document cannot be read as its
/// window reads it, or a cell names a row it does not have.
Result<std::string> edit_table_document(const TableDesc& table, const std::string* current,
                                        const DocumentEdit& edit);

/// Makes the edits in a project folder's two table documents (`topic_edit` in
/// "MQTT_Set_Topic.xml", `access_edit` in "ModbusTCPM_SetAccess.xml"): every document that an
/// edit changes is written, all of them whole or none.
Status edit_project_documents(const std::filesystem::path& project_dir, const DocumentEdit& topic_edit,
                              const DocumentEdit& access_edit);

/// The working mode as the table editors read it from "ParGen.xml": the integer in
/// "Working_Mode" under the root; 0 when the document, the element or the number is missing or
/// the document cannot be read.
int read_working_mode(const std::filesystem::path& pargen);

} // namespace kt

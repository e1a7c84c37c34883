#pragma once

#include "common/result.h"

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// Reading and writing of the program's XML documents. Every reader of the program takes the
// document's first top-level element as its root, so a declaration, comment or processing
// instruction before it (as other tools often write) does not hide the document's values.
namespace kt {

/// The parse options of every document reader.
constexpr unsigned xml_parse_options = pugi::parse_default | pugi::parse_ws_pcdata_single;

/// The first top-level element of the document, or an empty node when there is none.
pugi::xml_node root_element(const pugi::xml_document& doc);

/// Loads an XML file. A file that is not well-formed is reported with the parser's reason
/// and its line and column.
Status load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path);

/// Loads XML from memory; `name` names the document in the message of a failure.
Status load_xml_text(pugi::xml_document& doc, std::string_view text, std::string_view name);

/// A document that the parser read as UTF-8 must be UTF-8: one saved in an 8-bit code page
/// without declaring it is not well-formed, and reading it anyway would turn its characters
/// into other bytes. `bad_byte` is first_non_utf8 of the document's bytes before parsing.
Status check_utf8(pugi::xml_encoding parsed_as, std::size_t bad_byte, std::string_view name);

/// The document as the program writes it: UTF-8, no XML declaration, no indentation.
std::string xml_to_string(const pugi::xml_document& doc);

/// Writes the document whole or not at all (see write_file_atomic).
Status save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path);

/// The text of an element: its character data, or nothing when the element holds child
/// elements (such an element has no single value). An empty element gives "".
std::optional<std::string> element_text(pugi::xml_node element);

/// The text of the first child element named `name` (exact, case-sensitive) of `parent`;
/// nothing when that child is missing or holds child elements.
std::optional<std::string> child_text(pugi::xml_node parent, const char* name);

} // namespace kt

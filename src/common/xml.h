#pragma once

#include "common/result.h"

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// Reading and writing of the program's XML documents. A conforming XML 1.0 parser (expat)
// decides whether a document is well-formed before any of it is used, so a hand-edited
// document is read whole or refused, never half. Every reader of the program takes the
// document's first top-level element as its root, so a declaration, comment or processing
// instruction before it (as other tools often write) does not hide the document's values.
namespace kt {

/// The parse options of every document reader.
constexpr unsigned xml_parse_options = pugi::parse_default | pugi::parse_ws_pcdata_single;

/// The first top-level element of the document, or an empty node when there is none.
pugi::xml_node root_element(const pugi::xml_document& doc);

/// Success when `text` is a well-formed, namespace-well-formed XML 1.0 document without a
/// document type declaration; otherwise the parser's reason with the line and column, and
/// `name` naming the document.
Status check_well_formed(std::string_view text, std::string_view name);

/// What a single pass over a document reports, in document order. Element and attribute names
/// are given as written (with their prefix, if any), as the tree of load_xml_text names them.
class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    /// An element starts; the root has `depth` 1. `attributes` holds name and value in turn and
    /// ends with a null pointer; names of attributes in a namespace hold a line feed.
    virtual void start_element(std::size_t depth, std::string_view name, const char* const* attributes) = 0;
    virtual void end_element(std::size_t depth) = 0;
    /// Character data (`cdata`: of a CDATA section) directly inside the element at `depth`;
    /// one run may come in several parts.
    virtual void text(std::size_t depth, std::string_view data, bool cdata) = 0;
    /// A comment, a processing instruction or the start or end of a CDATA section: markup that
    /// ends a run of character data without being an element.
    virtual void markup(std::size_t depth) = 0;
};

/// Reads a document in one pass of the conforming parser, reporting it to `events` as it goes.
/// Fails as check_well_formed does; `events` may then have seen part of the document.
Status read_xml_events(std::string_view text, std::string_view name, XmlEvents& events);

/// The text of an element as element_text gives it from the tree of load_xml_text, collected
/// from the events inside the element (the element's own start and end not included).
class ElementTextCollector {
public:
    void text(std::string_view data, bool cdata);
    void markup() { end_run(false); }
    void child_element() {
        end_run(false);
        has_child_element_ = true;
    }
    /// At the element's end: its text, or nothing when it holds child elements.
    std::optional<std::string> finish();

private:
    void end_run(bool at_end_tag);

    std::string text_;
    std::string run_;
    bool run_is_cdata_ = false;
    bool has_child_node_ = false;
    bool has_child_element_ = false;
};

/// Loads an XML file of at most `max_bytes` bytes (see read_file). A file that is not
/// well-formed is reported with the parser's reason and its line and column.
Status load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path, std::size_t max_bytes);

/// Loads XML from memory; `name` names the document in the message of a failure. `options`
/// are those of a reader that must keep more of the document (comments, declarations, blanks).
Status load_xml_text(pugi::xml_document& doc, std::string_view text, std::string_view name,
                     unsigned options = xml_parse_options);

/// Loads XML parsed in place in `bytes`, which must outlive `doc` and is changed by the parse.
Status load_xml_inplace(pugi::xml_document& doc, char* bytes, std::size_t size, std::string_view name);

/// The document as the program writes it: UTF-8, no indentation, and no XML declaration but one
/// the document kept, which then names UTF-8 as its encoding.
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

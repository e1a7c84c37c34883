#include "common/xml.h"

#include "common/files.h"
#include "common/text.h"

#include <sstream>

namespace kt {

pugi::xml_node root_element(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            return n;
    return {};
}

Status check_utf8(pugi::xml_encoding parsed_as, std::size_t bad_byte, std::string_view name) {
    if (parsed_as != pugi::encoding_utf8 || bad_byte == std::string_view::npos)
        return Status::success();
    return Error{std::string(name) + " is not well-formed: it is read as UTF-8, but byte " +
                 std::to_string(bad_byte) +
                 " of the file is not UTF-8. Save the document as UTF-8 (ISO-8859-1 is read too when the "
                 "XML declaration names it)."};
}

Status load_xml_text(pugi::xml_document& doc, std::string_view text, std::string_view name) {
    const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), xml_parse_options);
    if (r) {
        Status utf8 = check_utf8(r.encoding, first_non_utf8(text), name);
        if (!utf8)
            doc.reset();
        return utf8;
    }
    // pugixml reports a byte offset; a person looks for a line and a column.
    const auto offset = static_cast<std::size_t>(r.offset < 0 ? 0 : r.offset);
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::ostringstream msg;
    msg << name << " is not well-formed XML: " << r.description() << " (line " << line << ", column "
        << column << ")";
    doc.reset();
    return Error{msg.str()};
}

Status load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path) {
    Result<std::string> bytes = read_file(path);
    if (!bytes) {
        doc.reset();
        return bytes.error();
    }
    return load_xml_text(doc, *bytes, path.filename().string());
}

std::string xml_to_string(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

Status save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path) {
    return write_file_atomic(path, xml_to_string(doc));
}

std::optional<std::string> element_text(pugi::xml_node element) {
    if (!element)
        return std::nullopt;
    std::string text;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
        switch (n.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            text += n.value();
            break;
        case pugi::node_element:
            return std::nullopt;
        default:
            break;
        }
    }
    return text;
}

std::optional<std::string> child_text(pugi::xml_node parent, const char* name) {
    return element_text(parent.child(name));
}

} // namespace kt

#include "common/xml.h"

#include "common/files.h"
#include "common/text.h"

#include <algorithm>
#include <expat.h>
#include <memory>
#include <new>
#include <sstream>
#include <type_traits>

namespace kt {

pugi::xml_node root_element(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            return n;
    return {};
}

namespace {

// What the gate learns beside expat's own error: a refusal of its own and the declared encoding.
struct Gate {
    XML_Parser parser = nullptr;
    const char* refusal = nullptr;
    XML_Size line = 0;
    XML_Size column = 0;
    bool declares_other_encoding = false;
};

void XMLCALL refuse_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* gate = static_cast<Gate*>(data);
    // The program never writes a document type; refusing it rules out entity expansion.
    gate->refusal = "a document type declaration is not allowed here";
    gate->line = XML_GetCurrentLineNumber(gate->parser);
    gate->column = XML_GetCurrentColumnNumber(gate->parser);
    XML_StopParser(gate->parser, XML_FALSE);
}

void XMLCALL note_declaration(void* data, const XML_Char*, const XML_Char* encoding, int) {
    auto* gate = static_cast<Gate*>(data);
    gate->declares_other_encoding = encoding && !iequals_ascii(encoding, "UTF-8");
}

// Read as UTF-8: no byte order mark or zero byte of UTF-16 and no other declared encoding.
bool read_as_utf8(std::string_view text, const Gate& gate) {
    if (gate.declares_other_encoding)
        return false;
    if (text.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(text[0]);
        const auto b1 = static_cast<unsigned char>(text[1]);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || b0 == 0 || b1 == 0)
            return false;
    }
    return true;
}

std::string where(XML_Size line, XML_Size column) {
    return "(line " + std::to_string(line) + ", column " + std::to_string(column + 1) + ")";
}

// After the gate has passed, a failure to build the tree is a limit of the tree (its memory)
// rather than a fault of the document.
Status tree_status(pugi::xml_document& doc, const pugi::xml_parse_result& r, std::string_view name) {
    if (r)
        return Status::success();
    doc.reset();
    if (r.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    return Error{std::string(name) + " could not be read: " + r.description() + " (byte " +
                 std::to_string(r.offset) + ")"};
}

} // namespace

Status check_well_formed(std::string_view text, std::string_view name) {
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, '\n'), &XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();
    Gate gate;
    gate.parser = parser.get();
    XML_SetUserData(parser.get(), &gate);
    XML_SetStartDoctypeDeclHandler(parser.get(), refuse_doctype);
    XML_SetXmlDeclHandler(parser.get(), note_declaration);

    // expat takes at most INT_MAX bytes a call.
    constexpr std::size_t Chunk = std::size_t{1} << 30;
    XML_Status status = XML_STATUS_OK;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(Chunk, text.size() - at);
        status = XML_Parse(parser.get(), text.data() + at, static_cast<int>(n),
                           at + n == text.size() ? XML_TRUE : XML_FALSE);
        at += n;
    } while (status == XML_STATUS_OK && at < text.size());
    if (status == XML_STATUS_OK)
        return Status::success();

    if (gate.refusal)
        return Error{std::string(name) + " is not well-formed XML: " + gate.refusal + " " +
                     where(gate.line, gate.column)};
    const XML_Error code = XML_GetErrorCode(parser.get());
    const XML_Size line = XML_GetCurrentLineNumber(parser.get());
    const XML_Size column = XML_GetCurrentColumnNumber(parser.get());
    const XML_Index byte = XML_GetCurrentByteIndex(parser.get());
    // A document saved in an 8-bit code page without declaring it is the usual cause of bytes
    // that are not UTF-8; say so rather than "invalid token".
    const std::size_t bad_byte = first_non_utf8(text);
    if (bad_byte != std::string_view::npos && byte >= 0 && bad_byte <= static_cast<std::size_t>(byte) &&
        read_as_utf8(text, gate))
        return Error{
            std::string(name) + " is not well-formed: it is read as UTF-8, but byte " +
            std::to_string(bad_byte) + " of the file is not UTF-8 " + where(line, column) +
            ". Save the document as UTF-8 (ISO-8859-1 is read too when the XML declaration names it)."};
    std::string msg =
        std::string(name) + " is not well-formed XML: " + XML_ErrorString(code) + " " + where(line, column);
    if (code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING)
        msg += ". Save the document as UTF-8 (ISO-8859-1 is read too when the XML declaration names it).";
    return Error{msg};
}

Status load_xml_text(pugi::xml_document& doc, std::string_view text, std::string_view name) {
    doc.reset();
    if (Status s = check_well_formed(text, name); !s)
        return s;
    return tree_status(doc, doc.load_buffer(text.data(), text.size(), xml_parse_options), name);
}

Status load_xml_inplace(pugi::xml_document& doc, char* bytes, std::size_t size, std::string_view name) {
    doc.reset();
    if (Status s = check_well_formed(std::string_view(bytes, size), name); !s)
        return s;
    return tree_status(doc, doc.load_buffer_inplace(bytes, size, xml_parse_options), name);
}

Status load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path, std::size_t max_bytes) {
    Result<std::string> bytes = read_file(path, max_bytes);
    if (!bytes) {
        doc.reset();
        return bytes.error();
    }
    return load_xml_text(doc, *bytes, path.filename().string());
}

namespace {

// pugixml escapes every control character as "&#NN;" (two digits), but XML 1.0 has no such
// characters besides tab, line feed and carriage return, so a conforming reader refuses the
// whole document. They are dropped on save, as are U+FFFE and U+FFFF, and bytes that are not
// UTF-8 become U+FFFD: no text can make a saved document unreadable. pugixml writes a carriage
// return in an element's text as it is, which every reader turns into a line feed; it is
// written as a reference instead, so the text reads back unchanged.
std::string only_xml_characters(std::string text) {
    constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    auto non_xml_at = [&text](std::size_t i) -> std::size_t { // bytes to drop at i, or 0
        auto digit = [&text](std::size_t k) { return text[k] >= '0' && text[k] <= '9'; };
        if (text[i] == '&' && i + 4 < text.size() && text[i + 1] == '#' && digit(i + 2) && digit(i + 3) &&
            text[i + 4] == ';') {
            const int n = (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
            return n == 9 || n == 10 || n == 13 ? 0 : 5;
        }
        if (text.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < text.size() &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))
            return 3;
        return 0;
    };
    const bool clean = text.find("&#") == std::string::npos && text.find("\xEF\xBF") == std::string::npos &&
                       text.find('\r') == std::string::npos && first_non_utf8(text) == std::string::npos;
    if (clean)
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t drop = non_xml_at(i)) {
            i += drop;
            continue;
        }
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r') {
            out += "&#13;";
            ++i;
            continue;
        }
        if (b < 0x80) {
            out += text[i++];
            continue;
        }
        // One UTF-8 sequence at a time: its length is that of the shortest prefix that is UTF-8.
        std::size_t len = 2;
        while (len <= 4 && i + len <= text.size() &&
               first_non_utf8(std::string_view(text).substr(i, len)) != std::string_view::npos)
            ++len;
        if (len <= 4 && i + len <= text.size()) {
            out.append(text, i, len);
            i += len;
        } else {
            out += Replacement;
            ++i;
        }
    }
    return out;
}

} // namespace

std::string xml_to_string(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return only_xml_characters(std::move(out).str());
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

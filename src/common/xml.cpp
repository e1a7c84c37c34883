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
    bool declares_latin1 = false;
};

// One pass of expat over a document; `events` null checks well-formedness only.
struct Pass {
    Gate gate;
    XmlEvents* events = nullptr;
    std::size_t depth = 0;
    bool in_cdata = false;
    std::string qualified; // a name in a namespace as written: prefix ":" local name
};

void XMLCALL refuse_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Gate* gate = &static_cast<Pass*>(data)->gate;
    // The program never writes a document type; refusing it rules out entity expansion.
    gate->refusal = "a document type declaration is not allowed here";
    gate->line = XML_GetCurrentLineNumber(gate->parser);
    gate->column = XML_GetCurrentColumnNumber(gate->parser);
    XML_StopParser(gate->parser, XML_FALSE);
}

void XMLCALL note_declaration(void* data, const XML_Char*, const XML_Char* encoding, int) {
    Gate* gate = &static_cast<Pass*>(data)->gate;
    gate->declares_other_encoding = encoding && !iequals_ascii(encoding, "UTF-8");
    gate->declares_latin1 = encoding && iequals_ascii(encoding, "ISO-8859-1");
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

// The encoding in which the parser read a document that it accepted, for the tree: given
// explicitly, the tree cannot read the bytes otherwise (its own guess reads a declaration that
// it does not understand as UTF-8). expat reads UTF-16 (by its byte order mark or the order of
// the bytes of its first "<"), ISO-8859-1 and US-ASCII when declared, and UTF-8.
pugi::xml_encoding accepted_encoding(std::string_view text, const Gate& gate) {
    if (text.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(text[0]);
        const auto b1 = static_cast<unsigned char>(text[1]);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<'))
            return pugi::encoding_utf16_be;
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0))
            return pugi::encoding_utf16_le;
    }
    return gate.declares_latin1 ? pugi::encoding_latin1 : pugi::encoding_utf8;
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

namespace {

// expat gives a name in a namespace as "URI\nlocal\nprefix" (no prefix for the default one).
std::string_view as_written(const XML_Char* name, std::string& buffer) {
    const std::string_view n(name);
    const std::size_t first = n.find('\n');
    if (first == std::string_view::npos)
        return n;
    const std::string_view rest = n.substr(first + 1);
    const std::size_t second = rest.find('\n');
    if (second == std::string_view::npos)
        return rest;
    buffer.assign(rest.substr(second + 1));
    buffer += ':';
    buffer += rest.substr(0, second);
    return buffer;
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* pass = static_cast<Pass*>(data);
    pass->events->start_element(++pass->depth, as_written(name, pass->qualified), attributes);
}
void XMLCALL on_end(void* data, const XML_Char*) {
    auto* pass = static_cast<Pass*>(data);
    pass->events->end_element(pass->depth--);
}
void XMLCALL on_text(void* data, const XML_Char* s, int len) {
    auto* pass = static_cast<Pass*>(data);
    pass->events->text(pass->depth, std::string_view(s, static_cast<std::size_t>(len)), pass->in_cdata);
}
void XMLCALL on_comment(void* data, const XML_Char*) {
    auto* pass = static_cast<Pass*>(data);
    pass->events->markup(pass->depth);
}
void XMLCALL on_instruction(void* data, const XML_Char*, const XML_Char*) {
    auto* pass = static_cast<Pass*>(data);
    pass->events->markup(pass->depth);
}
void XMLCALL on_cdata_start(void* data) {
    auto* pass = static_cast<Pass*>(data);
    pass->events->markup(pass->depth);
    pass->in_cdata = true;
}
void XMLCALL on_cdata_end(void* data) {
    auto* pass = static_cast<Pass*>(data);
    pass->events->text(pass->depth, {}, true); // an empty section is text too
    pass->in_cdata = false;
    pass->events->markup(pass->depth);
}

Status parse(std::string_view text, std::string_view name, XmlEvents* events,
             pugi::xml_encoding* encoding = nullptr) {
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, '\n'), &XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();
    Pass pass;
    pass.gate.parser = parser.get();
    pass.events = events;
    XML_SetUserData(parser.get(), &pass);
    XML_SetStartDoctypeDeclHandler(parser.get(), refuse_doctype);
    XML_SetXmlDeclHandler(parser.get(), note_declaration);
    if (events) {
        XML_SetReturnNSTriplet(parser.get(), XML_TRUE);
        XML_SetElementHandler(parser.get(), on_start, on_end);
        XML_SetCharacterDataHandler(parser.get(), on_text);
        XML_SetCommentHandler(parser.get(), on_comment);
        XML_SetProcessingInstructionHandler(parser.get(), on_instruction);
        XML_SetCdataSectionHandler(parser.get(), on_cdata_start, on_cdata_end);
    }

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
    if (status == XML_STATUS_OK) {
        if (encoding)
            *encoding = accepted_encoding(text, pass.gate);
        return Status::success();
    }

    const Gate& gate = pass.gate;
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

bool xml_blank(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace

Status check_well_formed(std::string_view text, std::string_view name) {
    return parse(text, name, nullptr);
}

Status read_xml_events(std::string_view text, std::string_view name, XmlEvents& events) {
    return parse(text, name, &events);
}

void ElementTextCollector::text(std::string_view data, bool cdata) {
    if (cdata != run_is_cdata_)
        end_run(false);
    run_is_cdata_ = cdata;
    run_ += data;
}

// The tree keeps a run of blanks only as an element's whole content; a CDATA section is always
// kept.
void ElementTextCollector::end_run(bool at_end_tag) {
    if (!run_.empty() || run_is_cdata_) {
        if (run_is_cdata_ || !xml_blank(run_) || (at_end_tag && !has_child_node_)) {
            text_ += run_;
            has_child_node_ = true;
        }
    }
    run_.clear();
    run_is_cdata_ = false;
}

std::optional<std::string> ElementTextCollector::finish() {
    end_run(true);
    if (has_child_element_)
        return std::nullopt;
    return std::move(text_);
}

Status load_xml_text(pugi::xml_document& doc, std::string_view text, std::string_view name,
                     unsigned options) {
    doc.reset();
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (Status s = parse(text, name, nullptr, &encoding); !s)
        return s;
    return tree_status(doc, doc.load_buffer(text.data(), text.size(), options, encoding), name);
}

Status load_xml_inplace(pugi::xml_document& doc, char* bytes, std::size_t size, std::string_view name) {
    doc.reset();
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (Status s = parse(std::string_view(bytes, size), name, nullptr, &encoding); !s)
        return s;
    return tree_status(doc, doc.load_buffer_inplace(bytes, size, xml_parse_options, encoding), name);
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
    out.reserve(text.size() + text.size() / 16);
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        // Runs of ASCII other than "&" and CR need nothing: they go over whole.
        std::size_t plain = i;
        while (plain < size) {
            const auto b = static_cast<unsigned char>(text[plain]);
            if (b == '&' || b == '\r' || b >= 0x80)
                break;
            ++plain;
        }
        out.append(text, i, plain - i);
        i = plain;
        if (i == size)
            break;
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
        while (len <= 4 && i + len <= size &&
               first_non_utf8(std::string_view(text).substr(i, len)) != std::string_view::npos)
            ++len;
        if (len <= 4 && i + len <= size) {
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
    // The text is UTF-8 whatever encoding a kept declaration names (the tree holds its text
    // decoded), so the declaration must say UTF-8 too or the next reader decodes it wrongly.
    const pugi::xml_node declaration = doc.first_child();
    const pugi::xml_attribute encoding = declaration.attribute("encoding");
    if (declaration.type() == pugi::node_declaration && encoding &&
        !iequals_ascii(encoding.value(), "UTF-8")) {
        pugi::xml_document utf8;
        utf8.reset(doc);
        utf8.first_child().attribute("encoding").set_value("UTF-8");
        return xml_to_string(utf8);
    }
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

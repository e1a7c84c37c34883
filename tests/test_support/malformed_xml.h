#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// The ways a hand-edited document can fail to be well-formed XML, each applied to a valid
// document, for the tables of cases of every document reader.
namespace kt {

struct MalformedCase {
    const char* name;
    std::string text;
    /// A part of the parser's reason that the message must give.
    const char* reason;
};

/// `valid` (one root element, optionally followed by comments) spoilt in each of the ways a
/// conforming parser refuses.
inline std::vector<MalformedCase> malformed_variants(const std::string& valid) {
    const std::size_t name_end = valid.find_first_of(" />", 1);
    const std::size_t close = valid.rfind("</");
    if (valid.empty() || valid[0] != '<' || name_end == std::string::npos || close == std::string::npos)
        throw std::invalid_argument("malformed_variants needs a document with an end tag");
    auto in_root = [&](const std::string& content) {
        return valid.substr(0, close) + content + valid.substr(close);
    };
    const std::string root_name = valid.substr(1, name_end - 1);
    return {
        {"repeated attribute", valid.substr(0, name_end) + " x=\"1\" x=\"2\"" + valid.substr(name_end),
         "duplicate attribute"},
        {"second root element", valid + "<" + root_name + "/>", "junk after document element"},
        {"text after the root", valid + "x", "junk after document element"},
        {"text before the root", "x" + valid, "not well-formed"},
        {"undeclared entity", in_root("&nbsp;"), "undefined entity"},
        {"bare ampersand", in_root("a & b"), "not well-formed"},
        {"double hyphen in a comment", in_root("<!-- a -- b -->"), "not well-formed"},
        {"end of CDATA in text", in_root("a ]]> b"), "not well-formed"},
        {"control character", in_root("\x01"), "not well-formed"},
        {"reference to NUL", in_root("&#0;"), "invalid character number"},
        {"reference to U+0001", in_root("&#1;"), "invalid character number"},
        {"reference to a surrogate", in_root("&#xD800;"), "invalid character number"},
        {"reference beyond U+10FFFF", in_root("&#x110000;"), "invalid character number"},
        {"document type declaration", "<!DOCTYPE " + root_name + ">" + valid, "document type declaration"},
        {"unbound namespace prefix", in_root("<x:y/>"), "unbound prefix"},
    };
}

} // namespace kt

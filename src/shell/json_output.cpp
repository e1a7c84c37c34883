/*
 * Builds the JSON document that each command prints with --json. json_document starts it,
 * json_finding turns each finding into its object, and json_done or json_error completes the
 * document and prints it once.
 */
#include "shell/json_output.h"

#include "shell/product.h"

#include <algorithm>
#include <ostream>

namespace kt {

Json json_document(std::string_view command) {
    Json doc;
    doc["format"] = Json_Format;
    doc["tool"] = "kt40551";
    doc["version"] = SW_Version;
    doc["command"] = command;
    return doc;
}

namespace {

const char* severity_name(Severity s) {
    switch (s) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Difference:
        return "difference";
    case Severity::Failure:
        return "failure";
    }
    // This line is reached only for a value outside the four enumerators, which is then reported
    // as "error".
    return "error";
}

template <typename T>
Json or_null(const std::optional<T>& value) {
    // A present value keeps its own JSON type, so an int row stays a number.
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

Json json_finding(const JsonFinding& f) {
    Json j;
    j["document"] = or_null(f.document);
    j["table"] = or_null(f.table);
    j["row"] = or_null(f.row);
    j["column"] = or_null(f.column);
    j["severity"] = severity_name(f.severity);
    j["message"] = f.message;
    return j;
}

int json_done(Json& document, int exit_code, std::ostream& out) {
    document["exit_code"] = exit_code;
    document["ok"] = exit_code == 0;
    // A command that added no findings still prints an empty "findings" array, so the field is
    // always present.
    if (!document.contains("findings"))
        document["findings"] = Json::array();
    // Texts from a project are not always UTF-8: such bytes are replaced, never a failure.
    out << document.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    return exit_code;
}

int json_error(Json& document, const std::string& message, int exit_code, std::ostream& out) {
    document["error"] = message;
    return json_done(document, exit_code, out);
}

bool take_flag(std::vector<std::string>& args, std::string_view flag) {
    // Every occurrence is removed: {"a", "--json", "b", "--json"} becomes {"a", "b"} and the
    // result is true.
    const auto end = std::remove(args.begin(), args.end(), flag);
    const bool found = end != args.end();
    args.erase(end, args.end());
    return found;
}

} // namespace kt

#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The machine-readable output of the tool's commands (--json): one JSON document per run on
// standard output, in the shape doc/json.md describes and doc/kt40551-output.schema.json fixes.
// Every command's document starts with the same fields; every finding is an object with the
// same six fields, null where they do not apply, and the command's own fields after them.
namespace kt {

/// Objects keep their fields in the order written, so that the output reads as documented.
using Json = nlohmann::ordered_json;

/// The version of the documented shape; raised only when a field changes its meaning or goes.
inline constexpr int Json_Format = 1;

/// The start of a command's document: format, tool, version and command; the command sets
/// "exit_code" (json_done) and adds its own fields.
Json json_document(std::string_view command);

/// What a finding is: an "error" fails the command, a "warning" does not, a "difference" is
/// what diff found and a "failure" is a step against a peer that did not succeed.
enum class Severity { Error, Warning, Difference, Failure };

/// The place and words of one finding; what does not apply stays empty and becomes null.
struct JsonFinding {
    std::optional<std::string> document = std::nullopt; ///< "ParGen.xml", or a section such as "Data map"
    std::optional<std::string> table = std::nullopt;    ///< the table's document element: "MQTT_Publish"
    std::optional<int> row = std::nullopt;              ///< the row, counting from 1
    std::optional<std::string> column = std::nullopt;   ///< the document attribute or parameter element
    Severity severity = Severity::Error;
    std::string message = {};
};

/// The finding as its JSON object.
Json json_finding(const JsonFinding& finding);

/// Sets the exit code and "ok" (exit code 0), prints the document on one line with a line
/// break, and gives the exit code back.
int json_done(Json& document, int exit_code, std::ostream& out);

/// A failure before the command could do its work (a missing folder, a document that cannot be
/// read): the document with "error" holding the message and no findings, printed as json_done.
int json_error(Json& document, const std::string& message, int exit_code, std::ostream& out);

/// Removes `flag` from `args` wherever it stands; true when it was there.
bool take_flag(std::vector<std::string>& args, std::string_view flag);

} // namespace kt

#include "project/project_check.h"

#include "common/files.h"
#include "data_map/data_map.h"
#include "image/image.h"
#include "params/pargen_check.h"
#include "params/pargen_net.h"
#include "project/compile_check.h"
#include "shell/project_layout.h"
#include "tables/table_check.h"

#include <ostream>
#include <system_error>

namespace kt {

namespace {

struct DocumentCheck {
    const char* document;
    DocumentFindings (*check)(const std::filesystem::path& project_dir, const TextTable& texts,
                              Findings which);
};

// A table document's window check, then what the compile needs beyond it.
template <DocumentFindings (*Window)(const std::filesystem::path&, const TextTable&, Findings),
          DocumentFindings (*Compile)(const std::filesystem::path&, const TextTable&, Findings)>
DocumentFindings window_then_compile(const std::filesystem::path& project_dir, const TextTable& texts,
                                     Findings which) {
    DocumentFindings found = Window(project_dir, texts, which);
    if (!found || (which == Findings::First && !found->empty()))
        return found;
    DocumentFindings more = Compile(project_dir, texts, which);
    if (!more)
        return more;
    found->insert(found->end(), more->begin(), more->end());
    return found;
}

// One line per document, in the order in which the compile reads them.
const DocumentCheck Document_Checks[] = {
    {ParGen_File, check_pargen},
    {MQTT_Set_Topic_File, window_then_compile<check_topic_document, topics_compile_check>},
    {ModbusTCPM_SetAccess_File, window_then_compile<check_access_document, access_compile_check>},
};

// The section of a project that passes every document check and still cannot be compiled
// (a certificate file that cannot be read, more rules or text than the gateway holds).
constexpr const char* Compile_Section = "Compile";

// Looks across the project whose findings are warnings: each names what may go wrong in the
// gateway and never stops a compile. One line each, after the documents.
const std::vector<DocumentCheck> Advisory_Checks = {
    {"Certificates", check_certificate_files},
    {"Data map", check_data_map},
};

std::string advisory_text(const DocumentCheckLine& line, const std::string& finding) {
    return std::string(line.document) + ": warning: " + finding;
}

} // namespace

Result<ProjectCheck> check_project(const std::filesystem::path& project_dir, const TextTable& texts,
                                   Findings which) {
    std::error_code ec;
    if (!std::filesystem::is_directory(project_dir, ec))
        return Error{"The project folder \"" + path_text(project_dir) + "\" does not exist."};
    ProjectCheck lines;
    for (const DocumentCheck& c : Document_Checks)
        lines.push_back({c.document, c.check(project_dir, texts, which), CheckKind::Document});
    // The compile itself has the last word: what it would refuse fails the check.
    if (passed(lines)) {
        const Result<Image> image = Compile_Image(project_dir);
        if (!image)
            lines.push_back(
                {Compile_Section, std::vector<std::string>{image.error().message}, CheckKind::Document});
    }
    for (const DocumentCheck& c : Advisory_Checks)
        lines.push_back({c.document, c.check(project_dir, texts, which), CheckKind::Advisory});
    return lines;
}

bool passed(const ProjectCheck& check) {
    return !first_failure(check);
}

std::optional<std::string> first_failure(const ProjectCheck& check) {
    for (const DocumentCheckLine& line : check) {
        if (line.kind == CheckKind::Advisory)
            continue;
        if (!line.verdict)
            return line.verdict.error().message;
        if (!line.verdict->empty())
            return std::string(line.document) + ": " + line.verdict->front();
    }
    return std::nullopt;
}

std::optional<std::string> compile_refusal(const ProjectCheck& check,
                                           const std::filesystem::path& project_dir) {
    if (passed(check))
        return std::nullopt;
    // The check compiled the project once its documents passed; otherwise the compile is tried.
    for (const DocumentCheckLine& line : check)
        if (std::string_view(line.document) == Compile_Section && line.verdict && !line.verdict->empty())
            return line.verdict->front();
    const Result<Image> image = Compile_Image(project_dir);
    if (image)
        return std::nullopt;
    return image.error().message;
}

std::vector<std::string> warnings(const ProjectCheck& check) {
    std::vector<std::string> found;
    for (const DocumentCheckLine& line : check) {
        if (line.kind != CheckKind::Advisory)
            continue;
        if (!line.verdict)
            found.push_back(advisory_text(line, line.verdict.error().message));
        else
            for (const std::string& finding : *line.verdict)
                found.push_back(advisory_text(line, finding));
    }
    return found;
}

void print_check(const ProjectCheck& check, std::ostream& lines, std::ostream& err, const char* prefix,
                 bool with_passes) {
    for (const DocumentCheckLine& line : check) {
        if (line.kind == CheckKind::Advisory) {
            // An advisory check that cannot run is a warning like its findings: it never
            // stops the check.
            if (!line.verdict)
                lines << advisory_text(line, line.verdict.error().message) << "\n";
            else if (!line.verdict->empty())
                for (const std::string& finding : *line.verdict)
                    lines << advisory_text(line, finding) << "\n";
            else if (with_passes)
                lines << line.document << ": ok\n";
        } else if (!line.verdict)
            err << prefix << line.verdict.error().message << "\n";
        else if (!line.verdict->empty())
            for (const std::string& failure : *line.verdict)
                lines << line.document << ": " << failure << "\n";
        else if (with_passes)
            lines << line.document << ": ok\n";
    }
}

} // namespace kt

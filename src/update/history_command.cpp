#include "update/history_command.h"

#include "common/files.h"
#include "common/text.h"
#include "image/image.h"
#include "shell/comon.h"
#include "shell/project_layout.h"
#include "update/update_log.h"

#include <optional>
#include <ostream>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, Handed_File_Count> File_Names = {"firmware", Bank1_File, Bank2_File};

void cell(std::ostream& out, const std::string& text, std::size_t width) {
    out << text;
    if (text.size() < width)
        out << std::string(width - text.size(), ' ');
    out << "  ";
}

// A hash as the list shows it: its first twelve digits, "-" when the file was not handed over.
std::string short_hash(const std::string& h) {
    if (h.empty())
        return "-";
    return h == Missing_File_Hash ? h : h.substr(0, 12);
}

void print_list(std::ostream& out, const std::vector<UpdateRecord>& records) {
    const std::size_t widths[] = {25, 15, 24, 9, 11, 12, 12};
    const char* heads[] = {"Date and time", "Device", "Update", "Read Back", "Updater", "Firmware", "Bank 1"};
    for (std::size_t i = 0; i < std::size(heads); ++i)
        cell(out, heads[i], widths[i]);
    out << "Bank 2\n";
    for (const UpdateRecord& r : records) {
        cell(out, r.time, widths[0]);
        cell(out, r.device, widths[1]);
        cell(out, r.option, widths[2]);
        cell(out, r.read_back ? "on" : "off", widths[3]);
        cell(out, r.updater_started ? "started" : "not started", widths[4]);
        cell(out, short_hash(r.sha256[0]), widths[5]);
        cell(out, short_hash(r.sha256[1]), widths[6]);
        out << short_hash(r.sha256[2]) << "\n";
    }
}

// The same device: equal dotted addresses (so "192.168.002.205" is "192.168.2.205"), or equal
// texts for anything else.
bool same_device(const std::string& a, const std::string& b) {
    std::array<std::string, 4> pa, pb;
    if (Check_IP_Text(trim(a), pa) && Check_IP_Text(trim(b), pb)) {
        for (std::size_t i = 0; i < 4; ++i)
            if (int_or(pa[i], -1) != int_or(pb[i], -1))
                return false;
        return true;
    }
    return trim(a) == trim(b);
}

// Which banks differ from those of the record: "" when none, else "bank2.bin differs" or
// "bank1.bin and bank2.bin differ".
std::string differing(const UpdateRecord& r, const std::array<std::string, 2>& hashes) {
    std::string names;
    int count = 0;
    for (std::size_t b = 0; b < 2; ++b)
        if (!iequals_ascii(r.sha256[b + 1], hashes[b])) {
            names += (names.empty() ? "" : " and ") + std::string(File_Names[b + 1]);
            ++count;
        }
    return count == 0 ? names : names + (count == 1 ? " differs" : " differ");
}

int print_device(std::ostream& out, const fs::path& project, const std::vector<UpdateRecord>& records,
                 const std::string& device) {
    const UpdateRecord* last = nullptr;
    const UpdateRecord* latest_any = nullptr;
    for (const UpdateRecord& r : records) {
        if (!same_device(r.device, device))
            continue;
        latest_any = &r;
        if (r.sent_configuration())
            last = &r;
    }
    if (!last) {
        out << "No configuration of this project has been handed to the updater for " << device << ".\n";
        if (latest_any)
            out << "The last hand-off for it was at " << latest_any->time << " (" << latest_any->option
                << ", " << (latest_any->updater_started ? "the updater started" : "the updater did not start")
                << ").\n";
        return Exit_Failed;
    }
    out << "Last configuration handed to the updater for " << device << ": " << last->time << " ("
        << last->option << ", Read Back " << (last->read_back ? "on" : "off") << ")\n";
    for (std::size_t f = 0; f < Handed_File_Count; ++f)
        if (!last->sha256[f].empty()) {
            out << "  ";
            cell(out, File_Names[f], 9);
            out << last->sha256[f] << "\n";
        }
    if (latest_any != last)
        out << "Later hand-offs for it sent no configuration; the last was at " << latest_any->time << ".\n";

    const fs::path bin = project / Bin_Folder;
    const Result<std::string> file1 = sha256_file(bin / Bank1_File);
    const Result<std::string> file2 = sha256_file(bin / Bank2_File);
    out << "The bank files in " << path_text(bin) << " now: ";
    if (!file1 || !file2)
        out << "missing\n";
    else if (const std::string d = differing(*last, {*file1, *file2}); d.empty())
        out << "the same as handed over\n";
    else
        out << d << " from what was handed over\n";

    const Result<Image> image = Compile_Image(project);
    out << "A compile of the project's documents now: ";
    if (!image) {
        out << "fails: " << image.error().message << "\n";
        return Exit_Failed;
    }
    const std::string d = differing(
        *last, {sha256_hex({reinterpret_cast<const char*>(image->bank1.data()), image->bank1.size()}),
                sha256_hex({reinterpret_cast<const char*>(image->bank2.data()), image->bank2.size()})});
    if (d.empty()) {
        out << "the same as handed over: the device has the project's current configuration\n";
        return Exit_Ok;
    }
    out << d
        << " from what was handed over: the device does not have the project's current "
           "configuration\n";
    return Exit_Failed;
}

} // namespace

int cmd_history(const ToolCall& call) {
    const std::optional<FolderAndOption> args = folder_and_option(call.args, "--device");
    if (!args) {
        call.err << "kt40551 history: expected the project folder and at most one --device ADDRESS\n"
                    "usage: kt40551 history PROJECT_DIR [--device ADDRESS]\n";
        return Exit_Usage;
    }
    const std::string& folder = args->folder;
    const std::optional<std::string>& device = args->value;
    const fs::path project(folder);
    std::error_code ec;
    if (!fs::is_directory(project, ec)) {
        call.err << "kt40551 history: the project folder \"" << folder << "\" does not exist\n";
        return Exit_Failed;
    }
    const Result<std::vector<UpdateRecord>> records = load_update_log(project);
    if (!records) {
        call.err << "kt40551 history: " << records.error().message << "\n";
        return Exit_Failed;
    }
    if (device)
        return print_device(call.out, project, *records, *device);
    if (records->empty()) {
        call.out << "No hand-off to the updater has been recorded for this project.\n";
        return Exit_Ok;
    }
    print_list(call.out, *records);
    return Exit_Ok;
}

} // namespace kt

/*
 * Implements the history command. It loads the project's update log, then either prints every
 * recorded hand-off as a fixed-width table, or, with --device, compares that device's last
 * configuration hand-off against the project as it is now. device_state finds the last record for
 * the device that sent a configuration, then hashes the bank files on disk and a fresh compile of
 * the project against it. print_device renders that DeviceState as text, and device_state_json
 * with device_json render it for --json. With a device, the exit code is Exit_Ok only when the
 * compile matches what was last handed over; a plain listing succeeds whenever the log could be
 * read.
 */
#include "update/history_command.h"

#include "common/files.h"
#include "common/text.h"
#include "image/image.h"
#include "shell/comon.h"
#include "shell/json_output.h"
#include "shell/project_layout.h"
#include "update/update_log.h"

#include <optional>
#include <ostream>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// Labels of the three hashed files, indexed like UpdateRecord::sha256; differing uses entries 1
// and 2 to name the banks.
constexpr std::array<const char*, Handed_File_Count> File_Names = {"firmware", Bank1_File, Bank2_File};

// A text longer than width is not cut, so it pushes the later columns to the right; "on" in width
// 9 gives "on", seven spaces, then the two-space gap.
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
    // Missing_File_Hash is shown as it stands, so an unreadable file is not mistaken for a hash
    // prefix.
    return h == Missing_File_Hash ? h : h.substr(0, 12);
}

void print_list(std::ostream& out, const std::vector<UpdateRecord>& records) {
    // Seven widths for the seven padded heads; "Bank 2" is the last column and is written
    // unpadded, so widths and heads must keep the same length.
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
    // Only when both texts parse as dotted addresses are the parts compared as numbers through
    // int_or; if either does not, the trimmed texts must match exactly.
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

} // namespace

// Records are scanned in file order and later matches overwrite earlier ones, so latest_any ends
// as the device's last record and last as its last record that sent a configuration.
DeviceState device_state(const fs::path& project, const std::vector<UpdateRecord>& records,
                         const std::string& device) {
    DeviceState st;
    for (const UpdateRecord& r : records) {
        if (!same_device(r.device, device))
            continue;
        st.latest_any = r;
        if (r.sent_configuration())
            st.last = r;
    }
    // Without such a record nothing is compared, and current() is false.
    if (!st.last)
        return st;
    const fs::path bin = project / Bin_Folder;
    const Result<std::string> file1 = sha256_file(bin / Bank1_File);
    const Result<std::string> file2 = sha256_file(bin / Bank2_File);
    // files_differ is set only when both bank files could be hashed; otherwise it stays empty and
    // files_present tells the two cases apart.
    st.files_present = file1 && file2;
    if (st.files_present)
        st.files_differ = differing(*st.last, {*file1, *file2});
    // The compile is hashed the same way as the files, so equal banks give equal hex; on failure
    // its message is kept and compile_differ stays empty.
    const Result<Image> image = Compile_Image(project);
    if (!image)
        st.compile_error = image.error().message;
    else
        st.compile_differ = differing(
            *st.last,
            {sha256_hex({reinterpret_cast<const char*>(image->bank1.data()), image->bank1.size()}),
             sha256_hex({reinterpret_cast<const char*>(image->bank2.data()), image->bank2.size()})});
    return st;
}

namespace {

// The line that says whether the device has the project's current configuration, as printed
// and as the finding of --json.
std::string no_configuration_line(const std::string& device) {
    return "No configuration of this project has been handed to the updater for " + device + ".";
}
// Three outcomes: the compile fails, it matches both banks, or it names the banks that differ.
std::string compile_line(const DeviceState& st) {
    const std::string now = "A compile of the project's documents now: ";
    if (st.compile_error)
        return now + "fails: " + *st.compile_error;
    if (st.compile_differ.empty())
        return now + "the same as handed over: the device has the project's current configuration";
    return now + st.compile_differ +
           " from what was handed over: the device does not have the project's current configuration";
}

// Returns Exit_Failed when there is no configuration record or the compile does not match; the
// state of the bank files on disk is reported but never decides the code.
int print_device(std::ostream& out, const fs::path& project, const DeviceState& st,
                 const std::string& device) {
    if (!st.last) {
        out << no_configuration_line(device) << "\n";
        // Mentions the device's latest hand-off even though it sent no configuration, such as a
        // firmware-only one or one whose updater did not start.
        if (const std::optional<UpdateRecord>& any = st.latest_any)
            out << "The last hand-off for it was at " << any->time << " (" << any->option << ", "
                << (any->updater_started ? "the updater started" : "the updater did not start") << ").\n";
        return Exit_Failed;
    }
    const UpdateRecord& last = *st.last;
    out << "Last configuration handed to the updater for " << device << ": " << last.time << " ("
        << last.option << ", Read Back " << (last.read_back ? "on" : "off") << ")\n";
    // An empty hash marks a file that was not part of that hand-off, so it is left out.
    for (std::size_t f = 0; f < Handed_File_Count; ++f)
        if (!last.sha256[f].empty()) {
            out << "  ";
            cell(out, File_Names[f], 9);
            out << last.sha256[f] << "\n";
        }
    // Both come from the same loop, so latest_any is set whenever last is; they differ when a
    // later record for the device sent no configuration.
    if (*st.latest_any != *st.last)
        out << "Later hand-offs for it sent no configuration; the last was at " << st.latest_any->time
            << ".\n";

    out << "The bank files in " << path_text(project / Bin_Folder) << " now: ";
    if (!st.files_present)
        out << "missing\n";
    else if (st.files_differ.empty())
        out << "the same as handed over\n";
    else
        out << st.files_differ << " from what was handed over\n";

    out << compile_line(st) << "\n";
    return st.current() ? Exit_Ok : Exit_Failed;
}

} // namespace

// A file that was not handed over becomes null, which keeps it apart from the text "missing" of an
// unreadable one.
Json update_record_json(const UpdateRecord& r) {
    Json hashes;
    for (std::size_t f = 0; f < Handed_File_Count; ++f)
        hashes[File_Names[f]] = r.sha256[f].empty() ? Json(nullptr) : Json(r.sha256[f]);
    return {{"time", r.time},
            {"device", r.device},
            {"update", r.option},
            {"read_back", r.read_back},
            {"updater_started", r.updater_started},
            {"sent_configuration", r.sent_configuration()},
            {"sha256", hashes}};
}

Json device_state_json(const DeviceState& st, const std::string& device) {
    Json d;
    d["address"] = device;
    d["last_configuration"] = st.last ? update_record_json(*st.last) : Json(nullptr);
    d["last_hand_off"] = st.latest_any ? update_record_json(*st.latest_any) : Json(nullptr);
    // With no configuration record there is nothing to compare, so both comparisons are null.
    d["bank_files"] = !st.last                  ? Json(nullptr)
                      : !st.files_present       ? Json("missing")
                      : st.files_differ.empty() ? Json("same")
                                                : Json("different");
    d["compile"] = !st.last                    ? Json(nullptr)
                   : st.compile_error          ? Json("fails")
                   : st.compile_differ.empty() ? Json("same")
                                               : Json("different");
    d["current"] = st.current();
    return d;
}

namespace {

// The device's state as --json gives it, with a finding when the device may not have the
// project's configuration.
int device_json(Json& doc, const DeviceState& st, const std::string& device) {
    // Replaces any earlier findings; at most one error finding is added.
    doc["device"] = device_state_json(st, device);
    Json& findings = doc["findings"] = Json::array();
    const auto add = [&findings](std::string message) {
        findings.push_back(json_finding({.severity = Severity::Error, .message = std::move(message)}));
    };
    // A device without a configuration record gets the no-configuration line; one that is not
    // current gets the compile line, which also carries a compile failure.
    if (!st.last)
        add(no_configuration_line(device));
    else if (!st.current())
        add(compile_line(st));
    return st.current() ? Exit_Ok : Exit_Failed;
}

} // namespace

// --json is taken out first, so only the folder and an optional --device ADDRESS may remain.
int cmd_history(const ToolCall& call) {
    std::vector<std::string> words = call.args;
    const bool json = take_flag(words, "--json");
    const std::optional<FolderAndOption> args = folder_and_option(words, "--device");
    if (!args) {
        call.err << "kt40551 history: expected the project folder and at most one --device ADDRESS\n"
                    "usage: kt40551 history PROJECT_DIR [--device ADDRESS] [--json]\n";
        return Exit_Usage;
    }
    const std::string& folder = args->folder;
    const std::optional<std::string>& device = args->value;
    const fs::path project(folder);
    Json doc = json_document("history");
    doc["project"] = folder;
    // The message always goes to the error stream; with --json an error document is written to the
    // output as well.
    const auto fail = [&](const std::string& message) {
        call.err << "kt40551 history: " << message << "\n";
        return json ? json_error(doc, message, Exit_Failed, call.out) : Exit_Failed;
    };
    std::error_code ec;
    // The error_code overload does not throw; a folder that cannot be examined is treated as
    // absent.
    if (!fs::is_directory(project, ec))
        return fail("the project folder \"" + folder + "\" does not exist");
    // A missing log gives no records and no error; a malformed one fails with the message naming
    // its record.
    const Result<std::vector<UpdateRecord>> records = load_update_log(project);
    if (!records)
        return fail(records.error().message);
    if (json) {
        doc["records"] = Json::array();
        for (const UpdateRecord& r : *records)
            doc["records"].push_back(update_record_json(r));
        // Stays null unless --device was given, in which case device_json overwrites it.
        doc["device"] = nullptr;
        const int code =
            device ? device_json(doc, device_state(project, *records, *device), *device) : Exit_Ok;
        return json_done(doc, code, call.out);
    }
    // With --device the text path goes to print_device even when the log is empty, which prints
    // the no-configuration line and fails.
    if (device)
        return print_device(call.out, project, device_state(project, *records, *device), *device);
    if (records->empty()) {
        call.out << "No hand-off to the updater has been recorded for this project.\n";
        return Exit_Ok;
    }
    print_list(call.out, *records);
    return Exit_Ok;
}

} // namespace kt

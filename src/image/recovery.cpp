/*
 * Recovers a project from an image's two bank files and writes it out. decode_bank_folder reads
 * both banks under a size cap and decodes them. recovered_files turns the decoded image into
 * document texts and certificate files. write_recovered_project writes these as one set into a new
 * or empty folder, compiles the result and compares it byte for byte with the banks, removing what
 * it made when they differ. is_bank_folder tells bank folders from project folders, and
 * not_kept_lines and recovered_summary give text for the user.
 */
#include "image/recovery.h"

#include "common/files.h"
#include "image/image.h"
#include "image/image_types.h"
#include "shell/project_layout.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// Far beyond the largest image (bank 2 holds at most 512 KiB), so that a wrong file is refused
// unread and a slightly wrong size is told by the decoder with what was expected.
constexpr std::size_t Max_Bank_Bytes = 2 * Bank2_Capacity;

// The order here is the order in which not_kept_lines reports; is_bank_folder refuses a folder
// holding any of these.
constexpr const char* Documents[] = {ParGen_File, MQTT_Set_Topic_File, ModbusTCPM_SetAccess_File};

// The error_code overloads keep an unreadable path from throwing; it counts as absent.
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// A folder is free for a recovered project when it holds nothing, or nothing but an empty
// "bin" folder; otherwise what it holds first.
std::optional<std::string> occupied_by(const fs::path& folder) {
    std::error_code ec;
    // A listing error ends the loop and is reported as what occupies the folder. A "bin" folder
    // with anything inside is returned as "bin".
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        std::error_code inner;
        if (entry.filename() == Bin_Folder && fs::is_directory(entry, inner) && fs::is_empty(entry, inner))
            continue;
        return path_text(entry.filename());
    }
    if (ec)
        return "something that cannot be listed (" + ec.message() + ")";
    return std::nullopt;
}

// Called only when a and b differ. The offset is the first differing index, or the shorter size
// when one is a prefix of the other; a difference at byte 300 gives "0x012C".
std::string first_difference(const char* name, const std::vector<std::uint8_t>& a,
                             const std::vector<std::uint8_t>& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    char offset[32];
    std::snprintf(offset, sizeof offset, "0x%04zX", static_cast<std::size_t>(ia - a.begin()));
    return std::string(name) + " from offset " + offset;
}

} // namespace

// Both bank files must be regular files, and any document present, as a file or a folder, makes it
// a project folder.
bool is_bank_folder(const fs::path& folder) {
    if (!is_file(folder / Bank1_File) || !is_file(folder / Bank2_File))
        return false;
    return std::none_of(std::begin(Documents), std::end(Documents),
                        [&folder](const char* document) { return present(folder / document); });
}

// The first failure is returned, so bank2 is not read when bank1 fails.
Result<Banks> read_banks(const fs::path& folder) {
    Result<std::string> bank1 = read_file(folder / Bank1_File, Max_Bank_Bytes);
    if (!bank1)
        return bank1.error();
    Result<std::string> bank2 = read_file(folder / Bank2_File, Max_Bank_Bytes);
    if (!bank2)
        return bank2.error();
    return Banks{{bank1->begin(), bank1->end()}, {bank2->begin(), bank2->end()}};
}

// banks is assigned only after both reads succeed, so the caller holds them for the later
// comparison even when decoding fails.
Result<DecodedImage> decode_bank_folder(const fs::path& folder, Banks& banks) {
    Result<Banks> read = read_banks(folder);
    if (!read)
        return read.error();
    banks = std::move(*read);
    Result<DecodedImage> decoded = Decode_Image(banks.bank1, banks.bank2);
    if (!decoded)
        return Error{"The image in " + path_text(folder) +
                     " cannot be read back: " + decoded.error().message};
    return decoded;
}

// ParGen.xml is left out without parameters, but the topic and access documents are always
// produced, possibly with empty tables.
std::vector<std::pair<fs::path, std::string>> recovered_files(const DecodedImage& decoded) {
    std::vector<std::pair<fs::path, std::string>> files;
    if (decoded.parameters)
        files.emplace_back(ParGen_File, document_text(*decoded.parameters));
    files.emplace_back(MQTT_Set_Topic_File,
                       topic_document_text(decoded.publish, decoded.subscribe, decoded.allow_cr_lf));
    files.emplace_back(ModbusTCPM_SetAccess_File, access_document_text(decoded.read, decoded.write));
    for (const RecoveredCertificate& c : decoded.certificates) {
        // The compile drops one byte-order mark from a certificate file, so a text that starts
        // with that character needs a second one in front.
        const bool starts_with_mark = c.text.starts_with("\xEF\xBB\xBF");
        files.emplace_back(fs::path(Certificates_Folder) / c.file,
                           (starts_with_mark ? std::string("\xEF\xBB\xBF") : std::string()) + c.text);
    }
    return files;
}

// All refusals come before anything is created, so a refused call changes nothing on disk.
Status write_recovered_project(const DecodedImage& decoded, const Banks& banks, const fs::path& project_dir) {
    std::error_code ec;
    const bool existed = fs::exists(project_dir, ec);
    if (existed && !fs::is_directory(project_dir, ec))
        return Error{"\"" + path_text(project_dir) +
                     "\" is a file; the project is recovered into a new folder."};
    if (existed)
        if (const std::optional<std::string> entry = occupied_by(project_dir))
            return Error{"The folder \"" + path_text(project_dir) + "\" is not empty (it holds \"" + *entry +
                         "\"); a project is recovered only into a new or empty folder."};

    // What this call makes, so that a failure takes exactly that away again.
    std::vector<fs::path> made;
    // Records only folders this call creates, by walking up to the first existing ancestor, so
    // undo never removes a folder that was already there. Creating a/b/c when only a exists
    // records a/b, then a/b/c.
    const auto make_folder = [&made](const fs::path& folder) -> Status {
        std::error_code e;
        if (fs::is_directory(folder, e))
            return Status::success();
        fs::path missing = folder;
        std::vector<fs::path> chain;
        while (!missing.empty() && !fs::exists(missing, e)) {
            chain.push_back(missing);
            missing = missing.parent_path();
        }
        if (!fs::create_directories(folder, e) && e)
            return Error{"Cannot create the folder \"" + path_text(folder) + "\": " + e.message()};
        made.insert(made.end(), chain.rbegin(), chain.rend());
        return Status::success();
    };
    // Files go first, then folders newest first; removing a folder that is not empty fails, and
    // that error is ignored.
    const auto undo = [&made](const std::vector<fs::path>& files) {
        std::error_code e;
        for (const fs::path& file : files)
            fs::remove(file, e);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            fs::remove(*it, e); // only while empty
    };

    const std::vector<std::pair<fs::path, std::string>> contents = recovered_files(decoded);
    // No files exist yet, so undo only removes the folders made so far.
    for (const fs::path& folder : {project_dir, project_dir / Bin_Folder})
        if (Status s = make_folder(folder); !s) {
            undo({});
            return s;
        }
    if (!decoded.certificates.empty())
        if (Status s = make_folder(project_dir / Certificates_Folder); !s) {
            undo({});
            return s;
        }
    std::vector<FileContent> set;
    std::vector<fs::path> written;
    for (const auto& [relative, bytes] : contents) {
        set.push_back(FileContent{project_dir / relative, bytes});
        written.push_back(project_dir / relative);
    }
    // The set is written whole or not at all, so on failure only the made folders need undoing.
    if (Status s = write_files_atomic(set); !s) {
        undo({});
        return s;
    }

    // The recovered documents must compile to the image they came from.
    const Result<Image> again = Compile_Image(project_dir);
    std::string difference;
    if (!again)
        difference = "it does not compile: " + again.error().message;
    else if (again->bank1 != banks.bank1)
        difference = "it compiles to another " + first_difference(Bank1_File, again->bank1, banks.bank1);
    else if (again->bank2 != banks.bank2)
        difference = "it compiles to another " + first_difference(Bank2_File, again->bank2, banks.bank2);
    if (!difference.empty()) {
        // Removes the written files and the folders this call made; a "bin" folder that already
        // existed stays.
        undo(written);
        return Error{"The project read from the image does not give the image back (" + difference +
                     "); this is a fault of the decoder, so nothing was kept."};
    }
    return Status::success();
}

// The outer loop orders lines by document, keeping the items' own order within each document.
// Items naming any other document produce no line, and an item with no rows gets no parentheses.
std::string not_kept_lines(const std::vector<NotKept>& items) {
    std::string out;
    for (const char* document : Documents)
        for (const NotKept& item : items)
            if (std::string_view(item.document) == document)
                out += std::string(document) + ": " + item.what +
                       (item.rows.empty() ? "" : " (" + item.rows + ")") + "\n";
    return out;
}

// The mode text comes from the position of Working_Mode's value: 0 gives mode 0, any other value
// mode 1. Without parameters mode 0 is reported.
std::string recovered_summary(const DecodedImage& d) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text;
    if (d.parameters)
        text = d.parameters->values[static_cast<std::size_t>(pargen_element_position("Working_Mode"))]
                           .position == 0
                   ? "working mode 0 (synchronous)"
                   : "working mode 1 (asynchronous)";
    else
        text = "no parameter document, working mode 0 (synchronous)";
    return text + ", " + count(d.publish.size(), "publish topic", "publish topics") + ", " +
           count(d.subscribe.size(), "subscribe topic", "subscribe topics") + ", " +
           count(d.read.size(), "read rule", "read rules") + ", " +
           count(d.write.size(), "write rule", "write rules") + ", " +
           count(d.certificates.size(), "certificate file", "certificate files");
}

} // namespace kt

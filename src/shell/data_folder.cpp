/*
 * Decides where the settings and projects live and fills a new data folder. folder_facts reads the
 * environment, whether the program folder can be written and whether the installed layout is
 * present. choose_folders turns those facts into ProgramFolders, and copy_shipped_files then fills
 * the data folder from the shipped folder that this choice names.
 */
#include "shell/data_folder.h"

#include "common/files.h"
#include "shell/build_info.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kt {

namespace fs = std::filesystem;

namespace {

// An environment value that names a folder: only an absolute path counts, as the XDG base
// directory rules say for XDG_DATA_HOME.
bool names_folder(const std::string& value) {
    return !value.empty() && fs::path(value).is_absolute();
}

// An unset variable gives the empty string, which names_folder rejects in the same way as an empty
// value.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string home_of_this_user() {
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    // The user database is asked only when HOME is unset or empty. If the lookup fails, finds no
    // entry or needs more than this buffer, the home stays empty, and choose_folders then relies
    // on XDG_DATA_HOME alone.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    return home;
}

} // namespace

Result<ProgramFolders> choose_folders(const FolderFacts& facts) {
    // A program that is not installed and may write beside itself uses one folder for both program
    // and data, and shipped stays empty.
    if (facts.installed_files.empty() && facts.program_folder_writable)
        return ProgramFolders{facts.program_folder, facts.program_folder, {}};
    fs::path data_home;
    if (names_folder(facts.xdg_data_home))
        data_home = facts.xdg_data_home;
    else if (names_folder(facts.home))
        data_home = fs::path(facts.home) / ".local" / "share";
    else
        return Error{"There is no folder for the settings and the projects: the program folder \"" +
                     path_text(facts.program_folder) +
                     "\" is not to be written, and neither XDG_DATA_HOME nor HOME names a folder."};
    // A copy that may not write beside itself still brings its own LANGUAGE and MASTER files.
    const fs::path shipped = facts.installed_files.empty() ? facts.program_folder : facts.installed_files;
    // Example: with XDG_DATA_HOME unset and HOME set to "/home/u", the data folder becomes
    // /home/u/.local/share/kt40551.
    return ProgramFolders{facts.program_folder, (data_home / User_Folder_Name).lexically_normal(), shipped};
}

FolderFacts folder_facts(const fs::path& program_folder) {
    FolderFacts facts;
    facts.program_folder = program_folder;
    facts.program_folder_writable = access(program_folder.c_str(), W_OK) == 0;
    const fs::path installed = (program_folder / KT_SHIPPED_FILES_FROM_PROGRAM).lexically_normal();
    std::error_code ec;
    if (fs::is_directory(installed, ec))
        facts.installed_files = installed;
    facts.xdg_data_home = environment("XDG_DATA_HOME");
    facts.home = home_of_this_user();
    return facts;
}

Status copy_shipped_files(const fs::path& shipped, const fs::path& data) {
    std::string failures;
    for (const char* folder : Shipped_Folders) {
        const fs::path from = shipped / folder;
        const fs::path to = data / folder;
        std::error_code ec;
        // A shipped folder that cannot be opened, such as one that does not exist, ends this loop
        // at once and adds no failure. The error code also ends the walk at the first entry that
        // cannot be reached.
        for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            // Only regular files are copied; their folders are made through create_directories on
            // each file's parent.
            if (!it->is_regular_file(type_ec))
                continue;
            const fs::path target = to / it->path().lexically_relative(from);
            // Anything already at the target, even a dangling link, is the user's and stays.
            if (fs::symlink_status(target, type_ec).type() != fs::file_type::not_found)
                continue;
            fs::create_directories(target.parent_path(), type_ec);
            Result<std::string> bytes = read_file(it->path(), Shipped_File_Max_Bytes);
            if (!bytes) {
                failures += "\n" + bytes.error().message;
                continue;
            }
            // Each file is written whole or not at all. A failure is collected and the walk goes
            // on, so one bad file does not stop the others.
            if (const Status written = write_file_atomic(target, *bytes); !written)
                failures += "\n" + written.error().message;
        }
    }
    if (failures.empty())
        return Status::success();
    return Error{"These files that come with the program could not be copied into \"" + path_text(data) +
                 "\":" + failures};
}

} // namespace kt

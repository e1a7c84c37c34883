#pragma once

#include "common/result.h"

#include <filesystem>
#include <string>

// Where the configurator keeps its settings and its folders LANGUAGE, MASTER and PROJECTS:
// beside the program when it may write there, otherwise in the user's data folder, which starts
// with copies of the files that come with the program. The start-up (app/, main window) asks it.
namespace kt {

/// The name of the user's data folder inside $XDG_DATA_HOME.
inline constexpr const char* User_Folder_Name = "kt40551";
/// The sub-folders whose files a new data folder gets copies of.
inline constexpr const char* Shipped_Folders[] = {"LANGUAGE", "MASTER"};
/// Far beyond any language or firmware file; a larger shipped file is not copied.
inline constexpr std::size_t Shipped_File_Max_Bytes = std::size_t{256} << 20;

/// What the start-up knows about the program's surroundings.
struct FolderFacts {
    std::filesystem::path program_folder;
    bool program_folder_writable = true;
    /// The files an installed package ships beside the program (share/kt40551); empty when the
    /// program runs from a build or a copied folder.
    std::filesystem::path installed_files;
    std::string xdg_data_home; ///< $XDG_DATA_HOME; empty when unset
    std::string home;          ///< the user's home folder; empty when unknown
};

/// The folders one run of the configurator uses.
struct ProgramFolders {
    std::filesystem::path program; ///< the folder of the program file
    std::filesystem::path data;    ///< settings, LANGUAGE, MASTER and PROJECTS
    /// The folder whose LANGUAGE and MASTER files the data folder gets copies of; empty when the
    /// data folder is the program folder itself.
    std::filesystem::path shipped;

    bool operator==(const ProgramFolders&) const = default;
};

/// Chooses the folders. A program that is not installed and may write beside itself (a build,
/// a copied folder) keeps everything there, as it always did. Otherwise the data folder is
/// $XDG_DATA_HOME/kt40551, or ~/.local/share/kt40551 when XDG_DATA_HOME is unset, empty or not
/// an absolute path; an installed program never writes beside itself, even where it could (as
/// root). Fails when neither variable names an absolute folder.
Result<ProgramFolders> choose_folders(const FolderFacts& facts);

/// The facts of this process: the environment, whether `program_folder` can be written, and
/// whether the installed layout lies around it. The user database gives the home folder when
/// HOME is unset.
FolderFacts folder_facts(const std::filesystem::path& program_folder);

/// Copies into `data`/LANGUAGE and `data`/MASTER every file of `shipped`/LANGUAGE and
/// `shipped`/MASTER that `data` does not hold yet, each whole or not at all. A file that is
/// already there is never replaced, so the user's own changes stay; a file the program ships
/// later arrives at the next start. Names every file that could not be copied.
Status copy_shipped_files(const std::filesystem::path& shipped, const std::filesystem::path& data);

} // namespace kt

#pragma once

#include "common/result.h"
#include "shell/app_state.h"
#include "shell/data_folder.h"

#include <filesystem>
#include <string>
#include <string_view>

// The settings document "Veltrano.xml" in the program's data folder (beside the program unless
// it is installed): the last project, the last device address, the language and four flags.
// Nothing else of the program is kept across runs.
namespace kt {

inline constexpr const char* Settings_File_Name = "Veltrano.xml";
/// Far beyond a valid settings document (a few hundred bytes); a larger file is not read.
inline constexpr std::size_t Settings_Max_Bytes = std::size_t{1} << 20;

/// Reads the settings from the text of a settings document. Each value is read on its own; a
/// missing element keeps its default, and a text that is not well-formed XML gives the
/// defaults of a missing file. A flag is on only when its text is exactly "1".
Settings parse_settings(std::string_view xml_text);

/// Reads `data_folder`/Veltrano.xml; a missing or unreadable file gives the defaults.
Settings read_settings(const std::filesystem::path& data_folder);

/// The document as the program writes it: root "Conf_Settings", the seven values in their
/// fixed order, flags as "1" or "0", no XML declaration.
std::string settings_to_xml(const Settings& settings);

/// Writes `data_folder`/Veltrano.xml whole or not at all.
Status write_settings(const std::filesystem::path& data_folder, const Settings& settings);

/// The settings part of the shared values, and back.
Settings settings_of(const AppState& state);
void apply_settings(AppState& state, const Settings& settings);

/// Start-up steps of the shared values without a window: sets the folders, creates MASTER,
/// PROJECTS and LANGUAGE in the data folder when missing (a failure shows up later, where a file
/// is needed), copies the files that come with the program into a data folder of its own (see
/// copy_shipped_files; the result names the files that could not be copied), and reads the
/// settings. A data folder that is not the program folder is created for its user alone.
Status prepare_start(AppState& state, const ProgramFolders& folders);

/// prepare_start of a program that keeps its files beside itself.
void prepare_start(AppState& state, const std::filesystem::path& program_folder);

/// The update check runs only when the internet connection and the check are both allowed.
inline bool update_check_enabled(const AppState& state) {
    return state.En_Internet && state.En_Update;
}

/// First version check after the timer is enabled, then the interval of every later check.
inline constexpr int Update_First_Interval_Ms = 60000;
inline constexpr int Update_Interval_Ms = 7200000;

// The maker's web addresses, built on the server address of AppState::Maker_Server.

/// The maker's home page, opened from the web address labels.
std::string home_page_url(std::string_view server);
/// The download page of this hardware, the target of the "new version" links.
std::string download_page_url(std::string_view server);
/// The version request: answers the newest version of this software.
std::string version_check_url(std::string_view server);

} // namespace kt

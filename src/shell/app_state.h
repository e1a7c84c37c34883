#pragma once

#include "shell/project_layout.h"

#include <filesystem>
#include <string>

// The values that every window of the program shares: folders, the active project, the
// settings and the paths of the project documents. The main window owns the one instance.
namespace kt {

/// The seven values of the settings document "Veltrano.xml". A default-constructed value is
/// what a first start (no settings file) uses.
struct Settings {
    std::string Proj_Name; ///< name of the active project; empty = none
    std::string IP_Device = "192.168.2.205";
    std::string Cur_Language = "English";
    bool En_Internet = false;
    bool En_Update = false;
    bool En_Jump_Field = false;
    bool En_DblClick_AutoSize = false;

    bool operator==(const Settings&) const = default;
};

/// The shared values: the settings and what the running program derives beside them.
struct AppState : Settings {
    std::filesystem::path Path_Exe; ///< program folder
    /// Folder of the settings document and of MASTER, PROJECTS and LANGUAGE: the program folder,
    /// or the user's data folder where the program may not write beside itself (data_folder.h).
    std::filesystem::path Path_Data;
    std::filesystem::path Path_Master;   ///< Path_Data / "MASTER"
    std::filesystem::path Path_Projects; ///< Path_Data / "PROJECTS"
    std::filesystem::path Path_Language; ///< Path_Data / "LANGUAGE"

    std::filesystem::path Path_Conf; ///< folder of the active project; empty = no active project

    /// The maker's web server (home page, download page, version check). A placeholder under
    /// the reserved ".example" domain until the maker's real address is known.
    std::string Maker_Server = "https://www.tarvex.example/";

    /// The update window's choices, kept for the run only: what to update (0 firmware and
    /// configuration, 1 firmware, 2 configuration) and whether the updater reads the data back.
    int Update_Option = 0;
    bool Update_Read_Back = true;

    std::filesystem::path File_ParGen;
    std::filesystem::path File_MQTT_Set_Topic;
    std::filesystem::path File_ModbusTCPM_SetAccess;

    /// Sets the folders from the program folder and the folder of the program's files.
    void set_folders(const std::filesystem::path& program_folder, const std::filesystem::path& data_folder) {
        Path_Exe = program_folder;
        Path_Data = data_folder;
        Path_Master = data_folder / "MASTER";
        Path_Projects = data_folder / "PROJECTS";
        Path_Language = data_folder / "LANGUAGE";
    }
    /// Sets the folders of a program that keeps its files beside itself.
    void set_program_folder(const std::filesystem::path& program_folder) {
        set_folders(program_folder, program_folder);
    }

    /// Rebuilds the project document paths from Path_Conf.
    void Set_Files() {
        if (Path_Conf.empty()) {
            File_ParGen.clear();
            File_MQTT_Set_Topic.clear();
            File_ModbusTCPM_SetAccess.clear();
            return;
        }
        File_ParGen = Path_Conf / ParGen_File;
        File_MQTT_Set_Topic = Path_Conf / MQTT_Set_Topic_File;
        File_ModbusTCPM_SetAccess = Path_Conf / ModbusTCPM_SetAccess_File;
    }

    bool has_project() const { return !Path_Conf.empty(); }
};

} // namespace kt

/*
 * Reads and writes the settings document with pugixml, driven by two tables that bind each element
 * to a Settings member through a pointer to member, so parsing and writing agree on names and
 * order. Text values sit one per group element, while all flags share one group. prepare_start
 * ties this to start-up: it sets the folders, creates them, copies shipped files, then reads the
 * settings into the state.
 */
#include "shell/settings.h"

#include "common/files.h"
#include "common/xml.h"
#include "shell/product.h"

#include <pugixml.hpp>
#include <sys/stat.h>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// One value of the settings document: its group element, its element and where it lives.
struct TextValue {
    const char* group;
    const char* name;
    // Member pointers let one loop read or write every value through s.*value.
    std::string Settings::*value;
};
struct FlagValue {
    const char* name;
    bool Settings::*value;
};

constexpr TextValue text_values[] = {
    {"lastproj", "projectname", &Settings::Proj_Name},
    {"lastipadd", "ipaddress", &Settings::IP_Device},
    {"lastlang", "language", &Settings::Cur_Language},
};
constexpr const char* flag_group = "lastinternet";
constexpr FlagValue flag_values[] = {
    {"enable_internet", &Settings::En_Internet},
    {"enable_update", &Settings::En_Update},
    {"enable_jump_field_tables", &Settings::En_Jump_Field},
    {"Double_Click_Auto_Size", &Settings::En_DblClick_AutoSize},
};

// Creates `folder` and its missing parents with access for the owner only.
void create_private_folders(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::exists(folder, ec))
        return;
    // Parents are created first, so each folder this call adds gets mode 0700; the recursion stops
    // at the first folder that exists or at an empty parent, and existing folders keep their mode.
    create_private_folders(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

std::string with_slash(std::string_view server) {
    std::string s(server);
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

} // namespace

Settings parse_settings(std::string_view xml_text) {
    Settings s;
    pugi::xml_document doc;
    if (!load_xml_text(doc, xml_text, Settings_File_Name))
        return s;
    const pugi::xml_node root = root_element(doc);
    for (const TextValue& v : text_values)
        if (std::optional<std::string> text = child_text(root.child(v.group), v.name))
            s.*v.value = *text;
    const pugi::xml_node flags = root.child(flag_group);
    for (const FlagValue& v : flag_values)
        s.*v.value = child_text(flags, v.name) == "1";
    return s;
}

Settings read_settings(const fs::path& data_folder) {
    Result<std::string> bytes = read_file(data_folder / Settings_File_Name, Settings_Max_Bytes);
    // A missing, unreadable or too large file falls back to a default-constructed Settings.
    if (!bytes)
        return {};
    return parse_settings(*bytes);
}

std::string settings_to_xml(const Settings& settings) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    for (const TextValue& v : text_values)
        root.append_child(v.group).append_child(v.name).text().set((settings.*v.value).c_str());
    pugi::xml_node flags = root.append_child(flag_group);
    for (const FlagValue& v : flag_values)
        flags.append_child(v.name).text().set(settings.*v.value ? "1" : "0");
    return xml_to_string(doc);
}

Status write_settings(const fs::path& data_folder, const Settings& settings) {
    return write_file_atomic(data_folder / Settings_File_Name, settings_to_xml(settings));
}

Settings settings_of(const AppState& state) {
    // Copies only the Settings base part of the state.
    return state;
}

void apply_settings(AppState& state, const Settings& settings) {
    static_cast<Settings&>(state) = settings;
}

Status prepare_start(AppState& state, const ProgramFolders& folders) {
    state.set_folders(folders.program, folders.data);
    // The user's own folder may come to hold broker passwords and private keys: the folders
    // this start creates for it are the user's alone.
    if (folders.data != folders.program)
        create_private_folders(folders.data);
    // The data folder and its missing parents were made private above, before create_directories
    // could create them with the default mode.
    for (const fs::path* folder : {&state.Path_Master, &state.Path_Projects, &state.Path_Language}) {
        std::error_code ec;
        fs::create_directories(*folder, ec);
    }
    const Status copied =
        folders.shipped.empty() ? Status::success() : copy_shipped_files(folders.shipped, folders.data);
    state.Proj_Name.clear();
    apply_settings(state, read_settings(folders.data));
    // The copy result is returned only after the settings are read, so a failed copy does not keep
    // the stored settings from loading.
    return copied;
}

void prepare_start(AppState& state, const fs::path& program_folder) {
    (void)prepare_start(state, ProgramFolders{program_folder, program_folder, {}});
}

std::string home_page_url(std::string_view server) {
    return with_slash(server) + "HOME/default.asp?frompg=" + SW_Code;
}

std::string download_page_url(std::string_view server) {
    return with_slash(server) + "Home/download/download.asp#" + SW_HW_Code;
}

std::string version_check_url(std::string_view server) {
    return with_slash(server) + "home/download/GetversionSW.asp?nomesw=" + SW_Code;
}

} // namespace kt

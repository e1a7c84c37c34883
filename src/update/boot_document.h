#pragma once

#include "common/result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The parameter document "Ethernet_Update.xml" through which the external updater learns what to
// transfer to the gateway, and where that updater lives.
namespace kt {

inline constexpr const char* Boot_Document_File = "Ethernet_Update.xml";

/// What the update window offers to transfer, in the order of its list.
enum class Update_Option : int {
    Firmware_And_Configuration = 0,
    Firmware = 1,
    Configuration = 2,
};
inline constexpr int Update_Option_Count = 3;

/// The list index of an option; an index outside the list counts as the first entry.
Update_Option update_option_of(int index);

/// The gateway's protection data: the device address where it lies and the three values the
/// updater protects it with. Fixed values of the gateway, written as "0x" and five (address) or
/// three (values) hexadecimal digits.
struct Protection_Table {
    std::uint32_t address;
    std::array<std::uint16_t, 3> values;
};
inline constexpr Protection_Table Device_Protection{0x07C00, {0x3A5, 0x5C3, 0xC35}};

/// Everything the document is made of.
struct Boot_Parameters {
    std::string ip_address; ///< the device address as typed
    Update_Option option = Update_Option::Firmware_And_Configuration;
    bool read_back = true;
    std::filesystem::path master_folder;  ///< holds the firmware file "Sim40551.sim"
    std::filesystem::path project_folder; ///< holds "bin/bank1.bin" and "bin/bank2.bin"
};

/// The document text: root "Ethernet_Update", the updater's settings and one "Operation" per
/// transfer (firmware, bank 1, bank 2, as the option asks), no XML declaration, no indentation.
/// File names use this platform's separators.
std::string Compile_XML_Parameter_New_Boot(const Boot_Parameters& parameters);

/// Writes the document to `folder`/Ethernet_Update.xml whole or not at all: the folder the
/// updater is started in (the program's data folder).
Status write_boot_document(const std::filesystem::path& folder, const Boot_Parameters& parameters);

/// The firmware file the updater transfers: "Sim40551.sim" in the master folder.
std::filesystem::path firmware_file(const std::filesystem::path& master_folder);

/// The files the updater transfers for these parameters, in the order of its operations: the
/// firmware, bank 1, bank 2, as the option asks.
std::vector<std::filesystem::path> handed_files(const Boot_Parameters& parameters);

/// True when `file` is a regular file that this program can open for reading: one the updater
/// can transfer.
bool readable_file(const std::filesystem::path& file);

/// The external updater in a folder: "Ethernet_Update" (".exe" on Windows).
std::filesystem::path updater_program(const std::filesystem::path& folder);

/// The updater to start: the one beside the program when it is there, otherwise the one in the
/// data folder, which is also where an absent updater is to be placed.
std::filesystem::path find_updater(const std::filesystem::path& program_folder,
                                   const std::filesystem::path& data_folder);

} // namespace kt

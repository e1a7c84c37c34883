/*
 * Builds the XML parameter document for the external updater from Boot_Parameters. The document
 * holds the fixed updater settings and the device protection values, then one Operation for each
 * transfer the option selects. handed_files uses the same two option tests and the same order, so
 * its list matches the document's operations one for one. The document text is built in full
 * before write_boot_document passes it to write_file_atomic. find_updater picks the updater beside
 * the program if it is there, otherwise the one in the data folder.
 */
#include "update/boot_document.h"

#include "common/files.h"
#include "common/xml.h"
#include "shell/project_layout.h"

#include <cstdio>
#include <fstream>
#include <pugixml.hpp>
#include <system_error>
#include <utility>
#include <vector>

namespace kt {

namespace fs = std::filesystem;

namespace {

// What sets the three kinds of transfer apart; every other child of an operation is the same
// for all of them.
struct Transfer {
    const char* start_address; // written exactly: the firmware's has four digits, the others five
    const char* bank_type;
    const char* write_css;
};
// The firmware is the only transfer with bank type 1 and Write CSS set; the two bank transfers
// differ only in start address.
constexpr Transfer Firmware_Transfer{"0x8000", "1", "1"};
constexpr Transfer Bank1_Transfer{"0x07000", "2", "0"};
constexpr Transfer Bank2_Transfer{"0x80000", "2", "0"};

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    // Zero-pads to at least `digits` uppercase hex digits, so hex(0x07C00, 5) gives "0x07C00" and
    // hex(0x3A5, 3) gives "0x3A5". Wider values are not cut: hex(0x1234, 3) gives "0x1234".
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

void add_text(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    // An empty text leaves the element with no text node, as with Ope_Protection_Enabled and
    // Ope_IP_Address.
    if (!text.empty())
        element.text().set(text.c_str());
}

void add_operation(pugi::xml_node operations, const Transfer& transfer, const fs::path& file, bool read_back,
                   bool go_to_app_after) {
    pugi::xml_node operation = operations.append_child("Operation");
    // The children are written in array order; only the file, start address, bank type, read back,
    // Write CSS and GoToApp_After values vary.
    const std::pair<const char*, std::string> children[] = {
        {"Ope_Protection_Enabled", ""},
        {"Ope_GoToBoot_Before", "0"},
        {"Ope_GoToApp_Before", "0"},
        {"Ope_IP_Address", ""},
        {"Ope_Port", "2008"},
        {"Ope_Port_Sec", "2007"},
        {"Ope_Erase_Memory", "0"},
        {"Ope_FileName", path_text(file)},
        {"Ope_Start_Address", transfer.start_address},
        {"Ope_Memory_Type", "0"},
        {"Ope_Bank_Type", transfer.bank_type},
        {"Ope_Read_Back", read_back ? "1" : "0"},
        {"Ope_Write_CSS", transfer.write_css},
        {"Ope_Address_CSS", "0x07A00"},
        {"Ope_Command_CSS", "0x02"},
        {"Ope_Write_Internal_Data", "0"},
        {"Ope_WID_Address", "0x07810"},
        {"Ope_WID_Command", "0x02"},
        {"Ope_WID_Data", "0x00, 0x00, 0x00, 0x01"},
        {"Ope_GoToApp_After", go_to_app_after ? "1" : "0"},
    };
    for (const auto& [name, text] : children)
        add_text(operation, name, text);
}

// Firmware_And_Configuration passes both tests; each of the other two options passes exactly one.
bool hands_firmware(Update_Option option) {
    return option != Update_Option::Configuration;
}

bool hands_configuration(Update_Option option) {
    return option != Update_Option::Firmware;
}

} // namespace

// Any index outside 0..2, such as -1 or 3, gives Firmware_And_Configuration.
Update_Option update_option_of(int index) {
    return index >= 0 && index < Update_Option_Count ? static_cast<Update_Option>(index)
                                                     : Update_Option::Firmware_And_Configuration;
}

std::string Compile_XML_Parameter_New_Boot(const Boot_Parameters& p) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    add_text(root, "Version", "1000");
    add_text(root, "Title", "Tarvex - KT40551 Ethernet Update");
    add_text(root, "IP_Address_Dev", p.ip_address);
    add_text(root, "Application_Port", "10000");
    add_text(root, "Boot_Port", "2008");
    add_text(root, "Boot_Port_Sec", "2007");
    add_text(root, "Address_Protection", hex(Device_Protection.address, 5));
    pugi::xml_node protections = root.append_child("Protections");
    for (std::uint16_t value : Device_Protection.values)
        add_text(protections, "Protection", hex(value, 3));

    pugi::xml_node operations = root.append_child("Operations");
    // Only the last operation has GoToApp_After set: the firmware when it goes alone, otherwise
    // bank 2.
    if (hands_firmware(p.option))
        add_operation(operations, Firmware_Transfer, firmware_file(p.master_folder), p.read_back,
                      p.option == Update_Option::Firmware);
    if (hands_configuration(p.option)) {
        const fs::path bin = p.project_folder / Bin_Folder;
        add_operation(operations, Bank1_Transfer, bin / Bank1_File, p.read_back, false);
        add_operation(operations, Bank2_Transfer, bin / Bank2_File, p.read_back, true);
    }
    return xml_to_string(doc);
}

std::vector<fs::path> handed_files(const Boot_Parameters& p) {
    std::vector<fs::path> files;
    if (hands_firmware(p.option))
        files.push_back(firmware_file(p.master_folder));
    if (hands_configuration(p.option)) {
        const fs::path bin = p.project_folder / Bin_Folder;
        files.push_back(bin / Bank1_File);
        files.push_back(bin / Bank2_File);
    }
    return files;
}

bool readable_file(const fs::path& file) {
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing. Opening a temporary stream also
    // catches a file that exists but cannot be opened for reading.
    return fs::is_regular_file(file, ec) && std::ifstream(file, std::ios::binary).is_open();
}

Status write_boot_document(const fs::path& folder, const Boot_Parameters& parameters) {
    return write_file_atomic(folder / Boot_Document_File, Compile_XML_Parameter_New_Boot(parameters));
}

fs::path firmware_file(const fs::path& master_folder) {
    return master_folder / "Sim40551.sim";
}

fs::path updater_program(const fs::path& folder) {
#ifdef _WIN32
    return folder / "Ethernet_Update.exe";
#else
    return folder / "Ethernet_Update";
#endif
}

fs::path find_updater(const fs::path& program_folder, const fs::path& data_folder) {
    const fs::path beside_program = updater_program(program_folder);
    std::error_code ec;
    // A failed check counts as absent; the data-folder path is then returned whether or not the
    // updater exists there.
    if (fs::is_regular_file(beside_program, ec))
        return beside_program;
    return updater_program(data_folder);
}

} // namespace kt

#pragma once

#include "common/files.h"
#include "common/xml.h"
#include "image/image.h"
#include "image/le_bytes.h"
#include "test_support/temp_dir.h"
#include <algorithm>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Small projects for the image tests: documents built from a few values, compiled in a
// fresh folder, and readers of the numbers in the resulting banks.
namespace kt::test {

using Attrs = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<Attrs>;

/// The row with the given attributes replaced, or added where the row lacks them.
inline Attrs with(Attrs row, const Attrs& more) {
    for (const auto& [name, value] : more) {
        auto it = std::find_if(row.begin(), row.end(), [&](const auto& a) { return a.first == name; });
        if (it != row.end())
            it->second = value;
        else
            row.emplace_back(name, value);
    }
    return row;
}

/// The row without the named attribute.
inline Attrs without(Attrs row, const std::string& name) {
    std::erase_if(row, [&](const auto& a) { return a.first == name; });
    return row;
}

/// "ParGen.xml" holding the given elements (in this order) under "Par_Gen".
inline std::string pargen_doc(const Attrs& elements) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    for (const auto& [name, value] : elements)
        root.append_child(name.c_str()).text().set(value.c_str());
    doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.203");
    return xml_to_string(doc);
}

inline void add_rows(pugi::xml_node table, const Rows& rows) {
    for (const Attrs& row : rows) {
        pugi::xml_node r = table.append_child("row");
        for (const auto& [name, value] : row)
            r.append_attribute(name.c_str()) = value.c_str();
    }
}

/// "MQTT_Set_Topic.xml" with the given publish and subscribe rows.
inline std::string topics_doc(const Rows& publish, const Rows& subscribe, const char* allow_cr_lf = "N") {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("MQTT_Set_Topic");
    add_rows(root.append_child("MQTT_Publish"), publish);
    add_rows(root.append_child("MQTT_Subscribe"), subscribe);
    root.append_child("MQTT_Options").append_child("Option_Allow_CR_LF").text().set(allow_cr_lf);
    return xml_to_string(doc);
}

/// "ModbusTCPM_SetAccess.xml" with the given read and write rows; the editor writes the read
/// rows first.
inline std::string access_doc(const Rows& read, const Rows& write, bool write_rows_first = false) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("PROFINET_Master_to_Modbus_TCP_Master");
    add_rows(root.append_child(write_rows_first ? "Modbus_Write" : "Modbus_Read"),
             write_rows_first ? write : read);
    add_rows(root.append_child(write_rows_first ? "Modbus_Read" : "Modbus_Write"),
             write_rows_first ? read : write);
    return xml_to_string(doc);
}

/// The documents of one project; a document left empty is not written.
struct Project {
    std::optional<std::string> pargen = std::nullopt;
    std::optional<std::string> topics = std::nullopt;
    std::optional<std::string> access = std::nullopt;
    std::vector<std::pair<std::string, std::string>> certificates = {}; ///< file name, bytes
};

/// A project folder (with its bin folder) in a temporary directory.
class ProjectDir {
public:
    explicit ProjectDir(const Project& p = {}) {
        std::filesystem::create_directories(dir() / "bin");
        write(p);
    }
    void write(const Project& p) {
        if (p.pargen)
            put("ParGen.xml", *p.pargen);
        if (p.topics)
            put("MQTT_Set_Topic.xml", *p.topics);
        if (p.access)
            put("ModbusTCPM_SetAccess.xml", *p.access);
        for (const auto& [name, bytes] : p.certificates) {
            std::filesystem::create_directories(dir() / "Certificates");
            put(std::filesystem::path("Certificates") / name, bytes);
        }
    }
    // A plain write: the whole-or-nothing writer's flush to the disk would make the tests that
    // write hundreds of projects slow.
    void put(const std::filesystem::path& relative, const std::string& bytes) {
        std::ofstream out(dir() / relative, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            throw std::runtime_error("cannot write test document");
    }
    const std::filesystem::path& dir() const { return tmp_.path(); }
    std::filesystem::path bank(int n) const { return dir() / "bin" / ("bank" + std::to_string(n) + ".bin"); }

private:
    TempDir tmp_;
};

/// A project folder of the given documents, compiled into its bin folder.
struct CompiledProject {
    ProjectDir dir;
    explicit CompiledProject(const Project& p) : dir(p) {
        Result<Image> image = Compile_Image(dir.dir());
        if (!image || !Write_Banks(*image, dir.dir()))
            throw std::runtime_error("cannot compile the test project");
    }
    std::string project() const { return dir.dir().string(); }
    /// The bin folder, which holds the image.
    std::filesystem::path bin() const { return dir.dir() / "bin"; }
    std::string banks() const { return bin().string(); }
};

/// Compiles a project made of the given documents.
inline Result<Image> compile(const Project& p) {
    ProjectDir dir(p);
    return Compile_Image(dir.dir());
}

/// Offset of the MQTT block in bank 2, and its device address.
inline constexpr std::size_t Block = 0x8000;
inline constexpr std::uint32_t MQTT_Base = 0x88000;

inline std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return le::get_u32(b, at);
}
inline std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return le::get_u16(b, at);
}
inline std::string cstring(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::string s;
    while (at < b.size() && b[at] != 0)
        s += static_cast<char>(b[at++]);
    return s;
}
inline std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int x : list)
        v.push_back(static_cast<std::uint8_t>(x));
    return v;
}
inline std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return {b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

} // namespace kt::test

namespace kt::test {

/// Reads the MQTT block of a bank 2 by block offsets and device addresses.
struct BlockView {
    const std::vector<std::uint8_t>& bank2;

    std::uint32_t u32_at(std::size_t offset) const { return u32(bank2, Block + offset); }
    std::size_t size() const { return bank2.size() - Block; }
    /// The zero-terminated text at a device address.
    std::string text(std::uint32_t address) const { return cstring(bank2, Block + (address - MQTT_Base)); }
    /// Block offset of the address stored at `offset`.
    std::uint32_t offset_of(std::size_t offset) const { return u32_at(offset) - MQTT_Base; }
    std::size_t publish(std::size_t i) const { return offset_of(117) + 49 * i; }
    std::size_t subscribe(std::size_t i) const { return offset_of(109) + 27 * i; }
};

} // namespace kt::test

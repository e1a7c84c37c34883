#include "common/text.h"
#include "image/readers.h"

#include <string>

namespace kt {

namespace {

struct RowReader {
    const char* table;
    pugi::xml_node row;
    std::size_t number;

    Error error(const std::string& why) const {
        return Error{std::string(ModbusTCPM_SetAccess_File) + ", \"" + table + "\" row " +
                     std::to_string(number) + ": " + why};
    }

    Error missing(const char* name) const {
        return error(std::string("the required attribute \"") + name + "\" is missing.");
    }

    Result<std::string> required(const char* name) const {
        const pugi::xml_attribute a = row.attribute(name);
        if (!a)
            return missing(name);
        return std::string(a.value());
    }

    Result<std::int32_t> required_integer(const char* name) const {
        const pugi::xml_attribute a = row.attribute(name);
        if (!a)
            return missing(name);
        const std::optional<std::int32_t> v = parse_int32(a.value());
        if (!v)
            return error(std::string("the attribute \"") + name + "\" is \"" + a.value() +
                         "\", which is not an integer.");
        return *v;
    }

    std::int32_t integer(const char* name, std::int32_t fallback) const {
        const pugi::xml_attribute a = row.attribute(name);
        return a ? int_or(a.value(), fallback) : fallback;
    }

    bool yes(const char* name) const { return iequals_ascii(row.attribute(name).value(), "Y"); }

    // A row without "Enable" is used; otherwise only "Y" (trimmed, any case) enables it.
    bool enabled() const {
        const pugi::xml_attribute a = row.attribute("Enable");
        return !a || iequals_ascii(trim(a.value()), "Y");
    }

    // "a.b.c.d" as one number, first part in the most significant byte.
    Result<std::uint32_t> slave_address() const {
        Result<std::string> text = required("IP_Address");
        if (!text)
            return text.error();
        std::string_view rest = *text;
        std::uint32_t value = 0;
        for (int part = 0; part < 4; ++part) {
            std::string_view piece = rest;
            if (part < 3) {
                const std::size_t dot = rest.find('.');
                if (dot == std::string_view::npos)
                    return bad_address(*text);
                piece = rest.substr(0, dot);
                rest = rest.substr(dot + 1);
            }
            const std::optional<std::int32_t> v = parse_int32(trim(piece));
            if (!v)
                return bad_address(*text);
            value = (value << 8) | (static_cast<std::uint32_t>(*v) & 0xFF);
        }
        return value;
    }

    Error bad_address(const std::string& text) const {
        return error("the attribute \"IP_Address\" is \"" + text +
                     "\", which is not an address of four integers separated by dots.");
    }
};

template <class T>
T low(std::int32_t v) {
    return static_cast<T>(static_cast<std::uint32_t>(v));
}

// Function codes of the Modbus standard; a write of one point uses the single-point code.
std::uint8_t read_function(std::string_view type_upper) {
    static constexpr std::pair<std::string_view, std::uint8_t> codes[] = {
        {"COIL STATUS", 1}, {"INPUT STATUS", 2}, {"HOLDING REGISTER", 3}, {"INPUT REGISTER", 4}};
    for (const auto& [name, code] : codes)
        if (type_upper == name)
            return code;
    return 0;
}

std::uint8_t write_function(std::string_view type_upper, std::int32_t points) {
    if (type_upper == "COIL STATUS")
        return points == 1 ? 5 : 15;
    if (type_upper == "HOLDING REGISTER")
        return points == 1 ? 6 : 16;
    return 0;
}

// Coils and inputs pack eight points per byte; registers take two bytes each.
std::uint8_t data_bytes(std::uint8_t function, std::uint16_t points) {
    switch (function) {
    case 1:
    case 2:
    case 5:
    case 15:
        return static_cast<std::uint8_t>((points + 7u) / 8u);
    default:
        return static_cast<std::uint8_t>((points & 0xFFu) * 2u);
    }
}

// Reads the attributes both row kinds share, in the order of the document's columns.
Status read_common(const RowReader& r, TModbusTCPM_Access& e) {
    Result<std::uint32_t> ip = r.slave_address();
    if (!ip)
        return ip.error();
    e.IP_Address = *ip;
    e.Port = low<std::uint16_t>(r.integer("Port", 502));
    Result<std::int32_t> slave = r.required_integer("Slave_ID");
    if (!slave)
        return slave.error();
    e.Slave_ID = low<std::uint8_t>(*slave);
    return Status::success();
}

Status read_row(const RowReader& r, TModbusTCPM_Access& e) {
    if (Status s = read_common(r, e); !s)
        return s;
    Result<std::string> type = r.required("Type");
    if (!type)
        return type.error();
    e.Function = read_function(upper_ascii(*type));
    Result<std::int32_t> points = r.required_integer("NPoint");
    if (!points)
        return points.error();
    e.NPoint = low<std::uint16_t>(*points);
    e.NByte = data_bytes(e.Function, e.NPoint);
    Result<std::int32_t> address = r.required_integer("Address");
    if (!address)
        return address.error();
    e.Address = low<std::uint16_t>(*address);
    Result<std::int32_t> poll = r.required_integer("PollTime");
    if (!poll)
        return poll.error();
    e.PollTime = low<std::uint32_t>(*poll);
    Result<std::int32_t> max_error = r.required_integer("MaxError");
    if (!max_error)
        return max_error.error();
    e.MaxError = low<std::uint32_t>(*max_error);
    e.Position = low<std::uint16_t>(r.integer("Position", 0));
    e.Bit = low<std::uint16_t>(r.integer("Bit", 0));
    // A read row's "Swap" counts only as exactly "Y"; "SwapWord" follows the usual test.
    e.Flags = 0;
    if (std::string_view(r.row.attribute("Swap").value()) == "Y")
        e.Flags |= 0x04;
    if (r.yes("SwapWord"))
        e.Flags |= 0x08;
    e.Index_Topic = low<std::uint16_t>(r.integer("Index_Topic", 0));
    return Status::success();
}

Status write_row(const RowReader& r, TModbusTCPM_Access& e) {
    if (Status s = read_common(r, e); !s)
        return s;
    Result<std::int32_t> points = r.required_integer("NPoint");
    if (!points)
        return points.error();
    e.NPoint = low<std::uint16_t>(*points);
    Result<std::string> type = r.required("Type");
    if (!type)
        return type.error();
    e.Function = write_function(upper_ascii(*type), *points);
    e.NByte = data_bytes(e.Function, e.NPoint);
    Result<std::int32_t> address = r.required_integer("Address");
    if (!address)
        return address.error();
    e.Address = low<std::uint16_t>(*address);
    e.PollTime = low<std::uint32_t>(r.integer("PollTime", 0));
    e.MaxError = low<std::uint32_t>(r.integer("MaxError", 0));
    e.Flags = 0;
    if (r.yes("OnChange"))
        e.Flags |= 0x01;
    if (r.yes("OnCMD"))
        e.Flags |= 0x10;
    Result<std::int32_t> position = r.required_integer("Position");
    if (!position)
        return position.error();
    e.Position = low<std::uint16_t>(*position);
    Result<std::int32_t> bit = r.required_integer("Bit");
    if (!bit)
        return bit.error();
    e.Bit = low<std::uint16_t>(*bit);
    if (r.yes("Swap"))
        e.Flags |= 0x04;
    if (r.yes("SwapWord"))
        e.Flags |= 0x08;
    e.Index_Topic = 0;
    return Status::success();
}

Status read_table(pugi::xml_node root, const char* name,
                  Status (*read)(const RowReader&, TModbusTCPM_Access&), ImageState& image) {
    const pugi::xml_node table = root.child(name);
    if (!table)
        return Error{std::string(ModbusTCPM_SetAccess_File) + ": the element \"" + name +
                     "\" is missing under the root element \"" + root.name() +
                     "\"; save the access table again in the Modbus access editor."};
    std::size_t number = 0;
    for (pugi::xml_node row = table.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        const RowReader r{name, row, ++number};
        if (!r.enabled())
            continue;
        if (image.Access_Count >= Access_Entry_Count)
            return r.error("this enabled rule would be access entry " +
                           std::to_string(Access_Entry_Count + 1) + ", but the gateway holds at most " +
                           std::to_string(Access_Entry_Count) +
                           " read and write rules; disable or delete rules.");
        TModbusTCPM_Access& entry = image.ModbusTCPM_Access[image.Access_Count];
        entry = TModbusTCPM_Access{};
        if (Status s = read(r, entry); !s)
            return s;
        ++image.Access_Count;
    }
    return Status::success();
}

} // namespace

Status Read_ModbusTCPM_SetAccess(pugi::xml_node root, std::uint8_t mode, ImageState& image) {
    image.Access_Count = 0;
    if (Status s = read_table(root, "Modbus_Read", read_row, image); !s)
        return s;
    // The synchronous mode has no write rules; its document may even lack the element.
    if (mode != 0)
        return read_table(root, "Modbus_Write", write_row, image);
    return Status::success();
}

} // namespace kt

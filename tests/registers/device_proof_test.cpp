// The proof against a device: a libmodbus server on loopback holds a value of every data type
// in every byte order the list can state; the device is added from its register list, the
// project compiled and read with `kt40551 try modbus`, and each topic's bytes of its rule's
// registers, read as the topic's data type, must give the value the list states.
#include "common/files.h"
#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "tables/table_documents.h"
#include "test_support/loopback_modbus_server.h"
#include "test_support/tool_run.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace kt::test {
namespace {

struct ProofCase {
    const char* kind;  ///< register type as the list names it
    int address;       ///< protocol address
    const char* type;  ///< data type as the list names it
    const char* order; ///< byte order as the list names it; "" for the default
    const char* value; ///< what the topic must carry
};

// Every data type and every byte order; neighbours share rules as the assistant joins them.
const ProofCase Cases[] = {
    {"coil", 3, "bool", "", "1"},
    {"discrete input", 5, "bool", "", "1"},
    {"holding", 0, "bool", "", "1"},
    {"holding", 1, "int16", "ABCD", "-1234"},
    {"holding", 2, "int16", "DCBA", "-2"},
    {"holding", 3, "uint16", "", "51234"},
    {"holding", 10, "int32", "ABCD", "-123456789"},
    {"holding", 12, "uint32", "BADC", "3000000000"},
    {"holding", 20, "int32", "CDAB", "-2"},
    {"holding", 22, "uint16", "CDAB", "4660"}, // moved by its rule's Swap Word
    {"holding", 24, "float32", "CDAB", "-1500.5"},
    {"holding", 30, "uint32", "DCBA", "305419896"},
    {"holding", 32, "float32", "DCBA", "0.1"},
    {"holding", 40, "float32", "BADC", "1013.25"},
    {"input", 0, "float32", "ABCD", "3.25"},
    {"holding", 50, "int64", "ABCD", "-9000000000"},
    {"holding", 60, "uint64", "CDABGHEF", "18000000000000000000"},
    {"holding", 70, "float64", "BADC", "2.718281828459045"},
    {"holding", 80, "float64", "DCBAHGFE", "-0.001"},
    {"holding", 90, "string(3)", "", "PM3-EX"},
    {"holding", 100, "string(2)", "BADC", "ab12"},
};

// The value's bytes, most significant first (a string's characters in order).
std::vector<std::uint8_t> value_bytes(const ProofCase& c) {
    const std::string type = c.type;
    const auto big_endian = [](std::uint64_t v, int n) {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(n));
        for (int i = n - 1; i >= 0; --i, v >>= 8)
            b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        return b;
    };
    if (type == "bool" || type == "int16" || type == "uint16")
        return big_endian(static_cast<std::uint64_t>(std::stoll(c.value)), 2);
    if (type == "int32" || type == "uint32")
        return big_endian(static_cast<std::uint64_t>(std::stoll(c.value)), 4);
    if (type == "int64")
        return big_endian(static_cast<std::uint64_t>(std::stoll(c.value)), 8);
    if (type == "uint64")
        return big_endian(std::stoull(c.value), 8);
    if (type == "float32")
        return big_endian(std::bit_cast<std::uint32_t>(std::stof(c.value)), 4);
    if (type == "float64")
        return big_endian(std::bit_cast<std::uint64_t>(std::stod(c.value)), 8);
    return {c.value, c.value + std::strlen(c.value)};
}

// The registers the device holds for a value in its byte order: for 4 and 8 bytes letter i of
// the order names the value's byte that comes i-th on the wire; a register's two bytes (a 16-bit
// value, a string's characters) come exchanged in BADC and DCBA.
std::vector<std::uint16_t> device_registers(const ProofCase& c) {
    const std::vector<std::uint8_t> v = value_bytes(c);
    std::string order = *c.order ? c.order : "ABCD";
    if (v.size() == 8 && order.size() == 4)
        order = order == "ABCD" ? "ABCDEFGH" : "BADCFEHG";
    std::vector<std::uint8_t> wire;
    const bool numeric = std::string(c.type).rfind("string", 0) != 0;
    if (numeric && v.size() >= 4) {
        for (std::size_t i = 0; i < v.size(); ++i)
            wire.push_back(v[static_cast<std::size_t>(order[i] - 'A')]);
    } else {
        const std::size_t first = order == "BADC" || order == "DCBA" ? 1 : 0;
        for (std::size_t i = 0; i < v.size(); i += 2) {
            wire.push_back(v[i + first]);
            wire.push_back(v[i + 1 - first]);
        }
    }
    std::vector<std::uint16_t> regs;
    for (std::size_t i = 0; i + 1 < wire.size(); i += 2)
        regs.push_back(static_cast<std::uint16_t>(wire[i] << 8 | wire[i + 1]));
    return regs;
}

// What a topic of `data_type` carries from `bytes`, as text: numbers high byte first.
std::string topic_value(const std::string& data_type, const std::vector<std::uint8_t>& bytes) {
    std::uint64_t u = 0;
    for (const std::uint8_t b : bytes)
        u = u << 8 | b;
    const int bits = static_cast<int>(8 * bytes.size());
    if (data_type == "Int")
        return std::to_string(u);
    if (data_type == "SInt") {
        const std::int64_t s = bits == 64 ? static_cast<std::int64_t>(u)
                                          : static_cast<std::int64_t>(u << (64 - bits)) >> (64 - bits);
        return std::to_string(s);
    }
    if (data_type == "Float") {
        char text[64];
        if (bits == 32)
            std::snprintf(text, sizeof text, "%.9g",
                          static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(u))));
        else
            std::snprintf(text, sizeof text, "%.17g", std::bit_cast<double>(u));
        return text;
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string expected_text(const ProofCase& c) {
    char text[64];
    if (std::string(c.type) == "float32") {
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(std::stof(c.value)));
        return text;
    }
    if (std::string(c.type) == "float64") {
        std::snprintf(text, sizeof text, "%.17g", std::stod(c.value));
        return text;
    }
    return c.value;
}

std::string pargen_mode1() {
    ParGenValues values = new_document_values();
    values["NTP_Poll_Time"].text = "60";
    values["Ethernet_EN_GAT"].checked = true;
    values["Working_Mode"].position = 1;
    return document_text(values);
}

TEST(DeviceProof, EveryDataTypeAndByteOrderComesBackAsTheListStatesIt) {
    LoopbackModbusServer device(128, [](modbus_mapping_t& map) {
        // What lies in the gaps the rules bridge must not reach any topic.
        for (int a = 0; a < 128; ++a)
            map.tab_registers[a] = 0xDEAD;
        for (const ProofCase& c : Cases) {
            const std::string kind = c.kind;
            if (kind == "coil")
                map.tab_bits[c.address] = 1;
            else if (kind == "discrete input")
                map.tab_input_bits[c.address] = 1;
            else {
                std::uint16_t* table = kind == "input" ? map.tab_input_registers : map.tab_registers;
                const std::vector<std::uint16_t> regs = device_registers(c);
                for (std::size_t i = 0; i < regs.size(); ++i)
                    table[c.address + static_cast<int>(i)] = regs[i];
            }
        }
    });
    ProjectDir project(Project{pargen_mode1()});
    std::string list = "Name,Address,Register type,Data type,Byte order\n";
    for (std::size_t i = 0; i < std::size(Cases); ++i)
        list += "v" + std::to_string(i) + "," + std::to_string(Cases[i].address) + "," + Cases[i].kind + "," +
                Cases[i].type + "," + Cases[i].order + "\n";
    project.put("device.csv", list);
    const std::string dir = project.dir().string();

    const ToolRun added =
        run_kt40551({"add-device", dir, "--registers", (project.dir() / "device.csv").string(), "--ip",
                     "127.0.0.1", "--port", std::to_string(device.port())});
    ASSERT_EQ(added.code, 0) << added.err;
    ASSERT_EQ(run_kt40551({"check", "--all", dir}).code, 0);
    const ToolRun compiled = run_kt40551({"compile", dir});
    ASSERT_EQ(compiled.code, 0) << compiled.out << compiled.err;
    const ToolRun tried = run_kt40551({"try", "modbus", dir, "--json"});
    ASSERT_EQ(tried.code, 0) << tried.out << tried.err;
    const nlohmann::json reads = nlohmann::json::parse(tried.out)["rules"];

    const Result<TopicDocument> topics = load_topic_document(project.dir() / "MQTT_Set_Topic.xml");
    const Result<AccessDocument> access = load_access_document(project.dir() / "ModbusTCPM_SetAccess.xml");
    ASSERT_TRUE(topics && access);
    ASSERT_EQ(topics->publish.size(), std::size(Cases));
    ASSERT_LT(access->read.size(), std::size(Cases)); // neighbours share rules
    // The bytes of the input array each read rule fills, as the gateway takes its registers.
    std::map<int, std::uint8_t> input;
    for (const nlohmann::json& r : reads) {
        ASSERT_TRUE(r["ok"].get<bool>()) << r["text"];
        const Row& rule = access->read[static_cast<std::size_t>(r["row"].get<int>() - 1)];
        const int position = std::stoi(rule[ReadCol::Position]);
        const std::vector<int> values = r["values"].get<std::vector<int>>();
        const bool bits = rule[ReadCol::Type] == "Coil Status" || rule[ReadCol::Type] == "Input Status";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (bits) {
                input[position + static_cast<int>(i) / 8] |= static_cast<std::uint8_t>(values[i] << (i % 8));
                continue;
            }
            input[position + 2 * static_cast<int>(i)] = static_cast<std::uint8_t>(values[i] >> 8);
            input[position + 2 * static_cast<int>(i) + 1] = static_cast<std::uint8_t>(values[i]);
        }
    }
    for (std::size_t i = 0; i < std::size(Cases); ++i) {
        const ProofCase& c = Cases[i];
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.address) + " " + c.type + " " + c.order);
        const Row& topic = topics->publish[i];
        const int position = std::stoi(topic[PubCol::Position]);
        const int dimension = std::stoi(topic[PubCol::Dimension]);
        std::vector<std::uint8_t> bytes;
        for (int b = position; b < position + dimension; ++b) {
            ASSERT_TRUE(input.count(b)) << "byte " << b << " is filled by no rule";
            bytes.push_back(input[b]);
        }
        EXPECT_EQ(topic_value(topic[PubCol::DataType], bytes), expected_text(c));
    }
    EXPECT_EQ(device.other_requests(), 0); // the test read never writes
}

} // namespace
} // namespace kt::test

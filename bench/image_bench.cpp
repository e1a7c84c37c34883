// The compile of the largest project the editors allow, measured against the time the
// conforming parser (expat) needs just to read and parse its three documents. Goal: the whole
// compile takes at most 1.5 times that. pugixml's parse of the same documents is measured too.
// Beside it, the reading of that project's image back into documents: goal under 20 ms and at
// most twice the compile.
#include "common/files.h"
#include "common/xml.h"
#include "image/image.h"
#include "image/image_decode.h"
#include "image/recovery.h"
#include "test_support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

namespace fs = std::filesystem;

// Builds a PEM-shaped text just under 8 KB whose body is the fill character repeated. The 28-byte
// header is followed by 65-byte lines (64 characters and a newline) until the size reaches 8128.
// That takes 125 lines (28 + 125 × 65 = 8153), and the 26-byte footer brings the total to 8179
// bytes.
std::string certificate(char fill) {
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    while (pem.size() < 8192 - 64)
        pem += std::string(64, fill) + "\n";
    return pem + "-----END CERTIFICATE-----\n";
}

std::string n(std::size_t i) {
    return std::to_string(i);
}

// 1024 publish and 1024 subscribe rows with templates, 512 read and 512 write rules and
// three 8 KB certificates, in the asynchronous mode that reads every column.
struct MaximalProject {
    // Folder the constructor writes the three documents and certificates into; the benchmarks
    // reach it through project().
    kt::TempDir dir;

    MaximalProject() {
        pugi::xml_document par;
        pugi::xml_node root = par.append_child("Par_Gen");
        auto el = [&root](const char* name, const std::string& value) {
            root.append_child(name).text().set(value.c_str());
        };
        el("Working_Mode", "1");
        el("MQTT_Server_URL", "broker.example.test");
        el("MQTT_Client_ID", "gateway-1");
        el("MQTT_Username", "user");
        el("MQTT_Password", "password");
        el("TLS_Enable", "1");
        // These three names match the files the constructor writes into the Certificates folder,
        // each made by certificate() with its own fill character.
        el("TLS_Server_Auth_Certificate", "server.pem");
        el("TLS_Client_CA_Certificate", "ca.pem");
        el("TLS_Client_Auth_Certificate", "client.pem");
        el("NTP_Server_URL", "ntp.example.test");
        el("Eth_Conn_Enable_DNS", "1");
        el("GSM_GPRS_APN", "internet");

        pugi::xml_document topics;
        pugi::xml_node t = topics.append_child("MQTT_Set_Topic");
        pugi::xml_node pub = t.append_child("MQTT_Publish");
        pugi::xml_node sub = t.append_child("MQTT_Subscribe");
        // Rows are numbered from 0 here. Publish row i gets position i and a template carrying its
        // id. Subscribe row i reads at I 8i and I 8i + 8, so row 2 uses @I16.8@ and @I24.8@.
        for (std::size_t i = 0; i < 1024; ++i) {
            pugi::xml_node r = pub.append_child("row");
            // pugixml copies the value text into the document, so the temporary strings of the
            // list may go once the statement ends.
            for (const auto& [a, v] :
                 {std::pair<const char*, std::string>{"Topic", "plant/line" + n(i % 16) + "/value" + n(i)},
                  {"Retained", "N"},
                  {"QoS", "1"},
                  {"DataType", "Int"},
                  {"Dimension", "2"},
                  {"Position", n(i)},
                  {"IPAddress", ""},
                  {"FormatHex", "N"},
                  {"InputTemplate", ""},
                  {"Template", "{\"id\":" + n(i) + ",\"value\":$VALUE$,\"time\":\"$TIME$\"}"},
                  {"OnChange", "Y"},
                  {"OnCMD", "N"},
                  {"OnTimer", "Y"},
                  {"Time", "1000"},
                  {"Mnemonic", "publish value " + n(i)}})
                r.append_attribute(a) = v.c_str();
            // Each pass appends one subscribe row after its publish row, so both lists end with
            // 1024 rows.
            pugi::xml_node s = sub.append_child("row");
            for (const auto& [a, v] :
                 {std::pair<const char*, std::string>{"Topic", "plant/cmd/value" + n(i)},
                  {"Retained", ""},
                  {"QoS", "1"},
                  {"DataType", "Int"},
                  {"Dimension", "2"},
                  {"Position", n(i)},
                  {"IPAddress", ""},
                  {"Port", ""},
                  {"EthType", ""},
                  {"InputTemplate", ""},
                  {"FormatHex", "N"},
                  {"Template", "{\"a\":@I" + n(8 * i) + ".8@,\r\n\"b\":@I" + n(8 * i + 8) + ".8@}"},
                  {"Mnemonic", "subscribe value " + n(i)}})
                s.append_attribute(a) = v.c_str();
        }
        t.append_child("MQTT_Options").append_child("Option_Allow_CR_LF").text().set("N");

        pugi::xml_document access;
        pugi::xml_node m = access.append_child("PROFINET_Master_to_Modbus_TCP_Master");
        pugi::xml_node rd = m.append_child("Modbus_Read");
        pugi::xml_node wr = m.append_child("Modbus_Write");
        // Read row i polls 192.168.0.(1 + i % 200) at address 10i into position 2i. Write row i
        // goes to 192.168.1.(1 + i % 200) at address i and position i. So i = 3 gives read address
        // 30 and position 6, and write address 3 and position 3. Slave IDs cycle through 1..247 in
        // both.
        for (std::size_t i = 0; i < 512; ++i) {
            pugi::xml_node r = rd.append_child("row");
            for (const auto& [a, v] : {std::pair<const char*, std::string>{"Enable", "Y"},
                                       {"IP_Address", "192.168.0." + n(1 + i % 200)},
                                       {"Port", "502"},
                                       {"Slave_ID", n(1 + i % 247)},
                                       {"Type", "Holding Register"},
                                       {"Address", n(i * 10)},
                                       {"NPoint", "2"},
                                       {"PollTime", "1000"},
                                       {"MaxError", "3"},
                                       {"Position", n(i * 2)},
                                       {"Bit", "0"},
                                       {"Swap", "N"},
                                       {"SwapWord", "N"},
                                       {"Index_Topic", "-1"},
                                       {"Mnemonic", "read " + n(i)}})
                r.append_attribute(a) = v.c_str();
            pugi::xml_node w = wr.append_child("row");
            for (const auto& [a, v] : {std::pair<const char*, std::string>{"Enable", "Y"},
                                       {"IP_Address", "192.168.1." + n(1 + i % 200)},
                                       {"Port", "502"},
                                       {"Slave_ID", n(1 + i % 247)},
                                       {"Type", "Coil Status"},
                                       {"Address", n(i)},
                                       {"NPoint", "8"},
                                       {"PollTime", "0"},
                                       {"OnChange", "Y"},
                                       {"OnCMD", "N"},
                                       {"MaxError", "0"},
                                       {"Position", n(i)},
                                       {"Bit", "0"},
                                       {"Swap", "N"},
                                       {"SwapWord", "N"},
                                       {"Mnemonic", "write " + n(i)}})
                w.append_attribute(a) = v.c_str();
        }

        // Made before any file is written, since the certificates go into Certificates;
        // create_directories leaves a folder that already exists as it is.
        fs::create_directories(dir.path() / "Certificates");
        fs::create_directories(dir.path() / "bin");
        // ok turns false at the first failing save, and && then skips every later save and
        // certificate write. Any failure throws, so the constructor never completes on a partial
        // folder.
        bool ok = kt::save_xml_file(par, dir.path() / "ParGen.xml").ok() &&
                  kt::save_xml_file(topics, dir.path() / "MQTT_Set_Topic.xml").ok() &&
                  kt::save_xml_file(access, dir.path() / "ModbusTCPM_SetAccess.xml").ok();
        for (const auto& [name, fill] :
             {std::pair<const char*, char>{"server.pem", 'S'}, {"ca.pem", 'C'}, {"client.pem", 'K'}})
            ok = ok && kt::write_file_atomic(dir.path() / "Certificates" / name, certificate(fill)).ok();
        if (!ok)
            throw std::runtime_error("cannot write the benchmark project");
    }
};

// The project is written on the first call only. Each benchmark calls this before its timing loop,
// so the build time stays outside every measurement.
MaximalProject& project() {
    static MaximalProject p;
    return p;
}

// What pugixml needs to read and parse the three documents.
void BM_ParseDocuments(benchmark::State& state) {
    const fs::path& dir = project().dir.path();
    for (auto _ : state) {
        for (const char* name : {"ParGen.xml", "MQTT_Set_Topic.xml", "ModbusTCPM_SetAccess.xml"}) {
            // A fresh document each pass, so parsing, allocation and the document's release are
            // all timed for each file.
            pugi::xml_document doc;
            const pugi::xml_parse_result r = doc.load_file((dir / name).c_str(), kt::xml_parse_options);
            benchmark::DoNotOptimize(r.status);
        }
    }
}
BENCHMARK(BM_ParseDocuments)->Unit(benchmark::kMillisecond);

// What the conforming parser needs to read and parse the three documents, without any handler.
void BM_CheckDocuments(benchmark::State& state) {
    const fs::path& dir = project().dir.path();
    for (auto _ : state) {
        for (const char* name : {"ParGen.xml", "MQTT_Set_Topic.xml", "ModbusTCPM_SetAccess.xml"}) {
            // Reads each whole file with a limit of 2^30 bytes (1 GiB), so reading the file is
            // timed together with the check.
            const kt::Result<std::string> bytes = kt::read_file(dir / name, std::size_t{1} << 30);
            // A read error becomes the Status too, so either failure stops the benchmark below.
            const kt::Status s = bytes ? kt::check_well_formed(*bytes, name) : kt::Status(bytes.error());
            if (!s) {
                // Marks the run as failed with the message; returning skips the rest of this pass
                // and leaves the loop.
                state.SkipWithError(s.error().message.c_str());
                return;
            }
        }
    }
}
BENCHMARK(BM_CheckDocuments)->Unit(benchmark::kMillisecond);

// The whole compile: reading, parsing, converting and packing both banks.
void BM_CompileImage(benchmark::State& state) {
    const fs::path& dir = project().dir.path();
    std::size_t bank2 = 0;
    for (auto _ : state) {
        // Each pass compiles from the files on disk, so reading, parsing, converting and packing
        // all fall inside the timing.
        kt::Result<kt::Image> image = kt::Compile_Image(dir);
        if (!image) {
            state.SkipWithError(image.error().message.c_str());
            break;
        }
        // Overwritten each pass, so the counter shows the size from the last compile.
        bank2 = image->bank2.size();
        benchmark::DoNotOptimize(image->bank2.data());
    }
    state.counters["bank2_bytes"] = static_cast<double>(bank2);
}
BENCHMARK(BM_CompileImage)->Unit(benchmark::kMillisecond);

// The image of the project, compiled once.
const kt::Image& image() {
    // Compiled on the first call, outside any timed loop, so the decode benchmarks time only the
    // decode. A failed compile throws and leaves the static uninitialized, so the next call
    // compiles again.
    static const kt::Image compiled = [] {
        kt::Result<kt::Image> i = kt::Compile_Image(project().dir.path());
        if (!i)
            throw std::runtime_error(i.error().message);
        return std::move(*i);
    }();
    return compiled;
}

// The image read back into the values of the documents.
void BM_DecodeImage(benchmark::State& state) {
    const kt::Image& i = image();
    for (auto _ : state) {
        // Both banks are decoded each pass; on failure the run is marked skipped and break leaves
        // the loop.
        kt::Result<kt::DecodedImage> d = kt::Decode_Image(i.bank1, i.bank2);
        if (!d) {
            state.SkipWithError(d.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(d->publish.data());
    }
    // The bank-2 size of the image being decoded, the same project the compile benchmark reports
    // on.
    state.counters["bank2_bytes"] = static_cast<double>(i.bank2.size());
}
BENCHMARK(BM_DecodeImage)->Unit(benchmark::kMillisecond);

// The same and the texts of the documents and certificate files, as kt40551 decode writes them.
void BM_DecodeToDocuments(benchmark::State& state) {
    const kt::Image& i = image();
    std::size_t bytes = 0;
    for (auto _ : state) {
        kt::Result<kt::DecodedImage> d = kt::Decode_Image(i.bank1, i.bank2);
        if (!d) {
            state.SkipWithError(d.error().message.c_str());
            break;
        }
        // Reset every pass, so after the loop it holds the total of the last pass alone, not a sum
        // over all passes.
        bytes = 0;
        // Adds the text length of each recovered file, held as the second member of each entry.
        for (const auto& file : kt::recovered_files(*d))
            bytes += file.second.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DecodeToDocuments)->Unit(benchmark::kMillisecond);

} // namespace

// Provides main, which runs every benchmark registered above.
BENCHMARK_MAIN();

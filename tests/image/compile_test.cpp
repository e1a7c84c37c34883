/*
 * Tests the compile of a project folder into bank1.bin and bank2.bin, both through compile and
 * Compile_Image and through the compile command of the kt40551 tool. For an empty project the
 * expected bytes are built by hand. The fixture project "full" is checked by following each
 * address in the MQTT block to its text and by showing that the texts and arrays fill the block
 * without gaps. Other tests cover certificate lookup, how Write_Banks replaces the files, usage
 * errors, refusal of projects that fail their checks unless --force is given, old files surviving
 * any failure, the size limit of bank 2 and the UTF-8 check.
 */
#include "cli/tool.h"
#include "image/readers.h"
#include "image_fixture.h"
#include "params/pargen_document.h"
#include "test_support/malformed_xml.h"
#include "test_support/tool_run.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <tuple>

namespace kt::test {
namespace {

namespace fs = std::filesystem;

// Fixture projects are found under KT_TEST_DATA when it is set, and otherwise under tests/data
// relative to the working folder.
fs::path fixture(const char* name) {
    const char* data = std::getenv("KT_TEST_DATA");
    return fs::path(data ? data : "tests/data") / "image" / name;
}

// A copy of a fixture project with its bin folder.
struct FixtureCopy {
    ProjectDir project;
    // overwrite_existing lets the copy go over anything the fresh ProjectDir already holds; the
    // fixture's bin folder comes along with the rest.
    explicit FixtureCopy(const char* name) {
        fs::copy(fixture(name), project.dir(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    const fs::path& dir() const { return project.dir(); }
};

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
    // A file that cannot be read gives an empty vector, which no written bank equals.
    Result<std::string> s = read_file(p, Test_Read_Limit);
    if (!s)
        return {};
    return {s->begin(), s->end()};
}

ToolRun run(const std::vector<std::string>& args) {
    return run_kt40551(args);
}

// The parameter record of a project without documents, byte by byte.
std::vector<std::uint8_t> empty_bank1() {
    // Every byte not put below stays zero, and the whole record is compared against what compile
    // writes.
    std::vector<std::uint8_t> b(2048, 0);
    auto put = [&b](std::size_t at, std::initializer_list<int> v) {
        for (int x : v)
            b[at++] = static_cast<std::uint8_t>(x);
    };
    put(0x000, {0x90, 0xD0, 0x03, 0x00, 0x90, 0xD0, 0x03, 0x00});
    put(0x00C, {0x80, 0x25});
    put(0x028, {192, 168, 2, 205, 255, 255, 255, 0, 255, 255, 255, 255, 0x10, 0x27, 0x11, 0x27, 0x11, 0x27});
    put(0x0C4, {0x00, 0x00, 0x08, 0x00});
    put(0x1B4, {8, 8, 8, 8, 8, 8, 8, 8});
    put(0x590, {0x00, 0x80, 0x08, 0x00});
    // The value the access tests read at 0x7FC: little-endian 0x0E12, which is 3602.
    put(0x7FC, {0x12, 0x0E, 0x00, 0x00});
    return b;
}

TEST(CompileImage, EmptyProject) {
    Result<Image> image = compile({});
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ(image->bank1, empty_bank1());
    const std::vector<std::uint8_t>& b = image->bank2;
    // Bank 2 of an empty project is 32768 zero bytes of access table followed by the 221-byte
    // block.
    ASSERT_EQ(b.size(), 32989u);
    EXPECT_TRUE(std::all_of(b.begin(), b.begin() + 32768, [](std::uint8_t x) { return x == 0; }));
    std::vector<std::uint8_t> header(221, 0);
    auto put = [&header](std::size_t at, std::initializer_list<int> v) {
        for (int x : v)
            header[at++] = static_cast<std::uint8_t>(x);
    };
    put(12, {0x5B, 0x07});
    put(14, {0x4D, 0x51, 0x54, 0x43});
    put(22, {4});
    put(39, {0x4D, 0x51, 0x54, 0x57});
    put(4, {10});
    put(169, {0xE8, 0x03});
    for (std::size_t at : {8, 129, 141, 149, 161, 165, 212})
        put(at, {0xDC, 0x80, 0x08, 0x00});
    for (std::size_t at : {101, 105, 109, 117})
        put(at, {0x00, 0x80, 0x08, 0x00});
    // Without ParGen.xml the send time, port and NTP poll stay 0 as well.
    Result<Image> with_pargen = compile({.pargen = "<Par_Gen/>"});
    ASSERT_TRUE(with_pargen.ok());
    EXPECT_EQ(slice(with_pargen->bank2, Block, 221), header);
    // With no ParGen.xml at all, these five bytes are zero and the rest of the header is the same.
    for (std::size_t at : {4, 12, 13, 169, 170})
        header[at] = 0;
    EXPECT_EQ(slice(b, Block, 221), header);
}

// Every address in the block points at the text it stands for, and the texts follow one
// another without gaps: the recorded offsets are where the packer wrote.
TEST(CompileImage, FullProjectTextsLieWhereTheirAddressesPoint) {
    FixtureCopy project("full");
    Result<Image> image = Compile_Image(project.dir());
    ASSERT_TRUE(image.ok()) << image.error().message;
    // Addresses in the block are MQTT_Base plus an offset into it. offset_of turns the address
    // held in a field into that offset, and text reads the zero-terminated text at an address.
    const BlockView b{image->bank2};
    // Every text met is recorded here so that the gap check below knows its address.
    std::map<std::uint32_t, std::string> texts; // address -> expected text
    auto expect_text = [&](std::uint32_t address, const std::string& text) {
        EXPECT_EQ(b.text(address), text);
        texts[address] = text;
    };
    // A descriptor is an address, the text's length, then the same address again. For example,
    // "user" at 73 has length 4 at 77 and its address again at 81.
    auto expect_descriptor = [&](std::size_t at, const std::string& text) {
        EXPECT_EQ(b.u32_at(at + 4), text.size()) << text;
        EXPECT_EQ(b.u32_at(at + 8), b.u32_at(at)) << text;
        expect_text(b.u32_at(at), text);
    };
    // A certificate field holds only an address and a length.
    auto expect_certificate = [&](std::size_t at, const std::string& text) {
        EXPECT_EQ(b.u32_at(at + 4), text.size()) << text;
        expect_text(b.u32_at(at), text);
    };

    EXPECT_EQ(b.u32_at(0), 2u);
    expect_text(b.u32_at(8), "broker.example.test");
    // Split into two literals because a 1 right after \xBC would be read as part of that hex
    // escape.
    expect_descriptor(23, "gateway-\xC3\xBC"
                          "1");
    expect_descriptor(47, "plant/will");
    expect_descriptor(59, "offline");
    expect_descriptor(73, "user");
    expect_descriptor(85, "secret");
    // Each certificate line ends in CR LF, as Read_Certificate gives them ("A" is read back as
    // "A\r\n" below).
    expect_certificate(129, "-----BEGIN CERTIFICATE-----\r\nAAAA\r\nBBBB\r\n-----END CERTIFICATE-----\r\n");
    expect_certificate(141, "CL1\r\nCL2\r\n\r\n");
    expect_certificate(149, "K\xC3\xA9"
                            "1\r\nK2\r\n");
    expect_text(b.u32_at(161), "pass");
    expect_text(b.u32_at(165), "ntp.example.test");
    expect_descriptor(174, "plant/hello");
    expect_descriptor(186, "online");
    // Bytes 200 to 211 of the header stay zero in this project.
    EXPECT_EQ(slice(image->bank2, Block + 200, 12), std::vector<std::uint8_t>(12, 0));
    expect_certificate(212, "CA1\r\nCA2\r\n");

    // Two subscribe rules. The field at 101 points at their filter descriptors, 105 at an array of
    // two 32-bit values (1 and 2), and 109 at the subscribe records right after that array.
    ASSERT_EQ(b.u32_at(97), 2u);
    const std::size_t filters = b.offset_of(101);
    expect_descriptor(filters, "plant/cmd");
    expect_descriptor(filters + 12, "plant/set");
    EXPECT_EQ(b.u32_at(b.offset_of(105)), 1u);
    EXPECT_EQ(b.u32_at(b.offset_of(105) + 4), 2u);
    EXPECT_EQ(b.offset_of(109), b.offset_of(105) + 8);
    // The two filter texts sit between the descriptor array and the 105 array: 24 bytes of
    // descriptors, then "plant/cmd" and "plant/set", each 9 characters plus a zero byte.
    EXPECT_EQ(b.offset_of(105), b.offset_of(101) + 24 + 10 + 10); // descriptors, then the two texts
    expect_text(b.u32_at(b.subscribe(0) + 12), "{\"v\":@I0.16@}");
    expect_text(b.u32_at(b.subscribe(1) + 12), "$VALUE$");

    ASSERT_EQ(b.u32_at(113), 2u);
    const char* pub[2][3] = {{"temperature", "plant/t1", "{\"t\":$VALUE$}"},
                             {"pressure", "plant/t2", "$VALUE$"}};
    // Each publish record holds the name address at 0, the topic descriptor at 4, an address equal
    // to MQTT_Base + 220 at 21, and the template address at 25.
    for (std::size_t i = 0; i < 2; ++i) {
        expect_text(b.u32_at(b.publish(i)), pub[i][0]);
        expect_descriptor(b.publish(i) + 4, pub[i][1]);
        EXPECT_EQ(b.u32_at(b.publish(i) + 21), MQTT_Base + 220);
        expect_text(b.u32_at(b.publish(i) + 25), pub[i][2]);
    }

    // Texts and arrays in address order cover the block from 221 to its end.
    std::map<std::uint32_t, std::uint32_t> items; // address -> size
    for (const auto& [address, text] : texts)
        items[address] = static_cast<std::uint32_t>(text.size() + 1);
    items[MQTT_Base + b.offset_of(101)] = 24;
    items[MQTT_Base + b.offset_of(105)] = 8;
    items[MQTT_Base + b.offset_of(109)] = 54;
    items[MQTT_Base + b.offset_of(117)] = 98;
    std::uint32_t next = MQTT_Base + 221;
    for (const auto& [address, size] : items) {
        EXPECT_EQ(address, next) << "gap or overlap before address 0x" << std::hex << address;
        next = address + size;
    }
    // The last item must end exactly at the end of the block.
    EXPECT_EQ(next, MQTT_Base + b.size());
    EXPECT_EQ(image->access_entries, 2u);
}

TEST(CompileImage, CompilingTwiceGivesIdenticalFiles) {
    FixtureCopy project("full");
    // Compiled twice through the tool, and both outputs must match byte for byte, so nothing
    // varies between runs.
    ASSERT_EQ(run({"compile", project.dir().string()}).code, Exit_Ok);
    const std::vector<std::uint8_t> first1 = read_bytes(project.project.bank(1));
    const std::vector<std::uint8_t> first2 = read_bytes(project.project.bank(2));
    ASSERT_EQ(first1.size(), 2048u);
    ASSERT_EQ(run({"compile", project.dir().string()}).code, Exit_Ok);
    EXPECT_EQ(read_bytes(project.project.bank(1)), first1);
    EXPECT_EQ(read_bytes(project.project.bank(2)), first2);
}

TEST(ReadCertificate, NameWithoutFileStandsForItself) {
    ProjectDir project({.certificates = {{"a.pem", "A"}}});
    fs::create_directories(project.dir() / "Certificates" / "folder.pem");
    project.put("outside.pem", "secret\n");
    // A name that is not a regular file inside the Certificates folder stands for the certificate
    // text itself. This covers a missing file, a folder, an empty name, and paths leading outside.
    // The contents of a real file gain CR LF, so "A" comes back as "A\r\n".
    const std::pair<std::string, std::string> cases[] = {
        {"a.pem", "A\r\n"},
        {"missing.pem", "missing.pem"},
        {"", ""},
        {"folder.pem", "folder.pem"},
        {"../outside.pem", "../outside.pem"}, // only files inside the Certificates folder are read
        {(project.dir() / "outside.pem").string(), (project.dir() / "outside.pem").string()},
    };
    for (const auto& [name, text] : cases) {
        Result<std::string> r = Read_Certificate(project.dir(), name);
        ASSERT_TRUE(r.ok()) << name;
        EXPECT_EQ(*r, text) << name;
    }
}

TEST(WriteBanks, WritesThePairAndReplacesOldFiles) {
    ProjectDir project;
    project.put("bin/bank1.bin", "old1");
    Result<Image> image = Compile_Image(project.dir());
    ASSERT_TRUE(image.ok());
    ASSERT_TRUE(Write_Banks(*image, project.dir()).ok());
    EXPECT_EQ(read_bytes(project.bank(1)), image->bank1);
    EXPECT_EQ(read_bytes(project.bank(2)), image->bank2);
    // Exactly two files remain in bin: the old bank1.bin was replaced and no temporary file stayed
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(project.dir() / "bin"), fs::directory_iterator()), 2);
}

TEST(WriteBanks, FailuresAreReportedAndChangeNothing) {
    {
        ProjectDir project;
        // Without a bin folder the write fails with a message naming it, and the folder is not
        // created.
        fs::remove(project.dir() / "bin");
        Result<Image> image = Compile_Image(project.dir());
        ASSERT_TRUE(image.ok());
        const Status s = Write_Banks(*image, project.dir());
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().message.find("bin"), std::string::npos) << s.error().message;
        EXPECT_FALSE(fs::exists(project.dir() / "bin"));
    }
    {
        ProjectDir project;
        project.put("bin/bank1.bin", "old1");
        // A folder in place of bank2.bin makes the write fail. bank1.bin still holds its old
        // bytes, so it is not replaced when bank2.bin cannot be.
        fs::create_directories(project.bank(2));
        Result<Image> image = Compile_Image(project.dir());
        ASSERT_TRUE(image.ok());
        const Status s = Write_Banks(*image, project.dir());
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().message.find("bank2.bin"), std::string::npos) << s.error().message;
        EXPECT_EQ(read_bytes(project.bank(1)), bytes({'o', 'l', 'd', '1'}));
    }
}

TEST(CompileCommand, UsageErrors) {
    // Each list lacks a project folder, has two, has an empty one, repeats --force, or has an
    // unknown option. All of them give the usage code, mention PROJECT_DIR on standard error and
    // print nothing on standard output.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"compile"},
                                                 {"compile", "a", "b"},
                                                 {"compile", ""},
                                                 {"compile", "--force"},
                                                 {"compile", "--force", "--force", "a"},
                                                 {"compile", "--bogus", "a"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, Exit_Usage);
        EXPECT_NE(r.err.find("PROJECT_DIR"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(CompileCommand, SummaryLine) {
    FixtureCopy project("full");
    const ToolRun r = run({"compile", project.dir().string()});
    ASSERT_EQ(r.code, Exit_Ok) << r.err;
    EXPECT_TRUE(r.err.empty());
    // The summary gives the size of bank 2 as written, which depends on the fixture's texts.
    const std::size_t bank2 = read_bytes(project.project.bank(2)).size();
    EXPECT_NE(r.out.find(
                  "2 access entries, 2 publish topics, 2 subscribe topics; bank1.bin 2048 bytes, bank2.bin " +
                  std::to_string(bank2) + " bytes"),
              std::string::npos)
        << r.out;
    // The summary is the only line on standard output.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

// By default the compile runs the project's checks first and refuses a project that fails
// one, writing nothing; --force compiles it as the configurator does after its question, and is
// not offered for a project that the compile itself refuses.
TEST(CompileCommand, RefusesAProjectThatFailsItsChecks) {
    ParGenValues valid = new_document_values();
    valid["NTP_Poll_Time"].text = "60";
    // The valid values with one address part out of range: the checks refuse it, but the compile
    // can still read it.
    ParGenValues bad_address = valid;
    bad_address["Ethernet_IP3"].text = "300";
    struct Case {
        const char* name;
        std::optional<std::string> pargen;
        const char* failure;
        bool forced_compiles;
    };
    const Case cases[] = {
        {"address part out of range", document_text(bad_address), "ParGen.xml: E_Ethernet_IP3: ", true},
        {"no parameter document", std::nullopt, "ParGen.xml: missing, so the gateway would get", true},
        {"not well-formed", "<Par_Gen><NTP_Poll_Time>60</Par_Gen>", "ParGen.xml is not well-formed XML",
         false},
    };
    for (const Case& c : cases) {
        ProjectDir project({.pargen = c.pargen});
        // Old bank files are put in place first, so that a refusal can be seen to keep them.
        project.put("bin/bank1.bin", "old1");
        project.put("bin/bank2.bin", "old2");
        ToolRun r = run({"compile", project.dir().string()});
        EXPECT_EQ(r.code, Exit_Failed) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_NE(r.err.find(c.failure), std::string::npos) << c.name << ": " << r.err;
        // --force is offered only where it could compile the project.
        EXPECT_EQ(r.err.find("--force") != std::string::npos, c.forced_compiles) << c.name << ": " << r.err;
        // A project the compile itself cannot read gets this message instead, and it never
        // mentions --force.
        EXPECT_EQ(r.err.find("kt40551 compile: the project cannot be compiled, so nothing was written: ") !=
                      std::string::npos,
                  !c.forced_compiles)
            << c.name << ": " << r.err;
        EXPECT_EQ(read_bytes(project.bank(1)), bytes({'o', 'l', 'd', '1'})) << c.name;
        EXPECT_EQ(read_bytes(project.bank(2)), bytes({'o', 'l', 'd', '2'})) << c.name;

        r = run({"compile", "--force", project.dir().string()});
        // Forced, the first two cases compile into a 2048-byte bank1.bin; the not-well-formed one
        // still fails and leaves the 4-byte old file.
        EXPECT_EQ(r.code, c.forced_compiles ? Exit_Ok : Exit_Failed) << c.name << ": " << r.err;
        EXPECT_EQ(read_bytes(project.bank(1)).size(), c.forced_compiles ? 2048u : 4u) << c.name;
    }

    // Forced, the part that the check refuses goes to the image as the compile reads it.
    ProjectDir project({.pargen = document_text(bad_address)});
    // --force is also accepted after the folder.
    ASSERT_EQ(run({"compile", project.dir().string(), "--force"}).code, Exit_Ok);
    // Out-of-range 300 is written as its low byte, 300 % 256 = 44, at offset 0x186 of bank 1.
    EXPECT_EQ(read_bytes(project.bank(1))[0x186], 300 % 256);

    ProjectDir valid_project({.pargen = document_text(valid)});
    // A valid project compiles with nothing on standard error.
    const ToolRun r = run({"compile", valid_project.dir().string()});
    EXPECT_EQ(r.code, Exit_Ok) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// A failing compile writes nothing: existing bank files keep their bytes and no temporary
// file is left behind.
TEST(CompileCommand, FailuresLeaveTheFilesUntouched) {
    struct Case {
        std::string name;
        Project documents;
        const char* message_part;
    };
    // In "block too large", a 491520-byte certificate makes the block larger than bank 2 allows,
    // and the message names that size. The last case pads a document past
    // ModbusTCPM_SetAccess_Max_Bytes, so it is not read at all.
    std::vector<Case> cases = {
        {"missing required attribute",
         {.topics = topics_doc({{{"Topic", "t"}, {"QoS", "0"}, {"Mnemonic", "m"}}}, {})},
         "\"Retained\""},
        {"malformed parameters", {.pargen = "<Par_Gen><Working_Mode>1</Par_Gen>"}, "ParGen.xml"},
        {"address not split in four", {.access = access_doc({{{"IP_Address", "1.2.3"}}}, {})}, "IP_Address"},
        {"block too large",
         {.pargen = pargen_doc({{"TLS_Server_Auth_Certificate", "big.pem"}}),
          .certificates = {{"big.pem", std::string(491520, 'x')}}},
         "491520"},
        {"table far larger than any valid one",
         {.access = access_doc({}, {}) + std::string(ModbusTCPM_SetAccess_Max_Bytes, ' ')},
         "ModbusTCPM_SetAccess.xml\" was not read"},
    };
    // A hand-edited document that is not well-formed is refused whole, never compiled in part
    // (a pasted second block of rules would otherwise be left out without a word).
    const std::string pargen = pargen_doc({{"Working_Mode", "1"}});
    const std::string topics =
        topics_doc({{{"Topic", "t"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "m"}}}, {});
    const std::string access = access_doc({{{"Enable", "Y"}, {"IP_Address", "10.0.0.1"}}}, {});
    // For each of the three documents, every malformed variant of its valid text replaces that
    // document alone through the member pointer, while the other two stay valid.
    for (const auto& [file, valid, put] :
         {std::tuple<const char*, std::string, std::optional<std::string> Project::*>{"ParGen.xml", pargen,
                                                                                      &Project::pargen},
          {"MQTT_Set_Topic.xml", topics, &Project::topics},
          {"ModbusTCPM_SetAccess.xml", access, &Project::access}})
        for (const MalformedCase& m : malformed_variants(valid)) {
            Project documents{.pargen = pargen, .topics = topics, .access = access};
            documents.*put = m.text;
            cases.push_back({std::string(file) + ": " + m.name, documents, m.reason});
        }
    for (const Case& c : cases) {
        ProjectDir project(c.documents);
        project.put("bin/bank1.bin", "old1");
        project.put("bin/bank2.bin", "old2");
        // Forced past the checks, so that the compile itself meets the fault.
        const ToolRun r = run({"compile", "--force", project.dir().string()});
        EXPECT_EQ(r.code, Exit_Failed) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_NE(r.err.find(c.message_part), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(read_bytes(project.bank(1)), bytes({'o', 'l', 'd', '1'})) << c.name;
        EXPECT_EQ(read_bytes(project.bank(2)), bytes({'o', 'l', 'd', '2'})) << c.name;
        // bin still holds only its two files: no temporary file was added.
        EXPECT_EQ(std::distance(fs::directory_iterator(project.dir() / "bin"), fs::directory_iterator()), 2);
    }
    // A project folder that does not exist fails with its own message.
    const ToolRun missing =
        run({"compile", (fs::temp_directory_path() / "kt40551-no-such-project").string()});
    EXPECT_EQ(missing.code, Exit_Failed);
    EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
}

// The largest block that fits: bank 2 of exactly 524288 bytes.
TEST(CompileImage, MqttBlockMayFillBank2Exactly) {
    // 221 header bytes plus the certificate text and its zero byte; the text gains CR LF.
    const std::size_t text = 491520 - 221 - 1 - 2;
    // 491520 minus the 221 header bytes, the 1 zero byte and the 2 bytes of CR LF that the compile
    // adds leaves 491296 characters. The block is then exactly 491520 bytes, and with the
    // 32768-byte access table bank 2 is 524288.
    Result<Image> image = compile({.pargen = pargen_doc({{"TLS_Server_Auth_Certificate", "big.pem"}}),
                                   .certificates = {{"big.pem", std::string(text, 'x')}}});
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ(image->bank2.size(), 524288u);
    // The last byte is the zero after the certificate text.
    EXPECT_EQ(image->bank2.back(), 0);
}

} // namespace
} // namespace kt::test

namespace kt::test {
namespace {

// The UTF-8 check passes over ASCII eight bytes at a time; sequences and bad bytes at every
// position inside such a step are still judged byte by byte, and the exact offset is named.
TEST(CompileImage, Utf8CheckAtEveryAlignment) {
    struct Bad {
        const char* name;
        const char* bytes;
        std::size_t at; ///< offset of the refused byte inside `bytes`
    };
    // A bad sequence is named at its first byte: in the cut case the lead byte at offset 2 is
    // named, not the x that ends the sequence early.
    const Bad bad[] = {
        {"8-bit letter", "\xE9x", 0},
        {"cut sequence after good ones", "\xC3\xA9\xE2\x82x", 2},
        {"surrogate", "ab\xED\xA0\x80", 2},
        {"overlong", "\xC0\xAF", 0},
    };
    const std::string tail = "</WiFi_SSID></Par_Gen>";
    // Sixteen paddings move the bytes under test through every position of two eight-byte steps.
    for (std::size_t pad = 0; pad < 16; ++pad) {
        SCOPED_TRACE("padding " + std::to_string(pad));
        // The prefix is 20 characters plus the padding, so with pad 0 the surrogate case is
        // refused at byte 22.
        const std::string before = "<Par_Gen><WiFi_SSID>" + std::string(pad, 'a');
        // Sequences of two, three and four bytes across the steps' borders.
        Result<Image> good = compile({.pargen = before + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" + tail});
        EXPECT_TRUE(good.ok()) << good.error().message;
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.name);
            Result<Image> image = compile({.pargen = before + b.bytes + tail});
            ASSERT_FALSE(image.ok());
            // The offset counts from 0 over the whole file, since before.size() + at is the index
            // of the refused byte in the text.
            const std::string where = "byte " + std::to_string(before.size() + b.at) + " of the file";
            EXPECT_NE(image.error().message.find(where), std::string::npos) << image.error().message;
        }
    }
}

} // namespace
} // namespace kt::test

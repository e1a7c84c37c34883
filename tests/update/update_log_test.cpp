/*
 * Tests the update log, a CSV file in the project folder with one record per hand-off to the
 * updater, and the history command that reads it. hand_off_record hashes the files an update
 * option covers. append_update_record writes the header on first use and later adds lines in the
 * file's own form. load_update_log and parse_update_log read the file back and reject malformed
 * records with a message naming the record. The history command lists the records, or checks one
 * device's last configuration against the bin folder and a fresh compile, in text or JSON.
 * CompiledProject gives these checks real bank files.
 */
#include "update/update_log.h"

#include "common/csv.h"
#include "common/files.h"
#include "image/image.h"
#include "shell/project_layout.h"
#include "test_support/temp_dir.h"
#include "test_support/time_zone.h"
#include "test_support/tool_run.h"
#include "update/history_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace kt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TimeZone;
using test::utc;

// Writes the bytes atomically and creates missing parent folders first. A failed write fails the
// calling test.
void put(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(write_file_atomic(path, bytes).ok());
}

// Returns a marker instead of failing, so a test can compare the contents of a file that may not
// exist.
std::string bytes_of(const fs::path& path) {
    Result<std::string> bytes = read_file(path, Test_Read_Limit);
    return bytes ? *bytes : std::string("<missing>");
}

TEST(UpdateLog, Sha256OfBytesAndFiles) {
    // The standard SHA-256 test vectors for "abc" and the empty string.
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    TempDir dir;
    const std::string big(200000, 'x'); // longer than one piece of the file reader
    put(dir.path() / "big.bin", big);
    // The file hash must equal the in-memory hash of the same 200000 bytes, so the pieces are
    // joined correctly.
    EXPECT_EQ(*sha256_file(dir.path() / "big.bin"), sha256_hex(big));
    // A missing file and a folder both give an error, not a hash.
    EXPECT_FALSE(sha256_file(dir.path() / "none.bin").ok());
    EXPECT_FALSE(sha256_file(dir.path()).ok());
}

// The files each option hands over are hashed; one that is missing says so.
TEST(UpdateLog, HandOffRecordsTheFilesOfTheOption) {
    TempDir dir;
    // Only the firmware file and bank 1 exist. Bank 2 is left out, so it must be reported as
    // missing.
    const fs::path master = dir.path() / "MASTER", project = dir.path() / "PROJECTS" / "Plant";
    put(master / "Sim40551.sim", "firmware");
    put(project / Bin_Folder / Bank1_File, "bank 1");
    const std::string f = sha256_hex("firmware"), b1 = sha256_hex("bank 1");
    // The three hashes are firmware, bank 1 and bank 2. An empty string means the option does not
    // hand that file over.
    const struct {
        Update_Option option;
        std::array<std::string, 3> hashes;
        const char* name;
    } cases[] = {
        {Update_Option::Firmware_And_Configuration, {f, b1, "missing"}, "Firmware + Configuration"},
        {Update_Option::Firmware, {f, "", ""}, "Firmware"},
        {Update_Option::Configuration, {"", b1, "missing"}, "Configuration"},
    };
    // Pins the time zone, so the record's time carries the +00:00 offset checked below.
    const TimeZone zone("UTC0");
    for (const auto& c : cases) {
        const UpdateRecord r =
            hand_off_record({"192.168.2.205", c.option, false, master, project}, utc(2024, 5, 3, 12, 0, 0));
        EXPECT_EQ(r.time, "2024-05-03T12:00:00+00:00");
        EXPECT_EQ(r.device, "192.168.2.205");
        EXPECT_EQ(r.option, c.name);
        EXPECT_FALSE(r.read_back);
        EXPECT_EQ(r.sha256, c.hashes) << c.name;
        EXPECT_FALSE(r.updater_started);
    }
}

// Builds a configuration record with a fixed time, read-back on and no firmware hash. It gives
// tests a complete record to append and compare.
UpdateRecord record(const std::string& device, const std::string& bank1, const std::string& bank2,
                    bool started = true) {
    UpdateRecord r;
    r.time = "2024-05-03T14:22:05+02:00";
    r.device = device;
    r.option = "Configuration";
    r.read_back = true;
    r.sha256 = {"", bank1, bank2};
    r.updater_started = started;
    return r;
}

TEST(UpdateLog, AppendsLinesAndReadsThemBack) {
    TempDir dir;
    const fs::path log = dir.path() / Update_Log_File;
    UpdateRecord first = record("192.168.2.205", sha256_hex("1"), sha256_hex("2"));
    // The device text holds a comma and quotes, to test CSV quoting on write and read.
    UpdateRecord second = record("10.0.0.7, line \"B\"", "", "", false);
    second.option = "Firmware";
    second.sha256[0] = Missing_File_Hash;
    ASSERT_TRUE(append_update_record(dir.path(), first).ok());
    const std::string one = bytes_of(log);
    // The first append creates the file: a UTF-8 byte order mark, then the header line ended by
    // CRLF.
    EXPECT_EQ(one.substr(0, 3), Utf8_Bom);
    EXPECT_EQ(one.substr(3, one.find("\r\n") - 3), "Date_Time,Device,Update_Option,Read_Back,Firmware_SHA256,"
                                                   "Bank1_SHA256,Bank2_SHA256,Updater_Started");
    ASSERT_TRUE(append_update_record(dir.path(), second).ok());
    const std::string two = bytes_of(log);
    // A second append must leave the existing bytes untouched and only add a line.
    EXPECT_EQ(two.substr(0, one.size()), one) << "an append keeps what was there";
    // A field with a comma is quoted and its inner quotes doubled. The booleans are written as Y
    // and N. Empty hashes stay empty fields.
    EXPECT_EQ(two.substr(one.size()),
              "2024-05-03T14:22:05+02:00,\"10.0.0.7, line \"\"B\"\"\",Firmware,Y,missing,,,N\r\n");
    // Reading back gives both records equal to what was written, the quoted device included.
    EXPECT_EQ(*load_update_log(dir.path()), (std::vector<UpdateRecord>{first, second}));

    // A file a spreadsheet saved with semicolons, its columns in another order, a column of its
    // own and no last line end keeps its form.
    put(log,
        "Updater_Started;Device;Date_Time;Update_Option;Read_Back;Firmware_SHA256;Bank1_SHA256;Bank2_SHA256;"
        "Note\r\nY;10.0.0.1;yesterday;Configuration;N;;;;checked by hand");
    // The file already exists, so the append must match its delimiter and column order rather than
    // write its own.
    ASSERT_TRUE(append_update_record(dir.path(), first).ok());
    const std::string kept = bytes_of(log);
    // The missing line end is added before the new line. The new line uses semicolons and the
    // file's column order, and leaves the Note column empty, which gives the trailing semicolon.
    EXPECT_NE(kept.find("checked by hand\r\nY;192.168.2.205;2024-05-03T14:22:05+02:00;Configuration;Y;;" +
                        first.sha256[1] + ";" + first.sha256[2] + ";\r\n"),
              std::string::npos)
        << kept;
    const Result<std::vector<UpdateRecord>> read = load_update_log(dir.path());
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_EQ(read->size(), 2u);
    // Date_Time is read as text without being checked as a time.
    EXPECT_EQ((*read)[0].time, "yesterday");
    EXPECT_TRUE((*read)[0].updater_started);
    EXPECT_EQ((*read)[1], first);

    // A folder without a log reads as an empty list, not an error.
    EXPECT_TRUE(load_update_log(dir.path() / "elsewhere")->empty());

    // A file whose header is not the record's is left alone.
    put(log, "Name,Value\r\na,b\r\n");
    // The append reads the existing header first and refuses when a record column is missing.
    const Status refused = append_update_record(dir.path(), first);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("the header has no column \"Date_Time\""), std::string::npos)
        << refused.error().message;
    // The refused append left the file byte for byte as it was.
    EXPECT_EQ(bytes_of(log), "Name,Value\r\na,b\r\n");
}

TEST(UpdateLog, AFailedAppendIsReportedAndChangesNothing) {
    TempDir dir;
    // A folder stands where the log file should be, so the append fails. The message must name the
    // log file.
    fs::create_directories(dir.path() / Update_Log_File / "in the way");
    const Status s = append_update_record(dir.path(), record("10.0.0.1", "", ""));
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find(Update_Log_File), std::string::npos) << s.error().message;

    TempDir locked;
    put(locked.path() / Update_Log_File, "Date_Time\r\n");
    // The folder loses its write permission, so the append cannot create or replace files in it.
    fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Runs the checks only if the system really denies writing, since a privileged user could
    // still write.
    if (::access(locked.path().c_str(), W_OK) != 0) { // a privileged user writes anyway
        EXPECT_FALSE(append_update_record(locked.path(), record("10.0.0.1", "", "")).ok());
        // The failed append must leave the old contents in place.
        EXPECT_EQ(bytes_of(locked.path() / Update_Log_File), "Date_Time\r\n");
    }
}

TEST(UpdateLog, RefusesARecordItCannotRead) {
    const std::string header = "Date_Time,Device,Update_Option,Read_Back,Firmware_SHA256,Bank1_SHA256,Bank2_"
                               "SHA256,Updater_Started\r\n";
    const std::string hash(64, 'a');
    const struct {
        std::string bytes;
        // A null message means the bytes must parse. Otherwise the error must begin with this
        // text.
        const char* message; ///< nullptr: read
    } cases[] = {
        {header + "t,d,o,Y,," + hash + "," + hash + ",Y\r\n", nullptr},
        {header + "\r\n\r\n", nullptr},
        {"", nullptr},
        {"Date_Time,Device\r\n", "Update_Log.csv, record 1: the header has no column \"Update_Option\""},
        {header + "t,d,o,Y,,,Y\r\n", "Update_Log.csv, record 2: 7 fields where the header has 8"},
        {header + "t,d,o,yes,,,,Y\r\n", "Update_Log.csv, record 2: Read_Back is \"yes\", not Y or N"},
        {header + "t,d,o,Y,,,,\r\n", "Update_Log.csv, record 2: Updater_Started is \"\", not Y or N"},
        {header + "t,d,o,Y,abc,,,Y\r\n", "Update_Log.csv, record 2: Firmware_SHA256 is neither"},
        {header + "t,d,o,Y,," + hash + "0,,Y\r\n", "Update_Log.csv, record 2: Bank1_SHA256 is neither"},
        {header + "t,\"d,o,Y,,,,Y\r\n", "Update_Log.csv: "},
    };
    // The header counts as record 1, so the first data line is record 2. A quote left open fails
    // the whole file and names no record. A hash field may be empty or "missing"; here "abc" and a
    // 65-character value are rejected.
    for (const auto& c : cases) {
        const Result<std::vector<UpdateRecord>> r = parse_update_log(c.bytes);
        if (!c.message) {
            EXPECT_TRUE(r.ok()) << c.bytes << ": " << r.error().message;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.bytes;
        // find returning 0 means the message starts with the expected text, so the file name and
        // record number come first.
        EXPECT_EQ(r.error().message.find(c.message), 0u) << r.error().message;
    }
}

// Runs the history command in-process and returns its exit code and captured output.
ToolRun history(std::vector<std::string> args) {
    return run_command(cmd_history, std::move(args));
}

// A project that compiles, its banks written as a compile leaves them.
struct CompiledProject {
    TempDir dir;
    Image image;
    // Writes a one-setting document and compiles it. This leaves bank files whose hashes the
    // history command compares with the log.
    CompiledProject() {
        put(dir.path() / ParGen_File, "<Par_Gen><NTP_Poll_Time>60</NTP_Poll_Time></Par_Gen>");
        fs::create_directories(dir.path() / Bin_Folder);
        Result<Image> compiled = Compile_Image(dir.path());
        // A failed compile or bank write throws, ending the test at construction.
        if (!compiled || !Write_Banks(*compiled, dir.path()))
            throw std::runtime_error("the test project does not compile");
        image = *compiled;
    }
    // Hashes bank 1 when n is 1 and bank 2 for any other n.
    std::string bank_hash(int n) const {
        return *sha256_file(dir.path() / Bin_Folder / (n == 1 ? Bank1_File : Bank2_File));
    }
    std::string folder() const { return dir.path().string(); }
};

TEST(HistoryCommand, ListsTheRecord) {
    CompiledProject p;
    ToolRun r = history({p.folder()});
    EXPECT_EQ(r.code, Exit_Ok);
    // With no log the command still succeeds and says so.
    EXPECT_EQ(r.out, "No hand-off to the updater has been recorded for this project.\n");

    UpdateRecord firmware = record("192.168.2.205", "", "", false);
    firmware.option = "Firmware";
    firmware.sha256[0] = sha256_hex("fw");
    ASSERT_TRUE(
        append_update_record(p.dir.path(), record("192.168.2.205", p.bank_hash(1), p.bank_hash(2))).ok());
    ASSERT_TRUE(append_update_record(p.dir.path(), firmware).ok());
    r = history({p.folder()});
    EXPECT_EQ(r.code, Exit_Ok);
    // Hashes are cut to their first 12 characters, and an empty hash shows as "-". Read-back shows
    // as "on", and the updater as "started" or "not started".
    const std::string expected =
        "Date and time              Device           Update                    Read Back  Updater      "
        "Firmware  "
        "    Bank 1        Bank 2\n"
        "2024-05-03T14:22:05+02:00  192.168.2.205    Configuration             on         started      -     "
        "    "
        "    " +
        p.bank_hash(1).substr(0, 12) + "  " + p.bank_hash(2).substr(0, 12) +
        "\n"
        "2024-05-03T14:22:05+02:00  192.168.2.205    Firmware                  on         not started  " +
        sha256_hex("fw").substr(0, 12) + "  -             -\n";
    EXPECT_EQ(r.out, expected);

    // A log whose header lacks the record's columns makes the command fail and report the parse
    // error.
    put(p.dir.path() / Update_Log_File, "Date_Time\r\nx\r\n");
    r = history({p.folder()});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.err.find("Update_Log.csv, record 1: the header has no column"), std::string::npos) << r.err;
}

TEST(HistoryCommand, TheLastConfigurationOfADevice) {
    CompiledProject p;
    // An earlier configuration, the current one, then a hand-off whose updater did not start.
    ASSERT_TRUE(
        append_update_record(p.dir.path(), record("192.168.2.205", sha256_hex("old"), sha256_hex("old")))
            .ok());
    // The later time marks this as the hand-off the device is expected to hold.
    UpdateRecord current = record("192.168.2.205", p.bank_hash(1), p.bank_hash(2));
    current.time = "2024-06-01T08:00:00+02:00";
    ASSERT_TRUE(append_update_record(p.dir.path(), current).ok());
    ASSERT_TRUE(
        append_update_record(p.dir.path(), record("192.168.2.205", sha256_hex("x"), sha256_hex("y"), false))
            .ok());
    ASSERT_TRUE(
        append_update_record(p.dir.path(), record("10.0.0.9", sha256_hex("x"), sha256_hex("y"))).ok());

    // The same address however it was typed.
    ToolRun r = history({p.folder(), "--device", "192.168.002.205"});
    EXPECT_EQ(r.code, Exit_Ok) << r.out;
    // The record chosen is the current one, not the older configuration or the later hand-off
    // whose updater did not start. Its full bank hashes are listed.
    EXPECT_NE(
        r.out.find("Last configuration handed to the updater for 192.168.002.205: 2024-06-01T08:00:00+02:00 "
                   "(Configuration, Read Back on)\n  bank1.bin  " +
                   p.bank_hash(1) + "\n  bank2.bin  " + p.bank_hash(2) + "\n"),
        std::string::npos)
        << r.out;
    // The banks in the bin folder still match what was handed over.
    EXPECT_NE(r.out.find("now: the same as handed over\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("A compile of the project's documents now: the same as handed over"),
              std::string::npos);

    // The documents changed since: the device lacks the current configuration, whatever bin holds.
    put(p.dir.path() / ParGen_File, "<Par_Gen><NTP_Poll_Time>61</NTP_Poll_Time></Par_Gen>");
    // The bin files still match, but a compile of the changed document does not, so the command
    // reports the device as out of date and fails.
    r = history({p.folder(), "--device", "192.168.2.205"});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.out.find("now: the same as handed over\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(
                  " from what was handed over: the device does not have the project's current configuration"),
              std::string::npos)
        << r.out;

    // No record for this address: a failure with its own message.
    r = history({p.folder(), "--device", "10.0.0.10"});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_EQ(r.out, "No configuration of this project has been handed to the updater for 10.0.0.10.\n");

    // Usage errors are: no folder, a folder missing before the option, --device without a value,
    // and extra arguments.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--device", "1.2.3.4"}, {p.folder(), "--device"}, {p.folder(), "x", "y"}})
        EXPECT_EQ(history(args).code, Exit_Usage);
    // A folder that does not exist is a failure, not a usage error.
    EXPECT_EQ(history({(p.dir.path() / "none").string()}).code, Exit_Failed);
}

// With --json the finding of a device that lacks the project's configuration is the line that is
// printed without it, word for word.
TEST(HistoryCommand, TheJsonFindingIsThePrintedLine) {
    CompiledProject p;
    // Bank 1 matches the compiled project but bank 2 is recorded as "old", so the device lacks the
    // current configuration.
    ASSERT_TRUE(
        append_update_record(p.dir.path(), record("192.168.2.205", p.bank_hash(1), sha256_hex("old"))).ok());
    struct Case {
        const char* name;
        const char* device;
        std::string documents; ///< ParGen.xml, when it is changed
        std::string line;      ///< the printed line that is the finding
    };
    const std::vector<Case> cases = {
        {"never handed over", "10.0.0.10", "",
         "No configuration of this project has been handed to the updater for 10.0.0.10."},
        {"an older configuration", "192.168.2.205", "",
         "A compile of the project's documents now: bank2.bin differs from what was handed over: the device "
         "does not have the project's current configuration"},
        {"a compile that fails", "192.168.2.205", "<Par_Gen><NTP_Poll_Time>x",
         "A compile of the project's documents now: fails: "},
    };
    // The cases run in order. The broken document is written by the last case, so it does not
    // affect the earlier ones.
    for (const Case& c : cases) {
        if (!c.documents.empty())
            put(p.dir.path() / ParGen_File, c.documents);
        const ToolRun printed = history({p.folder(), "--device", c.device});
        const ToolRun json = history({p.folder(), "--device", c.device, "--json"});
        EXPECT_EQ(printed.code, Exit_Failed) << c.name;
        EXPECT_EQ(json.code, Exit_Failed) << c.name;
        const Json doc = Json::parse(json.out);
        ASSERT_EQ(doc["findings"].size(), 1u) << c.name << ": " << json.out;
        const std::string message = doc["findings"][0]["message"];
        // The JSON message must start with the expected line. The compile failure adds its own
        // detail after it.
        EXPECT_EQ(message.rfind(c.line, 0), 0u) << c.name << ": " << message;
        // The same message must appear as a whole line of the printed output.
        EXPECT_NE(printed.out.find(message + "\n"), std::string::npos) << c.name << ": " << printed.out;
    }
}

} // namespace
} // namespace kt

/*
 * Reads and writes the project's update log CSV. hand_off_record builds a record by hashing the
 * handed files with OpenSSL SHA-256. update_log_text writes a fresh file with the fixed header.
 * append_update_record adds one line that follows the existing file's separator and column order.
 * parse_update_log finds the known columns by name and validates every field. LogColumn and
 * Column_Names must keep the same order, since each indexes the other.
 */
#include "update/update_log.h"

#include "common/csv.h"
#include "common/files.h"
#include "common/time_text.h"
#include "shell/project_layout.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// The record's columns, in the order they are written.
enum LogColumn {
    // Values index Column_Names and the field arrays; Column_Count must stay last.
    Time,
    Device,
    Option,
    Read_Back,
    Firmware_Hash,
    Bank1_Hash,
    Bank2_Hash,
    Started,
    Column_Count
};
constexpr std::array<const char*, Column_Count> Column_Names = {
    "Date_Time",       "Device",       "Update_Option", "Read_Back",
    "Firmware_SHA256", "Bank1_SHA256", "Bank2_SHA256",  "Updater_Started"};
// Maps a HandedFile index to its hash column.
constexpr std::array<LogColumn, Handed_File_Count> Hash_Columns = {Firmware_Hash, Bank1_Hash, Bank2_Hash};

// update_option_name indexes this by the Update_Option value, so the order must follow that enum.
constexpr std::array<const char*, Update_Option_Count> Option_Names = {"Firmware + Configuration", "Firmware",
                                                                       "Configuration"};

const char* yes_no(bool v) {
    return v ? "Y" : "N";
}

struct Digest {
    // Held by unique_ptr, so the context is freed even when the constructor throws, because a
    // fully built member is destroyed then.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};

    Digest() {
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
            throw std::bad_alloc();
    }
    void add(const void* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
    // Finalizes the digest, so it can be called only once per Digest; each byte gives two
    // lower-case digits, high nibble first (0x3f gives "3f"), and SHA-256's 32 bytes give the 64
    // digits valid_hash expects.
    std::string hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx.get(), md, &len);
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < len; ++i) {
            out += digits[md[i] >> 4];
            out += digits[md[i] & 15];
        }
        return out;
    }
};

// An unreadable file is recorded as Missing_File_Hash instead of failing the whole record.
std::string hash_or_missing(const fs::path& file) {
    Result<std::string> hash = sha256_file(file);
    return hash ? *hash : Missing_File_Hash;
}

std::string csv_line(const CsvRecord& fields, char separator) {
    std::string line;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (c > 0)
            line += separator;
        append_csv_field(line, fields[c]);
    }
    return line + "\r\n";
}

// The record's fields in the order of a file's header; a column of the file's own (a note a
// person added) stays empty.
CsvRecord record_fields(const UpdateRecord& r, const CsvRecord& header) {
    std::array<std::string, Column_Count> fields;
    fields[Time] = r.time;
    fields[Device] = r.device;
    fields[Option] = r.option;
    fields[Read_Back] = yes_no(r.read_back);
    for (std::size_t f = 0; f < Handed_File_Count; ++f)
        fields[Hash_Columns[f]] = r.sha256[f];
    fields[Started] = yes_no(r.updater_started);
    CsvRecord out;
    for (const std::string& name : header) {
        const auto it = std::find(Column_Names.begin(), Column_Names.end(), name);
        out.push_back(it == Column_Names.end() ? std::string()
                                               : fields[static_cast<std::size_t>(it - Column_Names.begin())]);
    }
    return out;
}

// The position of each of the record's columns in a header; an Error naming the first that is
// missing.
Result<std::array<std::size_t, Column_Count>> column_positions(const CsvRecord& header) {
    std::array<std::size_t, Column_Count> at{};
    // Every known column must appear; if a name repeats, its first position is used.
    for (std::size_t c = 0; c < Column_Count; ++c) {
        const auto it = std::find(header.begin(), header.end(), Column_Names[c]);
        if (it == header.end())
            return Error{std::string("the header has no column \"") + Column_Names[c] + "\""};
        at[c] = static_cast<std::size_t>(it - header.begin());
    }
    return at;
}

// Accepts upper-case hex as well as the lower-case that this code writes.
bool valid_hash(std::string_view h) {
    return h.empty() || h == Missing_File_Hash ||
           (h.size() == 64 && std::all_of(h.begin(), h.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            }));
}

// Records count from 1 with the header as record 1, so the first data line is record 2.
Error refused(std::size_t record, const std::string& why) {
    return Error{std::string(Update_Log_File) + ", record " + std::to_string(record) + ": " + why};
}

} // namespace

// "missing" is not empty, so a hand-off whose bank files could not be read still counts as sent.
bool UpdateRecord::sent_configuration() const {
    return updater_started && !sha256[static_cast<std::size_t>(HandedFile::Bank1)].empty() &&
           !sha256[static_cast<std::size_t>(HandedFile::Bank2)].empty();
}

const char* update_option_name(Update_Option option) {
    return Option_Names[static_cast<std::size_t>(option)];
}

std::string sha256_hex(std::string_view bytes) {
    Digest d;
    d.add(bytes.data(), bytes.size());
    return d.hex();
}

Result<std::string> sha256_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // The directory check refuses a path that the stream open alone might not reject.
    if (!in || fs::is_directory(path, ec))
        return Error{"\"" + path_text(path) + "\" cannot be read"};
    Digest d;
    std::vector<char> buffer(std::size_t{1} << 16);
    // The last short read sets eof and fail, but gcount still holds its bytes, so they are hashed
    // before the loop ends; bad() then separates a read error from the normal end.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        d.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return Error{"\"" + path_text(path) + "\" could not be read to its end"};
    return d.hex();
}

// The option decides the hashes: "Firmware + Configuration" hashes all three files, Firmware only
// the firmware, and Configuration only the two banks, and the rest stay empty. updater_started
// stays false for the caller to set.
UpdateRecord hand_off_record(const Boot_Parameters& p, std::chrono::system_clock::time_point now) {
    UpdateRecord r;
    r.time = iso8601_local(now);
    r.device = p.ip_address;
    r.option = update_option_name(p.option);
    r.read_back = p.read_back;
    const fs::path bin = p.project_folder / Bin_Folder;
    if (p.option != Update_Option::Configuration)
        r.sha256[static_cast<std::size_t>(HandedFile::Firmware)] =
            hash_or_missing(firmware_file(p.master_folder));
    if (p.option != Update_Option::Firmware) {
        r.sha256[static_cast<std::size_t>(HandedFile::Bank1)] = hash_or_missing(bin / Bank1_File);
        r.sha256[static_cast<std::size_t>(HandedFile::Bank2)] = hash_or_missing(bin / Bank2_File);
    }
    return r;
}

std::string update_log_text(std::span<const UpdateRecord> records) {
    const CsvRecord header(Column_Names.begin(), Column_Names.end());
    std::string text = std::string(Utf8_Bom) + csv_line(header, ',');
    for (const UpdateRecord& r : records)
        text += csv_line(record_fields(r, header), ',');
    return text;
}

Status append_update_record(const fs::path& project_dir, const UpdateRecord& record) {
    const fs::path file = project_dir / Update_Log_File;
    std::string bytes;
    std::error_code ec;
    // A file whose existence cannot be checked is treated as absent and written new.
    if (fs::exists(file, ec)) {
        Result<std::string> old = read_file(file, Update_Log_Max_Bytes);
        if (!old)
            return old.error();
        bytes = std::move(*old);
    }
    const std::string_view text = std::string_view(bytes).starts_with(Utf8_Bom)
                                      ? std::string_view(bytes).substr(Utf8_Bom.size())
                                      : bytes;
    // An empty or whitespace-only file (after the byte-order mark) is replaced with a fresh header
    // and this one record.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return write_file_atomic(file, update_log_text({&record, 1}));
    // A file that a spreadsheet program saved keeps its separator and its order of columns.
    const char separator = csv_separator(text);
    const Result<std::vector<CsvRecord>> header =
        parse_csv(text.substr(0, text.find_first_of("\r\n")), separator);
    if (!header || header->empty())
        return Error{"The first line of \"" + path_text(file) + "\" is not the record's header."};
    // The header must hold every known column before a line is added, so that the new line's
    // fields fall under the right names.
    if (const auto positions = column_positions(header->front()); !positions)
        return Error{"\"" + path_text(file) + "\": " + positions.error().message + "."};
    // bytes cannot be empty here because text held a non-blank character; the check puts the new
    // record on a line of its own.
    if (bytes.back() != '\n' && bytes.back() != '\r')
        bytes += "\r\n";
    bytes += csv_line(record_fields(record, header->front()), separator);
    return write_file_atomic(file, bytes);
}

Result<std::vector<UpdateRecord>> parse_update_log(std::string_view bytes) {
    if (bytes.starts_with(Utf8_Bom))
        bytes.remove_prefix(Utf8_Bom.size());
    // The separator is detected from the content, so files saved with semicolons parse too.
    Result<std::vector<CsvRecord>> records = parse_csv(bytes, csv_separator(bytes));
    if (!records)
        return Error{std::string(Update_Log_File) + ": " + records.error().message};
    std::vector<UpdateRecord> out;
    if (records->empty())
        return out;
    const CsvRecord& header = records->front();
    const Result<std::array<std::size_t, Column_Count>> positions = column_positions(header);
    if (!positions)
        return refused(1, positions.error().message);
    const std::array<std::size_t, Column_Count>& at = *positions;
    // k indexes the parsed records, so k + 1 is the record number that refused reports.
    for (std::size_t k = 1; k < records->size(); ++k) {
        const CsvRecord& f = (*records)[k];
        if (f.size() != header.size())
            return refused(k + 1, std::to_string(f.size()) + " fields where the header has " +
                                      std::to_string(header.size()));
        UpdateRecord r;
        r.time = f[at[Time]];
        r.device = f[at[Device]];
        r.option = f[at[Option]];
        // Only the exact texts "Y" and "N" are accepted, checked before either flag is set.
        for (const LogColumn c : {Read_Back, Started}) {
            const std::string& v = f[at[c]];
            if (v != "Y" && v != "N")
                return refused(k + 1, std::string(Column_Names[c]) + " is \"" + v + "\", not Y or N");
        }
        r.read_back = f[at[Read_Back]] == "Y";
        r.updater_started = f[at[Started]] == "Y";
        for (std::size_t h = 0; h < Handed_File_Count; ++h) {
            const std::string& v = f[at[Hash_Columns[h]]];
            if (!valid_hash(v))
                return refused(k + 1, std::string(Column_Names[Hash_Columns[h]]) +
                                          " is neither a SHA-256 in hexadecimal nor empty nor \"" +
                                          Missing_File_Hash + "\"");
            r.sha256[h] = v;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// A file whose existence cannot be checked counts as absent and gives no records.
Result<std::vector<UpdateRecord>> load_update_log(const fs::path& project_dir) {
    const fs::path file = project_dir / Update_Log_File;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return std::vector<UpdateRecord>();
    Result<std::string> bytes = read_file(file, Update_Log_Max_Bytes);
    if (!bytes)
        return bytes.error();
    return parse_update_log(*bytes);
}

} // namespace kt

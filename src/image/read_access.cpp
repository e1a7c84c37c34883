/*
 * Builds the gateway's Modbus access table in ImageState from the read and write rule rows of the
 * access document. Read_ModbusTCPM_SetAccess zeroes Access_Count, streams the document's rows into
 * AccessRows, and then calls finish. Read rows go into the table as they arrive. Write rows are
 * parsed into a pending list and appended only in finish, so every write rule follows every read
 * rule. read_row and write_row turn one row's attributes into an entry, deriving fields with
 * Read_Function, Write_Function, Access_Data_Bytes and Slave_Address_Value.
 */
#include "common/text.h"
#include "image/readers.h"
#include "image/row_attributes.h"
#include "tables/table_columns.h"

#include <string>

namespace kt {

namespace {

// Row attributes in the order the access editor writes them, named by its table descriptions.
constexpr auto read_names = attribute_names<stored_count(Read_Columns)>(Read_Columns);
constexpr auto write_names = attribute_names<stored_count(Write_Columns)>(Write_Columns);

constexpr std::size_t read_slot(int column) {
    return attribute_slot(Read_Columns, column);
}
constexpr std::size_t write_slot(int column) {
    return attribute_slot(Write_Columns, column);
}

// Both kinds share their first eight attributes.
constexpr std::size_t Enable = read_slot(ReadCol::Enable);
constexpr std::size_t IP_Address = read_slot(ReadCol::IP_Address);
constexpr std::size_t Port = read_slot(ReadCol::Port);
constexpr std::size_t Slave_ID = read_slot(ReadCol::Slave_ID);
constexpr std::size_t Type = read_slot(ReadCol::Type);
constexpr std::size_t Address = read_slot(ReadCol::Address);
constexpr std::size_t NPoint = read_slot(ReadCol::NPoint);
constexpr std::size_t PollTime = read_slot(ReadCol::PollTime);
// Write rows are read through the read-column slots named above, so those slots must sit at the
// same place in both column lists; this compile-time check covers two of them.
static_assert(PollTime == write_slot(WriteCol::PollTime) && Enable == write_slot(WriteCol::Enable));

constexpr std::size_t R_MaxError = read_slot(ReadCol::MaxError);
constexpr std::size_t R_Position = read_slot(ReadCol::Position);
constexpr std::size_t R_Bit = read_slot(ReadCol::Bit);
constexpr std::size_t R_Swap = read_slot(ReadCol::Swap);
constexpr std::size_t R_SwapWord = read_slot(ReadCol::SwapWord);
constexpr std::size_t R_Index_Topic = read_slot(ReadCol::Topic);

constexpr std::size_t W_OnChange = write_slot(WriteCol::OnChange);
constexpr std::size_t W_OnCMD = write_slot(WriteCol::OnCMD);
constexpr std::size_t W_MaxError = write_slot(WriteCol::MaxError);
constexpr std::size_t W_Position = write_slot(WriteCol::Position);
constexpr std::size_t W_Bit = write_slot(WriteCol::Bit);
constexpr std::size_t W_Swap = write_slot(WriteCol::Swap);
constexpr std::size_t W_SwapWord = write_slot(WriteCol::SwapWord);

// A row without "Enable" is used; otherwise only "Y" (trimmed, any case) enables it.
bool enabled(const RowAttributes& r) {
    // For example " y " passes after trimming and case folding, while "N", "yes" or an empty text
    // disable the row.
    return !r.has(Enable) || iequals_ascii(trim(r.text(Enable)), "Y");
}

// "a.b.c.d" as one number, first part in the most significant byte.
Result<std::uint32_t> slave_address(const RowAttributes& r) {
    Result<std::string_view> text = r.required(IP_Address);
    if (!text)
        return text.error();
    // Any text that cannot be split into four integers gives no value, and the error then quotes
    // the text exactly as written.
    if (const std::optional<std::uint32_t> value = Slave_Address_Value(*text))
        return *value;
    return r.error("the attribute \"IP_Address\" is \"" + std::string(*text) +
                   "\", which is not an address of four integers separated by dots.");
}

template <class T>
T low(std::int32_t v) {
    return static_cast<T>(static_cast<std::uint32_t>(v));
}

// Reads the attributes both row kinds share, in the order of the document's columns.
Status read_common(const RowAttributes& r, TModbusTCPM_Access& e) {
    // The address is checked first, so a row with a bad address reports that even when Slave_ID is
    // missing too. Port takes 502 as its fallback, and Slave_ID keeps only its low byte (257
    // stores 1).
    Result<std::uint32_t> ip = slave_address(r);
    if (!ip)
        return ip.error();
    e.IP_Address = *ip;
    e.Port = low<std::uint16_t>(r.integer(Port, 502));
    Result<std::int32_t> slave = r.required_integer(Slave_ID);
    if (!slave)
        return slave.error();
    e.Slave_ID = low<std::uint8_t>(*slave);
    return Status::success();
}

// Stores a required integer's low bits into `field`.
template <class T>
Status store_required(const RowAttributes& r, std::size_t attribute, T& field) {
    Result<std::int32_t> v = r.required_integer(attribute);
    if (!v)
        return v.error();
    field = low<T>(*v);
    return Status::success();
}

// NPoint must be stored before NByte is derived from it. A type outside the four names gives
// function 0, which Access_Data_Bytes counts at two bytes per point. Example: "Coil Status" with
// 10 points gives function 1 and NByte 2.
Status read_row(const RowAttributes& r, TModbusTCPM_Access& e) {
    if (Status s = read_common(r, e); !s)
        return s;
    Result<std::string_view> type = r.required(Type);
    if (!type)
        return type.error();
    e.Function = Read_Function(upper_ascii(*type));
    if (Status s = store_required(r, NPoint, e.NPoint); !s)
        return s;
    e.NByte = Access_Data_Bytes(e.Function, e.NPoint);
    if (Status s = store_required(r, Address, e.Address); !s)
        return s;
    if (Status s = store_required(r, PollTime, e.PollTime); !s)
        return s;
    if (Status s = store_required(r, R_MaxError, e.MaxError); !s)
        return s;
    e.Position = low<std::uint16_t>(r.integer(R_Position, 0));
    e.Bit = low<std::uint16_t>(r.integer(R_Bit, 0));
    // A read row's "Swap" counts only as exactly "Y"; "SwapWord" follows the usual test.
    e.Flags = 0;
    if (r.text(R_Swap) == "Y")
        e.Flags |= 0x04;
    if (r.yes(R_SwapWord))
        e.Flags |= 0x08;
    // Index_Topic falls back to 0 when the row has no topic.
    e.Index_Topic = low<std::uint16_t>(r.integer(R_Index_Topic, 0));
    return Status::success();
}

Status write_row(const RowAttributes& r, TModbusTCPM_Access& e) {
    if (Status s = read_common(r, e); !s)
        return s;
    // The point count is read before the type because Write_Function picks the single or multiple
    // code from it: "Holding Register" with 1 point gives 6, and with 3 points gives 16 and NByte
    // 6.
    Result<std::int32_t> points = r.required_integer(NPoint);
    if (!points)
        return points.error();
    e.NPoint = low<std::uint16_t>(*points);
    Result<std::string_view> type = r.required(Type);
    if (!type)
        return type.error();
    e.Function = Write_Function(upper_ascii(*type), *points);
    e.NByte = Access_Data_Bytes(e.Function, e.NPoint);
    if (Status s = store_required(r, Address, e.Address); !s)
        return s;
    // Unlike read rows, a write row's PollTime and MaxError are optional with 0, while Position
    // and Bit are required.
    e.PollTime = low<std::uint32_t>(r.integer(PollTime, 0));
    e.MaxError = low<std::uint32_t>(r.integer(W_MaxError, 0));
    e.Flags = 0;
    // Flag bits are 0x01 on change, 0x10 on command, and the same 0x04 and 0x08 swap bits that
    // read rows use.
    if (r.yes(W_OnChange))
        e.Flags |= 0x01;
    if (r.yes(W_OnCMD))
        e.Flags |= 0x10;
    if (Status s = store_required(r, W_Position, e.Position); !s)
        return s;
    if (Status s = store_required(r, W_Bit, e.Bit); !s)
        return s;
    if (r.yes(W_Swap))
        e.Flags |= 0x04;
    if (r.yes(W_SwapWord))
        e.Flags |= 0x08;
    e.Index_Topic = 0;
    return Status::success();
}

Error too_many_rules(const TableDesc& desc, std::size_t number) {
    return RowAttributes::row_error(
        desc.document, desc.element, number,
        "this enabled rule would be access entry " + std::to_string(Access_Entry_Count + 1) +
            ", but the gateway holds at most " + std::to_string(Access_Entry_Count) +
            " read and write rules; disable or delete rules.");
}

// Reads and Writes are indexes into this array; row and found use the same indexes.
constexpr const char* access_tables[] = {Read_Table.element, Write_Table.element};
constexpr const char* Save_Again = "save the access table again in the Modbus access editor.";
constexpr std::size_t Reads = 0;
constexpr std::size_t Writes = 1;

// The access document in one pass. The read rules come first in the table whatever the order
// of the two elements, so the write rules wait until the end of the document.
class AccessRows : public TableRows {
public:
    AccessRows(std::uint8_t mode, ImageState& image) : TableRows(access_tables), mode_(mode), image_(image) {}

    // The checks run in a fixed order: missing read table, the first read error, the synchronous
    // mode, then the missing write table. Pending writes are appended in document order. The
    // capacity test comes before the rule's own error, so a rule past the limit reports too many
    // rules even when it also failed to parse.
    Status finish() {
        if (!found(Reads))
            return missing_table(Read_Table.document, Reads, Save_Again);
        if (read_error_)
            return *read_error_;
        // The synchronous mode has no write rules; its document may even lack the element.
        if (mode_ == 0)
            return Status::success();
        if (!found(Writes))
            return missing_table(Write_Table.document, Writes, Save_Again);
        for (const Pending& p : writes_) {
            if (image_.Access_Count >= Access_Entry_Count)
                return too_many_rules(Write_Table, p.number);
            if (p.error)
                return *p.error;
            image_.ModbusTCPM_Access[image_.Access_Count++] = p.entry;
        }
        return Status::success();
    }

protected:
    void row(std::size_t table, std::size_t number, const char* const* attributes) override {
        if (table == Reads) {
            if (read_error_)
                return; // the first failing row is reported
            const RowAttributes r(Read_Table.document, Read_Table.element, number, attributes, read_names);
            if (!enabled(r))
                return;
            // Disabled rows return before this test and never count. The error therefore names the
            // first enabled rule that does not fit.
            if (image_.Access_Count >= Access_Entry_Count) {
                read_error_ = too_many_rules(Read_Table, number);
                return;
            }
            // The entry is built in place in the next free slot and counted only on success.
            // Because read_error_ stops every later read row, a failed slot is never reused.
            TModbusTCPM_Access& entry = image_.ModbusTCPM_Access[image_.Access_Count];
            entry = TModbusTCPM_Access{};
            if (Status s = read_row(r, entry); !s)
                read_error_ = s.error();
            else
                ++image_.Access_Count;
            return;
        }
        // A failing row ends the write rules, and so does one more rule than the gateway holds.
        if (mode_ == 0 || (!writes_.empty() && writes_.back().error) || writes_.size() > Access_Entry_Count)
            return;
        const RowAttributes r(Write_Table.document, Write_Table.element, number, attributes, write_names);
        if (!enabled(r))
            return;
        Pending& p = writes_.emplace_back();
        p.number = number;
        if (Status s = write_row(r, p.entry); !s)
            p.error = s.error();
    }

private:
    // One enabled write rule kept until finish: number names its row in messages, and error holds
    // its parse failure.
    struct Pending {
        TModbusTCPM_Access entry{};
        std::size_t number = 0;
        std::optional<Error> error;
    };

    std::uint8_t mode_;
    ImageState& image_;
    std::optional<Error> read_error_;
    std::vector<Pending> writes_;
};

} // namespace

// Expects an upper-case type; any other name gives 0.
std::uint8_t Read_Function(std::string_view type_upper) {
    static constexpr std::pair<std::string_view, std::uint8_t> codes[] = {
        {"COIL STATUS", 1}, {"INPUT STATUS", 2}, {"HOLDING REGISTER", 3}, {"INPUT REGISTER", 4}};
    for (const auto& [name, code] : codes)
        if (type_upper == name)
            return code;
    return 0;
}

std::uint8_t Write_Function(std::string_view type_upper, std::int32_t points) {
    if (type_upper == "COIL STATUS")
        return points == 1 ? 5 : 15;
    if (type_upper == "HOLDING REGISTER")
        return points == 1 ? 6 : 16;
    return 0;
}

// Functions 1, 2, 5 and 15 take one bit per point, rounded up, so 10 coils give 2 bytes. The
// others take two bytes per point of the count's low 8 bits, so 10 registers give 20.
std::uint8_t Access_Data_Bytes(std::uint8_t function, std::uint16_t points) {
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

std::optional<std::uint32_t> Slave_Address_Value(std::string_view text) {
    std::string_view rest = text;
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        std::string_view piece = rest;
        if (part < 3) {
            const std::size_t dot = rest.find('.');
            if (dot == std::string_view::npos)
                return std::nullopt;
            piece = rest.substr(0, dot);
            rest = rest.substr(dot + 1);
        }
        const std::optional<std::int32_t> v = parse_int32(trim(piece));
        if (!v)
            return std::nullopt;
        value = (value << 8) | (static_cast<std::uint32_t>(*v) & 0xFF);
    }
    return value;
}

Status Read_ModbusTCPM_SetAccess(std::string_view document, std::uint8_t mode, ImageState& image) {
    // If reading the events fails, that status is returned without finish, and the rules already
    // stored stay counted.
    image.Access_Count = 0;
    AccessRows rows(mode, image);
    if (Status s = read_xml_events(document, ModbusTCPM_SetAccess_File, rows); !s)
        return s;
    return rows.finish();
}

} // namespace kt

// The image read back: every field at its explicit offset through bounds-checked little-endian
// readers, in the order the compile lays the image out, so that each byte is either explained
// by a document value or refused with its offset.
#include "image/image_decode.h"

#include "common/text.h"
#include "image/image_types.h"
#include "image/le_bytes.h"
#include "image/readers.h"
#include "shell/comon.h"
#include "shell/project_layout.h"
#include "tables/table_columns.h"
#include "tables/template_span.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace kt {

namespace {

// The MQTT block starts right after the access table in bank 2. Block_Base is the device address
// of that start, and every text address in the block is compared against it: a text at block
// offset z must have the address Block_Base + z.
constexpr std::size_t Block_Start = Access_Table_Size; // in bank2.bin
constexpr std::uint32_t Block_Base =
    Bank2_Base + static_cast<std::uint32_t>(Access_Table_Size); // device address
// The row limits of the four tables, taken from each table's rules_other; they bound the topic
// counts and the numbers of read and write rules the decoder accepts.
constexpr std::size_t Max_Publish = static_cast<std::size_t>(Publish_Table.rules_other);
constexpr std::size_t Max_Subscribe = static_cast<std::size_t>(Subscribe_Table.rules_other);
constexpr std::size_t Max_Read = static_cast<std::size_t>(Read_Table.rules_other);
constexpr std::size_t Max_Write = static_cast<std::size_t>(Write_Table.rules_other);

// Zero-padded uppercase hex with a 0x prefix: hex(255, 4) gives "0x00FF", and hex(0x1A, 2) gives
// "0x1A". A value longer than the requested digits is printed in full.
std::string hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Takes a signed 64-bit value, so both uint32 fields and int32 fields are printed exactly, without
// wrapping.
std::string number(std::int64_t value) {
    return std::to_string(value);
}

// A 32-bit field that the compile filled from a document integer holds that integer's bits.
std::string signed_text(std::uint32_t bits) {
    // Reads the bits as two's complement: 0xFFFFFFFF gives "-1" and 10 gives "10". A document
    // value of -1 therefore comes back as "-1", not as 4294967295.
    return std::to_string(static_cast<std::int32_t>(bits));
}

// Row numbers as ranges: "2, 5-7".
std::string row_ranges(const std::vector<std::size_t>& rows) {
    // Runs of consecutive numbers are folded into ranges: {2, 5, 6, 7} gives "rows 2, 5-7", and
    // {4} gives "row 4". The input is expected to be ascending, because only neighbours that
    // differ by exactly 1 are joined.
    std::string out;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        out += (out.empty() ? "" : ", ") + std::to_string(rows[i]);
        if (j > i)
            out += "-" + std::to_string(rows[j]);
        i = j + 1;
    }
    return (rows.size() == 1 ? "row " : "rows ") + out;
}

// Why a text cannot stand in a document (which holds UTF-8 XML characters only), or "".
std::string unholdable(std::string_view text) {
    // The UTF-8 test runs first, so the byte scans below only ever see well-formed sequences. Byte
    // positions in the messages count from 1, so first_non_utf8 returning 0 is reported as "its
    // byte 1".
    if (const std::size_t bad = first_non_utf8(text); bad != std::string_view::npos)
        return "its byte " + std::to_string(bad + 1) + " is not UTF-8";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            return "its byte " + std::to_string(i + 1) + " is the control character " + hex(b, 2);
        if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return "its byte " + std::to_string(i + 1) + " starts a noncharacter (U+FFFE or U+FFFF)";
    }
    return {};
}

// The reader of one bank (or of the MQTT block inside bank 2): every read checks its bounds,
// and the first failure of the whole decode is kept; reads after it give 0.
class Reader {
public:
    // A start past the end of the bytes gives an empty view instead of an out-of-range subspan, so
    // every read then fails through has() and names the missing place. start_ is kept only so
    // messages can show offsets in the file.
    Reader(const char* file, std::span<const std::uint8_t> bytes, std::size_t start, bool block,
           std::optional<Error>& fault)
        : file_(file), bytes_(bytes.subspan(std::min(start, bytes.size()))), start_(start), block_(block),
          fault_(fault) {}

    std::size_t size() const { return bytes_.size(); }
    bool ok() const { return !fault_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    /// What reads at `at` are about, put before a failure's message ("publish entry 3").
    void set_context(std::string context) { context_ = std::move(context); }

    std::string where(std::size_t at) const {
        std::string w = std::string(file_) + ", offset " + hex(start_ + at, 4);
        if (block_)
            w += " (MQTT block offset " + std::to_string(at) + ")";
        return w;
    }

    void fail(std::size_t at, std::string_view what, std::string_view expected, std::string_view found) {
        fail_with(at, std::string(what) + ": expected " + std::string(expected) + ", found " +
                          std::string(found));
    }
    // Only the first fault of the whole decode is kept, and all three readers share it, so later
    // failures, which may just be knock-on effects, never replace the real cause.
    void fail_with(std::size_t at, const std::string& message) {
        if (!fault_)
            fault_ = Error{where(at) + ": " + (context_.empty() ? "" : context_ + ", ") + message};
    }

    // The test is written as n <= size - at, not at + n <= size, so a huge n or at cannot wrap
    // around and pass. For example, at = size gives true only for n = 0.
    bool has(std::size_t at, std::uint64_t n, std::string_view what) {
        if (at <= bytes_.size() && n <= bytes_.size() - at)
            return true;
        // The place named is where the bytes were expected, even beyond the end.
        fail_with(at, std::string(what) + ": expected " + std::to_string(n) + " bytes here, but " +
                          (block_ ? "the MQTT block" : std::string(file_)) + " ends at offset " +
                          hex(start_ + bytes_.size(), 4));
        return false;
    }
    // An out-of-range read records the fault and returns 0, so callers must check ok() before
    // relying on any value they read.
    std::uint8_t u8(std::size_t at, std::string_view what) {
        return has(at, 1, what) ? le::get_u8(bytes_, at) : 0;
    }
    std::uint16_t u16(std::size_t at, std::string_view what) {
        return has(at, 2, what) ? le::get_u16(bytes_, at) : 0;
    }
    std::uint32_t u32(std::size_t at, std::string_view what) {
        return has(at, 4, what) ? le::get_u32(bytes_, at) : 0;
    }
    std::int32_t i32(std::size_t at, std::string_view what) {
        return has(at, 4, what) ? le::get_i32(bytes_, at) : 0;
    }

    /// A field that the compile always writes the same.
    void expect_u8(std::size_t at, std::string_view what, std::uint8_t expected) {
        // The value is compared only while no fault is recorded, because after a failed read v is
        // a meaningless 0 and would produce a misleading "found 0x00".
        if (const std::uint8_t v = u8(at, what); ok() && v != expected)
            fail(at, what, hex(expected, 2), hex(v, 2));
    }
    void expect_u16(std::size_t at, std::string_view what, std::uint16_t expected) {
        if (const std::uint16_t v = u16(at, what); ok() && v != expected)
            fail(at, what, hex(expected, 4), hex(v, 4));
    }
    void expect_u32(std::size_t at, std::string_view what, std::uint32_t expected) {
        if (const std::uint32_t v = u32(at, what); ok() && v != expected)
            fail(at, what, hex(expected, 8), hex(v, 8));
    }
    // Reports the first nonzero byte at its own offset rather than at the start of the run, so the
    // message points at the exact byte.
    void expect_zeros(std::size_t at, std::size_t n, std::string_view what) {
        if (!has(at, n, what))
            return;
        for (std::size_t i = 0; i < n; ++i)
            if (bytes_[at + i] != 0)
                return fail(at + i, what, "0x00", hex(bytes_[at + i], 2));
    }
    /// A byte the compile stores from a check box: 0 or 1.
    bool flag8(std::size_t at, std::string_view what) {
        // Only 0 and 1 are accepted. A larger value records a fault and is returned as false, so
        // the row being built is discarded through the fault anyway.
        const std::uint8_t v = u8(at, what);
        if (ok() && v > 1)
            fail(at, what, "0 or 1", number(v));
        return v == 1;
    }
    bool flag32(std::size_t at, std::string_view what) {
        const std::uint32_t v = u32(at, what);
        if (ok() && v > 1)
            fail(at, what, "0 or 1", number(v));
        return v == 1;
    }

private:
    // file_ names the bank in messages. start_ is the offset of bytes_ inside that file. block_
    // adds the block-relative offset. fault_ refers to the Decoder's single shared fault. context_
    // prefixes messages until it is reset to empty.
    const char* file_;
    std::span<const std::uint8_t> bytes_;
    std::size_t start_;
    bool block_;
    std::optional<Error>& fault_;
    std::string context_;
};

// Offsets of the parameter record (bank 1) beyond those the compile shares.
namespace p1 {
constexpr std::size_t Timeout = 0x020, Cyclic = 0x024, Master_IP = 0x028, Master_SM = 0x02C,
                      Master_GAT = 0x030;
constexpr std::size_t Eth_IP = 0x184, Eth_SM = 0x188, Eth_GAT = 0x18C;
constexpr std::size_t SSID = 0x47C, PWD = 0x49C;
constexpr std::size_t DHCP_Flags = 0x4E8, AP_DHCP = 0x4EA, Secure = 0x4EB, DHCP_First = 0x4EC,
                      DHCP_SM = 0x4F0;
// AP_DHCP up to WiFi_Type covers AP_DHCP, Secure, DHCP_First, DHCP_SM, Lease and Max_Client, which
// is exactly the range read_parameters expects to be zero for a station. Channel and Auto_Channel
// are the next two bytes after WiFi_Type.
constexpr std::size_t Lease = 0x4F4, Max_Client = 0x4F8, WiFi_Type = 0x4F9, Channel = 0x4FA,
                      Auto_Channel = 0x4FB;
constexpr std::size_t WiFi_IP = 0x4FC, WiFi_SM = 0x500, WiFi_GAT = 0x504;
constexpr std::size_t WiFi2_IP = 0x508, WiFi2_SM = 0x50C, WiFi2_GAT = 0x510;
constexpr std::size_t Device_Name = 0x514, DNS_Secondary = 0x53C, DNS_Primary = 0x58C;
} // namespace p1

// The bytes of the parameter record that no document value fills: [first, last).
constexpr std::pair<std::size_t, std::size_t> Reserved[] = {
    {0x000, 0x020}, {0x034, 0x048}, {0x04C, 0x0C4}, {0x0C8, 0x184}, {0x190, 0x214},
    {0x414, 0x47C}, {0x4DC, 0x4E8}, {0x534, 0x53C}, {0x540, 0x58C}, {0x594, 0x7FC},
};

// The MQTT block's header: the texts in block order with the kind of field that locates
// each, and the numbers.
enum class TextField { Descriptor, WithLength, OffsetOnly };

// The header texts in one place, filled by read_header_texts and then read by read_parameters,
// check_defaults_without_parameters and name_certificates.
struct HeaderTexts {
    std::string server, client_id, will_topic, will_message, username, password;
    std::string server_cert, client_cert, client_key, key_pass, ntp, onconnect_topic, onconnect_message;
    std::string dali, ca_cert;
};

// A member pointer into HeaderTexts lets one loop fill every text, whichever of the three field
// kinds locates it. len_at is used only by WithLength entries and is 0 for the others.
struct HeaderText {
    TextField kind;
    std::size_t at;     ///< the descriptor or the address field
    std::size_t len_at; ///< the length field of a WithLength text
    const char* what;
    std::string HeaderTexts::*text;
};

// The order of these entries is the order in which the texts are laid out in the block. Each text
// found moves z_ forward, so moving an entry would make every later address check expect the wrong
// place.
constexpr HeaderText Header_Texts[] = {
    {TextField::OffsetOnly, 8, 0, "the broker address (MQTT_Server_URL)", &HeaderTexts::server},
    {TextField::Descriptor, 23, 0, "the client identifier (MQTT_Client_ID)", &HeaderTexts::client_id},
    {TextField::Descriptor, 47, 0, "the will topic (MQTT_Will_Topic_Name)", &HeaderTexts::will_topic},
    {TextField::Descriptor, 59, 0, "the will message (MQTT_Will_Message)", &HeaderTexts::will_message},
    {TextField::Descriptor, 73, 0, "the user name (MQTT_Username)", &HeaderTexts::username},
    {TextField::Descriptor, 85, 0, "the password (MQTT_Password)", &HeaderTexts::password},
    {TextField::WithLength, 129, 133, "the server certificate", &HeaderTexts::server_cert},
    {TextField::WithLength, 141, 145, "the client certificate", &HeaderTexts::client_cert},
    {TextField::WithLength, 149, 153, "the client key", &HeaderTexts::client_key},
    {TextField::OffsetOnly, 161, 0, "the key's pass phrase (TLS_Client_Auth_Key_Password)",
     &HeaderTexts::key_pass},
    {TextField::OffsetOnly, 165, 0, "the NTP server (NTP_Server_URL)", &HeaderTexts::ntp},
    {TextField::Descriptor, 174, 0, "the connection message's topic (MQTT_Connection_Topic_Name)",
     &HeaderTexts::onconnect_topic},
    {TextField::Descriptor, 186, 0, "the connection message (MQTT_Connection_Message)",
     &HeaderTexts::onconnect_message},
    {TextField::Descriptor, 200, 0, "the DALI answer topic, which this product leaves empty",
     &HeaderTexts::dali},
    {TextField::WithLength, 212, 216, "the CA certificate", &HeaderTexts::ca_cert},
};

// The certificate texts in the order of Certificate_Elements, with the file each becomes.
struct CertificateSlot {
    std::string HeaderTexts::*text;
    const char* file;
};
// The order must match Certificate_Elements index by index: name_certificates pairs
// Certificate_Slots[i] with Certificate_Elements[i].
constexpr CertificateSlot Certificate_Slots[] = {
    {&HeaderTexts::server_cert, "Server_Certificate.pem"},
    {&HeaderTexts::ca_cert, "CA_Certificate.pem"},
    {&HeaderTexts::client_cert, "Client_Certificate.pem"},
    {&HeaderTexts::client_key, "Client_Key.pem"},
};
// Ties the two tables together at compile time, so a change to one that leaves the other behind
// fails to build instead of pairing the wrong texts.
static_assert(std::size(Certificate_Slots) == std::size(Certificate_Elements));

// A certificate text that the compile read from a file: each line ended by CR LF, and no line
// break of another kind. Any other text is the parameter's own text (a name whose file was
// missing, or text typed into the field).
bool read_from_file(std::string_view text) {
    // "A\r\nB\r\n" passes. "A\nB\r\n" fails on the bare LF, "A\r\nB" fails because it does not end
    // with CR LF, and an empty text fails too, so an empty certificate is never treated as a file.
    if (!text.ends_with("\r\n"))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

// The list entry of a table column whose code is `code` under `code_of`, or nothing.
template <class CodeOf>
const char* item_with_code(std::span<const char* const> items, std::uint32_t code, CodeOf code_of) {
    // Returns the first list entry whose code equals the stored code, scanning in list order.
    for (const char* item : items)
        if (code_of(item) == code)
            return item;
    return nullptr;
}

// Maps a stored data type code back to its DataType_Items entry through DataType_Code, or returns
// null for a code that no entry has.
const char* data_type_name(std::uint32_t code) {
    return item_with_code(DataType_Items, code, [](const char* item) { return DataType_Code(item); });
}

// Decodes one pair of banks in a fixed order: the bank 1 frame, the MQTT header and its texts, the
// subscribe and publish tables, the access table, then the parameters. Each step runs only while
// no fault is recorded. z_ tracks where the next text must start, and each step moves it forward
// exactly as the layout does.
class Decoder {
public:
    // fault_ is declared before the three readers, so it is constructed before they bind their
    // references to it. The access reader sees only the first Block_Start bytes of bank 2, and the
    // block reader sees the rest, with offsets counted from the block's start.
    Decoder(std::span<const std::uint8_t> bank1, std::span<const std::uint8_t> bank2)
        : p_(Bank1_File, bank1, 0, false, fault_),
          access_(Bank2_File, bank2.first(std::min(bank2.size(), Block_Start)), 0, false, fault_),
          m_(Bank2_File, bank2, Block_Start, true, fault_) {}

    Result<DecodedImage> run();

private:
    bool ok() const { return !fault_; }

    void check_bank1_frame();
    void read_header();
    void read_header_texts();
    std::string text_of_length(std::uint64_t length, std::string_view what);
    std::string descriptor_text(std::size_t at, std::string_view what);
    std::string with_length_text(std::size_t at, std::size_t len_at, std::string_view what);
    std::string offset_only_text(std::size_t at, std::string_view what);
    void read_subscriptions();
    void read_publications();
    void read_access_table();
    void note_tables();
    void check_defaults_without_parameters();
    ParGenValues read_parameters();
    void read_gsm(ParGenValues& v);
    std::string byte_text(std::size_t at, std::size_t max_chars, const char* element);
    void put_octets(ParGenValues& v, const char* prefix, std::size_t at);
    void put_gateway(ParGenValues& v, const char* prefix, const char* enable, std::size_t at,
                     const char* what);
    void name_certificates(ParGenValues& v);
    // Records something the recovered project cannot reproduce, for the report. run later orders
    // these notes by document.
    void not_kept(const char* document, std::string what, std::string rows = {}) {
        out_.not_kept.push_back({document, std::move(what), std::move(rows)});
    }
    /// Marks parameters whose values the image does not keep.
    void lose(std::initializer_list<std::string_view> elements) {
        // kept_ is indexed by each element's position in pargen_elements(), and that is the form
        // in which it is handed out as parameter_kept.
        for (const std::string_view e : elements)
            kept_[static_cast<std::size_t>(pargen_element_position(e))] = false;
    }
    void lose_octets(std::string_view prefix) {
        // Marks a dotted address's four octet elements, prefix plus 1 to 4, as not kept.
        for (char k = '1'; k <= '4'; ++k)
            lose({std::string(prefix) + k});
    }

    std::optional<Error> fault_;
    Reader p_;      // bank1.bin
    Reader access_; // bank2.bin: the access table
    Reader m_;      // bank2.bin: the MQTT block, offsets from its start
    DecodedImage out_;

    std::uint8_t mode_ = 0;
    bool single_subscribe_ = false;
    // Starts at the block's first text offset. Every text read adds its length plus the zero byte
    // after it, and every array adds its size, so z_ always names the next place a text or array
    // must start.
    std::uint64_t z_ = MQTT_First_Text_Offset; // block offset of the next text, as the compile assigns it
    HeaderTexts texts_;
    // Set as soon as any byte text or GSM value holds a byte of 0x80 or above; read_parameters
    // uses it to add a single note about Latin-1.
    bool latin1_ = false; // a byte text held a byte from 0x80 up
    // Every element starts as kept; lose clears an element's flag when the image cannot reproduce
    // its value.
    std::vector<bool> kept_ = std::vector<bool>(pargen_elements().size(), true);
};

// Bank 1 must have the exact record size. Without that check, the subspans and the checksum loop
// below would read outside it.
Result<DecodedImage> Decoder::run() {
    if (p_.size() != Param_Device_Size)
        return Error{std::string(Bank1_File) + " is " + std::to_string(p_.size()) +
                     " bytes; expected exactly " + std::to_string(Param_Device_Size) +
                     " bytes (the parameter record)."};
    // Bank 2 must contain the whole access table and a block long enough to reach the first text
    // offset, and must not exceed Bank2_Capacity. access_.size() + m_.size() is the actual file
    // length reported in the message.
    const std::size_t bank2_size = Block_Start + m_.size();
    if (access_.size() < Block_Start || m_.size() < MQTT_First_Text_Offset || bank2_size > Bank2_Capacity)
        return Error{std::string(Bank2_File) + " is " + std::to_string(access_.size() + m_.size()) +
                     " bytes; expected " + std::to_string(Block_Start + MQTT_First_Text_Offset) + " to " +
                     std::to_string(Bank2_Capacity) + " bytes (the access table of " +
                     std::to_string(Access_Table_Size) + " bytes and an MQTT block of at least " +
                     std::to_string(MQTT_First_Text_Offset) + ")."};

    // The steps depend on each other in this order: the header's mode decides the subscribe limit
    // and which columns are valid, and the header texts must be read before the tables because z_
    // places the tables' texts after them.
    check_bank1_frame();
    if (ok())
        read_header();
    if (ok())
        read_header_texts();
    if (ok())
        read_subscriptions();
    if (ok())
        read_publications();
    // Every byte of the block must be accounted for by a text or an array. Extra bytes after the
    // last text are refused, pointing at the place where the block should have ended.
    if (ok() && z_ != m_.size())
        m_.fail_with(static_cast<std::size_t>(z_),
                     "the last text of the MQTT block ends here, but the block holds " +
                         std::to_string(m_.size() - z_) + " more bytes");
    if (ok())
        read_access_table();
    if (ok())
        note_tables();

    // An image compiled without a parameter document has an empty GSM settings field, which
    // every parameter document fills.
    const std::span<const std::uint8_t> gsm = p_.bytes().subspan(pd::GSM_Text, pd::GSM_Text_Size);
    // The compile fills the GSM field from every parameter document, so an all-zero field is the
    // one mark of an image compiled without ParGen; such an image is checked against the defaults
    // instead of being read as parameters.
    const bool without_parameters =
        std::all_of(gsm.begin(), gsm.end(), [](std::uint8_t b) { return b == 0; });
    if (ok() && without_parameters) {
        check_defaults_without_parameters();
        not_kept(ParGen_File,
                 "the whole document: the image comes from a project without one, so none is written");
    } else if (ok()) {
        ParGenValues v = read_parameters();
        if (ok()) {
            out_.parameters = std::move(v);
            out_.parameter_kept = kept_;
        }
    }
    // A fault from any step stops the decode here, so a partial DecodedImage is never returned.
    if (fault_)
        return *fault_;
    // The note names the documents in their order.
    const auto rank = [](const NotKept& item) {
        const std::string_view d = item.document;
        return d == ParGen_File ? 0 : d == MQTT_Set_Topic_File ? 1 : 2;
    };
    std::stable_sort(out_.not_kept.begin(), out_.not_kept.end(),
                     [&rank](const NotKept& a, const NotKept& b) { return rank(a) < rank(b); });
    return std::move(out_);
}

// Sums every byte before the checksum field as unsigned 32-bit and compares the total with the
// stored value. A mismatch stops the frame check early, since the reserved bytes behind a bad
// checksum would not be worth reporting.
void Decoder::check_bank1_frame() {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < pd::Checksum; ++i)
        sum += p_.bytes()[i];
    if (const std::uint32_t stored = p_.u32(pd::Checksum, "the checksum"); stored != sum)
        return p_.fail(pd::Checksum, "the checksum", hex(sum, 8) + " (the sum of the bytes 0x000 to 0x7FB)",
                       hex(stored, 8));
    // Reserved bytes are compared with what Init_Param_Device puts there, not with zero, so the
    // defaults decide the expected value of each byte.
    TParam_Device defaults{};
    Init_Param_Device(defaults);
    for (const auto& [first, last] : Reserved)
        for (std::size_t at = first; at < last && ok(); ++at)
            p_.expect_u8(at, "a reserved byte", defaults[at]);
    // The compile always places bank 2 at Bank2_Base and the MQTT block right after the access
    // table, so both stored addresses have a single valid value.
    p_.expect_u32(pd::Bank2_Address, "the device address of bank 2", Bank2_Base);
    p_.expect_u32(pd::MQTT_Address, "the device address of the MQTT block", Block_Base);
}

void Decoder::read_header() {
    // The low byte must be 0 or 2, bit 0x100 is the only other bit allowed, and all higher bits
    // must be clear. For example, 0x102 is the asynchronous mode with one subscription per topic,
    // while 0x001 or 0x200 is refused.
    const std::uint32_t mode = m_.u32(0, "the working mode");
    if (ok() && (((mode & 0xFF) != 0 && (mode & 0xFF) != 2) || (mode & ~0x1FFu) != 0))
        return m_.fail(0, "the working mode",
                       "0 (synchronous) or 2 (asynchronous), plus 0x100 for one subscription per topic",
                       hex(mode, 8));
    mode_ = static_cast<std::uint8_t>(mode & 0xFF);
    single_subscribe_ = (mode & 0x100) != 0;
    // Checks the four identifier bytes of both records one by one, so a mismatch points at the
    // exact byte that differs.
    for (std::size_t k = 0; k < 4; ++k) {
        m_.expect_u8(14 + k, "the connect data's identifier \"MQTC\"", static_cast<std::uint8_t>("MQTC"[k]));
        m_.expect_u8(39 + k, "the will's identifier \"MQTW\"", static_cast<std::uint8_t>("MQTW"[k]));
    }
    m_.expect_u32(18, "the connect data's version", 0);
    m_.expect_u8(22, "the MQTT version", 4);
    m_.expect_u32(43, "the will's version", 0);
    m_.expect_u32(157, "the key password flag, which this product leaves 0", 0);
    m_.expect_u8(199, "the QoS of the connection message, which is always 0", 0);
    // The shared empty text is the single zero byte that every empty WithLength and OffsetOnly
    // text points to, so it must really be 0.
    m_.expect_u8(Empty_String_Offset, "the shared empty text", 0);
}

std::string Decoder::text_of_length(std::uint64_t length, std::string_view what) {
    // at is clamped to the block size so that has() gets a valid start and reports the missing
    // bytes at the block's end. The length + 1 includes the terminating zero byte.
    const auto at = static_cast<std::size_t>(std::min<std::uint64_t>(z_, m_.size()));
    if (!m_.has(at, length + 1, std::string(what) + ", its text and the zero byte after it"))
        return {};
    const auto* first = reinterpret_cast<const char*>(m_.bytes().data() + at);
    const std::string_view text(first, static_cast<std::size_t>(length));
    // The text's declared length must reach all the way to its terminator; a zero byte inside it
    // would mean the stored length and the text disagree.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        m_.fail(at + zero, what, "a text of " + std::to_string(length) + " bytes without a zero byte in it",
                "a zero byte after " + std::to_string(zero));
        return {};
    }
    if (m_.bytes()[at + length] != 0) {
        m_.fail(at + static_cast<std::size_t>(length), std::string(what) + ": the byte after the text",
                "0x00", hex(m_.bytes()[at + length], 2));
        return {};
    }
    // The text has to be written back into an XML document, so bytes that no document can hold are
    // refused here, where the offset is still known.
    if (const std::string why = unholdable(text); !why.empty()) {
        m_.fail_with(at, std::string(what) + ": no document can hold this text: " + why);
        return {};
    }
    // Advanced only after every check has passed, so z_ never moves past a text that was refused.
    z_ += length + 1;
    return std::string(text);
}

std::string Decoder::descriptor_text(std::size_t at, std::string_view what) {
    // A 12-byte descriptor holds the address, a signed length and the address again. All three
    // zero is the way an empty text is written, and it uses no block space.
    const std::uint32_t address = m_.u32(at, what);
    const std::int32_t length = m_.i32(at + 4, what);
    const std::uint32_t again = m_.u32(at + 8, what);
    if (!ok() || (address == 0 && length == 0 && again == 0))
        return {};
    // A non-empty text must start exactly at z_. For example, with z_ = 300 the address must be
    // Block_Base + 300, or the texts are not where the compile lays them out.
    const auto expected = static_cast<std::uint32_t>(Block_Base + z_);
    if (address != expected)
        m_.fail(at, std::string(what) + ": the text's address",
                hex(expected, 8) + " (the next text's place), or 0 for an empty text", hex(address, 8));
    else if (again != address)
        m_.fail(at + 8, std::string(what) + ": the text's address, repeated", hex(address, 8), hex(again, 8));
    else if (length <= 0)
        m_.fail(at + 4, std::string(what) + ": the text's length",
                "at least 1 (an empty text has the address 0)", number(length));
    if (!ok())
        return {};
    return text_of_length(static_cast<std::uint64_t>(length), what);
}

std::string Decoder::with_length_text(std::size_t at, std::size_t len_at, std::string_view what) {
    // The length is in its own field at len_at. A length of 0 must point at the shared empty text,
    // and any other length must point at the next text's place.
    const std::uint32_t address = m_.u32(at, what);
    const std::uint32_t length = m_.u32(len_at, what);
    if (!ok())
        return {};
    const std::uint32_t expected =
        length == 0 ? Block_Base + Empty_String_Offset : static_cast<std::uint32_t>(Block_Base + z_);
    if (address != expected) {
        m_.fail(at, std::string(what) + ": the text's address",
                hex(expected, 8) + (length == 0 ? " (the shared empty text, as the length is 0)"
                                                : " (the next text's place)"),
                hex(address, 8));
        return {};
    }
    return length == 0 ? std::string() : text_of_length(length, what);
}

std::string Decoder::offset_only_text(std::size_t at, std::string_view what) {
    // There is no length field, so an address equal to the shared empty text means an empty text.
    // Any other address must be the next text's place, and the text's length is then found by
    // scanning for its zero byte.
    const std::uint32_t address = m_.u32(at, what);
    if (!ok() || address == Block_Base + Empty_String_Offset)
        return {};
    const auto expected = static_cast<std::uint32_t>(Block_Base + z_);
    if (address != expected) {
        m_.fail(at, std::string(what) + ": the text's address",
                hex(expected, 8) + " (the next text's place) or " + hex(Block_Base + Empty_String_Offset, 8) +
                    " (the shared empty text)",
                hex(address, 8));
        return {};
    }
    // The scan starts at z_, clamped to the block size. A zero byte right at the start is refused,
    // because an empty text would have used the shared empty address instead.
    const auto from = static_cast<std::size_t>(std::min<std::uint64_t>(z_, m_.size()));
    const auto rest = m_.bytes().subspan(from);
    const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (zero == rest.end()) {
        m_.fail_with(from, std::string(what) +
                               ": expected a text ended by a zero byte, but the MQTT block ends first");
        return {};
    }
    if (zero == rest.begin()) {
        m_.fail_with(from, std::string(what) +
                               ": expected a text of at least one byte here (an empty text has the address " +
                               hex(Block_Base + Empty_String_Offset, 8) + ")");
        return {};
    }
    return text_of_length(static_cast<std::uint64_t>(zero - rest.begin()), what);
}

void Decoder::read_header_texts() {
    // Stops at the first fault, because each text's expected address depends on where the previous
    // one ended.
    for (const HeaderText& t : Header_Texts) {
        if (!ok())
            return;
        switch (t.kind) {
        case TextField::Descriptor:
            texts_.*t.text = descriptor_text(t.at, t.what);
            break;
        case TextField::WithLength:
            texts_.*t.text = with_length_text(t.at, t.len_at, t.what);
            break;
        case TextField::OffsetOnly:
            texts_.*t.text = offset_only_text(t.at, t.what);
            break;
        }
    }
    // The DALI answer topic is always empty in this product's images, so any text there is refused
    // at its descriptor.
    if (ok() && !texts_.dali.empty())
        m_.fail(200, "the DALI answer topic", "an empty text",
                "a text of " + std::to_string(texts_.dali.size()) + " bytes");
}

// A topic of a table row: one line (the compile removes line breaks) that is not blank (a row
// with a blank topic ends its table in the windows).
void check_topic(Reader& r, std::size_t at, const std::string& topic) {
    // Runs only while no fault is recorded. It refuses topics that a recovered document would not
    // give back unchanged, because the compile strips line breaks and because a blank topic ends a
    // table.
    if (!r.ok())
        return;
    if (topic.find_first_of("\r\n") != std::string::npos)
        r.fail_with(at, "the topic holds a line break, which the compile removes from every topic");
    else if (trim(topic).empty())
        r.fail_with(at, "the topic is blank, but a row with a blank topic ends the topic table");
}

void Decoder::read_subscriptions() {
    // The synchronous mode allows at most one subscribe topic. The asynchronous mode allows up to
    // the subscribe table's rows. A negative count is refused before it is cast to a size.
    const std::int32_t count = m_.i32(97, "the number of subscribe topics");
    const std::size_t limit = mode_ == 0 ? 1 : Max_Subscribe;
    if (ok() && (count < 0 || static_cast<std::size_t>(count) > limit))
        return m_.fail(97, "the number of subscribe topics",
                       mode_ == 0 ? "0 or 1 (the synchronous mode subscribes to one topic)"
                                  : "0 to " + std::to_string(limit) + " (the rows of the subscribe table)",
                       number(count));
    const auto n = static_cast<std::size_t>(count);
    // With no topics, all three array addresses are the block's own start, Block_Base, and nothing
    // is added to z_.
    if (n == 0) {
        m_.expect_u32(101, "the address of the topic filters, without subscribe topics", Block_Base);
        m_.expect_u32(105, "the address of the QoS values, without subscribe topics", Block_Base);
        m_.expect_u32(109, "the address of the subscribe entries, without subscribe topics", Block_Base);
        return;
    }
    // Layout: the n topic descriptors, then their texts, then n QoS values followed directly by n
    // entries, then each entry's template text. z_ moves past the descriptor array before any
    // topic text is read, because those texts follow the whole array.
    const auto filters = static_cast<std::size_t>(z_);
    m_.expect_u32(101, "the address of the topic filters", static_cast<std::uint32_t>(Block_Base + z_));
    if (!m_.has(filters, std::uint64_t{Descriptor_Size} * n, "the topic filters"))
        return;
    z_ += std::uint64_t{Descriptor_Size} * n;
    std::vector<std::string> topics(n);
    for (std::size_t i = 0; i < n && ok(); ++i) {
        m_.set_context("subscribe topic " + std::to_string(i + 1));
        const std::size_t at = filters + Descriptor_Size * i;
        topics[i] = descriptor_text(at, "the topic");
        if (ok() && topics[i].empty())
            m_.fail_with(at, "the topic is empty, but a row with an empty topic ends the subscribe table");
        check_topic(m_, at, topics[i]);
    }
    m_.set_context({});
    if (!ok())
        return;
    // The QoS array starts where the last topic text ended, and the entries follow it after
    // QoS_Size * n bytes, which is what the two stored addresses must say.
    const auto qos_at = static_cast<std::size_t>(z_);
    m_.expect_u32(105, "the address of the QoS values", static_cast<std::uint32_t>(Block_Base + z_));
    m_.expect_u32(109, "the address of the subscribe entries",
                  static_cast<std::uint32_t>(Block_Base + z_ + std::uint64_t{QoS_Size} * n));
    const std::size_t entries = qos_at + QoS_Size * n;
    // Checks that both arrays fit before any entry is read, then moves z_ past them, so each
    // entry's template text is expected right after the last entry.
    if (!m_.has(qos_at, std::uint64_t{QoS_Size + Subscribe_Entry_Size} * n,
                "the QoS values and subscribe entries"))
        return;
    z_ += std::uint64_t{QoS_Size + Subscribe_Entry_Size} * n;

    // Collects the 1-based topic numbers whose template sets the position and length, so one note
    // can name them as ranges.
    std::vector<std::size_t> marker_rows;
    for (std::size_t i = 0; i < n && ok(); ++i) {
        m_.set_context("subscribe topic " + std::to_string(i + 1));
        const std::size_t e = entries + Subscribe_Entry_Size * i;
        Row row(SubCol::Count);
        row[SubCol::Topic] = topics[i];
        row[SubCol::QoS] = number(m_.i32(qos_at + QoS_Size * i, "the QoS"));
        const std::uint32_t position = m_.u32(e, "the position");
        const std::uint32_t length = m_.u32(e + 4, "the length");
        const std::uint32_t type = m_.u32(e + 8, "the data type");
        m_.expect_u32(e + 20, "the IP address, which is always 0", 0);
        m_.expect_u16(e + 24, "the port, which is always 0", 0);
        m_.expect_u8(e + 26, "the protocol, which is always 0", 0);
        // The template is read here, in entry order, which places each template text after the
        // previous entry's template.
        row[SubCol::Template] = offset_only_text(e + 12, "the template");
        if (const std::uint32_t output = m_.u32(e + 16, "the output template");
            ok() && output != Block_Base + Empty_String_Offset)
            m_.fail(e + 16, "the output template's address, which is always the shared empty text",
                    hex(Block_Base + Empty_String_Offset, 8), hex(output, 8));
        if (!ok())
            break;
        // In the synchronous mode the DataType, Position and Dimension cells stay empty, matching
        // the zeros the compile stores for them.
        if (mode_ == 0) {
            // The synchronous mode hides these columns and the compile stores 0.
            if (position != 0 || length != 0 || type != 0)
                m_.fail_with(
                    e, "the position, length and data type: expected 0 in the synchronous mode, found " +
                           number(position) + ", " + number(length) + " and " + number(type));
        } else {
            const char* name = data_type_name(type);
            if (!name)
                m_.fail(e + 8, "the data type", "0 to 4 (String, Int, Float, Base64, SInt)", number(type));
            else
                row[SubCol::DataType] = name;
            // When the template has @ markers, the stored position and length must be the span the
            // markers give, and the row's Position and Dimension are left empty, because the
            // compile ignores them in that case.
            if (const std::optional<TemplateSpan> span = Scan_Template_Span(row[SubCol::Template])) {
                // The template's markers decide the bytes; the row's own values are not kept.
                const auto first = static_cast<std::uint32_t>(span->first_byte);
                const auto bytes = static_cast<std::uint32_t>(span->byte_span);
                if (ok() && (position != first || length != bytes))
                    m_.fail_with(e, "the position and length: expected " + number(first) + " and " +
                                        number(bytes) + ", which the template's @ markers give, found " +
                                        number(position) + " and " + number(length));
                marker_rows.push_back(i + 1);
            } else {
                row[SubCol::Position] = signed_text(position);
                row[SubCol::Dimension] = signed_text(length);
            }
        }
        out_.subscribe.push_back(std::move(row));
    }
    m_.set_context({});
    // Each entry's output template is the shared empty text; its input template came first.
    if (!marker_rows.empty())
        not_kept(
            MQTT_Set_Topic_File,
            "Position and Dimension of the subscribe topics whose template's @ markers give the bytes, which "
            "the compile takes instead, so the recovered rows leave them empty",
            row_ranges(marker_rows));
}

void Decoder::read_publications() {
    // The count must lie between 0 and the publish table's rows; a negative count is refused
    // before it is cast to a size.
    const std::int32_t count = m_.i32(113, "the number of publish topics");
    if (ok() && (count < 0 || static_cast<std::size_t>(count) > Max_Publish))
        return m_.fail(113, "the number of publish topics",
                       "0 to " + std::to_string(Max_Publish) + " (the rows of the publish table)",
                       number(count));
    const auto n = static_cast<std::size_t>(count);
    if (n == 0)
        return m_.expect_u32(117, "the address of the publish entries, without publish topics", Block_Base);
    // Layout: the n publish entries, then for each entry in turn its mnemonic, topic and template
    // texts. z_ moves past the whole entry array before any text is read.
    const auto entries = static_cast<std::size_t>(z_);
    m_.expect_u32(117, "the address of the publish entries", static_cast<std::uint32_t>(Block_Base + z_));
    if (!m_.has(entries, std::uint64_t{Publish_Entry_Size} * n, "the publish entries"))
        return;
    z_ += std::uint64_t{Publish_Entry_Size} * n;
    bool line_breaks = false;
    for (std::size_t i = 0; i < n && ok(); ++i) {
        m_.set_context("publish topic " + std::to_string(i + 1));
        const std::size_t e = entries + Publish_Entry_Size * i;
        Row row(PubCol::Count);
        // Offsets inside an entry: 0 mnemonic, 4 topic descriptor, 16 retained, 17 QoS, 21 input
        // template, 25 template, 29 source IP, 33 position, 37 length, 39 type, 41 timer, 45
        // triggers.
        const bool retained = m_.flag8(e + 16, "the retained flag");
        row[PubCol::Retained] = retained ? "Y" : "N";
        row[PubCol::QoS] = number(m_.i32(e + 17, "the QoS"));
        m_.expect_u32(e + 29, "the source IP address, which is always 0", 0);
        const std::uint32_t position = m_.u32(e + 33, "the position");
        const std::uint16_t length = m_.u16(e + 37, "the length");
        const std::uint16_t type = m_.u16(e + 39, "the data type");
        const std::uint32_t timer = m_.u32(e + 41, "the timer");
        const std::uint32_t options = m_.u32(e + 45, "the triggers");
        // Only the three trigger bits are allowed. For example, 5 means on change plus on timer,
        // and 8 is refused.
        if (ok() && (options & ~7u) != 0)
            m_.fail(e + 45, "the triggers", "only on change (1), on command (2) and on timer (4)",
                    hex(options, 8));
        row[PubCol::OnChange] = (options & 1u) ? "Y" : "N";
        row[PubCol::OnCMD] = (options & 2u) ? "Y" : "N";
        row[PubCol::OnTimer] = (options & 4u) ? "Y" : "N";
        // Time is filled only for a timer topic. Any other topic must store 0, and note_tables
        // reports its Time as not kept.
        if (options & 4u)
            row[PubCol::Time] = signed_text(timer);
        else if (ok() && timer != 0)
            m_.fail(e + 41, "the timer of a topic not sent on a timer", "0", number(timer));
        // The synchronous mode stores zeros and leaves DataType, Dimension and Position empty; the
        // asynchronous mode fills all three from the entry.
        if (mode_ == 0) {
            if (ok() && (position != 0 || length != 0 || type != 0))
                m_.fail_with(
                    e + 33, "the position, length and data type: expected 0 in the synchronous mode, found " +
                                number(position) + ", " + number(length) + " and " + number(type));
        } else {
            const char* name = data_type_name(type);
            if (ok() && !name)
                m_.fail(e + 39, "the data type", "0 to 4 (String, Int, Float, Base64, SInt)", number(type));
            row[PubCol::DataType] = name ? name : "";
            row[PubCol::Dimension] = number(length);
            row[PubCol::Position] = signed_text(position);
        }
        out_.publish.push_back(std::move(row));
    }
    // The texts follow all the entries, each entry's in the order the compile placed them.
    for (std::size_t i = 0; i < n && ok(); ++i) {
        m_.set_context("publish topic " + std::to_string(i + 1));
        const std::size_t e = entries + Publish_Entry_Size * i;
        Row& row = out_.publish[i];
        // Within each entry the texts come in the order mnemonic, topic, template; that order
        // decides where each offset_only_text and descriptor_text expects its text.
        row[PubCol::Mnemonic] = offset_only_text(e, "the mnemonic");
        row[PubCol::Topic] = descriptor_text(e + 4, "the topic");
        if (ok() && row[PubCol::Topic].empty())
            m_.fail_with(e + 4, "the topic is empty, but a row with an empty topic ends the publish table");
        check_topic(m_, e + 4, row[PubCol::Topic]);
        if (const std::uint32_t input = m_.u32(e + 21, "the input template");
            ok() && input != Block_Base + Empty_String_Offset)
            m_.fail(e + 21, "the input template's address, which is always the shared empty text",
                    hex(Block_Base + Empty_String_Offset, 8), hex(input, 8));
        row[PubCol::Template] = offset_only_text(e + 25, "the template");
        line_breaks = line_breaks || row[PubCol::Template].find_first_of("\r\n") != std::string::npos;
    }
    m_.set_context({});
    // Line breaks reach a publish template only where the document allows them.
    out_.allow_cr_lf = line_breaks;
    if (!line_breaks)
        not_kept(
            MQTT_Set_Topic_File,
            "Option_Allow_CR_LF (\"Allow CR and LF in Template\"), which shows only in a publish template "
            "that holds a line break");
}

std::string ip_text(std::uint32_t value) {
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
           std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

void Decoder::read_access_table() {
    // The access entry count is kept in bank 1, not in the access table, and it may not exceed the
    // table's fixed number of entries.
    const std::uint32_t count = p_.u32(pd::Access_Count, "the number of Modbus access entries");
    if (ok() && count > Access_Entry_Count)
        return p_.fail(pd::Access_Count, "the number of Modbus access entries",
                       "at most " + std::to_string(Access_Entry_Count), number(count));
    Reader& a = access_;
    // Walks every slot of the fixed-size table, not just the counted ones, so bytes left in unused
    // slots are caught too.
    for (std::size_t i = 0; i < Access_Entry_Count && ok(); ++i) {
        const std::size_t e = i * Access_Entry_Size;
        const std::span<const std::uint8_t> entry = a.bytes().subspan(e, Access_Entry_Size);
        const bool zero = std::all_of(entry.begin(), entry.end(), [](std::uint8_t b) { return b == 0; });
        a.set_context("access entry " + std::to_string(i + 1));
        // Slots after the count must be all zero. When one is not, expect_zeros names its first
        // nonzero byte.
        if (i >= count) {
            if (!zero)
                a.expect_zeros(e, Access_Entry_Size,
                               "an entry after the " + std::to_string(count) +
                                   " that bank1.bin counts at offset 0x0048, which the compile leaves 0");
            continue;
        }
        // Codes 1 to 4 are read rules; 5, 6, 15 and 16 are write rules; every other code is
        // refused.
        const std::uint8_t function = a.u8(e + 9, "the Modbus function code");
        const bool is_read = function >= 1 && function <= 4;
        const bool is_write = function == 5 || function == 6 || function == 15 || function == 16;
        if (!is_read && !is_write)
            return a.fail(e + 9, "the Modbus function code",
                          "1 to 4 (a read rule) or 5, 6, 15, 16 (a write rule)", number(function));
        // Once a write rule has been seen, a read rule is refused, because the compile packs every
        // read rule before the write rules.
        if (is_read && !out_.write.empty())
            return a.fail(e + 9, "the Modbus function code",
                          "5, 6, 15 or 16: the compile places every read rule before the write rules",
                          number(function));
        if (is_write && mode_ == 0)
            return a.fail(e + 9, "the Modbus function code",
                          "1 to 4: the synchronous mode has no write rules", number(function));
        // Refuses the rule that would overflow its table, because the recovered document could not
        // hold it.
        if (is_read ? out_.read.size() == Max_Read : out_.write.size() == Max_Write)
            return a.fail_with(e, std::string("one rule more than the ") +
                                      std::to_string(is_read ? Max_Read : Max_Write) +
                                      (is_read ? " rows of the read table" : " rows of the write table"));

        // Entry offsets: 0 position, 2 start bit, 4 poll time, 8 slave ID, 9 function, 10 address,
        // 12 points, 14 port, 16 IP, 20 topic index, 24 maximum error count, 30 data byte count,
        // 31 flags; bytes 22-23 and 28-29 are zero.
        const std::uint16_t position = a.u16(e, "the position");
        const std::uint16_t bit = a.u16(e + 2, "the start bit");
        const std::uint32_t poll = a.u32(e + 4, "the poll time");
        const std::uint8_t slave = a.u8(e + 8, "the slave ID");
        const std::uint16_t address = a.u16(e + 10, "the Modbus address");
        const std::uint16_t points = a.u16(e + 12, "the number of points");
        const std::uint16_t port = a.u16(e + 14, "the port");
        const std::uint32_t ip = a.u32(e + 16, "the slave's IP address");
        const std::uint16_t topic = a.u16(e + 20, "the topic index");
        a.expect_zeros(e + 22, 2, "bytes the compile leaves 0");
        const std::uint32_t max_error = a.u32(e + 24, "the maximum error count");
        a.expect_zeros(e + 28, 2, "bytes the compile leaves 0");
        // The data byte count is fully determined by the function and the number of points, so it
        // is checked rather than kept.
        a.expect_u8(e + 30, "the number of data bytes for " + std::to_string(points) + " points",
                    Access_Data_Bytes(function, points));
        const std::uint8_t flags = a.u8(e + 31, "the flags");
        if (!ok())
            return;

        // Finds the list entry whose code under code_of equals the stored function code, or null
        // when none has it.
        const auto type_of = [&](std::span<const char* const> items, auto code_of) {
            return item_with_code(items, function, code_of);
        };
        if (is_read) {
            // A read rule may set only the swap bits 0x04 and 0x08. For example, flags 0x0C is
            // both swaps, and 0x01 is refused.
            if ((flags & ~0x0Cu) != 0)
                return a.fail(e + 31, "the flags of a read rule", "only swap (0x04) and swap word (0x08)",
                              hex(flags, 2));
            Row row(ReadCol::Count);
            row[ReadCol::Enable] = "Y";
            row[ReadCol::IP_Address] = ip_text(ip);
            row[ReadCol::Port] = number(port);
            row[ReadCol::Slave_ID] = number(slave);
            row[ReadCol::Type] =
                type_of(Read_Type_Items, [](const char* t) { return Read_Function(upper_ascii(t)); });
            row[ReadCol::Address] = number(address);
            row[ReadCol::NPoint] = number(points);
            row[ReadCol::PollTime] = signed_text(poll);
            row[ReadCol::MaxError] = signed_text(max_error);
            // The synchronous mode hides position and start bit; a cell never filled compiles to 0.
            row[ReadCol::Position] = mode_ == 0 && position == 0 ? "" : number(position);
            row[ReadCol::Bit] = mode_ == 0 && bit == 0 ? "" : number(bit);
            row[ReadCol::Swap] = (flags & 0x04) ? "Y" : "N";
            row[ReadCol::SwapWord] = (flags & 0x08) ? "Y" : "N";
            // A rule whose topic is not in the list is stored as -1, whose low 16 bits the image keeps.
            row[ReadCol::Topic] = topic == 0xFFFF ? "-1" : number(topic);
            out_.read.push_back(std::move(row));
            continue;
        }
        // A write type's code depends on the number of points, so the same function code can match
        // for one point count and match nothing for another; a null result is refused with the
        // codes that fit this point count.
        const char* type = type_of(
            Write_Type_Items, [points](const char* t) { return Write_Function(upper_ascii(t), points); });
        if (!type)
            return a.fail(e + 9, "the Modbus function code",
                          points == 1 ? std::string("5 or 6 (a write rule of one point)")
                                      : "15 or 16 (a write rule of " + std::to_string(points) + " points)",
                          number(function));
        // Write rules are not linked to a topic, so their topic index must be 0.
        if (topic != 0)
            return a.fail(e + 20, "the topic index of a write rule", "0", number(topic));
        // Mask 0x1D allows bits 0x01, 0x04, 0x08 and 0x10. For example, 0x11 is on change plus on
        // command, and 0x02 is refused.
        if ((flags & ~0x1Du) != 0)
            return a.fail(e + 31, "the flags of a write rule",
                          "only on change (0x01), swap (0x04), swap word (0x08) and on command (0x10)",
                          hex(flags, 2));
        Row row(WriteCol::Count);
        row[WriteCol::Enable] = "Y";
        row[WriteCol::IP_Address] = ip_text(ip);
        row[WriteCol::Port] = number(port);
        row[WriteCol::Slave_ID] = number(slave);
        row[WriteCol::Type] = type;
        row[WriteCol::Address] = number(address);
        row[WriteCol::NPoint] = number(points);
        row[WriteCol::PollTime] = signed_text(poll);
        row[WriteCol::OnChange] = (flags & 0x01) ? "Y" : "N";
        row[WriteCol::OnCMD] = (flags & 0x10) ? "Y" : "N";
        row[WriteCol::MaxError] = signed_text(max_error);
        row[WriteCol::Position] = number(position);
        row[WriteCol::Bit] = number(bit);
        row[WriteCol::Swap] = (flags & 0x04) ? "Y" : "N";
        row[WriteCol::SwapWord] = (flags & 0x08) ? "Y" : "N";
        out_.write.push_back(std::move(row));
    }
    a.set_context({});
}

void Decoder::note_tables() {
    // Every recovered rule comes back with Enable set to Y, so this note is always added: any
    // disabled rules the document had cannot be recovered.
    not_kept(ModbusTCPM_SetAccess_File, "the disabled rules");
    if (!out_.read.empty() || !out_.write.empty())
        not_kept(ModbusTCPM_SetAccess_File, "the mnemonics of the read and write rules");
    if (mode_ == 0)
        not_kept(ModbusTCPM_SetAccess_File, "the write rules, which the synchronous mode does not use");
    if (!out_.subscribe.empty())
        not_kept(MQTT_Set_Topic_File, "the mnemonics of the subscribe topics");
    if (mode_ == 0 && !out_.subscribe.empty())
        not_kept(MQTT_Set_Topic_File,
                 "the subscribe topics after the first, which the synchronous mode does not use");
    if (!out_.publish.empty() || !out_.subscribe.empty())
        not_kept(
            MQTT_Set_Topic_File,
            std::string(
                "the columns the topic window never shows (IPAddress, FormatHex, InputTemplate; Port, "
                "EthType and Retained of the subscribe topics)") +
                (mode_ == 0 ? " and those the synchronous mode hides (DataType, Dimension, Position)" : ""));
    // The note is added when at least one publish topic is not sent on a timer, since those
    // topics' Time values were not stored.
    if (std::any_of(out_.publish.begin(), out_.publish.end(),
                    [](const Row& r) { return r[PubCol::OnTimer] != "Y"; }))
        not_kept(MQTT_Set_Topic_File, "Time(ms) of the publish topics that are not sent on a timer");
}

// Called when the GSM field is empty: the whole parameter record and every parameter field of the
// MQTT header must then hold exactly what a compile without ParGen leaves there.
void Decoder::check_defaults_without_parameters() {
    TParam_Device defaults{};
    Init_Param_Device(defaults);
    // Every byte but the entry count, the two device addresses and the checksum.
    for (std::size_t at = 0; at < pd::Checksum && ok(); ++at) {
        // These three 4-byte fields are skipped because the compile fills them even without a
        // parameter document.
        if ((at >= pd::Access_Count && at < pd::Access_Count + 4) ||
            (at >= pd::Bank2_Address && at < pd::Bank2_Address + 4) ||
            (at >= pd::MQTT_Address && at < pd::MQTT_Address + 4))
            continue;
        p_.expect_u8(at,
                     "a parameter of an image without parameter document (its GSM settings field is empty)",
                     defaults[at]);
    }
    constexpr const char* What =
        "a parameter of an image without parameter document (its GSM settings field is empty)";
    // The header's numbers must all be zero as well; offset 0 being zero also means the mode must
    // be synchronous.
    for (const std::size_t at : {4u, 121u, 125u, 137u, 169u})
        m_.expect_u32(at, What, 0);
    m_.expect_u16(12, What, 0);
    m_.expect_u16(35, What, 0);
    for (const std::size_t at : {37u, 38u, 71u, 72u, 173u, 198u})
        m_.expect_u8(at, What, 0);
    m_.expect_u32(0, What, 0);
    // Runs after read_header_texts, so texts_ is filled, and every header text must be empty.
    for (const HeaderText& t : Header_Texts)
        if (ok() && !(texts_.*t.text).empty())
            m_.fail(t.at, std::string(What) + ": " + t.what, "an empty text",
                    "a text of " + std::to_string((texts_.*t.text).size()) + " bytes");
}

// One byte per character, as the compile keeps byte texts; characters from 0x80 are read as
// Latin-1 since the image cannot tell them from others with the same low byte.
std::string Decoder::byte_text(std::size_t at, std::size_t max_chars, const char* element) {
    // The field is max_chars + 1 bytes. For max_chars 31: "abc" has length 3 and bytes 3 to 31
    // must be zero; 31 characters leave only byte 31 to check; with no zero byte at all, length is
    // 32 and byte 31 is refused.
    if (!p_.has(at, max_chars + 1, element))
        return {};
    const std::span<const std::uint8_t> field = p_.bytes().subspan(at, max_chars + 1);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - field.begin());
    // The field's last byte stays 0 after the longest text; so do the bytes after a shorter one.
    for (std::size_t i = std::min(length, max_chars); i <= max_chars; ++i)
        if (field[i] != 0) {
            p_.fail(at + i,
                    std::string(element) + ": a byte after the text's end (at most " +
                        std::to_string(max_chars) + " characters)",
                    "0x00", hex(field[i], 2));
            return {};
        }
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = field[i];
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            p_.fail_with(at + i, std::string(element) + ": the control character " + hex(b, 2) +
                                     ", which no document can hold");
            return {};
        }
        latin1_ = latin1_ || b >= 0x80;
        append_utf8(text, b);
    }
    // A text of exactly max_chars characters may have been cut by the compile, so the note is
    // added; the device name is left out of this note.
    if (length == max_chars && std::string_view(element) != "Eth_Conn_Device_Name")
        not_kept(ParGen_File, std::string(element) + " after its " + std::to_string(max_chars) +
                                  "th character, if it was longer: the image keeps " +
                                  std::to_string(max_chars));
    return text;
}

void Decoder::put_octets(ParGenValues& v, const char* prefix, std::size_t at) {
    // Octet k comes from byte at + k and is stored under the element prefix followed by '1' to
    // '4'.
    for (std::size_t k = 0; k < 4; ++k)
        v[std::string(prefix) + char('1' + k)].text = number(p_.u8(at + k, prefix));
}

// A gateway that is off is stored as 255.255.255.255, so its address is not kept.
void Decoder::put_gateway(ParGenValues& v, const char* prefix, const char* enable, std::size_t at,
                          const char* what) {
    // An all-ones value means the gateway is off. In that case the enable box is left unchecked
    // and the four octets are marked as lost, since the stored bytes say nothing about them.
    const std::uint32_t bytes = p_.u32(at, prefix);
    v[enable].checked = bytes != 0xFFFFFFFFu;
    if (v[enable].checked) {
        put_octets(v, prefix, at);
    } else {
        not_kept(ParGen_File, std::string(what) + " while it is off (" + prefix + "1-4)");
        lose_octets(prefix);
    }
}

// The GSM settings text, KEY=value lines ended by CR LF; the field keeps its first 512
// characters, so a longer text is cut and the values after the cut are not kept.
void Decoder::read_gsm(ParGenValues& v) {
    // Works on the whole field. cut is true when no zero byte is found, meaning the text filled
    // the field and the compile may have cut it.
    const std::span<const std::uint8_t> field = p_.bytes().subspan(pd::GSM_Text, pd::GSM_Text_Size);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    const bool cut = end == field.end();
    const auto length = static_cast<std::size_t>(end - field.begin());
    // Every byte after the terminating zero byte must also be zero; the message names the first
    // one that is not.
    for (std::size_t i = length; i < field.size(); ++i)
        if (field[i] != 0)
            return p_.fail(pd::GSM_Text + i, "the GSM/GPRS settings: a byte after the text's end", "0x00",
                           hex(field[i], 2));
    const std::string_view text(reinterpret_cast<const char*>(field.data()), length);

    struct Line {
        const char* key;
        const char* element;
    };
    static constexpr Line Lines[] = {
        {"PIN=", "GSM_GPRS_PIN"},
        {"APN=", "GSM_GPRS_APN"},
        {"AUTHTYPE=", "GSM_GPRS_AUTHTYPE"},
        {"USERNAME=", "GSM_GPRS_USERNAME"},
        {"PASSWORD=", "GSM_GPRS_PASSWORD"},
        {"PIN2=", "GSM_GPRS_PIN_2"},
        {"APN2=", "GSM_GPRS_APN_2"},
        {"AUTHTYPE2=", "GSM_GPRS_AUTHTYPE_2"},
        {"USERNAME2=", "GSM_GPRS_USERNAME_2"},
        {"PASSWORD2=", "GSM_GPRS_PASSWORD_2"},
        {"SIM=", "GSM_GPRS_MAIN_SIM"},
    };
    constexpr std::size_t First_SIM_Lines = 5;
    std::size_t pos = 0;
    bool lost = false; // the cut fell before the last line's end
    for (std::size_t k = 0; k < std::size(Lines) && ok(); ++k) {
        const Line& line = Lines[k];
        const std::string_view key = line.key;
        // The values from a line the cut reaches are not kept (whether the second SIM is on
        // neither, when the cut falls just before its lines).
        const auto lose_from = [&](std::size_t first) {
            lost = true;
            if (first <= First_SIM_Lines && !v["GSM_GPRS_ENABLE_SECOND_SIM"].checked)
                lose({"GSM_GPRS_ENABLE_SECOND_SIM"});
            for (std::size_t l = first; l < std::size(Lines); ++l)
                lose({Lines[l].element});
        };
        // Reaching the end of the text right before the fifth line means the second SIM is off,
        // unless the text was cut there; any text that follows turns the second SIM on.
        if (k == First_SIM_Lines) {
            // The second SIM's lines follow only when it is on.
            if (pos == text.size()) {
                if (cut)
                    lose_from(k);
                break;
            }
            v["GSM_GPRS_ENABLE_SECOND_SIM"].checked = true;
        }
        const std::string_view rest = text.substr(pos);
        // A cut text that ends partway through a key is treated as cut: for example, rest "AP"
        // against key "APN=" loses this line and every line after it.
        if (cut && rest.size() < key.size() && key.starts_with(rest)) {
            lose_from(k);
            break;
        }
        // Lines must appear in the table's order; the message shows up to 12 bytes of what stands
        // there instead.
        if (!rest.starts_with(key))
            return p_.fail(pd::GSM_Text + pos, "the GSM/GPRS settings",
                           "the line \"" + std::string(key) + "...\"",
                           "\"" + std::string(rest.substr(0, std::min<std::size_t>(rest.size(), 12))) + "\"");
        const std::size_t from = pos + key.size();
        // A line without CR LF is allowed only as the last line of a cut text. Its value then runs
        // to the end of the text, without a trailing lone CR, and is marked lost because it may be
        // incomplete.
        std::size_t to = text.find("\r\n", from);
        const bool last = to == std::string_view::npos;
        if (last && !cut)
            return p_.fail_with(pd::GSM_Text + from, "the GSM/GPRS settings: the line \"" + std::string(key) +
                                                         "...\" has no CR LF at its end");
        if (last) {
            to = text.size() - (text.ends_with('\r') ? 1 : 0);
            lose_from(k);
        }
        std::string value;
        for (std::size_t i = from; i < to; ++i) {
            const auto b = static_cast<std::uint8_t>(text[i]);
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
                return p_.fail_with(pd::GSM_Text + i, "the GSM/GPRS settings: the control character " +
                                                          hex(b, 2) + ", which no document can hold");
            latin1_ = latin1_ || b >= 0x80;
            append_utf8(value, b);
        }
        const ParElement& element = *find_pargen_element(line.element);
        // Text elements keep the value as it is. List elements store an entry's position: the SIM
        // line maps the entry "SIM 2" to "2" and any other entry to "1", and the authentication
        // type is matched through AuthType_Index. A cut list line with an empty value keeps its
        // default position.
        if (element.kind == ParKind::Text) {
            v[line.element].text = value;
        } else if (!(last && value.empty())) {
            // A list: the authentication type by its code, the main SIM by its number.
            int found = -1;
            for (std::size_t i = 0; i < element.entries.size(); ++i) {
                const std::string entry = element.entries[i].fixed;
                const std::string code =
                    key.starts_with("SIM") ? (entry == "SIM 2" ? "2" : "1") : AuthType_Index(entry);
                if (code == value)
                    found = static_cast<int>(i);
            }
            if (found < 0)
                return p_.fail(pd::GSM_Text + from, std::string("the GSM/GPRS settings, ") + line.key,
                               key.starts_with("SIM") ? "1 or 2" : "0 to 3 (None, PAP, CHAP, PAP or CHAP)",
                               "\"" + value + "\"");
            v[line.element].position = found;
        }
        if (last)
            break;
        pos = to + 2;
        // The SIM line is the last one a settings text can hold, so any text after it is refused.
        if (k + 1 == std::size(Lines) && pos != text.size())
            return p_.fail(pd::GSM_Text + pos, "the GSM/GPRS settings",
                           "their end after the line \"SIM=...\"", "more text");
    }
    if (ok() && !cut && pos != text.size() && !v["GSM_GPRS_ENABLE_SECOND_SIM"].checked)
        return p_.fail(pd::GSM_Text + pos, "the GSM/GPRS settings", "their end or the line \"PIN2=...\"",
                       "\"" + std::string(text.substr(pos, 12)) + "\"");
    // When the second SIM is off and its flag was not lost to a cut, its settings were never
    // written, so all of them are marked not kept under one note.
    if (!v["GSM_GPRS_ENABLE_SECOND_SIM"].checked &&
        kept_[static_cast<std::size_t>(pargen_element_position("GSM_GPRS_ENABLE_SECOND_SIM"))]) {
        not_kept(ParGen_File,
                 "the second SIM's settings while it is off (GSM_GPRS_PIN_2 to GSM_GPRS_MAIN_SIM)");
        for (std::size_t l = First_SIM_Lines; l < std::size(Lines); ++l)
            lose({Lines[l].element});
    }
    if (lost)
        not_kept(ParGen_File, "the GSM/GPRS settings after their 512th character, where the image cuts them");
}

ParGenValues Decoder::read_parameters() {
    // Starts from a new project's values, so an element this function does not set keeps the value
    // a new document would have.
    ParGenValues v = new_document_values();
    not_kept(ParGen_File,
             "Select_Device (the device variant), MQTT_Topic_DALI_Answer and the MQTT reprogramming "
             "settings, which the compile does not read");
    lose({"Select_Device", "MQTT_Topic_DALI_Answer", "MQTT_Enable_Reprogram", "MQTT_Reprogram_Topic",
          "MQTT_Reprogram_Value"});

    // Working mode and Ethernet connection.
    v["Working_Mode"].position = mode_ == 2 ? 1 : 0;
    // The device name field holds up to 31 one-byte characters, followed by the zero byte.
    v["Eth_Conn_Device_Name"].text = byte_text(p1::Device_Name, 31, "Eth_Conn_Device_Name");
    const std::uint16_t dhcp = p_.u16(p1::DHCP_Flags, "the DHCP flags");
    // Only the cable bit 1 and the Wi-Fi bit 2 may be set: 3 is both, and 4 is refused.
    if (ok() && (dhcp & ~3u) != 0)
        p_.fail(p1::DHCP_Flags, "the DHCP flags", "only the cable (1) and Wi-Fi (2) bits", hex(dhcp, 4));
    v["Eth_Conn_DHCP_Cable"].checked = (dhcp & 1u) != 0;
    v["Eth_Conn_DHCP_WiFi"].checked = (dhcp & 2u) != 0;
    // DNS off leaves both servers 0.0.0.0.
    const bool dns = p_.u32(p1::DNS_Primary, "the primary DNS server") != 0 ||
                     p_.u32(p1::DNS_Secondary, "the secondary DNS server") != 0;
    v["Eth_Conn_Enable_DNS"].checked = dns;
    if (dns) {
        put_octets(v, "Eth_Conn_Primary_DNS", p1::DNS_Primary);
        put_octets(v, "Eth_Conn_Secondary_DNS", p1::DNS_Secondary);
    } else {
        not_kept(ParGen_File,
                 "the DNS servers while DNS is off (Eth_Conn_Primary_DNS1-4, Eth_Conn_Secondary_DNS1-4)");
        lose_octets("Eth_Conn_Primary_DNS");
        lose_octets("Eth_Conn_Secondary_DNS");
    }

    // Modbus TCP Master interface.
    put_octets(v, "Modbus_TCP_Master_IP", p1::Master_IP);
    put_octets(v, "Modbus_TCP_Master_SM", p1::Master_SM);
    put_gateway(v, "Modbus_TCP_Master_GAT", "Modbus_TCP_Master_EN_GAT", p1::Master_GAT,
                "the Modbus TCP Master gateway");
    // Both values are stored as 32-bit document integers, so they are printed signed, the way the
    // document gave them.
    v["Modbus_TCP_Master_TimeOut"].text = signed_text(p_.u32(p1::Timeout, "the Modbus time-out"));
    v["Modbus_TCP_Master_Cyclic"].text = signed_text(p_.u32(p1::Cyclic, "the Modbus cyclic delay"));

    read_gsm(v);

    // MQTT connection.
    v["MQTT_Server_URL"].text = texts_.server;
    v["MQTT_Server_Port"].text = number(m_.u16(12, "the broker port"));
    v["MQTT_Client_ID"].text = texts_.client_id;
    // A new project's keep-alive is empty, which the compile reads as 0 (no keep-alive).
    const std::uint16_t keep_alive = m_.u16(35, "the keep-alive interval");
    // A stored 0 comes back as an empty field, which the compile reads as 0 again, so the image is
    // reproduced either way.
    v["MQTT_Keep_Alive"].text = keep_alive == 0 ? "" : number(keep_alive);
    v["MQTT_Clean_Session"].checked = m_.flag8(37, "the clean session flag (MQTT_Clean_Session)");
    v["MQTT_WillFlag"].checked = m_.flag8(38, "the will flag (MQTT_WillFlag)");
    v["MQTT_Will_Topic_Name"].text = texts_.will_topic;
    v["MQTT_Will_Message"].text = texts_.will_message;
    v["MQTT_Will_Retained"].checked = m_.flag8(71, "the will's retained flag (MQTT_Will_Retained)");
    // The will's QoS byte is used directly as the list position.
    v["MQTT_Will_QoS"].position = m_.u8(72, "the will's QoS (MQTT_Will_QoS)");
    v["MQTT_PublishTopicConnection"].checked =
        m_.flag8(173, "the connection message flag (MQTT_PublishTopicConnection)");
    v["MQTT_Connection_Topic_Name"].text = texts_.onconnect_topic;
    v["MQTT_Connection_Message"].text = texts_.onconnect_message;
    v["MQTT_Connection_Retained"].checked = m_.flag8(198, "the connection message's retained flag");
    v["MQTT_Username"].text = texts_.username;
    v["MQTT_Password"].text = texts_.password;
    v["MQTT_Enable_Single_Subscribe"].checked = single_subscribe_;
    // The send time comes from block offset 4, the same place the no-parameters check expects to
    // be 0.
    const std::uint32_t send_time = m_.u32(4, "the asynchronous send time");
    v["MQTT_ASync_Send_Time"].text = signed_text(send_time);
    // The compile takes an empty send time (a document saved without the value) and any other
    // text that is not a number as 10, its default: the image cannot tell them from 10.
    if (send_time == 10)
        not_kept(ParGen_File, "MQTT_ASync_Send_Time if it was empty or not a number: the image holds 10 for "
                              "such a value as for 10 itself, so it comes back as 10");

    // Ethernet.
    put_octets(v, "Ethernet_IP", p1::Eth_IP);
    put_octets(v, "Ethernet_SM", p1::Eth_SM);
    put_gateway(v, "Ethernet_GAT", "Ethernet_EN_GAT", p1::Eth_GAT, "the Ethernet gateway");

    // Wi-Fi: an access point or a station, each with settings the other does not store.
    const std::uint8_t wifi_type = p_.u8(p1::WiFi_Type, "the Wi-Fi type");
    // Only 0 (access point) and 1 (station) are allowed. The type decides which set of settings is
    // read and which is checked for zeros and marked lost.
    if (ok() && wifi_type > 1)
        p_.fail(p1::WiFi_Type, "the Wi-Fi type (WiFi_Type)", "0 (access point) or 1 (station)",
                number(wifi_type));
    v["WiFi_Type"].position = wifi_type;
    put_octets(v, "WiFi_IP", p1::WiFi_IP);
    put_octets(v, "WiFi_SM", p1::WiFi_SM);
    if (wifi_type == 1) {
        put_gateway(v, "WiFi_GAT", "WiFi_EN_Gateway", p1::WiFi_GAT, "the Wi-Fi gateway");
        put_octets(v, "WiFi_IP2_IP", p1::WiFi2_IP);
        put_octets(v, "WiFi_IP2_SM", p1::WiFi2_SM);
        put_gateway(v, "WiFi_IP2_GAT", "WiFi_IP2_EN_Gateway", p1::WiFi2_GAT, "the second Wi-Fi gateway");
        // For a station, AP_DHCP up to just before WiFi_Type must be zero, and so must Channel and
        // Auto_Channel.
        p_.expect_zeros(p1::AP_DHCP, p1::WiFi_Type - p1::AP_DHCP, "the access point settings of a station");
        p_.expect_zeros(p1::Channel, 2, "the access point settings of a station");
        not_kept(ParGen_File, "the access point settings, which a station does not use (WiFi_Secure_Type, "
                              "WiFi_EN_DHCP, WiFi_DHCP_First_IP1-4, WiFi_DHCP_SM1-4, WiFi_Lease_Time, "
                              "WiFi_Max_Client, WiFi_Channel)");
        lose({"WiFi_Secure_Type", "WiFi_EN_DHCP", "WiFi_Lease_Time", "WiFi_Max_Client", "WiFi_Channel"});
        lose_octets("WiFi_DHCP_First_IP");
        lose_octets("WiFi_DHCP_SM");
    } else {
        // For an access point, the 16 bytes from WiFi_GAT on cover the gateway and the whole
        // second address set (WiFi2_IP, WiFi2_SM, WiFi2_GAT), and all of them must be zero.
        p_.expect_zeros(p1::WiFi_GAT, 16, "the gateway and second address set of a Wi-Fi access point");
        not_kept(ParGen_File,
                 "the Wi-Fi gateway and the second address set, which an access point does not use "
                 "(WiFi_EN_Gateway, WiFi_GAT1-4, WiFi_IP2_*)");
        lose({"WiFi_EN_Gateway", "WiFi_IP2_EN_Gateway"});
        for (const char* prefix : {"WiFi_GAT", "WiFi_IP2_IP", "WiFi_IP2_SM", "WiFi_IP2_GAT"})
            lose_octets(prefix);
        v["WiFi_Secure_Type"].position = p_.u8(p1::Secure, "the Wi-Fi security type");
        v["WiFi_EN_DHCP"].checked = p_.flag8(p1::AP_DHCP, "the access point's DHCP server (WiFi_EN_DHCP)");
        put_octets(v, "WiFi_DHCP_First_IP", p1::DHCP_First);
        put_octets(v, "WiFi_DHCP_SM", p1::DHCP_SM);
        v["WiFi_Lease_Time"].text = signed_text(p_.u32(p1::Lease, "the DHCP lease time"));
        // The list position 0 to 9 stands for 1 to 10 clients; the image holds the number.
        v["WiFi_Max_Client"].position = p_.u8(p1::Max_Client, "the maximum number of clients") - 1;
        // The channel byte is the list position, so 0 corresponds to the first list entry; the
        // automatic flag must be 1 only when the channel is 0.
        const std::uint8_t channel = p_.u8(p1::Channel, "the Wi-Fi channel");
        v["WiFi_Channel"].position = channel;
        p_.expect_u8(p1::Auto_Channel, "the automatic channel flag, 1 exactly when the channel is 0",
                     channel == 0 ? 1 : 0);
    }
    // The SSID field holds up to 31 characters and the password field up to 63, each followed by
    // its zero byte.
    v["WiFi_SSID"].text = byte_text(p1::SSID, 31, "WiFi_SSID");
    v["WiFi_PWD"].text = byte_text(p1::PWD, 63, "WiFi_PWD");

    // TLS and NTP.
    v["TLS_Enable"].checked = m_.flag32(121, "the TLS flag (TLS_Enable)");
    // The TLS flags are 32-bit fields that must hold 0 or 1.
    v["TLS_En_Server_Auth"].checked = m_.flag32(125, "the server authentication flag (TLS_En_Server_Auth)");
    v["TLS_En_Client_Auth"].checked = m_.flag32(137, "the client authentication flag (TLS_En_Client_Auth)");
    v["TLS_Client_Auth_Key_Password"].text = texts_.key_pass;
    v["NTP_Server_URL"].text = texts_.ntp;
    v["NTP_Poll_Time"].text = signed_text(m_.u32(169, "the NTP poll time"));
    name_certificates(v);

    // A single note covers every byte text that held a byte of 0x80 or above.
    if (latin1_)
        not_kept(ParGen_File, "which characters from 128 up the device name, Wi-Fi SSID and password and "
                              "GSM/GPRS settings held: "
                              "the image keeps one byte of each, read back as Latin-1");
    return v;
}

// The compile takes a certificate text from the file that the parameter names, so every text
// read from a file becomes a file again under a name of its own (two parameters with the same
// text share it); the names avoid every parameter that names a missing file.
void Decoder::name_certificates(ParGenValues& v) {
    // Starts with the uppercased texts of parameters that name a file directly, so the new file
    // names avoid those names without regard to ASCII case.
    std::vector<std::string> taken;
    for (const CertificateSlot& slot : Certificate_Slots)
        if (!read_from_file(texts_.*slot.text))
            taken.push_back(upper_ascii(texts_.*slot.text));
    for (std::size_t i = 0; i < std::size(Certificate_Slots); ++i) {
        const std::string& text = texts_.*Certificate_Slots[i].text;
        std::string& parameter = v[Certificate_Elements[i]].text;
        if (!read_from_file(text)) {
            parameter = text;
            continue;
        }
        // A certificate text equal to one already recovered reuses that file's name, so two
        // parameters with the same text share one file.
        const auto same = std::find_if(out_.certificates.begin(), out_.certificates.end(),
                                       [&text](const RecoveredCertificate& c) { return c.text == text; });
        if (same != out_.certificates.end()) {
            parameter = same->file;
            lose({Certificate_Elements[i]});
            continue;
        }
        const std::string_view file = Certificate_Slots[i].file;
        const std::string_view stem = file.substr(0, file.rfind('.'));
        std::string name(file);
        // Numbers the name until it is free: if "CA_Certificate.pem" is taken, it tries
        // "CA_Certificate_2.pem", then "CA_Certificate_3.pem". The suffix goes before the
        // extension. Each chosen name is added to taken, so later slots avoid it.
        for (int n = 2; std::find(taken.begin(), taken.end(), upper_ascii(name)) != taken.end(); ++n)
            name = std::string(stem) + "_" + std::to_string(n) + std::string(file.substr(stem.size()));
        taken.push_back(upper_ascii(name));
        out_.certificates.push_back({name, text});
        parameter = name;
        // The parameter's original file name is not in the image, so the element is marked lost
        // even though the certificate's text was recovered.
        lose({Certificate_Elements[i]});
    }
    if (!out_.certificates.empty()) {
        std::string files;
        for (const RecoveredCertificate& c : out_.certificates)
            files += (files.empty() ? "" : ", ") + c.file;
        not_kept(ParGen_File,
                 "the names of the certificate and key files; their texts are in Certificates as " + files);
    }
}

} // namespace

Result<DecodedImage> Decode_Image(std::span<const std::uint8_t> bank1, std::span<const std::uint8_t> bank2) {
    // A new Decoder is built for each call, so no fault, position or table from an earlier decode
    // carries over; within_memory runs it under the label "read the image".
    return within_memory("read the image", [&] { return Decoder(bank1, bank2).run(); });
}

} // namespace kt

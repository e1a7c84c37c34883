/*
 * Turns the texts of a register list's cells into typed values: register kinds, data types, byte
 * orders, writable flags and addresses. Each text is either accepted or refused with a CellRefusal
 * whose text is meant for a person. Words are compared after squeezing to lower-case letters and
 * digits, then looked up in fixed tables. swaps_for takes the order that parse_byte_order gave,
 * together with a data type, and maps it to the gateway's two swap switches. classic_address reads
 * the five- and six-digit one-based notation from what parse_written_address found.
 */
#include "registers/register_values.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace kt {

namespace {

// The letters and digits of a text in lower case: "Holding Register" and "holding_register"
// read the same.
std::string squeezed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
    }
    return out;
}

bool one_of(const std::string& word, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The kind a Modbus function code acts on: read 1-4, write 5, 6, 15, 16.
std::optional<RegisterKind> kind_of_function(long code) {
    // Write codes map to the kind they write, so "6" reads as a holding register just as "3" does.
    // Any other code gives no kind.
    switch (code) {
    case 1:
    case 5:
    case 15:
        return RegisterKind::Coil;
    case 2:
        return RegisterKind::DiscreteInput;
    case 3:
    case 6:
    case 16:
        return RegisterKind::Holding;
    case 4:
        return RegisterKind::Input;
    default:
        return std::nullopt;
    }
}

// Accepts only 1 to 3 decimal digits, so std::stol never sees a sign or an overflow: "003" gives
// 3, "1234" nothing.
std::optional<long> small_number(std::string_view digits) {
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stol(std::string(digits));
}

// One register type word: a name or a function code ("3", "03", "fc3", "0x03").
std::optional<RegisterKind> kind_word(const std::string& w) {
    // Names are tried before codes. So the bare word "0x" is a coil, while "0x03" loses its prefix
    // below and is function code 3.
    if (one_of(w, {"coil", "coils", "coilstatus", "coilstatuses", "0x", "0xxxx"}))
        return RegisterKind::Coil;
    if (one_of(w, {"discreteinput", "discreteinputs", "discrete", "di", "inputstatus", "inputstatuses", "1x",
                   "1xxxx"}))
        return RegisterKind::DiscreteInput;
    if (one_of(w, {"holding", "holdingregister", "holdingregisters", "holdingreg", "hr", "4x", "4xxxx"}))
        return RegisterKind::Holding;
    if (one_of(w, {"input", "inputregister", "inputregisters", "inputreg", "ir", "3x", "3xxxx"}))
        return RegisterKind::Input;
    std::string_view code = w;
    // Example: "fc03" becomes "03", then 3, then holding. "fc" alone leaves no digits and gives
    // nothing.
    if (code.starts_with("fc"))
        code.remove_prefix(2);
    else if (code.starts_with("0x") && code.size() > 2)
        code.remove_prefix(2);
    if (const std::optional<long> n = small_number(code))
        return kind_of_function(*n);
    return std::nullopt;
}

// A squeezed word as it may stand in a Data type cell, and the type it names.
struct TypeName {
    const char* word;
    ValueType type;
};

// Each data type's own name first: value_type_name takes it from here.
constexpr TypeName Type_Names[] = {
    {"bool", ValueType::Bool},         {"int16", ValueType::Int16},       {"uint16", ValueType::UInt16},
    {"int32", ValueType::Int32},       {"uint32", ValueType::UInt32},     {"float32", ValueType::Float32},
    {"int64", ValueType::Int64},       {"uint64", ValueType::UInt64},     {"float64", ValueType::Float64},
    {"string", ValueType::String},

    {"boolean", ValueType::Bool},      {"bit", ValueType::Bool},          {"int16t", ValueType::Int16},
    {"sint16", ValueType::Int16},      {"i16", ValueType::Int16},         {"s16", ValueType::Int16},
    {"short", ValueType::Int16},       {"int", ValueType::Int16},         {"integer", ValueType::Int16},
    {"signed16", ValueType::Int16},    {"uint16t", ValueType::UInt16},    {"u16", ValueType::UInt16},
    {"ushort", ValueType::UInt16},     {"uint", ValueType::UInt16},       {"word", ValueType::UInt16},
    {"unsigned16", ValueType::UInt16}, {"int32t", ValueType::Int32},      {"sint32", ValueType::Int32},
    {"i32", ValueType::Int32},         {"s32", ValueType::Int32},         {"dint", ValueType::Int32},
    {"long", ValueType::Int32},        {"signed32", ValueType::Int32},    {"uint32t", ValueType::UInt32},
    {"u32", ValueType::UInt32},        {"udint", ValueType::UInt32},      {"ulong", ValueType::UInt32},
    {"dword", ValueType::UInt32},      {"unsigned32", ValueType::UInt32}, {"float", ValueType::Float32},
    {"real", ValueType::Float32},      {"f32", ValueType::Float32},       {"single", ValueType::Float32},
    {"fp32", ValueType::Float32},      {"ieee754", ValueType::Float32},   {"int64t", ValueType::Int64},
    {"sint64", ValueType::Int64},      {"i64", ValueType::Int64},         {"s64", ValueType::Int64},
    {"lint", ValueType::Int64},        {"longlong", ValueType::Int64},    {"uint64t", ValueType::UInt64},
    {"u64", ValueType::UInt64},        {"ulint", ValueType::UInt64},      {"ulonglong", ValueType::UInt64},
    {"lword", ValueType::UInt64},      {"qword", ValueType::UInt64},      {"float64", ValueType::Float64},
    {"double", ValueType::Float64},    {"lreal", ValueType::Float64},     {"f64", ValueType::Float64},
    {"fp64", ValueType::Float64},
};

// The byte orders by their names; the 8-letter names of 8-byte values are checked by
// swaps_for. Digits count the bytes from 1 (or from 0) in the order they come.
struct OrderName {
    const char* word;
    // Always four letters. The two-byte names "ab" and "12" map to ABCD, and "ba" and "21" to
    // BADC.
    const char* order;
};
// Digits counted from 1 and from 0 are both listed: "1234" and "0123" are ABCD, "2143" and "1032"
// are BADC. Eight-letter orders come only through eight_letters.
constexpr OrderName Order_Names[] = {
    {"abcd", "ABCD"},         {"ab", "ABCD"},
    {"1234", "ABCD"},         {"0123", "ABCD"},
    {"12", "ABCD"},           {"bigendian", "ABCD"},
    {"big", "ABCD"},          {"be", "ABCD"},
    {"msbfirst", "ABCD"},     {"motorola", "ABCD"},
    {"network", "ABCD"},      {"highbytefirst", "ABCD"},
    {"cdab", "CDAB"},         {"3412", "CDAB"},
    {"2301", "CDAB"},         {"wordswap", "CDAB"},
    {"wordswapped", "CDAB"},  {"swappedwords", "CDAB"},
    {"lowwordfirst", "CDAB"}, {"bigendianwordswap", "CDAB"},
    {"badc", "BADC"},         {"ba", "BADC"},
    {"2143", "BADC"},         {"1032", "BADC"},
    {"21", "BADC"},           {"byteswap", "BADC"},
    {"byteswapped", "BADC"},  {"swappedbytes", "BADC"},
    {"dcba", "DCBA"},         {"4321", "DCBA"},
    {"3210", "DCBA"},         {"littleendian", "DCBA"},
    {"little", "DCBA"},       {"le", "DCBA"},
    {"lsbfirst", "DCBA"},     {"intel", "DCBA"},
};

// True for any arrangement of the letters a to h with each once: "cdabghef" passes, "aabbccdd"
// does not. Which arrangements are usable is left to swaps_for.
bool eight_letters(const std::string& w) {
    if (w.size() != 8)
        return false;
    std::string sorted = w;
    std::sort(sorted.begin(), sorted.end());
    return sorted == "abcdefgh";
}

} // namespace

const char* kind_type_name(RegisterKind kind) {
    switch (kind) {
    case RegisterKind::Coil:
        return "Coil Status";
    case RegisterKind::DiscreteInput:
        return "Input Status";
    case RegisterKind::Holding:
        return "Holding Register";
    case RegisterKind::Input:
        // Input breaks out of the switch, so every path reaches the final return, including a
        // value that is none of the enumerators.
        break;
    }
    return "Input Register";
}

const char* kind_words(RegisterKind kind) {
    switch (kind) {
    case RegisterKind::Coil:
        return "coil";
    case RegisterKind::DiscreteInput:
        return "discrete input";
    case RegisterKind::Holding:
        return "holding register";
    case RegisterKind::Input:
        break;
    }
    return "input register";
}

// The first entry with the type wins, which is why each type's own name leads Type_Names. A type
// with no entry gives an empty text.
const char* value_type_name(ValueType type) {
    for (const TypeName& t : Type_Names)
        if (t.type == type)
            return t.word;
    return "";
}

std::variant<RegisterKind, CellRefusal> parse_register_kind(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty())
        return CellRefusal{
            "empty; give coil, discrete input, holding or input (or the function code 1 to 4)"};
    // "3/6/16": the codes that act on one kind.
    std::optional<RegisterKind> kind;
    // Splits on / and , and needs every part to name the same kind: "3/6/16" is holding, "3/4" is
    // refused. The loop runs while at <= size, so a trailing separator leaves an empty part, which
    // is refused.
    std::size_t at = 0;
    while (at <= t.size()) {
        const std::size_t end = std::min(t.find_first_of("/,", at), t.size());
        const std::optional<RegisterKind> k = kind_word(squeezed(t.substr(at, end - at)));
        if (!k || (kind && *k != *kind)) {
            kind.reset();
            break;
        }
        kind = k;
        at = end + 1;
    }
    if (!kind)
        return CellRefusal{quoted(t) +
                           " is no register type; give coil, discrete input, holding or input (or the "
                           "function code 1 to 4)"};
    return *kind;
}

std::variant<DataTypeText, CellRefusal> parse_data_type(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty())
        return CellRefusal{"empty; give bool, int16, uint16, int32, uint32, float32, int64, uint64, "
                           "float64 or string(N) with N registers"};
    // Squeezing makes "UInt16", "uint_16" and "UINT 16" all "uint16", and "string(8)" becomes
    // "string8".
    const std::string w = squeezed(t);
    // The table's "string" entry is skipped: a string needs its length, which the prefix loop
    // below reads.
    for (const TypeName& n : Type_Names)
        if (w == n.word && n.type != ValueType::String)
            return DataTypeText{n.type};
    // "string" is tried before "str". "string8" also starts with "str", which would leave "ing8"
    // as its length and refuse it.
    for (const char* head : {"string", "str", "ascii"}) {
        if (!w.starts_with(head))
            continue;
        const std::string digits = w.substr(std::string_view(head).size());
        if (digits.empty())
            return CellRefusal{"a string needs its length in registers (two characters each): string(8) "
                               "for 16 characters"};
        const std::optional<long> n = small_number(digits);
        // 125 registers is the most accepted. small_number already limits the length to three
        // digits.
        if (!n || *n < 1 || *n > 125)
            return CellRefusal{quoted(t) + ": a string takes 1 to 125 registers, as one read of the gateway"};
        return DataTypeText{ValueType::String, static_cast<int>(*n)};
    }
    return CellRefusal{quoted(t) +
                       " is no data type; give bool, int16, uint16, int32, uint32, float32, int64, "
                       "uint64, float64 or string(N) with N registers"};
}

std::variant<ByteOrderText, CellRefusal> parse_byte_order(std::string_view text) {
    const std::string_view t = trim(text);
    // An empty cell is no refusal: the empty name stands for the default, which swaps_for takes as
    // ABCD.
    if (t.empty())
        return ByteOrderText{};
    const std::string w = squeezed(t);
    for (const OrderName& n : Order_Names)
        if (w == n.word)
            return ByteOrderText{n.order};
    // Any other arrangement of the eight letters is kept in upper case for swaps_for to accept or
    // refuse.
    if (eight_letters(w))
        return ByteOrderText{upper_ascii(w)};
    return CellRefusal{quoted(t) + " is no byte order; give ABCD (big-endian), CDAB (word swap), BADC (byte "
                                   "swap) or DCBA (little-endian)"};
}

std::variant<Swaps, CellRefusal> swaps_for(ValueType type, const std::string& order) {
    const std::string o = order.empty() ? "ABCD" : order;
    switch (type) {
    case ValueType::Bool:
        return Swaps{false, false, ""};
    case ValueType::Int16:
    case ValueType::UInt16:
        // A 16-bit value takes only a four-letter order; an eight-letter one falls through to the
        // final refusal. CDAB, a word swap, has nothing to exchange in one register and reads as
        // AB.
        if (o.size() != 4)
            break;
        // A register's two bytes: only whether they come exchanged counts.
        return Swaps{o == "BADC" || o == "DCBA", false, o == "BADC" || o == "DCBA" ? "BA" : "AB"};
    case ValueType::String:
        // A string allows only the exchange of bytes within each register: BADC gives BA, ABCD
        // gives AB.
        if (o == "ABCD" || o == "BADC")
            return Swaps{o == "BADC", false, o == "BADC" ? "BA" : "AB"};
        if (o.size() == 4)
            return CellRefusal{"a string's characters come two to a register, in the order AB (ABCD) or BA "
                               "(BADC); " +
                               o + " names an order of registers"};
        break;
    case ValueType::Int32:
    case ValueType::UInt32:
    case ValueType::Float32:
        if (o.size() != 4)
            break;
        // swap is set by BADC and DCBA, swap_word by CDAB and DCBA. So ABCD sets neither and DCBA
        // both, and the order keeps its four letters.
        return Swaps{o == "BADC" || o == "DCBA", o == "CDAB" || o == "DCBA", o};
    case ValueType::Int64:
    case ValueType::UInt64:
    case ValueType::Float64:
        // These are the four 8-byte orders the two switches can produce; ABCD and BADC are read as
        // their eight-letter forms.
        if (o == "ABCD" || o == "ABCDEFGH")
            return Swaps{false, false, "ABCDEFGH"};
        if (o == "BADC" || o == "BADCFEHG")
            return Swaps{true, false, "BADCFEHG"};
        if (o == "CDABGHEF")
            return Swaps{false, true, o};
        if (o == "DCBAHGFE")
            return Swaps{true, true, o};
        // CDAB and DCBA could mean either each pair exchanged or all registers reversed, so all
        // eight letters are asked for.
        if (o == "CDAB" || o == "DCBA")
            return CellRefusal{o + " is not clear for an 8-byte value: write all eight bytes, " +
                               (o == "CDAB"
                                    ? std::string("CDABGHEF (the registers of each pair exchanged) or "
                                                  "GHEFCDAB (the registers in reverse order)")
                                    : std::string("DCBAHGFE (the registers of each pair exchanged) or "
                                                  "HGFEDCBA (all bytes in reverse order)"))};
        // Any other arrangement, such as GHEFCDAB, would need more than the two switches.
        if (o.size() == 8)
            return CellRefusal{
                o + ": the gateway's Swap (the bytes of each register) and Swap Word (the registers "
                    "of each pair) cannot put these eight bytes in order; they manage ABCDEFGH, "
                    "BADCFEHG, CDABGHEF and DCBAHGFE"};
        break;
    }
    // Reached by orders that do not fit the type's size. The byte count is the type's registers
    // times 2, with one register for a string. Example: "ABCDEFGH" on an int16 gives "ABCDEFGH
    // does not fit a int16 of 2 bytes".
    return CellRefusal{o + " does not fit a " + value_type_name(type) + " of " +
                       std::to_string(value_registers(type, 1) * 2) + " bytes"};
}

std::variant<bool, CellRefusal> parse_writable(std::string_view text) {
    // An empty cell means read-only, like "no", and "x" counts as writable.
    const std::string w = squeezed(trim(text));
    if (one_of(w, {"", "no", "n", "false", "0", "r", "ro", "read", "readonly", "none"}))
        return false;
    if (one_of(w, {"yes", "y", "true", "1", "x", "rw", "readwrite", "w", "write", "writable", "writeable"}))
        return true;
    if (one_of(w, {"wo", "writeonly"}))
        return CellRefusal{"a write-only value cannot be read, and the assistant reads every value it adds; "
                           "leave the row out"};
    return CellRefusal{quoted(trim(text)) + " says neither; give yes (or RW) or no (or R)"};
}

int value_registers(ValueType type, int string_registers) {
    switch (type) {
    case ValueType::Bool:
    case ValueType::Int16:
    case ValueType::UInt16:
        return 1;
    case ValueType::Int32:
    case ValueType::UInt32:
    case ValueType::Float32:
        return 2;
    case ValueType::Int64:
    case ValueType::UInt64:
    case ValueType::Float64:
        return 4;
    case ValueType::String:
        break;
    }
    // A string takes the register count given in its data type.
    return string_registers;
}

std::optional<WrittenAddress> parse_written_address(std::string_view text) {
    std::string_view t = trim(text);
    bool hex = false;
    // A "0x" prefix needs at least one digit after it and an "h" suffix at least one before it.
    // "0x" alone is read as decimal and refused for its "x".
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
        hex = true;
    } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
        t.remove_suffix(1);
        hex = true;
    }
    // At most six digits remain once a prefix or suffix is removed, so the number stays within
    // 999999 decimal or 0xFFFFFF hexadecimal.
    if (t.empty() || t.size() > 6)
        return std::nullopt;
    long number = 0;
    for (const char c : t) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        number = number * (hex ? 16 : 10) + digit;
    }
    // digits counts leading zeros and is 0 for hex. "00001" gives number 1 with 5 digits, which
    // classic_address needs to read it as a coil.
    return WrittenAddress{number, hex, hex ? 0 : static_cast<int>(t.size())};
}

std::optional<ClassicAddress> classic_address(const WrittenAddress& w) {
    // Only decimal addresses of five or six digits have a classic reading.
    if (w.hex || (w.digits != 5 && w.digits != 6))
        return std::nullopt;
    // The first digit names the kind and the rest is the register counted from 1. Example: "40010"
    // gives lead 4 and 10, so holding register 9. "400010" gives the same register with the other
    // scale.
    const long scale = w.digits == 5 ? 10000 : 100000;
    const long lead = w.number / scale;
    // Example: "30000" leaves 0 and has no classic reading. "465536" leaves 65536, which is
    // protocol address 65535.
    const long number = w.number % scale;
    // One-based: register 1 is protocol address 0; six digits reach 65536.
    if (number < 1 || number > 65536)
        return std::nullopt;
    RegisterKind kind;
    // Leads 2 and 5 to 9 name no kind, so those addresses have no classic reading.
    switch (lead) {
    case 0:
        kind = RegisterKind::Coil;
        break;
    case 1:
        kind = RegisterKind::DiscreteInput;
        break;
    case 3:
        kind = RegisterKind::Input;
        break;
    case 4:
        kind = RegisterKind::Holding;
        break;
    default:
        return std::nullopt;
    }
    // The third field is the number the list counts from, lead * scale + 1: 40001 for five-digit
    // holding registers, 400001 for six.
    return ClassicAddress{kind, static_cast<int>(number - 1), static_cast<int>(lead * scale + 1)};
}

} // namespace kt

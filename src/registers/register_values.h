#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The notations of one cell of a device's register list, as engineers meet them in makers'
// manuals: register types by name or function code, data types, byte orders and access. Each
// reader gives the value or why the text is none. The register list reader uses them.
namespace kt {

/// The four kinds of Modbus data, in the order of their read functions 1 to 4 (and of the
/// access window's type list).
enum class RegisterKind { Coil, DiscreteInput, Holding, Input };

/// The access window's name of a kind: "Coil Status", "Input Status", "Holding Register",
/// "Input Register".
const char* kind_type_name(RegisterKind kind);
/// A kind for a person: "coil", "discrete input", "holding register", "input register".
const char* kind_words(RegisterKind kind);
/// True for coils and discrete inputs, which are single bits.
constexpr bool is_bit_kind(RegisterKind kind) {
    return kind == RegisterKind::Coil || kind == RegisterKind::DiscreteInput;
}

/// The data types a register list names.
enum class ValueType { Bool, Int16, UInt16, Int32, UInt32, Float32, Int64, UInt64, Float64, String };

/// "bool", "int16", ..., "string".
const char* value_type_name(ValueType type);

/// A data type and, for a string, its length in registers.
struct DataTypeText {
    ValueType type;
    int string_registers = 0; ///< a string's registers (two characters each); 0 otherwise
};

/// A cell's text that is not what its column takes: the reason, in words that follow the column.
struct CellRefusal {
    std::string why;
};

/// A register type: coil, discrete input, holding or input register by name ("Holding
/// register", "HR", "4x"), or by its read function code ("3", "FC03", "0x03"); a list of codes
/// separated by "/" or "," ("3/6/16") names the kind all of them act on.
std::variant<RegisterKind, CellRefusal> parse_register_kind(std::string_view text);

/// A data type: the names above and their usual spellings ("float", "REAL", "DINT", "uint",
/// "word", "double"); a string with its length in registers: "string(8)", "string[8]", "string8".
std::variant<DataTypeText, CellRefusal> parse_data_type(std::string_view text);

/// A byte order as a device's manual writes it: the order of the value's bytes in the registers
/// as they come, A the most significant: ABCD (big-endian), CDAB (word swap), BADC (byte
/// swap), DCBA (little-endian), also written with digits ("3412"), in words ("word swapped",
/// "little-endian") or, for 8-byte values, with all eight letters (CDABGHEF).
struct ByteOrderText {
    /// The order's name as written, normalised: "ABCD", "CDAB", "BADC", "DCBA", or an 8-letter
    /// name; empty when the cell is empty.
    std::string name;
};
std::variant<ByteOrderText, CellRefusal> parse_byte_order(std::string_view text);

/// What the gateway's read rule must do so that a value of `type` in `order` stands in the
/// input array most significant byte first: exchange the bytes of each register (Swap) and
/// the registers of each pair (Swap Word). `order` is empty for the default, ABCD. Refused
/// where the rule's two swaps cannot put the bytes in order, and where the name does not fit
/// the value's size.
struct Swaps {
    bool swap = false;
    bool swap_word = false;
    std::string order; ///< the order the value is taken in, as the preview names it ("CDAB", "AB")
};
std::variant<Swaps, CellRefusal> swaps_for(ValueType type, const std::string& order);

/// Whether a value is written: "yes", "Y", "x", "RW", "read/write", "W" and the like; "no",
/// "R", "read only" and an empty cell are not. A write-only value is refused: the assistant
/// reads every value it adds.
std::variant<bool, CellRefusal> parse_writable(std::string_view text);

/// The bytes a value takes in a data array and the registers it takes on the device.
int value_registers(ValueType type, int string_registers);

/// The address as written: decimal digits, or hexadecimal with "0x" or a trailing "h"
/// ("0x1F", "1Fh"); nothing when it is neither or beyond 6 digits.
struct WrittenAddress {
    long number;
    bool hex;
    int digits; ///< decimal digits as written, leading zeros included; 0 for hexadecimal
};
std::optional<WrittenAddress> parse_written_address(std::string_view text);

/// The kind and protocol address of the classic one-based notation: 00001 to 09999 coils,
/// 10001 discrete inputs, 30001 input registers, 40001 holding registers, and the same with six
/// digits (400001 to 465536); nothing when the address is not written so.
struct ClassicAddress {
    RegisterKind kind;
    int address;
    int offset; ///< what was taken off: 1, 10001, 30001, 40001, 100001, ...
};
std::optional<ClassicAddress> classic_address(const WrittenAddress& written);

} // namespace kt

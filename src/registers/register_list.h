#pragma once

#include "common/csv.h"
#include "exchange/table_csv.h"
#include "exchange/xlsx_reader.h"
#include "registers/register_values.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A device's register list as its maker gives it, a CSV file or a workbook: one row per value
// with the columns Name, Address, Register type, Data type, Byte order, Unit, Writable and
// Description, their headers matched without regard to case and by their usual synonyms. Every
// row is read and checked; a list is taken whole or refused with every row and column that
// cannot be read. The add-device command and dialog use it.
namespace kt {

/// A register list is far smaller; a larger file is not read.
inline constexpr std::size_t Register_List_Max_Bytes = std::size_t{32} << 20;

/// How the plain numbers of the Address column count.
enum class AddressNotation {
    Auto,     ///< the classic notation (40001 ...) when every address is written so, else FromZero
    FromZero, ///< the protocol address as written: the first register is 0
    FromOne,  ///< one-based: register 1 is protocol address 0
};

/// The notation an address column was read in.
enum class NotationTaken { Classic, FromZero, FromOne };

/// One value of the list, checked.
struct RegisterValue {
    int line = 0;      ///< its line in a CSV file, or its row in the sheet
    std::string place; ///< in a workbook the sheet and row ("registers row 7"); else "line 7"
    std::string name;
    std::string written_address; ///< the address as the list writes it
    RegisterKind kind = RegisterKind::Holding;
    int address = 0; ///< the protocol address, 0 to 65535
    ValueType type = ValueType::UInt16;
    int registers = 1; ///< the registers (or bits) it takes on the device
    /// The byte order taken, as the preview names it ("ABCD", "CDAB", "AB", "ABCDEFGH"; empty
    /// for a bit) and whether the list gave one (else ABCD, the default, is taken).
    std::string order;
    bool order_given = false;
    bool swap = false;      ///< the read rule exchanges the bytes of each register
    bool swap_word = false; ///< the read rule exchanges the registers of each pair
    std::string unit;
    bool writable = false;
    std::string description;

    /// One past the last register the value takes.
    int end() const { return address + registers; }
};

/// How a list is read.
struct RegisterListOptions {
    AddressNotation addresses = AddressNotation::Auto;
    std::string sheet = {}; ///< a workbook's sheet by name; empty: the first sheet that is shown
};

/// What reading a list gave.
struct RegisterList {
    std::vector<RegisterValue> values; ///< in the order of the list; empty when refused
    std::vector<CsvProblem> problems;  ///< every row and cell that cannot be read, in list order
    NotationTaken notation = NotationTaken::FromZero;
    /// What the reader took as given, one sentence each: the sheet, the header's row, the
    /// columns it did not use, the text encoding, the address notation.
    std::vector<std::string> notes;

    bool ok() const { return problems.empty(); }
};

/// Reads a list from the bytes of a file: a workbook when `workbook`, else CSV (comma,
/// semicolon or tab, UTF-8 or UTF-16 with a byte-order mark, else UTF-8, or Windows-1252 when
/// the bytes are not UTF-8). The header is the first row that names a Name and an Address
/// column; rows above it are left out, rows holding nothing are skipped.
RegisterList read_register_list(std::string_view bytes, bool workbook,
                                const RegisterListOptions& options = {});

/// Reads the records of a list (a file's or a sheet's rows). `lines` holds each record's line
/// in the file (or row in the sheet); `sheet`, when not empty, names the sheet for the places
/// of problems and values.
RegisterList read_register_records(const std::vector<CsvRecord>& records, const std::vector<int>& lines,
                                   const std::string& sheet, const RegisterListOptions& options = {});

/// The list's problems as lines for a person: "FILE: line 7, column Data type: ..." (a
/// workbook's cell as "FILE: Sheet1!D7: ...").
std::vector<std::string> problem_lines(const std::string& file, const std::vector<CsvProblem>& problems);

} // namespace kt

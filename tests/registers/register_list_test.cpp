/*
 * Tests the register-list reader at two levels. First come the single-cell parsers: register kind,
 * data type, byte order and its swaps, the writable flag, and written addresses with their classic
 * notation. Then come whole lists, read from CSV text or from an XLSX workbook. Each cell parser
 * returns either its value or a CellRefusal, and the `refusal` helper turns that into one string
 * so the tests can check "accepted" and "refused" the same way. Whole-list tests check the values,
 * the notes and the problem lines that `problems_text` prints.
 */
#include "registers/register_list.h"

#include "test_support/xlsx_package.h"

#include <gtest/gtest.h>
#include <variant>

namespace kt::test {
namespace {

// Gives the refusal's `why` text, or an empty string when the variant holds a value. The tests
// read a non-empty result as "refused" and an empty one as "accepted".
template <class T>
std::string refusal(const std::variant<T, CellRefusal>& v) {
    const CellRefusal* r = std::get_if<CellRefusal>(&v);
    return r ? r->why : std::string();
}

// ---- The notations of one cell ----

TEST(RegisterValues, RegisterTypesByNameAndFunctionCode) {
    // A `kind` of nullopt means the text must be refused.
    struct Case {
        const char* text;
        std::optional<RegisterKind> kind;
    };
    // Kinds come from names, abbreviations, the classic prefix "4x", and function codes alone,
    // with "FC"/"fc" or as slash lists. "3" maps to holding and "0x04" to input. "1/5/15" is taken
    // as coil, while "1/2" and "7" are refused, as are empty and ambiguous text.
    const Case cases[] = {
        {"Holding register", RegisterKind::Holding},
        {"HR", RegisterKind::Holding},
        {"4x", RegisterKind::Holding},
        {"3", RegisterKind::Holding},
        {"FC03", RegisterKind::Holding},
        {"3/6/16", RegisterKind::Holding},
        {"0x04", RegisterKind::Input},
        {"input_register", RegisterKind::Input},
        {"Input", RegisterKind::Input},
        {"coil", RegisterKind::Coil},
        {"1/5/15", RegisterKind::Coil},
        {"Discrete Input", RegisterKind::DiscreteInput},
        {"Input Status", RegisterKind::DiscreteInput},
        {"fc2", RegisterKind::DiscreteInput},
        {"1/2", std::nullopt},
        {"7", std::nullopt},
        {"holding or input", std::nullopt},
        {"", std::nullopt},
    };
    // SCOPED_TRACE labels any failure with the text of the case being checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parse_register_kind(c.text);
        // If the parser refuses a text that should be accepted, std::get throws
        // bad_variant_access, so the test fails with an exception rather than a value mismatch.
        if (c.kind)
            EXPECT_EQ(std::get<RegisterKind>(got), *c.kind);
        else
            EXPECT_FALSE(refusal(got).empty());
    }
}

TEST(RegisterValues, DataTypesInTheirUsualSpellings) {
    struct Case {
        const char* text;
        std::optional<ValueType> type;
        // Set only for strings and left at 0 for every other type. For example, "string(8)" means
        // 8 registers of two characters each, 16 characters in all.
        int string_registers = 0;
    };
    // The length may be written in parentheses, in brackets or after a space. Refused are:
    // "string" with no length, "string(126)" with too large a length, the unknown "int128" and
    // "SINT", and the empty cell.
    const Case cases[] = {
        {"float32", ValueType::Float32},
        {"Float", ValueType::Float32},
        {"REAL", ValueType::Float32},
        {"IEEE754", ValueType::Float32},
        {"Float 32", ValueType::Float32},
        {"DINT", ValueType::Int32},
        {"int32", ValueType::Int32},
        {"UDINT", ValueType::UInt32},
        {"dword", ValueType::UInt32},
        {"uint", ValueType::UInt16},
        {"WORD", ValueType::UInt16},
        {"int16", ValueType::Int16},
        {"INT", ValueType::Int16},
        {"double", ValueType::Float64},
        {"uint64", ValueType::UInt64},
        {"LINT", ValueType::Int64},
        {"bool", ValueType::Bool},
        {"Bit", ValueType::Bool},
        {"string(8)", ValueType::String, 8},
        {"STRING[10]", ValueType::String, 10},
        {"string 2", ValueType::String, 2},
        {"string", std::nullopt},
        {"string(126)", std::nullopt},
        {"int128", std::nullopt},
        {"", std::nullopt},
        {"SINT", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parse_data_type(c.text);
        if (!c.type) {
            EXPECT_FALSE(refusal(got).empty());
            continue;
        }
        // Asserting before std::get stops this iteration and prints the refusal text, instead of
        // throwing on a refused case.
        ASSERT_TRUE(refusal(got).empty()) << refusal(got);
        EXPECT_EQ(std::get<DataTypeText>(got).type, *c.type);
        EXPECT_EQ(std::get<DataTypeText>(got).string_registers, c.string_registers);
    }
    // Pins the exact wording of the missing-length refusal, including its worked hint.
    EXPECT_EQ(refusal(parse_data_type("string")),
              "a string needs its length in registers (two characters each): string(8) for 16 characters");
}

// What the read rule's swaps must be for each size of value and byte order, and the orders the
// two swaps cannot put right.
TEST(RegisterValues, SwapsFollowTheByteOrder) {
    // `swap` exchanges the two bytes inside a register and `swap_word` exchanges the registers of
    // each pair. `taken` is the order the list ends up using; nullptr means refused, and "" (for
    // Bool) means no order applies.
    struct Case {
        ValueType type;
        const char* order; // as the list writes it
        bool swap;
        bool swap_word;
        const char* taken; // nullptr: refused
    };
    // Examples: "little endian" on a 32-bit value is DCBA and needs both swaps, and "3412" is the
    // digit form of CDAB. A one-register value keeps only the byte part, so DCBA on Int16 becomes
    // BA and CDAB on UInt16 becomes AB. Strings take a byte swap only. On 64-bit values a
    // four-letter order is ambiguous, and GHEFCDAB needs all four registers reversed, which
    // pairwise swaps cannot do.
    const Case cases[] = {
        {ValueType::Float32, "", false, false, "ABCD"},
        {ValueType::Float32, "big-endian", false, false, "ABCD"},
        {ValueType::Float32, "CDAB", false, true, "CDAB"},
        {ValueType::Float32, "word swapped", false, true, "CDAB"},
        {ValueType::Int32, "BADC", true, false, "BADC"},
        {ValueType::UInt32, "little endian", true, true, "DCBA"},
        {ValueType::UInt32, "3412", false, true, "CDAB"},
        {ValueType::Int16, "DCBA", true, false, "BA"},
        {ValueType::UInt16, "CDAB", false, false, "AB"},
        {ValueType::UInt16, "BA", true, false, "BA"},
        {ValueType::String, "", false, false, "AB"},
        {ValueType::String, "swapped bytes", true, false, "BA"},
        {ValueType::String, "CDAB", false, false, nullptr},
        {ValueType::Int64, "ABCD", false, false, "ABCDEFGH"},
        {ValueType::Float64, "BADC", true, false, "BADCFEHG"},
        {ValueType::UInt64, "CDABGHEF", false, true, "CDABGHEF"},
        {ValueType::Int64, "DCBAHGFE", true, true, "DCBAHGFE"},
        {ValueType::Int64, "CDAB", false, false, nullptr},       // which of two orders is meant?
        {ValueType::Float64, "GHEFCDAB", false, false, nullptr}, // the swaps cannot reverse four registers
        {ValueType::Int32, "ABCDEFGH", false, false, nullptr},
        {ValueType::Bool, "DCBA", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(value_type_name(c.type)) + " " + c.order);
        // parse_byte_order accepts every text here. Refusals that depend on the value's size come
        // only from swaps_for, which combines the order's name with the type.
        const auto order = parse_byte_order(c.order);
        ASSERT_TRUE(refusal(order).empty());
        const auto got = swaps_for(c.type, std::get<ByteOrderText>(order).name);
        if (!c.taken) {
            EXPECT_FALSE(refusal(got).empty());
            continue;
        }
        ASSERT_TRUE(refusal(got).empty()) << refusal(got);
        const Swaps& s = std::get<Swaps>(got);
        EXPECT_EQ(s.swap, c.swap);
        EXPECT_EQ(s.swap_word, c.swap_word);
        EXPECT_EQ(s.order, c.taken);
    }
    // An unknown order word is already refused at the parsing step.
    EXPECT_FALSE(refusal(parse_byte_order("middle")).empty());
}

TEST(RegisterValues, WritableAndAddresses) {
    // Yes spellings include access notations such as RW, R/W and W, in any letter case.
    for (const char* yes : {"yes", "Y", "x", "RW", "R/W", "read/write", "W", "TRUE", "1"})
        EXPECT_TRUE(std::get<bool>(parse_writable(yes))) << yes;
    // An empty cell counts as not writable, along with R, RO and "-".
    for (const char* no : {"", "no", "N", "R", "RO", "read only", "false", "0", "-"})
        EXPECT_FALSE(std::get<bool>(parse_writable(no))) << no;
    // Write-only is refused, not read as false; the whole-list test below shows the reason given.
    EXPECT_FALSE(refusal(parse_writable("WO")).empty());
    EXPECT_FALSE(refusal(parse_writable("maybe")).empty());

    struct Case {
        const char* text;
        std::optional<ClassicAddress> classic;
    };
    // For the classic notation, the six-digit form and the 0 prefix for coils are shown. For
    // example, "30010" is an input register: its base is 30001 and its address is 30010 − 30001 =
    // 9. "40000" falls one below its base. "50001" has no kind, "9999" is too short, and hex is
    // never classic.
    const Case cases[] = {
        {"40001", ClassicAddress{RegisterKind::Holding, 0, 40001}},
        {"30010", ClassicAddress{RegisterKind::Input, 9, 30001}},
        {"10001", ClassicAddress{RegisterKind::DiscreteInput, 0, 10001}},
        {"00001", ClassicAddress{RegisterKind::Coil, 0, 1}},
        {"400001", ClassicAddress{RegisterKind::Holding, 0, 400001}},
        {"465536", ClassicAddress{RegisterKind::Holding, 65535, 400001}},
        {"40000", std::nullopt}, // register 0 does not exist when counting from 1
        {"50001", std::nullopt},
        {"9999", std::nullopt},
        {"0x9C41", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every text must parse as a number, hex included, so a nullopt further down can only come
        // from classic_address.
        const std::optional<WrittenAddress> w = parse_written_address(c.text);
        ASSERT_TRUE(w);
        const std::optional<ClassicAddress> got = classic_address(*w);
        ASSERT_EQ(got.has_value(), c.classic.has_value());
        if (got) {
            EXPECT_EQ(got->kind, c.classic->kind);
            EXPECT_EQ(got->address, c.classic->address);
            EXPECT_EQ(got->offset, c.classic->offset);
        }
    }
    // Hex is written with a 0x prefix or an h suffix: 0x1F = 31 and 100h = 256. Mixed digits and
    // negative numbers are not addresses.
    EXPECT_EQ(parse_written_address("0x1F")->number, 31);
    EXPECT_EQ(parse_written_address("100h")->number, 256);
    EXPECT_FALSE(parse_written_address("12a"));
    EXPECT_FALSE(parse_written_address("-1"));
}

// ---- A whole list ----

RegisterList csv(const std::string& text, RegisterListOptions options = {}) {
    // `false` marks the bytes as delimited text; the Workbook test passes `true` for an XLSX
    // archive.
    return read_register_list(text, false, options);
}

// Each problem line is prefixed with the fixed name "list.csv" and ends in a newline. This lets
// tests compare the whole output as one string, including for workbooks.
std::string problems_text(const RegisterList& list) {
    std::string out;
    for (const std::string& line : problem_lines("list.csv", list.problems))
        out += line + "\n";
    return out;
}

// The headers go by their synonyms, in any letter case, with rows above them (a title) and
// columns the reader does not use; both are named in the notes.
TEST(RegisterList, HeadersBySynonymsBelowATitle) {
    // The header is found below a title and a blank line, with ';' as separator. "Register",
    // "Function", "Endianness" and "Access" stand for the address, register type, byte order and
    // writable columns, and "Scale" is not used.
    const RegisterList list = csv("Energy meter EM-3 (example);;;;;;;;\n"
                                  "\n"
                                  "TAG;Register;Function;Type;Endianness;Units;Access;Comment;Scale\n"
                                  "Voltage L1;0;input;float32;CDAB;V;R;phase voltage;1\n"
                                  "Setpoint;0x10;FC03;uint16;;%;RW;;1\n");
    ASSERT_TRUE(list.ok()) << problems_text(list);
    ASSERT_EQ(list.values.size(), 2u);
    const RegisterValue& v = list.values[0];
    EXPECT_EQ(v.name, "Voltage L1");
    EXPECT_EQ(v.kind, RegisterKind::Input);
    // Address 0 is kept as written; below, "0x10" reads as 16.
    EXPECT_EQ(v.address, 0);
    EXPECT_EQ(v.type, ValueType::Float32);
    EXPECT_EQ(v.registers, 2);
    EXPECT_TRUE(v.swap_word);
    EXPECT_FALSE(v.swap);
    EXPECT_EQ(v.unit, "V");
    EXPECT_EQ(v.description, "phase voltage");
    EXPECT_FALSE(v.writable);
    // `place` counts physical lines of the file, title and blank line included.
    EXPECT_EQ(v.place, "line 4");
    const RegisterValue& w = list.values[1];
    EXPECT_EQ(w.address, 16);
    EXPECT_EQ(w.kind, RegisterKind::Holding);
    EXPECT_TRUE(w.writable);
    // `order_given` is false for an empty order cell. Such values default to ABCD, and a note
    // counts them.
    EXPECT_FALSE(w.order_given);
    // The addresses 0 and 0x10 are not classic, so the list is read from zero.
    EXPECT_EQ(list.notation, NotationTaken::FromZero);
    // Joins the notes so that one search covers them all.
    const std::string notes = [&] {
        std::string all;
        for (const std::string& n : list.notes)
            all += n + "\n";
        return all;
    }();
    EXPECT_NE(notes.find("The header is on line 3"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Columns not used: Scale."), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 value gives no byte order: ABCD"), std::string::npos) << notes;
}

// The classic notation is taken when every address is written in it and agrees with its
// type; then the type may be left out. Anything else is read as written.
TEST(RegisterList, AddressNotations) {
    struct Case {
        const char* what;
        std::string text;
        AddressNotation notation;
        NotationTaken taken;
        std::vector<std::pair<RegisterKind, int>> values;
    };
    // This list has no register type column, so each kind comes from the address digits. "100001"
    // is a six-digit discrete input.
    const std::string classic =
        "Name,Address,Data type\nv,40001,uint16\ni,30010,int32\nc,00005,bool\nd,100001,bool\n";
    // In the second case, register type "4" (function code 4) agrees with 30010. In the third, "3"
    // means holding and clashes with 30010, so the whole list falls back to the addresses and
    // types as written. A single non-classic address, such as 0, does the same. FromOne subtracts
    // one: 1 becomes 0 and 40001 becomes 40000.
    const std::vector<Case> cases = {
        {"classic without types",
         classic,
         AddressNotation::Auto,
         NotationTaken::Classic,
         {{RegisterKind::Holding, 0},
          {RegisterKind::Input, 9},
          {RegisterKind::Coil, 4},
          {RegisterKind::DiscreteInput, 0}}},
        {"classic agreeing with the types",
         "Name,Address,Register type,Data type\nv,40001,holding,uint16\ni,30010,4,int32\n",
         AddressNotation::Auto,
         NotationTaken::Classic,
         {{RegisterKind::Holding, 0}, {RegisterKind::Input, 9}}},
        {"one type that does not agree: as written",
         "Name,Address,Register type,Data type\nv,40001,holding,uint16\ni,30010,3,int32\n",
         AddressNotation::Auto,
         NotationTaken::FromZero,
         {{RegisterKind::Holding, 40001}, {RegisterKind::Holding, 30010}}},
        {"plain addresses",
         "Name,Address,Register type,Data type\nv,0,holding,uint16\ni,40001,holding,int32\n",
         AddressNotation::Auto,
         NotationTaken::FromZero,
         {{RegisterKind::Holding, 0}, {RegisterKind::Holding, 40001}}},
        {"counted from 1",
         "Name,Address,Register type,Data type\nv,1,holding,uint16\ni,40001,holding,int32\n",
         AddressNotation::FromOne,
         NotationTaken::FromOne,
         {{RegisterKind::Holding, 0}, {RegisterKind::Holding, 40000}}},
        {"classic forced off",
         "Name,Address,Register type,Data type\nv,40001,holding,uint16\n",
         AddressNotation::FromZero,
         NotationTaken::FromZero,
         {{RegisterKind::Holding, 40001}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The braced options set only the address notation.
        const RegisterList list = csv(c.text, {c.notation});
        ASSERT_TRUE(list.ok()) << problems_text(list);
        EXPECT_EQ(list.notation, c.taken);
        ASSERT_EQ(list.values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(list.values[i].kind, c.values[i].first);
            EXPECT_EQ(list.values[i].address, c.values[i].second);
        }
    }
    // Without a type column an address that is not classic says what is missing.
    const RegisterList mixed = csv("Name,Address,Data type\nv,40001,uint16\nw,100,uint16\n");
    EXPECT_EQ(
        problems_text(mixed),
        "list.csv: line 3, column Address: the list has no Register type column, so every address must be "
        "written in the classic notation (40001 holding, 30001 input register, 10001 discrete input, 00001 "
        "coil), and this one is not\n");
    EXPECT_TRUE(mixed.values.empty());
}

// Every row that cannot be read is named by line and column, and nothing is taken.
TEST(RegisterList, EveryRowThatCannotBeReadIsRefused) {
    const RegisterList list = csv("Name,Address,Register type,Data type,Byte order,Writable\n"
                                  "good,0,holding,float32,ABCD,no\n"
                                  "typo,2,holding,flaot,,\n"
                                  "where,abc,holding,uint16,,\n"
                                  "alarm,3,coil,float32,,\n"
                                  "last,65535,holding,float32,,\n"
                                  "energy,10,holding,int64,CDAB,\n"
                                  ",20,holding,uint16,,\n"
                                  "set,30,holding,uint16,,write only\n"
                                  "kind,40,table 5,uint16,,\n");
    EXPECT_TRUE(list.values.empty());
    EXPECT_EQ(
        problems_text(list),
        "list.csv: line 3, column Data type: \"flaot\" is no data type; give bool, int16, uint16, int32, "
        "uint32, float32, int64, uint64, float64 or string(N) with N registers\n"
        "list.csv: line 4, column Address: \"abc\" is no address; give a number (40001, 100) or a "
        "hexadecimal one (0x64, 64h)\n"
        "list.csv: line 5, column Data type: a coil is one bit, so its data type is bool, not float32\n"
        "list.csv: line 6, column Address: the value's 2 registers from 65535 pass 65535, the last Modbus "
        "address\n"
        "list.csv: line 7, column Byte order: CDAB is not clear for an 8-byte value: write all eight bytes, "
        "CDABGHEF (the registers of each pair exchanged) or GHEFCDAB (the registers in reverse order)\n"
        "list.csv: line 8, column Name: empty; every value needs a name, which its topic is made of\n"
        "list.csv: line 9, column Writable: a write-only value cannot be read, and the assistant reads "
        "every value it adds; leave the row out\n"
        "list.csv: line 10, column Register type: \"table 5\" is no register type; give coil, discrete "
        "input, holding or input (or the function code 1 to 4)\n");
}

TEST(RegisterList, RefusedWhole) {
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
    };
    // "Register" and "Address" are both names for the address column, so the second one is refused
    // as a duplicate. An empty `problem` string only checks that the list is refused; the
    // broken-quote message is not pinned.
    const std::vector<Case> cases = {
        {"no header", "a,b\n1,2\n",
         "list.csv: no header found: none of the first rows names both a Name column (or Tag, Variable, ...) "
         "and "
         "an Address column (or Register, Offset, ...)\n"},
        {"a column named twice", "Name,Register,Address,Type\nv,1,2,uint16\n",
         "list.csv: line 1, column Address: names the Address column again (as \"Register\" does); keep one "
         "of "
         "them\n"},
        {"no data type column", "Name,Address\nv,40001\n",
         "list.csv: line 1: the list has no Data type column (also called Type or Format); every value needs "
         "its data type\n"},
        {"no rows", "Name,Address,Type\n\n",
         "list.csv: line 1: the list names its columns but holds no register\n"},
        {"broken quotes", "Name,Address,Type\n\"v,1,uint16\n", ""},
        {"empty", "", "list.csv: the file holds no register list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegisterList list = csv(c.text);
        EXPECT_FALSE(list.ok());
        EXPECT_TRUE(list.values.empty());
        if (!c.problem.empty()) {
            EXPECT_EQ(problems_text(list), c.problem);
        }
    }
}

// What spreadsheet programs write: tabs, UTF-16 with its mark, Windows-1252 without one.
TEST(RegisterList, EncodingsAndSeparators) {
    // Tab separators, with the UTF-8 bytes of the degree sign kept unchanged.
    const RegisterList tabs = csv("Name\tAddress\tType\tUnit\nT\t40001\tint16\t\xC2\xB0"
                                  "C\n");
    ASSERT_TRUE(tabs.ok()) << problems_text(tabs);
    EXPECT_EQ(tabs.values[0].unit, "\xC2\xB0"
                                   "C");

    // A lone 0xB0 byte is not valid UTF-8, so the file is read as Windows-1252. The byte becomes
    // the two-byte UTF-8 degree sign, and the first note says so.
    const RegisterList cp1252 = csv("Name;Address;Type;Unit\nT;40001;int16;\xB0"
                                    "C\n");
    ASSERT_TRUE(cp1252.ok()) << problems_text(cp1252);
    EXPECT_EQ(cp1252.values[0].unit, "\xC2\xB0"
                                     "C");
    EXPECT_EQ(cp1252.notes.front(), "The file is not UTF-8; it was read as Windows-1252.");

    // Little-endian UTF-16: the FF FE mark, then each ASCII character followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("Name,Address,Type\nT,40001,int16\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const RegisterList wide = csv(utf16);
    ASSERT_TRUE(wide.ok()) << problems_text(wide);
    EXPECT_EQ(wide.values[0].name, "T");
}

// A workbook's first sheet that is shown; integers in plain number cells are taken as they show,
// a number a spreadsheet changed is named with its cell.
TEST(RegisterList, Workbook) {
    // inline_row builds row 1 with text cells.
    const std::string header = inline_row(1, {"Name", "Address", "Register type", "Data type"});
    // B2 is a plain number cell holding 100; the bad row's B3 holds the non-integer 100.5.
    const std::string good =
        header + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>v</t></is></c><c r=\"B2\"><v>100</v></c>"
                 "<c r=\"C2\" t=\"inlineStr\"><is><t>holding</t></is></c>"
                 "<c r=\"D2\" t=\"inlineStr\"><is><t>uint16</t></is></c></row>";
    const std::string bad =
        header + "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>w</t></is></c><c r=\"B3\"><v>100.5</v></c>"
                 "<c r=\"C3\" t=\"inlineStr\"><is><t>holding</t></is></c>"
                 "<c r=\"D3\" t=\"inlineStr\"><is><t>uint16</t></is></c></row>";
    // The first sheet is hidden and holds the bad row. Since only shown sheets count, "registers"
    // is read and the note says "the first of 2 sheets".
    const std::string book =
        zip_archive(workbook_parts({{"hidden", bad, "hidden"}, {"registers", good}, {"notes", bad}}));
    const RegisterList list = read_register_list(book, true);
    ASSERT_TRUE(list.ok()) << problems_text(list);
    ASSERT_EQ(list.values.size(), 1u);
    EXPECT_EQ(list.values[0].address, 100);
    // In a workbook, `place` names the sheet and the row.
    EXPECT_EQ(list.values[0].place, "registers row 2");
    EXPECT_EQ(list.notes.front(), "The list is read from the sheet \"registers\", the first of 2 sheets.");

    // A requested sheet name matches "notes" whatever its letter case, and the changed number is
    // named by its cell.
    const RegisterList named = read_register_list(book, true, {AddressNotation::Auto, "Notes"});
    EXPECT_EQ(problems_text(named),
              "list.csv: notes!B3: this cell holds a number that a spreadsheet changed; type it as text\n");
    // An unknown sheet name lists every sheet, the hidden one included.
    const RegisterList missing = read_register_list(book, true, {AddressNotation::Auto, "values"});
    EXPECT_EQ(problems_text(missing), "list.csv: the workbook has no sheet \"values\"; its sheets are "
                                      "\"hidden\", \"registers\", \"notes\"\n");
}

} // namespace
} // namespace kt::test

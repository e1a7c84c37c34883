#pragma once

#include "shell/project_layout.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// The four tables of the two table editors, each written down once: for every grid column its
// header, hint, document attribute, editor, width, visibility by working mode and load rule.
// The grids, the document readers and writers, the validation and the image compiler's readers
// all take their columns and attribute names from here.
namespace kt {

/// How a cell is edited; every cell value is a text.
enum class Editor {
    RowNumber,    ///< column 0: the row number, never edited
    Text,         ///< any text
    FixedList,    ///< one of the column's list items
    EditableList, ///< a list item or any typed text
    CheckBox,     ///< "Y" checked, "N" unchecked; an empty cell shows unchecked
};

/// Where a list column takes its items from.
enum class ListSource {
    Fixed,           ///< the column's own items
    InputPositions,  ///< "0" to the size of the input data array - 1
    OutputPositions, ///< "0" to the size of the output data array - 1
    PublishTopics,   ///< the publish topics of the topic document; stored as their position
};

/// Marks an attribute that a document row must have.
inline constexpr const char* Required = nullptr;

/// One grid column.
struct Column {
    int index;             ///< logical column index
    int header_text;       ///< text table index of the header
    int hint_text;         ///< text table index of the header hint; -1 for none
    const char* attribute; ///< document attribute; nullptr when the column is not stored
    Editor editor;
    int width; ///< pixels
    bool shown_mode0;
    bool shown_other;
    /// The value of a loaded row when the attribute is missing (Required: the row is refused);
    /// for a column that is not stored, the value every loaded row gets.
    const char* load_default;
    std::span<const char* const> items = {};
    ListSource list = ListSource::Fixed;

    constexpr bool stored() const { return attribute != nullptr; }
    constexpr bool shown(int mode) const { return mode == 0 ? shown_mode0 : shown_other; }
};

/// The four tables.
enum class TableId { Publish, Subscribe, ModbusRead, ModbusWrite };

/// One table: its element in the document and its grid.
struct TableDesc {
    TableId id;
    const char* document; ///< file name of the document
    const char* element;  ///< the element under the root that holds one child per row
    int page_text;        ///< text table index of the tab page caption
    int error_row_text;   ///< text table index of "Error row " before a validation message
    int rules_mode0;      ///< data rows of the grid in working mode 0
    int rules_other;      ///< data rows in the other modes
    int key_column;       ///< a rule exists while this column, trimmed, is not empty
    bool first_col_y;     ///< a blank row holds "Y" in column 1 (the rule's enable box)
    std::span<const Column> columns;

    constexpr int column_count() const { return static_cast<int>(columns.size()); }
    /// Rows of the grid including the header row 0 (data rows 1 to row_count - 1).
    constexpr int row_count(int mode) const { return (mode == 0 ? rules_mode0 : rules_other) + 1; }
};

// Logical column indexes of each table.
struct PubCol {
    enum : int {
        N,
        Topic,
        Retained,
        QoS,
        DataType,
        Dimension,
        Position,
        IPAddress,
        FormatHex,
        InputTemplate,
        Template,
        OnChange,
        OnCMD,
        OnTimer,
        Time,
        Channel,
        Swap,
        SwapWord,
        Mnemonic,
        Count
    };
};
struct SubCol {
    enum : int {
        N,
        Topic,
        Retained,
        QoS,
        DataType,
        Dimension,
        Position,
        IPAddress,
        Port,
        EthType,
        InputTemplate,
        FormatHex,
        Template,
        Swap,
        SwapWord,
        Mnemonic,
        Count
    };
};
struct ReadCol {
    enum : int {
        N,
        Enable,
        IP_Address,
        Port,
        Slave_ID,
        Type,
        Address,
        NPoint,
        PollTime,
        MaxError,
        Position,
        Bit,
        Swap,
        SwapWord,
        Topic,
        Mnemonic,
        Count
    };
};
struct WriteCol {
    enum : int {
        N,
        Enable,
        IP_Address,
        Port,
        Slave_ID,
        Type,
        Address,
        NPoint,
        PollTime,
        OnChange,
        OnCMD,
        MaxError,
        Position,
        Bit,
        Swap,
        SwapWord,
        Mnemonic,
        Count
    };
};

// Elements of the topic document.
inline constexpr const char* Topic_Root = "MQTT_Set_Topic";
inline constexpr const char* Topic_Options = "MQTT_Options";
inline constexpr const char* Topic_Allow_CR_LF = "Option_Allow_CR_LF";
// Elements of the access document.
inline constexpr const char* Access_Root = "PROFINET_Master_to_Modbus_TCP_Master";
/// The element name the editors write for every row (readers accept any name).
inline constexpr const char* Row_Element = "row";

/// Text indexes of the titles of the topic window and the access window, which messages about
/// their tables name.
inline constexpr int Topic_Window_Title = 700;
inline constexpr int Access_Window_Title = 1500;

/// Sizes of the gateway's data arrays that the "Position" columns address.
inline constexpr int Topic_Byte_IN = 1440;
inline constexpr int Topic_Byte_OUT = 1440;
inline constexpr int Access_NByte_IN = 1500;
inline constexpr int Access_NByte_OUT = 1500;

inline constexpr const char* QoS_Items[] = {"0", "1", "2"};
inline constexpr const char* DataType_Items[] = {"Int", "SInt", "Float", "String", "Base64"};
inline constexpr const char* Template_Items[] = {"$VALUE$"};
inline constexpr const char* EthType_Items[] = {"TCP", "UDP"};
inline constexpr const char* Read_Type_Items[] = {"Coil Status", "Input Status", "Holding Register",
                                                  "Input Register"};
inline constexpr const char* Write_Type_Items[] = {"Coil Status", "Holding Register"};
inline constexpr const char* Bit_Items[] = {"0", "1", "2", "3", "4", "5", "6", "7"};

// clang-format off
inline constexpr Column Publish_Columns[] = {
    // index, header, hint, attribute, editor, width, mode 0, other, load default, items
    {PubCol::N,             714,  -1,   nullptr,         Editor::RowNumber,    40,  true,  true,  ""},
    {PubCol::Topic,         715,  719,  "Topic",         Editor::Text,         300, true,  true,  Required},
    {PubCol::Retained,      716,  720,  "Retained",      Editor::CheckBox,     60,  true,  true,  Required},
    {PubCol::QoS,           717,  721,  "QoS",           Editor::FixedList,    80,  true,  true,  Required, QoS_Items},
    {PubCol::DataType,      737,  740,  "DataType",      Editor::FixedList,    80,  false, true,  "",       DataType_Items},
    {PubCol::Dimension,     738,  741,  "Dimension",     Editor::Text,         80,  false, true,  ""},
    {PubCol::Position,      739,  742,  "Position",      Editor::Text,         80,  false, true,  ""},
    {PubCol::IPAddress,     762,  764,  "IPAddress",     Editor::Text,         100, false, false, ""},
    {PubCol::FormatHex,     5000, 5002, "FormatHex",     Editor::CheckBox,     40,  false, false, "N"},
    {PubCol::InputTemplate, 763,  765,  "InputTemplate", Editor::Text,         120, false, false, ""},
    {PubCol::Template,      735,  736,  "Template",      Editor::EditableList, 130, true,  true,  "",       Template_Items},
    {PubCol::OnChange,      781,  782,  "OnChange",      Editor::CheckBox,     75,  false, true,  "N"},
    {PubCol::OnCMD,         783,  786,  "OnCMD",         Editor::CheckBox,     55,  false, true,  "N"},
    {PubCol::OnTimer,       784,  787,  "OnTimer",       Editor::CheckBox,     64,  false, true,  "N"},
    {PubCol::Time,          785,  788,  "Time",          Editor::Text,         70,  false, true,  ""},
    {PubCol::Channel,       790,  791,  nullptr,         Editor::FixedList,    90,  false, false, ""},
    {PubCol::Swap,          793,  795,  nullptr,         Editor::CheckBox,     40,  false, false, "N"},
    {PubCol::SwapWord,      794,  796,  nullptr,         Editor::CheckBox,     80,  false, false, "N"},
    {PubCol::Mnemonic,      718,  722,  "Mnemonic",      Editor::Text,         170, true,  true,  Required},
};

inline constexpr Column Subscribe_Columns[] = {
    {SubCol::N,             724,  -1,   nullptr,         Editor::RowNumber,    40,  true,  true,  ""},
    {SubCol::Topic,         725,  729,  "Topic",         Editor::Text,         300, true,  true,  Required},
    {SubCol::Retained,      726,  730,  "Retained",      Editor::CheckBox,     60,  false, false, Required},
    {SubCol::QoS,           727,  731,  "QoS",           Editor::FixedList,    80,  true,  true,  Required, QoS_Items},
    {SubCol::DataType,      743,  747,  "DataType",      Editor::FixedList,    80,  false, true,  "",       DataType_Items},
    {SubCol::Dimension,     744,  748,  "Dimension",     Editor::Text,         80,  false, true,  ""},
    {SubCol::Position,      745,  749,  "Position",      Editor::Text,         80,  false, true,  ""},
    {SubCol::IPAddress,     766,  770,  "IPAddress",     Editor::Text,         100, false, false, ""},
    {SubCol::Port,          767,  771,  "Port",          Editor::Text,         50,  false, false, ""},
    {SubCol::EthType,       768,  772,  "EthType",       Editor::FixedList,    64,  false, false, "",       EthType_Items},
    {SubCol::InputTemplate, 769,  773,  "InputTemplate", Editor::Text,         130, false, false, ""},
    {SubCol::FormatHex,     5001, 5003, "FormatHex",     Editor::CheckBox,     40,  false, false, "N"},
    {SubCol::Template,      746,  750,  "Template",      Editor::EditableList, 130, false, true,  "",       Template_Items},
    {SubCol::Swap,          793,  797,  nullptr,         Editor::CheckBox,     40,  false, false, "N"},
    {SubCol::SwapWord,      794,  798,  nullptr,         Editor::CheckBox,     80,  false, false, "N"},
    {SubCol::Mnemonic,      728,  732,  "Mnemonic",      Editor::Text,         220, true,  true,  Required},
};

inline constexpr Column Read_Columns[] = {
    {ReadCol::N,          1508, -1,   nullptr,       Editor::RowNumber, 40,  true,  true,  ""},
    {ReadCol::Enable,     1509, 1569, "Enable",      Editor::CheckBox,  50,  true,  true,  "Y"},
    {ReadCol::IP_Address, 1510, 1570, "IP_Address",  Editor::Text,      101, true,  true,  Required},
    {ReadCol::Port,       1511, 1571, "Port",        Editor::Text,      45,  true,  true,  Required},
    {ReadCol::Slave_ID,   1512, 1572, "Slave_ID",    Editor::Text,      55,  true,  true,  Required},
    {ReadCol::Type,       1513, 1573, "Type",        Editor::FixedList, 100, true,  true,  Required, Read_Type_Items},
    {ReadCol::Address,    1514, 1574, "Address",     Editor::Text,      55,  true,  true,  Required},
    {ReadCol::NPoint,     1515, 1575, "NPoint",      Editor::Text,      45,  true,  true,  Required},
    {ReadCol::PollTime,   1516, 1576, "PollTime",    Editor::Text,      60,  true,  true,  Required},
    {ReadCol::MaxError,   1517, 1577, "MaxError",    Editor::Text,      64,  true,  true,  Required},
    {ReadCol::Position,   1518, 1578, "Position",    Editor::FixedList, 60,  false, true,  Required, {}, ListSource::InputPositions},
    {ReadCol::Bit,        1519, 1579, "Bit",         Editor::FixedList, 60,  false, true,  Required, Bit_Items},
    {ReadCol::Swap,       1520, 1580, "Swap",        Editor::CheckBox,  40,  true,  true,  "N"},
    {ReadCol::SwapWord,   1600, 1602, "SwapWord",    Editor::CheckBox,  80,  true,  true,  "N"},
    {ReadCol::Topic,      1562, 1581, "Index_Topic", Editor::FixedList, 120, true,  false, "",       {}, ListSource::PublishTopics},
    {ReadCol::Mnemonic,   1521, 1582, "Mnemonic",    Editor::Text,      140, true,  true,  Required},
};

inline constexpr Column Write_Columns[] = {
    {WriteCol::N,          1522, -1,   nullptr,      Editor::RowNumber, 40,  true, true, ""},
    {WriteCol::Enable,     1523, 1583, "Enable",     Editor::CheckBox,  50,  true, true, "Y"},
    {WriteCol::IP_Address, 1524, 1584, "IP_Address", Editor::Text,      101, true, true, Required},
    {WriteCol::Port,       1525, 1585, "Port",       Editor::Text,      45,  true, true, Required},
    {WriteCol::Slave_ID,   1526, 1586, "Slave_ID",   Editor::Text,      55,  true, true, Required},
    {WriteCol::Type,       1527, 1587, "Type",       Editor::FixedList, 100, true, true, Required, Write_Type_Items},
    {WriteCol::Address,    1528, 1588, "Address",    Editor::Text,      55,  true, true, Required},
    {WriteCol::NPoint,     1529, 1589, "NPoint",     Editor::Text,      45,  true, true, Required},
    {WriteCol::PollTime,   1530, 1590, "PollTime",   Editor::Text,      60,  true, true, Required},
    {WriteCol::OnChange,   1531, 1591, "OnChange",   Editor::CheckBox,  66,  true, true, Required},
    {WriteCol::OnCMD,      1532, 1592, "OnCMD",      Editor::CheckBox,  56,  true, true, "N"},
    {WriteCol::MaxError,   1533, 1593, "MaxError",   Editor::Text,      62,  true, true, Required},
    {WriteCol::Position,   1534, 1594, "Position",   Editor::FixedList, 55,  true, true, Required, {}, ListSource::OutputPositions},
    {WriteCol::Bit,        1535, 1595, "Bit",        Editor::FixedList, 55,  true, true, Required, Bit_Items},
    {WriteCol::Swap,       1536, 1596, "Swap",       Editor::CheckBox,  40,  true, true, "N"},
    {WriteCol::SwapWord,   1601, 1603, "SwapWord",   Editor::CheckBox,  80,  true, true, "N"},
    {WriteCol::Mnemonic,   1537, 1597, "Mnemonic",   Editor::Text,      150, true, true, Required},
};

inline constexpr TableDesc Publish_Table{TableId::Publish, MQTT_Set_Topic_File, "MQTT_Publish",
                                         733, 751, 1024, 1024, PubCol::Topic, false, Publish_Columns};
inline constexpr TableDesc Subscribe_Table{TableId::Subscribe, MQTT_Set_Topic_File, "MQTT_Subscribe",
                                           734, 751, 1, 1024, SubCol::Topic, false, Subscribe_Columns};
inline constexpr TableDesc Read_Table{TableId::ModbusRead, ModbusTCPM_SetAccess_File, "Modbus_Read",
                                      1506, 1538, 512, 512, ReadCol::IP_Address, true, Read_Columns};
inline constexpr TableDesc Write_Table{TableId::ModbusWrite, ModbusTCPM_SetAccess_File, "Modbus_Write",
                                       1507, 1538, 512, 512, WriteCol::IP_Address, true, Write_Columns};
// clang-format on

/// The description of a table.
constexpr const TableDesc& table_desc(TableId id) {
    switch (id) {
    case TableId::Publish:
        return Publish_Table;
    case TableId::Subscribe:
        return Subscribe_Table;
    case TableId::ModbusRead:
        return Read_Table;
    case TableId::ModbusWrite:
        break;
    }
    return Write_Table;
}

/// Number of stored columns (document attributes) of a table.
constexpr std::size_t stored_count(std::span<const Column> columns) {
    std::size_t n = 0;
    for (const Column& c : columns)
        n += c.stored() ? 1 : 0;
    return n;
}

/// The attribute names of a table in the order the editors write them (column order).
template <std::size_t K>
constexpr std::array<const char*, K> attribute_names(std::span<const Column> columns) {
    std::array<const char*, K> names{};
    std::size_t k = 0;
    for (const Column& c : columns)
        if (c.stored() && k < K)
            names[k++] = c.attribute;
    return names;
}

/// Position of a column's attribute among the attributes of its table (attribute_names).
constexpr std::size_t attribute_slot(std::span<const Column> columns, int column) {
    std::size_t k = 0;
    for (const Column& c : columns) {
        if (c.index == column)
            return k;
        k += c.stored() ? 1 : 0;
    }
    return k;
}

// The descriptions are indexed by logical column, the row number in column 0 and nowhere else.
constexpr bool indexed_in_order(std::span<const Column> columns, int count) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].index != static_cast<int>(i) || (columns[i].editor == Editor::RowNumber) != (i == 0))
            return false;
    return static_cast<int>(columns.size()) == count;
}
static_assert(indexed_in_order(Publish_Columns, PubCol::Count));
static_assert(indexed_in_order(Subscribe_Columns, SubCol::Count));
static_assert(indexed_in_order(Read_Columns, ReadCol::Count));
static_assert(indexed_in_order(Write_Columns, WriteCol::Count));

} // namespace kt

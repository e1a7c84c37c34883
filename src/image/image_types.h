#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The three structures from which the gateway's configuration image is built: the parameter
// record (bank 1), the MQTT configuration and the Modbus access table (together bank 2).
namespace kt {

inline constexpr std::size_t Param_Device_Size = 2048;
inline constexpr std::size_t Access_Entry_Count = 1024;
inline constexpr std::size_t Access_Entry_Size = 32;
inline constexpr std::size_t Access_Table_Size = Access_Entry_Count * Access_Entry_Size; // 32768
inline constexpr std::size_t Bank1_Capacity = 131072;
inline constexpr std::size_t Bank2_Capacity = 524288;
/// The MQTT block follows the access table and must end inside bank 2.
inline constexpr std::size_t MQTT_Block_Capacity = Bank2_Capacity - Access_Table_Size; // 491520

/// Device address at which the gateway places bank 2.
inline constexpr std::uint32_t Bank2_Base = 0x80000;

// Sizes of the MQTT block's items; the offset assignment and the packer both use them.
inline constexpr std::uint32_t MQTT_Header_Size = 220;
inline constexpr std::uint32_t Empty_String_Offset = 220; ///< the shared zero byte after the header
inline constexpr std::uint32_t MQTT_First_Text_Offset = 221;
inline constexpr std::uint32_t Descriptor_Size = 12;
inline constexpr std::uint32_t QoS_Size = 4;
inline constexpr std::uint32_t Subscribe_Entry_Size = 27;
inline constexpr std::uint32_t Publish_Entry_Size = 49;

/// Offsets inside the parameter record that more than one part of the compile uses.
namespace pd {
inline constexpr std::size_t Access_Count = 0x048;
inline constexpr std::size_t Bank2_Address = 0x0C4;
inline constexpr std::size_t GSM_Text = 0x214;
inline constexpr std::size_t GSM_Text_Size = 512;
inline constexpr std::size_t MQTT_Address = 0x590;
inline constexpr std::size_t Checksum = 0x7FC;
} // namespace pd

/// The 2048-byte parameter record, kept as the bytes of bank1.bin.
using TParam_Device = std::array<std::uint8_t, Param_Device_Size>;

/// A text of the MQTT block with its block offset (0 when empty) and UTF-8 byte count.
struct TMQTTString {
    std::string CString;
    std::uint32_t Address = 0;
    std::int32_t Len = 0;
};

struct TMQTTPacket_WillOption {
    std::array<std::uint8_t, 4> Struct_ID{};
    std::int32_t Struct_Version = 0;
    TMQTTString TopicName;
    TMQTTString WillMessage;
    std::uint8_t Retained = 0;
    std::uint8_t QoS = 0;
};

struct TMQTTPacket_ConnectData {
    std::array<std::uint8_t, 4> Struct_ID{};
    std::int32_t Struct_Version = 0;
    std::uint8_t MQTTVersion = 0;
    TMQTTString ClientID;
    std::uint16_t KeepAliveInterval = 0;
    std::uint8_t CleanSession = 0;
    std::uint8_t WillFlag = 0;
    TMQTTPacket_WillOption Will;
    TMQTTString Username;
    TMQTTString Password;
};

struct TMQTTPacket_OnConnectOptions {
    TMQTTString topicName;
    TMQTTString conn_message;
    std::uint8_t reteined = 0;
    std::uint8_t qos = 0;
};

/// One publish topic.
struct TMQTT_Publish_Data {
    std::string Description;
    std::uint32_t Desc_Add = 0;
    TMQTTString Publish_Topic;
    std::uint8_t Retained = 0;
    std::int32_t QoS = 0;
    std::string Input_Template;
    std::uint32_t Input_Template_Add = 0;
    std::string Output_Template;
    std::uint32_t Output_Template_Add = 0;
    std::uint32_t Source_IP_Address = 0;
    std::uint32_t Position = 0;
    std::uint16_t Length = 0;
    std::uint16_t Type_Data = 0;
    std::uint32_t Timer = 0;
    std::uint32_t Options = 0; ///< bit 0 on change, bit 1 on command, bit 2 on timer
};

/// One subscribe topic (its topic text and QoS are in the parallel arrays of TMQTT).
struct TMQTT_Subscribe_Data {
    std::uint32_t Position = 0;
    std::uint32_t Length = 0;
    std::uint32_t Type_SubData = 0;
    std::string Input_Template;
    std::uint32_t Input_Template_Add = 0;
    std::string Output_Template;
    std::uint32_t Output_Template_Add = 0;
    std::uint32_t IP_Address = 0;
    std::uint16_t Port = 0;
    std::uint8_t Proto = 0;
};

/// The MQTT configuration; the fields ending in _Add and the Address of each TMQTTString are
/// offsets from the start of the MQTT block, not device addresses.
struct TMQTT {
    std::uint32_t Mode = 0; ///< bits 0-7 working mode code, bit 8 one subscription per topic
    std::uint32_t Time_Poll = 0;
    std::string Server_Address;
    std::uint32_t Server_Address_Add = 0;
    std::uint16_t Server_Port = 0;
    TMQTTPacket_ConnectData Connect_Data;
    std::int32_t Topic_Filter_Count = 0;
    std::vector<TMQTTString> Topic_Filters;
    std::uint32_t Topic_Filters_Add = 0;
    std::vector<std::int32_t> Topic_Filter_QoS;
    std::uint32_t Topic_Filter_QoS_Add = 0;
    std::vector<TMQTT_Subscribe_Data> Subscribe_Data;
    std::uint32_t Subscribe_Data_Add = 0;
    std::int32_t Publish_Topic_Count = 0;
    std::vector<TMQTT_Publish_Data> Publish_Data;
    std::uint32_t Publish_Data_Add = 0;
    std::uint32_t TLS_Flag = 0;
    std::uint32_t TLS_Server_Authentication = 0;
    std::string TLS_Server_Cert;
    std::uint32_t TLS_Server_Cert_Len = 0;
    std::uint32_t TLS_Server_Cert_Add = 0;
    std::uint32_t TLS_Client_Authentication = 0;
    std::string TLS_Client_Cert;
    std::uint32_t TLS_Client_Cert_Len = 0;
    std::uint32_t TLS_Client_Cert_Add = 0;
    std::string TLS_Client_Key;
    std::uint32_t TLS_Client_Key_Len = 0;
    std::uint32_t TLS_Client_Key_Add = 0;
    std::uint32_t TLS_Client_Key_Password = 0;
    std::string TLS_Client_Key_Pass;
    std::uint32_t TLS_Client_Key_Add_Pass = 0;
    std::string NTP_Server_Address;
    std::uint32_t NTP_Server_Address_Add = 0;
    std::uint32_t NTP_Server_Poll = 0;
    std::uint8_t onconnectFlag = 0;
    TMQTTPacket_OnConnectOptions onconnect;
    TMQTTString topic_answer_dali;
    std::string TLS_CA_Cert;
    std::uint32_t TLS_CA_Cert_Len = 0;
    std::uint32_t TLS_CA_Cert_Add = 0;

    /// The working mode as the topic and access readers test it: the low 8 bits of Mode.
    std::uint8_t mode() const { return static_cast<std::uint8_t>(Mode & 0xFF); }
};

/// One entry of the Modbus access table (32 bytes in bank 2).
struct TModbusTCPM_Access {
    std::uint16_t Position = 0;
    std::uint16_t Bit = 0;
    std::uint32_t PollTime = 0;
    std::uint8_t Slave_ID = 0;
    std::uint8_t Function = 0;
    std::uint16_t Address = 0;
    std::uint16_t NPoint = 0;
    std::uint16_t Port = 0;
    std::uint32_t IP_Address = 0; ///< first dotted part in the most significant byte
    std::uint16_t Index_Topic = 0;
    std::uint32_t MaxError = 0;
    std::uint8_t NByte = 0;
    std::uint8_t Flags = 0; ///< bit 0 on change, bit 2 swap bytes, bit 3 swap words, bit 4 on command

    bool operator==(const TModbusTCPM_Access&) const = default;
};

/// The whole in-memory image of one compile.
struct ImageState {
    TParam_Device Param_Device{};
    TMQTT MQTT_Conf;
    std::vector<TModbusTCPM_Access> ModbusTCPM_Access = std::vector<TModbusTCPM_Access>(Access_Entry_Count);
    std::uint32_t Access_Count = 0; ///< filled entries, from index 0
};

/// The parameter record's defaults, from which every compile starts.
void Init_Param_Device(TParam_Device& record);
/// The MQTT configuration's defaults: every number 0, every text empty, the connect packet's identifiers and
/// version.
void Init_MQTT_Conf(TMQTT& conf);
/// All 1024 access entries zero.
void Init_ModbusTCPM_Access(std::vector<TModbusTCPM_Access>& table);

} // namespace kt

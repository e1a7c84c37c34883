// The packers of both banks. The MQTT block has two walks, the offset assignment and the
// packer; both go through the block in the same order with the same item sizes, so every
// recorded offset is where the item is written. A change to one walk must be made to the other.
#include "image/pack.h"
#include "image/le_bytes.h"
#include "image/readers.h"

#include <algorithm>
#include <cstring>

namespace kt {

namespace {

// The header's texts in block order. `Conf` is TMQTT for the assignment and const TMQTT for
// the packer; `v` receives each text with its kind of offset field.
template <class Conf, class Visitor>
void for_each_header_text(Conf& c, Visitor& v) {
    // Texts are laid out in exactly this sequence, so a non-empty Server_Address always gets
    // offset 221 and each later text starts after the previous one's terminating zero; inserting a
    // text here moves every text after it.
    v.offset_only(c.Server_Address, c.Server_Address_Add);
    v.mqtt_string(c.Connect_Data.ClientID);
    v.mqtt_string(c.Connect_Data.Will.TopicName);
    v.mqtt_string(c.Connect_Data.Will.WillMessage);
    v.mqtt_string(c.Connect_Data.Username);
    v.mqtt_string(c.Connect_Data.Password);
    v.with_length(c.TLS_Server_Cert, c.TLS_Server_Cert_Add, c.TLS_Server_Cert_Len);
    v.with_length(c.TLS_Client_Cert, c.TLS_Client_Cert_Add, c.TLS_Client_Cert_Len);
    v.with_length(c.TLS_Client_Key, c.TLS_Client_Key_Add, c.TLS_Client_Key_Len);
    v.offset_only(c.TLS_Client_Key_Pass, c.TLS_Client_Key_Add_Pass);
    v.offset_only(c.NTP_Server_Address, c.NTP_Server_Address_Add);
    v.mqtt_string(c.onconnect.topicName);
    v.mqtt_string(c.onconnect.conn_message);
    v.mqtt_string(c.topic_answer_dali);
    v.with_length(c.TLS_CA_Cert, c.TLS_CA_Cert_Add, c.TLS_CA_Cert_Len);
}

template <class Sub, class Visitor>
void for_each_subscribe_text(Sub& s, Visitor& v) {
    v.offset_only(s.Input_Template, s.Input_Template_Add);
    v.offset_only(s.Output_Template, s.Output_Template_Add);
}

template <class Pub, class Visitor>
void for_each_publish_text(Pub& p, Visitor& v) {
    v.offset_only(p.Description, p.Desc_Add);
    v.mqtt_string(p.Publish_Topic);
    v.offset_only(p.Input_Template, p.Input_Template_Add);
    v.offset_only(p.Output_Template, p.Output_Template_Add);
}

// Assigns offsets from the running block offset z.
struct OffsetAssigner {
    // Starts just past the 220-byte header and the shared zero byte at 220; kept in 64 bits so the
    // running total does not wrap.
    std::uint64_t z = MQTT_First_Text_Offset;

    // Hands out the current offset and moves past the text and its zero: texts "ab" then "xyz"
    // starting from 221 get 221 and 224, leaving z at 228.
    std::uint32_t take(const std::string& text) {
        const auto at = static_cast<std::uint32_t>(z);
        z += text.size() + 1;
        return at;
    }
    // An empty MQTT string gets Address 0, which the descriptor writer keeps as device address 0;
    // Len is the byte count without the zero.
    void mqtt_string(TMQTTString& s) {
        s.Len = static_cast<std::int32_t>(s.CString.size());
        s.Address = s.CString.empty() ? 0 : take(s.CString);
    }
    // Empty texts of this kind and of offset_only share the zero byte at Empty_String_Offset
    // instead of taking space of their own.
    void with_length(const std::string& text, std::uint32_t& add, std::uint32_t& len) {
        len = static_cast<std::uint32_t>(text.size());
        add = text.empty() ? Empty_String_Offset : take(text);
    }
    void offset_only(const std::string& text, std::uint32_t& add) {
        add = text.empty() ? Empty_String_Offset : take(text);
    }
};

// Writes the texts; each non-empty one must land at the offset recorded for it.
struct TextWriter {
    // buf is the whole output, start the block's position in it and pos the running write
    // position; pos - start is compared with the offsets the assigner recorded.
    std::span<std::uint8_t> buf;
    std::size_t start;
    std::size_t pos;
    bool agree = true;

    // One mismatch clears agree for the rest of the walk; nothing sets it back.
    void at_recorded(std::uint64_t recorded) {
        if (pos - start != recorded)
            agree = false;
    }
    // Empty texts write nothing, matching the assigner, which gave them no space.
    void text(const std::string& t, std::uint64_t recorded) {
        if (t.empty())
            return;
        at_recorded(recorded);
        pos = Put_CString(t, pos, buf);
    }
    void mqtt_string(const TMQTTString& s) { text(s.CString, s.Address); }
    // The length already sits in the header, so only the text is written here.
    void with_length(const std::string& t, std::uint32_t add, std::uint32_t) { text(t, add); }
    void offset_only(const std::string& t, std::uint32_t add) { text(t, add); }
};

// Checks pos first so that buf.size() - pos cannot wrap around; a write that would cross the end
// is skipped as a whole.
bool fits(std::span<std::uint8_t> buf, std::size_t pos, std::size_t size) {
    return pos <= buf.size() && size <= buf.size() - pos;
}

} // namespace

// Fills every _Add, Address, Len and count field of c from the running offset and returns the
// block's end offset, which is its size in bytes. Pack_MQTT_Conf relies on these fields, so this
// must run first.
std::uint64_t Assign_MQTT_Offsets(TMQTT& c) {
    OffsetAssigner a;
    for_each_header_text(c, a);

    // With no topic filters every subscription offset and the count are 0, and Subscribe_Data's
    // texts are not visited, so they get no space.
    const auto n = static_cast<std::uint32_t>(c.Topic_Filters.size());
    if (n == 0) {
        c.Topic_Filters_Add = 0;
        c.Topic_Filter_Count = 0;
        c.Topic_Filter_QoS_Add = 0;
        c.Subscribe_Data_Add = 0;
    } else {
        // Layout after the header texts: n 12-byte descriptors, the filter texts, n 4-byte QoS
        // values, n 27-byte entries, then the subscribe texts. For n = 2 with descriptors at 300,
        // texts "a" and "b" take 324 and 326, QoS sits at 328 and the entries at 336.
        c.Topic_Filters_Add = static_cast<std::uint32_t>(a.z);
        a.z += std::uint64_t{Descriptor_Size} * n;
        c.Topic_Filter_Count = static_cast<std::int32_t>(n);
        for (TMQTTString& filter : c.Topic_Filters)
            a.mqtt_string(filter);
        c.Topic_Filter_QoS_Add = static_cast<std::uint32_t>(a.z);
        c.Subscribe_Data_Add = static_cast<std::uint32_t>(a.z + std::uint64_t{QoS_Size} * n);
        // Space is counted from Topic_Filters, so Topic_Filter_QoS and Subscribe_Data need n
        // elements each for the packer to land on the same offsets.
        a.z += std::uint64_t{QoS_Size + Subscribe_Entry_Size} * n;
        for (TMQTT_Subscribe_Data& s : c.Subscribe_Data)
            for_each_subscribe_text(s, a);
    }

    const auto m = static_cast<std::uint32_t>(c.Publish_Data.size());
    if (m == 0) {
        c.Publish_Data_Add = 0;
        c.Publish_Topic_Count = 0;
    } else {
        // Publish entries, 49 bytes each, follow every subscription item, then each entry's four
        // texts in entry order.
        c.Publish_Data_Add = static_cast<std::uint32_t>(a.z);
        c.Publish_Topic_Count = static_cast<std::int32_t>(m);
        a.z += std::uint64_t{Publish_Entry_Size} * m;
        for (TMQTT_Publish_Data& p : c.Publish_Data)
            for_each_publish_text(p, a);
    }
    // Being 64-bit, the returned size stays exact even past what 32-bit offsets hold, so it can be
    // compared with MQTT_Block_Capacity.
    return a.z;
}

// Returns the position after the text and its zero even when the buffer cannot hold them, so a
// pass over an empty or short buffer still measures the size. An empty text takes no bytes.
std::size_t Put_CString(std::string_view text, std::size_t pos, std::span<std::uint8_t> buf) {
    if (text.empty())
        return pos;
    if (fits(buf, pos, text.size() + 1)) {
        std::memcpy(buf.data() + pos, text.data(), text.size());
        buf[pos + text.size()] = 0;
    }
    return pos + text.size() + 1;
}

std::size_t Put_MQTTString(const TMQTTString& s, std::uint32_t block_address, std::size_t pos,
                           std::span<std::uint8_t> buf) {
    if (fits(buf, pos, Descriptor_Size)) {
        // The address is written twice around the length; offset 221 in a block at device address
        // 0x88000 becomes 0x880DD, while offset 0 stays 0.
        const std::uint32_t address = s.Address == 0 ? 0 : block_address + s.Address;
        le::put_u32(buf, pos, address);
        le::put_i32(buf, pos + 4, s.Len);
        le::put_u32(buf, pos + 8, address);
    }
    return pos + Descriptor_Size;
}

// Writes the block at start in buf from the offsets and counts Assign_MQTT_Offsets put into c and
// returns the position after its last item. Items that do not fit are skipped while the position
// still advances; offsets_agree, when given, reports whether every item landed at its recorded
// offset.
std::size_t Pack_MQTT_Conf(const TMQTT& c, std::uint32_t block_address, std::size_t start,
                           std::span<std::uint8_t> buf, bool* offsets_agree) {
    // Addresses are the block's device address plus the offset, modulo 2^32.
    auto addr = [block_address](std::uint32_t offset) { return block_address + offset; };
    const TMQTTPacket_ConnectData& cd = c.Connect_Data;

    // The header's 221 bytes, including the shared zero at 220, are written whole or not at all;
    // fields are packed without alignment, so 32-bit values sit at odd offsets such as 97.
    if (fits(buf, start, MQTT_First_Text_Offset)) {
        const std::span<std::uint8_t> h = buf.subspan(start, MQTT_First_Text_Offset);
        le::put_u32(h, 0, c.Mode);
        le::put_u32(h, 4, c.Time_Poll);
        // An empty Server_Address has offset 220, so the header points at the shared zero byte.
        le::put_u32(h, 8, addr(c.Server_Address_Add));
        le::put_u16(h, 12, c.Server_Port);
        for (std::size_t i = 0; i < 4; ++i)
            h[14 + i] = cd.Struct_ID[i];
        le::put_i32(h, 18, cd.Struct_Version);
        le::put_u8(h, 22, cd.MQTTVersion);
        // Descriptors go into the header span h at their field offsets; the returned position is
        // not needed here.
        Put_MQTTString(cd.ClientID, block_address, 23, h);
        le::put_u16(h, 35, cd.KeepAliveInterval);
        le::put_u8(h, 37, cd.CleanSession);
        le::put_u8(h, 38, cd.WillFlag);
        for (std::size_t i = 0; i < 4; ++i)
            h[39 + i] = cd.Will.Struct_ID[i];
        le::put_i32(h, 43, cd.Will.Struct_Version);
        Put_MQTTString(cd.Will.TopicName, block_address, 47, h);
        Put_MQTTString(cd.Will.WillMessage, block_address, 59, h);
        le::put_u8(h, 71, cd.Will.Retained);
        le::put_u8(h, 72, cd.Will.QoS);
        Put_MQTTString(cd.Username, block_address, 73, h);
        Put_MQTTString(cd.Password, block_address, 85, h);
        le::put_i32(h, 97, c.Topic_Filter_Count);
        // An offset of 0, as with no filters, still goes through addr() and becomes block_address
        // itself, unlike descriptors, which keep 0.
        le::put_u32(h, 101, addr(c.Topic_Filters_Add));
        le::put_u32(h, 105, addr(c.Topic_Filter_QoS_Add));
        le::put_u32(h, 109, addr(c.Subscribe_Data_Add));
        le::put_i32(h, 113, c.Publish_Topic_Count);
        le::put_u32(h, 117, addr(c.Publish_Data_Add));
        le::put_u32(h, 121, c.TLS_Flag);
        le::put_u32(h, 125, c.TLS_Server_Authentication);
        // The header holds each certificate's address before its length.
        le::put_u32(h, 129, addr(c.TLS_Server_Cert_Add));
        le::put_u32(h, 133, c.TLS_Server_Cert_Len);
        le::put_u32(h, 137, c.TLS_Client_Authentication);
        le::put_u32(h, 141, addr(c.TLS_Client_Cert_Add));
        le::put_u32(h, 145, c.TLS_Client_Cert_Len);
        le::put_u32(h, 149, addr(c.TLS_Client_Key_Add));
        le::put_u32(h, 153, c.TLS_Client_Key_Len);
        le::put_u32(h, 157, c.TLS_Client_Key_Password);
        le::put_u32(h, 161, addr(c.TLS_Client_Key_Add_Pass));
        le::put_u32(h, 165, addr(c.NTP_Server_Address_Add));
        le::put_u32(h, 169, c.NTP_Server_Poll);
        le::put_u8(h, 173, c.onconnectFlag);
        Put_MQTTString(c.onconnect.topicName, block_address, 174, h);
        Put_MQTTString(c.onconnect.conn_message, block_address, 186, h);
        le::put_u8(h, 198, c.onconnect.reteined);
        le::put_u8(h, 199, c.onconnect.qos);
        Put_MQTTString(c.topic_answer_dali, block_address, 200, h);
        le::put_u32(h, 212, addr(c.TLS_CA_Cert_Add));
        le::put_u32(h, 216, c.TLS_CA_Cert_Len);
        // The zero byte that every empty offset-only or with_length text points to.
        le::put_u8(h, Empty_String_Offset, 0);
    }

    // Texts start right after the header whether or not the header itself fit.
    TextWriter w{buf, start, start + MQTT_First_Text_Offset};
    for_each_header_text(c, w);

    const std::size_t n = c.Topic_Filters.size();
    if (n != 0) {
        // Same order as the assignment: all descriptors first, then all filter texts, each checked
        // against its recorded offset.
        w.at_recorded(c.Topic_Filters_Add);
        for (const TMQTTString& filter : c.Topic_Filters)
            w.pos = Put_MQTTString(filter, block_address, w.pos, buf);
        for (const TMQTTString& filter : c.Topic_Filters)
            w.mqtt_string(filter);
        w.at_recorded(c.Topic_Filter_QoS_Add);
        // One 4-byte value per element of Topic_Filter_QoS, starting at the offset that assumes n
        // of them.
        for (const std::int32_t qos : c.Topic_Filter_QoS) {
            if (fits(buf, w.pos, QoS_Size))
                le::put_i32(buf, w.pos, qos);
            w.pos += QoS_Size;
        }
        w.at_recorded(c.Subscribe_Data_Add);
        for (const TMQTT_Subscribe_Data& s : c.Subscribe_Data) {
            // Bytes 0-23 hold six 32-bit fields, 24-25 the port and 26 the protocol byte.
            if (fits(buf, w.pos, Subscribe_Entry_Size)) {
                const std::span<std::uint8_t> e = buf.subspan(w.pos, Subscribe_Entry_Size);
                le::put_u32(e, 0, s.Position);
                le::put_u32(e, 4, s.Length);
                le::put_u32(e, 8, s.Type_SubData);
                le::put_u32(e, 12, addr(s.Input_Template_Add));
                le::put_u32(e, 16, addr(s.Output_Template_Add));
                le::put_u32(e, 20, s.IP_Address);
                le::put_u16(e, 24, s.Port);
                le::put_u8(e, 26, s.Proto);
            }
            w.pos += Subscribe_Entry_Size;
        }
        // Subscribe texts follow all entries, two per entry in entry order.
        for (const TMQTT_Subscribe_Data& s : c.Subscribe_Data)
            for_each_subscribe_text(s, w);
    }

    if (!c.Publish_Data.empty()) {
        w.at_recorded(c.Publish_Data_Add);
        for (const TMQTT_Publish_Data& p : c.Publish_Data) {
            if (fits(buf, w.pos, Publish_Entry_Size)) {
                const std::span<std::uint8_t> e = buf.subspan(w.pos, Publish_Entry_Size);
                le::put_u32(e, 0, addr(p.Desc_Add));
                // The topic's descriptor fills bytes 4-15; QoS at 17 is a 32-bit value right after
                // the one-byte Retained.
                Put_MQTTString(p.Publish_Topic, block_address, 4, e);
                le::put_u8(e, 16, p.Retained);
                le::put_i32(e, 17, p.QoS);
                le::put_u32(e, 21, addr(p.Input_Template_Add));
                le::put_u32(e, 25, addr(p.Output_Template_Add));
                le::put_u32(e, 29, p.Source_IP_Address);
                le::put_u32(e, 33, p.Position);
                le::put_u16(e, 37, p.Length);
                le::put_u16(e, 39, p.Type_Data);
                le::put_u32(e, 41, p.Timer);
                le::put_u32(e, 45, p.Options);
            }
            w.pos += Publish_Entry_Size;
        }
        for (const TMQTT_Publish_Data& p : c.Publish_Data)
            for_each_publish_text(p, w);
    }

    // A null offsets_agree skips the report.
    if (offsets_agree)
        *offsets_agree = w.agree;
    return w.pos;
}

// Writes exactly 32768 bytes at start or, when they do not fit, nothing; either way the returned
// position is start plus that size.
std::size_t Pack_ModbusTCPM_Access(const std::vector<TModbusTCPM_Access>& table, std::size_t start,
                                   std::span<std::uint8_t> buf) {
    if (!fits(buf, start, Access_Table_Size))
        return start + Access_Table_Size;
    const std::span<std::uint8_t> out = buf.subspan(start, Access_Table_Size);
    // Zeroing first leaves the bytes no field covers, 22-23 and 28-29 of each entry, at 0, and
    // keeps every entry past the table's end zero.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    // Entries of table beyond index 1023 are not written.
    for (std::size_t i = 0; i < Access_Entry_Count && i < table.size(); ++i) {
        const TModbusTCPM_Access& a = table[i];
        const std::span<std::uint8_t> e = out.subspan(i * Access_Entry_Size, Access_Entry_Size);
        le::put_u16(e, 0, a.Position);
        le::put_u16(e, 2, a.Bit);
        le::put_u32(e, 4, a.PollTime);
        le::put_u8(e, 8, a.Slave_ID);
        le::put_u8(e, 9, a.Function);
        le::put_u16(e, 10, a.Address);
        le::put_u16(e, 12, a.NPoint);
        le::put_u16(e, 14, a.Port);
        le::put_u32(e, 16, a.IP_Address);
        le::put_u16(e, 20, a.Index_Topic);
        le::put_u32(e, 24, a.MaxError);
        le::put_u8(e, 30, a.NByte);
        le::put_u8(e, 31, a.Flags);
    }
    return start + Access_Table_Size;
}

// Adds bytes 0x000 to 0x7FB modulo 2^32, leaving out the checksum's own four bytes; a record whose
// only non-zero bytes are 1, 2 and 3 sums to 6.
std::uint32_t Param_Device_Checksum(const TParam_Device& record) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < pd::Checksum; ++i)
        sum += record[i];
    return sum;
}

std::size_t Pack_Param_Device(TParam_Device& record, std::size_t start, std::span<std::uint8_t> buf) {
    // The checksum is stored into record itself before copying, so the caller's record holds it
    // even when buf is too small for the copy.
    le::put_u32(record, pd::Checksum, Param_Device_Checksum(record));
    if (fits(buf, start, Param_Device_Size))
        std::copy(record.begin(), record.end(), buf.begin() + static_cast<std::ptrdiff_t>(start));
    return start + Param_Device_Size;
}

} // namespace kt

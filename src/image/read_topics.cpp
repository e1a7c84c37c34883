#include "common/text.h"
#include "common/xml.h"
#include "image/readers.h"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>

namespace kt {

namespace {

constexpr const char* Default_Template = "$VALUE$";

// Rows of one table element: its child elements, counted from 1 in messages.
struct RowReader {
    const char* table;
    pugi::xml_node row;
    std::size_t number;

    Error error(const std::string& why) const {
        return Error{std::string(MQTT_Set_Topic_File) + ", \"" + table + "\" row " + std::to_string(number) +
                     ": " + why};
    }

    const char* optional(const char* name) const { return row.attribute(name).value(); }
    bool has(const char* name) const { return static_cast<bool>(row.attribute(name)); }

    Result<std::string> required(const char* name) const {
        const pugi::xml_attribute a = row.attribute(name);
        if (!a)
            return error(std::string("the required attribute \"") + name + "\" is missing.");
        return std::string(a.value());
    }

    Result<std::int32_t> required_integer(const char* name) const {
        const pugi::xml_attribute a = row.attribute(name);
        if (!a)
            return error(std::string("the required attribute \"") + name + "\" is missing.");
        const std::optional<std::int32_t> v = parse_int32(a.value());
        if (!v)
            return error(std::string("the attribute \"") + name + "\" is \"" + a.value() +
                         "\", which is not an integer.");
        return *v;
    }

    bool yes(const char* name) const { return iequals_ascii(row.attribute(name).value(), "Y"); }

    std::int32_t integer(const char* name, std::int32_t fallback) const {
        const pugi::xml_attribute a = row.attribute(name);
        return a ? int_or(a.value(), fallback) : fallback;
    }

    std::string template_or_default(bool allow_cr_lf) const {
        const pugi::xml_attribute a = row.attribute("Template");
        return a ? Strip_CR_LF(a.value(), allow_cr_lf) : std::string(Default_Template);
    }
};

Result<pugi::xml_node> table_element(pugi::xml_node root, const char* name) {
    const pugi::xml_node table = root.child(name);
    if (!table)
        return Error{std::string(MQTT_Set_Topic_File) + ": the element \"" + name +
                     "\" is missing under the root element \"" + root.name() +
                     "\"; save the topic table again in the MQTT topic editor."};
    return table;
}

std::size_t element_count(pugi::xml_node parent) {
    std::size_t n = 0;
    for (pugi::xml_node r = parent.first_child(); r; r = r.next_sibling())
        if (r.type() == pugi::node_element)
            ++n;
    return n;
}

Status read_publish_row(const RowReader& r, std::uint8_t mode, bool allow_cr_lf, TMQTT_Publish_Data& p) {
    Result<std::string> topic = r.required("Topic");
    if (!topic)
        return topic.error();
    p.Publish_Topic.CString = Strip_CR_LF(*topic, false);
    if (Result<std::string> retained = r.required("Retained"); !retained)
        return retained.error();
    else
        p.Retained = iequals_ascii(*retained, "Y") ? 1 : 0;
    Result<std::int32_t> qos = r.required_integer("QoS");
    if (!qos)
        return qos.error();
    p.QoS = *qos;
    Result<std::string> mnemonic = r.required("Mnemonic");
    if (!mnemonic)
        return mnemonic.error();

    p.Options = (r.yes("OnChange") ? 1u : 0u) | (r.yes("OnCMD") ? 2u : 0u) | (r.yes("OnTimer") ? 4u : 0u);
    p.Timer = 0;
    if (p.Options & 4u) {
        const pugi::xml_attribute time = r.row.attribute("Time");
        p.Timer = static_cast<std::uint32_t>(time ? int_or(trim(time.value()), 0) : 0);
    }
    if (mode != 0 && mode != 3) {
        p.Type_Data = static_cast<std::uint16_t>(DataType_Code(r.optional("DataType")));
        p.Length = static_cast<std::uint16_t>(static_cast<std::uint32_t>(r.integer("Dimension", 4)));
        p.Position = static_cast<std::uint32_t>(r.integer("Position", 0));
    } else {
        p.Type_Data = 0;
        p.Length = 0;
        p.Position = 0;
    }
    p.Output_Template = r.template_or_default(allow_cr_lf);
    p.Input_Template.clear();
    p.Source_IP_Address = 0;
    p.Description = std::move(*mnemonic);
    return Status::success();
}

Status read_subscribe_row(const RowReader& r, std::uint8_t mode, TMQTTString& filter, std::int32_t& qos_out,
                          TMQTT_Subscribe_Data& s) {
    Result<std::string> topic = r.required("Topic");
    if (!topic)
        return topic.error();
    filter.CString = Strip_CR_LF(*topic, false);
    Result<std::int32_t> qos = r.required_integer("QoS");
    if (!qos)
        return qos.error();
    qos_out = *qos;

    // A subscribe template keeps its line breaks: the gateway matches received payloads with it.
    s.Input_Template =
        r.has("Template") ? std::string(r.optional("Template")) : std::string(Default_Template);
    if (mode != 0) {
        s.Type_SubData = DataType_Code(r.optional("DataType"));
        s.Length = static_cast<std::uint32_t>(r.integer("Dimension", 4));
        s.Position = static_cast<std::uint32_t>(r.integer("Position", 0));
        if (const std::optional<TemplateSpan> span = Scan_Template_Span(s.Input_Template)) {
            s.Position = static_cast<std::uint32_t>(span->first_byte);
            s.Length = static_cast<std::uint32_t>(span->byte_span);
        }
    } else {
        s.Type_SubData = 0;
        s.Length = 0;
        s.Position = 0;
    }
    s.Output_Template.clear();
    s.IP_Address = 0;
    s.Port = 0;
    s.Proto = 0;
    return Status::success();
}

// Scan_Template_Span counts characters as UTF-16 code units; a pure ASCII template (the
// usual case) is scanned as bytes, anything else after conversion.
template <class Char>
std::string narrow(std::basic_string_view<Char> s) {
    if constexpr (std::is_same_v<Char, char>)
        return std::string(s);
    else
        return utf16_to_utf8(s);
}

template <class Char>
std::optional<TemplateSpan> scan_span(std::basic_string_view<Char> t) {
    using View = std::basic_string_view<Char>;
    constexpr Char at_sign = static_cast<Char>('@');
    constexpr Char dot = static_cast<Char>('.');
    constexpr std::size_t Slots = 101;

    const std::size_t first_at = t.find(at_sign);
    if (first_at == View::npos)
        return std::nullopt;
    View rest = t.substr(first_at + 1);
    if (rest.find(at_sign) == View::npos)
        return std::nullopt;

    std::array<std::int64_t, Slots> starts{};
    std::array<std::int64_t, Slots> lengths{};
    std::size_t n = 0;
    while (!rest.empty() && n < Slots) {
        const std::size_t close = rest.find(at_sign);
        // The body starts after the one character that follows the opening "@".
        const View body = (close != View::npos && close >= 1) ? rest.substr(1, close - 1) : View{};
        const std::size_t body_dot = body.find(dot);
        std::int32_t start = 0;
        std::int32_t len = 0;
        if (body_dot == View::npos) {
            len = int_or(trim(narrow(body)), 0);
        } else {
            start = int_or(trim(narrow(body.substr(0, body_dot))), 0);
            len = int_or(trim(narrow(body.substr(body_dot + 1))), 0);
        }
        starts[n] = start;
        lengths[n] = len;
        if (len > 0)
            ++n;
        if (close == View::npos)
            break; // an unclosed marker ends the template
        rest = rest.substr(close + 1);
        const std::size_t open = rest.find(at_sign);
        rest = open == View::npos ? View{} : rest.substr(open + 1);
    }
    if (n == 0)
        return std::nullopt;
    std::int64_t lowest = starts[0];
    std::int64_t highest_end = starts[0] + lengths[0];
    for (std::size_t i = 1; i < n; ++i) {
        lowest = std::min(lowest, starts[i]);
        highest_end = std::max(highest_end, starts[i] + lengths[i]);
    }
    const std::int64_t first = lowest / 8;
    const std::int64_t end = highest_end / 8;
    return TemplateSpan{first, end - first + 1};
}

} // namespace

std::string Strip_CR_LF(std::string_view text, bool allow) {
    std::string out(text);
    if (!allow)
        std::erase_if(out, [](char c) { return c == '\n' || c == '\r'; });
    return out;
}

std::uint32_t DataType_Code(std::string_view text) {
    static constexpr std::pair<std::string_view, std::uint32_t> codes[] = {
        {"STRING", 0}, {"INT", 1}, {"FLOAT", 2}, {"BASE64", 3}, {"SINT", 4}};
    const std::string_view t = trim(text);
    for (const auto& [name, code] : codes)
        if (iequals_ascii(t, name))
            return code;
    return 0;
}

std::optional<TemplateSpan> Scan_Template_Span(std::string_view template_text) {
    const bool ascii = std::all_of(template_text.begin(), template_text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return scan_span(template_text);
    const std::u16string units = utf8_to_utf16(template_text);
    return scan_span(std::u16string_view(units));
}

Status Read_MQTT_Set_Topic(pugi::xml_node root, TMQTT& conf) {
    const std::uint8_t mode = conf.mode();
    const bool allow_cr_lf = child_text(root.child("MQTT_Options"), "Option_Allow_CR_LF") == "Y";

    Result<pugi::xml_node> publish = table_element(root, "MQTT_Publish");
    if (!publish)
        return publish.error();
    Result<pugi::xml_node> subscribe = table_element(root, "MQTT_Subscribe");
    if (!subscribe)
        return subscribe.error();

    conf.Publish_Data.assign(element_count(*publish), TMQTT_Publish_Data{});
    conf.Publish_Topic_Count = static_cast<std::int32_t>(conf.Publish_Data.size());
    std::size_t i = 0;
    for (pugi::xml_node row = publish->first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        if (Status s = read_publish_row(RowReader{"MQTT_Publish", row, i + 1}, mode, allow_cr_lf,
                                        conf.Publish_Data[i]);
            !s)
            return s;
        ++i;
    }

    std::size_t k = element_count(*subscribe);
    if (mode == 0 && k > 1)
        k = 1; // the synchronous mode subscribes to the first topic only
    conf.Topic_Filter_Count = static_cast<std::int32_t>(k);
    conf.Topic_Filters.assign(k, TMQTTString{});
    conf.Topic_Filter_QoS.assign(k, 0);
    conf.Subscribe_Data.assign(k, TMQTT_Subscribe_Data{});
    i = 0;
    for (pugi::xml_node row = subscribe->first_child(); row && i < k; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        if (Status s =
                read_subscribe_row(RowReader{"MQTT_Subscribe", row, i + 1}, mode, conf.Topic_Filters[i],
                                   conf.Topic_Filter_QoS[i], conf.Subscribe_Data[i]);
            !s)
            return s;
        ++i;
    }
    return Status::success();
}

} // namespace kt

/*
 * Reads the MQTT topic document into the TMQTT configuration in one pass of an event-driven XML
 * parser. Read_MQTT_Set_Topic clears the output vectors, feeds the document's events to TopicRows,
 * then calls its finish. TopicRows relies on TableRows for finding the two tables and numbering
 * their rows. It turns each publish row into a TMQTT_Publish_Data, and each subscribe row into a
 * filter, a QoS and a TMQTT_Subscribe_Data appended in step. Publish templates keep their line
 * breaks while the rows are read, because the CR LF option comes later; finish strips them unless
 * the option is "Y", then sets the counts.
 */
#include "common/text.h"
#include "common/xml.h"
#include "image/readers.h"
#include "image/row_attributes.h"
#include "tables/table_columns.h"

#include <algorithm>
#include <array>
#include <string>

namespace kt {

namespace {

// Used when a row has no template attribute, both for publish output templates and for subscribe
// input templates.
constexpr const char* Default_Template = "$VALUE$";

// Row attributes in the order the topic editor writes them, named by its table descriptions.
constexpr auto publish_names = attribute_names<stored_count(Publish_Columns)>(Publish_Columns);
constexpr auto subscribe_names = attribute_names<stored_count(Subscribe_Columns)>(Subscribe_Columns);

// Position of a column among the stored row attributes. The P_ and S_ constants below are these
// positions, computed at compile time, and they index RowAttributes values.
constexpr std::size_t publish_slot(int column) {
    return attribute_slot(Publish_Columns, column);
}
constexpr std::size_t subscribe_slot(int column) {
    return attribute_slot(Subscribe_Columns, column);
}

constexpr std::size_t P_Topic = publish_slot(PubCol::Topic);
constexpr std::size_t P_Retained = publish_slot(PubCol::Retained);
constexpr std::size_t P_QoS = publish_slot(PubCol::QoS);
constexpr std::size_t P_DataType = publish_slot(PubCol::DataType);
constexpr std::size_t P_Dimension = publish_slot(PubCol::Dimension);
constexpr std::size_t P_Position = publish_slot(PubCol::Position);
constexpr std::size_t P_Template = publish_slot(PubCol::Template);
constexpr std::size_t P_OnChange = publish_slot(PubCol::OnChange);
constexpr std::size_t P_OnCMD = publish_slot(PubCol::OnCMD);
constexpr std::size_t P_OnTimer = publish_slot(PubCol::OnTimer);
constexpr std::size_t P_Time = publish_slot(PubCol::Time);
constexpr std::size_t P_Mnemonic = publish_slot(PubCol::Mnemonic);

constexpr std::size_t S_Topic = subscribe_slot(SubCol::Topic);
constexpr std::size_t S_QoS = subscribe_slot(SubCol::QoS);
constexpr std::size_t S_DataType = subscribe_slot(SubCol::DataType);
constexpr std::size_t S_Dimension = subscribe_slot(SubCol::Dimension);
constexpr std::size_t S_Position = subscribe_slot(SubCol::Position);
constexpr std::size_t S_Template = subscribe_slot(SubCol::Template);

// Topic, Retained, QoS and Mnemonic are required. The first of them that is missing, or for QoS
// not an integer, is returned as the error and leaves p partly filled. Every other attribute falls
// back to a default.
Status read_publish_row(const RowAttributes& r, std::uint8_t mode, bool allow_cr_lf, TMQTT_Publish_Data& p) {
    Result<std::string_view> topic = r.required(P_Topic);
    if (!topic)
        return topic.error();
    p.Publish_Topic.CString = Strip_CR_LF(*topic, false);
    Result<std::string_view> retained = r.required(P_Retained);
    if (!retained)
        return retained.error();
    // Only "Y" in either case gives 1; "N", "" or any other text gives 0.
    p.Retained = iequals_ascii(*retained, "Y") ? 1 : 0;
    Result<std::int32_t> qos = r.required_integer(P_QoS);
    if (!qos)
        return qos.error();
    p.QoS = *qos;
    Result<std::string_view> mnemonic = r.required(P_Mnemonic);
    if (!mnemonic)
        return mnemonic.error();

    // Options is a bit set: OnChange 1, OnCMD 2, OnTimer 4. For example OnChange="Y" with
    // OnTimer="y" gives 5, and a missing attribute counts as not set.
    p.Options = (r.yes(P_OnChange) ? 1u : 0u) | (r.yes(P_OnCMD) ? 2u : 0u) | (r.yes(P_OnTimer) ? 4u : 0u);
    p.Timer = 0;
    // Time is read only when the timer bit is set; a missing or non-integer Time gives 0.
    if (p.Options & 4u)
        p.Timer = static_cast<std::uint32_t>(r.has(P_Time) ? int_or(trim(r.text(P_Time)), 0) : 0);
    // Modes 0 and 3 zero the data type, length and position instead of reading them. Otherwise a
    // missing or non-integer Dimension gives 4, and Position gives 0.
    if (mode != 0 && mode != 3) {
        p.Type_Data = static_cast<std::uint16_t>(DataType_Code(r.text(P_DataType)));
        // The integer goes through 32 bits and is then cut to 16, so a Dimension of 65537 stores 1
        // and -1 stores 65535.
        p.Length = static_cast<std::uint16_t>(static_cast<std::uint32_t>(r.integer(P_Dimension, 4)));
        p.Position = static_cast<std::uint32_t>(r.integer(P_Position, 0));
    } else {
        p.Type_Data = 0;
        p.Length = 0;
        p.Position = 0;
    }
    // row() always passes true here, so line breaks stay until finish knows the document's option.
    p.Output_Template = r.has(P_Template) ? Strip_CR_LF(r.text(P_Template), allow_cr_lf) : Default_Template;
    p.Input_Template.clear();
    p.Source_IP_Address = 0;
    p.Description = std::string(*mnemonic);
    return Status::success();
}

// The filter and QoS go to elements of their own vectors, which row() appends alongside s. Topic
// and QoS are required; the first one that fails is returned.
Status read_subscribe_row(const RowAttributes& r, std::uint8_t mode, TMQTTString& filter,
                          std::int32_t& qos_out, TMQTT_Subscribe_Data& s) {
    Result<std::string_view> topic = r.required(S_Topic);
    if (!topic)
        return topic.error();
    filter.CString = Strip_CR_LF(*topic, false);
    Result<std::int32_t> qos = r.required_integer(S_QoS);
    if (!qos)
        return qos.error();
    qos_out = *qos;

    // A subscribe template keeps its line breaks: the gateway matches received payloads with it.
    s.Input_Template = r.has(S_Template) ? std::string(r.text(S_Template)) : std::string(Default_Template);
    // Unlike publish rows, only mode 0 zeroes these fields; mode 3 reads them.
    if (mode != 0) {
        s.Type_SubData = DataType_Code(r.text(S_DataType));
        s.Length = static_cast<std::uint32_t>(r.integer(S_Dimension, 4));
        s.Position = static_cast<std::uint32_t>(r.integer(S_Position, 0));
        // When the template yields a span, its first byte and byte span replace the Position and
        // Dimension attributes.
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

} // namespace

// With allow set, or with no CR or LF present, the text comes back unchanged; otherwise every CR
// and LF is dropped, so "a\r\nb" becomes "ab".
std::string Strip_CR_LF(std::string_view text, bool allow) {
    // Two library searches are cheaper than a loop testing each byte for both characters.
    if (allow || (text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\n' && c != '\r')
            out += c;
    return out;
}

// The name is trimmed and compared ignoring ASCII case, so " float " gives 2. An unknown or empty
// name gives 0, the same code as STRING.
std::uint32_t DataType_Code(std::string_view text) {
    static constexpr std::pair<std::string_view, std::uint32_t> codes[] = {
        {"STRING", 0}, {"INT", 1}, {"FLOAT", 2}, {"BASE64", 3}, {"SINT", 4}};
    const std::string_view t = trim(text);
    for (const auto& [name, code] : codes)
        if (iequals_ascii(t, name))
            return code;
    return 0;
}

namespace {

// Positions in this array are the table numbers passed to row(), so Publish must stay 0 and
// Subscribe 1.
constexpr const char* topic_tables[] = {Publish_Table.element, Subscribe_Table.element};
constexpr std::size_t Publish = 0;
constexpr std::size_t Subscribe = 1;

// The topic document in one pass: the rows of both tables and the CR LF option, which the
// editor writes after the tables.
class TopicRows : public TableRows {
public:
    // The mode is taken once here, so conf must hold its working mode before reading starts.
    TopicRows(TMQTT& conf) : TableRows(topic_tables), conf_(conf), mode_(conf.mode()) {}

    // The base class sees every element first, so rows are delivered whatever the option state.
    // Only the first Topic_Options child of the root is tracked, and only its first
    // Topic_Allow_CR_LF starts a collector; any later duplicates are ignored.
    void start_element(std::size_t depth, std::string_view name, const char* const* attributes) override {
        TableRows::start_element(depth, name, attributes);
        if (option_) {
            // An element nested inside the option element is passed to the collector.
            if (depth == 4)
                option_->child_element();
        } else if (depth == 2) {
            in_options_ = !options_seen_ && name == Topic_Options;
            options_seen_ = options_seen_ || in_options_;
        } else if (depth == 3 && in_options_ && !option_seen_ && name == Topic_Allow_CR_LF) {
            option_.emplace();
            option_seen_ = true;
        }
    }
    void end_element(std::size_t depth) override {
        TableRows::end_element(depth);
        if (option_ && depth == 3) {
            // The collected text must equal "Y" exactly. Unlike the rows' "Y" attributes, case
            // matters here.
            allow_cr_lf_ = option_->finish() == "Y";
            option_.reset();
        }
        // Closing any child of the root ends the options section.
        if (depth == 2)
            in_options_ = false;
    }
    // Only text and markup directly inside the option element are collected.
    void text(std::size_t depth, std::string_view data, bool cdata) override {
        if (option_ && depth == 3)
            option_->text(data, cdata);
    }
    void markup(std::size_t depth) override {
        if (option_ && depth == 3)
            option_->markup();
    }

    // A missing table is reported before any row error, and the publish table's error comes before
    // the subscribe table's.
    Status finish() {
        for (const std::size_t table : {Publish, Subscribe})
            if (!found(table))
                return missing_table(Publish_Table.document, table,
                                     "save the topic table again in the MQTT topic editor.");
        for (const std::optional<Error>& e : errors_)
            if (e)
                return *e;
        // The option comes after the rows it applies to.
        if (!allow_cr_lf_)
            for (TMQTT_Publish_Data& p : conf_.Publish_Data)
                if (p.Output_Template.find_first_of("\r\n") != std::string::npos)
                    p.Output_Template = Strip_CR_LF(p.Output_Template, false);
        // The counts are set only on success, from the vector sizes; in mode 0 the subscribe side
        // holds at most one entry.
        conf_.Publish_Topic_Count = static_cast<std::int32_t>(conf_.Publish_Data.size());
        conf_.Topic_Filter_Count = static_cast<std::int32_t>(conf_.Subscribe_Data.size());
        return Status::success();
    }

protected:
    // Once a table has failed, its later rows are skipped unread. The failed entry stays appended,
    // but finish returns the error.
    void row(std::size_t table, std::size_t number, const char* const* attributes) override {
        if (errors_[table])
            return; // the first failing row of a table is reported
        if (table == Publish) {
            const RowAttributes r(Publish_Table.document, Publish_Table.element, number, attributes,
                                  publish_names);
            TMQTT_Publish_Data& p = conf_.Publish_Data.emplace_back();
            if (Status s = read_publish_row(r, mode_, true, p); !s)
                errors_[table] = s.error();
            return;
        }
        // The synchronous mode subscribes to the first topic only.
        if (mode_ == 0 && number > 1)
            return;
        const RowAttributes r(Subscribe_Table.document, Subscribe_Table.element, number, attributes,
                              subscribe_names);
        // All three subscribe vectors grow together, before the row is read, so they keep equal
        // lengths even when the row fails.
        TMQTTString& filter = conf_.Topic_Filters.emplace_back();
        std::int32_t& qos = conf_.Topic_Filter_QoS.emplace_back();
        TMQTT_Subscribe_Data& s = conf_.Subscribe_Data.emplace_back();
        if (Status st = read_subscribe_row(r, mode_, filter, qos, s); !st)
            errors_[table] = st.error();
    }

private:
    TMQTT& conf_;
    std::uint8_t mode_;
    // One slot per table, holding that table's first row error.
    std::array<std::optional<Error>, 2> errors_;
    bool in_options_ = false;
    bool options_seen_ = false;
    bool option_seen_ = false;
    // Present only while inside the first option element.
    std::optional<ElementTextCollector> option_;
    bool allow_cr_lf_ = false;
};

} // namespace

// Clearing first keeps a second read from appending to the first. A parser error returns before
// finish, leaving partial vectors and the old counts.
Status Read_MQTT_Set_Topic(std::string_view document, TMQTT& conf) {
    conf.Publish_Data.clear();
    conf.Topic_Filters.clear();
    conf.Topic_Filter_QoS.clear();
    conf.Subscribe_Data.clear();
    TopicRows rows(conf);
    if (Status s = read_xml_events(document, MQTT_Set_Topic_File, rows); !s)
        return s;
    return rows.finish();
}

} // namespace kt

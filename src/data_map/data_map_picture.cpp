#include "data_map/data_map_picture.h"

#include "common/text.h"
#include "data_map/picture_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

namespace kt {

namespace {

constexpr double Margin = 16;      // around the picture
constexpr double Caption_Gap = 10; // between a lane's caption and the first byte
constexpr double Lane_Height = 16;
constexpr double Lane_Gap = 3;
constexpr double Strip_Height = 14;
constexpr double Label_Pad = 3; // between a bar's edge and its label
constexpr double Min_Tick_Gap = 40;
constexpr int Title_Size = 13;
constexpr int Caption_Size = 11;
constexpr int Bar_Size = 10;
constexpr int Tick_Size = 10;
constexpr double Line_Height = 15;       // of the findings
constexpr double Title_Line = 17;        // from one line of a wrapped title to the next
constexpr std::size_t Max_Lanes = 10;    // further ranges share the last lane
constexpr std::int64_t Max_Bytes = 3000; // a wider range is cut at the picture's edge
constexpr std::int64_t Empty_Span = 100; // the bytes shown of an array that nothing uses
constexpr double Standard_Data_Width = 1000;
constexpr double Min_Wrap_Width = 480;
constexpr ScaleRange Byte_Scales{0.25, 64};
constexpr ScaleRange Row_Scales{1, 400};
constexpr double Min_Standard_Byte = 1;
constexpr double Min_Standard_Row = 12;
constexpr double Max_Standard_Row = 160;

constexpr const char* Read_Fill = "#3f72af";
constexpr const char* Publish_Fill = "#3c9a4a";
constexpr const char* Subscribe_Fill = "#8a5fb0";
constexpr const char* Write_Fill = "#b5702e";
constexpr const char* Strip_Fill = "#d9d9d9";
constexpr const char* Overlap_Fill = "#d62728";
constexpr const char* Open_Fill = "#f0b400";
constexpr const char* Reach_Fill = "#c13fa3";
constexpr const char* Limit_Stroke = "#555555";
constexpr const char* Text_Colour = "#222222";
constexpr const char* Bar_Text_Colour = "#111111";
// Neighbours in a lane alternate in shade, so that ranges that touch stay apart; both shades
// are light enough for dark text.
constexpr double Light_Shade = 0.35;
constexpr double Medium_Shade = 0.6;

const char* table_fill(TableId t) {
    switch (t) {
    case TableId::ModbusRead:
        return Read_Fill;
    case TableId::Publish:
        return Publish_Fill;
    case TableId::Subscribe:
        return Subscribe_Fill;
    case TableId::ModbusWrite:
        break;
    }
    return Write_Fill;
}

const char* plural_noun(TableId t) {
    switch (t) {
    case TableId::ModbusRead:
        return "read rules";
    case TableId::Publish:
        return "publish topics";
    case TableId::Subscribe:
        return "subscribe topics";
    case TableId::ModbusWrite:
        break;
    }
    return "write rules";
}

std::string entry_title(const MapEntry& e) {
    std::string t = owner_text(e.owner);
    if (!e.name.empty())
        t += " \"" + e.name + "\"";
    return t + ": " + range_text(e.range) + ", " + e.kind;
}

// What a bar of `room` pixels shows: "row: name", that cut short, the row alone, or nothing.
std::string bar_label(int row, const std::string& name, double room) {
    const std::string number = std::to_string(row);
    if (!name.empty()) {
        const std::string head = number + ": ";
        const std::string full = head + name;
        if (text_width(full, Bar_Size) <= room)
            return full;
        // Cut short, the name keeps at least one character before the ellipsis.
        const std::string fitted = fit_text(full, room, Bar_Size);
        if (fitted.size() > head.size() + std::string_view("\u2026").size())
            return fitted;
    }
    return text_width(number, Bar_Size) <= room ? number : std::string();
}

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least `at_least`.
std::int64_t nice_step(double at_least) {
    for (std::int64_t decade = 1;; decade *= 10)
        for (const std::int64_t m : {1, 2, 5})
            if (static_cast<double>(m * decade) >= at_least || decade > Max_Bytes)
                return m * decade;
}

// Lanes of ranges that do not cover each other; the first fitting lane takes a range.
std::vector<std::size_t> lanes_for(const std::vector<const MapEntry*>& entries, std::size_t& lane_count) {
    std::vector<std::int64_t> lane_end;
    std::vector<std::size_t> lane_of;
    for (const MapEntry* e : entries) {
        std::size_t lane = 0;
        while (lane < lane_end.size() && lane_end[lane] >= e->range.first_bit)
            ++lane;
        if (lane == Max_Lanes)
            lane = Max_Lanes - 1;
        if (lane == lane_end.size())
            lane_end.push_back(e->range.last_bit);
        else
            lane_end[lane] = std::max(lane_end[lane], e->range.last_bit);
        lane_of.push_back(lane);
    }
    lane_count = lane_end.size();
    return lane_of;
}

class Painter {
public:
    explicit Painter(MapPicture& p) : p_(p) {}

    void rect(double x, double y, double w, double h, const char* fill, double opacity = 1.0,
              std::string title = {}, std::optional<MapOwner> owner = std::nullopt) {
        p_.rects.push_back({x, y, w, h, fill, opacity, std::move(title), owner});
    }
    void line(double x1, double y1, double x2, double y2, const char* stroke, double width = 1,
              bool dashed = false) {
        p_.lines.push_back({x1, y1, x2, y2, stroke, width, dashed});
    }
    const MapPicture::Label& label(double x, double y, std::string text, int size = Caption_Size,
                                   bool bold = false, const char* anchor = "start",
                                   const char* colour = Text_Colour) {
        const double width = text_width(text, size, bold);
        p_.labels.push_back({x, y, std::move(text), size, bold, anchor, width, colour});
        return p_.labels.back();
    }

private:
    MapPicture& p_;
};

struct LegendKey {
    const char* fill;
    double opacity;
    const char* text;
};

// Colour keys in rows from `left`, a new row where the next key would pass `right`; gives the
// y below the last row.
double legend(Painter& paint, double left, double right, double y, std::span<const LegendKey> keys) {
    double x = left;
    for (const LegendKey& k : keys) {
        const double w = 16 + text_width(k.text, Caption_Size) + 18;
        if (x > left && x + w - 18 > right) {
            x = left;
            y += 18;
        }
        paint.rect(x, y, 12, 10, k.fill, k.opacity);
        paint.label(x + 16, y + 9, k.text, Caption_Size);
        x += w;
    }
    return y + 24;
}

// The findings and what was left out, as wrapped text from `y`; gives the y below them.
double findings_text(Painter& paint, const DataMap& map, double left, double width, double y) {
    paint.label(left, y + 14, "Findings", Title_Size, true);
    y += 22;
    const auto paragraph = [&](const std::string& head, const std::string& text) {
        // Lines after the first stand in by the head, so that each item starts clearly.
        const double indent = text_width(head, Caption_Size);
        const std::vector<std::string> lines = wrap_text(head + text, width - indent, Caption_Size);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            paint.label(i == 0 ? left : left + indent, y + 11, lines[i], Caption_Size);
            y += Line_Height;
        }
    };
    for (const MapFinding& f : map.findings)
        paragraph("warning: ", f.text);
    for (const std::string& line : map.left_out)
        paragraph("left out of the map: ", line);
    if (map.findings.empty() && map.left_out.empty()) {
        paint.label(left, y + 11, "No findings.", Caption_Size);
        y += Line_Height;
    }
    return y + 8;
}

// A title from `left`, wrapped where it would pass `wrap_right` (0: never); gives how much lower
// than a one-line title the picture goes on.
double wrapped_title(Painter& paint, double left, double baseline, const std::string& text,
                     double wrap_right) {
    const std::vector<std::string> lines =
        wrap_right > 0 ? wrap_text(text, std::max(Min_Wrap_Width / 2, wrap_right - left), Title_Size, true)
                       : std::vector<std::string>{text};
    for (std::size_t i = 0; i < lines.size(); ++i)
        paint.label(left, baseline + static_cast<double>(i) * Title_Line, lines[i], Title_Size, true);
    return static_cast<double>(lines.size() - 1) * Title_Line;
}

// The right edge of a legend or of the findings' text: past the data's right edge where that is
// narrow, within the width asked for.
double text_right(double left, double data_right, double wrap_right) {
    const double right = std::max(data_right, left + Min_Wrap_Width);
    return wrap_right > 0 ? std::max(left + Min_Wrap_Width / 2, std::min(right, wrap_right)) : right;
}

// The part of a picture that does not depend on its scale: the bytes (or rows) shown, the room
// for the captions left of them and for the labels right of them.
struct Span {
    std::int64_t first = 0; ///< the first byte shown
    std::int64_t end = 0;   ///< one past the last
    std::int64_t length() const { return end - first; }
};

struct ArrayView {
    DataArray array;
    const char* name;
    TableId producer;
    TableId consumer;
    int size; ///< bytes in the array
    std::array<std::pair<int, const char*>, 2> limits;
};

constexpr ArrayView Array_Views[] = {
    {DataArray::Input,
     "Input",
     TableId::ModbusRead,
     TableId::Publish,
     Access_NByte_IN,
     {{{Topic_Byte_IN, "publish positions end"}, {Access_NByte_IN, "read rules end"}}}},
    {DataArray::Output,
     "Output",
     TableId::Subscribe,
     TableId::ModbusWrite,
     Access_NByte_OUT,
     {{{Topic_Byte_OUT, "subscribe positions end"}, {Access_NByte_OUT, "write rules end"}}}},
};

std::string limit_text(const std::pair<int, const char*>& limit) {
    return std::to_string(limit.first) + ": " + limit.second;
}

// The bytes an array uses, with a margin, from and to a round number: the picture shows
// those. An array that nothing uses shows the bytes of the other, or the first hundred.
std::array<Span, 2> spans_of(const DataMap& map) {
    std::array<Span, 2> spans;
    std::array<bool, 2> used{};
    for (std::size_t a = 0; a < spans.size(); ++a) {
        const DataArray array = Array_Views[a].array;
        std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = -1;
        const auto take = [&](const DataRange& r) {
            lo = std::min(lo, std::clamp<std::int64_t>(r.first_byte(), 0, Max_Bytes - 1));
            hi = std::max(hi, std::clamp<std::int64_t>(r.last_byte(), 0, Max_Bytes - 1));
        };
        for (const MapEntry& e : map.entries)
            if (e.array == array)
                take(e.range);
        for (const MapFinding& f : map.findings)
            if (f.array == array)
                for (const DataRange& r : f.ranges)
                    take(r);
        if (hi < 0)
            continue;
        used[a] = true;
        const std::int64_t length = hi - lo + 1;
        const std::int64_t step = nice_step(static_cast<double>(length) / 20);
        const std::int64_t margin = std::max<std::int64_t>(1, length / 25);
        Span& s = spans[a];
        s.first = std::max<std::int64_t>(0, lo - margin) / step * step;
        s.end = (hi + 1 + margin + step - 1) / step * step;
        // Nothing lies beyond the array's last byte: the strip ends there.
        if (hi < Array_Views[a].size)
            s.end = std::min<std::int64_t>(s.end, Array_Views[a].size);
    }
    for (std::size_t a = 0; a < spans.size(); ++a)
        if (!used[a])
            spans[a] = used[1 - a] ? spans[1 - a] : Span{0, Empty_Span};
    return spans;
}

struct Frame {
    double left = 0;          ///< where the first byte (or row) starts
    double extent = 1;        ///< the widest span, in bytes (or rows)
    double right_reserve = 0; ///< what stands right of the widest span, margin included
    std::array<Span, 2> spans{};
    int columns = 1; ///< synchronous mode: the rows shown
};

Frame frame_of(const DataMap& map) {
    Frame f;
    std::vector<std::string> captions;
    if (map.mode == 0) {
        int read_rows = 0;
        for (const TopicLink& l : map.links)
            read_rows = std::max(read_rows, l.read_row);
        f.columns = std::max({read_rows, static_cast<int>(map.publish_topics.size()), 1});
        f.extent = f.columns;
        captions = {plural_noun(TableId::ModbusRead), plural_noun(TableId::Publish)};
        f.right_reserve = Margin + text_width(std::to_string(f.columns), Tick_Size) / 2;
    } else {
        f.spans = spans_of(map);
        double right = text_width("0000", Tick_Size) / 2;
        for (std::size_t a = 0; a < f.spans.size(); ++a) {
            const ArrayView& v = Array_Views[a];
            f.extent = std::max(f.extent, static_cast<double>(f.spans[a].length()));
            // The label of the second limit stands right of its line.
            if (v.limits[1].first <= f.spans[a].end)
                right = std::max(right, 3 + text_width(limit_text(v.limits[1]), Tick_Size));
            for (const TableId t : {v.producer, v.consumer})
                captions.push_back(std::string(plural_noun(t)) + " (none)");
        }
        f.right_reserve = Margin + right;
    }
    double caption = 0;
    for (const std::string& c : captions)
        caption = std::max(caption, text_width(c, Caption_Size));
    caption = std::max(caption, text_width("output array", Caption_Size, true));
    f.left = Margin + caption + Caption_Gap;
    return f;
}

// Ticks at least Min_Tick_Gap apart along a span, a number where it has room; `at(unit)` gives
// the x of a unit, `first_number` the unit numbered at the span's start.
void ticks(Painter& paint, double scale, std::int64_t first, std::int64_t end, std::int64_t first_number,
           double y, double widest_number, const auto& at) {
    const std::int64_t tick = nice_step(Min_Tick_Gap / scale);
    std::int64_t numbered = tick;
    for (const std::int64_t k : {1, 2, 5, 10})
        if (static_cast<double>(k * tick) * scale >= widest_number + 10) {
            numbered = k * tick;
            break;
        }
    for (std::int64_t u = (first + tick - 1) / tick * tick; u <= end; u += tick) {
        const double x = at(u);
        paint.line(x, y, x, y + 5, Limit_Stroke);
        if (u % numbered == 0)
            paint.label(x, y - 3, std::to_string(u + first_number - first), Tick_Size, false, "middle");
    }
}

class AsyncLayout {
public:
    AsyncLayout(const DataMap& map, const Frame& frame, double scale, double wrap_right, MapPicture& picture)
        : map_(map), frame_(frame), pic_(picture), paint_(picture), scale_(scale), wrap_right_(wrap_right) {}

    double draw(double y, bool with_findings) {
        for (std::size_t a = 0; a < std::size(Array_Views); ++a)
            y = array_block(Array_Views[a], frame_.spans[a], y) + 20;
        const double right = text_right(
            frame_.left, frame_.left + frame_.extent * scale_ + frame_.right_reserve - Margin, wrap_right_);
        y = legend_row(y, right);
        if (with_findings)
            y = findings_text(paint_, map_, frame_.left, right - frame_.left, y + 8);
        return y;
    }

private:
    double x_of_bit(std::int64_t bit) const {
        const std::int64_t clamped = std::clamp<std::int64_t>(bit, 8 * span_.first, 8 * span_.end);
        return frame_.left + scale_ * (static_cast<double>(clamped) / 8.0 - static_cast<double>(span_.first));
    }
    double x_of_byte(std::int64_t byte) const { return x_of_bit(8 * byte); }
    // A range as a rect's left edge and width, at least one pixel wide.
    std::pair<double, double> span(const DataRange& r) const {
        const double x = x_of_bit(r.first_bit);
        return {x, std::max(1.0, x_of_bit(r.last_bit + 1) - x)};
    }

    // The lanes of one table; `down` stacks them downwards from `y`, else upwards. Gives their
    // height.
    double side(DataArray array, TableId table, double y, bool down) {
        std::vector<const MapEntry*> entries;
        for (const MapEntry& e : map_.entries)
            if (e.array == array && e.owner.table == table)
                entries.push_back(&e);
        std::size_t lane_count = 0;
        const std::vector<std::size_t> lane_of = lanes_for(entries, lane_count);
        const double step = Lane_Height + Lane_Gap;
        const double extent = static_cast<double>(std::max<std::size_t>(lane_count, 1)) * step;
        std::vector<std::vector<std::size_t>> lanes(lane_count);
        for (std::size_t i = 0; i < entries.size(); ++i)
            lanes[lane_of[i]].push_back(i);
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            const double ly =
                down ? y + static_cast<double>(lane) * step : y - static_cast<double>(lane + 1) * step;
            for (std::size_t k = 0; k < lanes[lane].size(); ++k) {
                const MapEntry& e = *entries[lanes[lane][k]];
                const auto [x, w] = span(e.range);
                paint_.rect(x, ly, w, Lane_Height, table_fill(table), k % 2 ? Light_Shade : Medium_Shade,
                            entry_title(e), e.owner);
                // The label stays within its bar and before the next bar of the lane.
                double room = w;
                if (k + 1 < lanes[lane].size())
                    room = std::min(room, span(entries[lanes[lane][k + 1]]->range).first - x);
                const std::string text = bar_label(e.owner.row, e.name, room - 2 * Label_Pad);
                if (!text.empty())
                    paint_.label(x + Label_Pad, ly + 11.5, text, Bar_Size, false, "start", Bar_Text_Colour);
            }
        }
        std::string caption = plural_noun(table);
        if (entries.empty())
            caption += " (none)";
        const double top = down ? y : y - extent;
        paint_.label(frame_.left - Caption_Gap, top + extent / 2 + 4, caption, Caption_Size, false, "end");
        return extent;
    }

    double array_block(const ArrayView& v, const Span& s, double y) {
        span_ = s;
        const std::int64_t last = s.end - 1;
        std::string title = std::string(v.name) + " array, bytes " + std::to_string(s.first) + "-" +
                            std::to_string(last) + (s.end <= v.size ? " of " : " (the array has ") +
                            std::to_string(v.size) + (s.end <= v.size ? "" : ")") + ": the " +
                            plural_noun(v.producer) + " fill it, the " + plural_noun(v.consumer) +
                            " take from it";
        const double ticks_y = y + 34 + wrapped_title(paint_, frame_.left, y + 14, title, wrap_right_);
        double strip_y = ticks_y + 6;
        // The producers' lanes stand above the strip; their height is known once they are laid.
        const std::size_t first_rect = pic_.rects.size(), first_label = pic_.labels.size();
        const double above = side(v.array, v.producer, 0, false);
        strip_y += above + Lane_Gap;
        for (std::size_t i = first_rect; i < pic_.rects.size(); ++i)
            pic_.rects[i].y += strip_y - Lane_Gap;
        for (std::size_t i = first_label; i < pic_.labels.size(); ++i)
            pic_.labels[i].y += strip_y - Lane_Gap;

        paint_.rect(frame_.left, strip_y, x_of_byte(s.end) - frame_.left, Strip_Height, Strip_Fill);
        paint_.label(frame_.left - Caption_Gap, strip_y + 11,
                     v.array == DataArray::Input ? "input array" : "output array", Caption_Size, true, "end");
        for (const MapFinding& f : map_.findings) {
            if (f.array != v.array)
                continue;
            const bool overlap = f.kind == MapFindingKind::Overlap;
            const char* fill = overlap                                ? Overlap_Fill
                               : f.kind == MapFindingKind::OutOfReach ? Reach_Fill
                                                                      : Open_Fill;
            for (const DataRange& r : f.ranges) {
                const auto [x, w] = span(r);
                paint_.rect(x, strip_y + (overlap ? 0 : Strip_Height / 2), w, Strip_Height / 2, fill, 1.0,
                            f.text, f.owners.front());
            }
        }
        const double below = side(v.array, v.consumer, strip_y + Strip_Height + Lane_Gap, true);
        const double bottom = strip_y + Strip_Height + Lane_Gap + below;
        pic_.axes.push_back({v.array, ticks_y + 6, bottom, frame_.left, s.first, s.end, scale_});

        ticks(paint_, scale_, s.first, s.end, s.first, ticks_y, text_width(std::to_string(s.end), Tick_Size),
              [this](std::int64_t byte) { return x_of_byte(byte); });
        double text_bottom = bottom + 2;
        for (const auto& limit : v.limits) {
            if (limit.first < s.first || limit.first > s.end)
                continue;
            const double x = x_of_byte(limit.first);
            // The first limit's text stands left of its line, the second's right of it. A first
            // text that would leave the picture goes right of its line, a line lower, so that it
            // never covers the second.
            const bool first = limit.first == v.limits[0].first;
            const bool left_of = !first || x - 3 - text_width(limit_text(limit), Tick_Size) >= Margin;
            const double text_y = bottom + (left_of ? 15 : 27);
            paint_.line(x, ticks_y + 6, x, text_y - 11, Limit_Stroke, 1, true);
            paint_.label(x + (first && left_of ? -3 : 3), text_y, limit_text(limit), Tick_Size, false,
                         first && left_of ? "end" : "start");
            text_bottom = std::max(text_bottom, text_y + 1);
        }
        return text_bottom;
    }

    double legend_row(double y, double right) {
        static constexpr LegendKey keys[] = {
            {Read_Fill, Medium_Shade, "read rule"},
            {Publish_Fill, Medium_Shade, "publish topic"},
            {Subscribe_Fill, Medium_Shade, "subscribe topic"},
            {Write_Fill, Medium_Shade, "write rule"},
            {Overlap_Fill, 1.0, "filled twice"},
            {Open_Fill, 1.0, "filled or taken by one side only"},
            {Reach_Fill, 1.0, "out of the other side's reach"},
        };
        return legend(paint_, frame_.left, right, y, keys);
    }

    const DataMap& map_;
    const Frame& frame_;
    MapPicture& pic_;
    Painter paint_;
    double scale_;
    double wrap_right_;
    Span span_;
};

// Synchronous mode: the enabled read rules above, the publish topics below, a line per link;
// row r at `scale` pixels per row.
double sync_layout(const DataMap& map, const Frame& frame, double scale, double wrap_right, MapPicture& pic,
                   double y, bool with_findings) {
    Painter paint(pic);
    const double left = frame.left;
    const double gap = scale >= 6 ? 2 : 0;
    const double box = std::max(1.0, scale - gap);
    const auto x_of = [&](int row) { return left + scale * (row - 1); };
    const auto boxed_label = [&](int row, const std::string& name, double box_y) {
        const std::string text = bar_label(row, name, box - 2 * Label_Pad);
        if (!text.empty())
            paint.label(x_of(row) + Label_Pad, box_y + 11.5, text, Bar_Size, false, "start", Bar_Text_Colour);
    };

    const double ticks_y =
        y + 34 +
        wrapped_title(paint, left, y + 14,
                      "Working mode 0: each enabled read rule feeds the publish topic it links to",
                      wrap_right);
    const double read_y = ticks_y + 9;
    const double topic_y = read_y + 80;
    ticks(paint, scale, 1, frame.columns, 1, ticks_y, text_width(std::to_string(frame.columns), Tick_Size),
          [&](std::int64_t row) { return x_of(static_cast<int>(row)) + box / 2; });
    paint.label(left - Caption_Gap, read_y + 12, plural_noun(TableId::ModbusRead), Caption_Size, false,
                "end");
    paint.label(left - Caption_Gap, topic_y + 12, plural_noun(TableId::Publish), Caption_Size, false, "end");
    std::vector<bool> fed(map.publish_topics.size(), false);
    for (const TopicLink& l : map.links) {
        const double x = x_of(l.read_row);
        std::string title = owner_text({TableId::ModbusRead, l.read_row});
        if (!l.name.empty())
            title += " \"" + l.name + "\"";
        if (l.publish_row > 0) {
            fed[static_cast<std::size_t>(l.publish_row - 1)] = true;
            paint.line(x + box / 2, read_y + Lane_Height, x_of(l.publish_row) + box / 2, topic_y,
                       table_fill(TableId::ModbusRead), 0.6);
            title += " -> " + owner_text({TableId::Publish, l.publish_row});
        } else {
            title += ": links to no publish topic";
        }
        paint.rect(x, read_y, box, Lane_Height,
                   l.publish_row > 0 ? table_fill(TableId::ModbusRead) : Overlap_Fill, Medium_Shade, title,
                   MapOwner{TableId::ModbusRead, l.read_row});
        boxed_label(l.read_row, l.name, read_y);
    }
    for (std::size_t i = 0; i < map.publish_topics.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        std::string title = owner_text({TableId::Publish, row}) + " \"" + map.publish_topics[i] + "\"";
        if (!fed[i])
            title += ": fed by no enabled read rule";
        paint.rect(x_of(row), topic_y, box, Lane_Height, fed[i] ? table_fill(TableId::Publish) : Open_Fill,
                   Medium_Shade, title, MapOwner{TableId::Publish, row});
        boxed_label(row, map.publish_topics[i], topic_y);
    }
    static constexpr LegendKey keys[] = {
        {Read_Fill, Medium_Shade, "read rule"},
        {Publish_Fill, Medium_Shade, "publish topic"},
        {Overlap_Fill, Medium_Shade, "no valid topic link"},
        {Open_Fill, Medium_Shade, "fed by no read rule"},
    };
    const double right =
        text_right(left, left + frame.extent * scale + frame.right_reserve - Margin, wrap_right);
    y = legend(paint, left, right, topic_y + Lane_Height + 20, keys);
    if (with_findings)
        y = findings_text(paint, map, left, right - left, y + 8);
    return y;
}

// Numbers as SVG wants them whatever the program's locale: a point, at most two decimals.
std::string num(double v) {
    char buf[32];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::round(v * 100) / 100, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

ScaleRange scales_of(const DataMap& map) {
    return map.mode == 0 ? Row_Scales : Byte_Scales;
}

} // namespace

double MapPicture::Label::left() const {
    const std::string_view a = anchor;
    return a == "middle" ? x - width / 2 : a == "end" ? x - width : x;
}

const MapPicture::Rect* MapPicture::rect_at(double x, double y) const {
    for (auto it = rects.rbegin(); it != rects.rend(); ++it)
        if (!it->title.empty() && x >= it->x && x < it->x + it->w && y >= it->y && y < it->y + it->h)
            return &*it;
    return nullptr;
}

std::optional<MapPicture::ByteAt> MapPicture::byte_at(double x, double y) const {
    for (const Axis& a : axes) {
        if (y < a.top || y >= a.bottom || x < a.left)
            continue;
        const auto byte = a.first_byte + static_cast<std::int64_t>(std::floor((x - a.left) / a.scale));
        if (byte < a.end_byte)
            return ByteAt{a.array, byte};
    }
    return std::nullopt;
}

ScaleRange picture_scales(const DataMap& map) {
    return scales_of(map);
}

double fitting_scale(const DataMap& map, double width) {
    const Frame f = frame_of(map);
    const ScaleRange r = scales_of(map);
    // Half a pixel less, so that the picture's width rounded up is still `width`.
    return std::clamp((width - 0.5 - f.left - f.right_reserve) / f.extent, r.min, r.max);
}

double standard_scale(const DataMap& map) {
    const Frame f = frame_of(map);
    const ScaleRange r = scales_of(map);
    if (map.mode == 0)
        return std::clamp(Standard_Data_Width / f.extent, Min_Standard_Row, Max_Standard_Row);
    return std::clamp(std::max(Standard_Data_Width / f.extent, Min_Standard_Byte), r.min, r.max);
}

MapPicture data_map_picture(const DataMap& map, const PictureOptions& options) {
    const Frame frame = frame_of(map);
    const ScaleRange range = scales_of(map);
    MapPicture pic;
    pic.scale = options.scale > 0 ? std::clamp(options.scale, range.min, range.max) : standard_scale(map);
    pic.data_left = frame.left;
    const double top = 8;
    const double wrap_right = options.wrap_width > 0 ? options.wrap_width - Margin : 0;
    const double bottom =
        map.mode == 0 ? sync_layout(map, frame, pic.scale, wrap_right, pic, top, options.findings)
                      : AsyncLayout(map, frame, pic.scale, wrap_right, pic).draw(top, options.findings);
    // The picture holds every shape and text, with the reserve right of the data.
    double right = frame.left + frame.extent * pic.scale + frame.right_reserve;
    for (const MapPicture::Rect& r : pic.rects)
        right = std::max(right, r.x + r.w + Margin);
    for (const MapPicture::Label& l : pic.labels)
        right = std::max(right, l.right() + Margin);
    pic.width = std::ceil(right);
    pic.height = std::ceil(bottom + Margin / 2);
    return pic;
}

std::string picture_svg(const MapPicture& p) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"" +
        num(p.width) + "\" height=\"" + num(p.height) + "\" viewBox=\"0 0 " + num(p.width) + " " +
        num(p.height) + "\">\n<title>Data map</title>\n";
    out.reserve(p.rects.size() * 160 + p.labels.size() * 150 + p.lines.size() * 110);
    out += "<rect x=\"0\" y=\"0\" width=\"" + num(p.width) + "\" height=\"" + num(p.height) +
           "\" fill=\"#ffffff\"/>\n";
    for (const MapPicture::Rect& r : p.rects) {
        out += "<rect x=\"" + num(r.x) + "\" y=\"" + num(r.y) + "\" width=\"" + num(r.w) + "\" height=\"" +
               num(r.h) + "\" fill=\"" + r.fill + "\"";
        if (r.opacity < 1.0)
            out += " fill-opacity=\"" + num(r.opacity) + "\"";
        if (r.title.empty())
            out += "/>\n";
        else
            out += "><title>" + markup_text(r.title) + "</title></rect>\n";
    }
    for (const MapPicture::Line& l : p.lines) {
        out += "<line x1=\"" + num(l.x1) + "\" y1=\"" + num(l.y1) + "\" x2=\"" + num(l.x2) + "\" y2=\"" +
               num(l.y2) + "\" stroke=\"" + l.stroke + "\" stroke-width=\"" + num(l.width) + "\"";
        if (l.dashed)
            out += " stroke-dasharray=\"4,3\"";
        out += "/>\n";
    }
    // Texts let the pointer through to the bar below, so that its tooltip shows over its label.
    for (const MapPicture::Label& t : p.labels) {
        out += "<text x=\"" + num(t.x) + "\" y=\"" + num(t.y) +
               "\" font-family=\"Verdana, 'DejaVu Sans', sans-serif\" font-size=\"" + std::to_string(t.size) +
               "\" text-anchor=\"" + t.anchor + "\"";
        if (t.bold)
            out += " font-weight=\"bold\"";
        out += " fill=\"" + std::string(t.colour) + "\" pointer-events=\"none\">" + markup_text(t.text) +
               "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

} // namespace kt

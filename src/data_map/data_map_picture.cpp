#include "data_map/data_map_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

namespace kt {

namespace {

constexpr double Left = 150;  // room for the lane captions
constexpr double Right = 140; // room for the label of the last limit
constexpr double Lane_Height = 9;
constexpr double Lane_Gap = 2;
constexpr double Strip_Height = 14;
constexpr std::size_t Max_Lanes = 10; // further ranges share the last lane
constexpr std::int64_t Min_Bytes = 1500;
constexpr std::int64_t Max_Bytes = 3000; // a wider range is cut at the picture's edge
constexpr int Tick_Bytes = 100;

constexpr const char* Read_Fill = "#3f72af";
constexpr const char* Publish_Fill = "#3c9a4a";
constexpr const char* Subscribe_Fill = "#8a5fb0";
constexpr const char* Write_Fill = "#b5702e";
constexpr const char* Strip_Fill = "#d9d9d9";
constexpr const char* Overlap_Fill = "#d62728";
constexpr const char* Open_Fill = "#f0b400";
constexpr const char* Reach_Fill = "#c13fa3";
constexpr const char* Limit_Stroke = "#555555";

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
    void label(double x, double y, std::string text, int size = 11, bool bold = false,
               const char* anchor = "start") {
        p_.labels.push_back({x, y, std::move(text), size, bold, anchor});
    }

private:
    MapPicture& p_;
};

// A row of colour keys from `x`; gives the right edge of the last one.
double legend(Painter& paint, double x, double y, std::span<const std::pair<const char*, const char*>> keys) {
    for (const auto& [fill, text] : keys) {
        paint.rect(x, y, 12, 10, fill);
        paint.label(x + 16, y + 9, text, 11);
        x += 28 + 6.2 * static_cast<double>(std::string_view(text).size());
    }
    return x;
}

// The rules or topics of one table in one array, each in its lane.
struct SideLanes {
    std::vector<const MapEntry*> entries;
    std::vector<std::size_t> lane_of;
    double extent = 0;
};

SideLanes side_lanes(const DataMap& map, DataArray array, TableId table) {
    SideLanes s;
    for (const MapEntry& e : map.entries)
        if (e.array == array && e.owner.table == table)
            s.entries.push_back(&e);
    std::size_t lanes = 0;
    s.lane_of = lanes_for(s.entries, lanes);
    s.extent = static_cast<double>(std::max<std::size_t>(lanes, 1)) * (Lane_Height + Lane_Gap);
    return s;
}

struct ArrayView {
    DataArray array;
    const char* title;
    TableId producer;
    TableId consumer;
    std::array<std::pair<int, const char*>, 2> limits;
};

constexpr ArrayView Array_Views[] = {
    {DataArray::Input,
     "Input array: the read rules fill it (above), the publish topics take from it (below)",
     TableId::ModbusRead,
     TableId::Publish,
     {{{Topic_Byte_IN, "publish positions end"}, {Access_NByte_IN, "read rules end"}}}},
    {DataArray::Output,
     "Output array: the subscribe topics fill it (above), the write rules take from it (below)",
     TableId::Subscribe,
     TableId::ModbusWrite,
     {{{Topic_Byte_OUT, "subscribe positions end"}, {Access_NByte_OUT, "write rules end"}}}},
};

class AsyncLayout {
public:
    AsyncLayout(const DataMap& map, double byte_width, MapPicture& picture)
        : map_(map), pic_(picture), paint_(picture), scale_(byte_width) {
        std::int64_t last = 0;
        for (const MapEntry& e : map.entries)
            last = std::max(last, e.range.last_byte() + 1);
        bytes_ = std::clamp((last + Tick_Bytes - 1) / Tick_Bytes * Tick_Bytes, Min_Bytes, Max_Bytes);
        pic_.width = x_of_byte(bytes_) + Right;
    }

    double draw(double y) {
        for (const ArrayView& v : Array_Views)
            y = array_block(v, y) + 24;
        return legend_row(y);
    }

private:
    double x_of_bit(std::int64_t bit) const {
        return Left + scale_ * static_cast<double>(std::clamp<std::int64_t>(bit, 0, 8 * bytes_)) / 8.0;
    }
    double x_of_byte(std::int64_t byte) const { return x_of_bit(8 * byte); }
    // A range as a rect's left edge and width, at least one pixel wide.
    std::pair<double, double> span(const DataRange& r) const {
        const double x = x_of_bit(r.first_bit);
        return {x, std::max(1.0, x_of_bit(r.last_bit + 1) - x)};
    }

    // The lanes of one side; `down` stacks them downwards from `y`, else upwards.
    void side(const SideLanes& lanes, TableId table, double y, bool down) {
        const double step = Lane_Height + Lane_Gap;
        const double top = down ? y : y - lanes.extent;
        // Neighbours in a lane alternate in shade, so that ranges that touch stay apart.
        std::vector<bool> darker(Max_Lanes, false);
        for (std::size_t i = 0; i < lanes.entries.size(); ++i) {
            const std::size_t lane = lanes.lane_of[i];
            const double ly =
                down ? top + static_cast<double>(lane) * step : y - static_cast<double>(lane + 1) * step;
            const auto [x, w] = span(lanes.entries[i]->range);
            darker[lane] = !darker[lane];
            paint_.rect(x, ly, w, Lane_Height, table_fill(table), darker[lane] ? 0.95 : 0.65,
                        entry_title(*lanes.entries[i]), lanes.entries[i]->owner);
        }
        std::string caption = plural_noun(table);
        if (lanes.entries.empty())
            caption += " (none)";
        paint_.label(Left - 8, top + lanes.extent / 2 + 4, caption, 11, false, "end");
    }

    double array_block(const ArrayView& v, double y) {
        paint_.label(Left, y + 14, v.title, 13, true);
        const double ticks_y = y + 32;
        const SideLanes producers = side_lanes(map_, v.array, v.producer);
        const SideLanes consumers = side_lanes(map_, v.array, v.consumer);
        const double strip_y = ticks_y + 6 + producers.extent;
        side(producers, v.producer, strip_y - Lane_Gap, false);

        paint_.rect(Left, strip_y, x_of_byte(bytes_) - Left, Strip_Height, Strip_Fill);
        paint_.label(Left - 8, strip_y + 11, v.array == DataArray::Input ? "input array" : "output array", 11,
                     true, "end");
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
        side(consumers, v.consumer, strip_y + Strip_Height + Lane_Gap, true);
        const double bottom = strip_y + Strip_Height + Lane_Gap + consumers.extent;

        // Ticks at least 40 pixels apart, a number at every tick that leaves room for it.
        std::int64_t tick = Tick_Bytes;
        for (const std::int64_t step : {1, 2, 5, 10, 20, 50})
            if (scale_ * static_cast<double>(step) >= 40) {
                tick = step;
                break;
            }
        const std::int64_t numbered = scale_ * static_cast<double>(tick) >= 60 ? tick : 2 * tick;
        for (std::int64_t b = 0; b <= bytes_; b += tick) {
            const double x = x_of_byte(b);
            paint_.line(x, ticks_y, x, ticks_y + 5, Limit_Stroke);
            if (b % numbered == 0)
                paint_.label(x, ticks_y - 3, std::to_string(b), 10, false, "middle");
        }
        for (const auto& [limit, text] : v.limits) {
            const double x = x_of_byte(limit);
            paint_.line(x, ticks_y + 6, x, bottom + 4, Limit_Stroke, 1, true);
            paint_.label(x + (limit == v.limits[0].first ? -3 : 3), bottom + 15,
                         std::to_string(limit) + ": " + text, 10, false,
                         limit == v.limits[0].first ? "end" : "start");
        }
        return bottom + 16;
    }

    double legend_row(double y) {
        static constexpr std::pair<const char*, const char*> keys[] = {
            {Read_Fill, "read rule"},
            {Publish_Fill, "publish topic"},
            {Subscribe_Fill, "subscribe topic"},
            {Write_Fill, "write rule"},
            {Overlap_Fill, "filled twice"},
            {Open_Fill, "filled or taken by one side only"},
            {Reach_Fill, "out of the other side's reach"},
        };
        pic_.width = std::max(pic_.width, legend(paint_, Left, y, keys) + Right);
        return y + 24;
    }

    const DataMap& map_;
    MapPicture& pic_;
    Painter paint_;
    double scale_;
    std::int64_t bytes_ = Min_Bytes;
};

// Synchronous mode: the enabled read rules above, the publish topics below, a line per link.
double sync_layout(const DataMap& map, double row_width, MapPicture& pic, double y) {
    Painter paint(pic);
    int read_rows = 0;
    for (const TopicLink& l : map.links)
        read_rows = std::max(read_rows, l.read_row);
    const int columns = std::max({read_rows, static_cast<int>(map.publish_topics.size()), 1});
    const double pitch = row_width * std::clamp(1500.0 / columns, 1.5, 12.0);
    const double box = std::max(1.0, pitch - (pitch > 4 ? 1.5 : 0.0));
    pic.width = std::max(Left + pitch * columns + Right, 900.0);

    paint.label(Left, y + 14, "Working mode 0: each enabled read rule feeds the publish topic it links to",
                13, true);
    const double read_y = y + 30;
    const double topic_y = read_y + 90;
    paint.label(Left - 8, read_y + 9, "read rules", 11, false, "end");
    paint.label(Left - 8, topic_y + 9, "publish topics", 11, false, "end");
    std::vector<bool> fed(map.publish_topics.size(), false);
    for (const TopicLink& l : map.links) {
        const double x = Left + pitch * (l.read_row - 1);
        std::string title = owner_text({TableId::ModbusRead, l.read_row});
        if (!l.name.empty())
            title += " \"" + l.name + "\"";
        if (l.publish_row > 0) {
            fed[static_cast<std::size_t>(l.publish_row - 1)] = true;
            const double tx = Left + pitch * (l.publish_row - 1) + box / 2;
            paint.line(x + box / 2, read_y + 10, tx, topic_y, table_fill(TableId::ModbusRead), 0.6);
            title += " -> " + owner_text({TableId::Publish, l.publish_row});
        } else {
            title += ": links to no publish topic";
        }
        paint.rect(x, read_y, box, 10, l.publish_row > 0 ? table_fill(TableId::ModbusRead) : Overlap_Fill,
                   1.0, title, MapOwner{TableId::ModbusRead, l.read_row});
    }
    for (std::size_t i = 0; i < map.publish_topics.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        std::string title = owner_text({TableId::Publish, row}) + " \"" + map.publish_topics[i] + "\"";
        if (!fed[i])
            title += ": fed by no enabled read rule";
        paint.rect(Left + pitch * static_cast<double>(i), topic_y, box, 10,
                   fed[i] ? table_fill(TableId::Publish) : Open_Fill, 1.0, title,
                   MapOwner{TableId::Publish, row});
    }
    const double legend_y = topic_y + 30;
    static constexpr std::pair<const char*, const char*> keys[] = {
        {Read_Fill, "read rule"},
        {Publish_Fill, "publish topic"},
        {Overlap_Fill, "no valid topic link"},
        {Open_Fill, "fed by no read rule"},
    };
    legend(paint, Left, legend_y, keys);
    return legend_y + 24;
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
    return s;
}

// Text for XML content and attributes; control characters XML cannot hold become blanks.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

} // namespace

const MapPicture::Rect* MapPicture::rect_at(double x, double y) const {
    for (auto it = rects.rbegin(); it != rects.rend(); ++it)
        if (!it->title.empty() && x >= it->x && x < it->x + it->w && y >= it->y && y < it->y + it->h)
            return &*it;
    return nullptr;
}

MapPicture data_map_picture(const DataMap& map, double byte_width) {
    MapPicture pic;
    const double top = 8;
    pic.height =
        map.mode == 0 ? sync_layout(map, byte_width, pic, top) : AsyncLayout(map, byte_width, pic).draw(top);
    return pic;
}

std::string picture_svg(const MapPicture& p) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"" +
        num(p.width) + "\" height=\"" + num(p.height) + "\" viewBox=\"0 0 " + num(p.width) + " " +
        num(p.height) + "\">\n";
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
            out += "><title>" + escaped(r.title) + "</title></rect>\n";
    }
    for (const MapPicture::Line& l : p.lines) {
        out += "<line x1=\"" + num(l.x1) + "\" y1=\"" + num(l.y1) + "\" x2=\"" + num(l.x2) + "\" y2=\"" +
               num(l.y2) + "\" stroke=\"" + l.stroke + "\" stroke-width=\"" + num(l.width) + "\"";
        if (l.dashed)
            out += " stroke-dasharray=\"4,3\"";
        out += "/>\n";
    }
    for (const MapPicture::Label& t : p.labels) {
        out += "<text x=\"" + num(t.x) + "\" y=\"" + num(t.y) +
               "\" font-family=\"Verdana, sans-serif\" font-size=\"" + std::to_string(t.size) +
               "\" text-anchor=\"" + t.anchor + "\"";
        if (t.bold)
            out += " font-weight=\"bold\"";
        out += " fill=\"#222222\">" + escaped(t.text) + "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

} // namespace kt

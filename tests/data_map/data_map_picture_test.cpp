// The data map's picture: labelled bars that stay within themselves, a view of the bytes in
// use, a scale that keeps its origin, texts measured into the picture, and the findings in a
// saved picture.
#include "data_map/data_map_picture.h"

#include "common/text.h"
#include "common/xml.h"
#include "data_map/map_fixture.h"
#include "data_map/picture_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace kt {
namespace {

using namespace kt::test;

constexpr std::string_view Ellipsis = "\u2026";

Row named(Row row, const std::string& name) {
    row[row.size() - 1] = name; // the mnemonic is the last column of both access tables
    return row;
}

// A project of the asynchronous mode whose bars are wide, narrow and in between at the
// standard scale: bytes 0-103 of the input array, 0-19 of the output array.
Project mixed_widths() {
    Project p;
    p.read = {named(read_rule("Holding Register", 0, 40), "boiler house east"),
              named(read_rule("Holding Register", 80, 1), "tank"),
              named(read_rule("Holding Register", 82, 10), "pumps and valves of the north line"),
              named(read_rule("Coil Status", 102, 3, 1), "x"),
              named(read_rule("Holding Register", 100, 2), "crossing")};
    p.publish = {publish(0, 80, "plant/boiler/east"), publish(80, 2, "plant/tank"),
                 publish(82, 20, "plant/pumps"), publish(102, 2, "plant/x")};
    p.subscribe = {subscribe(0, 8), subscribe(8, 12)};
    p.write = {named(write_rule("Holding Register", 0, 10), "setpoints")};
    return p;
}

Project synchronous(int topics) {
    Project p;
    p.mode = 0;
    for (int i = 0; i < topics; ++i) {
        p.publish.push_back(publish(0, 1, "plant/topic/" + std::to_string(i)));
        p.read.push_back(
            named(linked_read_rule(std::to_string(i % 7 == 3 ? 99 : i)), "rule " + std::to_string(i)));
    }
    return p;
}

struct Box {
    double left, top, right, bottom;
    bool overlaps(const Box& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

Box box_of(const MapPicture::Label& l) {
    // A line of text takes about its size above the baseline and a fifth of it below.
    return {l.left(), l.y - l.size * 0.8, l.right(), l.y + l.size * 0.2};
}

Box box_of(const MapPicture::Rect& r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

// The bar a label stands on: the topmost rect of a rule or topic under its first character.
const MapPicture::Rect* bar_of(const MapPicture& p, const MapPicture::Label& l) {
    const MapPicture::Rect* r = p.rect_at(l.left() + 0.5, l.y - 3);
    return r && r->owner ? r : nullptr;
}

// The labels that stand on bars, and their bars.
std::vector<std::pair<const MapPicture::Label*, const MapPicture::Rect*>> bar_labels(const MapPicture& p) {
    std::vector<std::pair<const MapPicture::Label*, const MapPicture::Rect*>> out;
    for (const MapPicture::Label& l : p.labels)
        if (const MapPicture::Rect* r = bar_of(p, l))
            out.emplace_back(&l, r);
    return out;
}

std::string label_of(const MapPicture& p, MapOwner owner) {
    for (const auto& [label, bar] : bar_labels(p))
        if (bar->owner == owner && bar->title.find("row") != std::string::npos)
            return label->text;
    return {};
}

TEST(PictureText, CutAndWrappedTextsFitAndKeepTheirCharacters) {
    const struct {
        std::string text;
        double width;
    } cases[] = {
        {"plant4/boiler1", 200},
        {"plant4/boiler1", 40},
        {"plant4/boiler1", 5},
        {"K\u00fchlwasser \u00dcberlauf", 60},
        {"\u6e29\u5ea6\u30bb\u30f3\u30b5", 30},
        {"", 10},
    };
    for (const auto& c : cases) {
        const std::string fitted = fit_text(c.text, c.width, 10);
        EXPECT_LE(text_width(fitted, 10), c.width) << c.text << " in " << c.width;
        if (fitted == c.text || fitted.empty())
            continue;
        ASSERT_TRUE(fitted.ends_with(Ellipsis)) << fitted;
        const std::string kept = fitted.substr(0, fitted.size() - Ellipsis.size());
        EXPECT_TRUE(c.text.starts_with(kept)) << fitted;
        EXPECT_EQ(first_non_utf8(fitted), std::string::npos) << "a character was split: " << c.text;
    }
    EXPECT_EQ(fit_text("plant4/boiler1", 200, 10), "plant4/boiler1");
    EXPECT_EQ(fit_text("plant4/boiler1", 1, 10), "");
    // Wider faces than ASCII's are not underestimated.
    EXPECT_GE(text_width("\u6e29\u5ea6", 10), 20.0);
    EXPECT_GT(text_width("WWW", 11, true), text_width("WWW", 11));

    const std::string sentence = "MQTT_Publish row 7 \"plant4/old/counter\" takes bytes 700-707 of the input "
                                 "array, which no enabled read rule fills: its data never changes";
    for (const double width : {120.0, 300.0, 2000.0}) {
        const std::vector<std::string> lines = wrap_text(sentence, width, 11);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(text_width(line, 11), width) << line;
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined, sentence) << width;
    }
    // A word longer than a line is broken, never a character.
    const std::string word = "\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc";
    std::string rejoined;
    for (const std::string& line : wrap_text(word, 30, 10)) {
        EXPECT_LE(text_width(line, 10), 30);
        EXPECT_EQ(first_non_utf8(line), std::string::npos);
        rejoined += line;
    }
    EXPECT_EQ(rejoined, word);
}

// Each bar carries its row and name where they fit, cut short or its row alone where they do
// not, and nothing where not even the row fits; a label never leaves its bar, so it never runs
// over a neighbour. The tooltip always names row and name.
TEST(DataMapPicture, BarsAreLabelledWithinThemselves) {
    const DataMap map = mixed_widths().map();
    const MapPicture standard = data_map_picture(map);
    EXPECT_EQ(label_of(standard, {TableId::ModbusRead, 1}), "1: boiler house east");
    EXPECT_EQ(label_of(standard, {TableId::Publish, 1}), "1: plant/boiler/east");
    EXPECT_EQ(label_of(standard, {TableId::ModbusRead, 2}), "2");
    const std::string cut = label_of(standard, {TableId::ModbusRead, 3});
    EXPECT_TRUE(cut.starts_with("3: pumps") && cut.ends_with(Ellipsis)) << cut;
    EXPECT_EQ(label_of(standard, {TableId::ModbusRead, 4}), ""); // three bits wide
    for (const MapPicture::Rect& r : standard.rects)
        if (r.owner == MapOwner{TableId::ModbusRead, 3} && r.title.starts_with("Modbus_Read row 3 ")) {
            EXPECT_EQ(r.title,
                      "Modbus_Read row 3 \"pumps and valves of the north line\": bytes 82-101, Holding "
                      "Register, 10 points");
        }

    const ScaleRange range = picture_scales(map);
    for (const double scale : {range.min, 1.0, 3.0, 9.5, 24.0, range.max}) {
        const MapPicture p = data_map_picture(map, {.scale = scale});
        std::size_t labelled = 0;
        for (const auto& [label, bar] : bar_labels(p)) {
            ++labelled;
            const Box text = box_of(*label);
            EXPECT_GE(text.left, bar->x) << label->text << " at " << scale;
            EXPECT_LE(text.right, bar->x + bar->w) << label->text << " at " << scale;
            EXPECT_TRUE(text.top >= bar->y && text.bottom <= bar->y + bar->h) << label->text;
            EXPECT_EQ(label->text.substr(0, label->text.find(':')), std::to_string(bar->owner->row))
                << label->text;
            for (const MapPicture::Rect& other : p.rects)
                if (&other != bar && other.owner && other.y == bar->y) {
                    EXPECT_FALSE(text.overlaps(box_of(other)))
                        << label->text << " runs over " << other.title << " at " << scale;
                }
        }
        // Where a byte is ten pixels wide, only the bar of three bits has no room for its row.
        if (scale >= 9.5) {
            EXPECT_GE(labelled, map.entries.size() - 1) << scale;
        }
    }
}

// The picture shows the bytes in use with a margin, from and to round numbers, with numbered
// ticks; each array its own bytes. Before, a project that used 80 bytes was drawn in a
// 1500-byte strip.
TEST(DataMapPicture, ShowsTheBytesInUse) {
    Project small;
    small.read = {read_rule("Holding Register", 0, 40)};
    small.publish = {publish(0, 81)};
    Project late;
    late.read = {read_rule("Holding Register", 1000, 40)};
    late.publish = {publish(1000, 80)};
    late.subscribe = {subscribe(200, 4)};
    Project full;
    full.read = {read_rule("Holding Register", 0, 10), read_rule("Holding Register", 1480, 10)};
    full.publish = {publish(0, 20)};
    const Project empty;

    const struct {
        const char* what;
        Project project;
        std::int64_t input_first, input_last; ///< the bytes in use
        std::int64_t output_first, output_last;
    } cases[] = {
        {"bytes 0-80", small, 0, 80, 0, 80},
        {"bytes 1000-1079, output 200-203", late, 1000, 1079, 200, 203},
        {"the whole input array", full, 0, 1499, 0, 1499},
        {"nothing", empty, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const MapPicture p = data_map_picture(c.project.map());
        ASSERT_EQ(p.axes.size(), 2u) << c.what;
        for (const MapPicture::Axis& a : p.axes) {
            const bool input = a.array == DataArray::Input;
            const std::int64_t first = input ? c.input_first : c.output_first;
            const std::int64_t last = input ? c.input_last : c.output_last;
            const double used = static_cast<double>(last - first + 1);
            const double shown = static_cast<double>(a.end_byte - a.first_byte);
            EXPECT_LE(a.first_byte, first) << c.what;
            EXPECT_GT(a.end_byte, last) << c.what;
            EXPECT_LE(a.end_byte, std::max<std::int64_t>(last + 1, 1500)) << c.what;
            if (used >= 20) {
                EXPECT_GE(used / shown, 0.75) << c.what << ": " << a.first_byte << "-" << a.end_byte;
            }
        }
        // The bytes in use are wide enough to read, and the picture is no wider than needed.
        const MapPicture::Axis& in = p.axes[0];
        EXPECT_GE(static_cast<double>(in.end_byte - in.first_byte) * in.scale, 900) << c.what;
        EXPECT_LE(p.width, 2000) << c.what;

        // Numbered ticks along each strip, in order, with room between their numbers.
        std::vector<const MapPicture::Label*> numbers;
        for (const MapPicture::Label& l : p.labels)
            if (l.size == 10 && !l.text.empty() && std::all_of(l.text.begin(), l.text.end(), ::isdigit) &&
                l.y < in.top)
                numbers.push_back(&l);
        ASSERT_GE(numbers.size(), 4u) << c.what;
        for (std::size_t i = 1; i < numbers.size(); ++i) {
            EXPECT_LT(std::stoll(numbers[i - 1]->text), std::stoll(numbers[i]->text)) << c.what;
            EXPECT_LT(numbers[i - 1]->right() + 4, numbers[i]->left()) << c.what;
        }
        EXPECT_GE(std::stoll(numbers.front()->text), in.first_byte);
        EXPECT_LE(std::stoll(numbers.back()->text), in.end_byte);
    }
}

// Zooming keeps the picture's origin, so that the window can keep the byte under the pointer
// where it is; the picture fitted to a width is that wide.
TEST(DataMapPicture, ScalesAroundAFixedOriginAndFitsAWidth) {
    const Project projects[] = {mixed_widths(), synchronous(30)};
    for (const Project& project : projects) {
        const DataMap map = project.map();
        const MapPicture standard = data_map_picture(map);
        const ScaleRange range = picture_scales(map);
        for (const double scale : {range.min, range.min * 3, 7.0, 20.0, range.max}) {
            const MapPicture p = data_map_picture(map, {.scale = scale});
            EXPECT_EQ(p.data_left, standard.data_left);
            EXPECT_EQ(p.scale, scale);
            for (const MapPicture::Axis& a : p.axes)
                for (const std::int64_t byte :
                     {a.first_byte, (a.first_byte + a.end_byte) / 2, a.end_byte - 1}) {
                    const double x = p.data_left + (static_cast<double>(byte - a.first_byte) + 0.5) * scale;
                    const auto at = p.byte_at(x, (a.top + a.bottom) / 2);
                    ASSERT_TRUE(at) << byte;
                    EXPECT_EQ(at->byte, byte);
                    EXPECT_EQ(at->array, a.array);
                }
        }
        for (const double width : {900.0, 1300.0, 2500.0}) {
            const double scale = fitting_scale(map, width);
            const MapPicture p = data_map_picture(map, {.scale = scale});
            EXPECT_LE(p.width, width + 1) << map.mode << " at " << width;
            if (scale < range.max) {
                EXPECT_GE(p.width, width - 2) << map.mode << " at " << width;
            }
        }
        EXPECT_EQ(fitting_scale(map, 1), range.min);
        EXPECT_EQ(fitting_scale(map, 1e7), range.max);
    }
}

// Every text stands inside the picture and on its own: no text covers another, in either mode,
// at any scale, in a legend of one row or of several, with or without findings. Before, the
// legend's last entry was cut at the picture's edge.
TEST(DataMapPicture, TextsAreMeasuredIntoThePicture) {
    Project crowded = mixed_widths();
    for (int i = 0; i < 14; ++i)
        crowded.read.push_back(
            named(read_rule("Holding Register", 4 * i, 3), "overlap " + std::to_string(i)));
    crowded.publish.push_back(publish(1436, 20, "plant/at/the/end"));
    crowded.read.push_back(read_rule("Input Status", 1499, 9));
    Project at_the_limits; // the limits' texts near the left edge
    at_the_limits.read = {read_rule("Holding Register", 1430, 35)};
    at_the_limits.publish = {publish(1432, 10)};
    at_the_limits.write = {write_rule("Holding Register", 1436, 20)};
    const Project projects[] = {mixed_widths(), crowded,          at_the_limits,
                                synchronous(3), synchronous(200), Project{}};
    for (const Project& project : projects) {
        const DataMap map = project.map();
        const ScaleRange range = picture_scales(map);
        for (const double scale : {range.min, 1.0, 5.0, range.max})
            for (const bool findings : {false, true}) {
                const MapPicture p = data_map_picture(map, {.scale = scale, .findings = findings});
                const std::string where = "mode " + std::to_string(map.mode) + ", scale " +
                                          std::to_string(scale) + (findings ? ", with findings" : "");
                for (std::size_t i = 0; i < p.labels.size(); ++i) {
                    const MapPicture::Label& l = p.labels[i];
                    EXPECT_NEAR(l.width, text_width(l.text, l.size, l.bold), 1e-9);
                    EXPECT_GE(l.left(), 0) << l.text << ", " << where;
                    EXPECT_LE(l.right(), p.width) << l.text << ", " << where;
                    EXPECT_LE(l.y, p.height) << l.text << ", " << where;
                    for (std::size_t j = 0; j < i; ++j)
                        EXPECT_FALSE(box_of(l).overlaps(box_of(p.labels[j])))
                            << "\"" << l.text << "\" covers \"" << p.labels[j].text << "\", " << where;
                }
                for (const MapPicture::Rect& r : p.rects)
                    EXPECT_LE(r.x + r.w, p.width) << r.title << ", " << where;
            }
    }
    // A narrow picture wraps its legend into rows.
    const MapPicture narrow = data_map_picture(mixed_widths().map(), {.scale = 0.25});
    std::vector<double> key_rows;
    for (const MapPicture::Rect& r : narrow.rects)
        if (r.w == 12 && r.h == 10 && std::find(key_rows.begin(), key_rows.end(), r.y) == key_rows.end())
            key_rows.push_back(r.y);
    EXPECT_GE(key_rows.size(), 2u);
}

// A picture for a printed page keeps within the width asked for: its titles wrap, and so do its
// legend and findings, with no text covering another and the title's words all there. Before,
// an array's title wider than the page made the whole picture wider than the page.
TEST(DataMapPicture, KeepsWithinTheWidthAsked) {
    const Project projects[] = {mixed_widths(), synchronous(30)};
    for (const Project& project : projects) {
        const DataMap map = project.map();
        for (const double width : {560.0, 680.0})
            for (const bool findings : {false, true}) {
                const MapPicture p = data_map_picture(
                    map, {.scale = fitting_scale(map, width), .findings = findings, .wrap_width = width});
                const std::string where =
                    "mode " + std::to_string(map.mode) + " in " + std::to_string(static_cast<int>(width));
                EXPECT_LE(p.width, width + 1) << where;
                std::string titles;
                for (std::size_t i = 0; i < p.labels.size(); ++i) {
                    const MapPicture::Label& l = p.labels[i];
                    EXPECT_LE(l.right(), width) << l.text << ", " << where;
                    for (std::size_t j = 0; j < i; ++j)
                        EXPECT_FALSE(box_of(l).overlaps(box_of(p.labels[j])))
                            << "\"" << l.text << "\" covers \"" << p.labels[j].text << "\", " << where;
                    if (l.bold && l.x == p.data_left)
                        titles += l.text + " ";
                }
                EXPECT_NE(titles.find(map.mode == 0
                                          ? "feeds the publish topic it links to"
                                          : "the read rules fill it, the publish topics take from it"),
                          std::string::npos)
                    << titles << where;
            }
    }
}

// A saved picture is a standalone SVG document that the conforming parser accepts, with every
// finding and every rule left out as text below the map.
TEST(DataMapPicture, SavedPictureHoldsItsFindingsBelowTheMap) {
    Project p = mixed_widths();
    p.publish.push_back(publish(700, 8, "plant4/old/counter with a long name & <odd> \"marks\""));
    p.read.push_back(read_rule("", 0, 1));
    const DataMap map = p.map();
    ASSERT_GE(map.findings.size(), 3u);
    ASSERT_EQ(map.left_out.size(), 1u);
    for (const double scale : {0.25, 0.0, 20.0}) {
        const MapPicture picture = data_map_picture(map, {.scale = scale, .findings = true});
        const std::string svg = picture_svg(picture);
        ASSERT_TRUE(check_well_formed(svg, "map.svg").ok());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(svg.c_str()));
        const pugi::xml_node root = doc.document_element();
        EXPECT_STREQ(root.name(), "svg");
        EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.w3.org/2000/svg");
        EXPECT_EQ(root.attribute("width").as_double(), picture.width);
        EXPECT_EQ(root.attribute("height").as_double(), picture.height);
        EXPECT_STREQ(root.child_value("title"), "Data map");

        double map_bottom = 0;
        for (const pugi::xml_node rect : root.children("rect"))
            if (rect.child("title"))
                map_bottom = std::max(map_bottom,
                                      rect.attribute("y").as_double() + rect.attribute("height").as_double());
        std::string below; // the texts below the map, lines joined
        for (const pugi::xml_node text : root.children("text"))
            if (text.attribute("y").as_double() > map_bottom)
                below += std::string(text.child_value()) + " ";
        for (const MapFinding& f : map.findings)
            EXPECT_NE(below.find("warning: " + f.text + " "), std::string::npos) << f.text << " at " << scale;
        EXPECT_NE(below.find("left out of the map: " + map.left_out[0] + " "), std::string::npos) << below;
    }
    const std::string quiet = picture_svg(data_map_picture(Project{}.map(), {.findings = true}));
    EXPECT_NE(quiet.find(">No findings.</text>"), std::string::npos);
    EXPECT_EQ(picture_svg(data_map_picture(map)).find("warning: "), std::string::npos);
}

} // namespace
} // namespace kt

#pragma once

#include "data_map/data_map.h"

#include <optional>
#include <string>
#include <vector>

// The data map as a picture: each data array a strip of its bytes, the rules and topics that
// fill it above, those that take from it below, each in its own lane where ranges would cover
// each other; overlaps and bits that nothing fills or takes are marked on the strip. In the
// synchronous mode the read rules and the publish topics stand in two rows with a line for each
// link. `kt40551 map --svg` writes it as SVG; the access window's "Data map..." shows the same
// SVG and finds the rule under the mouse in the same shapes.
namespace kt {

/// The shapes of the picture, in the order they are drawn.
struct MapPicture {
    struct Rect {
        double x, y, w, h;
        const char* fill;
        double opacity;
        std::string title;             ///< what a pointer over it names; empty for none
        std::optional<MapOwner> owner; ///< the rule or topic it stands for
    };
    struct Line {
        double x1, y1, x2, y2;
        const char* stroke;
        double width;
        bool dashed;
    };
    struct Label {
        double x, y;
        std::string text;
        int size;
        bool bold;
        const char* anchor; ///< "start", "middle" or "end"
    };

    double width = 0;
    double height = 0;
    std::vector<Rect> rects;
    std::vector<Line> lines;   ///< drawn over the rects
    std::vector<Label> labels; ///< drawn last

    /// The topmost rect with a title under a point, or nullptr.
    const Rect* rect_at(double x, double y) const;
};

/// Lays out the picture of a map, each byte of a data array `byte_width` units wide (in the
/// synchronous mode it widens the rows the same way).
MapPicture data_map_picture(const DataMap& map, double byte_width = 1.0);

/// The picture as a standalone SVG document (UTF-8); every rect with a title carries it as its
/// tooltip.
std::string picture_svg(const MapPicture& picture);

} // namespace kt

#pragma once

#include "data_map/data_map.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The data map as a picture: each data array a strip over the bytes in use, the rules and
// topics that fill it above, those that take from it below, each in its own lane where ranges
// would cover each other and labelled with its row and name where that fits; overlaps and bits
// that nothing fills or takes are marked on the strip. In the synchronous mode the read rules
// and the publish topics stand in two rows with a line for each link. `kt40551 map --svg` and
// the map window's "Save picture..." write it as SVG with the findings below; the window shows
// the same SVG and finds the rule under the mouse in the same shapes.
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
        double x, y; ///< the anchor point on the baseline
        std::string text;
        int size;
        bool bold;
        const char* anchor; ///< "start", "middle" or "end"
        double width;       ///< the measured width of the text
        const char* colour;

        double left() const;
        double right() const { return left() + width; }
    };
    /// Where the bytes of a data array stand: byte b at x = left + (b - first_byte) * scale,
    /// over the lanes and the strip from `top` to `bottom`.
    struct Axis {
        DataArray array;
        double top, bottom;
        double left;
        std::int64_t first_byte; ///< the first byte shown
        std::int64_t end_byte;   ///< one past the last byte shown
        double scale;
    };

    double width = 0;
    double height = 0;
    double scale = 1;     ///< pixels per byte, in the synchronous mode per row
    double data_left = 0; ///< where the first shown byte (or row) starts; zooming keeps it
    std::vector<Rect> rects;
    std::vector<Line> lines;   ///< drawn over the rects
    std::vector<Label> labels; ///< drawn last
    std::vector<Axis> axes;    ///< the asynchronous mode's arrays

    /// The topmost rect with a title under a point, or nullptr.
    const Rect* rect_at(double x, double y) const;

    /// The byte of a data array under a point.
    struct ByteAt {
        DataArray array;
        std::int64_t byte;
    };
    std::optional<ByteAt> byte_at(double x, double y) const;
};

/// How a picture is drawn.
struct PictureOptions {
    /// Pixels per byte of a data array (in the synchronous mode per row); 0 for the standard
    /// scale of the map. Kept within picture_scales.
    double scale = 0;
    /// The findings and what was left out, as text below the map, as a saved picture has them.
    bool findings = false;
    /// The width (pixels) the picture's titles, legend and findings keep within, wrapping where
    /// they would pass it (a printed page's); 0 for no limit.
    double wrap_width = 0;
};

/// The scales a map's picture may be drawn at.
struct ScaleRange {
    double min, max;
};
ScaleRange picture_scales(const DataMap& map);

/// The scale at which the map (without findings) fills `width` pixels, within picture_scales.
double fitting_scale(const DataMap& map, double width);

/// The scale of a picture that stands alone: the bytes in use about a thousand pixels wide, no
/// byte narrower than a pixel; a row of the synchronous mode from 12 to 160 pixels wide.
double standard_scale(const DataMap& map);

/// Lays out the picture of a map.
MapPicture data_map_picture(const DataMap& map, const PictureOptions& options = {});

/// The picture as a standalone SVG document (UTF-8); every rect with a title carries it as its
/// tooltip.
std::string picture_svg(const MapPicture& picture);

} // namespace kt

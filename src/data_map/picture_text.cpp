#include "data_map/picture_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kt {

namespace {

// Advance widths of the printable ASCII characters in thousandths of the font size: DejaVu
// Sans and DejaVu Sans Bold. Verdana is as wide but for a few glyphs (the blank, "r") that are
// up to a tenth wider, so every width is taken with a margin of 6 %.
constexpr std::array<std::uint16_t, 95> Regular = {
    318,  401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337, //
    637,  637, 637, 637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 531, //
    1000, 685, 687, 699, 771, 632, 576, 775, 752, 295, 295, 656, 558, 863, 749, 788, //
    604,  788, 695, 635, 611, 732, 685, 989, 686, 611, 686, 391, 337, 391, 838, 500, //
    500,  613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580, 278, 975, 634, 612, //
    635,  635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838};
constexpr std::array<std::uint16_t, 95> Bold = {
    349,  457, 521, 838, 696, 1002, 873, 307,  458, 458, 523, 838, 380, 416,  380, 366, //
    696,  696, 696, 696, 696, 696,  696, 696,  696, 696, 400, 400, 838, 838,  838, 581, //
    1000, 774, 763, 734, 831, 684,  684, 821,  837, 373, 373, 775, 638, 996,  837, 851, //
    733,  851, 771, 721, 683, 812,  774, 1104, 771, 725, 726, 458, 366, 458,  838, 500, //
    500,  675, 716, 593, 716, 679,  436, 716,  712, 343, 343, 666, 343, 1042, 712, 687, //
    716,  716, 494, 596, 479, 712,  652, 924,  646, 652, 583, 712, 366, 712,  838};
constexpr double Margin = 1.06;
constexpr unsigned Wide = 1000; // a character outside ASCII: a square
constexpr std::string_view Ellipsis = "\u2026";

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Walks the characters of a text: the byte length and width of each, in thousandths.
template <class F>
void each_character(std::string_view text, bool bold, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = std::min(sequence_length(lead), text.size() - i);
        unsigned width = Wide;
        if (lead < 0x20)
            width = (bold ? Bold : Regular)[0]; // shown as a blank
        else if (lead < 0x7F)
            width = (bold ? Bold : Regular)[lead - 0x20];
        f(i, n, width);
        i += n;
    }
}

double scaled(unsigned thousandths, double size) {
    return thousandths * size * Margin / 1000.0;
}

} // namespace

double text_width(std::string_view text, double size, bool bold) {
    unsigned long long total = 0;
    each_character(text, bold, [&](std::size_t, std::size_t, unsigned w) { total += w; });
    return scaled(static_cast<unsigned>(total), size);
}

std::string fit_text(std::string_view text, double width, double size, bool bold) {
    if (text_width(text, size, bold) <= width)
        return std::string(text);
    const double room = width - text_width(Ellipsis, size, bold);
    std::size_t end = 0;
    unsigned long long total = 0;
    bool full = false;
    each_character(text, bold, [&](std::size_t at, std::size_t n, unsigned w) {
        if (full || scaled(static_cast<unsigned>(total + w), size) > room) {
            full = true;
            return;
        }
        total += w;
        end = at + n;
    });
    if (end == 0)
        return {};
    return std::string(text.substr(0, end)) + std::string(Ellipsis);
}

std::vector<std::string> wrap_text(std::string_view text, double width, double size, bool bold) {
    // Widths in thousandths of the size, summed as text_width sums them, each word measured once.
    const auto units = [&](std::string_view part) {
        unsigned long long total = 0;
        each_character(part, bold, [&](std::size_t, std::size_t, unsigned w) { total += w; });
        return total;
    };
    const auto fits = [&](unsigned long long u) { return scaled(static_cast<unsigned>(u), size) <= width; };
    const unsigned long long blank = units(" ");
    std::vector<std::string> lines;
    std::string line;
    unsigned long long line_units = 0;
    const auto put_word = [&](std::string_view word) {
        unsigned long long word_units = units(word);
        if (!line.empty() && fits(line_units + blank + word_units)) {
            line += ' ';
            line += word;
            line_units += blank + word_units;
            return;
        }
        if (!line.empty())
            lines.push_back(std::move(line));
        line.clear();
        // A word wider than a line goes in pieces.
        while (!fits(word_units)) {
            std::size_t end = 0;
            unsigned long long taken = 0;
            each_character(word, bold, [&](std::size_t at, std::size_t n, unsigned w) {
                if (end == at && fits(taken + w)) {
                    taken += w;
                    end = at + n;
                }
            });
            if (end == 0) { // not even one character fits: it goes alone
                end = std::min(sequence_length(static_cast<unsigned char>(word[0])), word.size());
                taken = units(word.substr(0, end));
            }
            lines.emplace_back(word.substr(0, end));
            word.remove_prefix(end);
            word_units -= taken;
        }
        line = std::string(word);
        line_units = word_units;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t next = text.find(' ', i);
        const std::size_t end = next == std::string_view::npos ? text.size() : next;
        if (end > i)
            put_word(text.substr(i, end - i));
        i = end + 1;
    }
    if (!line.empty() || (lines.empty() && !text.empty()))
        lines.push_back(std::move(line));
    return lines;
}

} // namespace kt

#pragma once

#include <vector>

// The keywords that may stand in a topic or a template, each a word between two "$" signs.
namespace kt {

/// One keyword and the text table index of its description.
struct Keyword {
    const char* word;
    int description_text;

    bool operator==(const Keyword&) const = default;
};

/// The keywords the template window lists for a cell: by working mode, by the kind of cell
/// (`TopicTemplate`: a template, else a topic or any other cell) and by table (`Pub_Sub` 0
/// publish, 1 subscribe), in the order they are listed.
std::vector<Keyword> Laod_Keywords(int Working_Mode, bool TopicTemplate, int Pub_Sub);

} // namespace kt

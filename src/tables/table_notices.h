#pragma once

#include "common/translation.h"
#include "tables/grid.h"

#include <cstddef>
#include <span>
#include <string>

namespace kt {
class TextTable;
}

// What the table editors say beyond their validation messages, so that nothing in a document
// is lost without the user being told.
namespace kt {

/// The translation context of the texts below.
inline constexpr const char* Table_Notices_Context = "kt::TableNotices";

/// The question before Cancel, Escape or the close box throws away changes (translated()).
inline constexpr const char* Discard_Changes_Question =
    KT_TR_NOOP("kt::TableNotices", "Discard the changes made in this window?");

/// Warning for document rows that a grid cannot hold: how many, which table, and that OK
/// removes them while Cancel keeps the file as it is.
std::string rows_beyond_warning(const TextTable& texts, const Grid& grid, std::size_t dropped);

/// Number of access read rules whose topic link would point at another publish topic (or at
/// none) once the publish grid is saved: a link is the position of a topic, and Delete or
/// Insert Row (or an import) move the rows behind it. `links` are the rules' positions; `listed`
/// are the publish topics the document held when the grid was filled (links at or beyond its end
/// pointed at no topic before). A link is kept while its row stays at its position, renamed or
/// not, or while the topic it named stands at that position again.
int shifted_topic_links(const Grid& publish, std::span<const int> links, std::span<const std::string> listed);

/// The question that tells how many access rules would point at a different topic.
std::string shifted_links_question(int count);

} // namespace kt

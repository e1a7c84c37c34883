/*
 * Picks one of four fixed keyword lists from the working mode, the kind of cell and the table, and
 * copies it into a vector. All lists are built from the same Keyword constants, so a keyword
 * compares equal in each.
 */
#include "tables/keywords.h"

#include <span>

namespace kt {

namespace {

constexpr Keyword Source{"$SOURCE$", 1716};
constexpr Keyword Tran_ID{"$TRAN_ID$", 1717};
constexpr Keyword FC{"$FC$", 1718};
constexpr Keyword Value{"$VALUE$", 1719};
constexpr Keyword Data{"$DATA$", 1720};
constexpr Keyword Desc{"$DESC$", 1721};
constexpr Keyword Time{"$TIME$", 1722};

constexpr Keyword Every_Keyword[] = {Source, Tran_ID, FC, Value, Data, Desc, Time};
constexpr Keyword Synchronous_Topic[] = {Source, FC};
constexpr Keyword Asynchronous_Publish_Template[] = {Value, Desc, Time};
constexpr Keyword Asynchronous_Subscribe_Template[] = {Value};

// Any non-zero pub_sub counts as subscribe. Subscribe gives only $VALUE$, for a template cell in
// mode 1, and otherwise nothing. Publish in mode 1 gives $VALUE$, $DESC$ and $TIME$ for a template
// and nothing otherwise. Any other mode gives all seven for a template, else $SOURCE$ and $FC$.
std::span<const Keyword> keyword_list(int mode, bool template_cell, int pub_sub) {
    if (pub_sub != 0)
        return mode == 1 && template_cell ? std::span<const Keyword>(Asynchronous_Subscribe_Template)
                                          : std::span<const Keyword>();
    if (mode == 1)
        return template_cell ? std::span<const Keyword>(Asynchronous_Publish_Template)
                             : std::span<const Keyword>();
    return template_cell ? std::span<const Keyword>(Every_Keyword)
                         : std::span<const Keyword>(Synchronous_Topic);
}

} // namespace

std::vector<Keyword> Laod_Keywords(int Working_Mode, bool TopicTemplate, int Pub_Sub) {
    const std::span<const Keyword> list = keyword_list(Working_Mode, TopicTemplate, Pub_Sub);
    // An empty span gives an empty vector.
    return {list.begin(), list.end()};
}

} // namespace kt

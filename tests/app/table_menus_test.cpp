#include "app/table_menus.h"
#include "tables/access_window.h"
#include "tables/topic_window.h"

#include "tables/window_fixture.h"

#include <QAction>

namespace kt::test {
namespace {

using TableMenus = TableWindowTest;

TEST_F(TableMenus, EveryGridHasTheContextMenu) {
    TFMQTT_Set_Topic topics(state, texts, fake.platform(), clipboard);
    TFModbus_TCP_Master_Set_Access access(state, texts, fake.platform(), clipboard);
    add_table_menus(topics, access);
    ASSERT_TRUE(topics.loadDocument());
    ASSERT_TRUE(access.loadDocument());
    for (TableWindow* w : {static_cast<TableWindow*>(&topics), static_cast<TableWindow*>(&access)}) {
        for (int page = 0; page < 2; ++page) {
            TableGrid* grid = w->view(page);
            EXPECT_EQ(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
            QStringList captions;
            for (const QAction* a : grid->actions())
                captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            // The editing entries of the windows come first, each group after a separator.
            QStringList expected({"Undo",           "Redo",       "-",         "Copy",
                                  "Paste",          "Clear",      "-",         "Fill Down",
                                  "Fill Series...", "-",          "Find...",   "Find Next",
                                  "Find Previous",  "Replace...", "-",         "Delete Row",
                                  "Insert Row",     "Copy Row",   "Paste Row", "-"});
            expected << "Export table to CSV..."
                     << "Import table from CSV..."
                     << "Export table to workbook (.xlsx)..."
                     << "Import table from workbook (.xlsx)...";
            // A device's register list is added from either grid of both windows.
            expected << "Add device from register list...";
            // The data arrays are arranged from the access window, where the rules that fill them are.
            if (w == &access)
                expected << "Arrange positions...";
            expected << "Data map...";
            // The topics' own broker is watched from either grid of the topic window.
            if (w == &topics)
                expected << "Watch the broker...";
            // Only the read rules can be tried against their devices.
            if (w == &access && page == 0)
                expected << "Test read of this rule"
                         << "Test read of all enabled rules"
                         << "Poll all enabled rules every second";
            EXPECT_EQ(captions, expected);
        }
    }
}

} // namespace
} // namespace kt::test

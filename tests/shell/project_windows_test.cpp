/*
 * Exercises the new-project and open-project windows against a temporary program folder, with
 * FakePlatform recording message boxes instead of showing them. The fixture points AppState at
 * that folder and creates its projects folder, so each window reads and writes only there. The
 * new-project test sends a table of refused names through OK and expects exactly one error box for
 * each. Each box must carry the text index the table pairs with that name. It then confirms a good
 * name with Enter and checks the paths written into AppState. The open test checks sorting,
 * case-insensitive preselection, both ways of opening, and a vanished projects folder.
 */
#include "gui/fake_platform.h"
#include "shell/app_state.h"
#include "shell/new_project_window.h"
#include "shell/open_conf_window.h"
#include "shell/text_table.h"
#include "test_support/temp_dir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Each test gets its own TempDir, so projects made by one test never show up in another.
struct ProjectWindows : ::testing::Test {
    TempDir dir;
    AppState state;
    TextTable texts;
    FakePlatform fake;

    ProjectWindows() {
        state.set_program_folder(dir.path());
        // The windows list and create folders inside Path_Projects, so it must exist before any
        // window is built.
        fs::create_directories(state.Path_Projects);
    }
    // Looks up expected titles and messages in the same TextTable the windows are given, so no
    // fixed strings are compared.
    QString text(int i) const { return QString::fromStdString(texts.text(i)); }
};

TEST_F(ProjectWindows, NewProjectRefusesBadNamesAndStaysOpen) {
    // An existing folder named Existing makes the lowercase "existing" case collide, which shows
    // that the existence check ignores case.
    fs::create_directories(state.Path_Projects / "Existing");
    TFNew_Project w(state, texts, fake.platform());
    EXPECT_EQ(w.size(), QSize(331, 162));
    EXPECT_EQ(w.windowTitle(), text(100));
    w.show();
    auto* edit = w.findChild<QLineEdit*>(QStringLiteral("E_New_Proj"));
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    ASSERT_TRUE(edit && ok);

    // Each name is paired with the text index of the error it must show. 107 is for empty or blank
    // names, 105 for path-like, dotted or padded names, and 106 for a name that matches an
    // existing folder ignoring case.
    const std::pair<const char*, int> cases[] = {
        {"", 107},     {"   ", 107},    {"..", 105},     {"a/b", 105},     {"a\\b", 105},
        {"/abs", 105}, {" Plant", 105}, {"Plant ", 105}, {".hidden", 105}, {"existing", 106},
    };
    for (const auto& [name, text_index] : cases) {
        // Cleared for each case, so exactly one box can be counted for this name alone.
        fake.boxes_shown.clear();
        edit->setText(QString::fromUtf8(name));
        ok->click();
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << name;
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
        EXPECT_EQ(fake.boxes_shown[0].text, text(text_index)) << name;
        // A refused name keeps the window open with the typed text untouched, and no project
        // becomes active.
        EXPECT_TRUE(w.isVisible()) << name;
        EXPECT_EQ(edit->text(), QString::fromUtf8(name)) << "the typed name stays";
        EXPECT_FALSE(state.has_project());
    }
    // The projects folder still holds only the one folder made above, so no refused name left a
    // folder behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(state.Path_Projects), fs::directory_iterator()), 1);

    // Enter in the name field confirms, like OK.
    fake.boxes_shown.clear();
    edit->setText(QStringLiteral("Plant A"));
    // Emits the signal that the Enter key produces in the field.
    emit edit->returnPressed();
    EXPECT_TRUE(fake.boxes_shown.empty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Accepting sets the name, the configuration folder and the ParGen.xml path inside it. It also
    // creates that folder's bin subfolder on disk.
    EXPECT_EQ(state.Proj_Name, "Plant A");
    EXPECT_EQ(state.Path_Conf, state.Path_Projects / "Plant A");
    EXPECT_EQ(state.File_ParGen, state.Path_Projects / "Plant A" / "ParGen.xml");
    EXPECT_TRUE(fs::is_directory(state.Path_Conf / "bin"));

    w.show();
    // A second showing starts blank, so an old name is not confirmed by accident.
    EXPECT_TRUE(edit->text().isEmpty()) << "emptied at every showing";
}

TEST_F(ProjectWindows, OpenListsProjectsAndPreselectsTheActiveOne) {
    // ".hidden" must be skipped and the rest sorted ignoring case: Alpha, beta, Gamma.
    for (const char* f : {"beta", "Alpha", ".hidden", "Gamma"})
        fs::create_directories(state.Path_Projects / f);
    TFOpenConf w(state, texts);
    EXPECT_EQ(w.windowTitle(), text(200));
    auto* list = w.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    ASSERT_TRUE(list);

    // Each case sets the active folder and the row expected to be preselected. No project or an
    // unknown folder gives row 0, and "BETA" finds "beta" ignoring case.
    const struct {
        const char* active; // Path_Conf's folder name, "" for none
        int row;
    } cases[] = {{"", 0}, {"Gamma", 2}, {"BETA", 1}, {"gone", 0}};
    for (const auto& c : cases) {
        state.Path_Conf = *c.active ? state.Path_Projects / c.active : fs::path();
        // The list is refilled at each showing, so changing Path_Conf between showings changes the
        // preselection.
        w.show();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Alpha"));
        EXPECT_EQ(list->item(2)->text(), QStringLiteral("Gamma"));
        EXPECT_EQ(list->currentRow(), c.row) << c.active;
        // Name_Conf follows the current row, so it holds a name whenever the list has entries.
        ASSERT_TRUE(w.Name_Conf().has_value());
        EXPECT_EQ(*w.Name_Conf(), list->item(c.row)->text().toStdString());
        w.hide();
    }
    // Search_Open_Conf gives the row ignoring case, or -1 when no entry matches.
    EXPECT_EQ(w.Search_Open_Conf("gamma"), 2);
    EXPECT_EQ(w.Search_Open_Conf("delta"), -1);

    // Choosing another entry (mouse or keyboard) changes the chosen name.
    list->setCurrentRow(1);
    EXPECT_EQ(*w.Name_Conf(), "beta");

    // Enter (OK is the default button) and a double click on a name both open it.
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isDefault());
    // Both ways of opening run in turn on the same window. Path_Conf is cleared first, so Enter
    // opens the preselected row 0 (Alpha), while the double click aims at row 2 (Gamma).
    const std::pair<const char*, std::function<void()>> openings[] = {
        {"Enter",
         [&] {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(list, &enter);
         }},
        {"double click",
         [&] {
             const QPoint at = list->visualItemRect(list->item(2)).center();
             // A double click arrives as press, release, double-click, release; only the releases
             // carry no pressed button.
             for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                       QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                 const bool down = type != QEvent::MouseButtonRelease;
                 QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                               down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                 QApplication::sendEvent(list->viewport(), &e);
             }
         }},
    };
    for (const auto& [how, open] : openings) {
        state.Path_Conf.clear();
        w.show();
        // Gives the list focus, as a user's key press would have it.
        list->setFocus();
        open();
        EXPECT_FALSE(w.isVisible()) << how;
        EXPECT_EQ(w.result(), QDialog::Accepted) << how;
        EXPECT_EQ(*w.Name_Conf(), how == std::string_view("Enter") ? "Alpha" : "Gamma") << how;
    }

    // A folder removed while the program runs is simply no longer listed.
    fs::remove_all(state.Path_Projects);
    // With the projects folder itself removed, a new showing finds nothing: an empty list and no
    // chosen name.
    w.show();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(w.Name_Conf().has_value());
}

} // namespace
} // namespace kt

#include "data_map/data_map_window.h"
#include "tables/access_window.h"

#include "common/xml.h"
#include "tables/window_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>

namespace kt::test {
namespace {

class DataMapWindowTest : public TableWindowTest {
protected:
    DataMapWindowTest() {
        mode(1);
        write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
        Attrs second = read_row("10.0.0.2", 0);
        for (auto& [name, value] : second)
            if (name == "Position")
                value = "2";
        write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.1", 0), second}, {}));
    }

    std::unique_ptr<TFModbus_TCP_Master_Set_Access> open_access() {
        auto w = std::make_unique<TFModbus_TCP_Master_Set_Access>(state, texts, fake.platform(), clipboard);
        add_data_map_actions(*w);
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }

    // The map window that the grid's "Data map..." opens.
    static DataMapWindow* open_map(TFModbus_TCP_Master_Set_Access& w, int page) {
        QAction* action = w.view(page)->findChild<QAction*>(QStringLiteral("Act_DataMap"));
        EXPECT_NE(action, nullptr);
        if (!action)
            return nullptr;
        action->trigger();
        return w.findChild<DataMapWindow*>(QStringLiteral("FData_Map"));
    }

    static QStringList findings(DataMapWindow& map) {
        QStringList lines;
        for (int i = 0; i < map.findings()->count(); ++i)
            lines << map.findings()->item(i)->text();
        return lines;
    }

    static void closed_and_gone(QPointer<DataMapWindow> map) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(map.isNull());
    }
};

TEST_F(DataMapWindowTest, ShowsTheRulesAsTheyStandAndLeadsToARow) {
    auto w = open_access();
    QPointer<DataMapWindow> map = open_map(*w, 0);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(find<QLabel>(*map, "L_SW_Code")->text(), QStringLiteral("KT40551"));
    const QStringList lines = findings(*map);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("warning: Modbus_Read rows 1 and 2 both fill bytes 2-3 of the input array"));

    // A double click on a finding makes its rule current in the grid and closes the map.
    const auto row2 =
        map->findings()->findItems(QStringLiteral("warning: Modbus_Read row 2"), Qt::MatchStartsWith);
    ASSERT_EQ(row2.size(), 1);
    emit map->findings()->itemDoubleClicked(row2[0]);
    EXPECT_FALSE(map->isVisible());
    closed_and_gone(map);
    EXPECT_EQ(w->view(0)->currentCell(), (CellPos{2, ReadCol::Position}));

    // The map shows an edit that is not saved yet.
    edit(*w, 0, 2, ReadCol::Position, "4");
    map = open_map(*w, 0);
    ASSERT_TRUE(map);
    EXPECT_FALSE(findings(*map).join(QLatin1Char('\n')).contains(QStringLiteral("both fill")));

    // A double click on a rule of the picture leads to it; one on a topic leaves the map open.
    DataMapView* view = map->view();
    const auto point_of = [&](TableId table, int row) {
        for (const MapPicture::Rect& r : view->picture().rects)
            if (r.owner == MapOwner{table, row} && r.title.find("row") != std::string::npos &&
                r.fill != std::string_view("#d62728") && r.fill != std::string_view("#f0b400"))
                return QPoint(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
        ADD_FAILURE() << owner_text({table, row}) << " is not in the picture";
        return QPoint();
    };
    view->setZoom(4);
    mouse(view, QEvent::MouseButtonDblClick, point_of(TableId::Publish, 1));
    EXPECT_TRUE(map->isVisible());
    mouse(view, QEvent::MouseButtonDblClick, point_of(TableId::ModbusRead, 1));
    EXPECT_FALSE(map->isVisible());
    closed_and_gone(map);
    EXPECT_EQ(w->view(0)->currentCell(), (CellPos{1, ReadCol::Position}));
}

TEST_F(DataMapWindowTest, SavesThePictureAndReportsAnUnreadableTopicDocument) {
    auto w = open_access();
    QPointer<DataMapWindow> map = open_map(*w, 0);
    ASSERT_TRUE(map);
    const fs::path svg = dir.path() / "map.svg";
    fake.files_to_save.push_back(QString::fromStdString(svg.string()));
    click(*map, "Btn_SavePicture");
    EXPECT_EQ(fake.save_suggested.back(),
              QString::fromStdString((state.Path_Conf / "Data_Map.svg").string()));
    const std::string saved = bytes(svg);
    EXPECT_TRUE(check_well_formed(saved, "map.svg").ok());
    EXPECT_EQ(saved, map->view()->svg());
    EXPECT_NE(saved.find("Modbus_Read row 1"), std::string::npos);
    click(*map, "Btn_Close");
    closed_and_gone(map);

    write(state.File_MQTT_Set_Topic, "<MQTT_Set_Topic>");
    fake.boxes_shown.clear();
    EXPECT_EQ(open_map(*w, 0), nullptr);
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("MQTT_Set_Topic.xml")));
}

} // namespace
} // namespace kt::test

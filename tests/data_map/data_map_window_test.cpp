#include "data_map/data_map_window.h"
#include "tables/access_window.h"

#include "common/xml.h"
#include "data_map/map_fixture.h"
#include "tables/topic_window.h"
#include "tables/window_fixture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolTip>
#include <QWheelEvent>
#include <pugixml.hpp>

namespace kt::test {
namespace {

// The texts of an SVG document in their order, each with a blank before and after, so that
// the lines of a wrapped text read as the text.
std::string svg_texts(const std::string& svg) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(svg.c_str()));
    std::string out = " ";
    for (const pugi::xml_node text : doc.document_element().children("text"))
        out += std::string(text.child_value()) + " ";
    return out;
}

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

    std::unique_ptr<TFMQTT_Set_Topic> open_topics() {
        auto w = std::make_unique<TFMQTT_Set_Topic>(state, texts, fake.platform(), clipboard);
        add_data_map_actions(*w);
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }

    // A map window of its own over a map.
    std::unique_ptr<DataMapWindow> show_map(const DataMap& map) {
        auto w = std::make_unique<DataMapWindow>(map, fake.platform(), texts, QStringLiteral("map.svg"));
        w->show();
        return w;
    }

    // The map window that the grid's "Data map..." opens.
    static DataMapWindow* open_map(TableWindow& w, int page) {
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

TEST_F(DataMapWindowTest, SavesThePictureAndReportsAnUnreadableDocument) {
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
    EXPECT_EQ(saved, map->savedSvg());
    EXPECT_NE(saved.find("Modbus_Read row 1"), std::string::npos);
    // The picture as shown, with the findings below it.
    EXPECT_NE(
        svg_texts(saved).find(" warning: Modbus_Read rows 1 and 2 both fill bytes 2-3 of the input array "),
        std::string::npos);
    EXPECT_EQ(svg_texts(map->view()->svg()).find(" warning: "), std::string::npos);
    click(*map, "Btn_Close");
    closed_and_gone(map);

    write(state.File_MQTT_Set_Topic, "<MQTT_Set_Topic>");
    fake.boxes_shown.clear();
    EXPECT_EQ(open_map(*w, 0), nullptr);
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("MQTT_Set_Topic.xml")));

    // The topic window's map needs the access document in the same way.
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    auto topics = open_topics();
    write(state.File_ModbusTCPM_SetAccess, "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read><row/>");
    fake.boxes_shown.clear();
    EXPECT_EQ(open_map(*topics, 1), nullptr);
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(
        fake.boxes_shown[0].text.startsWith(QStringLiteral("The data map needs the access document: ")));
    EXPECT_TRUE(fake.boxes_shown[0].text.contains(QStringLiteral("ModbusTCPM_SetAccess.xml")));
}

// A project whose bytes in use need zooming to read: rules and topics over bytes 0-119.
DataMap wide_map() {
    Project p;
    for (int i = 0; i < 6; ++i) {
        Row rule = read_rule("Holding Register", 20 * i, 10);
        rule[ReadCol::Mnemonic] = "line " + std::to_string(i + 1);
        p.read.push_back(rule);
        p.publish.push_back(publish(20 * i, 20, "plant/line/" + std::to_string(i + 1)));
    }
    p.subscribe = {subscribe(0, 8)};
    return p.map();
}

// A turn of the wheel over the picture, as the scroll area's viewport receives it: the picture
// passes the wheel on, and Qt passes on only the events of the real mouse.
void wheel(QWidget* target, QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent e(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

// The byte under a point of the scroll area's viewport.
std::optional<MapPicture::ByteAt> byte_under(DataMapWindow& map, QPoint at) {
    const QPoint p = map.view()->mapFrom(map.scrollArea()->viewport(), at);
    return map.view()->picture().byte_at(p.x(), p.y());
}

// The window opens with the bytes in use across its width and keeps them there as it is
// resized; Ctrl with the wheel zooms around the pointer, the byte under it staying under it,
// while the wheel alone scrolls; after a zoom a resize keeps the zoom, and "Fit to window" fits
// again.
TEST_F(DataMapWindowTest, OpensFittedAndZoomsAroundThePointer) {
    const auto map = show_map(wide_map());
    QScrollArea* scroll = map->scrollArea();
    QWidget* viewport = scroll->viewport();
    DataMapView* view = map->view();
    const auto fills_the_width = [&] {
        QApplication::processEvents(); // the scroll area lays out its bars later
        EXPECT_LE(view->width(), viewport->width());
        EXPECT_GE(view->width(), viewport->width() - 2);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
            << view->width() << "x" << view->height() << " in " << viewport->width() << "x"
            << viewport->height() << " max " << scroll->maximumViewportSize().width() << "x"
            << scroll->maximumViewportSize().height();
    };
    fills_the_width();
    map->resize(1400, 700);
    fills_the_width();
    const double fitted = view->zoom();

    // Over the strip, three quarters across the viewport.
    const MapPicture::Axis& input = view->picture().axes.front();
    const QPoint at(viewport->width() * 3 / 4, static_cast<int>(input.bottom) - 20);
    const std::optional<MapPicture::ByteAt> under = byte_under(*map, at);
    ASSERT_TRUE(under);
    double zoom = view->zoom();
    for (const int delta : {120, 120, 240, -120, 360, -480}) {
        wheel(viewport, at, delta, Qt::ControlModifier);
        EXPECT_NEAR(view->zoom(), zoom * std::pow(1.25, delta / 120.0), 1e-9) << delta;
        zoom = view->zoom();
        const std::optional<MapPicture::ByteAt> now = byte_under(*map, at);
        ASSERT_TRUE(now) << delta;
        EXPECT_EQ(now->byte, under->byte) << "after " << delta << " at zoom " << zoom;
        EXPECT_EQ(now->array, under->array);
    }
    EXPECT_NEAR(view->zoom(), fitted * 1.25 * 1.25, 1e-9);
    QApplication::processEvents();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());

    // The wheel alone leaves the zoom to the scroll bars; a resize keeps a chosen zoom.
    wheel(viewport, at, -120, Qt::NoModifier);
    EXPECT_EQ(view->zoom(), zoom);
    map->resize(1200, 600);
    EXPECT_EQ(view->zoom(), zoom);

    // "Fit to window" fits again, and so does a resize after it.
    click(*map, "Btn_ZoomFit");
    fills_the_width();
    map->resize(1500, 600);
    fills_the_width();

    // "Zoom in" doubles the zoom around the middle of the view.
    const QPoint middle(viewport->rect().center().x(), at.y());
    const std::optional<MapPicture::ByteAt> centred = byte_under(*map, middle);
    ASSERT_TRUE(centred);
    zoom = view->zoom();
    click(*map, "Btn_ZoomIn");
    EXPECT_NEAR(view->zoom(), 2 * zoom, 1e-9);
    EXPECT_EQ(byte_under(*map, middle)->byte, centred->byte);
}

// A pointer over a bar names its row, its name and its bytes, whether or not its label fits;
// elsewhere over an array it names the byte.
TEST_F(DataMapWindowTest, TooltipsNameTheRuleOrTheByte) {
    const auto map = show_map(wide_map());
    DataMapView* view = map->view();
    view->setZoom(picture_scales(view->map()).min);
    for (const MapPicture::Rect& r : view->picture().rects) {
        if (r.owner != MapOwner{TableId::ModbusRead, 3} || !r.title.starts_with("Modbus_Read"))
            continue;
        const QPoint at(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
        QHelpEvent help(QEvent::ToolTip, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &help);
        EXPECT_EQ(QToolTip::text(),
                  QStringLiteral("Modbus_Read row 3 \"line 3\": bytes 40-59, Holding Register, 10 points"));
    }
    // The upper half of the output strip, where only overlaps are marked.
    const MapPicture::Axis& output = view->picture().axes.back();
    const QPoint strip(static_cast<int>(output.left + 2.5 * output.scale),
                       static_cast<int>(output.bottom) - 33);
    EXPECT_EQ(view->toolTipAt(strip), QStringLiteral("Output array, byte 2"));
    QToolTip::hideText();
}

// The saved picture is a standalone SVG that Qt's renderer draws whole: its default size is
// the picture's, nothing is drawn beyond its right edge (the legend's last entry and the long
// texts included), and the findings are drawn below the map. The texts are no wider in the
// renderer's font than the layout measured them.
TEST_F(DataMapWindowTest, SavedPictureRendersWhole) {
    Project p;
    p.read = {read_rule("Holding Register", 0, 4)};
    p.publish = {publish(20, 4, "plant/far/away/with/a/long/name/that/the/findings/must/wrap/somewhere")};
    const auto map = show_map(p.map());
    const std::string svg = map->savedSvg();
    ASSERT_TRUE(check_well_formed(svg, "map.svg").ok());
    const MapPicture picture =
        data_map_picture(map->view()->map(), {.scale = map->view()->zoom(), .findings = true});
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(),
              QSize(static_cast<int>(picture.width), static_cast<int>(picture.height)));

    // Drawn on a wider canvas at the same scale, nothing stands right of the picture.
    QImage canvas(static_cast<int>(picture.width) + 200, static_cast<int>(picture.height),
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setClipRect(QRect(0, 0, canvas.width(), canvas.height()));
        renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        renderer.setViewBox(QRectF(0, 0, canvas.width(), canvas.height()));
        renderer.render(&painter, QRectF(0, 0, canvas.width(), canvas.height()));
    }
    const auto inked = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(canvas.pixel(x, y)) < 200)
                    return true;
        return false;
    };
    EXPECT_FALSE(inked(static_cast<int>(picture.width), 0, canvas.width(), canvas.height()));
    double map_bottom = 0;
    for (const MapPicture::Rect& r : picture.rects)
        map_bottom = std::max(map_bottom, r.y + r.h);
    EXPECT_TRUE(
        inked(0, static_cast<int>(map_bottom) + 30, static_cast<int>(picture.width), canvas.height()));

    for (const MapPicture::Label& l : picture.labels) {
        QFont font;
        font.setFamilies(
            {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
        font.setPixelSize(l.size);
        font.setBold(l.bold);
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(l.text)), l.width + 0.01)
            << l.text;
    }
}

// A double click on a topic finding shows the topic in the topic window when that window
// opened the map; from the access window the map says where the topic is. Rules go to the
// access window's grid as before, and in working mode 0 to the cell that mode shows.
TEST_F(DataMapWindowTest, DoubleClickedFindingsLeadToTheirWindow) {
    const std::vector<Attrs> publish_mode1 = {publish_row("a"),
                                              {{"Topic", "b"},
                                               {"Retained", "N"},
                                               {"QoS", "0"},
                                               {"DataType", "Int"},
                                               {"Dimension", "2"},
                                               {"Position", "100"},
                                               {"Mnemonic", ""}}};
    Attrs unlinked = read_row("10.0.0.3", 5);
    Attrs second = read_row("10.0.0.2", 0);
    for (auto& [name, value] : second)
        if (name == "Position")
            value = "2";
    enum class From { Topics, Access };
    const struct {
        From from;
        int mode;
        const char* finding;
        int page; ///< -1: the map stays open and says where the row is
        CellPos cell;
        const char* where;
    } cases[] = {
        {From::Access, 1, "warning: MQTT_Publish row 2", -1, {}, "MQTT_Publish row 2 in \"Set MQTT Topics\""},
        {From::Access,
         1,
         "warning: MQTT_Subscribe row 1",
         -1,
         {},
         "MQTT_Subscribe row 1 in \"Set MQTT Topics\""},
        {From::Access, 1, "warning: Modbus_Read row 2", 0, {2, ReadCol::Position}, ""},
        {From::Topics, 1, "warning: MQTT_Publish row 2", 0, {2, PubCol::Position}, ""},
        {From::Topics, 1, "warning: MQTT_Subscribe row 1", 1, {1, SubCol::Position}, ""},
        {From::Topics,
         1,
         "warning: Modbus_Read row 2",
         -1,
         {},
         "Modbus_Read row 2 in \"Set Modbus TCP Master Access\""},
        {From::Access, 0, "warning: Modbus_Read row 3", 0, {3, ReadCol::Topic}, ""},
        {From::Topics, 0, "warning: MQTT_Publish row 2", 0, {2, PubCol::Topic}, ""},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.from == From::Topics ? "topics" : "access") + ", mode " +
                                 std::to_string(c.mode) + ": " + c.finding;
        mode(c.mode);
        write(state.File_MQTT_Set_Topic, topics_document(publish_mode1, {subscribe_row("s")}));
        write(state.File_ModbusTCPM_SetAccess,
              access_document({read_row("10.0.0.1", 0), second, unlinked}, {}));
        std::unique_ptr<TableWindow> window;
        if (c.from == From::Topics)
            window = open_topics();
        else
            window = open_access();
        QPointer<DataMapWindow> map = open_map(*window, 0);
        ASSERT_TRUE(map) << what;
        const auto items = map->findings()->findItems(QString::fromUtf8(c.finding), Qt::MatchStartsWith);
        ASSERT_FALSE(items.empty()) << what << "\n" << findings(*map).join(QLatin1Char('\n')).toStdString();
        emit map->findings()->itemDoubleClicked(items[0]);
        if (c.page < 0) {
            EXPECT_TRUE(map->isVisible()) << what;
            EXPECT_EQ(map->status()->text(), QString::fromUtf8(c.where)) << what;
            EXPECT_EQ(window->view(0)->currentCell(), (CellPos{1, 1})) << what;
            map->close();
        } else {
            EXPECT_FALSE(map->isVisible()) << what;
            EXPECT_EQ(window->pages()->currentIndex(), c.page) << what;
            EXPECT_EQ(window->view(c.page)->currentCell(), c.cell) << what;
        }
        closed_and_gone(map);
    }

    // The map of the topic window shows its topics as they stand, unsaved edits included.
    mode(1);
    auto topics = open_topics();
    edit(*topics, 0, 2, PubCol::Position, "0");
    QPointer<DataMapWindow> map = open_map(*topics, 0);
    ASSERT_TRUE(map);
    EXPECT_FALSE(findings(*map).join(QLatin1Char('\n')).contains(QStringLiteral("MQTT_Publish row 2")));
    map->close();
    closed_and_gone(map);
}

} // namespace
} // namespace kt::test

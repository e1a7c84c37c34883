// The data map places each topic on the bytes the compiled image gives it: a publish topic at
// its position and length, a subscribe topic at the span of its template's markers.
#include "data_map/data_map.h"
#include "image/image_fixture.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

// Compiles a project and checks that each map entry's byte range equals the position and length
// read back from that row's record in the compiled image.
TEST(DataMapImage, TopicsLieWhereTheImagePutsThem) {
    const Attrs publish = {
        {"Topic", "p"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "m"}, {"DataType", "Int"}};
    const Attrs subscribe = {
        {"Topic", "s"}, {"Retained", ""}, {"QoS", "0"}, {"Mnemonic", "m"}, {"DataType", "String"}};
    // Includes a topic that starts at 1439 with eight bytes and one that differs only in data
    // type.
    const Rows publish_rows = {
        with(publish, {{"Position", "0"}, {"Dimension", "2"}}),
        with(publish, {{"Position", "1439"}, {"Dimension", "8"}}),
        with(publish, {{"Position", "17"}, {"Dimension", "1"}, {"DataType", "Float"}})};
    // The four templates have no markers, one marker, two markers and one more marker; the ranges
    // are checked against the image whatever Position and Dimension say.
    const Rows subscribe_rows = {
        with(subscribe, {{"Position", "7"}, {"Dimension", "9"}, {"Template", "$VALUE$"}}),
        with(subscribe, {{"Position", "7"}, {"Dimension", "9"}, {"Template", "{\"v\":@I0.16@}"}}),
        with(subscribe, {{"Position", "0"}, {"Dimension", "1"}, {"Template", "@A8.8@ and @B32.16@"}}),
        with(subscribe, {{"Position", "3"}, {"Dimension", "2"}, {"Template", "@I12.3@"}})};
    const ProjectDir project(
        {.pargen = pargen_doc({{"Working_Mode", "1"}}), .topics = topics_doc(publish_rows, subscribe_rows)});
    const Result<Image> image = Compile_Image(project.dir());
    ASSERT_TRUE(image.ok()) << image.error().message;
    const Result<DataMap> map = load_data_map(project.dir());
    ASSERT_TRUE(map.ok()) << map.error().message;

    // Entries are looked up in the second bank's block by row index, so the test needs no
    // knowledge of how the map was built.
    const BlockView b{image->bank2};
    std::size_t checked = 0;
    for (const MapEntry& e : map->entries) {
        // Owner rows are 1-based; the record index is 0-based.
        const std::size_t i = static_cast<std::size_t>(e.owner.row - 1);
        const bool published = e.owner.table == TableId::Publish;
        const std::uint32_t position = published ? b.u32_at(b.publish(i) + 33) : b.u32_at(b.subscribe(i));
        const std::uint32_t length =
            published ? u16(image->bank2, Block + b.publish(i) + 37) : b.u32_at(b.subscribe(i) + 4);
        // Ranges are inclusive: position 0 with length 2 gives bytes 0-1.
        EXPECT_EQ(e.range, DataRange::bytes(position, position + length - 1)) << owner_text(e.owner);
        ++checked;
    }
    // Every row must yield exactly one entry, so no topic is dropped or doubled.
    EXPECT_EQ(checked, publish_rows.size() + subscribe_rows.size());
}

} // namespace
} // namespace kt::test

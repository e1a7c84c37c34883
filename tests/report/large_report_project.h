/*
 * Writes a complete test project into a directory. Four table grids are filled row by row and
 * saved as the project's documents, next to a general-parameters file; the project is then
 * compiled and its banks are written. The publish loop collects its topics in row order, and both
 * the read loop and the access document reuse that list, so publish has to be filled first. Any
 * failed save, compile or bank write throws std::runtime_error and leaves on disk whatever was
 * already written.
 */
#pragma once

#include "common/files.h"
#include "image/image.h"
#include "shell/project_layout.h"
#include "tables/table_documents.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// The largest project the table windows allow (1024 publish and 1024 subscribe topics, 512 read
// and 512 write rules, asynchronous), compiled, with names long enough to wrap in the report's
// tables. Each name starts and ends with a word of its own ("P17a ... P17z"), so that a test
// finds a table row whole on one page. The report tests use it.
namespace kt::test {

/// The first and the last word of the name of an entry: its table's letter, its row, "a" or "z".
inline std::string name_word(char table, int row, char end) {
    // For table 'P', row 17 and end 'a' this gives "P17a"; the row number keeps each word unique
    // within its table.
    return std::string(1, table) + std::to_string(row) + end;
}

// Row 17 of 'P' gives "P17a measured value of pump station 1 in the north hall of the second plant
// P17z"; row % 16 repeats the middle, so only the two end words tell the rows apart.
inline std::string long_name(char table, int row) {
    return name_word(table, row, 'a') + " measured value of pump station " + std::to_string(row % 16) +
           " in the north hall of the second plant " + name_word(table, row, 'z');
}

inline void make_large_report_project(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    // create_directories also makes any missing parents, and it is not an error when the
    // directories already exist.
    fs::create_directories(dir / "bin");
    // Each loop below runs from row 1 to just before row_count(), so row 0 of every grid stays as
    // constructed, and the grid decides how many rows get filled.
    Grid publish(Publish_Table, 1), subscribe(Subscribe_Table, 1), read(Read_Table, 1), write(Write_Table, 1);
    // The topic of publish row r sits at index r - 1, and the read loop indexes it the same way,
    // so read may have no more data rows than publish.
    std::vector<std::string> topics;
    for (int r = 1; r < publish.row_count(); ++r) {
        const std::string topic = "plant/line" + std::to_string(r % 16) + "/value" + std::to_string(r);
        topics.push_back(topic);
        // Row 8 gets Dimension "1" and Position 16, and row 701 gets Dimension "2" and Position 2,
        // because the position wraps at 1400.
        const std::pair<int, std::string> cells[] = {{PubCol::Topic, topic},
                                                     {PubCol::Retained, "N"},
                                                     {PubCol::QoS, "1"},
                                                     {PubCol::DataType, "Int"},
                                                     {PubCol::Dimension, r % 8 == 0 ? "1" : "2"},
                                                     {PubCol::Position, std::to_string(r * 2 % 1400)},
                                                     {PubCol::FormatHex, "N"},
                                                     {PubCol::Template, "$VALUE$"},
                                                     {PubCol::OnChange, "Y"},
                                                     {PubCol::OnCMD, "N"},
                                                     {PubCol::OnTimer, "Y"},
                                                     {PubCol::Time, "1000"},
                                                     {PubCol::Mnemonic, long_name('P', r)}};
        for (const auto& [c, text] : cells)
            publish.set_cell(r, c, text);
    }
    // Subscribe topics are "plant/cmd/" followed by the row number and are not added to topics;
    // their positions step by 4 and wrap at 1400, so row 350 lands at 0.
    for (int r = 1; r < subscribe.row_count(); ++r) {
        const std::pair<int, std::string> cells[] = {{SubCol::Topic, "plant/cmd/" + std::to_string(r)},
                                                     {SubCol::Retained, "N"},
                                                     {SubCol::QoS, "0"},
                                                     {SubCol::DataType, "Float"},
                                                     {SubCol::Dimension, "4"},
                                                     {SubCol::Position, std::to_string(r * 4 % 1400)},
                                                     {SubCol::FormatHex, "N"},
                                                     {SubCol::Template, "$VALUE$"},
                                                     {SubCol::Mnemonic, long_name('S', r)}};
        for (const auto& [c, text] : cells)
            subscribe.set_cell(r, c, text);
    }
    for (int r = 1; r < read.row_count(); ++r) {
        const std::pair<int, std::string> cells[] = {
            {ReadCol::Enable, "Y"},
            {ReadCol::IP_Address, "192.168.1." + std::to_string(r % 250 + 1)},
            {ReadCol::Port, "502"},
            {ReadCol::Slave_ID, std::to_string(r % 247 + 1)},
            {ReadCol::Type, "Holding Register"},
            {ReadCol::Address, std::to_string(r * 10)},
            {ReadCol::NPoint, "2"},
            {ReadCol::PollTime, "1000"},
            {ReadCol::MaxError, "3"},
            {ReadCol::Position, std::to_string(r * 2)},
            {ReadCol::Bit, "0"},
            {ReadCol::Swap, "N"},
            {ReadCol::SwapWord, "N"},
            {ReadCol::Topic, topics[static_cast<std::size_t>(r - 1)]},
            {ReadCol::Mnemonic, long_name('R', r)}};
        for (const auto& [c, text] : cells)
            read.set_cell(r, c, text);
    }
    for (int r = 1; r < write.row_count(); ++r) {
        // Write rules repeat the address pattern on 192.168.2 and have no Topic column.
        const std::pair<int, std::string> cells[] = {
            {WriteCol::Enable, "Y"},
            {WriteCol::IP_Address, "192.168.2." + std::to_string(r % 250 + 1)},
            {WriteCol::Port, "502"},
            {WriteCol::Slave_ID, std::to_string(r % 247 + 1)},
            {WriteCol::Type, "Holding Register"},
            {WriteCol::Address, std::to_string(r * 10)},
            {WriteCol::NPoint, "1"},
            {WriteCol::PollTime, "0"},
            {WriteCol::OnChange, "Y"},
            {WriteCol::OnCMD, "N"},
            {WriteCol::MaxError, "0"},
            {WriteCol::Position, std::to_string(r * 2)},
            {WriteCol::Bit, "0"},
            {WriteCol::Swap, "N"},
            {WriteCol::SwapWord, "N"},
            {WriteCol::Mnemonic, long_name('W', r)}};
        for (const auto& [c, text] : cells)
            write.set_cell(r, c, text);
    }
    // The || chain stops at the first save that fails, so no later document is written after an
    // error.
    if (!write_file_atomic(dir / ParGen_File, "<Par_Gen><Working_Mode>1</Working_Mode></Par_Gen>") ||
        !save_topic_document(dir / MQTT_Set_Topic_File, publish, subscribe, false) ||
        !save_access_document(dir / ModbusTCPM_SetAccess_File, read, write, topics))
        throw std::runtime_error("cannot write the large project");
    const Result<Image> image = Compile_Image(dir);
    // Write_Banks dereferences the image only when !image is false, because || short-circuits.
    if (!image || !Write_Banks(*image, dir))
        throw std::runtime_error("cannot compile the large project");
}

} // namespace kt::test

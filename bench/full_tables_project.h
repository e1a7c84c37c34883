/*
 * Builds the largest project the table editors allow from text derived only from the row number.
 * fill_topics and fill_access fill every row from 1 up. FullTablesProject saves those grids with a
 * ParGen file into a temporary folder, and project() builds that folder once per program.
 * full_publish_rows fills the same publish grid plus two columns no window shows and returns its
 * rows for the CSV benchmarks.
 */
#pragma once

#include "common/files.h"
#include "shell/project_layout.h"
#include "tables/table_documents.h"
#include "test_support/temp_dir.h"

#include <stdexcept>
#include <string>
#include <vector>

// A project whose two table documents are as large as the editors allow and pass every check
// in the asynchronous mode: 1024 publish and 1024 subscribe topics, 512 read and 512 write rules.
namespace kt::bench {

inline std::string number(int i) {
    return std::to_string(i);
}

// Starts at row 1 and leaves row 0 untouched; the number of rows is the grids' own row count. Each
// topic ends in its row number, so none repeat: row 17 publishes "plant/line1/value17" (17 % 16 =
// 1) and subscribes to "plant/cmd/17".
inline void fill_topics(Grid& publish, Grid& subscribe) {
    for (int r = 1; r < publish.row_count(); ++r) {
        const std::string topic = "plant/line" + number(r % 16) + "/value" + number(r);
        // Positions take r % 1400, so any row number of 1400 or more starts again at 0; subscribe
        // rows use the same rule.
        const std::pair<int, std::string> cells[] = {
            {PubCol::Topic, topic},
            {PubCol::Retained, "N"},
            {PubCol::QoS, "1"},
            {PubCol::DataType, "Int"},
            {PubCol::Dimension, "2"},
            {PubCol::Position, number(r % 1400)},
            {PubCol::FormatHex, "N"},
            {PubCol::Template, "{\"value\": $VALUE$, \"time\": \"$TIME$\"}"},
            {PubCol::OnChange, "Y"},
            {PubCol::OnCMD, "N"},
            {PubCol::OnTimer, "Y"},
            {PubCol::Time, "1000"},
            {PubCol::Mnemonic, "Value " + number(r) + " of line " + number(r % 16)}};
        for (const auto& [c, text] : cells)
            publish.set_cell(r, c, text);
    }
    for (int r = 1; r < subscribe.row_count(); ++r) {
        const std::pair<int, std::string> cells[] = {{SubCol::Topic, "plant/cmd/" + number(r)},
                                                     {SubCol::Retained, "N"},
                                                     {SubCol::QoS, "0"},
                                                     {SubCol::DataType, "Float"},
                                                     {SubCol::Dimension, "4"},
                                                     {SubCol::Position, number(r % 1400)},
                                                     {SubCol::FormatHex, "N"},
                                                     {SubCol::Template, "{\"set\": @x0.32@}"},
                                                     {SubCol::Mnemonic, "Command " + number(r)}};
        for (const auto& [c, text] : cells)
            subscribe.set_cell(r, c, text);
    }
}

// Row r reads from 192.168.1.(r % 250 + 1) and writes to 192.168.2.(r % 250 + 1), so the last
// octet stays in 1..250 and the slave ID (r % 247 + 1) in 1..247. Row 3 gets address 30 and
// position 6 in both. Each read rule names the publish topic that fill_topics gives the same row
// number.
inline void fill_access(Grid& read, Grid& write) {
    for (int r = 1; r < read.row_count(); ++r) {
        const std::pair<int, std::string> cells[] = {
            {ReadCol::Enable, "Y"},
            {ReadCol::IP_Address, "192.168.1." + number(r % 250 + 1)},
            {ReadCol::Port, "502"},
            {ReadCol::Slave_ID, number(r % 247 + 1)},
            {ReadCol::Type, "Holding Register"},
            {ReadCol::Address, number(r * 10)},
            {ReadCol::NPoint, "2"},
            {ReadCol::PollTime, "1000"},
            {ReadCol::MaxError, "3"},
            {ReadCol::Position, number(r * 2)},
            {ReadCol::Bit, "0"},
            {ReadCol::Swap, "N"},
            {ReadCol::SwapWord, "N"},
            {ReadCol::Topic, "plant/line" + number(r % 16) + "/value" + number(r)},
            {ReadCol::Mnemonic, "Read " + number(r)}};
        for (const auto& [c, text] : cells)
            read.set_cell(r, c, text);
    }
    for (int r = 1; r < write.row_count(); ++r) {
        const std::pair<int, std::string> cells[] = {
            {WriteCol::Enable, "Y"},
            {WriteCol::IP_Address, "192.168.2." + number(r % 250 + 1)},
            {WriteCol::Port, "502"},
            {WriteCol::Slave_ID, number(r % 247 + 1)},
            {WriteCol::Type, "Holding Register"},
            {WriteCol::Address, number(r * 10)},
            {WriteCol::NPoint, "1"},
            {WriteCol::PollTime, "0"},
            {WriteCol::OnChange, "Y"},
            {WriteCol::OnCMD, "N"},
            {WriteCol::MaxError, "0"},
            {WriteCol::Position, number(r * 2)},
            {WriteCol::Bit, "0"},
            {WriteCol::Swap, "N"},
            {WriteCol::SwapWord, "N"},
            {WriteCol::Mnemonic, "Write " + number(r)}};
        for (const auto& [c, text] : cells)
            write.set_cell(r, c, text);
    }
}

/// The project folder with "ParGen.xml" (asynchronous mode) and both full table documents.
struct FullTablesProject {
    TempDir dir;

    FullTablesProject() {
        Grid publish(Publish_Table, 1), subscribe(Subscribe_Table, 1);
        fill_topics(publish, subscribe);
        Grid read(Read_Table, 1), write(Write_Table, 1);
        fill_access(read, write);
        // The publish topics in row order, handed to save_access_document together with the read
        // rules that name them.
        std::vector<std::string> topics;
        for (int r = 1; r < publish.row_count(); ++r)
            topics.push_back(publish.cell(r, PubCol::Topic));
        // The && chain stops at the first write that fails and leaves the later documents
        // unwritten. Any failure throws, so the constructor never completes on a partial project.
        if (!write_file_atomic(dir.path() / ParGen_File,
                               "<Par_Gen><Working_Mode>1</Working_Mode></Par_Gen>") ||
            !save_topic_document(dir.path() / MQTT_Set_Topic_File, publish, subscribe, false) ||
            !save_access_document(dir.path() / ModbusTCPM_SetAccess_File, read, write, topics))
            throw std::runtime_error("cannot write the benchmark project");
    }
};

/// The one project a benchmark program builds, made on first use.
inline FullTablesProject& project() {
    // A function-local static is built on the first call only, and later calls get the same
    // folder; if the constructor throws, the next call builds it again.
    static FullTablesProject p;
    return p;
}

/// The publish grid of the project with the columns no window shows filled too.
inline std::vector<Row> full_publish_rows() {
    // fill_topics needs a subscribe grid too; it is filled and then dropped.
    Grid publish(Publish_Table, 1), subscribe(Subscribe_Table, 1);
    fill_topics(publish, subscribe);
    for (int r = 1; r < publish.row_count(); ++r) {
        publish.set_cell(r, PubCol::IPAddress, "10.0.0." + number(r % 250));
        // The input template carries a comma, a double quote and a CR LF line break, which a CSV
        // field can hold only when quoted, plus a semicolon.
        publish.set_cell(r, PubCol::InputTemplate, "in;put, \"" + number(r) + "\"\r\nline 2");
    }
    return document_rows(publish, {});
}

} // namespace kt::bench

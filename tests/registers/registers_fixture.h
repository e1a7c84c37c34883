#pragma once

#include "registers/device_plan.h"
#include "registers/register_list.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <gtest/gtest.h>
#include <string>

// Register lists and project rows for the tests of the add-device assistant.
namespace kt::test {

/// A list read from CSV text that must read without problems.
inline RegisterList list_of(const std::string& csv, RegisterListOptions options = {}) {
    RegisterList list = read_register_list(csv, false, options);
    EXPECT_TRUE(list.ok()) << (list.problems.empty() ? "" : list.problems.front().message);
    return list;
}

/// The choices of a device on 192.0.2.10 with the prefix "meter".
inline DeviceChoices choices(int gap = Default_Gap) {
    DeviceChoices c;
    c.ip = "192.0.2.10";
    c.prefix = "meter";
    c.gap = gap;
    return c;
}

/// A read row of document values.
inline Row read_row(const std::string& type, int address, int points, int position,
                    const char* enable = "Y") {
    Row row(static_cast<std::size_t>(Read_Table.column_count()));
    row[ReadCol::Enable] = enable;
    row[ReadCol::IP_Address] = "198.51.100.7";
    row[ReadCol::Port] = "502";
    row[ReadCol::Slave_ID] = "1";
    row[ReadCol::Type] = type;
    row[ReadCol::Address] = std::to_string(address);
    row[ReadCol::NPoint] = std::to_string(points);
    row[ReadCol::PollTime] = "1000";
    row[ReadCol::MaxError] = "0";
    row[ReadCol::Position] = std::to_string(position);
    row[ReadCol::Bit] = "0";
    row[ReadCol::Swap] = "N";
    row[ReadCol::SwapWord] = "N";
    row[ReadCol::Topic] = "-1";
    row[ReadCol::Mnemonic] = "existing";
    return row;
}

/// A publish row of document values.
inline Row publish_row(const std::string& topic, const char* type = "Int", int dimension = 2,
                       int position = 0) {
    Row row(static_cast<std::size_t>(Publish_Table.column_count()));
    row[PubCol::Topic] = topic;
    row[PubCol::Retained] = "N";
    row[PubCol::QoS] = "0";
    row[PubCol::DataType] = type;
    row[PubCol::Dimension] = std::to_string(dimension);
    row[PubCol::Position] = std::to_string(position);
    row[PubCol::FormatHex] = "N";
    row[PubCol::Template] = "$VALUE$";
    row[PubCol::OnChange] = "Y";
    row[PubCol::OnCMD] = "N";
    row[PubCol::OnTimer] = "N";
    row[PubCol::Swap] = "N";
    row[PubCol::SwapWord] = "N";
    row[PubCol::Mnemonic] = "existing";
    return row;
}

/// Runs the checks of both windows' OK on the project with the plan's rows, as the windows
/// would hold them; the first failure's line, or empty.
inline std::string window_checks(const ProjectRows& project, const DevicePlan& plan) {
    const ProjectRows after = with_plan(project, plan);
    const std::vector<std::string> topics = publish_topic_list(after.publish);
    Grid publish(Publish_Table, after.mode), subscribe(Subscribe_Table, after.mode);
    Grid read(Read_Table, after.mode), write(Write_Table, after.mode);
    put_document_rows(publish, after.publish, topics);
    put_document_rows(subscribe, after.subscribe, topics);
    put_document_rows(read, after.read, topics);
    put_document_rows(write, after.write, topics);
    static const TextTable texts;
    for (const auto& failure : {check_before_saving(publish, subscribe), check_before_saving(read, write)})
        if (failure)
            return failure_line(texts, *failure);
    return {};
}

} // namespace kt::test

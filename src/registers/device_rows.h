#pragma once

#include "registers/device_plan.h"

#include <string>
#include <vector>

// The rows a device plan appends to the four tables, the assumptions it states and the checks of
// the tables' windows on its rows. The plan (device_plan.cpp) uses them.
namespace kt {

/// A topic's data type and size for a value: "Int" 2 for a uint16, "Float" 4 for a float32, ...
struct TopicType {
    const char* data_type;
    int dimension;
};
TopicType topic_type(const RegisterValue& value);

/// The payload template of a value's topic.
std::string payload_template(const RegisterValue& value, TemplateChoice payload);

/// Adds the plan's assumptions (after the list's own notes), each one sentence.
void add_assumptions(DevicePlan& plan, const std::vector<RegisterValue>& values);

/// Fills the plan's rows from its rules and values.
void make_rows(DevicePlan& plan);

/// The checks that the windows run on OK, on the plan's new rows in the project's working mode:
/// each failure as "MQTT_Publish row 3: Dimension: ...". Empty when every new row passes.
std::vector<std::string> row_failures(const ProjectRows& project, const DevicePlan& plan);

} // namespace kt

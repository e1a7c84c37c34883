#pragma once

#include "shell/document_check.h"
#include "tables/grid.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kt {

class TextTable;

/// Checks the "MQTT_Set_Topic.xml" of a project folder exactly as the topic window does on OK,
/// in the working mode the window reads from "ParGen.xml". Gives nothing when it passes (also
/// when there is no document: the window shows empty tables) and the window's message when it
/// does not, or with Findings::All every failure as "ELEMENT row N: ATTRIBUTE: message"; a
/// document that cannot be read gives an Error with the reader's message.
DocumentFindings check_topic_document(const std::filesystem::path& project_dir, const TextTable& texts,
                                      Findings which = Findings::First);

/// Checks the "ModbusTCPM_SetAccess.xml" of a project folder exactly as the access window does
/// on OK, with its read rules linked to the publish topics of "MQTT_Set_Topic.xml".
DocumentFindings check_access_document(const std::filesystem::path& project_dir, const TextTable& texts,
                                       Findings which = Findings::First);

/// The grids of the access window for a project's "ModbusTCPM_SetAccess.xml".
struct AccessGrids {
    bool exists; ///< false: the project has no access document (empty grids)
    Grid read;
    Grid write;
};

/// The access document of a project folder as its window shows it: in the working mode of
/// "ParGen.xml", the read rules linked to the publish topics of "MQTT_Set_Topic.xml". An Error
/// when either document cannot be read.
Result<AccessGrids> load_access_grids(const std::filesystem::path& project_dir);

/// The publish topics that read rules link to, from the project's "MQTT_Set_Topic.xml"; an
/// Error, naming both documents, when that document cannot be read.
Result<std::vector<std::string>> load_publish_topics(const std::filesystem::path& topics_file);

} // namespace kt

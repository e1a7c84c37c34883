/*
 * Writes the example plant's three compiled-in documents into a project folder, under the file
 * names the project layout gives them, as one set through write_files_atomic.
 */
#include "shell/example_project.h"

#include "common/files.h"
#include "shell/project_layout.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace kt::detail {
// The example's documents, compiled in from examples/Booster_Station by embed_bytes.cmake.
extern const unsigned char Example_ParGen[];
extern const std::size_t Example_ParGen_Size;
extern const unsigned char Example_Topics[];
extern const std::size_t Example_Topics_Size;
extern const unsigned char Example_Access[];
extern const std::size_t Example_Access_Size;
} // namespace kt::detail

namespace kt {

namespace {

// The length comes from the separate size and not from a terminator, so a zero byte inside a
// document stays part of it.
std::string_view bytes_of(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

} // namespace

Status write_example_project(const std::filesystem::path& project) {
    return write_files_atomic({
        {project / ParGen_File, bytes_of(detail::Example_ParGen, detail::Example_ParGen_Size)},
        {project / MQTT_Set_Topic_File, bytes_of(detail::Example_Topics, detail::Example_Topics_Size)},
        {project / ModbusTCPM_SetAccess_File, bytes_of(detail::Example_Access, detail::Example_Access_Size)},
    });
}

} // namespace kt

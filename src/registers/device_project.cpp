/*
 * Writes a device plan into a project's documents in one call, turning a plan with refusals into
 * an error first.
 */
#include "registers/device_project.h"

#include "tables/table_documents.h"

namespace kt {

Status add_device_to_project(const std::filesystem::path& project_dir, const DevicePlan& plan) {
    if (!plan.ok())
        return Error{"the device cannot be added: " + plan.refusals.front()};
    return edit_project_documents(project_dir, {plan.publish, plan.subscribe, {}},
                                  {plan.read, plan.write, {}});
}

} // namespace kt

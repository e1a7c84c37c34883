#pragma once

#include "params/pargen_document.h"
#include "shell/document_check.h"

#include <filesystem>

// The settings of the parameter document that the tests against the real peers use: the TLS
// section for the certificate pre-flight and the broker connection for the MQTT test. The
// window passes its unsaved values, the commands the saved document.
namespace kt {

struct MqttSettings;
struct TlsFiles;
class TextTable;

/// The TLS section.
TlsFiles tls_files(const ParGenValues& values);

/// The broker connection; the TLS files are looked for in the project's Certificates folder.
MqttSettings mqtt_settings(const ParGenValues& values, const std::filesystem::path& project_dir);

/// The advisory "Certificates" section of a project check: the pre-flight of the TLS files
/// that "ParGen.xml" names, when TLS is on. `which` says whether the first finding or all.
DocumentFindings check_certificate_files(const std::filesystem::path& project_dir, const TextTable& texts,
                                         Findings which);

} // namespace kt

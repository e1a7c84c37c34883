/*
 * Turns held parameter values into the TLS file set and broker settings that the certificate
 * pre-flight and the MQTT test use. It also runs the pre-flight against the saved document for a
 * project check. tls_files feeds both mqtt_settings and check_certificate_files.
 */
#include "params/pargen_net.h"

#include "common/text.h"
#include "net/certificate_check.h"
#include "net/mqtt_probe.h"
#include "shell/project_layout.h"

#include <algorithm>
#include <ctime>

namespace kt {

namespace fs = std::filesystem;

TlsFiles tls_files(const ParGenValues& v) {
    TlsFiles tls;
    tls.enabled = v["TLS_Enable"].checked;
    tls.server_auth = v["TLS_En_Server_Auth"].checked;
    tls.server_cert = std::string(trim(v["TLS_Server_Auth_Certificate"].text));
    tls.client_auth = v["TLS_En_Client_Auth"].checked;
    tls.ca_cert = std::string(trim(v["TLS_Client_CA_Certificate"].text));
    tls.client_cert = std::string(trim(v["TLS_Client_Auth_Certificate"].text));
    // A key held in the document itself keeps its line ends; a file name loses its blanks.
    const std::string& key = v["TLS_Client_Auth_Key"].text;
    // A key text that contains a PEM header is kept exactly as held; any other text is taken as a
    // file name and trimmed.
    tls.client_key = key.find("-----BEGIN") != std::string::npos ? key : std::string(trim(key));
    tls.key_pass = v["TLS_Client_Auth_Key_Password"].text;
    return tls;
}

MqttSettings mqtt_settings(const ParGenValues& v, const fs::path& project_dir) {
    MqttSettings s;
    s.host = std::string(trim(v["MQTT_Server_URL"].text));
    // The port gets -1 as the int_or fallback when its text cannot be read.
    s.port = int_or(trim(v["MQTT_Server_Port"].text), -1);
    s.client_id = v["MQTT_Client_ID"].text;
    s.user = v["MQTT_Username"].text;
    s.password = v["MQTT_Password"].text;
    // As the compile reads it: a text that is no number gives 0, no keep-alive.
    s.keep_alive = int_or(trim(v["MQTT_Keep_Alive"].text), 0);
    s.clean_session = v["MQTT_Clean_Session"].checked;
    s.tls = tls_files(v);
    s.certificates_dir = project_dir / Certificates_Folder;
    return s;
}

DocumentFindings check_certificate_files(const fs::path& project_dir, const TextTable&, Findings which) {
    Result<ParGenValues> values = load_pargen(project_dir / ParGen_File);
    // A document that cannot be read or parsed gives an Error instead of findings. A missing
    // document is checked with the new-document values.
    if (!values)
        return Error{"no pre-flight of the TLS files: " + values.error().message};
    std::vector<std::string> findings =
        check_certificates(project_dir / Certificates_Folder, tls_files(*values), std::time(nullptr));
    // For example, three findings with Findings::First keep only the first, followed by " (and 2
    // more; ...)".
    if (which == Findings::First && findings.size() > 1) {
        const std::size_t more = findings.size() - 1;
        findings.resize(1);
        findings.front() += " (and " + std::to_string(more) + " more; kt40551 check --all lists them all)";
    }
    return findings;
}

} // namespace kt

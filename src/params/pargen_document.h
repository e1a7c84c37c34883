#pragma once

#include "common/result.h"

#include <filesystem>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt {
class TextTable;
}

// The communication parameter document "ParGen.xml": one table of its 128 elements, from which
// loading, saving, the defaults and the window's controls are all derived.
namespace kt {

/// How an element's value is written and read back.
enum class ParKind {
    Text,      ///< the control's text as entered
    Octet,     ///< one box of a four-box dotted address, kept as text
    FlagA,     ///< "1"/"0"; checked exactly when the text is "1"
    FlagB,     ///< "1"/"0"; checked when the text is a decimal integer equal to 1 ("01" checks)
    Index,     ///< zero-based list position as a decimal integer
    EntryText, ///< the selected entry's text; matched without regard to letter case
};

/// The document's sections, in document order.
enum class ParSection {
    SelectDevice,
    EthernetConnection,
    WorkingMode,
    MQTT,
    Ethernet,
    WiFi,
    TLS,
    NTP,
    ModbusTCPMaster,
    GSM
};

/// One entry of a list: a fixed text, or (text_index >= 0) the text table entry of that index.
struct ListEntry {
    const char* fixed = "";
    int text_index = -1;
};

/// One element of the document and the control that edits it.
struct ParElement {
    const char* element; ///< element name in the document
    const char* control; ///< name of the window's control
    ParSection section;
    ParKind kind;
    const char* default_value; ///< Text/Octet: text; flags: "0"/"1"; Index: position; EntryText: entry text
    const char* new_document_default;   ///< the value for a document that does not exist yet
    std::span<const ListEntry> entries; ///< list entries of Index and EntryText elements
    int max_length;                     ///< input limit of the edit box in characters; 0 = none
};

/// The 128 elements in document order.
std::span<const ParElement> pargen_elements();

/// Position of the element with this element or control name in pargen_elements(), or -1.
int pargen_element_position(std::string_view element_or_control_name);

/// The element with this element or control name, or nullptr.
const ParElement* find_pargen_element(std::string_view element_or_control_name);

/// True for the elements that hold a secret: the passwords, the key's pass phrase, the SIM PINs
/// and the client key (which may hold the key itself). Nothing outside the parameter window
/// shows their values.
bool is_secret_element(const ParElement& element);

/// The texts of an element's list entries as the window shows them.
std::vector<std::string> list_entry_texts(const ParElement& element, const TextTable& texts);

/// The value of one control as the window holds it; the field that matters depends on the kind.
struct ParValue {
    std::string text;     ///< Text, Octet
    bool checked = false; ///< FlagA, FlagB
    /// Index: the stored position, not range-checked (a stored 7 for a three-entry list stays 7;
    /// the list then shows no selection, see shown_position). EntryText: position in the entries.
    /// -1 = no selection.
    int position = -1;

    bool operator==(const ParValue&) const = default;
};

/// The value of every control of the window, one per element in document order.
struct ParGenValues {
    std::vector<ParValue> values = std::vector<ParValue>(pargen_elements().size());

    /// The value of the element with this element or control name. An unknown name is a
    /// programming error and stops the program.
    ParValue& operator[](std::string_view element_or_control_name);
    const ParValue& operator[](std::string_view element_or_control_name) const;

    bool operator==(const ParGenValues&) const = default;
};

/// The position a list shows for a held value: the position when it lies within the element's
/// entries, else -1 (no selection). Layout rules use this, so an out-of-range stored index
/// behaves like "no selection".
int shown_position(const ParElement& element, const ParValue& value);

/// Every control at its element default (missing or unreadable element).
ParGenValues element_default_values();

/// Every control at its new-document default (no file yet).
ParGenValues new_document_values();

/// Reads the values from a parsed document. The root is the first top-level element; each
/// element is read on its own, a missing or unreadable one giving its default.
ParGenValues values_from_document(const pugi::xml_document& doc);

/// The document text as it is written: root "Par_Gen" with all 128 elements in order, then
/// the comment "SW_VERSION = 1.203"; no declaration.
std::string document_text(const ParGenValues& values);

/// Loads "ParGen.xml": a missing file gives the new-document values; a file that cannot be
/// read or is not well-formed gives an Error with the reason (the caller must not save then).
Result<ParGenValues> load_pargen(const std::filesystem::path& path);

/// Writes the document whole or not at all.
Status save_pargen(const ParGenValues& values, const std::filesystem::path& path);

} // namespace kt

#pragma once

#include "common/files.h"

#include <QString>
#include <filesystem>
#include <string>

// The core keeps its texts as UTF-8 in std::string and its file names as paths; the windows
// show them as QString.
namespace kt {

/// A core text as a Qt string.
inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

/// A path as the windows show it.
inline QString path_qs(const std::filesystem::path& path) {
    return qs(path_text(path));
}

/// A file name from a dialog as a path.
inline std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

} // namespace kt

#pragma once

#include <QString>
#include <string>

// The core keeps its texts as UTF-8 in std::string; the windows show them as QString.
namespace kt {

/// A core text as a Qt string.
inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace kt

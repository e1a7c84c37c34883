#pragma once

#include <filesystem>
#include <memory>
#include <string>

class QTranslator;

// The translation of the texts the windows hold themselves, beyond the numbered text table:
// LANGUAGE/<language>.qm beside the language's .lng file, made by lrelease from a translator's
// .ts file (translations/ in the source). The main window loads it with the language.
namespace kt {

class WindowTranslations {
public:
    /// Also puts the core's texts for the windows (common/translation.h) through the installed
    /// translation while it lives.
    WindowTranslations();
    ~WindowTranslations();
    WindowTranslations(const WindowTranslations&) = delete;
    WindowTranslations& operator=(const WindowTranslations&) = delete;

    /// Installs `language_dir`/<language>.qm in place of the translation installed before; a
    /// language without that file (or whose name is no plain file name) leaves the windows'
    /// own texts in English. Qt then tells every window, which relabels itself. True when a
    /// translation was installed.
    bool load(const std::filesystem::path& language_dir, const std::string& language);

    /// The file installed now; empty when the windows show their English texts.
    const std::filesystem::path& file() const { return file_; }

private:
    std::unique_ptr<QTranslator> translator_;
    std::filesystem::path file_;
};

} // namespace kt

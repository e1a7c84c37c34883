#include "shell/window_translations.h"

#include "common/files.h"
#include "common/translation.h"
#include "shell/qt_text.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kt {

namespace {

// The core's texts for the windows (KT_TR_NOOP) go through the same translation.
std::string translate_core_text(const char* context, const char* text) {
    return QCoreApplication::translate(context, text).toStdString();
}

} // namespace

WindowTranslations::WindowTranslations() {
    set_text_translator(&translate_core_text);
}

WindowTranslations::~WindowTranslations() {
    set_text_translator(nullptr);
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
}

bool WindowTranslations::load(const std::filesystem::path& language_dir, const std::string& language) {
    const std::string file_name = language + ".qm";
    std::filesystem::path file;
    auto next = std::make_unique<QTranslator>();
    std::error_code ec;
    // The name comes from the settings or a language file's name: only a file directly inside
    // the language folder is read.
    if (!is_plain_file_name(file_name) || !std::filesystem::is_regular_file(language_dir / file_name, ec) ||
        !next->load(path_qs(language_dir / file_name)))
        next.reset();
    else
        file = language_dir / file_name;
    if (!translator_ && !next)
        return false;
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    translator_ = std::move(next);
    file_ = file;
    if (translator_)
        QCoreApplication::installTranslator(translator_.get());
    return static_cast<bool>(translator_);
}

} // namespace kt

#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Texts the Qt-free core writes for the windows (notices, questions): each is marked with
// KT_TR_NOOP(context, text), which lupdate reads into the translation of the windows' own texts
// as it reads QT_TRANSLATE_NOOP, and shown through translated(). A window program sets the
// translator once at its start; the command-line tool sets none and keeps the English texts.
#define KT_TR_NOOP(context, text) text

namespace kt {

/// Gives `text` of `context` in the language in force; it must be safe to call from any thread.
using TextTranslator = std::string (*)(const char* context, const char* text);

/// Sets the translator of every later translated(); nullptr goes back to the texts as written.
void set_text_translator(TextTranslator translator);

/// `text` of `context` through the translator, or as written when none is set.
std::string translated(const char* context, const char* text);

/// `format` with %1 to %9 replaced by `args` in one pass, so that a value that holds "%2"
/// stays as it is; a place a translation leaves out leaves its value out.
std::string fill_in(std::string_view format, std::initializer_list<std::string_view> args);

} // namespace kt

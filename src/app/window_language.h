#pragma once

#include <QString>
#include <optional>

// The language of the window, its dialogs and its messages. Russian is the language the
// sources are written in; English comes from translations/vantrel_en.ts, compiled at build
// time and embedded in the program, so that it cannot go missing.
//
// A new text of the window goes through tr() in a QObject of the window (TForm1, a widget,
// a dialog), QCoreApplication::translate("Context", ...) in a free function, or
// QT_TRANSLATE_NOOP in a table that is translated where it is shown. lupdate then adds it
// to the .ts (the build's update_translations target runs it), and its English goes in
// there; app_translation_test fails until it has one that fits its control.
enum class WindowLanguage { Russian, English };

// "ru" and "en", as --lang and VANTREL_LANG take them; nothing for any other text.
std::optional<WindowLanguage> windowLanguageNamed(const QString& name);

// Shows every text made from now on in the language; the application must exist. False
// when the English texts cannot be loaded (the window then stays Russian).
bool useWindowLanguage(WindowLanguage language);

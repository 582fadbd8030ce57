/*
 * Maps language names to values and swaps a single English translator in and out; Russian is shown
 * by having no translator installed.
 */
#include "app/window_language.h"

#include <QCoreApplication>
#include <QTranslator>

std::optional<WindowLanguage> windowLanguageNamed(const QString& name) {
    if (name == QLatin1String("ru"))
        return WindowLanguage::Russian;
    if (name == QLatin1String("en"))
        return WindowLanguage::English;
    return std::nullopt;
}

bool useWindowLanguage(WindowLanguage language) {
    static QTranslator* english = nullptr;
    // The old translator goes first even when English is asked for again, so a failed load below
    // leaves none installed.
    if (english) {
        QCoreApplication::removeTranslator(english);
        delete english;
        english = nullptr;
    }
    if (language == WindowLanguage::Russian)
        return true;
    auto* translator = new QTranslator;
    if (!translator->load(QStringLiteral(":/translations/vantrel_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    english = translator;
    return true;
}

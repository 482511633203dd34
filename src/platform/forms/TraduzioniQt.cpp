/*
 * Keeps the translator in a static filled only on success, so a call after a failed load tries
 * again, while one after a success returns at once.
 */
#include "platform/forms/TraduzioniQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace forms {

bool CaricaTraduzioniQt()
{
    static QTranslator* traduttore = nullptr;
    if (traduttore)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    traduttore = t;
    return true;
}

} // namespace forms

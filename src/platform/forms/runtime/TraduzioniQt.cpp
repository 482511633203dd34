/*
 * Installs two translators on the application object, which must already exist: Qt's Italian
 * catalogue and a small fixed table. Qt asks the translator installed last first, so the table
 * answers only where the catalogue has no text. Both are children of the application, which
 * deletes them.
 */
#include "platform/forms/runtime/TraduzioniQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace forms {

namespace {

// The file dialog's kinds of entry, which Qt 6.4's Italian catalogue does not hold.
class TestiMancanti : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* contesto, const char* testo, const char*, int) const override
    {
        // A null string means "no translation here", which lets Qt fall back to the source text.
        if (qstrcmp(contesto, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char* inglese;
            const char* italiano;
        } voci[] = {{"Folder", "Cartella"}, {"Drive", "Unità"}, {"Shortcut", "Collegamento"}, {"Unknown", "Sconosciuto"}};
        for (const auto& v : voci)
            if (qstrcmp(testo, v.inglese) == 0)
                return QString::fromUtf8(v.italiano);
        return {};
    }
};

} // namespace

bool CaricaTraduzioniQt()
{
    static QTranslator* traduttore = nullptr;
    if (traduttore)
        return true;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto* t = new QTranslator(QCoreApplication::instance());
    // On failure the static pointer stays null, so a later call tries again; the default locale is
    // already Italian by then.
    if (!t->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(new TestiMancanti(QCoreApplication::instance()));
    QCoreApplication::installTranslator(t);
    traduttore = t;
    return true;
}

} // namespace forms

/*
 * Keeps the fixed table of entries the menu offers, each tying a key to a form, its caption and an
 * optional description, and finds an entry by form name. The table is built on first use and
 * handed out by reference, so a pointer to one of its entries stays good as the program runs.
 */
#include "VociMenu.h"

namespace VociMenu {

QString ChiaveProgramma()
{
    return QStringLiteral("PLIMOR");
}

QString ChiaveMenu()
{
    return QStringLiteral("OSTRELOLE");
}

const QList<VoceMenu>& Tutte()
{
    static const QList<VoceMenu> voci = {
        {QStringLiteral("FELISPAS"), QStringLiteral("frmFELisPas"), QStringLiteral("Lista Fatture Passive"),
         QStringLiteral("Fatture ricevute presenti sull'Hub")},
        {QStringLiteral("FELISATT"), QStringLiteral("frmFELisAtt"), QStringLiteral("Lista Fatture Attive"),
         QStringLiteral("Fatture emesse presenti sull'Hub")},
        {QStringLiteral("FEAPPO"), QStringLiteral("frmFEAppo"),
         QStringLiteral("Trasferimento dati per fattura elettronica"), QString()},
        {QStringLiteral("FECARXML"), QStringLiteral("frmFECarXML"), QStringLiteral("Caricamento XML fatture passive"),
         QString()},
        {QStringLiteral("FEINFO"), QStringLiteral("frmFEInfo"),
         QStringLiteral("Informazioni fatturazione elettronica per azienda corrente"), QString()},
        {QStringLiteral("FESTFTPASS"), QStringLiteral("frmFEStFtPass"), QStringLiteral("Stampa Fatture Passive"),
         QString()},
        {QStringLiteral("FECONTAB"), QStringLiteral("frmFEContab"), QStringLiteral("Contabilizzazione Fatture Passive"),
         QString()},
        {QStringLiteral("FEPASSTEST"), QStringLiteral("frmFEPassTest"),
         QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive"), QString()},
    };
    return voci;
}

const VoceMenu* PerForm(const QString& nomeForm)
{
    // Case and outer blanks do not count, so " FRMFEINFO " finds frmFEInfo. The result points into
    // the static table and is not the caller's to delete.
    for (const auto& v : Tutte())
        if (v.nomeForm.compare(nomeForm.trimmed(), Qt::CaseInsensitive) == 0)
            return &v;
    // A blank or unknown name gives null, which callers must test.
    return nullptr;
}

} // namespace VociMenu

/*
 * Tells the card's engine which columns carry the invoice's state and what to say when they change
 * or when a save leaves the registration behind. Definisci hands the engine callbacks that build
 * those texts; RigheInvariate does the same for the detail editors, but reads the posted flag from
 * the database. Both name columns through nomeDelCampo or the pairs the editor passes.
 */
#include "register/StatiFattura.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/util/UtilGenerali.h"
#include "register/AvvisiContabilizzata.h"
#include "register/CampiTestata.h"
#include "register/EntrateRegistro.h"
#include "register/frmFEPassTest.h"

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// A flag column (posted, printed) set: "S" in any case.
bool contrassegnata(const vb::Variant& v)
{
    return !v.IsNull() && !v.IsEmpty() && v.toString().trimmed().compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0;
}

} // namespace

void StatiFattura::Definisci(motori::MotoreScheda& motore) const
{
    // Stays empty when no posting has declared its columns; the posted state then guards every
    // column instead of a few.
    QStringList lette;
    if (const auto& colonne = EntrateRegistro::Programma().ColonneContabilizzate)
        for (const ContFatPas::ColonnaContabilizzata& c : colonne())
            lette << c.colonna;
    const auto testo = [](const QString& colonna) {
        return [colonna](const vb::Variant&, const vb::Variant& ora) {
            return AvvisiContabilizzata::CambiatoNelFrattempo(colonna, contrassegnata(ora));
        };
    };
    // Captures this, so the StatiFattura object must live as long as the engine may call the
    // callbacks defined here.
    const auto nome = [this](const QString& colonna) { return nomeDelCampo(colonna); };
    // An empty text means there is nothing to tell: the invoice was not posted when the card read
    // it.
    const auto invariata = [nome](const vb::Variant& letto, const QStringList& cambiate) {
        return contrassegnata(letto) ? AvvisiContabilizzata::RegistrazioneInvariata(cambiate, nome) : QString();
    };
    motore.DefinisciColonnaStato(QStringLiteral("Contabilizzato"), lette, testo(QStringLiteral("Contabilizzato")),
                                 invariata);
    motore.DefinisciColonnaStato(QStringLiteral("Stampato"), {}, testo(QStringLiteral("Stampato")));
}

QString StatiFattura::RigheInvariate(const QString& tabella, const QList<std::pair<QString, QString>>& campi) const
{
    // The text is built first, so a change that the registration does not carry costs no query.
    const QString testo = AvvisiContabilizzata::RigheInvariate(tabella, campi);
    if (testo.isEmpty())
        return {};
    // As stored now: the invoice may have been posted, or its posting undone, since the card read it.
    bool contabilizzata = false;
    const QString sql = QStringLiteral("Select Contabilizzato from FatXmlTest Where XmlAnno = ")
                        + ug().FormattaSql(scheda_.txt(20), 2) + QStringLiteral(" And XmlNumRif = ")
                        + ug().FormattaSql(scheda_.txt(10), 3);
    db::AccessoDati accesso;
    const QString h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql,
                                            false, db::AccessoDati::Snapshot);
    // Declared after accesso, so it is destroyed before the object it refers to.
    db::ChiusuraRecordset chiusura{accesso, h};
    if (!accesso.NessunRecord(h))
        contabilizzata = contrassegnata(accesso.ValoreCampo(h, QStringLiteral("Contabilizzato")));
    return contabilizzata ? testo : QString();
}

// A field as the card names it to the user: its description, else the tooltip of the box it is
// typed in (a hidden box is typed through the one that shows it).
QString StatiFattura::nomeDelCampo(const QString& colonna) const
{
    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        // A binding row may join several columns with a bar: "A|B" answers for "A" and for "b".
        if (c.colonna.compare(colonna, Qt::CaseInsensitive) != 0
            && !c.colonna.split(u'|').contains(colonna, Qt::CaseInsensitive))
            continue;
        if (!c.descrizione.isEmpty())
            return c.descrizione;
        const int casella = c.casella == 60 ? 62 : c.casella == 1290 ? 1295 : c.casella;
        return scheda_.txt(casella).ToolTipText();
    }
    return colonna;
}

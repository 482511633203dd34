/*
 * Copies stored values between the hidden boxes bound to the engine and the boxes the user sees.
 * AggNonText refreshes everything after the hidden boxes are filled, calling MostraDataOra for
 * each date-time and VerifAltreRit for a record on view; ScriviCausale goes the other way for the
 * causale alone.
 */
#include "register/ValoriMostrati.h"

#include "common/ConnessioneDitta.h"
#include "common/Intercetta.h"
#include "common/SeparatoreCausale.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/util/UtilGenerali.h"
#include "register/frmFEPassTest.h"
#include "shell/TabelleAvvio.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool segnato(const QString& testo)
{
    return testo.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0;
}

} // namespace

void ValoriMostrati::MostraDataOra(int piIndex)
{
    auto& txt = scheda_.txt;
    const QString testo = txt(piIndex).Text();
    if (ug().EVuoto(testo, 8)) {
        txt(piIndex + 2).setText(QString());
        txt(piIndex + 4).setText(QString());
        return;
    }
    // The first space divides the parts: in "dd/mm/yyyy hh:mm:ss" it is at 10, so left(10) is the
    // date and mid(11) the time. Without a space the whole text is the date and the time box is
    // emptied.
    const int spazio = testo.indexOf(QLatin1Char(' '));
    if (spazio >= 0) {
        txt(piIndex + 2).setText(testo.left(spazio).trimmed());
        txt(piIndex + 4).setText(testo.mid(spazio + 1).trimmed());
    } else {
        txt(piIndex + 2).setText(testo);
        txt(piIndex + 4).setText(QString());
    }
}

void ValoriMostrati::AggNonText()
{
    auto& txt = scheda_.txt;
    scheda_.Lab(70).setVisible(segnato(txt(70).Text()));
    scheda_.Lab(80).setVisible(segnato(txt(80).Text()));
    // Must stay the exact inverse of ScriviCausale, or leaving the box would alter the stored
    // text.
    txt(1295).setText(ug().SostituisciTesto(txt(1290).Text(), SeparatoreCausale, CrLf));
    for (int i : DateOre)
        MostraDataOra(i);
    // The caption is set back before the check, because VerifAltreRit appends to whatever it
    // finds; otherwise " Principale" would pile up from record to record.
    scheda_.FraRitenute->setCaption(QStringLiteral("Dati Ritenuta"));
    scheda_.ComAltreRit->setVisible(false);
    const motori::MotoreScheda* motore = scheda_.ogTirsel();
    if (motore && motore->LeggiStato() == 1)
        VerifAltreRit();
}

void ValoriMostrati::VerifAltreRit()
{
    Intercetta([&] {
        const QString sql = QStringLiteral("Select DGD_DR_TipoRitenuta from FatXmlDatiGen Where XmlAnno = ")
                            + ug().FormattaSql(scheda_.txt(20), 2) + QStringLiteral(" And XmlNumRif = ")
                            + ug().FormattaSql(scheda_.txt(10), 3) + QStringLiteral(" And XMLIdent = ")
                            + ug().FormattaSql(TabelleAvvio::TipoDatiGen(13), 8);
        db::AccessoDati accesso;
        const QString h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                                sql, false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{accesso, h};
        // One matching row is enough, and its value is not read.
        if (!accesso.NessunRecord(h)) {
            scheda_.ComAltreRit->setVisible(true);
            scheda_.FraRitenute->setCaption(scheda_.FraRitenute->Caption() + QStringLiteral(" Principale"));
        }
    });
}

void ValoriMostrati::ScriviCausale()
{
    scheda_.txt(1290).setText(ug().SostituisciTesto(scheda_.txt(1295).Text(), CrLf, SeparatoreCausale));
}

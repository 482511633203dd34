#include "invoice_print/StFatPas.h"

#include "common/ConnessioneDitta.h"
#include "common/StampaAttiva.h"
#include "common/Transazioni.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "printing/GuardiaStampaAttiva.h"
#include "shell/Parametri.h"
#include "platform/menu/MenuClient.h"

#include <QDir>

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

bool conData(const vb::Date& d) { return d.year() > 100; }

} // namespace

StFatPas::StFatPas() = default;
StFatPas::~StFatPas() = default;

std::int16_t StFatPas::oiStaAtt() const { return StampaAttiva; }
void StFatPas::oiStaAtt(std::int16_t piNewValue) { StampaAttiva = piNewValue; }

void StFatPas::AccodaErroreStampa(long numero, const QString& testo)
{
    TestoErrori += QStringLiteral("Errore n° %1 (%2) in %3 di StFatPas\r\n").arg(numero).arg(testo, RoutineCorrente);
    ++NumErrori;
}

void StFatPas::PrepSql(QString& sql)
{
    auto& u = ug();
    sql = QStringLiteral("SELECT FatXmlTest.* FROM FatXmlTest");
    if (obSelLocale) {
        sql += QStringLiteral(" WHERE XmlAnno = ") + u.FormattaSql(oiXMLAnno, 2) + QStringLiteral(" AND XmlNumRif = ") +
               u.FormattaSql(olXMLNumRif, 3);
        return;
    }
    if (obSelDaFile) {
        sql += QStringLiteral(" INNER JOIN DocDaElab ON DocDaElab.Anno = FatXmlTest.XmlAnno AND DocDaElab.NumReg = "
                              "FatXmlTest.XmlNumRif WHERE DocDaElab.Utente = ") +
               u.FormattaSql(ggMenuClient ? ggMenuClient->CodiceUtente() : QString(), 1) + QStringLiteral(" AND DocDaElab.Programma = ") +
               u.FormattaSql(osProgramma, 1);
    } else {
        QStringList w;
        if (!osFETipoDoc.isEmpty())
            w << QStringLiteral("DGD_TipoDocumento = ") + u.FormattaSql(osFETipoDoc, 1);
        if (!osAnnoRifDa.isEmpty())
            w << QStringLiteral("XmlAnno >= ") + u.FormattaSql(osAnnoRifDa, 7);
        if (!osAnnoRifA.isEmpty())
            w << QStringLiteral("XmlAnno <= ") + u.FormattaSql(osAnnoRifA, 7);
        if (olNumRifDa != 0)
            w << QStringLiteral("XmlNumRif >= ") + u.FormattaSql(olNumRifDa, 3);
        if (olNumRifA != 0)
            w << QStringLiteral("XmlNumRif <= ") + u.FormattaSql(olNumRifA, 3);
        if (conData(otDataDocDa))
            w << QStringLiteral("DGD_Data >= ") + u.FormattaSql(otDataDocDa, 4);
        if (conData(otDataDocA))
            w << QStringLiteral("DGD_Data <= ") + u.FormattaSql(otDataDocA, 4);
        if (!osNumDoc.isEmpty())
            w << QStringLiteral("DGD_Numero = ") + u.FormattaSql(osNumDoc, 1);
        if (conData(otDataRiceDa))
            w << QStringLiteral("DataRicSdi >= ") + u.FormattaSql(otDataRiceDa, 4);
        if (conData(otDataRiceA))
            w << QStringLiteral("DataRicSdi <= ") +
                     u.FormattaSql(vb::Date(otDataRiceA.year(), otDataRiceA.month(), otDataRiceA.day(), 23, 59, 59), 4);
        if (!osPartIva.isEmpty())
            w << QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice = ") + u.FormattaSql(osPartIva, 1);
        if (!osCodFisc.isEmpty() && osCodFisc.compare(osPartIva, Qt::CaseInsensitive) != 0)
            w << QStringLiteral("CP_DA_CodiceFiscale = ") + u.FormattaSql(osCodFisc, 1);
        if (obNonStamp)
            w << QStringLiteral("(UPPER(FatXmlTest.Stampato) <> 'S' OR FatXmlTest.Stampato IS NULL)");
        if (!w.isEmpty())
            sql += QStringLiteral(" WHERE ") + w.join(QStringLiteral(" AND "));
    }
    switch (oiOrdine) {
    case 1:
        sql += QStringLiteral(" ORDER BY CP_DA_IdFiscaleIVA_IdCodice, XmlAnno, XmlNumRif");
        break;
    case 2:
        sql += QStringLiteral(" ORDER BY CASE WHEN CP_DA_Anagrafica_Denominazione IS NULL THEN "
                              "COALESCE(CP_DA_Anagrafica_Cognome,'') || COALESCE(CP_DA_Anagrafica_Nome,'') ELSE "
                              "CP_DA_Anagrafica_Denominazione END, XmlAnno, XmlNumRif");
        break;
    default:
        sql += QStringLiteral(" ORDER BY XmlAnno, XmlNumRif");
    }
}

// Marks the invoices printed whole, in one transaction: a failure leaves every row as it was.
void StFatPas::SegnaStampate(const QList<QPair<int, long>>& chiavi)
{
    if (chiavi.isEmpty())
        return;
    auto& u = ug();
    auto& cn = ConnessioneDitta::ggConnessioneDb();
    try {
        Transazioni::IniziaTransazione();
        for (const auto& k : chiavi)
            cn.EseguiSql(ConnessioneDitta::IdDb(),
                         QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlAnno = ") + u.FormattaSql(k.first, 2) +
                             QStringLiteral(" AND XmlNumRif = ") + u.FormattaSql(k.second, 3));
        Transazioni::ConfermaTransazione();
    } catch (const vb::ErroreVb& e) {
        try {
            Transazioni::AnnullaTransazione();
        } catch (const vb::ErroreVb&) {
        }
        for (const auto& k : chiavi)
            AccodaErroreStampa(e.numero(), QStringLiteral("Impossibile segnare come stampata la fattura %1 %2").arg(k.first).arg(k.second));
    }
}

void StFatPas::AvviaStampa()
{
    GuardiaStampaAttiva guardia;
    guardia.Attiva();
    obStaAtt = true;
    struct Fine {
        bool& f;
        ~Fine() { f = false; }
    } fine{obStaAtt};
    TestoErrori.clear();
    NumErrori = 0;
    DocumentoStampato = false;
    PagineStampa = 0;
    RoutineCorrente = QStringLiteral("AvviaStampa");
    QList<QPair<int, long>> stampate;
    try {
        QString sql;
        PrepSql(sql);
        RecTestata = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sql, false,
                                       db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad_, RecTestata};


        if (ad_.NessunRecord(RecTestata)) {
            TestoErrori = QStringLiteral("Non ci sono dati nell'intervallo richiesto");
            return;
        }
        ogStampa = std::make_unique<stampa::MotoreStampa>();
        ogStampa->ogOpzSta = ogOpzSta;
        ogStampa->Chiamante = this;
        ogStampa->CodSta = ogOpzSta ? ogOpzSta->CodSta : QString();
        if (!CartellaTemp.isEmpty())
            ogStampa->CartellaTemp = CartellaTemp;
        ogStampa->MrSin = 7;
        ogStampa->MrAlt = 5;
        const QFont arial(QStringLiteral("Arial"));
        auto font = [&](const char* nome, int punti, bool grassetto) {
            QFont f = arial;
            f.setPointSize(punti);
            f.setBold(grassetto);
            ogStampa->AggiungiFont(stampa::DescrittoreFont(f), QString::fromLatin1(nome));
        };
        font("Titolo", 7, true);
        font("TestaTitolo", 12, true);
        font("TestaData", 9, false);
        font("CorpoCampo", 8, false);
        std::int16_t risposta = 0;
        ogStampa->ApriStampa(0, risposta);
        if (risposta == -1)
            return;
        ogStampa->IniziaDocumento();
        bool primo = true;
        for (; !ad_.FineRecordset(RecTestata); ad_.RecordSuccessivo(RecTestata)) {
            if (!primo)
                ogStampa->NuovaPagina();
            primo = false;
            bool ok = false;
            for (int copia = 1; copia <= std::max<int>(1, oiNumCopie); ++copia) {
                if (copia > 1)
                    ogStampa->NuovaPagina();
                PaginaDocumento = 0;
                StampaDoc(ok);
                if (ogStampa->VerificaInterruzione() != 0)
                    ok = false;
                if (!ok)
                    break;
            }
            if (!ok)
                break;
            if (ad_.LeggiCampo(RecTestata, QStringLiteral("Stampato")).toString().toUpper() != QStringLiteral("S"))
                stampate << qMakePair(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")).toInt(),
                                      long(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")).toLong()));
        }
        ogStampa->FineStampa();
        if (ogStampa->LeggiOpzione(QStringLiteral("FinePdfAutom")).toInt() == 0 && ogOpzSta && ogOpzSta->oiStaVid == 0 &&
            ogOpzSta->LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool()) {
            AccodaErroreStampa(0, QStringLiteral("Errore nella chiusura del pdf"));
            return;
        }
        SegnaStampate(stampate);
    } catch (const vb::ErroreVb& e) {
        AccodaErroreStampa(e.numero(), e.descrizione());
    }
}

#pragma once

// Two stations on one invoice: the record card of this one, opened through the dispatcher as the
// menu opens it, with the real detail editors, on a company of the test's own that another station
// (ProgrammaEditori's connection of its own) reads and writes too.

#include "ProvaEditori.h"
#include "common/MessaggiMotori.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "import/CaricaXml.h"
#include "posting_followups/EntratePosting.h"
#include "posting_followups/frmFEContab.h"
#include "register/EntrateRegistro.h"
#include "register/frmFEPassTest.h"
#include "support/ProgrammaFiglio.h"
#include "support/RispostaMessaggio.h"
#include "support/SchedaFattura.h"

#include <QFile>
#include <QPointer>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace provaeditori {

inline const QString Fattura = QStringLiteral("XmlAnno = 2024 AND XmlNumRif = 745");

// The accounts a load gives the lines, as the menu holds them.
inline constexpr std::pair<const char*, const char*> ContiAcquisto[] = {
    {"CauCon.GruppoAcq", "60"}, {"CauCon.MastroAcq", "01"}, {"CauCon.ContoAcq", "0001"}};
// What the other station of caricaAltrove is given: the company, and what its file adds after
// DatiGeneraliDocumento.
inline const char* const VarDittaAltrove = "PLIMOR_PROVA_CARICAMENTO_DITTA";
inline const char* const VarDatiGeneraliAltrove = "PLIMOR_PROVA_CARICAMENTO_DATI_GENERALI";

// The record card on invoice 2024/745, and the lines editor it opens.
class DueStazioni : public ProgrammaEditori {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }},
                          {QStringLiteral("frmFEContab"), [] { return new frmFEContab; }}});
        MessaggiMotori::Installa();  // the program's own message window
        ContFatPas::CollegaEntrateRegistro();  // as the program's start does: the card knows what a posting reads
        ASSERT_NO_FATAL_FAILURE(avviaEditori(schema::Contenuto::ConDemo, true));
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, "
                              "MastroFor, ContoFor) VALUES (2024, 745, 'f745.xml', 'A-745', '2024-03-01', '40', '01', "
                              "'0001')"));
        esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita, "
                              "PrezzoUnitario, PrezzoTotale, Iva, AliquotaIVA, GruppoCPartita, MastroCPartita, "
                              "ContoCPartita) VALUES (2024, 745, 1, 1, 'Carta', 2, 10, 20, '22', 22, '60', '01', '0001')"));
    }

    void TearDown() override
    {
        EntrateRegistro::Programma() = EntrateRegistro();
        ProgrammaEditori::TearDown();
    }

    // The card on the invoice in "Variazione", on the page of the contacts.
    frmFEPassTest* apriScheda()
    {
        scheda = apriForm<frmFEPassTest>(QStringLiteral("frmFEPassTest"));
        if (!scheda)
            return nullptr;
        testkit::MostraFattura(*scheda, 2024, 745);
        testkit::premi(*scheda, '1', forms::vbAltMask);
        return scheda;
    }

    // The lines editor, opened by the card's command.
    frmFEPassDett* apriRighe()
    {
        if (!apriScheda())
            return nullptr;
        scheda->ButtonComando(QStringLiteral("Dettaglio"));
        testkit::eseguiEventi();
        righe = testkit::formVisibile<frmFEPassDett>();
        return righe;
    }

    // The other-data editor from the card on view, on the purchase orders, editing on (the
    // invoice's lock taken) unless `modifica` is false; nullptr when it did not open.
    frmFEPassDatiGen* apriAltriDatiInModifica(bool modifica = true)
    {
        scheda->ButtonComando(QStringLiteral("AltriDati"));
        testkit::eseguiEventi();
        auto* v = testkit::formVisibile<frmFEPassDatiGen>();
        if (!v)
            return nullptr;
        testkit::clic(v->ComDatiGen(0));
        if (modifica)
            testkit::clic(*v->comAbilDisab);
        return v;
    }

    // The invoice's file (another header and line, and `datiGenerali` after its
    // DatiGeneraliDocumento), written in the test's folder: its path.
    QString fileFattura(const QString& datiGenerali = {})
    {
        const QString xml = cartella.file(QStringLiteral("f745.xml"));
        QFile sorgente(testkit::cartellaSorgenti() + QStringLiteral("/tests/import/fixtures/fattura_semplice.xml"));
        EXPECT_TRUE(sorgente.open(QIODevice::ReadOnly));
        QString testo = QString::fromUtf8(sorgente.readAll());
        testo.replace(QStringLiteral("</DatiGeneraliDocumento>"), QStringLiteral("</DatiGeneraliDocumento>") + datiGenerali);
        QFile destinazione(xml);
        EXPECT_TRUE(destinazione.open(QIODevice::WriteOnly | QIODevice::Truncate));
        destinazione.write(testo.toUtf8());
        return xml;
    }

    // This program loads the invoice's file (fileFattura) again with "Sovrascrivi": the report; no
    // box is shown.
    QString caricaDiNuovo(const QString& datiGenerali = {})
    {
        const QString xml = fileFattura(datiGenerali);
        for (const auto& [k, v] : ContiAcquisto)
            menu.ImpostaParametro(QString::fromLatin1(k), QString::fromLatin1(v));
        QString messaggio, partitaIva;
        std::int32_t numero = 0;
        const QStringList testi = testkit::messaggi(
            [&] {
                EXPECT_TRUE(CaricaXml::CaricaFileXml(xml, messaggio, true, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                                     QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero))
                    << messaggio.toStdString();
            },
            {});
        EXPECT_EQ(testi, QStringList());
        return messaggio;
    }

    // Another station loads the invoice's file again with "Sovrascrivi", as caricaDiNuovo loads it:
    // this test binary run again on the company as another program (CaricamentoAltrove, in
    // SostituzioneTest.cpp), waited for without running the event loop, so that a test may play it
    // from inside one of the program's steps. Its report: "" for a document loaded without remarks.
    QString caricaAltrove(const QString& datiGenerali = {})
    {
        testkit::ProgrammaFiglio altra(QStringLiteral("CaricamentoAltrove.*"),
                                       {{VarDittaAltrove, nomeDitta}, {VarDatiGeneraliAltrove, datiGenerali}});
        EXPECT_TRUE(altra.attendiFine()) << "the other station's load did not end";
        for (const QByteArray& riga : altra.uscita().split('\n'))
            if (riga.startsWith("CARICATA "))
                return QString::fromUtf8(riga.mid(9)).trimmed();
        ADD_FAILURE() << "the other station loaded nothing: " << altra.uscita().toStdString();
        return {};
    }

    QString salvato(const char* tabella, const char* colonna)
    {
        return valore(QStringLiteral("SELECT %1 AS v FROM %2 WHERE ").arg(QLatin1String(colonna), QLatin1String(tabella)) + Fattura)
            .toString();
    }

    // The value "v" of each query on the invoice (`Fattura` appended), as a connection of its own
    // reads it: what was committed.
    QStringList lettoAltrove(std::initializer_list<QString> query)
    {
        db::ConnessioneDb altra;
        const QString id = altra.ApriDatabase(nomeDitta);
        QStringList valori;
        {
            db::AccessoDati ad;
            QString h;
            db::ChiusuraRecordset chiusura{ad, h};
            for (const QString& sql : query) {
                h = ad.ApriRecordset(altra, id, h, sql + Fattura, false, db::AccessoDati::Snapshot);
                valori << ad.ValoreCampo(h, QStringLiteral("v")).toString();
            }
        }
        altra.ChiudiDatabase(id);
        return valori;
    }

    // What the user types into a box: Ctrl+A, then the text.
    static void scrivi(forms::TextBox& casella, const QString& testo)
    {
        testkit::premi(casella, 'A', forms::vbCtrlMask);
        testkit::digita(casella, testo);
    }

    QPointer<frmFEPassTest> scheda;
    QPointer<frmFEPassDett> righe;
};

} // namespace provaeditori

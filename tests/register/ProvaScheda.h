/*
 * Fixture for tests that open the record card on a prepared invoice archive and watch what it
 * hands to its detail editors. SetUp prepares the program, its parameters and the company, then
 * registers one factory per editor type; apri() sets the launch parameter and opens the form,
 * while fattura(), riga() and rata() insert rows straight through SQL. When an editor is
 * requested, the factory builds a fake one, which copies the values it finds at load and reports
 * back to its caller at unload. TearDown removes the factories, because they hold a pointer to the
 * fixture.
 */
#pragma once

// The record card opened through the dispatcher, as the menu opens it, on a demo company of
// the test's own, with the real record-card engine, fake detail editors and the modal
// windows answered by the test kit.

#include "editors/ApriEditore.h"
#include "editors/EditoreFattura.h"
#include "register/frmFEPassTest.h"
#include "shell/TabelleAvvio.h"
#include "support/ProvaDitta.h"
#include "support/SchedaFattura.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

namespace provascheda {

using testkit::CrLf;
using testkit::MostraFattura;
using testkit::rispondi;

// A detail editor that records what it held when its load ran and calls its caller's return
// routine when it unloads.
class EditoreFinto : public EditoreFattura {
public:
    EditoreFinto(TipoEditore tipo, bool fallisce) : EditoreFattura(QStringLiteral("frmEditoreFinto")), tipo_(tipo), fallisce_(fallisce)
    {
        Move(0, 0, 3000, 2000);
    }

    TipoEditore tipo_;
    bool fallisce_;
    // Copied during Form_Load, so a test can still compare the values after the card has moved on
    // to other data.
    DatiEditore alCaricamento;
    bool chiamanteAlCaricamento = false;
    // Stays -5 until ImpostaAbilRW runs, so a recorded level of 0 can be told apart from no call
    // at all. posizione works the same way: it keeps -5 unless a load finds a caller that is a
    // ChiamanteEditori.
    std::int16_t livello = -5;
    std::int32_t posizione = -5;

    void ImpostaAbilRW(std::int16_t l) override
    {
        EditoreFattura::ImpostaAbilRW(l);
        livello = l;
    }

protected:
    void Form_Load() override
    {
        // The braces fill DatiEditore by position, so this list has to follow the order of its
        // fields; the last one is left empty.
        alCaricamento = {osParam, osXmlNumRif, osXmlAnno, osFornCodice, osFornDescr, osFattNum, osFattData, osKeySec,
                         osFileXml, obAltreRit, {}};
        chiamanteAlCaricamento = !ofrmChiamante.isNull();
        if (auto* c = dynamic_cast<ChiamanteEditori*>(ofrmChiamante.data()))
            posizione = tipo_ == TipoEditore::Pagamenti ? c->olPosPag() : c->olPosDett();
        // The error is raised last, so an editor told to fail has already recorded its data,
        // caller and position.
        if (fallisce_)
            vb::SollevaErrore(5, QStringLiteral("Caricamento dell'editore"));
    }
    void Form_Unload(int&) override
    {
        // The cast gives null both when the caller is gone and when it is not a ChiamanteEditori;
        // in either case there is nobody to report to.
        auto* c = dynamic_cast<ChiamanteEditori*>(ofrmChiamante.data());
        if (!c)
            return;
        switch (tipo_) {
        case TipoEditore::Righe: c->DopoGestDettaglio(); break;
        case TipoEditore::Pagamenti: c->DopoGestDettPag(); break;
        case TipoEditore::RiepilogoIva: c->DopoGestDettIva(); break;
        case TipoEditore::AltriDati: c->DopoGestDatiGen(); break;
        }
    }
};

class ProvaScheda : public testkit::ProvaDitta {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }}});
        menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
        menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("01/01/2024"));
        menu.ImpostaParametro(QStringLiteral("CoGe.DataFineCont"), QStringLiteral("31/12/2024"));
        menu.ImpostaParametro(QStringLiteral("CoGe.ApertoPrec"), QStringLiteral("S"));
        menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));
        // The working date falls inside the accounting year set just above, 01/01/2024 to
        // 31/12/2024.
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
        // A fatal failure inside a helper only leaves that helper; the macro makes SetUp return
        // too. sulServer() is virtual, and a derived fixture's override is honoured here because
        // SetUp runs after construction.
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(schema::Contenuto::ConDemo, sulServer()));
        preparaAiuto();
        TabelleAvvio::InitTipiDatiGen();
        RegistraMessaggiMotore();
        // t is captured by value, one per factory, while editoreFallisce is read through this each
        // time an editor is built. A test can therefore set the flag after SetUp, as long as it
        // does so before the editor opens.
        for (TipoEditore t : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati})
            RegistraEditore(t, [this, t]() -> EditoreFattura* {
                auto* e = new EditoreFinto(t, editoreFallisce);
                editori.append(e);
                return e;
            });
    }

    void TearDown() override
    {
        motori::ImpostaMessaggi({});
        // These factories capture this, so they must not outlive the fixture; they are cleared
        // before the base class tears down the rest.
        for (TipoEditore t : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati})
            RegistraEditore(t, nullptr);
        ProvaDitta::TearDown();
    }

    // The company on the tests' engine rather than a file of the test's own.
    virtual bool sulServer() const { return false; }

    // Opens the card as the menu does; nullptr when it did not open.
    frmFEPassTest* apri(const QString& parametri = {})
    {
        // The launch data has to be in the menu before the form is opened.
        menu::DatiLancio dati;
        dati.osParam = parametri;
        menu.ImpostaDatiLancio(dati);
        return apriForm<frmFEPassTest>(QStringLiteral("frmFEPassTest"));
    }

    // A header with a few columns of its own; `altre` is ", Col = value ..." for an UPDATE.
    void fattura(int anno, int numero, const QString& altre = {})
    {
        // Number and year drive the other values: fattura(2024, 1) stores file f1.xml, document
        // number N1 and account 40, 01, 0001.
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, "
                              "GruppoFor, MastroFor, ContoFor) VALUES (%1, %2, 'f%2.xml', 'N%2', '2024-03-01', "
                              "'40', '01', '0001')")
                   .arg(anno)
                   .arg(numero));
        // mid(1) drops the leading comma, so ", Stampato = 's'" follows SET directly. The arg()
        // calls bind to the WHERE literal alone, so a percent sign in altre is left untouched.
        if (!altre.isEmpty())
            esegui(QStringLiteral("UPDATE FatXmlTest SET ") + altre.mid(1)
                   + QStringLiteral(" WHERE XmlAnno = %1 AND XmlNumRif = %2").arg(anno).arg(numero));
    }
    void riga(int anno, int numero, int rigDet, const QString& descrizione)
    {
        // rigDet fills both XmlRigDet and NumeroLinea. The description is placed between single
        // quotes as it stands, so it must not contain one.
        esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, "
                              "Quantita, PrezzoUnitario, GruppoCPartita, MastroCPartita, ContoCPartita) VALUES "
                              "(%1, %2, %3, %3, '%4', 1.2345, 1234.567, '60', NULL, '0001')")
                   .arg(anno)
                   .arg(numero)
                   .arg(rigDet)
                   .arg(descrizione));
    }
    void rata(int anno, int numero, int rigDet, int cond)
    {
        // cond is also the amount: rata(2024, 1, 1, 1) stores an instalment of 1.
        esegui(QStringLiteral("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ImportoPagamento) "
                              "VALUES (%1, %2, %3, %4, %4)")
                   .arg(anno)
                   .arg(numero)
                   .arg(rigDet)
                   .arg(cond));
    }

    // One entry per editor built, in order of creation; an entry turns null once its editor is
    // destroyed.
    QList<QPointer<EditoreFinto>> editori;
    bool editoreFallisce = false;
};

} // namespace provascheda

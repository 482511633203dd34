#pragma once

// The detail editors opened through ApriEditore by a small caller that records its return
// routines, on a demo company of the test's own with one invoice written by SQL.

#include "support/ScrittureSorvegliate.h"
#include "editors/ApriEditore.h"
#include "editors/ChiamanteEditori.h"
#include "editors/RegistraEditori.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassPagam.h"
#include "platform/engines/Messaggi.h"
#include "shell/TabelleAvvio.h"
#include "support/ProvaDitta.h"
#include "support/ServerPostgres.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace provaeditori {

// The caller: its positions, and the return routines it saw.
class Chiamante : public forms::Form, public ChiamanteEditori {
public:
    Chiamante() : forms::Form(QStringLiteral("frmChiamante")) { Move(0, 0, 3000, 1500); }
    std::int32_t olPosDett() const override { return posDett; }
    std::int32_t olPosPag() const override { return posPag; }
    void DopoGestDettaglio() override { registra(QStringLiteral("Dettaglio")); }
    void DopoGestDettPag() override { registra(QStringLiteral("Pag")); }
    void DopoGestDettIva() override { registra(QStringLiteral("Iva")); }
    void DopoGestDatiGen() override { registra(QStringLiteral("DatiGen")); }

    std::int32_t posDett = -1;
    std::int32_t posPag = -1;
    QStringList richiami;

private:
    void registra(const QString& s)
    {
        richiami << s;
        setEnabled(true);
    }
};

using testkit::rispondi;

// What the editors need of the program's start-up, on a company of the test's own (after
// PreparaProgramma): the menu's year and currency, the work date, the lookups, the other-data
// kinds and the editors registered; put back when the test ends.
class ProgrammaEditori : public testkit::ProvaDitta {
protected:
    void avviaEditori(schema::Contenuto contenuto = schema::Contenuto::ConDemo, bool motoreDiProva = false)
    {
        menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
        menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(contenuto, motoreDiProva));
        preparaAiuto();
        TabelleAvvio::InitTipiDatiGen();
        RegistraEditoriFattura();
    }

    // Another station saves `colonna` = `valore` in the row `selezione` reads, through a
    // connection of its own, as its forms save.
    void salvaAltrove(const QString& selezione, const QString& colonna, const vb::Variant& valore)
    {
        altrove([&](db::ConnessioneDb& c, const QString& id, db::AccessoDati& ad, QString& h) {
            h = ad.ApriRecordset(c, id, {}, selezione);
            ad.ModificaRecord(h);
            ad.ScriviCampo(h, colonna, valore);
            ad.AggiornaRecord(h);
        });
    }
    // Another station runs `sql` on a connection of its own.
    void eseguiAltrove(const QString& sql)
    {
        altrove([&](db::ConnessioneDb& c, const QString& id, db::AccessoDati&, QString&) { c.EseguiSql(id, sql); });
    }

    // The other station connects now and stays, for a test that then puts a trigger on the
    // tables: a new session refuses them on the server.
    void collegaAltraStazione()
    {
        altraStazione = std::make_unique<db::ConnessioneDb>();
        idAltraStazione = altraStazione->ApriDatabase(nomeDitta);
    }

    // The session mark of another station that is alive: on the server the other station's own
    // connection (it stays until the test ends); on a file a program of this machine in a container
    // of its own, whose end no one here can see.
    QString sessioneAltraStazione()
    {
        if (testkit::SuPostgres()) {
            if (!altraStazione)
                collegaAltraStazione();
            return altraStazione->ContrassegnoSessione(idAltraStazione);
        }
        QStringList campi = ConnessioneDitta::ggConnessioneDb().ContrassegnoSessione(idDb).split(u' ');
        if (campi.size() > 1)
            campi[1] = QStringLiteral("altro-contenitore");
        return campi.join(u' ');
    }

    void TearDown() override
    {
        if (altraStazione)
            altraStazione->ChiudiDatabase(idAltraStazione);
        altraStazione.reset();
        motori::ImpostaMessaggi({});
        for (TipoEditore t : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati})
            RegistraEditore(t, nullptr);
        ProvaDitta::TearDown();
    }

private:
    void altrove(const std::function<void(db::ConnessioneDb&, const QString&, db::AccessoDati&, QString&)>& azione)
    {
        db::ConnessioneDb nuova;
        const bool collegata = altraStazione != nullptr;
        db::ConnessioneDb& altra = collegata ? *altraStazione : nuova;
        const QString id = collegata ? idAltraStazione : altra.ApriDatabase(nomeDitta);
        {
            const testkit::Preparazione preparazione;
            db::AccessoDati ad;
            QString h;
            db::ChiusuraRecordset chiusura{ad, h};
            azione(altra, id, ad, h);
        }
        if (!collegata)
            altra.ChiudiDatabase(id);
    }

    std::unique_ptr<db::ConnessioneDb> altraStazione;
    QString idAltraStazione;
};

class ProvaEditori : public ProgrammaEditori {
protected:
    void SetUp() override
    {
        PreparaProgramma({}, false);
        RegistraMessaggiMotore();
        ASSERT_NO_FATAL_FAILURE(avviaEditori(schema::Contenuto::ConDemo, true));
        fattura();
        chiamante = new Chiamante;
        testkit::mostra(*chiamante);
    }

    long righeBlocco() { return conta(QStringLiteral("LockGest"), QStringLiteral("Tipo = 'FX'")); }

    // Invoice 2024/7: three lines (line 2 without counter-account, line 3 with two
    // "AltriDatiGestionali" rows), one more row of those on line 1 and one of another kind.
    void fattura()
    {
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data) "
                              "VALUES (2024, 7, 'f7.xml', 'A-15', '2024-03-01')"));
        const char* righe[] = {
            "(2024, 7, 1, 1, 'Carta', 2, 10, 20, '22', '60', '01', '0001', 'SC', 'SI', 'S', 'N', 'N', 'P')",
            "(2024, 7, 2, 2, 'Toner', 1, 55.5, 55.5, '22', NULL, NULL, NULL, 'mg', NULL, 'N', 'S', 'N', 'X')",
            "(2024, 7, 3, 3, 'Trasporto', 1, 8, 8, '22', '60', '02', '0003', NULL, NULL, NULL, NULL, 'S', 'f')",
        };
        for (const char* r : righe)
            esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, "
                                  "Quantita, PrezzoUnitario, PrezzoTotale, Iva, GruppoCPartita, MastroCPartita, "
                                  "ContoCPartita, TipoCessionePrestazione, Ritenuta, SpesaTrasporto, SpesaBollo, "
                                  "SpesaIncasso, KitPadreFiglio) VALUES ")
                   + QString::fromLatin1(r));
        // Two instalments of block 1 ("tp02" in lower case) and one of block 2 with an unknown code.
        for (const char* r : {"(2024, 7, 1, 1, 'tp02', 'BB', 'MP05', '2024-04-30', 100)", "(2024, 7, 1, 2, 'TP01', 'BB', 'MP01', '2024-05-31', 50)",
                              "(2024, 7, 2, 1, 'XX', 'BB', 'MP08', '2024-06-30', 25)"})
            esegui(QStringLiteral("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, CondizioniPagamento, "
                                  "PagTipo, ModalitaPagamento, DataScadenzaPagamento, ImportoPagamento) VALUES ")
                   + QString::fromLatin1(r));
        const char* altri[] = {
            "(2024, 7, 'AltriDatiGestionali', 3, 1, 'CIG', 'X1')",
            "(2024, 7, 'AltriDatiGestionali', 3, 2, 'CUP', 'X2')",
            "(2024, 7, 'AltriDatiGestionali', 1, 1, 'NOTA', 'X3')",
            "(2024, 7, 'DatiRitenuta', 3, 3, 'RT', 'X4')",
        };
        for (const char* a : altri)
            esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, "
                                  "ADG_TipoDato, ADG_RiferimentoTesto) VALUES ")
                   + QString::fromLatin1(a));
    }

    // LUCIA's station takes the invoice's lock at the same instant as ours: a trigger plays it,
    // and goes with our statement when that fails.
    void bloccoPresoNelloStessoIstante()
    {
        for (const QString& sql : testkit::SqlTrigger(
                 QStringLiteral("Concorrente"), QStringLiteral("INSERT"), QStringLiteral("LockGest"), QStringLiteral("NEW.Utente <> 'LUCIA'"),
                 QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente) VALUES (NEW.Tipo, NEW.Anno, NEW.NumReg, 'LUCIA')")))
            esegui(sql);
    }

    DatiEditore dati(const QString& param = {}) const
    {
        DatiEditore d;
        d.osParam = param;
        d.osXmlNumRif = QStringLiteral("7");
        d.osXmlAnno = QStringLiteral("2024");
        d.osFornCodice = QStringLiteral("40-01-0001");
        d.osFornDescr = QStringLiteral("Cartoleria Rossi");
        d.osFattNum = QStringLiteral("A-15");
        d.osFattData = QStringLiteral("01/03/2024");
        d.osKeySec = QStringLiteral("W001");
        return d;
    }

    // Opens the lines editor and runs its first display; nullptr when it did not open.
    frmFEPassDett* apriRighe(std::int16_t livello = 1, const QString& param = {})
    {
        if (!ApriEditore(TipoEditore::Righe, *chiamante, dati(param), livello))
            return nullptr;
        frmFEPassDett* e = nullptr;
        for (forms::Form* f : forms::Forms())
            if (auto* d = dynamic_cast<frmFEPassDett*>(f))
                e = d;
        if (e) {
            testkit::mostra(*e);
            testkit::eseguiEventi();
        }
        return e;
    }

    // Opens an editor of that kind and runs its first display; nullptr when it did not open.
    template <class T>
    T* apri(TipoEditore tipo, std::int16_t livello = 1)
    {
        if (!ApriEditore(tipo, *chiamante, dati(), livello))
            return nullptr;
        T* e = nullptr;
        for (forms::Form* f : forms::Forms())
            if (auto* d = dynamic_cast<T*>(f))
                e = d;
        if (e) {
            testkit::mostra(*e);
            testkit::eseguiEventi();
        }
        return e;
    }

    QPointer<Chiamante> chiamante;
};

} // namespace provaeditori

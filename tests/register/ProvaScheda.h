#pragma once

// The record card opened through the dispatcher, as the menu opens it, on a demo company of
// the test's own, with the real record-card engine, fake detail editors and the modal
// windows answered by the test kit.

#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "editors/ApriEditore.h"
#include "editors/EditoreFattura.h"
#include "platform/db/AccessoDati.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/Applicazione.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/util/UtilGenerali.h"
#include "register/frmFEPassTest.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "support/AiutoDitta.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace provascheda {

inline const QString CrLf = QStringLiteral("\r\n");

// An answer for RisposteModali: records the text of the question dialog and presses its
// button `pulsante` (0 the first).
inline std::function<void(forms::Form&)> rispondi(QStringList* testi, int pulsante = 0)
{
    return [testi, pulsante](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            ADD_FAILURE() << "attesa la finestra dei messaggi, aperta " << f.Name().toStdString();
            f.Unload();
            return;
        }
        if (testi)
            testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(pulsante));
    };
}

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
    DatiEditore alCaricamento;
    bool chiamanteAlCaricamento = false;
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
        alCaricamento = {osParam, osXmlNumRif, osXmlAnno, osFornCodice, osFornDescr, osFattNum, osFattData, osKeySec,
                         osFileXml, obAltreRit};
        chiamanteAlCaricamento = !ofrmChiamante.isNull();
        if (auto* c = dynamic_cast<ChiamanteEditori*>(ofrmChiamante.data()))
            posizione = tipo_ == TipoEditore::Pagamenti ? c->olPosPag() : c->olPosDett();
        if (fallisce_)
            vb::SollevaErrore(5, QStringLiteral("Caricamento dell'editore"));
    }
    void Form_Unload(int&) override
    {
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

class ProvaScheda : public ::testing::Test {
protected:
    void SetUp() override
    {
        Avvio::Azzera();
        auto u = std::make_unique<InterfacciaProva>();
        ui = u.get();
        InterfacciaShell::Imposta(std::move(u));
        OggettiProgramma::CreaCollegamento(&menu, false);
        ggMenuClient = &menu;
        DispatcherForm::ImpostaForm({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }}});
        Chiusura::ImpostaFineEsecuzione([this] { ++fineEsecuzione; });
        Chiusura::FormPrincipale();

        menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
        menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("01/01/2024"));
        menu.ImpostaParametro(QStringLiteral("CoGe.DataFineCont"), QStringLiteral("31/12/2024"));
        menu.ImpostaParametro(QStringLiteral("CoGe.ApertoPrec"), QStringLiteral("S"));
        menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);

        const QString ditta = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
        ConnessioneDitta::IdDb() = idDb;
        preparaAiuto();
        TabelleAvvio::InitTipiDatiGen();
        motori::ImpostaMessaggi([this](const QString& testo, int stile) {
            messaggiMotore << testo;
            if (!risposteMotore.isEmpty())
                return risposteMotore.takeFirst();
            return (stile & 7) == forms::vbOKOnly ? forms::vbOK : forms::vbNo;
        });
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
        for (TipoEditore t : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati})
            RegistraEditore(t, nullptr);
        for (int giro = 0; giro < 5 && !forms::Forms().isEmpty(); ++giro) {
            const QList<forms::Form*> forme = forms::Forms();
            for (forms::Form* f : forme) {
                if (auto* c = dynamic_cast<ContrattoLancio*>(f))
                    c->oiLoadOk = 0;
                delete f;
            }
        }
        testkit::eseguiEventi(10);
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        ggMenuClient = nullptr;
        Avvio::Azzera();
    }

    void preparaAiuto() { testkit::ImpostaAiutoDitta(aiuto, &menu, idDb); }

    // Opens the card as the menu does; nullptr when it did not open.
    frmFEPassTest* apri(const QString& parametri = {})
    {
        menu::DatiLancio dati;
        dati.osParam = parametri;
        menu.ImpostaDatiLancio(dati);
        DispatcherForm::ApriForm(QStringLiteral("frmFEPassTest"), -1, QStringLiteral("W001"), QString(), QString(), QString());
        for (forms::Form* f : forms::Forms())
            if (auto* c = dynamic_cast<frmFEPassTest*>(f)) {
                testkit::mostra(*c);
                return c;
            }
        return nullptr;
    }

    void esegui(const QString& sql) { ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, sql); }

    vb::Variant valore(const QString& sql)
    {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(), sql, false,
                                                 db::AccessoDati::Snapshot);
        vb::Variant v = vb::Variant::Null();
        if (!accesso.NessunRecord(rs))
            v = accesso.ValoreCampo(rs, QStringLiteral("v"));
        accesso.ChiudiRecordset(rs);
        return v;
    }
    long conta(const QString& tabella, const QString& condizione = {})
    {
        return valore(QStringLiteral("Select count(*) as v from ") + tabella
                      + (condizione.isEmpty() ? QString() : QStringLiteral(" where ") + condizione))
            .toLong();
    }

    // A header with a few columns of its own; `altre` is ", Col = value ..." for an UPDATE.
    void fattura(int anno, int numero, const QString& altre = {})
    {
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, "
                              "GruppoFor, MastroFor, ContoFor) VALUES (%1, %2, 'f%2.xml', 'N%2', '2024-03-01', "
                              "'40', '01', '0001')")
                   .arg(anno)
                   .arg(numero));
        if (!altre.isEmpty())
            esegui(QStringLiteral("UPDATE FatXmlTest SET ") + altre.mid(1)
                   + QStringLiteral(" WHERE XmlAnno = %1 AND XmlNumRif = %2").arg(anno).arg(numero));
    }
    void riga(int anno, int numero, int rigDet, const QString& descrizione)
    {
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
        esegui(QStringLiteral("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ImportoPagamento) "
                              "VALUES (%1, %2, %3, %4, %4)")
                   .arg(anno)
                   .arg(numero)
                   .arg(rigDet)
                   .arg(cond));
    }

    // Types the key and runs "Ricerca": the invoice shows.
    void mostraFattura(frmFEPassTest& f, int anno, int numero)
    {
        f.txt(20).setText(QString::number(anno));
        f.txt(10).setText(QString::number(numero));
        f.ButtonComando(QStringLiteral("Ricerca"));
        testkit::eseguiEventi(5);
    }

    // The engine's messages, and its answers in order (then OK, or No to a question).
    QStringList messaggiMotore;
    QList<int> risposteMotore;
    QList<QPointer<EditoreFinto>> editori;
    bool editoreFallisce = false;
    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    InterfacciaProva* ui = nullptr;
    QString idDb;
    int fineEsecuzione = 0;
    help::AiutoDecod aiuto;
};

} // namespace provascheda

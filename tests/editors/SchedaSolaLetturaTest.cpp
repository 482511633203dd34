// The record card read only, opened "/RO" or turned so when another station's lock refused a save:
// what the user does to it by keys and clicks writes nothing on screen that the card could not
// store (its boxes, the date and time parts and the causale's lines, the lookups and their ".."
// buttons, the replace key, the menu's Ctrl texts), and its openers either open read only or say
// how to get the invoice back.

#include "DueStazioni.h"

#include "editors/EditoreFattura.h"
#include "platform/db/public/ConnessioneDb.h"
#include "support/ElencoSql.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"

#include <functional>
#include <ostream>

namespace {

using provaeditori::DueStazioni;

struct Via {
    const char* nome;
    bool parametroRO;  // "/RO" from the menu, else another station's lock refusing a save
};

void PrintTo(const Via& v, std::ostream* os) { *os << v.nome; }

const QString NonSalvabili =
    QStringLiteral("La maschera è in sola lettura: le modifiche sullo schermo non si possono salvare.\r\n"
                   "«Annulla» mostra di nuovo la fattura com'è salvata, poi si può ripetere il comando.");

class SchedaSolaLettura : public DueStazioni, public ::testing::WithParamInterface<Via> {
protected:
    void SetUp() override
    {
        DueStazioni::SetUp();
        esegui(QStringLiteral("UPDATE FatXmlTest SET DataRicSdi = '2024-03-05 10:11:12', DGD_DT_DataOraRitiro = "
                              "'2024-03-06 08:00:00', DGD_Causale = 'Prima riga§çé^?Seconda riga', Causale = 'FA' "
                              "WHERE ")
               + provaeditori::Fattura);
    }

    // The card on the invoice, read only the way of the test; with another station's lock, the
    // telephone typed before the refused save stays on screen.
    frmFEPassTest* apriSolaLettura()
    {
        if (GetParam().parametroRO) {
            menu::DatiLancio dati;
            dati.osParam = QStringLiteral("/RO");
            menu.ImpostaDatiLancio(dati);
            return apriScheda();
        }
        if (!apriScheda())
            return nullptr;
        scrivi(scheda->txt(290), QStringLiteral("222"));
        eseguiAltrove(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) "
                                     "VALUES ('FX', 2024, 745, 'LUCIA', '0', '%1', 'POSTAZIONE2')")
                          .arg(sessioneAltraStazione()));
        EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }).size(), 1);
        return scheda;
    }

    // The invoice's header as stored, read on a connection of its own.
    QString archivio()
    {
        db::ConnessioneDb c;
        const QString id = c.ApriDatabase(nomeDitta);
        const QString r = testkit::ElencoSql(c, id, QStringLiteral("SELECT * FROM FatXmlTest"), QStringLiteral("\n"));
        c.ChiudiDatabase(id);
        return r;
    }

    // The detail editor showing now, nullptr when none.
    static EditoreFattura* editoreAperto()
    {
        for (forms::Form* f : forms::Forms())
            if (auto* e = dynamic_cast<EditoreFattura*>(f); e && e->Visible())
                return e;
        return nullptr;
    }
};

// A user's try on a box of the card: on the tab it stands on (0 the header, always shown).
struct Tocco {
    const char* nome;
    int pagina;
    int casella;
    std::function<void(frmFEPassTest&, testkit::RisposteModali&)> azione;
};

TEST_P(SchedaSolaLettura, NessunaCasellaRicercaOSostituzioneScrive)
{
    const auto digita = [](int casella, const char* testo) {
        return [casella, testo](frmFEPassTest& f, testkit::RisposteModali&) {
            testkit::digita(f.txt(casella), QString::fromUtf8(testo));
        };
    };
    const auto tasto = [](int casella, int codice, int shift = 0) {
        return [casella, codice, shift](frmFEPassTest& f, testkit::RisposteModali&) {
            testkit::premi(f.txt(casella), codice, shift);
        };
    };
    const auto puntini = [](int casella) {
        return [casella](frmFEPassTest& f, testkit::RisposteModali&) { testkit::clic(f.ComHlp(casella)); };
    };
    // A lookup that opened would be a modal window without an answer: the kit fails the test.
    const std::vector<Tocco> tocchi{
        {"numero", 0, 40, digita(40, "9")},
        {"data ricevuto", 0, 62, digita(62, "01/01/2025")},
        {"ora ricevuto", 0, 64, digita(64, "09:09:09")},
        {"data ritiro", 6, 1672, digita(1672, "01/01/2025")},
        {"ora ritiro", 6, 1674, digita(1674, "09:09:09")},
        {"data consegna", 6, 1692, digita(1692, "01/01/2025")},
        {"ora consegna", 6, 1694, digita(1694, "09:09:09")},
        {"righe della causale", 4, 1295, [](frmFEPassTest& f, testkit::RisposteModali&) {
             testkit::premi(f.txt(1295), forms::vbKeyEnd, forms::vbCtrlMask);
             testkit::premi(f.txt(1295), forms::vbKeyReturn);
             testkit::digita(f.txt(1295), QStringLiteral("Terza"));
         }},
        {"F2 fornitore", 1, 120, tasto(120, forms::vbKeyF2)},
        {"puntini fornitore", 1, 120, puntini(120)},
        {"F3 divisa", 4, 1220, tasto(1220, forms::vbKeyF3)},
        {"F4 causale", 4, 1230, tasto(1230, forms::vbKeyF4)},
        {"puntini causale", 4, 1230, puntini(1230)},
        {"F2 banca", 4, 1360, tasto(1360, forms::vbKeyF2)},
        {"puntini cassa", 4, 1370, puntini(1370)},
        {"sostituisci", 0, 40, [](frmFEPassTest& f, testkit::RisposteModali& r) {
             // Only the search is asked: the occurrence is found and selected, not replaced.
             r.inputBox(QStringLiteral("745"));
             testkit::premi(f.txt(40), 'S', forms::vbCtrlMask | forms::vbAltMask);
             EXPECT_EQ(f.txt(40).SelText(), QStringLiteral("745"));
         }},
        {"sostituisci nelle righe", 4, 1295, [](frmFEPassTest& f, testkit::RisposteModali& r) {
             r.inputBox(QStringLiteral("Prima"));
             testkit::premi(f.txt(1295), 'S', forms::vbCtrlMask | forms::vbAltMask);
         }},
        {"testo del menu", 0, 40, tasto(40, 'T', forms::vbCtrlMask)},
    };
    menu.ImpostaServizio(QStringLiteral("TastiCtrl"), [](const vb::Variant& codice) {
        return vb::Variant(codice.toLong() == 'T' ? QStringLiteral("NTesto del menu") : QStringLiteral("0"));
    });

    const QString prima = archivio();
    QPointer<frmFEPassTest> f = apriSolaLettura();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->ogTirsel()->oiAbilRW(), 0);
    ASSERT_EQ(f->txt(62).Text() + u' ' + f->txt(64).Text(), QStringLiteral("05/03/2024 10:11:12"));
    const QString nascosti = f->txt(60).Text() + u'|' + f->txt(1670).Text() + u'|' + f->txt(1290).Text();
    {
        testkit::RisposteModali risposte;
        for (const Tocco& t : tocchi) {
            SCOPED_TRACE(t.nome);
            if (t.pagina > 0)
                testkit::clic(*f->TasPagine, t.pagina);
            const QString testo = f->txt(t.casella).Text();
            t.azione(*f, risposte);
            testkit::premi(*f, forms::vbKeyTab);  // the box is left: its exit runs
            testkit::eseguiEventi();
            EXPECT_EQ(f->txt(t.casella).Text(), testo);
            EXPECT_EQ(risposte.inAttesa(), 0);
        }
    }
    EXPECT_EQ(f->txt(60).Text() + u'|' + f->txt(1670).Text() + u'|' + f->txt(1290).Text(), nascosti);
    testkit::clic(*f->TasPagine, 4);
    testkit::fotografa(*f, QStringLiteral("SchedaSolaLettura-%1.png").arg(QLatin1String(GetParam().nome)));

    // Closing asks nothing and stores nothing.
    EXPECT_EQ(testkit::messaggi([&] { testkit::boxDiChiusura(*f); }, {}), QStringList());
    EXPECT_TRUE(!f || !f->Caricata());
    EXPECT_EQ(archivio(), prima);
}

// The openers of a card opened "/RO" open their editors read only, with nothing to say. Those of a
// card holding changes it cannot store say that "Annulla" gives the invoice back, and open nothing;
// after "Annulla", once the other station has let the invoice go, they open it for writing.
TEST_P(SchedaSolaLettura, GliApritoriApronoInSolaLetturaODiconoComeRiaverLaFattura)
{
    QPointer<frmFEPassTest> f = apriSolaLettura();
    ASSERT_TRUE(f);
    const bool ro = GetParam().parametroRO;
    for (const char tasto : {'E', 'G', 'J', 'O', 'T'}) {
        SCOPED_TRACE(tasto);
        if (ro && tasto == 'T')
            continue;  // the print leaves the card for the search: nothing of the card to keep
        QPointer<EditoreFattura> e;
        const QStringList testi = testkit::messaggi([&] {
            testkit::premi(*f, tasto, forms::vbAltMask);
            testkit::eseguiEventi();
            e = editoreAperto();
        }, ro ? std::initializer_list<int>{} : std::initializer_list<int>{0});
        if (ro) {
            EXPECT_TRUE(testi.isEmpty()) << testi.join('|').toStdString();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->oiAbilRW, 0);
            testkit::fotografa(*e, QStringLiteral("SchedaSolaLettura-apertura-%1.png").arg(QLatin1Char(tasto)));
            testkit::boxDiChiusura(*e);
            testkit::eseguiEventi();
            EXPECT_TRUE(f->Enabled());
        } else {
            EXPECT_EQ(testi, QStringList{NonSalvabili});
            EXPECT_FALSE(e);
            EXPECT_EQ(f->ogTirsel()->LeggiStato(), 1);
            EXPECT_EQ(f->txt(290).Text(), QStringLiteral("222"));
        }
    }
    if (ro)
        return;

    eseguiAltrove(QStringLiteral("DELETE FROM LockGest"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'A', forms::vbAltMask); }).size(), 1);  // "Annullare ...?" Sì
    EXPECT_EQ(f->ogTirsel()->oiAbilRW(), 1);
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'E', forms::vbAltMask); }, {}), QStringList());
    ASSERT_TRUE(testkit::formVisibile<frmFEPassDett>());
    EXPECT_EQ(testkit::formVisibile<frmFEPassDett>()->oiAbilRW, 1);
}

INSTANTIATE_TEST_SUITE_P(Vie, SchedaSolaLettura,
                         ::testing::Values(Via{"parametroRO", true}, Via{"presaDaUnAltraPostazione", false}),
                         [](const ::testing::TestParamInfo<Via>& i) { return std::string(i.param.nome); });

} // namespace

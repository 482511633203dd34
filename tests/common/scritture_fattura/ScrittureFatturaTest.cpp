// One way in for every write of a received invoice, for the roads no test runs: each write of its
// five tables that src/ spells passes a write door or a write scope of its function, or is named
// with its reason in the list of src/common/README.md. A new road cannot be added without a
// decision.
#include "ScrittureFattura.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

namespace {

using namespace scritturefattura;
using testkit::s;

QString descrivi(const QList<Scrittura>& scritture)
{
    QStringList righe;
    for (const Scrittura& w : scritture)
        righe << QStringLiteral("%1 | %2 | %3").arg(w.funzione, w.cosa, w.allaPorta ? s("porta") : s("-"));
    return righe.join(u'\n');
}

QString leggiSrc(const QString& relativo)
{
    return QString::fromUtf8(testkit::leggiFile(testkit::cartellaSorgenti() + s("/src/") + relativo));
}

// What the reader finds in a small source: the statements on the five tables, joined across
// literals and with their table named by code, and the recordset writes on a recordset opened on one
// of them, each in its enclosing function (a lambda's and a constructor's too); the writes inside a
// door's call pass; reads, other tables, comments and texts that only mention a write do not count.
TEST(ScrittureFattura, IlLettoreTrovaOgniScritturaNellaSuaFunzione)
{
    const QByteArray sorgente = R"cpp(
namespace {
// UPDATE FatXmlTest SET Stampato = 'S' is only a comment
QString leggi() { return QStringLiteral("SELECT * FROM FatXmlTest WHERE XmlAnno = 1"); }
void segna(int anno)
{
    motori::PortaScrittura porta;
    porta.Scrivi([&] { conn().EseguiSql(id(), QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S' WHERE ")); },
                 Transazioni::Operazioni());
    conn().EseguiSql(id(), QStringLiteral("update fatxmltest set Stampato = 'N'"));
}
} // namespace

Classe::Classe(int a) : x_(a), y_{a}, z_(QStringLiteral("{")) {
    const auto inserisci = [&](const QString& t) {
        conn().EseguiSql(id(), QStringLiteral("Insert into ") + QStringLiteral("FatXmlDett (XmlAnno) VALUES (1)"));
    };
    for (const QString& tabella : {QStringLiteral("FatXmlPag"), QStringLiteral("FatXmlIva")})
        conn().EseguiSql(id(), QStringLiteral("DELETE FROM ") + tabella + condizione);
}

void Classe::scrivi() const
{
    QString h = ad.ApriRecordset(c, id, {}, QStringLiteral("Select * from ") + QStringLiteral("FatXmlDatiGen Where 1 = 0"));
    ad.NuovoRecord(h);
    ad.AggiornaRecord(h);
    h = ad.ApriRecordset(c, id, h, QStringLiteral("Select * from MovPnTes"));
    ad.ModificaRecord(h);
    ad.AggiornaRecord(h);
    h = ad.ApriRecordset(c, id, h, QStringLiteral("Select * from ") + tabella() + QStringLiteral(" order by XmlRigDet"));
    ad.ModificaRecord(h);
    ctx.Accesso.CancellaRecord(ctx.RsDett);
    msgCom(QStringLiteral("Impossibile aggiornare il record"));
    scheda_.ogTirsel()->Porta().Scrivi([&] { ad.CancellaRecord(ctx.RsIva); });
}
)cpp";
    const QList<Scrittura> trovate = Trova(sorgente, s("prova/Prova.cpp"));
    EXPECT_EQ(descrivi(trovate), s("segna | UPDATE FatXmlTest | porta\n"
                                   "segna | UPDATE fatxmltest | -\n"
                                   "Classe::Classe | INSERT INTO FatXmlDett | -\n"
                                   "Classe::Classe | DELETE FROM <tabella dal codice> | -\n"
                                   "Classe::scrivi | NuovoRecord(h) su FatXmlDatiGen | -\n"
                                   "Classe::scrivi | AggiornaRecord(h) su FatXmlDatiGen | -\n"
                                   "Classe::scrivi | ModificaRecord(h) | -\n"
                                   "Classe::scrivi | CancellaRecord(ctx.RsDett) | -\n"
                                   "Classe::scrivi | CancellaRecord(ctx.RsIva) | porta"));
    ASSERT_FALSE(trovate.isEmpty());
    EXPECT_EQ(trovate[1].riga, 10);

    // A file that names none of the tables: a recordset opened elsewhere is not the invoice's; a
    // statement whose table its code names is a write the reader cannot vouch for.
    EXPECT_EQ(descrivi(Trova(R"cpp(
void f()
{
    ad.ModificaRecord(h);
    conn().EseguiSql(id(), QStringLiteral("DELETE FROM ") + tabella);
}
)cpp",
                             s("prova/Altro.cpp"))),
              s("f | DELETE FROM <tabella dal codice> | -"));
}

// The spellings that once slipped past the reader: each is found, as a write of the invoice or as
// one whose table the reader cannot know; and a write scope vouches only for what follows it in
// its own block.
TEST(ScrittureFattura, OgniGrafiaDiUnaScritturaETrovata)
{
    const struct {
        const char* nome;
        const char* file;
        QByteArray sorgente;
        const char* atteso;
    } casi[] = {
        {"un modello con la tabella come argomento", "editors/Modello.cpp", R"cpp(
void f(const QString& tabella)
{
    conn().EseguiSql(id(), QStringLiteral("UPDATE %1 SET Stampato = 'S'").arg(tabella));
}
)cpp", "f | UPDATE <tabella dal codice> | -"},
        {"una tabella dal codice in un file che non ne nomina", "editors/Somma.cpp", R"cpp(
void f() { conn().EseguiSql(id(), QStringLiteral("DELETE FROM ") + tabella + dove); }
)cpp", "f | DELETE FROM <tabella dal codice> | -"},
        {"una funzione inline in un'intestazione", "editors/Segni.h", R"cpp(
#pragma once
inline void segna() { conn().EseguiSql(id(), QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S'")); }
)cpp", "segna | UPDATE FatXmlTest | -"},
        {"una macro per il nome della tabella", "editors/Macro.cpp", R"cpp(
#define TABELLA_RIGHE "FatXmlDett"
void f() { conn().EseguiSql(id(), QStringLiteral("DELETE FROM " TABELLA_RIGHE " WHERE 1 = 1")); }
)cpp", "f | DELETE FROM FatXmlDett | -"},
        {"un recordset che una funzione restituisce", "editors/Maniglia.cpp", R"cpp(
void f()
{
    ad.ModificaRecord(recordsetRighe());
    ad.AggiornaRecord(recordsetRighe());
}
)cpp", "f | ModificaRecord(recordsetRighe()) <recordset dal codice> | -\n"
       "f | AggiornaRecord(recordsetRighe()) <recordset dal codice> | -"},
        {"una cella di griglia scritta dal codice", "editors/Griglia.cpp", R"cpp(
void f(QAbstractItemModel* m)
{
    m->setData(m->index(0, 2), QStringLiteral("S"));
    item->setData(Qt::UserRole, 1);
}
)cpp", "f | setData <tabella della griglia> | -"},
        {"un ambito vale da dove è dichiarato alla fine del suo blocco", "print/Segno.cpp", R"cpp(
void f()
{
    conn().EseguiSql(id(), QStringLiteral("UPDATE FatXmlTest SET Stampato = 'N'"));
    {
        const db::ScritturaAmmessa ammessa("the print's mark");
        conn().EseguiSql(id(), QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S'"));
    }
    conn().EseguiSql(id(), QStringLiteral("UPDATE FatXmlIva SET Iva = 0"));
}
)cpp", "f | UPDATE FatXmlTest | -\nf | UPDATE FatXmlTest | porta\nf | UPDATE FatXmlIva | -"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(descrivi(Trova(c.sorgente, QLatin1String(c.file))), QString::fromUtf8(c.atteso));
    }
}

// The list is read strictly: a missing or empty list, a line written otherwise is an error, never
// a list that lets a write through unnoticed.
TEST(ScrittureFattura, ElencoLettoOppureRifiutato)
{
    const QString inizio = s("Testo\n<!-- scritture-fattura -->\n");
    const QString fine = s("<!-- /scritture-fattura -->\nAltro\n");
    const struct {
        QString readme;
        int voci;
        const char* errore;  // the start of the error, "" none
    } casi[] = {
        {inizio + s("- `import/CaricaXml.cpp` `CaricaXml::Carica` `NuovoRecord(h)`: il documento nuovo\n\n"
                    "- `register/Prova.h` `f` `UPDATE <tabella dal codice>`: perché\n")
             + fine,
         2, ""},
        {inizio + s("- `import/CaricaXml.cpp` `CaricaXml::Carica` `NuovoRecord(h)`:\n") + fine, 0, "riga dell'elenco"},
        {inizio + s("- `import/CaricaXml.cpp` `CaricaXml::Carica`: perché\n") + fine, 0, "riga dell'elenco"},
        {inizio + s("* `import/CaricaXml.cpp` `f` `NuovoRecord(h)`: perché\n") + fine, 0, "riga dell'elenco"},
        {inizio + s("- `import/*.cpp` `f` `NuovoRecord(h)`: perché\n") + fine, 0, "riga dell'elenco"},
        {inizio + s("\n") + fine, 0, "elenco delle scritture della fattura fuori dalla porta vuoto"},
        {s("- `import/CaricaXml.cpp` `f` `NuovoRecord(h)`: perché\n"), 0,
         "elenco delle scritture della fattura fuori dalla porta non trovato"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.readme.toStdString());
        QString errore;
        EXPECT_EQ(Eccezioni(c.readme, &errore).size(), c.voci);
        const QString atteso = QString::fromUtf8(c.errore);
        EXPECT_EQ(errore.left(atteso.size()), atteso);
        EXPECT_EQ(errore.isEmpty(), atteso.isEmpty()) << errore.toStdString();
    }
}

// A write outside the door and out of the list fails, and so does a line of the list that names no
// such write.
TEST(ScrittureFattura, ControllaLeScrittureFuoriDallaPortaELeVociSenzaScrittura)
{
    const QList<Scrittura> scritture{{s("a.cpp"), s("f"), 3, s("UPDATE FatXmlTest"), false},
                                     {s("a.cpp"), s("g"), 9, s("UPDATE FatXmlTest"), true},
                                     {s("b.cpp"), s("h"), 4, s("DELETE FROM FatXmlDett"), false}};
    const Eccezione f{s("a.cpp"), s("f"), s("UPDATE FatXmlTest"), s("perché")};
    const Eccezione g{s("a.cpp"), s("g"), s("UPDATE FatXmlTest"), s("perché")};
    const Eccezione h{s("b.cpp"), s("h"), s("DELETE FROM FatXmlDett"), s("perché")};
    EXPECT_EQ(Controlla(scritture, {f, h}), QStringList());
    EXPECT_EQ(Controlla(scritture, {f, g}),
              (QStringList{s("b.cpp:4 (h): DELETE FROM FatXmlDett senza porta né ambito di scrittura e fuori dall'elenco"),
                           s("voce dell'elenco che non nomina una scrittura fuori dalla porta: a.cpp g UPDATE FatXmlTest")}));
    // One line a write: a second statement of the same shape in a listed function is not named.
    QList<Scrittura> dueVolte = scritture;
    dueVolte << Scrittura{s("a.cpp"), s("f"), 5, s("UPDATE FatXmlTest"), false};
    EXPECT_EQ(Controlla(dueVolte, {f, h}),
              QStringList{s("a.cpp:5 (f): UPDATE FatXmlTest senza porta né ambito di scrittura e fuori dall'elenco")});
}

// The program itself: every write of an invoice's rows in src/ passes a door or is in the list.
class ScrittureDelProgramma : public ::testing::Test {
protected:
    void SetUp() override
    {
        scritture = TrovaInSrc(testkit::cartellaSorgenti() + s("/src"));
        ASSERT_FALSE(scritture.isEmpty()) << "src non letta in " << testkit::cartellaSorgenti().toStdString();
        QString errore;
        eccezioni = Eccezioni(leggiSrc(s("common/README.md")), &errore);
        ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();
        // The reader still sees the doors' own writes: the batch's mark (the card's marks are the
        // engine's write of the record shown, as its save).
        const auto allaPorta = [&](const char* file, const char* funzione) {
            return std::any_of(scritture.begin(), scritture.end(), [&](const Scrittura& w) {
                return w.file == QLatin1String(file) && w.funzione == QLatin1String(funzione) && w.allaPorta;
            });
        };
        ASSERT_TRUE(allaPorta("posting_followups/ContabilizzazioneLotto.cpp", "segna"));
    }

    QList<Scrittura> scritture;
    QList<Eccezione> eccezioni;
};

TEST_F(ScrittureDelProgramma, OgniScritturaPassaLaPortaOENellElenco)
{
    const QStringList errori = Controlla(scritture, eccezioni);
    EXPECT_TRUE(errori.isEmpty()) << errori.join(u'\n').toStdString();
}

// The check fails on the roads it was made for: the batch's "solo segna" as it was before it
// passed the door (the selection's own recordset written), and a new write of an invoice's lines
// in a function of its own.
TEST_F(ScrittureDelProgramma, UnaStradaNuovaFuoriDallaPortaFallisce)
{
    const struct {
        const char* file;
        const char* funzione;
        QByteArray sorgente;
    } casi[] = {
        {"posting_followups/ContabilizzazioneLotto.cpp", "ContabilizzaLotto", R"cpp(
namespace ContFatPas {
QString PrepSql(const FiltriLotto& f) { return QStringLiteral("SELECT FatXmlTest.* FROM FatXmlTest Where ") + f.c; }
QString ContabilizzaLotto(const OpzioniLotto& o, AvanzamentoLotto& avanzamento, const FunzioneContabilizza& contabilizza)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), o.sql);
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        if (o.soloSegna) {
            ad.ModificaRecord(h);
            ad.ScriviCampo(h, QStringLiteral("Contabilizzato"), QStringLiteral("S"));
            ad.AggiornaRecord(h);
            continue;
        }
    }
}
} // namespace ContFatPas
)cpp"},
        {"editors/frmFEPassDett.cpp", "frmFEPassDett::Rinumera", R"cpp(
void frmFEPassDett::Rinumera()
{
    ConnessioneDitta::ggConnessioneDb().EseguiSql(ConnessioneDitta::IdDb(),
        QStringLiteral("UPDATE FatXmlDett SET NumeroLinea = NumeroLinea + 1 WHERE XmlAnno = ") + anno);
}
)cpp"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.file);
        QList<Scrittura> conLaStrada = scritture;
        conLaStrada << Trova(c.sorgente, QLatin1String(c.file));
        const QStringList errori = Controlla(conLaStrada, eccezioni);
        ASSERT_FALSE(errori.isEmpty());
        EXPECT_TRUE(errori.first().startsWith(QLatin1String(c.file) + u':')) << errori.first().toStdString();
        EXPECT_TRUE(errori.first().contains(QStringLiteral("(%1)").arg(QLatin1String(c.funzione))))
            << errori.first().toStdString();
    }
}

} // namespace

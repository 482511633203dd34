/*
 * Decodes codes into descriptions and extra columns against the demo company, through two entry
 * points: DecodificaCodice, which reads a text box and writes a label, and DecodificaEstesa, which
 * takes the code as a value and writes a string. Both answer -1 when the row exists and 0 when it
 * does not, while real errors arrive as vb::ErroreVb with a number. The variant of wanted columns
 * goes in holding names and comes back holding values, so a test that wants columns again has to
 * set the names again.
 */
#include "DittaAiuto.h"

#include "platform/vb/ErroreVb.h"

using help::AiutoDecod;
using help::OpzioneAiuto;

namespace {

class Decodifica : public DittaAiuto {
protected:
    // Puts the code in the form's text box first, because DecodificaCodice reads it from there,
    // then leaves the outcome in the label, the box's colour and campi. A nonzero silenzioso keeps
    // the colour untouched.
    vb::Variant decodifica(const char* tipo, const char* codice, OpzioneAiuto opzione = {}, int silenzioso = 0,
                           const QString& colonna = {}, const QString& filtro = {})
    {
        modulo->txt->setText(QString::fromUtf8(codice));
        return aiuto.DecodificaCodice(QLatin1String(tipo), *modulo->txt, *modulo->lab, opzione, silenzioso, colonna, 0,
                                      campi, filtro);
    }
    // Input and output of the same call: column names before, their values after.
    vb::Variant campi;
};

vb::Variant nomi(std::initializer_list<const char*> n)
{
    vb::Variant::Array a;
    for (const char* x : n)
        a.append(QString::fromUtf8(x));
    return a;
}

} // namespace

TEST_F(Decodifica, AnExistingCodeGivesItsDescriptionAndColumns)
{
    for (const char* codice : {"40-01-0002", "40010002"}) {
        // Refilled on each pass, since the first one replaced the names with values. A name may
        // carry its table in front, as PianoConti.CodFisc does.
        campi = nomi({"PartIva", "PianoConti.CodFisc", "Banca"});
        EXPECT_EQ(decodifica("Conto", codice).toInt(), -1) << codice;
        EXPECT_EQ(modulo->lab->Caption(), "BETA O'NEIL SPA");
    }
    const auto& valori = campi.toArray();
    ASSERT_EQ(valori.size(), 3);
    EXPECT_EQ(valori[0].toString(), "09876543210");
    EXPECT_EQ(valori[1].toString(), "BTTGRG70A01H501X");
    EXPECT_EQ(valori[2].toString(), "B1");

    // A single name instead of an array brings back a single value. The code is typed in lower
    // case and still finds its row.
    campi = QStringLiteral("FENatura");
    EXPECT_EQ(decodifica("Iva", "n22", {}, 0, QStringLiteral("DescrizioneBreve")).toInt(), -1);
    EXPECT_EQ(modulo->lab->Caption(), "Non soggetto altri casi");
    EXPECT_EQ(campi.toString(), "N2.2");

    // Emptied because it now holds N2.2, which the next call would take for a column name.
    campi = vb::Variant();
    EXPECT_EQ(decodifica("Decodifiche", "TD04", {}, 0, {}, QStringLiteral("TipoTab = 'FETipDoc'")).toInt(), -1);
    EXPECT_EQ(modulo->lab->Caption(), "Nota di credito");
    EXPECT_EQ(decodifica("Mastro", "01", OpzioneAiuto(modulo->txtGruppo)).toInt(), 0) << "no group given";
    // A ledger code is only unique within its group: 01 alone finds nothing, 01 with group 40 is
    // Fornitori Italia.
    modulo->txtGruppo->setText(QStringLiteral("40"));
    EXPECT_EQ(decodifica("Mastro", "01", OpzioneAiuto(modulo->txtGruppo)).toInt(), -1);
    EXPECT_EQ(modulo->lab->Caption(), "Fornitori Italia");
    EXPECT_EQ(decodifica("Gruppo", "40").toInt(), -1);
    EXPECT_EQ(modulo->lab->Caption(), "Fornitori");
}

TEST_F(Decodifica, AMissingCodeShowsInesistenteAndPaintsTheFieldUnlessQuiet)
{
    modulo->txt->setBackColor(Sfondo);
    campi = nomi({"PartIva", "Tipo"});
    EXPECT_EQ(decodifica("Conto", "40-01-9999").toInt(), 0);
    EXPECT_EQ(modulo->lab->Caption(), AiutoDecod::Inesistente);
    EXPECT_EQ(modulo->txt->BackColor(), Errore);
    // A miss empties the values, so the caller cannot mistake the names it passed for data.
    EXPECT_TRUE(campi.toArray()[0].IsEmpty());
    EXPECT_TRUE(campi.toArray()[1].IsEmpty());

    // A right code takes the error colour away; a quiet decoding never paints.
    EXPECT_EQ(decodifica("Conto", "40-01-0001").toInt(), -1);
    EXPECT_EQ(modulo->txt->BackColor(), Sfondo);
    EXPECT_EQ(decodifica("Conto", "40-01-9999", {}, -1).toInt(), 0);
    EXPECT_EQ(modulo->txt->BackColor(), Sfondo);

    // The account kind is part of the code: a customer is no supplier.
    EXPECT_EQ(decodifica("Conto", "30-01-0002", OpzioneAiuto(QStringLiteral("2"))).toInt(), 0);
    // The fixture inserts 30-01-0002 with Tipo 3, so option 2 misses the row that option 3 finds.
    EXPECT_EQ(decodifica("Conto", "30-01-0002", OpzioneAiuto(QStringLiteral("3"))).toInt(), -1);
    // Groups and ledgers are no accounts.
    EXPECT_EQ(decodifica("Conto", "40-01").toInt(), 0);
}

TEST_F(Decodifica, AnEmptyCodeEmptiesTheDescription)
{
    // A stale caption and the error colour are set beforehand, so the checks below prove that both
    // are reset.
    modulo->lab->setCaption(QStringLiteral("vecchia"));
    modulo->txt->setBackColor(Errore);
    campi = nomi({"PartIva"});
    // Blanks count as no code: the answer is 0 as for a miss, but without the Inesistente caption
    // or the error colour.
    EXPECT_EQ(decodifica("Conto", "   ").toInt(), 0);
    EXPECT_EQ(modulo->lab->Caption(), "");
    EXPECT_EQ(modulo->txt->BackColor(), Sfondo);
    EXPECT_TRUE(campi.toArray()[0].IsEmpty());
}

TEST_F(Decodifica, ValueDecodingOfALedgerWithGroupAndAccountInTheFilter)
{
    QString descrizione = QStringLiteral("x");
    // RagRb differs in case from the RagRB column the fixture fills, and still matches.
    vb::Variant c = nomi({"Banca", "CCorrente", "RagRb"});
    // The code is just the ledger 01; the filter adds group 40 and account 0002, which together
    // single out 40-01-0002.
    EXPECT_EQ(aiuto.DecodificaEstesa(QStringLiteral("Conto"), QStringLiteral("01"), descrizione, {}, 0, 0, 8, {}, 0, c,
                                     QStringLiteral(" Gruppo = '40' and Conto = '0002'"))
                  .toInt(),
              -1);
    EXPECT_EQ(descrizione, "BETA O'NEIL SPA");
    EXPECT_EQ(c.toArray()[0].toString(), "B1");
    EXPECT_EQ(c.toArray()[1].toString(), "000123");
    EXPECT_EQ(c.toArray()[2].toString(), "S");

    // Unknown or empty: no description, empty values.
    for (const vb::Variant& codice : {vb::Variant(QStringLiteral("ZZ99")), vb::Variant(), vb::Variant::Null()}) {
        // On the first pass descrizione still holds the supplier's name, so the empty string
        // expected below shows that a miss overwrites it.
        c = nomi({"NumDec"});
        EXPECT_EQ(aiuto.DecodificaEstesa(QStringLiteral("Moneta"), codice, descrizione, {}, 0, 0, 8, {}, 0, c, {}).toInt(), 0);
        EXPECT_EQ(descrizione, "");
        EXPECT_TRUE(c.toArray()[0].IsEmpty());
    }
}

TEST_F(Decodifica, ErrorsReachTheCaller)
{
    // The account exists, so the error can only come from the unknown column name.
    campi = nomi({"NonEsiste"});
    try {
        decodifica("Conto", "40-01-0001");
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 3265);
    }

    // A kind the library does not know is offered to the program first.
    campi = vb::Variant();
    QString chiesto;
    // The handler notes the kind it was asked about and sets ritorno, yet the call still ends in
    // error 5: that answer alone does not make the kind known.
    QObject::connect(aiuto.Eventi(), &help::EventiAiuto::ClsPrepDecod, aiuto.Eventi(),
                     [&](const QString&, const QString& chiave, const QString&, vb::Variant&, vb::Variant&,
                         vb::Variant&, vb::Variant& ritorno) {
                         chiesto = chiave;
                         ritorno = true;
                     });
    try {
        decodifica("Pippo", "1");
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 5);
    }
    EXPECT_EQ(chiesto, "Pippo");

    // No Inizializza has run on this object, so decoding even a known kind raises error 91.
    help::AiutoDecod nuovo;
    QString d;
    vb::Variant niente;
    try {
        nuovo.DecodificaEstesa(QStringLiteral("Iva"), QStringLiteral("22"), d, {}, 0, 0, 8, {}, 0, niente, {});
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 91);
    }
}

TEST_F(Decodifica, InitialisationLinksTheAuxiliaryObject)
{
    EXPECT_EQ(ausiliario.Aiuto(), &aiuto);
    EXPECT_EQ(aiuto.IdDb(), idDb);
    EXPECT_EQ(aiuto.ColoreErrore(), Errore);

    // The help form is made on first use, hidden, and answers the menu's and the closing's calls.
    help::FormAiuto* f = aiuto.FormAiuto();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(aiuto.FormAiuto(), f);
    EXPECT_EQ(f->Caption(), "Aiuto");
    EXPECT_FALSE(f->Visible());
    f->odRisVid = 1.25;
    f->setOfrmAttiva(modulo);
    f->ButtonComando(QStringLiteral("Aggiorna"), QStringLiteral("ritornoa"));
    // ButtonComando leaves the active form in place; HideFrm is what clears it.
    EXPECT_EQ(f->ofrmAttiva(), modulo.data());
    f->HideFrm();
    EXPECT_EQ(f->ofrmAttiva(), nullptr);
}

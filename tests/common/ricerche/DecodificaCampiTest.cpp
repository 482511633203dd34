/*
 * Checks how a coded field is turned into its description. DecodificaCampo reads the text box,
 * fills the label, colours the field and, if the options allow it, opens a lookup list for a code
 * it cannot find; a choice made there is decoded in turn. DecodificaCodice does the decoding on
 * plain strings, and FiltroArticoli supplies the clause that hides inactive articles. Results use
 * the Basic truth values, -1 for found and 0 for not found. Options live in the shared
 * RicercheAiuto settings, which the fixture renews for each test.
 */
#include "AziendaAiuto.h"

#include "common/DecodificaCampi.h"

using namespace DecodificaCampi;

namespace {

class Decodifiche : public AziendaAiuto {
protected:
    // campi works in both directions: it carries column names in and brings their values back.
    vb::Variant campo(const char* tipo, const char* codice, const QString& filtro = {}, vb::Variant* campi = nullptr)
    {
        modulo->txt->setText(QString::fromUtf8(codice));
        return DecodificaCampo(QLatin1String(tipo), *modulo->txt, *modulo->lab, {}, 0, 0, QString(), campi, filtro, 0, 0);
    }
    // Returned by reference, so an assignment in a test changes the settings that the tested code
    // reads.
    RicercheAiuto::Impostazioni& impostazioni() { return RicercheAiuto::ImpostazioniCorrenti(); }
};

} // namespace

TEST_F(Decodifiche, AutomaticLookupKey)
{
    // 113 is F2 and 114 is F3. "C" picks the first and "D" the second, in either letter case. In
    // the keyed rows HlpIva "2" turns "D" into 113, while "0" leaves it at 114; without
    // gbDecodHelpPersKey the "2" is ignored.
    const struct { const char* abil; bool persKey; const char* hlp; int atteso; } casi[] = {
        {"C", false, nullptr, 113}, {"d", false, nullptr, 114}, {"2", false, nullptr, -3}, {"S", false, nullptr, -1},
        {"0", false, nullptr, -1},
        // The kind's own key wins when allowed.
        {"D", true, "2", 113}, {"D", true, "0", 114}, {"D", false, "2", 114},
    };
    for (const auto& c : casi) {
        impostazioni().gsDecodHelpAbil = QLatin1String(c.abil);
        impostazioni().gbDecodHelpPersKey = c.persKey;
        // The stored option survives into the next pass of the loop, so a row that depends on it
        // writes its own value.
        if (c.hlp)
            personale("Tutti", "HlpIva", c.hlp);
        EXPECT_EQ(TastoRicercaAutomatica(QStringLiteral("Iva"), -1), c.atteso) << c.abil << " " << c.persKey;
    }
    impostazioni().gsDecodHelpAbil = QStringLiteral("C");
    impostazioni().gbDecodHelpPersKey = false;
    // A key that was really pressed, here 115, is returned as it is, even with the automatic
    // lookup set to "C".
    EXPECT_EQ(TastoRicercaAutomatica(QStringLiteral("Iva"), 115), 115);
}

TEST_F(Decodifiche, WithoutTheAutomaticLookupAWrongCodeIsOnlyDecoded)
{
    // No answer is queued, since neither the wrong code nor the empty field may open a list here.
    testkit::RisposteModali nessunaRicerca;
    EXPECT_EQ(campo("Iva", "zz").toInt(), 0);
    EXPECT_EQ(modulo->lab->Caption(), Inesistente());
    EXPECT_EQ(modulo->txt->BackColor(), 255);
    EXPECT_EQ(campo("Iva", "22").toInt(), -1);
    EXPECT_EQ(modulo->lab->Caption(), "IVA 22%");
    // An empty field only decodes, whatever the option says.
    impostazioni().gsDecodHelpAbil = QStringLiteral("C");
    // An empty field gives 0 like a wrong code, but its label is left blank instead of showing
    // Inesistente().
    EXPECT_EQ(campo("Iva", "").toInt(), 0);
    EXPECT_EQ(modulo->lab->Caption(), "");
}

TEST_F(Decodifiche, TheAutomaticLookupTriesTheOtherKeyAndTheChoiceIsDecoded)
{
    impostazioni().gsDecodHelpAbil = QStringLiteral("C");
    testkit::RisposteModali risposte;
    allaRicerca(risposte, [](help::FinestraRicerca& f) {
        // F2 found no code "esente": the list of F3 shows the descriptions holding it.
        EXPECT_EQ(f.Modello().ColonnaOrdine(), 1);
        EXPECT_EQ(f.txtCerca->Text(), "esente");
        EXPECT_EQ(f.Modello().Codice(0), "N4");
        testkit::premi(*f.txtCerca, forms::vbKeyReturn);
    });
    // A single column name instead of an array: it is replaced by the value from the record chosen
    // in the list, N4.
    vb::Variant natura = QStringLiteral("FENatura");
    EXPECT_EQ(campo("Iva", "esente", {}, &natura).toInt(), -1);
    EXPECT_EQ(modulo->txt->Text(), "N4");
    EXPECT_EQ(modulo->lab->Caption(), "Esente");
    EXPECT_EQ(natura.toString(), "N4");
    EXPECT_EQ(modulo->txt->BackColor(), Sfondo);
    EXPECT_EQ(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("RetZeroRec")).toInt(), 0);
}

TEST_F(Decodifiche, ALookupLeftWithoutAChoiceGivesTheTextBack)
{
    impostazioni().gsDecodHelpAbil = QStringLiteral("D");
    // The value 7 makes a restore visible: the lookups below must leave RetZeroRec as they found
    // it, also when nothing is found.
    aiuto.OggettoRicerca().setOvLeggiPar(QStringLiteral("RetZeroRec"), std::int16_t(7));
    {
        testkit::RisposteModali risposte;
        allaRicerca(risposte, esci);
        EXPECT_EQ(campo("Causale", "acquisto").tipo(), vb::TipoVar::Boolean);
        // Zero answers waiting proves that the list really opened and was left with Escape.
        EXPECT_EQ(risposte.inAttesa(), 0);
    }
    EXPECT_EQ(modulo->txt->Text(), "acquisto");
    EXPECT_EQ(modulo->lab->Caption(), Inesistente());
    // Nothing found by either key: no list, False.
    {
        testkit::RisposteModali nessunaRicerca;
        EXPECT_FALSE(campo("Causale", "qqq").toBool());
    }
    EXPECT_EQ(modulo->txt->Text(), "qqq");
    EXPECT_EQ(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("RetZeroRec")).toInt(), 7);

    // While the message dialog shows, no list opens over it.
    auto* messaggio = new forms::Form(QStringLiteral("frmMsgCom"));
    messaggio->Show();
    {
        testkit::RisposteModali nessunaRicerca;
        EXPECT_EQ(campo("Causale", "acquisto").toInt(), 0);
    }
    messaggio->Unload();
}

TEST_F(Decodifiche, InactiveArticles)
{
    EXPECT_EQ(FiltroArticoli(QStringLiteral("Articolo"), QString()), QString());
    // The call above has already read the option and cached it, so the cache must be emptied
    // before the new value can be seen.
    RicercheAiuto::ImpostazioniCorrenti().msNoDecInattivi.clear();
    personale("Articoli", "NoDecInattivi", "S");
    // COALESCE matters for articles never marked: NULL <> 'S' is not true in SQL and would drop
    // A3, whereas '' <> 'S' keeps it. UPPER makes a lower-case 's' count as inactive too.
    const QString clausola = QStringLiteral(" (COALESCE(UPPER(Inattivo), '') <> 'S') ");
    EXPECT_EQ(FiltroArticoli(QStringLiteral("Articolo"), QString()), clausola);
    EXPECT_EQ(FiltroArticoli(QStringLiteral("articolo"), QStringLiteral("F")), QStringLiteral("F And ") + clausola);
    EXPECT_EQ(FiltroArticoli(QStringLiteral("Iva"), QStringLiteral("F")), QStringLiteral("F"));
    // Read once per run.
    personale("Articoli", "NoDecInattivi", "N");
    EXPECT_EQ(FiltroArticoli(QStringLiteral("Articolo"), QString()), clausola);

    EXPECT_EQ(campo("Articolo", "A1").toInt(), -1);
    EXPECT_EQ(campo("Articolo", "A3").toInt(), -1) << "never marked: active";
    EXPECT_EQ(campo("Articolo", "A2").toInt(), 0);
    EXPECT_EQ(modulo->lab->Caption(), Inesistente());
    // The initial "x" shows that a code hidden by the filter clears the description instead of
    // leaving the old text.
    QString descrizione = QStringLiteral("x");
    DecodificaCodice(QStringLiteral("Articolo"), QStringLiteral("A2"), descrizione, {}, 0, 8, {}, 0, nullptr, {});
    EXPECT_EQ(descrizione, "");
}

TEST_F(Decodifiche, DecodificaCodiceAndNomeStato)
{
    QString descrizione;
    vb::Variant campi = vb::Variant::Array{QStringLiteral("NumDec"), QStringLiteral("Operatore")};
    EXPECT_EQ(DecodificaCodice(QStringLiteral("Moneta"), QStringLiteral("Euro"), descrizione, {}, 0, 8, {}, 0, &campi, {})
                  .toInt(),
              -1);
    EXPECT_EQ(descrizione, "Euro");
    EXPECT_EQ(campi.toArray().value(0).toInt(), 2);
    EXPECT_EQ(campi.toArray().value(1).toString(), "/");
    DecodificaCodice(QStringLiteral("Decodifiche"), QStringLiteral("TD04"), descrizione, {}, 0, 8, {}, 0, nullptr,
                     QStringLiteral("TipoTab = 'FETipDoc'"));
    EXPECT_EQ(descrizione, "Nota di credito");

    EXPECT_EQ(NomeStato(QStringLiteral("IT")).toString(), "ITALIA");
    EXPECT_EQ(NomeStato(QStringLiteral("it")).toString(), "ITALIA");
    EXPECT_EQ(NomeStato(QStringLiteral("XX")).toString(), "");
    EXPECT_EQ(NomeStato(QStringLiteral(" ")).toString(), "");
    // A quote inside the code gives empty text, like an unknown state, and no SQL error.
    EXPECT_EQ(NomeStato(QStringLiteral("I'T")).toString(), "");
}

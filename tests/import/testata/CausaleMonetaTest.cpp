#include "import/testata/Supporto.h"

#include "import/CausaleMonetaXml.h"

using provatestata::TestataInSospeso;

namespace {

// Purchase causali ("A") and one of another register, for several document types.
class Causali : public TestataInSospeso {
protected:
    void SetUp() override
    {
        TestataInSospeso::SetUp();
        struct Riga {
            const char *causale, *tipoReg, *tipoDoc, *revCharge, *prefisso;
            int priorita;
            const char *tipDoc, *carDoc, *tratFisc;
        };
        const Riga righe[] = {
            {"B1", "A", "TD01", "N", "P1", 1, nullptr, nullptr, nullptr},
            {"B5", "A", "TD01", "N", "P5", 5, nullptr, nullptr, nullptr},
            {"V9", "V", "TD01", "N", "V9", 9, nullptr, nullptr, nullptr},  // sales register
            {"C1", "A", "TD02", "S", "RC", 0, nullptr, nullptr, nullptr},
            {"C2", "A", "TD02", "N", "N2", 0, nullptr, nullptr, nullptr},
            {"C3", "A", "TD02", "N", "N3", 0, nullptr, nullptr, nullptr},
            {"C4", "A", "TD02", "M", "MX", 0, nullptr, nullptr, nullptr},
            {"D1", "A", "TD03", "N", "D1", 0, nullptr, nullptr, nullptr},
            {"E0", "A", "TD05", "N", "E0", 0, nullptr, nullptr, nullptr},
            {"E1", "A", "TD05", "N", "E1", 0, "T1", nullptr, nullptr},
            {"E2", "A", "TD05", "N", "E2", 0, "T1", "C1", nullptr},
            {"E3", "A", "TD05", "N", "E3", 0, "T1", "C1", "F1"},
            {"F1", "A", "XX6", "N", "F1", 0, nullptr, nullptr, nullptr},
        };
        auto lit = [](const char* t) {
            return t ? QStringLiteral("'") + QString::fromLatin1(t) + QStringLiteral("'") : QStringLiteral("Null");
        };
        QStringList valori;
        for (const Riga& r : righe)
            valori << QStringLiteral("(")
                    + QStringList{lit(r.causale), lit(r.tipoReg), lit(r.tipoDoc), lit(r.revCharge), lit(r.prefisso),
                                  QString::number(r.priorita), lit(r.tipDoc), lit(r.carDoc), lit(r.tratFisc)}
                          .join(QStringLiteral(", "))
                    + QStringLiteral(")");
        amb.esegui(QStringLiteral("Insert into Causali (Causale, TipoReg, FATipoDoc, RevCharge, Prefisso, "
                                  "FA_TD_Prior, AFETipDoc, AFECarDoc, AFETratFisc) values ")
                   + valori.join(QStringLiteral(", ")));
        // Document kinds of the invoicing joined to a causale: the join repeats its rows.
        amb.esegui(QStringLiteral("Insert into FattDocumenti (FattDocumento, Causale) values ('FA', 'B5'), ('FB', 'B5')"));
        amb.esegui(QString::fromUtf8("Insert into TabTrascod (Tabella, Codint1, CodExt) values ('\u00A7TD', 'TD06', 'XX6')"));
    }

    QString causale() { return colonna(QStringLiteral("Causale")) + QLatin1Char('/') + colonna(QStringLiteral("PreProt")); }
};

struct CasoCausale {
    const char* tipo;
    const char* causaleDef;
    const char* asw[3];
    bool naturaN6;
    bool altreNature;
    bool trovata;
    const char* atteso;  // Causale/PreProt
};

class RicercaCausale : public Causali, public ::testing::WithParamInterface<CasoCausale> {};

TEST_P(RicercaCausale, ScegliePerPrioritaInversioneContabileECodiciAssosoftware)
{
    const CasoCausale c = GetParam();
    ctx.CausaleDef = QString::fromLatin1(c.causaleDef);
    for (int i = 0; i < 3; ++i)
        ctx.CodiciAswDoc[std::size_t(i + 1)] = QString::fromLatin1(c.asw[i]);
    ctx.ConNaturaN6 = c.naturaN6;
    ctx.ConAltreNature = c.altreNature;
    EXPECT_EQ(CausaleMonetaXml::CercaCausaleXml(ctx, QString::fromLatin1(c.tipo)), c.trovata);
    EXPECT_EQ(causale(), QString::fromLatin1(c.atteso));
}

INSTANTIATE_TEST_SUITE_P(
    Casi, RicercaCausale,
    ::testing::Values(
        // Highest priority first; the other register never counts.
        CasoCausale{"TD01", "", {"", "", ""}, false, false, true, "B5/P5"},
        // Equal priorities: without reverse charge "N" first, then the lower code.
        CasoCausale{"TD02", "", {"", "", ""}, false, false, true, "C2/N2"},
        // Reverse charge only: "S"; mixed with other rates: "M".
        CasoCausale{"TD02", "", {"", "", ""}, true, false, true, "C1/RC"},
        CasoCausale{"TD02", "", {"", "", ""}, true, true, true, "C4/MX"},
        // No reverse-charge causale for the type: the second sweep takes the best one anyway.
        CasoCausale{"TD03", "", {"", "", ""}, true, false, true, "D1/D1"},
        // Assosoftware codes: three, two, the first alone, none.
        CasoCausale{"TD05", "", {"T1", "C1", "F1"}, false, false, true, "E3/E3"},
        CasoCausale{"TD05", "", {"T1", "C1", "F9"}, false, false, true, "E2/E2"},
        CasoCausale{"TD05", "", {"T1", "C9", "F9"}, false, false, true, "E1/E1"},
        CasoCausale{"TD05", "", {"T9", "C9", "F9"}, false, false, true, "E0/E0"},
        // Third code empty: the pass on the first code alone is skipped.
        CasoCausale{"TD05", "", {"T1", "C9", ""}, false, false, true, "E0/E0"},
        // The document type translated by TabTrascod.
        CasoCausale{"TD06", "", {"", "", ""}, false, false, true, "F1/F1"},
        CasoCausale{"TD24", "", {"", "", ""}, false, false, false, "Null/Null"},
        // The user's causale, whatever the type; one of another register gives none at all.
        CasoCausale{"TD05", "B1", {"", "", ""}, false, false, true, "B1/P1"},
        CasoCausale{"TD01", "V9", {"", "", ""}, false, false, false, "Null/Null"},
        // Quotes in the document's values stay data.
        CasoCausale{"TD'01", "", {"T'1", "", ""}, false, false, false, "Null/Null"}));

struct CasoMoneta {
    const char* divisa;  // nullptr: no Divisa
    const char* atteso;
};

class Moneta : public TestataInSospeso, public ::testing::WithParamInterface<CasoMoneta> {};

TEST_P(Moneta, DallaDivisaOLasciataComeCreata)
{
    amb.esegui(QStringLiteral("Insert into Monete (Moneta, Descrizione, Iso) values ('EU', 'Euro', 'EUR')"));
    amb.esegui(QStringLiteral("Insert into Monete (Moneta, Descrizione, Iso) values ('LS', 'Sterlina', 'GBP')"));
    if (GetParam().divisa)
        ctx.AccessoXml.ScriviCampo(ctx.RsTest, QStringLiteral("DGD_Divisa"), QString::fromLatin1(GetParam().divisa));
    CausaleMonetaXml::CercaMonetaXml(ctx);
    EXPECT_EQ(colonna(QStringLiteral("Moneta")), QString::fromLatin1(GetParam().atteso));
}

INSTANTIATE_TEST_SUITE_P(Divise, Moneta,
                         ::testing::Values(CasoMoneta{"EUR", "EU"}, CasoMoneta{"GBP", "LS"},
                                           CasoMoneta{"USD", "Null"}, CasoMoneta{nullptr, "Null"}));

} // namespace

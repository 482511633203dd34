/*
 * Checks the warning shown after saving changes to an invoice that is already posted: which fields
 * keep their previous value in the ledger registration, in the due dates, or in both. The first
 * test feeds fields with their use straight to the text builder. The second goes through the
 * header and row entry points, which first match changed columns against lists supplied by
 * function objects in the shared EntrateRegistro, and so it must put that object back when it
 * ends.
 */
#include "register/AvvisiContabilizzata.h"
#include "register/EntrateRegistro.h"

#include <gtest/gtest.h>

namespace {

using U = ContFatPas::UsoColonna;

const QString Inizio = QStringLiteral("Le modifiche sono state salvate. La fattura è contabilizzata: ");
// The singular or plural ending follows the number of distinct fields in the whole warning, not
// the number in either of its two parts.
const QString FineUno = QStringLiteral(". Per riportarvi quello nuovo occorre annullare la contabilizzazione della fattura e "
                                       "contabilizzarla di nuovo.");
const QString FineMolti = QStringLiteral(". Per riportarvi quelli nuovi occorre annullare la contabilizzazione della fattura e "
                                         "contabilizzarla di nuovo.");

struct CasoTesto {
    const char* nome;
    QList<std::pair<QString, U>> campi;
    QString atteso;  // "" for no text
};

TEST(AvvisiContabilizzata, ValoriPrecedentiSecondoLUsoDiOgniCampo)
{
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    // Verifica adds nothing to the text, Registrazione concerns the registration, SoloScadenze the
    // due dates, and Scadenze both. A repeated field counts once: A given twice still yields the
    // singular sentence.
    const CasoTesto casi[] = {
        {"nessuno", {}, {}},
        {"solo_verifica", {{a, U::Verifica}}, {}},
        {"registrazione", {{a, U::Registrazione}, {a, U::Registrazione}},
         Inizio + "la registrazione in contabilità conserva il valore precedente di «A»" + FineUno},
        {"tre_in_registrazione", {{a, U::Registrazione}, {b, U::Verifica}, {b, U::Registrazione}, {c, U::Registrazione}},
         Inizio + "la registrazione in contabilità conserva i valori precedenti di «A», «B» e «C»" + FineMolti},
        {"solo_scadenze", {{a, U::SoloScadenze}, {b, U::SoloScadenze}},
         Inizio + "le scadenze conservano i valori precedenti di «A» e «B»" + FineMolti},
        {"entrambe", {{a, U::Scadenze}},
         Inizio + "la registrazione in contabilità e le scadenze conservano il valore precedente di «A»" + FineUno},
        {"in_parte", {{a, U::Registrazione}, {b, U::Scadenze}},
         Inizio + "la registrazione in contabilità conserva i valori precedenti di «A» e «B», le scadenze quello di «B»"
             + FineMolti},
        {"scadenze_piu_ampie", {{a, U::Registrazione}, {b, U::SoloScadenze}, {c, U::SoloScadenze}},
         Inizio + "la registrazione in contabilità conserva il valore precedente di «A», le scadenze quelli di «B» e «C»"
             + FineMolti},
    };
    for (const CasoTesto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(AvvisiContabilizzata::TestoValoriPrecedenti(caso.campi), caso.atteso);
    }
}

// The header's and the rows' changed columns are matched to the posting's list by name in any case
// and, for the rows, by table; columns the list lacks say nothing, and so does a program without it.
TEST(AvvisiContabilizzata, SoloLeColonneCheLaContabilizzazioneLegge)
{
    EntrateRegistro& e = EntrateRegistro::Programma();
    // A full copy of the shared entries, restored on the last line so that the lists installed
    // here do not reach other tests.
    const EntrateRegistro prima = e;
    const auto nome = [](const QString& colonna) { return QStringLiteral("nome di ") + colonna; };
    const QList<std::pair<QString, QString>> righe{{QStringLiteral("prezzototale"), QStringLiteral("Prezzo totale")},
                                                    {QStringLiteral("UnitaMisura"), QStringLiteral("Unità")}};
    // With no list functions set, both calls must return an empty text instead of calling an empty
    // function object.
    e = EntrateRegistro();
    EXPECT_EQ(AvvisiContabilizzata::RegistrazioneInvariata({QStringLiteral("DGD_Numero")}, nome), QString());
    EXPECT_EQ(AvvisiContabilizzata::RigheInvariate(QStringLiteral("FatXmlDett"), righe), QString());

    e.ColonneContabilizzate = []() -> const QList<ContFatPas::ColonnaContabilizzata>& {
        // The function returns a reference, so the list is static to outlive the call.
        static const QList<ContFatPas::ColonnaContabilizzata> l{{QStringLiteral("DGD_Numero"), U::Scadenze},
                                                                {QStringLiteral("NomeFile"), U::Verifica}};
        return l;
    };
    // UnitaMisura is listed for FatXmlPag only, so its change in a FatXmlDett row must stay out of
    // the warning even though the column name matches.
    e.ColonneRigheContabilizzate = []() -> const QList<ContFatPas::ColonnaRigaContabilizzata>& {
        static const QList<ContFatPas::ColonnaRigaContabilizzata> l{
            {QStringLiteral("FatXmlDett"), QStringLiteral("PrezzoTotale"), U::Registrazione},
            {QStringLiteral("FatXmlPag"), QStringLiteral("UnitaMisura"), U::Scadenze}};
        return l;
    };
    // Of three changed columns one is reported: NomeFile is only Verifica and the phone column is
    // not listed. The label is built from the caller's spelling, "dgd_numero", not from the
    // list's.
    EXPECT_EQ(AvvisiContabilizzata::RegistrazioneInvariata(
                  {QStringLiteral("dgd_numero"), QStringLiteral("NomeFile"), QStringLiteral("CP_Contatti_Telefono")}, nome),
              Inizio + "la registrazione in contabilità e le scadenze conservano il valore precedente di «nome di dgd_numero»"
                  + FineUno);
    EXPECT_EQ(AvvisiContabilizzata::RegistrazioneInvariata({QStringLiteral("NomeFile")}, nome), QString());
    EXPECT_EQ(AvvisiContabilizzata::RigheInvariate(QStringLiteral("fatxmldett"), righe),
              Inizio + "la registrazione in contabilità conserva il valore precedente di «Prezzo totale»" + FineUno);
    EXPECT_EQ(AvvisiContabilizzata::RigheInvariate(QStringLiteral("FatXmlIva"), righe), QString());
    e = prima;
}

} // namespace

/*
 * Checks the binding between a text box and one or more table columns, against the real column
 * definitions of FatXmlTest. A table of cases drives the first test: a stored value is turned into
 * its display and edit texts, and a typed text is read back or refused with an exact message. The
 * second test follows a binding through its life: showing a record, telling real changes from mere
 * differences of form, entering and leaving edit mode, and clearing. Its bindings share a single
 * box in turn, so each is used only until the next one is built.
 */
#include "AmbienteMotori.h"

#include "platform/db/public/Database.h"
#include "platform/engines/CampoLegato.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Form.h"

using motori::CampoLegato;
using motori::Picture;

namespace {

// One row holds up to two independent checks, display and reading, and either can be left out.
// When rifiuto is set, letto is not looked at.
struct Caso {
    const char* colonna;
    double picture;
    const char* maschera;
    vb::Variant memorizzato;  // Empty: no display check
    const char* mostrato;
    const char* modifica;
    const char* digitato;     // nullptr: no read check
    const char* rifiuto;      // why the text is refused; nullptr: it reads
    vb::Variant letto;        // the value read (when it reads)
};

} // namespace

class CampoLegatoTest : public AmbienteMotori {};

// Every kind of the binding: display and edit forms of a stored value, and typed text read back.
TEST_F(CampoLegatoTest, MostraELeggeOgniGenere)
{
    const db::TableDef def = cn.DatabaseDao(idDb).TableDefs(QStringLiteral("FatXmlTest"));
    forms::Form form(QStringLiteral("frmCampi"));
    auto* box = form.Aggiungi<forms::TextBox>(QStringLiteral("txt"));
    const vb::Variant nulla = vb::Variant::Null();
    // Currency values are written raw, in ten-thousandths: 12345000 is 1234.5, shown as "1.234,50"
    // with the mask and "1234,5" for editing. The picture packs sign and digits in one number: 6.2
    // refuses "-4" and a seventh whole digit, while -14.2 accepts a minus and refuses a third
    // decimal.
    const Caso casi[] = {
        // text: up to the column's size; "" and Null alike
        {"Causale", 0, "", vb::Variant("FR"), "FR", "FR", "AC'Q", nullptr, vb::Variant("AC'Q")},
        {"Causale", 0, "", nulla, "", "", "12345678901", "Sono ammessi al massimo 10 caratteri (ne sono stati scritti 11).", {}},
        // whole numbers: picture 4 refuses a sign and a fifth digit; groups with "."
        {"XmlAnno", 4, "", vb::Variant(std::int16_t(2024)), "2024", "2024", "-2024", "Non sono ammessi numeri negativi.", {}},
        {"XmlAnno", 4, "", {}, "", "", "20245", "Sono ammesse al massimo 4 cifre nella parte intera.", {}},
        {"XmlAnno", 4, "", {}, "", "", "20x4", "È ammesso solo un numero intero.", {}},
        {"XmlAnno", 0, "", {}, "", "", "40000", "Sono ammessi i numeri da -32.768 a 32.767.", {}},
        {"XmlNumRif", 6, "0", vb::Variant(std::int32_t(12)), "12", "12", "1.234", nullptr, vb::Variant(std::int32_t(1234))},
        {"XmlNumRif", 0, "", {}, "", "", "1,5", "È ammesso solo un numero intero.", {}},
        {"XmlNumRif", 0, "", {}, "", "", "", nullptr, nulla},
        // decimals: -14.2 with a mask; more decimals than the picture is refused, never rounded
        {"DGD_ImportoTotaleDocumento", -14.2, "#,###.^^", vb::Variant(vb::Currency::fromRaw(12345000)), "1.234,50", "1234,5",
         "-1.234,5", nullptr, vb::Variant(vb::Currency::fromRaw(-12345000))},
        {"DGD_ImportoTotaleDocumento", -14.2, "#,###.^^", {}, "", "", "1,234", "Sono ammessi al massimo 2 decimali.", {}},
        {"DGD_ImportoTotaleDocumento", 0, "", {}, "", "", "1E3", "È ammesso solo un numero, con la virgola per i decimali.", {}},
        {"DGD_ImportoTotaleDocumento", -14.2, "", vb::Variant(vb::Currency::fromRaw(12345000)), "1234,5", "1234,5", "", nullptr, nulla},
        {"DGD_DR_AliquotaRitenuta", 6.2, "#,###.^^", vb::Variant(vb::Currency(20)), "20", "20", "-4", "Non sono ammessi numeri negativi.", {}},
        {"DGD_DR_AliquotaRitenuta", 6.2, "", {}, "", "", "1234567", "Sono ammesse al massimo 6 cifre nella parte intera.", {}},
        // dates: the time shown only when stored; the utility's forms accepted
        {"DGD_Data", 0, "", vb::Variant(vb::Date(2024, 3, 10)), "10/03/2024", "10/03/2024", "100324", nullptr, vb::Variant(vb::Date(2024, 3, 10))},
        {"DataRicSdi", 0, "", vb::Variant(vb::Date(2024, 3, 15, 10, 20, 30)), "15/03/2024 10:20:30", "15/03/2024 10:20:30",
         "2024-03-15 10:20", nullptr, vb::Variant(vb::Date(2024, 3, 15, 10, 20, 0))},
        {"DGD_Data", 0, "", {}, "", "", "31/02/2024", "Data non valida", {}},
        {"DGD_Data", 0, "", {}, "", "", "15-03-2024", nullptr, vb::Variant(vb::Date(2024, 3, 15))},
    };
    for (const Caso& c : casi) {
        // Adds the column and the typed text to a failure, as all the rows share the same
        // assertions.
        SCOPED_TRACE(std::string(c.colonna) + " " + (c.digitato ? c.digitato : ""));
        CampoLegato campo(QString::fromLatin1(c.colonna), box, def);
        campo.picture = Picture::Da(c.picture);
        campo.maschera = QString::fromLatin1(c.maschera);
        // Empty skips the display check, but Null does not: the second Causale row expects Null to
        // be shown as "".
        if (!c.memorizzato.IsEmpty()) {
            EXPECT_EQ(campo.TestoMostrato({c.memorizzato}), QString::fromUtf8(c.mostrato));
            EXPECT_EQ(campo.TestoModifica({c.memorizzato}), QString::fromUtf8(c.modifica));
        }
        if (c.digitato) {
            QString motivo;
            const auto v = campo.Leggi(QString::fromUtf8(c.digitato), &motivo);
            // A mismatch ends the whole test, not just this row, because the code below relies on
            // v and rifiuto agreeing.
            ASSERT_EQ(v.has_value(), c.rifiuto == nullptr) << motivo.toStdString();
            if (v) {
                EXPECT_TRUE(CampoLegato::Uguali(v->first(), c.letto)) << v->first().toString().toStdString();
                continue;
            }
            EXPECT_EQ(motivo, QString::fromUtf8(c.rifiuto));
            // What the engines show when the box holds it: the box's description, and why.
            box->setText(QString::fromUtf8(c.digitato));
            // Rifiuto takes no text: it judges what the box holds now, so the box must be filled
            // first. The reason after the line break is the same one Leggi gave.
            EXPECT_EQ(campo.Rifiuto(), QStringLiteral("Valore non valido: ") + campo.Descrizione() + QLatin1Char('\n') + motivo);
        }
    }
}

TEST_F(CampoLegatoTest, CompostoEModifichePendenti)
{
    const db::TableDef def = cn.DatabaseDao(idDb).TableDefs(QStringLiteral("FatXmlTest"));
    forms::Form form(QStringLiteral("frmCampi"));
    auto* box = form.Aggiungi<forms::TextBox>(QStringLiteral("txt"));
    // The leading "|-|" sets "-" as the separator between parts; the names after it are the
    // columns, in the order in which values are passed to Mostra.
    CampoLegato conto(QStringLiteral("|-|GruppoFor|MastroFor|ContoFor"), box, def);
    conto.Mostra({vb::Variant("40"), vb::Variant("01"), vb::Variant("000001")});
    EXPECT_EQ(box->Text(), QStringLiteral("40-01-000001"));
    EXPECT_FALSE(conto.Modificato()) << "showing a record is never a change";
    // Without separators the text still splits into 40, 01 and 000001, the stored values, so the
    // comparison is made on values and not on text.
    box->setText(QStringLiteral("4001000001"));  // the edit form of an account code
    EXPECT_FALSE(conto.Modificato());
    box->setText(QStringLiteral("40-02-000001"));
    EXPECT_TRUE(conto.Modificato());
    // Columns count from 0: only the second part went from 01 to 02, so column 0 stays unchanged
    // while the binding as a whole is modified.
    EXPECT_FALSE(conto.ColonnaModificata(0));
    EXPECT_TRUE(conto.ColonnaModificata(1));
    EXPECT_FALSE(conto.Leggi(QStringLiteral("40-01-00000000001")).has_value()) << "a part longer than its column";
    QString motivo;
    EXPECT_FALSE(conto.Leggi(QStringLiteral("40-01-1-2"), &motivo).has_value()) << "more parts than columns";
    EXPECT_EQ(motivo, QStringLiteral("Sono ammesse al massimo 3 parti, separate da \"-\"."));
    // An empty text is accepted rather than refused, and the last account column reads as Null.
    const auto vuoto = conto.Leggi(QString());
    ASSERT_TRUE(vuoto);
    EXPECT_TRUE(vuoto->value(2).IsNull());
    conto.Svuota();
    EXPECT_EQ(conto.TestoMostrato(conto.Memorizzati()), QString());

    // Building the binding also limits the box to the column's size, the same 10 characters beyond
    // which Leggi refuses a text.
    CampoLegato testo(QStringLiteral("Causale"), box, def);
    EXPECT_EQ(box->MaxLength(), 10);
    testo.Mostra({vb::Variant::Null()});
    EXPECT_FALSE(testo.Modificato()) << "Null and \"\" are the same value";

    CampoLegato importo(QStringLiteral("DGD_ImportoTotaleDocumento"), box, def);
    importo.picture = Picture::Da(-14.2);
    importo.maschera = QStringLiteral("#,###.^^");
    importo.Mostra({vb::Variant(vb::Currency(1234))});
    // Entering edit mode replaces the masked text with the plain one, without the thousands dot.
    // That rewrite of the box must not count as a change.
    importo.EntraModifica();
    EXPECT_EQ(box->Text(), QStringLiteral("1234"));
    EXPECT_FALSE(importo.Modificato());
    // The comma is the decimal sign, so this has three decimals where the picture allows two.
    // Leaving fails and the box takes the first colour, the error one.
    box->setText(QStringLiteral("12,345"));
    EXPECT_FALSE(importo.EsciModifica(255, 0xFFFFFF));
    EXPECT_EQ(box->BackColor(), 255);
    // A valid text is shown again through the mask, as "2.000", and the second colour replaces the
    // error colour.
    box->setText(QStringLiteral("2000"));
    EXPECT_TRUE(importo.EsciModifica(255, 0xFFFFFF));
    EXPECT_EQ(box->Text(), QStringLiteral("2.000"));
    EXPECT_EQ(box->BackColor(), 0xFFFFFF);

    // The format hides the time, so the box no longer holds 10:20:30. The binding must still
    // report no change, or merely showing the record would make it look edited.
    CampoLegato data(QStringLiteral("DataRicSdi"), box, def);
    data.osFormato = QStringLiteral("dd/mm/yyyy");
    data.Mostra({vb::Variant(vb::Date(2024, 3, 15, 10, 20, 30))});
    EXPECT_EQ(box->Text(), QStringLiteral("15/03/2024"));
    EXPECT_FALSE(data.Modificato());

    // The column is looked up on construction, so an unknown name fails at once and not at the
    // first use.
    EXPECT_THROW(CampoLegato(QStringLiteral("NonEsiste"), box, def), vb::ErroreVb);
}

// The grids of the record card and of its editors read their rows again after a save, a new
// row, a delete, "Aggiorna" or a move to another invoice: what the user reads stays as the form
// laid it out (headings, widths, shown columns, formats), and the figures and dates of the
// current row keep their Italian shape.

#include "editors/RegistraEditori.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassIva.h"
#include "editors/frmFEPassPagam.h"
#include "register/frmFEPassTest.h"
#include "shell/TabelleAvvio.h"
#include "ProvaEditori.h"
#include "support/ProvaDitta.h"
#include "support/SchedaFattura.h"

#include <QMap>
#include <QTableView>

namespace {

// What the user reads of a grid: each column's heading, width, whether it shows and its format,
// and the shown texts of every row under the row's key.
struct Aspetto {
    // One text per column in grid order, so a column that moves, is renamed, resized, hidden or
    // given another format makes the lists differ.
    QStringList colonne;
    // The shown cells as "Field=text", under the key fields joined with '|': the second payment
    // line of an invoice is under "1|2". The map sorts its keys as text, not as numbers.
    QMap<QString, QStringList> righe;
    // Key of the row the view stands on; empty when that is the new-row line or no row at all.
    QString corrente;
};

// Takes the layout from the form's grid object and the texts from the model behind its table view,
// so the comparison is on what is displayed. `chiave` names the fields that tell one row from
// another; two rows with the same key would overwrite each other in the map.
Aspetto aspetto(forms::DataGrid& g, const QStringList& chiave)
{
    Aspetto a;
    for (int c = 0; c < g.ColumnsCount(); ++c) {
        const forms::ColonnaGriglia& col = g.Columns(c);
        // The first and last calls fill two markers each and the middle one fills the width, so
        // the text reads: field, heading in brackets, width, shown or hidden, format in quotes.
        a.colonne << QStringLiteral("%1 [%2] %3 %4 '%5'")
                         .arg(col.DataField(), col.Caption())
                         .arg(col.Width())
                         .arg(col.Visible() ? QStringLiteral("shown") : QStringLiteral("hidden"), col.NumberFormat());
    }
    auto* vista = qobject_cast<QTableView*>(g.widget());
    const QAbstractItemModel* m = vista->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList k;
        // The key is read as the edit value, so it doesn't depend on a display format, and it is
        // found by field name, so it may come from a hidden column.
        for (const QString& campo : chiave)
            k << m->index(r, g.Columns(campo).ColIndex()).data(Qt::EditRole).toString();
        // Joined without a separator on purpose: with two key fields, '|' would make the empty key
        // "|" and the new-row line would pass for a real row.
        if (k.join(QString()).isEmpty())
            continue;  // the new-row line
        // The field name in front of each text lets the test find a single cell again and replace
        // it with the expected one.
        QStringList testi;
        for (int c = 0; c < g.ColumnsCount(); ++c)
            if (g.Columns(c).Visible())
                testi << g.Columns(c).DataField() + QLatin1Char('=') + m->index(r, c).data(Qt::DisplayRole).toString();
        a.righe.insert(k.join(QLatin1Char('|')), testi);
        if (r == vista->currentIndex().row())
            a.corrente = k.join(QLatin1Char('|'));
    }
    return a;
}

// The first four grids belong to editors opened from the card; the last two are on the card itself
// and need no editor.
enum class Griglia { Righe, Pagamenti, Iva, AltriDati, SchedaRighe, SchedaPagamenti };
// What is done between the two readings of the grid. For the other-data editor `Aggiorna` stands
// for its "Annulla" button.
enum class Azione { Salva, NuovaRigaSalvata, Cancella, Aggiorna, AltraFatturaERitorno, RitornoDallEditore };

struct Caso {
    const char* nome;
    Griglia griglia;
    Azione azione;
    // The cells the action changes in the row that is current afterwards ("Field=text").
    QStringList cambiate;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Rilettura : public provaeditori::ProgrammaEditori, public ::testing::WithParamInterface<Caso> {
protected:
    // Registers the card, sets the amount format and starts the editors before any row is written;
    // if the editors fail to start, the set-up stops there.
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }}});
        ImpostazioniAvvio::Programma().gsMascheraImporto = QStringLiteral("#,##0.00");  // as the start-up sets it
        RegistraMessaggiMotore();
        ASSERT_NO_FATAL_FAILURE(avviaEditori());
        // Invoice 7 is the one read; invoice 8 is the neighbour the card moves to and comes back
        // from. Both get the same kind of rows.
        for (int numero : {7, 8}) {
            esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, "
                                  "MastroFor, ContoFor) VALUES (2024, %1, 'f%1.xml', 'A-%1', '2024-03-01', '40', '01', '0001')")
                       .arg(numero));
            for (int r = 1; r <= 3; ++r) {
                // The figures agree with each other: 1.5 x 1234.5 = 1851.75. The row number also
                // goes into the description and the day, so each line reads differently and a
                // wrong current row is noticed.
                esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, "
                                      "Quantita, PrezzoUnitario, PrezzoTotale, Iva, AliquotaIVA, DataInizioPeriodo, GruppoCPartita, "
                                      "MastroCPartita, ContoCPartita) VALUES (2024, %1, %2, %2, 'Riga %2', 1.5, 1234.5, "
                                      "1851.75, '22', 22, '2024-02-0%2', '60', '01', '0001')")
                           .arg(numero)
                           .arg(r));
                esegui(QStringLiteral("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, CondizioniPagamento, "
                                      "PagTipo, ModalitaPagamento, DataScadenzaPagamento, ImportoPagamento) VALUES "
                                      "(2024, %1, 1, %2, 'TP02', 'BB', 'MP05', '2024-0%2-30', 1000.5)")
                           .arg(numero)
                           .arg(r));
                // Here too the tax matches its base: 22% of 1000.5 is 220.11.
                esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, "
                                      "ImponibileImporto, Imposta) VALUES (2024, %1, %2, '22', 22, 1000.5, 220.11)")
                           .arg(numero)
                           .arg(r));
            }
            // A single row per invoice, so the other-data grid has the one key "1".
            esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, "
                                  "DGD_DR_TipoRitenuta, DGD_DR_ImportoRitenuta, DGD_DR_CausalePagamento) VALUES "
                                  "(2024, %1, 'DatiRitenuta', 0, 1, 'RT02', 1234.5, 'A')")
                       .arg(numero));
        }
    }

    // The card on invoice 2024/7 and, for an editor's grid, that editor opened from it.
    forms::DataGrid* apri(Griglia g)
    {
        scheda = apriForm<frmFEPassTest>(QStringLiteral("frmFEPassTest"));
        if (!scheda)
            return nullptr;
        testkit::MostraFattura(*scheda, 2024, 7);
        const char* comando = nullptr;
        // The card's own grids are returned at once; the other cases only choose the command that
        // opens their editor. A form that doesn't show gives a null grid, which the test stops on.
        switch (g) {
        case Griglia::SchedaRighe: return scheda->dbgDett;
        case Griglia::SchedaPagamenti: return scheda->dbgPagam;
        case Griglia::Righe: comando = "Dettaglio"; break;
        case Griglia::Pagamenti: comando = "DettPagam"; break;
        case Griglia::Iva: comando = "DettIva"; break;
        case Griglia::AltriDati: comando = "AltriDati"; break;
        }
        scheda->ButtonComando(QString::fromLatin1(comando));
        testkit::eseguiEventi();
        if (g == Griglia::AltriDati) {
            datiGen = testkit::formVisibile<frmFEPassDatiGen>();
            if (!datiGen)
                return nullptr;
            testkit::clic(datiGen->ComDatiGen(13));  // "Altre Ritenute"
            return datiGen->dbgAltriDati;
        }
        // The lines, payments and tax editors are all reached through this one type, so the
        // actions can drive whichever is open.
        righe = testkit::formVisibile<EditoreRighe>();
        return righe ? righe->dbgRiga : nullptr;
    }

    static QStringList chiave(Griglia g)
    {
        switch (g) {
        // Payment lines of an invoice share XmlRigDet 1 here and differ only in NumCond, so both
        // fields are needed.
        case Griglia::Pagamenti:
        case Griglia::SchedaPagamenti: return {QStringLiteral("XmlRigDet"), QStringLiteral("NumCond")};
        case Griglia::AltriDati: return {QStringLiteral("XmlNumEle")};
        default: return {QStringLiteral("XmlRigDet")};
        }
    }

    // The field each editor's save changes, and what the user types.
    void modifica(Griglia g)
    {
        switch (g) {
        // Four decimals are typed while the grid is expected to show "380,12": the cell has to
        // come back with its display format, not as the raw value.
        case Griglia::Righe: testkit::digita(righe->txt(110), QStringLiteral("380,1234")); break;
        case Griglia::Pagamenti: testkit::digita(righe->txt(70), QStringLiteral("30")); break;
        case Griglia::Iva: testkit::digita(righe->txt(40), QStringLiteral("380,12")); break;
        default: break;
        }
    }

    // Carries out one action on the grid opened by `apri`. Whatever goes through `comando` needs
    // `righe`, which is set only for the lines, payments and tax editors; new row, delete and
    // refresh therefore can't be paired with a card grid.
    void agisci(Griglia g, Azione a)
    {
        auto comando = [&](const char* k) {
            righe->ButtonComando(QString::fromLatin1(k));
            testkit::eseguiEventi();
        };
        switch (a) {
        case Azione::Salva:
            if (g == Griglia::AltriDati) {
                testkit::clic(*datiGen->comAbilDisab);
                // This value is typed straight into the grid's cell, not into a text box, so the
                // column is looked up by field name and made current first.
                datiGen->dbgAltriDati->setCol(datiGen->dbgAltriDati->Columns(QStringLiteral("DGD_DR_ImportoRitenuta")).ColIndex());
                datiGen->dbgAltriDati->setText(QStringLiteral("380,12"));
                testkit::clic(*datiGen->tolComandi, QStringLiteral("Salva"));
            } else if (g == Griglia::SchedaRighe || g == Griglia::SchedaPagamenti) {
                // The change is made to a field of the card, not to a line, so after the save the
                // grid's current row must read exactly as before.
                testkit::digita(scheda->txt(40), QStringLiteral("B-7"));
                scheda->ButtonComando(QStringLiteral("Salva"));
            } else {
                modifica(g);
                comando("Salva");
            }
            break;
        case Azione::NuovaRigaSalvata:
            comando("Nuovo");
            testkit::digita(righe->txt(10), QStringLiteral("22"));
            modifica(g);
            comando("Salva");
            break;
        case Azione::Cancella:
            // The last row is the one deleted, so the row current afterwards is expected to be one
            // already read before the action.
            righe->DatRiga->Recordset()->MoveLast();
            testkit::eseguiEventi();
            // The answer to the confirmation is queued before the command is given, since the
            // question comes up while the command runs.
            risposteMotore = {forms::vbYes};
            testkit::fuoco(righe->txt(20));
            comando("Cancella");
            break;
        case Azione::Aggiorna:
            if (g == Griglia::AltriDati)
                testkit::clic(*datiGen->tolComandi, QStringLiteral("Annulla"));
            else
                comando("Aggiorna");
            break;
        case Azione::AltraFatturaERitorno:
            scheda->ButtonComando(QStringLiteral("Successivo"));
            testkit::eseguiEventi();
            // Proves that the card really left invoice 7; without it, a move that did nothing
            // would pass as a perfect return.
            EXPECT_EQ(scheda->txt(10).Text(), QStringLiteral("8"));
            scheda->ButtonComando(QStringLiteral("Precedente"));
            break;
        case Azione::RitornoDallEditore:
            // The editor is opened and closed with nothing typed, so coming back to the card must
            // leave its grid as it was.
            scheda->ButtonComando(QStringLiteral("Dettaglio"));
            testkit::eseguiEventi();
            if (auto* e = testkit::formVisibile<frmFEPassDett>())
                e->ButtonComando(QStringLiteral("Chiudi"));
            else
                ADD_FAILURE() << "the lines editor did not open";
            break;
        }
        // Lets pending events run before the grid is read the second time.
        testkit::eseguiEventi();
    }

    // These pointers become null by themselves when a form is destroyed, so a closed form doesn't
    // leave a dangling address.
    QPointer<frmFEPassTest> scheda;
    QPointer<EditoreRighe> righe;
    QPointer<frmFEPassDatiGen> datiGen;
};

// Reads the grid, acts, reads it again and compares: the columns must be identical, and the
// current row may differ only in the cells listed by the case.
TEST_P(Rilettura, LaGrigliaRestaComeLaFormLHaImpostata)
{
    const Caso& c = GetParam();
    forms::DataGrid* g = apri(c.griglia);
    ASSERT_NE(g, nullptr);
    const Aspetto prima = aspetto(*g, chiave(c.griglia));
    // Without a current row at the start there would be nothing to compare afterwards.
    ASSERT_FALSE(prima.corrente.isEmpty());
    agisci(c.griglia, c.azione);
    // Only a delete may leave a message, its confirmation; for the other actions any message fails
    // the test and is printed.
    EXPECT_TRUE(messaggiMotore.isEmpty() || c.azione == Azione::Cancella) << messaggiMotore.join(u'|').toStdString();
    const Aspetto dopo = aspetto(*g, chiave(c.griglia));
    EXPECT_EQ(dopo.colonne, prima.colonne);

    // The row current afterwards reads as it did before, but for the cells the action changed;
    // a new row has only those to compare. A saved new row leaves a further new row open, which
    // is in no row of the grid: none is current, and the row saved is the last.
    const bool nuova = c.azione == Azione::NuovaRigaSalvata;
    EXPECT_EQ(dopo.corrente.isEmpty(), nuova);
    // The highest key stands for the last row. Keys compare as text, so this holds while row
    // numbers have one digit: "10" would sort before "2".
    const QString riga = nuova ? dopo.righe.lastKey() : dopo.corrente;
    // For a new row the key wasn't there before, so this list is empty and the loop below replaces
    // nothing.
    QStringList attese = prima.righe.value(riga);
    for (const QString& cambiata : c.cambiate) {
        // The '=' is kept in the prefix so that "Iva=" can't match another field whose name merely
        // begins with Iva.
        const QString campo = cambiata.section(u'=', 0, 0) + u'=';
        const auto it = std::find_if(attese.begin(), attese.end(), [&](const QString& t) { return t.startsWith(campo); });
        if (it != attese.end())
            *it = cambiata;
    }
    if (nuova) {
        // The other cells of a new row have no earlier reading, so only the typed ones are
        // checked.
        for (const QString& cambiata : c.cambiate)
            EXPECT_TRUE(dopo.righe.value(riga).contains(cambiata)) << cambiata.toStdString();
    } else {
        EXPECT_EQ(dopo.righe.value(riga), attese);
    }
}

// Expected cell texts in Italian shape, with a decimal comma, written as `aspetto` builds them.
const QString Prezzo = QStringLiteral("PrezzoUnitario=380,12");
const QString Giorni = QStringLiteral("GiorniTerminiPagamento=30");
const QString Imponibile = QStringLiteral("ImponibileImporto=380,12");

// Each case lists the cells its action changes; an empty list means the current row must read the
// same as before. The name of the case becomes the end of the test's name, so it has to be unique.
INSTANTIATE_TEST_SUITE_P(
    DopoOgniRilettura, Rilettura,
    ::testing::Values(Caso{"righe_salva", Griglia::Righe, Azione::Salva, {Prezzo}},
                      Caso{"righe_aggiorna", Griglia::Righe, Azione::Aggiorna, {}},
                      Caso{"pagamenti_salva", Griglia::Pagamenti, Azione::Salva, {Giorni}},
                      Caso{"pagamenti_aggiorna", Griglia::Pagamenti, Azione::Aggiorna, {}},
                      Caso{"iva_salva", Griglia::Iva, Azione::Salva, {Imponibile}},
                      Caso{"iva_nuova_riga", Griglia::Iva, Azione::NuovaRigaSalvata, {QStringLiteral("Iva=22"), Imponibile}},
                      Caso{"iva_cancella", Griglia::Iva, Azione::Cancella, {}},
                      Caso{"iva_aggiorna", Griglia::Iva, Azione::Aggiorna, {}},
                      Caso{"altri_dati_salva", Griglia::AltriDati, Azione::Salva, {QStringLiteral("DGD_DR_ImportoRitenuta=380,12")}},
                      Caso{"altri_dati_annulla", Griglia::AltriDati, Azione::Aggiorna, {}},
                      Caso{"scheda_righe_salva", Griglia::SchedaRighe, Azione::Salva, {}},
                      Caso{"scheda_righe_altra_fattura", Griglia::SchedaRighe, Azione::AltraFatturaERitorno, {}},
                      Caso{"scheda_righe_dopo_editore", Griglia::SchedaRighe, Azione::RitornoDallEditore, {}},
                      Caso{"scheda_pagamenti_salva", Griglia::SchedaPagamenti, Azione::Salva, {}},
                      Caso{"scheda_pagamenti_altra_fattura", Griglia::SchedaPagamenti, Azione::AltraFatturaERitorno, {}}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace

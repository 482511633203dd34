// A date or a number typed by a user answers the same wherever it is typed: in a box bound to
// its column, in a grid cell of a column of its kind, in the list's filter on it and in the
// list's "Trova" over it. The answer is the value read, as the program shows it, or the last
// line of the message the user reads (why it is refused).
#include "AmbienteMotori.h"
#include "EsempioElenco.h"

#include "platform/db/public/Database.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/public/TableDef.h"
#include "platform/engines/CampoLegato.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/grid/DataGrid.h"
#include "support/FormsKit.h"

#include <algorithm>

namespace {

struct Caso {
    const char* colonna;   // of FatXmlTest
    const char* testo;     // what the user types
    const char* risposta;  // the value read as the program shows it, or why it is refused
};

const char* const SoloNumeri = "È ammesso solo un numero, con la virgola per i decimali.";

// The invoices of 2024 the list shows: numbers 1, 2, 3; document dates 10/03, 01/04, 03/05; totals
// 2440,5, 1000, 366.
const Caso Casi[] = {
    {"DGD_Data", "10/03/2024", "10/03/2024"},
    {"DGD_Data", " 1.4.24 ", "01/04/2024"},
    {"DGD_Data", "100324", "10/03/2024"},
    {"DGD_Data", "2024-05-03", "03/05/2024"},
    {"DGD_Data", "2024/05/03", "03/05/2024"},
    {"DGD_Data", "31/02/2024", "Data non valida"},
    {"DGD_Data", "10/03/2024 10:30", "Data non valida"},
    {"DGD_Data", "marzo", "Data non valida"},
    {"DGD_ImportoTotaleDocumento", "2440,5", "2440,5"},
    {"DGD_ImportoTotaleDocumento", " 1.000,00 ", "1000"},
    {"DGD_ImportoTotaleDocumento", "1E3", SoloNumeri},
    {"DGD_ImportoTotaleDocumento", "(366)", SoloNumeri},
    {"DGD_ImportoTotaleDocumento", "366-", SoloNumeri},
    {"DGD_ImportoTotaleDocumento", "366.00", SoloNumeri},
    {"DGD_ImportoTotaleDocumento", "366,00001", "Sono ammessi al massimo 4 decimali."},
    {"XmlNumRif", "2", "2"},
    {"XmlNumRif", "2,5", "È ammesso solo un numero intero."},
    {"XmlNumRif", "3000000000", "Sono ammessi i numeri da -2.147.483.648 a 2.147.483.647."},
};

// Every value read begins with a digit, every reason with a letter.
bool rifiutato(const Caso& c) { return !QChar::fromLatin1(c.risposta[0]).isDigit(); }

QString ultimaRiga(const QString& messaggio) { return messaggio.section(QLatin1Char('\n'), -1); }

QString mostrato(const QVariant& valore) { return vb::Variant::fromQVariant(valore).toString(); }

} // namespace

class LetturaUnicaTest : public AmbienteMotori {
protected:
    // A box bound to the column, typed into; what the engines show when they refuse it.
    QString nellaCasella(const Caso& c)
    {
        auto* form = new forms::Form(QStringLiteral("frmCasella"));
        auto* box = form->Aggiungi<forms::TextBox>(QStringLiteral("txt"), {.Left = 120, .Top = 120, .Width = 3000, .Height = 315});
        testkit::mostra(*form);
        const db::TableDef def = cn.DatabaseDao(idDb).TableDefs(QStringLiteral("FatXmlTest"));
        motori::CampoLegato campo(QString::fromLatin1(c.colonna), box, def);
        testkit::digita(*box, QString::fromUtf8(c.testo));
        const auto v = campo.ValoriCasella();
        const QString risposta = v ? v->first().toString() : ultimaRiga(campo.Rifiuto());
        form->Unload();
        testkit::eseguiEventi();
        return risposta;
    }

    // A grid cell of a column of the same kind: double-clicked, typed over, left with Tab.
    QString nellaCella(const Caso& c)
    {
        static const QMap<QString, int> colonne{
            {QStringLiteral("DGD_Data"), 1}, {QStringLiteral("DGD_ImportoTotaleDocumento"), 2}, {QStringLiteral("XmlNumRif"), 3}};
        const int colonna = colonne.value(QString::fromLatin1(c.colonna));
        auto* f = new forms::Form(QStringLiteral("frmCella"));
        forms::Form& form = *f;
        form.setWidth(9000);
        form.setHeight(4000);
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(cn, idDb, {}, QStringLiteral("SELECT Id, Data, Importo, Numero FROM Prova"));
        auto* dati = form.Aggiungi<forms::DataControl>(QStringLiteral("DatProva"));
        dati->setVisible(false);
        auto* dbg = form.Aggiungi<forms::DataGrid>(QStringLiteral("dbgProva"), {.Left = 0, .Top = 0, .Width = 8000, .Height = 3000});
        dati->setRecordset(ad.RecordsetDao(h));
        dbg->setDataSource(dati);
        testkit::mostra(form);
        QString risposta;
        {
            testkit::RisposteModali risposte;
            if (rifiutato(c))
                risposte.msgBox(forms::vbOK);
            testkit::doppioClic(*dbg, 0, colonna);
            testkit::premi(form, 'A', forms::vbCtrlMask);
            testkit::digita(form, QString::fromUtf8(c.testo));
            testkit::premi(form, forms::vbKeyTab);
            if (!risposte.testi().isEmpty()) {
                risposta = ultimaRiga(risposte.testi().constLast());
                testkit::premi(form, forms::vbKeyEscape);  // the user gives the text up
            } else {
                risposta = mostrato(dati->Recordset()->data(dati->Recordset()->index(0, colonna), Qt::EditRole));
            }
        }
        form.Unload();
        testkit::eseguiEventi();
        ad.ChiudiRecordset(h);
        return risposta;
    }

    // The list's filter on the column: "Ricerca", then the least value the list holds in it.
    QString nelFiltro(frmEsempioElenco& l, const Caso& c)
    {
        static const QMap<QString, int> caselle{
            {QStringLiteral("DGD_Data"), 9}, {QStringLiteral("DGD_ImportoTotaleDocumento"), 10}, {QStringLiteral("XmlNumRif"), 3}};
        for (int i = 3; i <= 10; ++i) {
            l.txt(i).setText(QString());
            l.txt(i).setBackColor(0xFFFFFF);
        }
        messaggi.clear();
        testkit::digita(l.txt(caselle.value(QString::fromLatin1(c.colonna))), QString::fromUtf8(c.testo));
        l.ButtonComando(QStringLiteral("Ricerca"));
        if (!messaggi.isEmpty())
            return ultimaRiga(messaggi.constLast());
        db::RecordsetModel* rs = l.motore->LeggiRecordset();
        const int k = colonnaDellaLista(l, c);
        QList<vb::Variant> valori;
        for (int r = 0; r < rs->rowCount(); ++r)
            valori << vb::Variant::fromQVariant(rs->data(rs->index(r, k), Qt::EditRole));
        if (valori.isEmpty())
            return QStringLiteral("<nessuna riga>");
        return std::ranges::min(valori, [](const vb::Variant& a, const vb::Variant& b) { return vb::Variant::compare(a, b) < 0; })
            .toString();
    }

    // "Trova" over the list's column from its first row: the value of the row found.
    QString inTrova(frmEsempioElenco& l, const Caso& c)
    {
        for (int i = 3; i <= 10; ++i)
            l.txt(i).setText(QString());
        l.ButtonComando(QStringLiteral("Ricerca"));
        if (!l.FraCerca->Visible())
            l.ButtonComando(QStringLiteral("Trova"));
        l.CobCerca->setListIndex(-1);
        for (int i = 0; i < l.CobCerca->ListCount(); ++i)
            if (l.CobCerca->List(i) == QString::fromLatin1(c.colonna))
                l.CobCerca->setListIndex(i);
        EXPECT_GE(l.CobCerca->ListIndex(), 0) << "no such column to search";
        l.optDirez(0).setValue(true);
        testkit::premi(*l.txtCerca, 'A', forms::vbCtrlMask);
        testkit::digita(*l.txtCerca, QString::fromUtf8(c.testo));
        l.motore->LeggiRecordset()->SetAbsolutePosition(l.motore->LeggiRecordset()->rowCount() - 1);
        messaggi.clear();
        testkit::clic(*l.ComCerca);
        if (!messaggi.isEmpty())
            return ultimaRiga(messaggi.constLast());
        db::RecordsetModel* rs = l.motore->LeggiRecordset();
        return mostrato(rs->data(rs->index(int(rs->AbsolutePosition()), colonnaDellaLista(l, c)), Qt::EditRole));
    }

    static int colonnaDellaLista(frmEsempioElenco& l, const Caso& c)
    {
        db::RecordsetModel* rs = l.motore->LeggiRecordset();
        for (int k = 0; k < rs->columnCount(); ++k)
            if (rs->Fields(k).Name() == QString::fromLatin1(c.colonna))
                return k;
        ADD_FAILURE() << "the list has no column " << c.colonna;
        return 0;
    }
};

TEST_F(LetturaUnicaTest, UnTestoHaUnaSolaRispostaOvunqueSiaDigitato)
{
    cn.EseguiSql(idDb, QStringLiteral("CREATE TABLE Prova (Id INTEGER PRIMARY KEY, Data DATE, Importo NUMERIC(19,4), Numero INTEGER)"));
    cn.EseguiSql(idDb, QStringLiteral("INSERT INTO Prova (Id, Data, Importo, Numero) VALUES (1, '2024-01-01', 1, 1)"));
    auto* l = new frmEsempioElenco(idDb);
    l->Load();
    testkit::mostra(*l);
    testkit::eseguiEventi();
    for (const Caso& c : Casi) {
        SCOPED_TRACE(std::string(c.colonna) + " \"" + c.testo + "\"");
        const std::string attesa = c.risposta;
        EXPECT_EQ(nellaCasella(c).toStdString(), attesa) << "box";
        EXPECT_EQ(nellaCella(c).toStdString(), attesa) << "grid cell";
        EXPECT_EQ(nelFiltro(*l, c).toStdString(), attesa) << "list filter";
        EXPECT_EQ(inTrova(*l, c).toStdString(), attesa) << "Trova";
    }
}

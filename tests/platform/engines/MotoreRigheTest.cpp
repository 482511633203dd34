/*
 * Drives the row-editing engine MotoreRighe from small example forms over a database, comparing
 * the boxes on screen and the stored rows with what each command should leave. The editor forms
 * implement RichiamiRighe, whose hooks the engine calls before and after an operation;
 * frmEsempioIva logs those calls in ganci so that a test can check their order. The engine first
 * receives the form, its controls, the connection and the field definitions, then the grid query,
 * and last the request for the initial display. Answers to prompts are queued before the command
 * that asks for them.
 */
#include "AmbienteMotori.h"

#include "platform/engines/MotoreRighe.h"
#include "platform/engines/RichiamiRighe.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/ControlArray.h"
#include "support/FormsKit.h"
#include "support/ScrittureSorvegliate.h"

#include <QPointer>
#include <functional>

// An example VAT-summary editor over FatXmlIva of invoice 2024/1: the caller's key in boxes
// 800/810, the row number 5 (hidden, numbered by the form in Pri(10)), code, rate, taxable.
class frmEsempioIva : public forms::Form, public motori::RichiamiRighe {
public:
    frmEsempioIva(db::ConnessioneDb& cn, const QString& idDb) : forms::Form(QStringLiteral("frmEsempioIva")), cn_(cn), idDb_(idDb)
    {
        Move(0, 0, 9000, 6000);
        tolVorten = Aggiungi<forms::Toolbar>(QStringLiteral("tolVorten"));
        // The tooltip puts the key's first letter in front, so "Nuovo" reads "(N) Nuovo".
        // "Inserisci" is added apart, after the loop, because its tooltip names F10 instead of a
        // letter.
        for (const QString& k : motori::MotoreRighe::ChiaviPulsanti())
            tolVorten->AddButton(k).setToolTipText(QStringLiteral("(") + k.left(1) + QStringLiteral(") ") + k);
        tolVorten->AddButton(QStringLiteral("Inserisci")).setToolTipText(QStringLiteral("(F10) Inserisci riga"));
        ImagePiccole = Aggiungi<forms::ImageList>(QStringLiteral("ImagePiccole"));
        txtRiga = Aggiungi<forms::TextBox>(QStringLiteral("txtRiga"), {.Left = 7000, .Top = 500, .Width = 1200, .Height = 285});
        DatRiga = Aggiungi<forms::DataControl>(QStringLiteral("DatRiga"));
        dbgRiga = Aggiungi<forms::DataGrid>(QStringLiteral("dbgRiga"), {.Left = 120, .Top = 900, .Width = 8500, .Height = 2500});
        int i = 0;
        // The order of the list, not the index, sets the place: i % 3 picks the column and i / 3
        // the row. Box 5 has i = 2 and lands at Left 5720, Top 3600; box 10 has i = 3 and starts
        // the second row at Left 120, Top 4050.
        for (int k : {800, 810, 5, 10, 20, 40})
            txt.Crea(k, {.Left = 120 + (i % 3) * 2800, .Top = 3600 + (i / 3) * 450, .Width = 2500, .Height = 315, .TabIndex = i}), ++i;
        dbgRiga->RowColChange = [this](const QVariant& ultima, int colonna) {
            std::int16_t flag = 0;
            long corrente = 0, totale = 0;
            // The engine is created in Form_Load, after this handler is installed, and is released
            // in Form_Unload, so a row change may come when there is none. The three locals exist
            // for the call alone; this form drops whatever they hold afterwards.
            if (motore)
                motore->CambioRiga(ultima, colonna, flag, corrente, totale);
        };
    }
    void ChiudiFrm() override { Unload(); }
    void MenuFrm() override {}
    void DatRefresh() override { ganci << QStringLiteral("DatRefresh"); }
    vb::Variant ovField(std::int16_t&, const QString&) override { return {}; }
    vb::Variant ovfrmBookmark() const override { return segnalibro; }
    void ovfrmBookmark(const vb::Variant& v) override { segnalibro = v; }
    // Hook that runs before operation op. Returning 0 lets the operation go on; a non-zero value
    // stops it, and the text left in pvRit is what EseguiComando gives back to its caller.
    std::int16_t PersVorPri(std::int16_t op, vb::Variant& pvRit, vb::Variant& arr) override
    {
        registra(QStringLiteral("Pri"), op, arr);
        // State 2 is the one "Nuovo" leaves the engine in, so saving a change to an existing row
        // keeps its number. The engine checks the fields after this hook, which is why the hidden
        // number can still be empty when the save begins.
        if (op == 10 && motore->LeggiStato() == 2) {
            // The row number of a new row: the next free one.
            db::AccessoDati ad;
            QString h;
            db::ChiusuraRecordset c{ad, h};
            // The highest number plus one: with rows 1 to 5 stored, the new row gets 6. Gaps left
            // by deleted rows lower down are not filled. The invoice key is written out here as it
            // is in PrepSql and in the boxes set by Form_Load, so the three have to change
            // together.
            h = ad.ApriRecordset(cn_, idDb_, {}, QStringLiteral("SELECT MAX(XmlRigDet) AS m FROM FatXmlIva WHERE XmlAnno = 2024 AND XmlNumRif = 1"), false, 4);
            txt(5).setText(QString::number(ad.ValoreCampo(h, QStringLiteral("m")).toLong() + 1));
        }
        if (op == 17 && rifiutaCancella) {
            pvRit = QStringLiteral("Cancellazione rifiutata");
            return 1;
        }
        return 0;
    }
    // Hook that runs after operation op. It logs the call before anything else, because the lines
    // below add to that last entry.
    std::int16_t PersVorDop(std::int16_t op, vb::Variant& pvRit, vb::Variant& arr) override
    {
        registra(QStringLiteral("Dop"), op, arr);
        if (op == 4)
            txt(5).setBackColor(0xFFFFFF);
        // The result text goes in brackets at the end of the entry just logged: a save that went
        // well reads "Dop(10)[]", and a message would show between the brackets.
        if (op == 10 || op == 17)
            ganci.last() += QLatin1Char('[') + pvRit.toString() + QLatin1Char(']');
        return 0;
    }
    QString PrepSql() override
    {
        return QStringLiteral("SELECT * FROM FatXmlIva WHERE XmlAnno = 2024 AND XmlNumRif = 1 ORDER BY XmlRigDet");
    }
    void PersColonne() override {}
    void AggNonText() override {}
    void CompletaInserisci(QString& chiave) override { chiave = QStringLiteral("Nuovo"); }

    forms::Toolbar* tolVorten;
    forms::ImageList* ImagePiccole;
    forms::TextBox* txtRiga;
    forms::DataControl* DatRiga;
    forms::DataGrid* dbgRiga;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    // A QPointer turns null once the engine is destroyed, so the checks in the RowColChange
    // handler and in Form_Unload hold after the deferred delete has run.
    QPointer<motori::MotoreRighe> motore;
    QStringList ganci;
    vb::Variant segnalibro;
    bool rifiutaCancella = false;

protected:
    void Form_Load() override
    {
        // The engine has no parent, so this form owns it and releases it in Form_Unload.
        motore = new motori::MotoreRighe;
        motore->ImpostaForm(*this);
        motore->ImpostaToolbar(*tolVorten);
        motore->ImpostaConnessione(cn_);
        motore->ImpostaDatabase(idDb_);
        motore->ImpostaTestoPosizione(*txtRiga);
        motore->ImpostaGriglia(*dbgRiga);
        motore->ImpostaDataControl(*DatRiga);
        motore->ImpostaTabella(QStringLiteral("FatXmlIva"));
        motore->ImpostaFormatoData(QStringLiteral("dd/mm/yyyy"));
        // An empty Variant that fills the positions DefinisciCampo needs but this form leaves
        // unset. The arguments go by position, so one "no" too many or too few moves every later
        // setting of that field.
        const vb::Variant no;
        txt(800).setText(QStringLiteral("2024"));
        txt(810).setText(QStringLiteral("1"));
        motore->DefinisciCampo(QStringLiteral("XmlAnno"), txt(800), {}, no, {}, no, no, 2);
        motore->DefinisciCampo(QStringLiteral("XmlNumRif"), txt(810), {}, no, {}, no, no, 2);
        motore->DefinisciCampo(QStringLiteral("XmlRigDet"), txt(5), QStringLiteral("Riga"), no, {}, true, no, no, no, no, no, no, true);
        // The fifth argument is the name used in messages: an empty box gives "Campo obbligatorio:
        // Codice Iva", and VerificaModifiche reports "Codice Iva". Where it is empty, as for
        // Quantita in the lines editor further down, the third argument appears instead.
        motore->DefinisciCampo(QStringLiteral("Iva"), txt(10), QStringLiteral("Iva"), no, QStringLiteral("Codice Iva"), no, no, no, no, no, no, no, true);
        motore->DefinisciCampo(QStringLiteral("AliquotaIVA"), txt(20), QStringLiteral("Aliquota"), no, {}, no, 7, no, no, no, no, 6.2, no, QStringLiteral("###.^^"));
        motore->DefinisciCampo(QStringLiteral("ImponibileImporto"), txt(40), QStringLiteral("Imponibile"), no, {}, no, 7, no, no, no, no, -14.2);
        motore->ImpostaCampoNuovo(txt(10));
        motore->ImpostaCampoVaria(txt(10));
        motore->ImpostaColoreErrore(255);
        motore->ImpostaColoreSfondo(0xFFFFFF);
        // These are the numbers that come back as op in PersVorPri and PersVorDop: the start logs
        // 8, 16 and 7, a save 10 and 4, a delete 17.
        for (std::int16_t c : {4, 7, 8, 10, 16, 17})
            motore->AbilitaOperazione(c, true);
        motore->ImpostaImmagini(QStringLiteral("p"), *ImagePiccole, *ImagePiccole);
        // Comes last: the query fills the grid and the boxes through the controls and fields set
        // above.
        motore->AvviaGriglia(PrepSql());
    }
    void Form_Unload(int& Cancel) override
    {
        // The engine may ask about a pending change here. On a refusal the method has to return
        // before deleteLater, or the form would stay open with its engine gone.
        if (motore && !motore->PuoChiudere()) {
            Cancel = 1;
            return;
        }
        if (motore)
            motore->deleteLater();
    }

private:
    // Builds one log entry, such as "Pri(8)". For operations 7 and 17 the first element of arr is
    // added when there is one, giving "Pri(7:1)"; the checks on IsArray and isEmpty keep first()
    // off a missing or empty list, and so "Dop(17)" can appear without a value.
    void registra(const QString& q, std::int16_t op, const vb::Variant& arr)
    {
        QString s = q + QLatin1Char('(') + QString::number(op);
        if ((op == 7 || op == 17) && arr.IsArray() && !arr.toArray().isEmpty())
            s += QLatin1Char(':') + arr.toArray().first().toString();
        ganci << s + QLatin1Char(')');
    }
    db::ConnessioneDb& cn_;
    QString idDb_;
};

// Shared ground for the tests. apri() gives an editor already showing its first row, and righe()
// reads the table through a recordset of its own, so a test sees what was written and not what the
// form believes.
class MotoreRigheTest : public AmbienteMotori {
protected:
    frmEsempioIva& apri()
    {
        // Row 1 is already in the test data, with code 22 and taxable 2000,41. The loop adds rows
        // 2 to 5 with code 10 and a taxable of r * 100, so row 3 has 300.
        for (int r = 2; r <= 5; ++r)
            esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, AliquotaIVA, ImponibileImporto, Iva) "
                                              "VALUES (2024, 1, %1, 10, %2, '10')").arg(r).arg(r * 100));
        auto* f = new frmEsempioIva(cn, idDb);
        f->Load();
        testkit::mostra(*f);
        // Needs Load to have run first, since Form_Load is what creates motore.
        f->motore->MostraIniziale();
        return *f;
    }
    // Gives the invoice's rows as "number:code" pairs in row order, for example "1:22 2:10", so
    // that one string comparison covers insertions, deletions and changed codes.
    QString righe()
    {
        db::AccessoDati ad;
        QString h;
        db::ChiusuraRecordset c{ad, h};
        h = ad.ApriRecordset(cn, idDb, {}, QStringLiteral("SELECT XmlRigDet, Iva FROM FatXmlIva WHERE XmlAnno = 2024 AND XmlNumRif = 1 ORDER BY XmlRigDet"), false, 4);
        QStringList r;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            r << ad.ValoreCampo(h, QStringLiteral("XmlRigDet")).toString() + QLatin1Char(':') + ad.ValoreCampo(h, QStringLiteral("Iva")).toString();
        return r.join(' ');
    }
};

TEST_F(MotoreRigheTest, AvvioEPrimaRiga)
{
    frmEsempioIva& f = apri();
    // The whole start-up sequence, in order: the refresh, then a before and after pair for each of
    // operations 8, 16 and 7. An extra or repeated hook call breaks this check.
    EXPECT_EQ(f.ganci.join(' '), QStringLiteral("DatRefresh Pri(8) Dop(8) Pri(16) Dop(16) Pri(7:1) Dop(7:1)"));
    EXPECT_EQ(f.motore->LeggiStato(), 1);
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("1"));
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("2000,41"));
    EXPECT_EQ(f.txtRiga->Text(), QStringLiteral("1 / 5"));
    EXPECT_TRUE(f.tolVorten->Buttons(QStringLiteral("Cancella")).Enabled());
    EXPECT_FALSE(f.tolVorten->Buttons(QStringLiteral("VarKey")).Enabled());
    EXPECT_EQ(f.ImagePiccole->Count(), 14);
    testkit::fotografa(f, QStringLiteral("frmEsempioIva.png"));
}

TEST_F(MotoreRigheTest, NuovaRigaNumerataPrimaDelControllo)
{
    frmEsempioIva& f = apri();
    f.ganci.clear();
    f.motore->EseguiComando(QStringLiteral("Nuovo"));
    EXPECT_EQ(f.motore->LeggiStato(), 2);
    // An empty code: the row check refuses it.
    f.ganci.clear();
    EXPECT_EQ(f.motore->EseguiComando(QStringLiteral("Salva")), QStringLiteral("Campo obbligatorio: Codice Iva"));
    EXPECT_EQ(f.txt(10).BackColor(), 255);
    // The hook had already put 6 in the box when the check refused the empty code. The box has to
    // be empty again, so that the next attempt is numbered afresh.
    EXPECT_EQ(f.txt(5).Text(), QString()) << "the number the hook gave is taken back";
    EXPECT_EQ(righe(), QStringLiteral("1:22 2:10 3:10 4:10 5:10"));
    f.txt(10).setText(QStringLiteral("4"));
    f.txt(40).setText(QStringLiteral("50"));
    f.ganci.clear();
    EXPECT_EQ(f.motore->EseguiComando(QStringLiteral("Salva")), QString());
    // Operation 4 runs nested inside operation 10: both its hooks come between Pri(10) and
    // Dop(10). Only the beginning is compared, as the display after the save logs further calls.
    EXPECT_TRUE(f.ganci.join(' ').startsWith(QStringLiteral("Pri(10) Pri(4) Dop(4) Dop(10)[]"))) << f.ganci.join(' ').toStdString();
    EXPECT_EQ(righe(), QStringLiteral("1:22 2:10 3:10 4:10 5:10 6:4"));
    EXPECT_EQ(f.motore->LeggiStato(), 1);
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("6"));
    // No transaction may stay open after a save, or later writes would end up inside it.
    EXPECT_EQ(db::Transazione::Livello(), 0);

    // A written row refused by the database: nothing stays, the number box as before.
    esegui(QStringLiteral("CREATE TRIGGER NoIns BEFORE INSERT ON FatXmlIva BEGIN SELECT RAISE(ABORT, 'vietato'); END"));
    f.motore->EseguiComando(QStringLiteral("Nuovo"));
    f.txt(10).setText(QStringLiteral("22"));
    const QString m = f.motore->EseguiComando(QStringLiteral("Salva"));
    EXPECT_TRUE(m.startsWith(QStringLiteral("Errore("))) << m.toStdString();
    EXPECT_EQ(f.txt(5).Text(), QString());
    EXPECT_EQ(f.txt(10).Text(), QStringLiteral("22")) << "the typed values stay";
    EXPECT_EQ(righe(), QStringLiteral("1:22 2:10 3:10 4:10 5:10 6:4"));
    esegui(QStringLiteral("DROP TRIGGER NoIns"));
    // Saved again without another "Nuovo": the failed attempt left the engine on the new row with
    // its typed code. The hook numbers it once more, and since the highest stored number is 6 the
    // row becomes 7.
    EXPECT_EQ(f.motore->EseguiComando(QStringLiteral("Salva")), QString());
    EXPECT_EQ(righe(), QStringLiteral("1:22 2:10 3:10 4:10 5:10 6:4 7:22"));
}

TEST_F(MotoreRigheTest, ModificaCancellazioneEChiusura)
{
    frmEsempioIva& f = apri();
    f.motore->EseguiComando(QStringLiteral("Successiva"));
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("2"));
    f.txt(10).setText(QStringLiteral("N4"));
    EXPECT_EQ(f.motore->VerificaModifiche(), QStringLiteral("Codice Iva"));
    // Moving on saves the change without a question.
    f.motore->EseguiComando(QStringLiteral("Successiva"));
    EXPECT_TRUE(messaggi.isEmpty());
    EXPECT_EQ(righe(), QStringLiteral("1:22 2:N4 3:10 4:10 5:10"));
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("3"));

    f.rifiutaCancella = true;
    // The question comes before the hook, so even a delete that the hook refuses uses up one
    // answer.
    risposte.push_back(forms::vbYes);
    EXPECT_EQ(f.motore->EseguiComando(QStringLiteral("Cancella")), QStringLiteral("Cancellazione rifiutata"));
    EXPECT_EQ(righe(), QStringLiteral("1:22 2:N4 3:10 4:10 5:10"));
    f.rifiutaCancella = false;
    risposte.push_back(forms::vbYes);
    f.ganci.clear();
    f.motore->EseguiComando(QStringLiteral("Cancella"));
    EXPECT_EQ(messaggi.last(), QStringLiteral("Confermi la cancellazione della riga?"));
    EXPECT_EQ(righe(), QStringLiteral("1:22 2:N4 4:10 5:10"));
    // The 1 is the first element of the array passed to the hook, not the number of the deleted
    // row, which is 3.
    EXPECT_TRUE(f.ganci.join(' ').startsWith(QStringLiteral("Pri(17:1) Dop(17)[]"))) << f.ganci.join(' ').toStdString();
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("4")) << "the row now at that position";

    // Closing asks: Annulla keeps the form, No drops the change.
    f.txt(10).setText(QStringLiteral("X"));
    risposte.push_back(forms::vbCancel);
    // After Annulla the change is still pending, so the second call asks again and needs an answer
    // of its own.
    EXPECT_FALSE(f.motore->PuoChiudere());
    risposte.push_back(forms::vbNo);
    EXPECT_TRUE(f.motore->PuoChiudere());

    // With writing switched off, VerificaModifiche gives "-2" instead of the name of a changed
    // field, so a caller can't take every non-empty result for a name.
    f.motore->oiAbilRW(0);
    EXPECT_FALSE(f.tolVorten->Buttons(QStringLiteral("Nuovo")).Enabled());
    EXPECT_TRUE(f.txt(10).Locked());
    EXPECT_EQ(f.motore->VerificaModifiche(), QStringLiteral("-2"));
}

// The editors open on a row by moving the row set by code: the grid and the boxes follow.
TEST_F(MotoreRigheTest, LaGrigliaSegueIlRecordsetMossoDalCodice)
{
    frmEsempioIva& f = apri();
    // Positions count from 0 while the row numbers and the position box count from 1: position 3
    // is grid row 3, row number 4 and "4 / 5".
    f.DatRiga->Recordset()->SetAbsolutePosition(3);
    EXPECT_EQ(f.dbgRiga->Row(), 3);
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("4"));
    EXPECT_EQ(f.txtRiga->Text(), QStringLiteral("4 / 5"));
    f.DatRiga->Recordset()->MoveLast();
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("5"));

    // A grid move with a pending change saves it first; a save that fails keeps the grid on
    // the row, with the typed values.
    f.DatRiga->Recordset()->MoveFirst();
    f.txt(20).setText(QStringLiteral("5"));
    // The rate typed above belongs to row 1. Moving the grid to index 1 must write it there before
    // the boxes are filled with row 2.
    f.dbgRiga->setRow(1);
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("2"));
    EXPECT_EQ(valore(QStringLiteral("SELECT AliquotaIVA AS v FROM FatXmlIva WHERE XmlAnno = 2024 AND XmlNumRif = 1 AND XmlRigDet = 1")).toDouble(), 5.0);
    esegui(QStringLiteral("CREATE TRIGGER NoUpd BEFORE UPDATE ON FatXmlIva BEGIN SELECT RAISE(ABORT, 'vietato'); END"));
    f.txt(10).setText(QStringLiteral("ZZ"));
    f.dbgRiga->setRow(3);
    // The move asked for index 3, but the update of row 2 failed, so the grid is put back on index
    // 1. Otherwise the boxes and the selected row would speak of different records.
    EXPECT_EQ(f.dbgRiga->Row(), 1);
    EXPECT_EQ(f.txt(5).Text(), QStringLiteral("2"));
    EXPECT_EQ(f.txt(10).Text(), QStringLiteral("ZZ"));
    ASSERT_FALSE(messaggi.isEmpty());
    EXPECT_TRUE(messaggi.last().startsWith(QStringLiteral("Errore("))) << messaggi.last().toStdString();
}

namespace {
// Another window of the program, whose timer writes rows of the VAT summary of the invoice the
// editor shows: a row of its own and the delete of another, the kinds the editor's delete writes.
class frmAltraFinestra : public forms::Form {
public:
    frmAltraFinestra(db::ConnessioneDb& cn, const QString& idDb) : forms::Form(QStringLiteral("frmAltraFinestra"))
    {
        tim = Aggiungi<forms::Timer>(QStringLiteral("tim"));
        // idDb is copied because the constructor's parameter is gone by the time the timer fires,
        // while cn is held by reference and has to outlive the window.
        tim->eventi().Timer = [this, &cn, idDb](int) {
            // Switched off first, so that one tick makes one round of writes and errori ends with
            // exactly two entries.
            tim->setEnabled(false);
            for (const char* sql : {"INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva) VALUES (2024, 1, 9, '22')",
                                    "DELETE FROM FatXmlIva WHERE XmlAnno = 2024 AND XmlNumRif = 1 AND XmlRigDet = 5"}) {
                // The try stands inside the loop so that a refused insert doesn't keep the delete
                // from being attempted; each statement leaves its own entry.
                try {
                    cn.EseguiSql(idDb, QString::fromUtf8(sql));
                    errori << 0;
                } catch (const vb::ErroreVb& e) {
                    errori << e.numero();
                }
            }
        };
    }
    forms::Timer* tim;
    QList<long> errori;  // each write's error number, 0 when it was written
};
} // namespace

// The line grid's delete refused by its hook tells why in the runtime's own box, which shows
// inside the delete's write scope: another window's timer that writes rows of the same table,
// even of the kind the delete writes, while the box shows is not the delete's write, and is
// refused; the rows stay as they were.
TEST_F(MotoreRigheTest, UnaScritturaDiUnAltraFinestraMentreIlBoxMostraERifiutata)
{
    frmEsempioIva& f = apri();
    QPointer<frmAltraFinestra> altra = new frmAltraFinestra(cn, idDb);
    altra->Load();
    motori::ImpostaMessaggi({});  // the runtime's MsgBox, answered by the kit
    const QString prima = righe();
    f.rifiutaCancella = true;
    const testkit::RifiutiAttesi rifiuti;
    // Hides the fixture's member of the same name within this test: the answers here go to the
    // runtime's own boxes, in the order they are queued.
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbYes);  // "Confermi la cancellazione della riga?"
    // The callback runs while the refusal box is showing. It starts the timer and waits there
    // until both writes have been tried, so that they fall inside the delete's write scope and not
    // after it.
    risposte.msgBox(forms::vbOK, [&] {
        altra->tim->setInterval(1);
        altra->tim->setEnabled(true);
        EXPECT_TRUE(testkit::attendiFinche([&] { return altra->errori.size() == 2; })) << "the timer did not tick";
    });
    EXPECT_EQ(f.motore->EseguiComando(QStringLiteral("Cancella")), QStringLiteral("Cancellazione rifiutata"));
    EXPECT_EQ(risposte.testi(), (QStringList{QStringLiteral("Confermi la cancellazione della riga?"),
                                             QStringLiteral("Cancellazione rifiutata")}));
    EXPECT_EQ(altra->errori, (QList<long>{db::errore::ScritturaNonAmmessa, db::errore::ScritturaNonAmmessa}));
    ASSERT_EQ(rifiuti.Testi().size(), 2) << rifiuti.Testi().join(u'\n').toStdString();
    EXPECT_TRUE(rifiuti.Testi().last().contains(QStringLiteral("aperta fuori dall'attesa in cui avviene la scrittura")))
        << rifiuti.Testi().last().toStdString();
    EXPECT_EQ(righe(), prima);
    altra->Unload();
}

// A grid of the form that the form does nothing for, bound to a data control and no more: the
// engine's commands and the form's close pass it through the gate all the same. A refused cell
// stops "Salva", a move and the close, told once each, with nothing written (the row's change
// in its box included); a valid one is written by "Salva", and by the close without a question.
TEST_F(MotoreRigheTest, UnaGrigliaDellaFormSenzaCodicePassaPerIlVarco)
{
    cn.EseguiSql(idDb, QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, Percentuale) VALUES ('PROVA', 'Spesa di prova', 10)"));
    // The example form's second grid writes its cells at once, past the engine's door: a form of
    // the test's own, on a table that is not an invoice's.
    QPointer<frmEsempioIva> f = &apri();
    auto* dati = f->Aggiungi<forms::DataControl>(QStringLiteral("DatAltri"));
    auto* g = f->Aggiungi<forms::DataGrid>(QStringLiteral("dbgAltri"), {.Left = 120, .Top = 4600, .Width = 8500, .Height = 1000});
    db::AccessoDati ad;
    QString h;
    // Declared after ad and h, and therefore destroyed before them. The recordset stays open until
    // the test ends because the grid reads from it.
    db::ChiusuraRecordset chiusura{ad, h};
    h = ad.ApriRecordset(cn, idDb, {}, QStringLiteral("SELECT Spesa, Descrizione, Percentuale FROM Spese WHERE Spesa = 'PROVA'"));
    dati->setRecordset(ad.RecordsetDao(h));
    g->setDataSource(dati);
    // Reads the stored value from the database and not from the grid, so it can still be called
    // once the form has closed. The text has a decimal comma, as in "12,5".
    const auto numero = [&] {
        return valore(QStringLiteral("SELECT Percentuale AS v FROM Spese WHERE Spesa = 'PROVA'")).toString();
    };
    const QString righeIniziali = righe();

    // Left pending in the row's box through all four refused exits; the good "Salva" further down
    // must then write it along with the cell.
    f->txt(10).setText(QStringLiteral("N4"));
    testkit::doppioClic(*g, 0, g->Columns(QStringLiteral("Percentuale")).ColIndex());
    // Ctrl+A selects the cell's whole content, so the typed text replaces the 10 instead of being
    // added to it.
    testkit::premi(*f, 'A', forms::vbCtrlMask);
    testkit::digita(*f, QStringLiteral("12a"));
    const struct {
        const char* nome;
        std::function<void()> esci;
    } uscite[] = {
        {"Salva", [&] { EXPECT_EQ(f->motore->EseguiComando(QStringLiteral("Salva")), motori::testi::FermatoDaGriglia()); }},
        {"Successiva", [&] { f->motore->EseguiComando(QStringLiteral("Successiva")); }},
        {"Chiudi", [&] { f->motore->EseguiComando(QStringLiteral("Chiudi")); }},
        {"box di chiusura", [&] { testkit::boxDiChiusura(*f); }},
    };
    // The cell stays in edit with "12a" from one round to the next, so nothing is typed again
    // here. One answer is queued for each round, and the list of texts must hold exactly one
    // message.
    for (const auto& u : uscite) {
        SCOPED_TRACE(u.nome);
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        u.esci();
        // Lets pending events run, so that a close put off to the event loop would show in the
        // checks below.
        testkit::eseguiEventi();
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Valore non valido: Percentuale\nÈ ammesso solo un numero, "
                                                               "con la virgola per i decimali.")});
        ASSERT_TRUE(f && f->Caricata()) << "the form closed";
        EXPECT_EQ(f->txt(5).Text(), QStringLiteral("1")) << "the row moved";
        EXPECT_EQ(numero(), QStringLiteral("10"));
        EXPECT_EQ(righe(), righeIniziali);
    }
    // The refusal was told in the runtime's box; the engine must not repeat it through its own
    // message channel.
    EXPECT_TRUE(messaggi.isEmpty()) << messaggi.join(u'|').toStdString();

    // The editor is still open on the refused text, so no new double click is needed before typing
    // over it.
    testkit::premi(*f, 'A', forms::vbCtrlMask);
    testkit::digita(*f, QStringLiteral("12,5"));
    EXPECT_EQ(f->motore->EseguiComando(QStringLiteral("Salva")), QString());
    EXPECT_EQ(numero(), QStringLiteral("12,5"));
    EXPECT_TRUE(righe().startsWith(QStringLiteral("1:N4 "))) << righe().toStdString();

    testkit::doppioClic(*g, 0, g->Columns(QStringLiteral("Percentuale")).ColIndex());
    testkit::premi(*f, 'A', forms::vbCtrlMask);
    testkit::digita(*f, QStringLiteral("13"));
    testkit::boxDiChiusura(*f);
    testkit::eseguiEventi();
    EXPECT_FALSE(f && f->Caricata());
    EXPECT_TRUE(messaggi.isEmpty()) << messaggi.join(u'|').toStdString();
    EXPECT_EQ(numero(), QStringLiteral("13"));
}

namespace {
// A small lines editor over FatXmlDett: the counter-account as one composite box.
class frmEsempioRighe : public forms::Form, public motori::RichiamiRighe {
public:
    frmEsempioRighe() : forms::Form(QStringLiteral("frmEsempioRighe"))
    {
        Move(0, 0, 9000, 5000);
        DatRiga = Aggiungi<forms::DataControl>(QStringLiteral("DatRiga"));
        dbgRiga = Aggiungi<forms::DataGrid>(QStringLiteral("dbgRiga"), {.Left = 120, .Top = 120, .Width = 8500, .Height = 2500});
        // k / 30 is an integer division that gives 0, 1 and 2 for boxes 5, 30 and 60, and so Left
        // 120, 2920 and 5720.
        for (int k : {5, 30, 60})
            txt.Crea(k, {.Left = 120 + (k / 30) * 2800, .Top = 2800, .Width = 2500, .Height = 315});
    }
    void ChiudiFrm() override { Unload(); }
    void MenuFrm() override {}
    void DatRefresh() override {}
    vb::Variant ovField(std::int16_t&, const QString&) override { return {}; }
    vb::Variant ovfrmBookmark() const override { return {}; }
    void ovfrmBookmark(const vb::Variant&) override {}
    std::int16_t PersVorPri(std::int16_t, vb::Variant&, vb::Variant&) override { return 0; }
    std::int16_t PersVorDop(std::int16_t, vb::Variant&, vb::Variant&) override { return 0; }
    // Selects the three account parts and also their joined form, under the alias ControPartita.
    // That alias is the eighth column, index 7, which the test reads from the grid, so adding or
    // moving columns changes that index.
    QString PrepSql() override
    {
        return QStringLiteral("SELECT XmlAnno, XmlNumRif, XmlRigDet, Quantita, GruppoCPartita, MastroCPartita, ContoCPartita, "
                              "GruppoCPartita || '-' || MastroCPartita || '-' || ContoCPartita AS ControPartita "
                              "FROM FatXmlDett WHERE XmlAnno = 2024 AND XmlNumRif = 1 ORDER BY XmlRigDet");
    }
    void PersColonne() override {}
    void AggNonText() override {}
    void CompletaInserisci(QString&) override {}
    forms::DataControl* DatRiga;
    forms::DataGrid* dbgRiga;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
};
} // namespace

TEST_F(MotoreRigheTest, ContropartitaCompostaEQuantita)
{
    auto* f = new frmEsempioRighe;
    f->Load();
    testkit::mostra(*f);
    // This form doesn't create or release an engine, so the test does both and deletes it at the
    // end.
    auto* m = new motori::MotoreRighe;
    m->ImpostaForm(*f);
    m->ImpostaConnessione(cn);
    m->ImpostaDatabase(idDb);
    m->ImpostaGriglia(*f->dbgRiga);
    m->ImpostaDataControl(*f->DatRiga);
    m->ImpostaTabella(QStringLiteral("FatXmlDett"));
    m->DefinisciCampo(QStringLiteral("XmlRigDet"), f->txt(5), {}, {}, {}, true);
    m->DefinisciCampo(QStringLiteral("Quantita"), f->txt(30), QStringLiteral("Quantità"), {}, {}, {}, 7, {}, {}, {}, {}, -10.3);
    // A field name that starts with a bar describes a composite: first the separator, then the
    // columns. "60-01-0001" is split at each "-" and stored as 60, 01 and 0001, with the leading
    // zeros kept.
    m->DefinisciCampo(QStringLiteral("|-|GruppoCPartita|MastroCPartita|ContoCPartita"), f->txt(60), QStringLiteral("ControPartita"),
                      {}, QStringLiteral("Contropartita"));
    m->AvviaGriglia(f->PrepSql());
    m->MostraIniziale();
    f->txt(60).setText(QStringLiteral("60-01-0001"));
    f->txt(30).setText(QStringLiteral("1,2345"));
    // The definition's -10.3 allows three decimals, and 1,2345 has four. The whole save is
    // refused, so the account typed in box 60 is written only by the next one.
    EXPECT_EQ(m->EseguiComando(QStringLiteral("Salva")), QStringLiteral("Valore non valido: Quantità\nSono ammessi al massimo 3 decimali."));
    f->txt(30).setText(QStringLiteral("-12,125"));
    EXPECT_EQ(m->EseguiComando(QStringLiteral("Salva")), QString());
    EXPECT_EQ(valore(QStringLiteral("SELECT GruppoCPartita || '/' || MastroCPartita || '/' || ContoCPartita AS v FROM FatXmlDett "
                                    "WHERE XmlAnno = 2024 AND XmlNumRif = 1 AND XmlRigDet = 1")).toString(),
              QStringLiteral("60/01/0001"));
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("SELECT Quantita AS v FROM FatXmlDett WHERE XmlAnno = 2024 AND XmlNumRif = 1 AND XmlRigDet = 1")).toDouble(), -12.125);
    f->dbgRiga->setRow(0);
    f->dbgRiga->setCol(7);
    EXPECT_EQ(f->dbgRiga->Text(), QStringLiteral("60-01-0001"));
    EXPECT_EQ(f->txt(60).Text(), QStringLiteral("60-01-0001"));
    delete m;
}

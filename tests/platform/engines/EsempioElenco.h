/*
 * Assembles a working list form for the engine tests, with its controls placed in code instead of
 * loaded from a design. The form owns a selection panel, pannello, and a list engine, motore; it
 * passes them its controls in Form_Load and answers their callbacks through RichiamiElenco.
 * Commands from the toolbar and the search button meet in ButtonComando, which hands them to the
 * panel and then to the engine. The panel's criteria become a condition that PrepSql wraps into
 * the full statement, and SettaRecordset opens it in the engine. Public counters let a test see
 * how often some callbacks ran.
 */
#pragma once

#include "platform/db/public/Database.h"
#include "platform/engines/FiltriElenco.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/engines/RichiamiElenco.h"
#include "platform/forms/controls/ComboBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/util/UtilGenerali.h"

#include <QPointer>

// An example of the received-invoice list: the selection panel's criteria, the search row, the
// grid; linked to the example card through its engine.
class frmEsempioElenco : public forms::Form, public motori::RichiamiElenco {
public:
    frmEsempioElenco(const QString& idDb) : forms::Form(QStringLiteral("frmEsempioElenco")), idDb_(idDb)
    {
        setCaption(QStringLiteral("Lista Testate Fatture Passive"));
        Move(0, 0, 11000, 7000);
        tolParsel = Aggiungi<forms::Toolbar>(QStringLiteral("tolParsel"));
        const char* pulsanti[][2] = {
            {"Ricerca", "(R) Ricerca"}, {"AzzSel", "(Z) Azzera selezione"}, {"", ""}, {"Torna", "(T) Torna"},
            {"Seleziona", "(S) Seleziona"}, {"", ""}, {"Punta", "(P) Punta"}, {"VaiA", "(V) Vai al punto"},
            {"Inizio", "(I) Inizio"}, {"Fine", "(F) Fine"}, {"Aggiorna", "(A) Aggiorna"}, {"Trova", "(O) Trova"},
            {"Stampa", "(N) Stampa"}, {"", ""}, {"Posiz", ""}, {"", ""}, {"Chiudi", "(H) Chiudi"}, {"Menu", "(M) Menu"}};
        for (const auto& p : pulsanti) {
            const QString k = QString::fromUtf8(p[0]);
            // Entries with an empty key are the gaps between groups of buttons. Posiz has a kind
            // of its own and gets an explicit width below.
            forms::PulsanteToolbar& b = tolParsel->AddButton(k, {}, k.isEmpty() ? 3 : k == QLatin1String("Posiz") ? 4 : 0);
            b.setToolTipText(QString::fromUtf8(p[1]));
        }
        tolParsel->Buttons(QStringLiteral("Posiz")).setWidth(1000);
        tolParsel->ButtonClick = [this](forms::PulsanteToolbar& b) { ButtonComando(b.Key()); };
        ImagePiccole = Aggiungi<forms::ImageList>(QStringLiteral("ImagePiccole"));
        const char* etichette[] = {"Anno da", "Anno a", "Numero da", "Numero a", "Ricevuta dal", "Ricevuta al", "Fornitore", "Contabilizzata",
                                   "Data doc.", "Totale doc."};
        // Four fields to a row: i = 5 falls in column 1 of row 1, so its label is at Left 2820,
        // Top 960. Labels count from 0 but boxes from 1, so "Ricevuta al" (lblSel5) belongs to
        // txt(6); Form_Load relies on this numbering.
        for (int i = 0; i < 10; ++i) {
            Aggiungi<forms::Label>(QStringLiteral("lblSel%1").arg(i), {.Left = 120 + (i % 4) * 2700, .Top = 560 + (i / 4) * 400, .Width = 1200, .Height = 285, .Caption = QString::fromUtf8(etichette[i])});
            txt.Crea(i + 1, {.Left = 1350 + (i % 4) * 2700, .Top = 540 + (i / 4) * 400, .Width = 1250, .Height = 315, .TabIndex = i});
        }
        FraCerca = Aggiungi<forms::Frame>(QStringLiteral("FraCerca"), {.Left = 120, .Top = 1800, .Width = 10500, .Height = 700, .Caption = QStringLiteral("Cerca")});
        txtCerca = Aggiungi<forms::TextBox>(QStringLiteral("txtCerca"), {.Left = 120, .Top = 250, .Width = 2000, .Height = 315, .Container = FraCerca});
        CobCerca = Aggiungi<forms::ComboBox>(QStringLiteral("CobCerca"), {.Left = 2300, .Top = 250, .Width = 2000, .Height = 315, .Container = FraCerca});
        ComCerca = Aggiungi<forms::CommandButton>(QStringLiteral("ComCerca"), {.Left = 4400, .Top = 230, .Width = 900, .Height = 360, .Caption = QStringLiteral("Cerca"), .Container = FraCerca});
        const char* versi[] = {"Primo", "Successivo", "Precedente", "Ultimo"};
        for (int i = 0; i < 4; ++i)
            optDirez.Crea(i, {.Left = 5500 + i * 1250, .Top = 250, .Width = 1200, .Height = 315, .Caption = QString::fromUtf8(versi[i]), .Container = FraCerca});
        optDirez(0).setValue(true);
        // The key "Cerca" has no toolbar button; this button sends it along the same path as the
        // toolbar commands.
        ComCerca->eventi().Click = [this](int) { ButtonComando(QStringLiteral("Cerca")); };
        // The search frame starts at the same Top as the grid, so it stays hidden until it is
        // wanted.
        FraCerca->setVisible(false);
        DatRiga = Aggiungi<forms::DataControl>(QStringLiteral("DatRiga"));
        DatRiga->setVisible(false);
        dbgRiga = Aggiungi<forms::DataGrid>(QStringLiteral("dbgRiga"), {.Left = 120, .Top = 1800, .Width = 10500, .Height = 4800});
        txtRiga = Aggiungi<forms::TextBox>(QStringLiteral("txtRiga"), {.Left = 0, .Top = 0, .Width = 1200, .Height = 285});
        // The grid's handlers are connected here, but the engine exists only from Form_Load on,
        // hence the check in each of them. The flag and the two texts are output arguments that
        // this form does not use.
        dbgRiga->RowColChange = [this](const QVariant& r, int c) {
            std::int16_t flag = 0;
            QString p, t;
            if (motore)
                motore->CambioRiga(r, c, flag, p, t);
        };
        dbgRiga->Error = [this](int numero, int& risposta) {
            if (motore)
                motore->ErroreDati(numero, risposta);
        };
        dbgRiga->HeadClick = [this](int c) {
            QString sql;
            if (motore)
                motore->OrdinaColonna(c, sql);
        };
    }

    // ---- RichiamiElenco
    void impOggBase(motori::MotoreScheda& m) override { pannello.ImpostaMotoreScheda(&m); }
    // The linked card moves through the list with these two calls, which go to the panel and not
    // directly to the engine.
    void ListaAvanti() override { pannello.RigaSuccessiva(); }
    void ListaIndietro() override { pannello.RigaPrecedente(); }
    QString PrepSql(const QString& psWhere) override
    {
        // psWhere comes without the WHERE keyword, and an empty one selects the whole table. The
        // order of the columns matters, because ovField and ColToSourceField find a field by its
        // position. Fornitore is a text joined from three columns, which is why its criterion
        // needs PersListaVarie.
        return QStringLiteral("SELECT XmlAnno, XmlNumRif, DataRicSdi, DGD_Numero, "
                              "GruppoFor || '-' || MastroFor || '-' || ContoFor AS Fornitore, Contabilizzato, DGD_Causale, "
                              "DGD_Data, DGD_ImportoTotaleDocumento "
                              "FROM FatXmlTest")
               + (psWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + psWhere)
               + QStringLiteral(" ORDER BY DataRicSdi, XmlNumRif");
    }
    bool VerSelez() override
    {
        // A reversed year range is no selection.
        const QString da = txt(1).Text().trimmed(), a = txt(2).Text().trimmed();
        // A range with an open end passes; from 2024 to 2023 returns false, while equal years are
        // accepted.
        return da.isEmpty() || a.isEmpty() || da.toInt() <= a.toInt();
    }
    void SettaRecordset(QString& psSql, const vb::Variant& = {}) override
    {
        // Stored before the engine opens the list, so osSql() already gives the new statement to a
        // callback made during the opening.
        osSql_ = psSql;
        motore->ApriElenco(psSql);
    }
    void PersColonne() override {}
    void DatRefresh() override
    {
        ++aggiornamenti;
        bool b = false;
        motore->FormattaGriglia(b, QStringLiteral("M"), 0, QStringLiteral("dd/mm/yyyy"));
    }
    vb::Variant ovField(int col, const QString& proprieta) override
    {
        // Before a list is open the answer is Empty, as it is for an unknown property. Property
        // names are compared with case, so they must arrive in lower case.
        db::RecordsetModel* rs = motore->LeggiRecordset();
        if (!rs)
            return {};
        const db::Field f = rs->Fields(col);
        if (proprieta == QLatin1String("type"))
            return f.Type();
        if (proprieta == QLatin1String("sourcetable"))
            return f.SourceTable();
        if (proprieta == QLatin1String("sourcefield"))
            return f.SourceField();
        return {};
    }
    // Gives the field's name in the result, so the joined supplier column answers "Fornitore" and
    // not a table column. A recordset must be open.
    QString ColToSourceField(int col) override { return motore->LeggiRecordset()->Fields(col).Name(); }
    void ChiudiFrm() override { Unload(); }
    void MenuFrm() override {}
    QString osSql() const override { return osSql_; }
    vb::Variant ovfrmBookmark() const override { return segnalibro; }
    void ovfrmBookmark(const vb::Variant& v) override { segnalibro = v; }
    std::int16_t oiStaAtt() const override { return staAtt; }
    void oiStaAtt(std::int16_t v) override { staAtt = v; }
    QString osListaOrdin() const override { return {}; }
    QString PersListaVarie(std::int16_t, motori::CampoFiltro& c, vb::Variant& param) override
    {
        // The supplier account "40-01-0001" as its three columns.
        const QStringList parti = param.toArray().value(1).toString().split(QLatin1Char('-'));
        // An empty result means no condition was built: "40-01" has two parts and ends here, as
        // does any criterion other than Fornitore.
        if (c.NomeCampo() != QLatin1String("Fornitore") || parti.size() != 3)
            return {};
        util::UtilGenerali& ug = util::UtilGenerali::Globale();
        // The three values are substituted in a single call, so a "%1" typed inside a part is not
        // taken for a placeholder. Each part first goes through FormattaSql, which makes it a
        // literal.
        return QStringLiteral("GruppoFor = %1 AND MastroFor = %2 AND ContoFor = %3")
            .arg(ug.FormattaSql(vb::Variant(parti[0]), 8), ug.FormattaSql(vb::Variant(parti[1]), 8), ug.FormattaSql(vb::Variant(parti[2]), 8));
    }
    bool PersListaKey(vb::Variant&) override { return true; }
    void CompilaKey() override { ++compilazioni; }
    void ListaKey() override { ++cambiRiga; }

    QString ButtonComando(const QString& chiave)
    {
        // Both receive every command, the panel first. Its answer wins when it is not empty, but
        // the engine has run all the same.
        const QString a = pannello.EseguiComando(chiave);
        const QString b = motore ? motore->EseguiComando(chiave) : QString();
        return a.isEmpty() ? b : a;
    }

    forms::Toolbar* tolParsel;
    forms::ImageList* ImagePiccole;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::Frame* FraCerca;
    forms::TextBox* txtCerca;
    forms::ComboBox* CobCerca;
    forms::CommandButton* ComCerca;
    forms::ControlArray<forms::OptionButton> optDirez{*this, QStringLiteral("optDirez")};
    forms::DataControl* DatRiga;
    forms::DataGrid* dbgRiga;
    forms::TextBox* txtRiga;
    // Becomes null by itself once the engine is deleted, which is what the checks on motore
    // throughout the form rely on.
    QPointer<motori::MotoreElenco> motore;
    motori::FiltriElenco pannello;
    vb::Variant segnalibro;
    std::int16_t staAtt = 0;
    int aggiornamenti = 0, compilazioni = 0, cambiRiga = 0;
    // Read only by Form_Load, so a test that wants another year must set it before the form loads.
    QString annoPredefinito = QStringLiteral("2024");

protected:
    void Form_Load() override
    {
        // The engine is given its controls and database before the panel receives it, and the
        // panel knows its criteria before any value is set on them. Avvia comes after all of this.
        motore = new motori::MotoreElenco;
        motore->ImpostaForm(*this);
        motore->ImpostaToolbar(*tolParsel);
        motore->ImpostaTestoPosizione(*txtRiga);
        motore->ImpostaGriglia(*dbgRiga);
        motore->ImpostaDataControl(*DatRiga);
        motore->ImpostaDatabase(db::Database(idDb_));
        pannello.ImpostaToolbar(*tolParsel);
        pannello.ImpostaMotoreElenco(*motore);
        pannello.ImpostaForm(*this);
        pannello.DefinisciSelezione(QStringLiteral("XmlAnno"), txt(1), QStringLiteral(">="), {}, 3);
        // XmlAnno is used by two criteria, so the upper bound carries the suffix "A" and is
        // addressed as XmlAnnoA further down. The other ranges follow the same pattern.
        pannello.DefinisciSelezione(QStringLiteral("XmlAnno"), txt(2), QStringLiteral("<="), {}, 3, {}, QStringLiteral("A"));
        pannello.DefinisciSelezione(QStringLiteral("XmlNumRif"), txt(3), QStringLiteral(">="), {}, 4);
        pannello.DefinisciSelezione(QStringLiteral("XmlNumRif"), txt(4), QStringLiteral("<="), {}, 4, {}, QStringLiteral("A"));
        pannello.DefinisciSelezione(QStringLiteral("DataRicSdi"), txt(5), QStringLiteral(">="), {}, 8);
        pannello.DefinisciSelezione(QStringLiteral("DataRicSdi"), txt(6), QStringLiteral("<="), {}, 8, {}, QStringLiteral("A"));
        // The account is typed as one text but stored in three columns, so no plain operator fits;
        // "pers" leaves the condition to PersListaVarie.
        pannello.DefinisciSelezione(QStringLiteral("Fornitore"), txt(7), QStringLiteral("pers"));
        pannello.DefinisciSelezione(QStringLiteral("Contabilizzato"), txt(8), QStringLiteral("="));
        pannello.DefinisciSelezione(QStringLiteral("DGD_Data"), txt(9), QStringLiteral("="), {}, 8);
        pannello.DefinisciSelezione(QStringLiteral("DGD_ImportoTotaleDocumento"), txt(10), QStringLiteral("="), {}, 5);
        // Both bounds get the same year, so the starting selection covers 2024 alone.
        pannello.ImpostaValoreSelezione(QStringLiteral("XmlAnno"), annoPredefinito);
        pannello.ImpostaValoreSelezione(QStringLiteral("XmlAnnoA"), annoPredefinito);
        pannello.ImpostaColoreErrore(255);
        pannello.ImpostaColoreSfondo(0xFFFFFF);
        pannello.ImpostaImmagini(QStringLiteral("p"), ImagePiccole, nullptr);
        pannello.Avvia();
        // Called directly so that the first layout is made with the engine in place; a resize
        // before this point found none and did nothing.
        Form_Resize();
    }
    void Form_Resize() override
    {
        // The panel supplies the measures and the engine applies them, so both must be set up.
        if (motore)
            motore->Ridimensiona(false, 0, pannello.DatiRidimensiona());
    }
    void Form_Unload(int&) override
    {
        // The card can outlive this form, so it is told that its list is no longer open.
        if (motori::MotoreScheda* s = pannello.LeggiMotoreScheda())
            s->ImpostaListaAperta(0);
        // Unload can be reached through the ChiudiFrm callback, with the engine possibly still
        // running a command, so its deletion waits for the event loop instead of happening here.
        if (motore)
            motore->deleteLater();
    }

private:
    QString idDb_;
    QString osSql_;
};

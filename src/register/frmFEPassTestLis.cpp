#include "register/frmFEPassTestLis.h"

#include "common/CodiciConto.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "common/ConnessioneDitta.h"
#include "common/GestioneForm.h"
#include "common/StampaAttiva.h"
#include "common/Intercetta.h"
#include "platform/forms/Dialoghi.h"
#include "platform/db/Database.h"
#include "platform/engines/CampoFiltro.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/util/UtilGenerali.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "common/frmMsgCom.h"

#include <QRegularExpression>

namespace {

const QString Tabella = QStringLiteral("FatXmlTest");

// The statement's columns: the expression, its name in the row set, caption, width (0 = the
// engine's).
struct Colonna {
    const char* espressione;
    const char* nome;
    const char* didascalia;
    int larghezza;
};
constexpr Colonna Colonne[] = {
    {"FatXmlTest.XmlAnno", "XmlAnno", "Anno", 700},
    {"FatXmlTest.XmlNumRif", "XmlNumRif", "Numero", 700},
    {"FatXmlTest.DataRicSdi", "DataRicez", "DataRicez", 1000},
    {"FatXmlTest.DGD_Numero", "NumDoc", "NumDoc", 1400},
    {"FatXmlTest.DGD_Data", "DataDoc", "DataDoc", 1000},
    {"FatXmlTest.Causale", "Causale", "Causale", 600},
    {"FatXmlTest.CP_DA_IdFiscaleIVA_IdCodice", "PartitaIva", "PartitaIva", 1250},
    {"COALESCE(FatXmlTest.GruppoFor,'') || '-' || COALESCE(FatXmlTest.MastroFor,'') || '-' || "
     "COALESCE(FatXmlTest.ContoFor,'')",
     "Fornitore", "Fornitore", 1200},
    {"FatXmlTest.DGD_ImportoTotaleDocumento", "TotaleDoc", "TotaleDoc", 1400},
    {"FatXmlTest.Stampato", "Stampato", "Stampato", 0},
    {"FatXmlTest.Contabilizzato", "Contabilizzato", "Contabilizzato", 0},
};

// The toolbar: key, tooltip, style (0 button, 3 separator, 4 placeholder), shown at load.
struct Pulsante {
    const char* chiave;
    const char* suggerimento;
    int stile;
    bool visibile;
};
constexpr Pulsante Pulsanti[] = {
    {"Ricerca", "(R) Ricerca Dati", 0, true},
    {"AzzSel", "(Z) Azzera Selezioni", 0, true},
    {"Torna", "(O) Torna alla maschera chiamante", 0, true},
    {"Seleziona", "(E) Seleziona il dato cercato", 0, true},
    {"", "", 3, true},
    {"Punta", "(P) Puntatore", 0, false},
    {"VaiA", "(V) Vai a", 0, false},
    {"", "", 3, false},
    {"Inizio", "(I) Inizio Archivio", 0, true},
    {"Posiz", "", 4, true},
    {"Fine", "(F) Fine Archivio", 0, true},
    {"", "", 3, true},
    {"Aggiorna", "(G) Aggiorna", 0, true},
    {"Trova", "(T) Trova", 0, false},
    {"Stampa", "(S) Stampa", 0, true},
    {"", "", 3, true},
    {"Chiudi", "(H) Chiudi", 0, true},
    {"Menu", "(M) Menu", 0, true},
};

// The criterion rows: caption and box (left, width) of each box, top.
struct Casella {
    int indice;
    int top;
    const char* etichetta;
    int left;
    int larghezza;
};
constexpr Casella Caselle[] = {
    {10, 480, "Anno da:", 1800, 735},          {20, 480, "a:", 3720, 735},
    {30, 480, "Num. riferimento da:", 7740, 1095}, {40, 480, "a:", 9660, 1095},
    {50, 840, "Data ricezione da:", 1800, 1095}, {60, 840, "a:", 3720, 1095},
    {70, 840, "Data documento da:", 7740, 1095}, {80, 840, "a:", 9660, 1095},
    {90, 1200, "Fornitore:", 1800, 1155},      {100, 1200, "Causale:", 7740, 555},
};

frmFEPassTestLis::FabbricaForm& fabbricaDialogo()
{
    static frmFEPassTestLis::FabbricaForm f;
    return f;
}
frmFEPassTestLis::FabbricaForm& fabbricaAvanzamento()
{
    static frmFEPassTestLis::FabbricaForm f;
    return f;
}

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

} // namespace

frmFEPassTestLis::frmFEPassTestLis() : forms::Form(QStringLiteral("frmFEPassTestLis"))
{
    creaControlli();
}

frmFEPassTestLis::~frmFEPassTestLis() = default;

void frmFEPassTestLis::creaControlli()
{
    setCaption(QStringLiteral("Lista Testate Fatture Passive"));
    Move(0, 0, 11550, 7605);
    tolParsel = Aggiungi<forms::Toolbar>(QStringLiteral("tolParsel"));
    for (const Pulsante& p : Pulsanti) {
        const QString k = QString::fromUtf8(p.chiave);
        forms::PulsanteToolbar& b = tolParsel->AddButton(k, {}, p.stile);
        b.setToolTipText(QString::fromUtf8(p.suggerimento));
        b.setVisible(p.visibile);
    }
    tolParsel->Buttons(QStringLiteral("Posiz")).setWidth(1200);
    tolParsel->ButtonClick = [this](forms::PulsanteToolbar& b) { ButtonComando(b.Key()); };
    ImagePiccole = Aggiungi<forms::ImageList>(QStringLiteral("ImagePiccole"));

    int tab = 0;
    for (const Casella& c : Caselle) {
        const QString testo = QString::fromUtf8(c.etichetta);
        Aggiungi<forms::Label>(QStringLiteral("lblSel%1").arg(c.indice),
                               {.Left = c.left - 1800 < 0 ? 0 : c.left - 1740, .Top = c.top + 30, .Width = 1680, .Height = 255, .Caption = testo})
            ->setAlignment(1);
        txt.Crea(c.indice, {.Left = c.left, .Top = c.top, .Width = c.larghezza, .Height = 315, .TabIndex = tab++});
    }
    txt.eventi().LostFocus = [this](int i) { Intercetta([&] { txt_LostFocus(i); }); };
    ComHlp.Crea(90, {.Left = 3060, .Top = 1200, .Width = 315, .Height = 315, .Caption = QStringLiteral("..")});
    lab.Crea(90, {.Left = 3420, .Top = 1200, .Width = 2715, .Height = 315});
    ComHlp.Crea(100, {.Left = 8400, .Top = 1200, .Width = 315, .Height = 315, .Caption = QStringLiteral("..")});
    lab.Crea(100, {.Left = 8760, .Top = 1200, .Width = 2655, .Height = 315});
    for (int i : {90, 100}) {
        lab(i).setForeColor(0xFF0000);
        lab(i).setBorderStyle(1);
        lab(i).setAlignment(2);
    }
    Che.Crea(110, {.Left = 1800, .Top = 1560, .Width = 2000, .Height = 315, .Caption = QStringLiteral("Stampate")});
    Che.Crea(120, {.Left = 7740, .Top = 1560, .Width = 2000, .Height = 315, .Caption = QStringLiteral("Contabilizzate")});
    for (int i : {110, 120}) {
        txt.Crea(i, {.Left = 0, .Top = 1560, .Width = 300, .Height = 315});
        txt(i).setVisible(false);
        Che(i).setValue(2);
    }
    Che.eventi().Click = [this](int i) { cheClick(i); };
    Che.eventi().MouseDown = [this](int i, int pulsante, int, double, double) { cheMouseDown(i, pulsante); };
    Che.eventi().KeyUp = [this](int i, int& tasto, int) { cheKeyUp(i, tasto); };

    FraCerca = Aggiungi<forms::Frame>(QStringLiteral("FraCerca"), {.Left = 120, .Top = 1980, .Width = 11200, .Height = 700});
    txtCerca = Aggiungi<forms::TextBox>(QStringLiteral("txtCerca"), {.Left = 60, .Top = 200, .Width = 2000, .Height = 315, .Container = FraCerca});
    ComCerca = Aggiungi<forms::CommandButton>(QStringLiteral("ComCerca"), {.Left = 2120, .Top = 180, .Width = 900, .Height = 360, .Caption = QStringLiteral("Cerca in:"), .Container = FraCerca});
    CobCerca = Aggiungi<forms::ComboBox>(QStringLiteral("CobCerca"), {.Left = 3080, .Top = 200, .Width = 2000, .Height = 315, .Container = FraCerca});
    fraCercaOpt = Aggiungi<forms::Frame>(QStringLiteral("fraCercaOpt"), {.Left = 5200, .Top = 60, .Width = 5900, .Height = 600, .Caption = QStringLiteral("Direzione Ricerca"), .Container = FraCerca});
    Aggiungi<forms::Label>(QStringLiteral("lblDirez"), {.Left = 60, .Top = 240, .Width = 1300, .Height = 255, .Caption = QStringLiteral("Direzione ricerca:"), .Container = fraCercaOpt});
    const char* versi[] = {"Primo", "Successivo", "Precedente", "Ultimo"};
    for (int i = 0; i < 4; ++i)
        optDirez.Crea(i, {.Left = 1400 + i * 1120, .Top = 220, .Width = 1100, .Height = 315, .Caption = QString::fromUtf8(versi[i]), .Container = fraCercaOpt});
    optDirez(0).setValue(true);
    ComCerca->eventi().Click = [this](int) { ButtonComando(QStringLiteral("Cerca")); };
    FraCerca->setVisible(false);

    DatRiga = Aggiungi<forms::DataControl>(QStringLiteral("DatRiga"));
    DatRiga->setVisible(false);
    dbgRiga = Aggiungi<forms::DataGrid>(QStringLiteral("dbgRiga"), {.Left = 120, .Top = 1980, .Width = 11200, .Height = 5000});
    txtRiga = Aggiungi<forms::TextBox>(QStringLiteral("txtRiga"), {.Left = 0, .Top = 0, .Width = 1200, .Height = 285});
    txtRiga->setText(QStringLiteral("99999 / 99999"));
    dbgRiga->RowColChange = [this](const QVariant& r, int c) {
        std::int16_t flag = 0;
        QString p, t;
        if (ogParsel_)
            ogParsel_->CambioRiga(r, c, flag, p, t);
        aggiornaPosizione();
    };
    dbgRiga->Error = [this](int numero, int& risposta) {
        if (ogParsel_)
            ogParsel_->ErroreDati(numero, risposta);
    };
    dbgRiga->ColResize = [this](int, bool&) { mbSaltaScelta = true; };
    dbgRiga->eventi().Click = [this](int) { scegli(false); };
    dbgRiga->eventi().KeyDown = [this](int, int& tasto, int shift) {
        if (tasto == forms::vbKeyReturn && shift == 0) {
            tasto = 0;
            scegli(false);
        }
    };
    dbgRiga->HeadClick = [this](int c) {
        mbSaltaScelta = true;
        QString sql;
        if (ogParsel_ && ogParsel_->OrdinaColonna(c, sql) != 0)
            forms::MsgBox(QStringLiteral("Impossibile ordinare su questo campo"));
    };
    dbgRiga->eventi().DblClick = [this](int) { scegli(true); };
}

void frmFEPassTestLis::Form_Load()
{
    GestioneForm::PreparaForm(*this, {.motori = {.pannelloElenco = true}, .senzaFinestraCaricamento = true, .adattaRisoluzione = true});
    ogParsel_ = new motori::MotoreElenco;
    ogLisPag_ = new motori::FiltriElenco;
    ogParsel_->ImpostaForm(*this);
    ogParsel_->ImpostaToolbar(*tolParsel);
    ogParsel_->ImpostaTestoPosizione(*txtRiga);
    ogParsel_->ImpostaGriglia(*dbgRiga);
    ogParsel_->ImpostaDataControl(*DatRiga);
    ogParsel_->ImpostaDatabase(db::Database(ConnessioneDitta::IdDb()));
    motori::FiltriElenco& p = *ogLisPag_;
    p.ImpostaToolbar(*tolParsel);
    p.ImpostaMotoreElenco(*ogParsel_);
    p.ImpostaForm(*this);
    const QString anno = QString::number(oiAnno);
    p.DefinisciSelezione(QStringLiteral("XmlAnno"), txt(10), QStringLiteral(">="), {}, 3);
    p.DefinisciSelezione(QStringLiteral("XmlAnno"), txt(20), QStringLiteral("<="), {}, 3, {}, QStringLiteral("A"));
    p.ImpostaValoreSelezione(QStringLiteral("XmlAnno"), anno);
    p.ImpostaValoreSelezione(QStringLiteral("XmlAnnoA"), anno);
    p.DefinisciSelezione(QStringLiteral("XmlNumRif"), txt(30), QStringLiteral(">="), {}, 4);
    p.DefinisciSelezione(QStringLiteral("XmlNumRif"), txt(40), QStringLiteral("<="), {}, 4, {}, QStringLiteral("A"));
    p.DefinisciSelezione(QStringLiteral("DataRicSdi"), txt(50), QStringLiteral(">="), {}, 8);
    p.DefinisciSelezione(QStringLiteral("DataRicSdi"), txt(60), QStringLiteral("<="), {}, 8, {}, QStringLiteral("A"));
    p.DefinisciSelezione(QStringLiteral("DGD_Data"), txt(70), QStringLiteral(">="), {}, 8);
    p.DefinisciSelezione(QStringLiteral("DGD_Data"), txt(80), QStringLiteral("<="), {}, 8, {}, QStringLiteral("A"));
    p.DefinisciSelezione(QStringLiteral("Causale"), txt(100), QStringLiteral("="));
    p.DefinisciSelezione(QStringLiteral("Fornitore"), txt(90), QStringLiteral("pers"));
    p.DefinisciSelezione(QStringLiteral("Stampato"), txt(110), QStringLiteral("="));
    p.DefinisciSelezione(QStringLiteral("Contabilizzato"), txt(120), QStringLiteral("="));
    consegnaFormStampa();
    p.ImpostaImmagini(QStringLiteral("p"), ImagePiccole, nullptr);
    p.Avvia();
    GestioneForm::CompletaForm(*this, {.motori = {.pannelloElenco = true}, .adattaRisoluzione = true});
    Form_Resize();
}

void frmFEPassTestLis::Form_Resize()
{
    if (ogParsel_ && ogLisPag_)
        ogParsel_->Ridimensiona(false, 0, ogLisPag_->DatiRidimensiona());
}

void frmFEPassTestLis::Form_Unload(int& Cancel)
{
    Cancel = 0;
    mbInChiusura = true;
    try {
        if (ogLisPag_)
            if (motori::MotoreScheda* s = ogLisPag_->LeggiMotoreScheda())
                s->ImpostaListaAperta(0);
    } catch (...) {
    }
    delete ogLisPag_;
    ogLisPag_ = nullptr;
    if (ogParsel_)
        ogParsel_->deleteLater();
}

QString frmFEPassTestLis::ButtonComando(const QString& psKey, const QString&)
{
    QString esito;
    try {
        if (psKey == QLatin1String("Stampa")) {
            db::RecordsetModel* rs = ogParsel_ ? ogParsel_->LeggiRecordset() : nullptr;
            if (!rs || rs->RecordCount() <= 0)
                return {};
            consegnaFormStampa();
            if (!ogLisPag_ || !ogLisPag_->LeggiStampa().ofrmParselStampa) {
                frmMsgCom::msgCom(QStringLiteral("Impossibile aprire il programma richiesto"), QStringLiteral("&Ok"));
                return {};
            }
        }
        if (ogLisPag_)
            esito = ogLisPag_->EseguiComando(psKey);
        if (ogParsel_) {
            const QString b = ogParsel_->EseguiComando(psKey);
            if (esito.isEmpty())
                esito = b;
        }
        aggiornaPosizione();
    } catch (const std::exception& e) {
        MostraEccezione(e);
    }
    return esito;
}

void frmFEPassTestLis::aggiornaPosizione()
{
    if (!ogParsel_)
        return;
    long corrente = 0, totale = 0;
    ogParsel_->RecCorrSuTot(corrente, totale);
    txtRiga->setText(QStringLiteral("%1 / %2").arg(corrente).arg(totale));
}

// Leaving a criterion box: dates checked, supplier and causale decoded beside their box.
void frmFEPassTestLis::txt_LostFocus(int indice)
{
    if (mbInChiusura)
        return;
    if (indice >= 50 && indice <= 80) {
        vb::Variant testo;
        FunVarie::ControllaData(txt(indice), -2, FunVarie::MARCA_COLORE, std::nullopt, &testo, false);
    } else if (indice == 90) {
        CodiciConto::ControllaConto(txt(90), lab(90), 0, 0, nullptr, 1);
    } else if (indice == 100) {
        const help::OpzioneAiuto nessuna;
        DecodificaCampi::DecodificaCampo(QStringLiteral("Causale"), txt(100), lab(100), nessuna, 0, 0, QString(), nullptr,
                                         QString(), 0, 0);
    }
}

// The dialog and the progress window go when they unload: each print command hands the
// panel the program's current ones.
void frmFEPassTestLis::consegnaFormStampa()
{
    if (!ogLisPag_ || !fabbricaDialogo() || !fabbricaAvanzamento())
        return;
    ogLisPag_->LeggiStampa().ofrmParselStampa = fabbricaDialogo()();
    ogLisPag_->LeggiStampa().ofrmStampaInCorso = fabbricaAvanzamento()();
}

void frmFEPassTestLis::RegistraFormStampa(FabbricaForm dialogo, FabbricaForm avanzamento)
{
    fabbricaDialogo() = std::move(dialogo);
    fabbricaAvanzamento() = std::move(avanzamento);
}

// A single click picks unless the settings say otherwise; a double click always does. The
// click that ends a column-title click or a resize picks nothing.
void frmFEPassTestLis::scegli(bool doppio)
{
    if (mbSaltaScelta) {
        mbSaltaScelta = false;
        return;
    }
    if (!doppio && ImpostazioniAvvio::Programma().gbLisClickNoSel)
        return;
    ButtonComando(QStringLiteral("Seleziona"));
}

// Right button or Delete: no condition on that flag.
void frmFEPassTestLis::cheMouseDown(int indice, int pulsante)
{
    if (pulsante != forms::vbRightButton)
        return;
    Che(indice).setValue(2);
    txt(indice).setText({});
}

void frmFEPassTestLis::cheKeyUp(int indice, int& tasto)
{
    if (tasto != forms::vbKeyDelete)
        return;
    Che(indice).setValue(2);
    txt(indice).setText({});
}

void frmFEPassTestLis::cheClick(int indice)
{
    txt(indice).setText(Che(indice).Value() == 1 ? QStringLiteral("S") : Che(indice).Value() == 0 ? QStringLiteral("N") : QString());
}

void frmFEPassTestLis::impOggBase(motori::MotoreScheda& motore)
{
    if (ogLisPag_)
        ogLisPag_->ImpostaMotoreScheda(&motore);
}

void frmFEPassTestLis::ListaAvanti()
{
    if (ogLisPag_)
        ogLisPag_->RigaSuccessiva();
}

void frmFEPassTestLis::ListaIndietro()
{
    if (ogLisPag_)
        ogLisPag_->RigaPrecedente();
}

QString frmFEPassTestLis::OrdineAccettato(const QString& ordine)
{
    static const QRegularExpression voce(QStringLiteral("^\\s*(?:FatXmlTest\\.)?(\\w+)(?:\\s+(ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (ordine.trimmed().isEmpty())
        return {};
    for (const QString& parte : ordine.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = voce.match(parte);
        if (!m.hasMatch())
            return {};
        const QString nome = m.captured(1);
        bool nota = false;
        for (const Colonna& c : Colonne) {
            const QString e = QString::fromUtf8(c.espressione);
            nota = nota || nome.compare(QString::fromUtf8(c.nome), Qt::CaseInsensitive) == 0
                   || (e.startsWith(QLatin1String("FatXmlTest.")) && nome.compare(e.mid(11), Qt::CaseInsensitive) == 0);
        }
        if (!nota)
            return {};
    }
    return ordine.trimmed();
}

QString frmFEPassTestLis::PrepSql(const QString& psWhere)
{
    QStringList campi;
    for (const Colonna& c : Colonne) {
        const QString e = QString::fromUtf8(c.espressione), n = QString::fromUtf8(c.nome);
        campi << (e == Tabella + QLatin1Char('.') + n ? e : e + QStringLiteral(" as ") + n);
    }
    QString sql = QStringLiteral("Select ") + campi.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Tabella;
    if (!psWhere.isEmpty())
        sql += QStringLiteral(" where ") + psWhere;
    const QString ordine = OrdineAccettato(msListaOrdin);
    sql += QStringLiteral(" Order by ")
           + (ordine.isEmpty() ? QStringLiteral("FatXmlTest.DataRicSdi, FatXmlTest.XmlNumRif") : ordine);
    msSql = sql;
    return sql;
}

bool frmFEPassTestLis::VerSelez()
{
    if (!ogLisPag_ || ogLisPag_->ControllaSelezioni())
        return false;
    constexpr std::pair<int, int> Intervalli[] = {{10, 2}, {30, 3}, {50, 7}, {70, 7}};
    for (const auto& [da, tipo] : Intervalli)
        if (ug().VerificaDaA(txt(da), txt(da + 10), tipo) != 0)
            return false;
    return true;
}

void frmFEPassTestLis::SettaRecordset(QString& psSql, const vb::Variant& pvFaiSql)
{
    msSql = psSql;
    ogParsel_->ApriElenco(psSql, pvFaiSql);
    aggiornaPosizione();
}

void frmFEPassTestLis::PersColonne()
{
    for (int i = 0; i < int(std::size(Colonne)) && i < dbgRiga->ColumnsCount(); ++i) {
        dbgRiga->Columns(i).setCaption(QString::fromUtf8(Colonne[i].didascalia));
        if (Colonne[i].larghezza > 0)
            dbgRiga->Columns(i).setWidth(Colonne[i].larghezza);
    }
}

void frmFEPassTestLis::DatRefresh()
{
    bool b = false;
    if (ogParsel_)
        ogParsel_->FormattaGriglia(b, QStringLiteral("M"), 0, QStringLiteral("dd/mm/yyyy"));
    PersColonne();
}

vb::Variant frmFEPassTestLis::ovField(int col, const QString& proprieta)
{
    try {
        db::RecordsetModel* rs = ogParsel_ ? ogParsel_->LeggiRecordset() : nullptr;
        if (!rs)
            return {};
        const db::Field f = rs->Fields(col);
        const QString p = proprieta.toLower();
        if (p == QLatin1String("type"))
            return f.Type();
        if (p == QLatin1String("sourcetable"))
            return f.SourceTable();
        if (p == QLatin1String("sourcefield"))
            return f.SourceField();
        if (p == QLatin1String("name"))
            return f.Name();
    } catch (...) {
    }
    return {};
}

QString frmFEPassTestLis::ColToSourceField(int col)
{
    db::RecordsetModel* rs = ogParsel_ ? ogParsel_->LeggiRecordset() : nullptr;
    return rs ? rs->Fields(col).Name() : QString();
}

void frmFEPassTestLis::ChiudiFrm() { Unload(); }

void frmFEPassTestLis::MenuFrm() { DispatcherForm::TornaAlMenu(); }

void frmFEPassTestLis::ovfrmBookmark(const vb::Variant& valore)
{
    mvBookmark = valore;
    tolParsel->Buttons(QStringLiteral("VaiA")).setEnabled(!valore.toString().isEmpty());
}

std::int16_t frmFEPassTestLis::oiStaAtt() const { return StampaAttiva; }

void frmFEPassTestLis::oiStaAtt(std::int16_t valore) { StampaAttiva = valore; }

QString frmFEPassTestLis::PersListaVarie(std::int16_t tipo, motori::CampoFiltro& campo, vb::Variant& pvParam)
{
    if (tipo != 1 || campo.NomeCampo() != QLatin1String("Fornitore"))
        return {};
    const QVector<vb::Variant> param = pvParam.toArray();
    QString g, m, c;
    CodiciConto::DividiConto(param.value(1).toString(), g, m, c);
    const QString prefisso = param.value(0).toString();
    return prefisso + Tabella + QStringLiteral(".GruppoFor = ") + ug().FormattaSql(vb::Variant(g), 8) + QStringLiteral(" AND ")
           + Tabella + QStringLiteral(".MastroFor = ") + ug().FormattaSql(vb::Variant(m), 8) + QStringLiteral(" AND ")
           + Tabella + QStringLiteral(".ContoFor = ") + ug().FormattaSql(vb::Variant(c), 8);
}

bool frmFEPassTestLis::PersListaKey(vb::Variant&) { return true; }

void frmFEPassTestLis::CompilaKey() {}

void frmFEPassTestLis::ListaKey() { aggiornaPosizione(); }

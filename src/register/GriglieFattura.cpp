#include "register/GriglieFattura.h"

#include "common/ConnessioneDitta.h"
#include "common/FormatiGriglia.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/NuovaConnessione.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "register/frmFEPassTest.h"
#include "shell/ImpostazioniAvvio.h"

#include <exception>
#include <utility>

using namespace forms;

namespace {

constexpr int PausaRiletturaGriglie = 2000;  // ms between the card's own tries at a grid it could not read

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// One column of a grid layout: caption ("" = as the formatter left it), width (0 = as left),
// shown, number format ("" = none).
struct ImpostaColonna {
    const char* campo;
    const char* didascalia;
    int larghezza;
    bool visibile;
    int maschera;  // 0 none, 1 amount, 2 quantity
};

constexpr ImpostaColonna ColonneDett[] = {
    {"XmlAnno", "", 500, false, 0},        {"XmlNumRif", "N.Rif", 600, false, 0},
    {"XmlRigDet", "", 0, false, 0},        {"NumeroLinea", "Linea", 400, true, 0},
    {"CA_CodiceValore", "Articolo", 1500, true, 0}, {"Descrizione", "Descrizione articolo", 2500, true, 0},
    {"Quantita", "", 900, true, 2},        {"PrezzoUnitario", "PrzUnit", 1200, true, 1},
    {"PrezzoTotale", "PrzTotale", 1200, true, 1}, {"AliquotaIVA", "", 600, true, 0},
    {"Iva", "", 600, true, 0},             {"Natura", "", 600, true, 0},
    {"ControP", "", 1000, true, 0},        {"TipoRiga", "TR", 500, true, 0},
};

constexpr ImpostaColonna ColonnePag[] = {
    {"XmlAnno", "", 500, false, 0},      {"XmlNumRif", "N.Rif", 600, false, 0},
    {"XmlRigDet", "", 0, false, 0},      {"NumCond", "", 0, false, 0},
    {"CondizioniPagamento", "", 800, true, 0}, {"ModalitaPagamento", "", 800, true, 0},
    {"DataScadenzaPagamento", "", 1000, true, 0}, {"ImportoPagamento", "", 1200, true, 1},
    {"Banca", "", 0, true, 0},           {"IstitutoFinanziario", "", 1800, true, 0},
    {"IBAN", "", 1600, true, 0},         {"ABI", "", 800, true, 0},
    {"CAB", "", 800, true, 0},           {"PagTipo", "Tipo.Pag.", 500, true, 0},
};

template <std::size_t N>
void formattaColonne(DataGrid& griglia, double fattore, const ImpostaColonna (&colonne)[N], const QString& importo,
                     const QString& quantita)
{
    for (const ImpostaColonna& c : colonne) {
        try {
            ColonnaGriglia& colonna = griglia.Columns(QString::fromLatin1(c.campo));
            if (c.larghezza > 0)
                colonna.setWidth(c.larghezza * fattore);
            colonna.setVisible(c.visibile);
            if (*c.didascalia)
                colonna.setCaption(QString::fromLatin1(c.didascalia));
            if (c.maschera == 1)
                colonna.setNumberFormat(importo);
            else if (c.maschera == 2)
                colonna.setNumberFormat(quantita);
        } catch (const vb::ErroreVb&) {
            // 9: a column the grid lacks is skipped.
        }
    }
}

} // namespace

GriglieFattura::GriglieFattura(frmFEPassTest& scheda) : scheda_(scheda)
{
    rileggiAllaNuovaConnessione();
    aperte().append(this);
}

GriglieFattura::~GriglieFattura()
{
    aperte().removeOne(this);
    // The grids let go of the rows before their handles close.
    if (!dett_.handle.isEmpty())
        scheda_.DatDett->setRecordset(nullptr);
    if (!pag_.handle.isEmpty())
        scheda_.DatPag->setRecordset(nullptr);
}

void GriglieFattura::chiudi(DataControl& dati, Righe& righe)
{
    if (righe.handle.isEmpty())
        return;
    dati.setRecordset(nullptr);
    const QString h = std::exchange(righe.handle, QString());
    righe.gestore.ChiudiRecordset(h);
}

void GriglieFattura::apri(DataControl& dati, Righe& righe, const QString& sql)
{
    chiudi(dati, righe);
    try {
        righe.handle = righe.gestore.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                                   sql, false, db::AccessoDati::Snapshot);
    } catch (const vb::ErroreVb& e) {
        if (ancoraDaServer(e))
            riprova();
        throw;
    }
    dati.setRecordset(righe.gestore.RecordsetDao(righe.handle));
}

void GriglieFattura::mostra(DataControl& dati, DataGrid& griglia, Righe& righe, const QString& select,
                            const QString& tabella, const QString& ordine, void (GriglieFattura::*formatta)())
{
    righe.daRileggere = true;  // until the rows are shown
    apri(dati, righe,
         select + QStringLiteral(" FROM ") + tabella + QStringLiteral(" WHERE ") + tabella + QStringLiteral(".XmlAnno = ")
             + ug().FormattaSql(scheda_.txt(20), 2) + QStringLiteral(" And ") + tabella + QStringLiteral(".XmlNumRif = ")
             + ug().FormattaSql(scheda_.txt(10), 3) + QStringLiteral(" ORDER BY ") + ordine);
    ug().FormattaGriglia(scheda_, griglia, righe.gestore.RecordsetDao(righe.handle), righe.handle, QStringLiteral("M"),
                         QStringLiteral("999/99/9999"), QStringLiteral("dd/mm/yyyy"));
    (this->*formatta)();
    righe.daRileggere = false;
}

void GriglieFattura::MostraDett()
{
    mostra(*scheda_.DatDett, *scheda_.dbgDett, dett_,
           QStringLiteral("Select FatXmlDett.XmlAnno, FatXmlDett.XmlNumRif, FatXmlDett.XmlRigDet, FatXmlDett.NumeroLinea, "
                          "FatXmlDett.CA_CodiceValore, FatXmlDett.Descrizione, FatXmlDett.Quantita, "
                          "FatXmlDett.PrezzoUnitario, FatXmlDett.PrezzoTotale, FatXmlDett.AliquotaIVA, FatXmlDett.Iva, "
                          "FatXmlDett.Natura, COALESCE(FatXmlDett.GruppoCPartita,'') || '-' || "
                          "COALESCE(FatXmlDett.MastroCPartita,'') || '-' || COALESCE(FatXmlDett.ContoCPartita,'') AS ControP, "
                          "FatXmlDett.TipoRiga"),
           QStringLiteral("FatXmlDett"), QStringLiteral("FatXmlDett.XmlAnno,FatXmlDett.XmlNumRif,FatXmlDett.XmlRigDet"),
           &GriglieFattura::FormatColDett);
}

void GriglieFattura::MostraPag()
{
    mostra(*scheda_.DatPag, *scheda_.dbgPagam, pag_,
           QStringLiteral("Select FatXmlPag.XmlAnno, FatXmlPag.XmlNumRif, FatXmlPag.XmlRigDet, FatXmlPag.NumCond, "
                          "FatXmlPag.CondizioniPagamento, FatXmlPag.ModalitaPagamento, FatXmlPag.DataScadenzaPagamento, "
                          "FatXmlPag.ImportoPagamento, FatXmlPag.Banca, FatXmlPag.IstitutoFinanziario, FatXmlPag.IBAN, "
                          "FatXmlPag.ABI, FatXmlPag.CAB, FatXmlPag.PagTipo"),
           QStringLiteral("FatXmlPag"),
           QStringLiteral("FatXmlPag.XmlAnno,FatXmlPag.XmlNumRif,FatXmlPag.XmlRigDet, FatXmlPag.NumCond"),
           &GriglieFattura::FormatColPag);
}

void GriglieFattura::Svuota()
{
    dett_.daRileggere = false;
    pag_.daRileggere = false;
    // Errors from here are ignored: the grids only lose their rows.
    const QString vuoto = QStringLiteral(" where XmlAnno = -1234");
    try {
        apri(*scheda_.DatDett, dett_, QStringLiteral("Select XmlAnno from FatXmlDett") + vuoto);
    } catch (const std::exception&) {
        // Any error number: an empty grid that cannot be reopened stays as it was.
    }
    try {
        apri(*scheda_.DatPag, pag_, QStringLiteral("Select XmlAnno from FatXmlPag") + vuoto);
    } catch (const std::exception&) {
        // As above.
    }
}

QList<GriglieFattura*>& GriglieFattura::aperte()
{
    static QList<GriglieFattura*> griglie;
    return griglie;
}

void GriglieFattura::rileggiAllaNuovaConnessione()
{
    static bool inAscolto = false;
    if (std::exchange(inAscolto, true))
        return;
    db::AllaNuovaConnessione([](const QString& idDb) {
        if (idDb != ConnessioneDitta::IdDb())
            return;
        for (GriglieFattura* g : aperte())
            if (g->daRileggere())
                forms::Posticipa(g->scheda_, [g] { g->rileggi(); });
    });
}

void GriglieFattura::rileggi()
{
    // An editor open now reloads the grid itself when it returns.
    if (scheda_.InChiusura() || scheda_.oiInDett > 0)
        return;
    if (dett_.daRileggere)
        MostraDett();
    if (pag_.daRileggere)
        MostraPag();
}

// A read that waits for the server: 3151, the server away (or lost), and 3260, the layer busy with
// a wait for it.
bool GriglieFattura::ancoraDaServer(const vb::ErroreVb& e)
{
    return e.numero() == db::errore::ConnessioneOdbc || e.numero() == db::errore::Bloccato;
}

// Nothing else may ever run a statement once the server is back: the card tries again by itself
// every few seconds, quietly (the failure was told once, where the read failed), while a grid is
// still to be read; the layer paces the attempts at a new session. An editor open meanwhile reads
// its grid as it returns, so the card only waits for it.
void GriglieFattura::riprova()
{
    if (std::exchange(riprovaInCoda_, true))
        return;
    forms::Posticipa(
        scheda_,
        [this] {
            riprovaInCoda_ = false;
            if (scheda_.InChiusura() || !daRileggere())
                return;
            if (scheda_.oiInDett > 0) {
                riprova();
                return;
            }
            try {
                rileggi();
            } catch (const vb::ErroreVb& e) {
                if (!ancoraDaServer(e))
                    throw;
                // 3151, 3260: still waiting for the server; apri queued the next try.
            }
        },
        PausaRiletturaGriglie);
}

// The engine's screen factor for the grid widths; one that cannot be read or is not above 0
// counts as 1 (a factor 0 would give every column width 0).
double GriglieFattura::fattoreVideo() const
{
    double fattore = 1;
    try {
        if (motori::MotoreScheda* motore = scheda_.ogTirsel())
            fattore = motore->ovLeggiPar(QStringLiteral("RisVid")).toDouble();
    } catch (const vb::ErroreVb&) {
        // 13: a factor that does not read counts as 1.
    }
    return fattore > 0 ? fattore : 1;
}

void GriglieFattura::FormatColDett()
{
    const auto& imp = ImpostazioniAvvio::Programma();
    formattaColonne(*scheda_.dbgDett, fattoreVideo(), ColonneDett, FormatiGriglia::Numero(imp.giNumDec),
                    FormatiGriglia::Numero(imp.giNumDecQta));
}

void GriglieFattura::FormatColPag()
{
    formattaColonne(*scheda_.dbgPagam, fattoreVideo(), ColonnePag,
                    FormatiGriglia::Numero(ImpostazioniAvvio::Programma().giNumDec), QString());
}

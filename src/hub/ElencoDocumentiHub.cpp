/*
 * Holds the documents of a Hub answer and gives their cell texts, sort keys, selection and total.
 * Carica parses the XML, keeps one node per document and fills arrays parallel to those nodes. An
 * index d points into them, while p is a position in the list as shown; Documento turns p into d
 * through the sorted entries, else the filtered rows, else unchanged. ImpostaOrdin builds the
 * sorted entries from the column keys. Selection is stored by document, so it survives a change of
 * order. The issued or received type decides the XML paths and the columns.
 */
#include "hub/ElencoDocumentiHub.h"

#include "common/TestoXml.h"
#include "hub/DescrizioniStati.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/xml/XmlNodeList.h"

#include <algorithm>

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool uguali(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool vuoto(const QString& testo)
{
    return ug().EVuoto(testo, 8);
}

QString padded(const QString& testo)
{
    return ug().Riempi(testo, 40, QStringLiteral(" "), QStringLiteral("D"));
}

} // namespace

// Stands between the sort key and the document index in an entry of LisOrdin. Documento looks for
// its first occurrence, so a key must not contain it.
const QString ElencoDocumentiHub::SeparatoreOrdin = QStringLiteral("&£^§ç°");

const std::array<ElencoDocumentiHub::Colonna, ElencoDocumentiHub::NumeroColonne>& ElencoDocumentiHub::Colonne(Tipo tipo)
{
    // A column's place in these tables is the c on which TestoCella and TestoChiave switch, so
    // adding or moving a column means changing both functions for that type.
    static const std::array<Colonna, NumeroColonne> emessi{{
        {QStringLiteral("Cliente"), 5535, false},
        {QStringLiteral("Numero Fatt."), 1395, true},
        {QStringLiteral("Data Fatt."), 1095, false},
        {QStringLiteral("Totale"), 1395, true},
        {QStringLiteral("TipoDoc"), 675, false},
        {QStringLiteral("stato"), 2115, false},
        {QStringLiteral("Data Creazione"), 2115, false},
        {QStringLiteral("Data Ult.Var."), 2115, false},
        {QStringLiteral("All."), 555, false},
        {QStringLiteral("C.S."), 555, false},
        {QStringLiteral("Id Documento"), 2295, false},
        {QStringLiteral("dataOraPresaInCaricoSdi"), 1935, false},
        {QStringLiteral("dataOraRecapitoCliente"), 1935, false},
        {QStringLiteral("IdentificativoSdi"), 2295, false},
    }};
    static const std::array<Colonna, NumeroColonne> ricevuti{{
        {QStringLiteral("Fornitore"), 5535, false},
        {QStringLiteral("Numero Fatt."), 1395, true},
        {QStringLiteral("Data Fatt."), 1095, false},
        {QStringLiteral("Totale"), 1395, true},
        {QStringLiteral("TipoDoc"), 675, false},
        {QStringLiteral("Data Ric."), 1695, false},  // a date and its time: 1095 cut the time
        {QStringLiteral("stato"), 2115, false},
        {QStringLiteral("Mon."), 555, false},
        {QStringLiteral("All."), 555, false},
        {QStringLiteral("Trasf."), 1695, false},
        {QStringLiteral("C.S."), 555, false},
        {QStringLiteral("Ufficio Destinatario"), 2115, false},
        {QStringLiteral("Id Documento"), 2115, false},
        {QStringLiteral("Identificativo_SDI"), 1575, false},
    }};
    return tipo == Tipo::Emessi ? emessi : ricevuti;
}

QString ElencoDocumentiHub::RovData(const QString& data)
{
    // Rearranges an ISO text by position: "2024-03-05T10:20:30" gives "05/03/2024 10:20:30", and
    // for a bare date the trim removes the blank left at the end. A text of seven characters or
    // fewer, such as "2024-03", comes back as it is.
    if (data.size() <= 7)
        return data;
    return (data.mid(8, 2) + QLatin1Char('/') + data.mid(5, 2) + QLatin1Char('/') + data.mid(0, 4) + QLatin1Char(' ')
            + data.mid(11))
        .trimmed();
}

std::optional<vb::Date> ElencoDocumentiHub::OraItaliana(const QString& dataOra)
{
    bool conOra = false;
    const auto letta = vb::Date::parseIsoOraItaliana(dataOra, &conOra);
    // A date without a time is refused even though it can be read, so the caller can tell that
    // there is no hour to sort by.
    return conOra ? letta : std::nullopt;
}

std::optional<QString> ElencoDocumentiHub::DataRicezioneSdi(const QString& dataOra)
{
    bool conOra = false;
    const auto letta = vb::Date::parseIsoOraItaliana(dataOra, &conOra);
    if (!letta)
        return std::nullopt;
    // The time is printed only if the text had one; otherwise a bare date would seem to have
    // arrived at midnight.
    return vb::Format(vb::Variant(*letta), conOra ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy"));
}

QString ElencoDocumentiHub::DataRicezione(const QString& dataOra)
{
    // A text that cannot be read as a date is shown trimmed instead of being lost.
    return DataRicezioneSdi(dataOra).value_or(dataOra.trimmed());
}

QString ElencoDocumentiHub::ChiaveNumero(const QString& numero)
{
    // A backslash is taken before a slash, wherever each stands. If the part before it is a whole
    // number the parts change places, so "12/2024" gives "2024\12" and numbers group by what
    // follows the separator; "A/12" keeps its order and gives "A\12". An empty first part is not a
    // number, so it does not swap.
    int separatore = numero.indexOf(QLatin1Char('\\'));
    if (separatore < 0)
        separatore = numero.indexOf(QLatin1Char('/'));
    if (separatore < 0)
        return padded(numero);
    const QString prima = numero.left(separatore);
    const QString dopo = numero.mid(separatore + 1);
    bool numerico = false;
    prima.trimmed().toLongLong(&numerico);
    if (numerico)
        return padded(dopo + QLatin1Char('\\') + prima);
    return padded(prima + QLatin1Char('\\') + dopo);
}

QString ElencoDocumentiHub::Importo(const QString& testoHub)
{
    const vb::Currency importo = ug().ValoreValuta(TestoXml::SistemaSeparatori(testoHub), true);
    return vb::Format(vb::Variant(importo), QStringLiteral("#,##0.00"));
}

ElencoDocumentiHub::Esito ElencoDocumentiHub::Carica(const QString& testoRisposta, const Filtro& filtro)
{
    filtro_ = filtro;
    documenti_.clear();
    mlDocRiga.clear();
    // The old order cannot outlive a load, because the entries of LisOrdin carry indexes into the
    // previous documents.
    mbOrdAttivo = false;
    LisOrdin.clear();
    if (!mgXmlLista.loadXML(TestoXml::TogliDichiarazioneXml(testoRisposta)))
        throw vb::ErroreVb(5, QStringLiteral("Risposta dell'Hub non valida: ") + mgXmlLista.parseError().reason,
                           QStringLiteral("ElencoDocumentiHub"));
    const xml::XmlNode radice = mgXmlLista.documentElement();
    if (!radice.isNull())
        for (const xml::XmlNode& figlio : radice.childNodes())
            if (!figlio.nodeName().startsWith(QLatin1Char('#')))
                documenti_.append(figlio);
    const long n = long(documenti_.size());
    // One slot more than the documents, as the arrays the queries size to mlNumDoc.
    msIdHub = QStringList(n + 1);
    msIdentSdi = QStringList(n + 1);
    msDataRic = QStringList(n + 1);
    // This array and msDataModif get no values in the loop below; TestoCella shows whatever they
    // hold when the cell is asked for.
    msDataCreaz = QStringList(n + 1);
    msDataModif = QStringList(n + 1);
    mtDataRicSdi = QVector<vb::Date>(n + 1, vb::Date::NessunaData());
    selezionati_ = QVector<bool>(n, false);
    // Without a filter the count is known at once; with one it starts from zero and grows with
    // each document that passes.
    mlNumDoc = filtro_.attivo() ? 0 : n;
    Esito esito;
    const QString percorsoTotale = tipo_ == Tipo::Ricevuti ? QStringLiteral("fatture/totale") : QStringLiteral("totale");
    for (long d = 0; d < n; ++d) {
        const bool passa = passaFiltro(d);
        // The row map is needed only under a filter: if documents 0, 2 and 5 pass, mlDocRiga
        // becomes {0, 2, 5} and mlNumDoc 3, so position 1 is document 2.
        if (filtro_.attivo() && passa) {
            ++mlNumDoc;
            mlDocRiga.append(d);
        }
        // Only documents that pass the filter enter the total, which thus agrees with the rows
        // counted in mlNumDoc.
        if (passa)
            esito.totale = esito.totale + ug().ValoreValuta(TestoXml::SistemaSeparatori(valore(d, percorsoTotale)), true);
        bool trovato = false;
        // Filled for rejected documents as well, since these arrays are indexed by document and
        // not by position.
        msIdHub[d] = TestoXml::LeggiAttributoXml(documenti_[d], QStringLiteral("id"), QString(), QString(), trovato).toString();
        msIdentSdi[d] = valore(d, QStringLiteral("identificativoSdi"));
        if (tipo_ == Tipo::Ricevuti) {
            msDataRic[d] = DataRicezione(valore(d, QStringLiteral("dataRicezione")));
        } else {
            // The day of the Italian time; a text that names no day (shown as sent) gives none.
            if (const auto data = vb::Date::parseIsoOraItaliana(valore(d, QStringLiteral("ricevutaConsegna/dataOraRicezione"))))
                mtDataRicSdi[d] = data->soloData();
        }
    }
    // Keeps at least one entry, also when no filter is set or nothing passed. That entry is no
    // sign of a row: the number of rows is mlNumDoc, not the size of this map.
    if (mlDocRiga.isEmpty())
        mlDocRiga.append(0);
    esito.numero = mlNumDoc;
    return esito;
}

QString ElencoDocumentiHub::valore(long documento, const QString& percorso) const
{
    // The check matters for an empty list too: Documento can answer 0 when there is no document 0.
    if (documento < 0 || documento >= documenti_.size())
        return QString();
    bool trovato = false;
    return TestoXml::LeggiValoreNodoXml(documenti_[documento], percorso, QString(), QString(), trovato).toString();
}

bool ElencoDocumentiHub::passaFiltro(long d) const
{
    if (!filtro_.attivo())
        return true;
    const QString parte = tipo_ == Tipo::Emessi ? QStringLiteral("cessionario/") : QStringLiteral("cedente/");
    // One match is enough: the VAT number for both types, or the tax code for issued documents
    // only. An empty filter field is skipped, as it would otherwise match the documents whose own
    // value is empty.
    if (!vuoto(filtro_.partitaIva) && uguali(filtro_.partitaIva, valore(d, parte + QStringLiteral("partitaIva/idCodice"))))
        return true;
    return tipo_ == Tipo::Emessi && !vuoto(filtro_.codiceFiscale)
           && uguali(filtro_.codiceFiscale, valore(d, parte + QStringLiteral("codiceFiscale")));
}

long ElencoDocumentiHub::Documento(long p) const
{
    // Tested before the filter because ImpostaOrdin has already left out the rejected documents.
    // An entry made of a key, the separator and "7" stands for document 7. A position outside the
    // list gives 0, here and in the filtered branch, so 0 alone does not prove that the position
    // exists.
    if (mbOrdAttivo) {
        const QString voce = LisOrdin.value(p);
        const int at = voce.indexOf(SeparatoreOrdin, 0, Qt::CaseInsensitive);
        return at < 0 ? 0 : ug().ValoreLungo(voce.mid(at + SeparatoreOrdin.size()), true);
    }
    if (filtro_.attivo())
        return mlDocRiga.value(p);
    return p;
}

// ---- selection

QString ElencoDocumentiHub::msSelez(long p) const
{
    const long d = Documento(p);
    return d >= 0 && d < selezionati_.size() && selezionati_[d] ? QStringLiteral("S") : QStringLiteral("N");
}

void ElencoDocumentiHub::ImpostaSelez(long p, bool selezionato)
{
    const long d = Documento(p);
    if (d >= 0 && d < selezionati_.size())
        selezionati_[d] = selezionato;
}

void ElencoDocumentiHub::SelezionaTutto(bool selezionato)
{
    // Goes through the positions shown, so documents that the filter rejects keep the mark they
    // had.
    for (long p = 0; p < mlNumDoc; ++p)
        ImpostaSelez(p, selezionato);
}

long ElencoDocumentiHub::ContaSelezionati() const
{
    return long(PosizioniSelezionate().size());
}

QVector<long> ElencoDocumentiHub::PosizioniSelezionate() const
{
    QVector<long> posizioni;
    // The result follows the order shown and holds positions, not documents. It loses its meaning
    // once the order or filter changes; Documento must translate it before that.
    for (long p = 0; p < mlNumDoc; ++p)
        if (msSelez(p) == QLatin1String("S"))
            posizioni.append(p);
    return posizioni;
}

// ---- texts

QString ElencoDocumentiHub::chiaveParte(long d) const
{
    const QString parte = tipo_ == Tipo::Emessi ? QStringLiteral("cessionario/") : QStringLiteral("cedente/");
    bool trovato = false;
    // The presence of the node decides, not its content: only a missing idCodice leads to "CF: "
    // and the tax code. The index is used here without a range check, so callers must test d
    // first, as TestoCella and TestoChiave do.
    TestoXml::TrovaNodoXml(documenti_[d], parte + QStringLiteral("partitaIva/idCodice"), 0, 1, 0, trovato);
    const QString chiave = trovato ? valore(d, parte + QStringLiteral("partitaIva/idCodice"))
                                   : QStringLiteral("CF: ") + valore(d, parte + QStringLiteral("codiceFiscale"));
    return valore(d, parte + QStringLiteral("denominazione")) + QStringLiteral(" - ") + chiave;
}

QString ElencoDocumentiHub::TestoCella(long d, int c) const
{
    if (d < 0 || d >= documenti_.size())
        return QString();
    // Blanks become underscores in the shown number only ("12 A" gives "12_A"); the sort key is
    // made from the number as the Hub sent it.
    const auto numero = [](const QString& n) { return QString(n).replace(QLatin1Char(' '), QLatin1Char('_')); };
    if (tipo_ == Tipo::Emessi) {
        switch (c) {
        case 0: return chiaveParte(d);
        case 1: return numero(valore(d, QStringLiteral("numero")));
        case 2: return TestoXml::DataDaHub(valore(d, QStringLiteral("data")));
        case 3: return Importo(valore(d, QStringLiteral("totale")));
        case 4: return valore(d, QStringLiteral("tipo"));
        case 5: return DescrizioniStati::DescrStatoFE(valore(d, QStringLiteral("stato")), true);
        case 6: return msDataCreaz.value(d);
        case 7: return msDataModif.value(d);
        case 8: return valore(d, QStringLiteral("attachment"));
        case 9: return valore(d, QStringLiteral("storicizzato"));
        case 10: return msIdHub.value(d);
        case 11: return valore(d, QStringLiteral("ricevutaConsegna/dataOraRicezione"));
        case 12: return valore(d, QStringLiteral("ricevutaConsegna/dataOraConsegna"));
        case 13: return valore(d, QStringLiteral("identificativoSdi"));
        default: return QString();
        }
    }
    switch (c) {
    case 0: return chiaveParte(d);
    case 1: return numero(valore(d, QStringLiteral("fatture/numero")));
    case 2: return RovData(valore(d, QStringLiteral("fatture/data")));
    case 3: return Importo(valore(d, QStringLiteral("fatture/totale")));
    case 4: return valore(d, QStringLiteral("tipo"));
    case 5: return msDataRic.value(d);
    case 6: return DescrizioniStati::DescrStatoFE(valore(d, QStringLiteral("fatture/stato")), true);
    case 7: return valore(d, QStringLiteral("fatture/divisa"));
    case 8: return valore(d, QStringLiteral("fatture/attachment"));
    // The callback is tested before it is called, so the cell stays empty when none is set or the
    // column is switched off.
    case 9: return mostraTrasf && statoTrasf ? statoTrasf(msIdHub.value(d)) : QString();
    case 10: return valore(d, QStringLiteral("storicizzato"));
    case 11: return valore(d, QStringLiteral("fatture/destinatario"));
    case 12: return msIdHub.value(d);
    case 13: return msIdentSdi.value(d);
    default: return QString();
    }
}

QString ElencoDocumentiHub::TestoChiave(long d, int c) const
{
    if (d < 0 || d >= documenti_.size() || c < 0 || c >= NumeroColonne)
        return QString();
    const bool emessi = tipo_ == Tipo::Emessi;
    switch (c) {
    case 0: return chiaveParte(d);
    case 1: return ChiaveNumero(valore(d, emessi ? QStringLiteral("numero") : QStringLiteral("fatture/numero")));
    // The date is keyed as sent, not as shown: "2024-02-01" sorts after "2023-12-31" as text,
    // whereas "01/02/2024" would come before "31/12/2023".
    case 2: return valore(d, emessi ? QStringLiteral("data") : QStringLiteral("fatture/data"));
    case 3: return padded(valore(d, emessi ? QStringLiteral("totale") : QStringLiteral("fatture/totale")));
    default: break;
    }
    if (emessi) {
        switch (c) {
        case 4: return valore(d, QStringLiteral("tipo"));
        case 5: return DescrizioniStati::DescrStatoFE(valore(d, QStringLiteral("stato")), true);
        default: return TestoCella(d, c);  // the other columns key on what they show
        }
    }
    switch (c) {
    case 4: return valore(d, QStringLiteral("tipo"));
    case 5: {
        // In the order of the times shown, whatever zone each was sent in.
        const QString dataOra = valore(d, QStringLiteral("dataRicezione"));
        const auto ora = OraItaliana(dataOra);
        // A reception text without a readable time is keyed exactly as sent.
        return ora ? ora->toIso() : dataOra;
    }
    case 6: return DescrizioniStati::DescrStatoFE(valore(d, QStringLiteral("fatture/stato")), true);
    // The same key for every document, so this column does not order the list and statoTrasf is
    // not called during a sort; other chosen columns still count.
    case 9: return QStringLiteral("xxx");
    default: return TestoCella(d, c);
    }
}

// ---- sort

void ElencoDocumentiHub::ImpostaOrdin()
{
    struct Voce {
        QString testo;
        qsizetype ordine;
    };
    QVector<Voce> voci;
    voci.reserve(documenti_.size());
    for (long d = 0; d < documenti_.size(); ++d) {
        // Rejected documents get no entry, so the sorted list has the same rows as the filtered
        // one and positions up to mlNumDoc stay valid in both.
        if (!passaFiltro(d))
            continue;
        QString chiave;
        // The keys are joined in the order of miColOrdin, so the first column weighs most and
        // later ones settle its ties.
        for (int c : miColOrdin)
            chiave += TestoChiave(d, c);
        // The index is part of the compared text: with equal keys, document 10 comes before
        // document 2.
        voci.append({chiave + SeparatoreOrdin + QString::number(d), voci.size()});
    }
    // The sorted list box: whole entry text, letter case ignored; equal entries keep their order.
    std::stable_sort(voci.begin(), voci.end(),
                     [](const Voce& a, const Voce& b) { return a.testo.compare(b.testo, Qt::CaseInsensitive) < 0; });
    LisOrdin.clear();
    LisOrdin.reserve(voci.size());
    for (const Voce& v : voci)
        LisOrdin.append(v.testo);
}

void ElencoDocumentiHub::ApplicaOrdineSalvato()
{
    // With no saved order the list returns to the order of the Hub's answer. LisOrdin may keep its
    // entries, since Documento ignores them while the flag is false.
    if (!mbOrdSalvato) {
        mbOrdAttivo = false;
        return;
    }
    miColOrdin.clear();
    for (const QString& c : msColOrdinSalvate)
        miColOrdin.append(ug().ValoreIntero(c, true));
    // The entries are built before the flag is set, because Documento reads LisOrdin as soon as it
    // is true. Carica clears the flag, so a saved order has to be applied again after each load.
    ImpostaOrdin();
    mbOrdAttivo = true;
}

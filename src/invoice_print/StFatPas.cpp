/*
 * Prints a selection of electronic invoices to the preview, the printer or PDF files, and marks as
 * printed those whose output succeeded. AvviaStampa drives the run: it opens the selection built
 * by PrepSql, reads the detail and payment rows of the current invoice and lets StampaDoc lay out
 * its pages. Invoices printed whole wait in a DocumentiDelLavoro until their job closes, then
 * ConcludiUscita marks and counts them. The engine, the recordset handles, the error text and the
 * PDF names used are members shared by these steps and reset when a run starts. Errors are queued
 * on the way and shown together at the end.
 */
#include "invoice_print/StFatPas.h"

#include "common/ChiaveDocCartelle.h"
#include "common/ConnessioneDitta.h"
#include "common/SorgenteErrore.h"
#include "common/StampaAttiva.h"
#include "common/TestoXml.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AnalisiSql.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "printing/FrmVStampa.h"
#include "printing/GuardiaStampaAttiva.h"
#include "printing/UtilStampe.h"
#include "printing/frmStampaInCorso.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr int LungMaxNomePdf = 200;
constexpr int MaxErroriMostrati = 50;

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// Null and Empty both become an empty string, so callers need no test of their own.
QString testo(const vb::Variant& v) { return v.IsNull() || v.IsEmpty() ? QString() : v.toString(); }

// Anything but a single "S" in either case, an empty setting included, counts as no.
bool si(const QString& valore) { return valore.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0; }

// A value that goes into a file name: nothing in it can name a folder, a drive or a device.
QString perNomeFile(QString valore)
{
    // Replacement is one character for one, so the length stays the same: the invoice number
    // "12/A" becomes "12_A".
    for (QChar& c : valore)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?<>|\"").contains(c))
            c = QLatin1Char('_');
    return valore;
}

QString formato(const vb::Date& d, const char* maschera) { return vb::Format(vb::Variant(d), QString::fromLatin1(maschera)); }

QString testoMenu(const QString& chiave)
{
    try {
        // A missing menu client or a failed read gives an empty text: these values only fill
        // placeholders of a PDF name, which is no reason to stop a print.
        return ggMenuClient ? testo(ggMenuClient->LeggiValoreParametro(chiave)) : QString();
    } catch (const vb::ErroreVb&) {
        return {};
    }
}

} // namespace

StFatPas::StFatPas() = default;
StFatPas::~StFatPas()
{
    // The engine keeps a plain pointer to this object, so it is cut before the members go and the
    // engine cannot call back into an object being destroyed.
    if (ogStampa)
        ogStampa->Chiamante = nullptr;
}

// The flag is the shared StampaAttiva, not a member, so every StFatPas object sees and changes the
// same value.
std::int16_t StFatPas::oiStaAtt() const { return StampaAttiva; }
void StFatPas::oiStaAtt(std::int16_t piNewValue) { StampaAttiva = piNewValue; }

void StFatPas::AccodaErroreStampa(long numero, const QString& testo)
{
    // RoutineCorrente must already name the step in progress, since it ends up in the text. The
    // closing CrLf is what ErroriDaMostrare splits on.
    TestoErrori += QStringLiteral("Errore n°") + ug().NumeroInTesto(vb::Variant(std::int32_t(numero))) + QStringLiteral(" : ") + testo +
                   QStringLiteral(" in ") + RoutineCorrente + QStringLiteral(" di StFatPas") + CrLf;
    ++NumErrori;
}

QString StFatPas::ErroriDaMostrare(const QString& testo, std::int32_t numero)
{
    // Up to 50 errors the text is shown as it is. With 53, the first 50 lines remain and the last
    // line reads "... e altri 3 errori".
    if (numero <= MaxErroriMostrati)
        return testo;
    QStringList righe = testo.split(CrLf, Qt::SkipEmptyParts);
    righe = righe.mid(0, MaxErroriMostrati);
    return righe.join(CrLf) + CrLf + QStringLiteral("... e altri ") + QString::number(numero - MaxErroriMostrati) +
           QStringLiteral(" errori");
}

void StFatPas::Messaggio(const QString& testo)
{
    frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600, std::nullopt, 1);
}

// ---------------------------------------------------------------- selection

void StFatPas::PrepSql(QString& sql)
{
    auto& u = ug();
    sql = QStringLiteral("SELECT FatXmlTest.* FROM FatXmlTest");
    // The three sources exclude one another, in this order: one invoice by its key, the list saved
    // in DocDaElab for this user and program, and the filters. When an earlier one applies, the
    // filters are not looked at.
    if (obSelLocale) {
        sql += QStringLiteral(" Where XmlAnno = ") + u.FormattaSql(oiXMLAnno, 2) + QStringLiteral(" And XmlNumRif = ") +
               u.FormattaSql(olXMLNumRif, 3);
    } else if (obSelDaFile) {
        // A plain inner join: every database reads it the same way.
        sql = QStringLiteral("SELECT FatXmlTest.* FROM DocDaElab INNER JOIN FatXmlTest ON DocDaElab.Anno = FatXmlTest.XmlAnno"
                             " AND DocDaElab.NumReg = FatXmlTest.XmlNumRif Where DocDaElab.Utente = ") +
              u.FormattaSql(ggMenuClient ? ggMenuClient->CodiceUtente() : QString(), 8) +
              QStringLiteral(" And DocDaElab.Programma = ") + u.FormattaSql(osProgramma, 8);
    } else {
        // An Empty result means that no filter is set, and the query then takes the whole table.
        const vb::Variant filtri = Selezioni(QString());
        if (!filtri.IsEmpty())
            sql += filtri.toString();
    }
    // The same order on either engine: names case-blind, Null first, equal ones by their key.
    sql += QStringLiteral(" ORDER BY ");
    // Each order ends with year and reference number, so rows with equal names or VAT numbers keep
    // a fixed sequence. The default puts the number before the year: 5 of 2023, 5 of 2024, 6 of
    // 2023.
    switch (oiOrdine) {
    case 1:
        sql += db::TermineOrdinamento(QStringLiteral("FatXmlTest.CP_DA_IdFiscaleIVA_IdCodice"), false, false)
               + QStringLiteral(", FatXmlTest.XmlAnno, FatXmlTest.XmlNumRif");
        break;
    case 2:
        // A supplier without a company name is sorted by surname and first name joined. COALESCE
        // is needed because joining a Null would make the whole sort key Null.
        sql += db::TermineOrdinamento(
                   QStringLiteral("(CASE WHEN CP_DA_Anagrafica_Denominazione IS NULL THEN COALESCE(CP_DA_Anagrafica_Cognome,'') || "
                                  "COALESCE(CP_DA_Anagrafica_Nome,'') ELSE CP_DA_Anagrafica_Denominazione END)"),
                   false, true)
               + QStringLiteral(", FatXmlTest.XmlAnno, FatXmlTest.XmlNumRif");
        break;
    default:
        sql += QStringLiteral("FatXmlTest.XmlNumRif, FatXmlTest.XmlAnno");
    }
}

vb::Variant StFatPas::Selezioni(const QString&)
{
    auto& u = ug();
    // Each condition is added with a leading " and ", whichever comes first; the last line of the
    // method removes the surplus one.
    QString w;
    auto testo = [&](const QString& v) { return !u.EVuoto(v, 8); };
    auto data = [&](const vb::Date& d) { return !u.EVuoto(vb::Variant(d), 7); };
    if (testo(osFETipoDoc))
        w += QStringLiteral(" and FatXmlTest.DGD_TipoDocumento =") + u.FormattaSql(osFETipoDoc, 8);
    if (testo(osAnnoRifDa))
        w += QStringLiteral(" and FatXmlTest.XmlAnno >=") + u.FormattaSql(osAnnoRifDa, 2);
    if (testo(osAnnoRifA))
        w += QStringLiteral(" and FatXmlTest.XmlAnno <=") + u.FormattaSql(osAnnoRifA, 2);
    // Zero or a negative number means no limit on this side.
    if (olNumRifDa > 0)
        w += QStringLiteral(" and FatXmlTest.XmlNumRif >=") + u.FormattaSql(olNumRifDa, 3);
    if (olNumRifA > 0)
        w += QStringLiteral(" and FatXmlTest.XmlNumRif <=") + u.FormattaSql(olNumRifA, 3);
    if (data(otDataDocDa))
        w += QStringLiteral(" and FatXmlTest.DGD_Data >=") + u.FormattaSql(otDataDocDa, 7);
    if (data(otDataDocA))
        w += QStringLiteral(" and FatXmlTest.DGD_Data <=") + u.FormattaSql(otDataDocA, 7);
    if (testo(osNumDoc))
        w += QStringLiteral(" and FatXmlTest.DGD_Numero =") + u.FormattaSql(osNumDoc, 8);
    if (data(otDataRiceDa))
        w += QStringLiteral(" and FatXmlTest.DataRicSdi >=") + u.FormattaSql(otDataRiceDa, 7);
    // The upper limit is moved to 23:59:59 of the chosen day. A plain date stands for midnight and
    // would leave out the invoices received later that day.
    if (data(otDataRiceA))
        w += QStringLiteral(" and FatXmlTest.DataRicSdi <=") +
             u.FormattaSql(vb::Date(otDataRiceA.year(), otDataRiceA.month(), otDataRiceA.day(), 23, 59, 59), 7);
    if (testo(osPartIva))
        w += QStringLiteral(" and FatXmlTest.CP_DA_IdFiscaleIVA_IdCodice =") + u.FormattaSql(osPartIva, 8);
    // When the tax code equals the VAT number, the condition above already selects the supplier.
    // Adding this one would drop the invoices that carry the VAT number but no tax code.
    if (testo(osCodFisc) && osCodFisc.compare(osPartIva, Qt::CaseInsensitive) != 0)
        w += QStringLiteral(" and FatXmlTest.CP_DA_CodiceFiscale =") + u.FormattaSql(osCodFisc, 8);
    // The Null test is needed because a comparison with Null is never true in SQL: without it,
    // invoices that have no mark at all would be missing from the "not printed" selection.
    if (obNonStamp)
        w += QStringLiteral(" and (UPPER(FatXmlTest.Stampato) <> 'S' OR FatXmlTest.Stampato IS NULL)");
    if (w.isEmpty())
        return {};
    // Four characters are cut, the space and "and", so " and X >=1" is left as " X >=1" after the
    // Where.
    return QStringLiteral(" Where ") + w.mid(4);
}

namespace {

QString sqlRighe(db::AccessoDati& ad, const QString& rec, const char* tabella, const char* ordine)
{
    // The key comes from the current row of `rec`, so the recordset has to be open and placed on
    // the invoice whose rows are wanted.
    auto& u = ug();
    const QString t = QString::fromLatin1(tabella);
    return QStringLiteral("SELECT %1.* FROM %1 Where %1.XmlAnno =  ").arg(t) + u.FormattaSql(ad.LeggiCampo(rec, QStringLiteral("XmlAnno")), 2) +
           QStringLiteral(" And %1.XmlNumRif =  ").arg(t) + u.FormattaSql(ad.LeggiCampo(rec, QStringLiteral("XmlNumRif")), 3) +
           QStringLiteral(" Order By ") + QString::fromLatin1(ordine);
}

} // namespace

// This query and the two after it follow the position of RecTestata; once it moves on, they
// describe the next invoice.
void StFatPas::SqlDettagliFattura(QString& testo) { testo = sqlRighe(ad_, RecTestata, "FatXmlDett", "XmlRigDet"); }
void StFatPas::SqlPagamentiFattura(QString& testo) { testo = sqlRighe(ad_, RecTestata, "FatXmlPag", "XmlRigDet,NumCond"); }
void StFatPas::SqlIvaFattura(QString& testo) { testo = sqlRighe(ad_, RecTestata, "FatXmlIva", "XmlRigDet"); }

// ---------------------------------------------------------------- automatic PDF names

QString StFatPas::NomePdfAutomatico(const DatiNomePdf& d, QSet<QString>& usati)
{
    // A document date with a year of 100 or less counts as missing, and the working date takes its
    // place in every date part of the name.
    const vb::Date data = d.dataDoc.year() <= 100 ? d.dataLavoro : d.dataDoc;
    QString nome;
    // There are three ways to a name: the summary name for a single PDF, prefix plus date plus
    // number plus suffix when no template is set, or the template. With prefix "Fat", nomeData
    // "S", 5 March 2024, number "12/A" and no suffix, the second way gives "Fat2024030512_A".
    if (d.pdfUno) {
        nome = d.nomeRiep;
        if (si(d.riepData))
            nome += formato(d.dataLavoro, "yyyymmdd");
    } else if (ug().EVuoto(d.nomeDoc, 8)) {
        nome = d.nomeIni + formato(data, si(d.nomeData) ? "yyyymmdd" : "yyyy") + perNomeFile(d.numero) + d.nomeFin;
    } else {
        QString ragSoc = d.denominazione;
        // A person has no company name, so surname and first name are used; trimming removes the
        // space left when one of them is missing.
        if (ug().EVuoto(ragSoc, 8))
            ragSoc = (d.cognome + QLatin1Char(' ') + d.nome).trimmed();
        const QList<QPair<const char*, QString>> valori{
            {"PartIva", d.partitaIva},
            {"XmlAnno", formato(data, "yyyy")},
            {"Data", formato(data, "ddmmyyyy")},
            {"DataRov", formato(data, "yyyymmdd")},
            {"DataLong", formato(data, "dd mmmm yyyy")},
            {"DataAbb", formato(data, "dd mmm yyyy")},
            {"TipoDoc", d.tipoDoc},
            {"Terminale", d.terminale},
            {"Login", d.login},
            {"Gruppo", d.gruppo},
            {"RagSoc", ragSoc},
            {"Conto", d.conto},
            {"DataMeno", formato(data, "dd-mm-yyyy")},
            {"DGD_Numero", d.numero},
        };
        nome = d.nomeDoc;
        // The values are cleaned one by one before they enter the template, so a slash in an
        // invoice number or in a supplier's name arrives as an underscore.
        for (const auto& [chiave, valore] : valori)
            nome = TestoXml::SostituisciSegnaposto(nome, QStringLiteral("§"), QString::fromLatin1(chiave), perNomeFile(valore), 1, 1);
    }
    // The settings may hold separators too: the name never leaves the folder.
    nome = perNomeFile(nome);
    // An empty name would leave only the extension, and a leading dot makes a hidden file on
    // Linux. The underscore avoids both: ".bozza" becomes "_.bozza".
    if (nome.isEmpty() || nome.startsWith(QLatin1Char('.')))
        nome.prepend(QLatin1Char('_'));
    // The cut comes before the counter and the extension are added, so neither can be lost; the
    // finished file name may therefore be a little longer than 200 characters.
    nome = nome.left(LungMaxNomePdf);
    QString cartella = d.cartella;
    // Trailing separators go, so that the path below gets exactly one; a folder that is a single
    // separator is kept.
    while (cartella.size() > 1 && (cartella.endsWith(QLatin1Char('/')) || cartella.endsWith(QLatin1Char('\\'))))
        cartella.chop(1);
    QString percorso = cartella + QLatin1Char('/') + nome + QStringLiteral(".pdf");
    // Two invoices of one run may give the same name: the second gets "_2", the third "_3". Only
    // names given out in this run are compared, not the files already in the folder.
    for (int n = 2; usati.contains(percorso); ++n)
        percorso = cartella + QLatin1Char('/') + nome + QLatin1Char('_') + QString::number(n) + QStringLiteral(".pdf");
    const QString base = QDir::cleanPath(cartella);
    // As a last check, the parent of the normalized path must be the normalized folder itself;
    // otherwise error 75 stops the run before a file is named.
    if (QFileInfo(QDir::cleanPath(percorso)).path() != base)
        vb::SollevaErrore(75, QStringLiteral("StFatPas"), QStringLiteral("Nome del file pdf fuori dalla cartella: ") + percorso);
    usati.insert(percorso);
    return percorso;
}

QString StFatPas::LeggiCartellaPdf()
{
    // The folder is looked for under DirFatPas, then DirPdf, then DirCarica, and the first that is
    // not blank wins. `chiave` goes on to CartellaAzienda with the result; it still holds "DirPdf"
    // when the value came from DirCarica.
    QString drive, cartella;
    Parametri::LeggiIni(QStringLiteral("Base"), QStringLiteral("DriveDb"), QString(), drive);
    QString chiave = QStringLiteral("DirFatPas");
    Parametri::LeggiIni(QStringLiteral("Base"), chiave, QString(), cartella);
    if (cartella.trimmed().isEmpty()) {
        chiave = QStringLiteral("DirPdf");
        Parametri::LeggiIni(QStringLiteral("Base"), chiave, QString(), cartella);
        if (cartella.trimmed().isEmpty())
            Parametri::LeggiIni(QStringLiteral("Base"), QStringLiteral("DirCarica"), QString(), cartella);
    }
    cartella = cartella.trimmed();
    // Not set: the files would land at the drive's root.
    if (cartella.isEmpty())
        return {};
    // A drive letter such as "C:", a network path or a leading slash makes the folder absolute.
    // Any other value is relative and is completed with the DriveDb setting.
    const bool assoluta = cartella.mid(1, 1) == QLatin1String(":") || cartella.startsWith(QLatin1String("\\\\")) ||
                          cartella.startsWith(QLatin1Char('/'));
    cartella = assoluta ? ini::PercorsoLinux(cartella) : ug().CompletaPercorso(QString(), drive, cartella);
    return ChiaveDocCartelle::CartellaAzienda(cartella, chiave);
}

QString StFatPas::CartellaDeiPdf(const stampa::OpzioniStampa& opzioni, bool pdfAutom)
{
    if (pdfAutom)
        return LeggiCartellaPdf();
    return stampa::MotoreStampa::CartellaNomiSemplici(UtilStampe::CartellaPdf(), opzioni);
}

QString StFatPas::DocumentoPdf(const DatiNomePdf& d)
{
    // Builds a text that identifies the invoice. Each part is percent-encoded, so a slash inside a
    // value cannot pass for a separator: number "12/A" gives "12%2FA". Missing values stay as
    // empty parts, which keeps every part at its place.
    QStringList parti;
    for (const QString& v : {d.paese, d.partitaIva, d.codiceFiscale, d.tipoDoc, d.numero,
                             d.dataDoc.year() <= 100 ? QString() : formato(d.dataDoc, "yyyy-mm-dd"), QString::number(d.anno),
                             QString::number(d.numRif)})
        parti << QString::fromLatin1(QUrl::toPercentEncoding(v.trimmed()));
    return parti.join(QLatin1Char('/'));
}

StFatPas::DatiNomePdf StFatPas::DatiPdfDocumento()
{
    // All fields come from the current row of RecTestata, so this has to be called before the run
    // moves to the next invoice.
    auto v = [&](const char* c) { return ad_.LeggiCampo(RecTestata, QString::fromLatin1(c)).toString(); };
    DatiNomePdf d;
    d.cartella = CartellaPdf;
    d.pdfUno = obPdfUno;
    d.nomeIni = osPdfNomeIni;
    d.nomeData = osPdfNomeData;
    d.nomeFin = osPdfNomeFin;
    d.nomeRiep = osPdfNomeRiep;
    d.nomeDoc = osPdfNomeDoc;
    d.riepData = osPdfRiepData;
    // The date is read as a raw value because it can be Null; in that case dataDoc keeps its
    // initial value.
    const vb::Variant data = ad_.ValoreCampo(RecTestata, QStringLiteral("DGD_Data"));
    if (!data.IsNull() && !data.IsEmpty())
        d.dataDoc = ug().ValoreData(data);
    d.dataLavoro = ImpostazioniAvvio::Programma().gtDataLavoro;
    d.numero = v("DGD_Numero");
    d.partitaIva = v("CP_DA_IdFiscaleIVA_IdCodice");
    d.tipoDoc = v("DGD_TipoDocumento");
    d.denominazione = v("CP_DA_Anagrafica_Denominazione");
    d.cognome = v("CP_DA_Anagrafica_Cognome");
    d.nome = v("CP_DA_Anagrafica_Nome");
    d.conto = v("GruppoFor") + v("MastroFor") + v("ContoFor");
    d.paese = v("CP_DA_IdFiscaleIVA_IdPaese");
    d.codiceFiscale = v("CP_DA_CodiceFiscale");
    d.anno = ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")).toInt();
    d.numRif = ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")).toLong();
    // An unreadable terminal name stays empty; it matters only to templates that use it.
    try {
        d.terminale = ggMenuClient ? ggMenuClient->NomeTerminale() : QString();
    } catch (const vb::ErroreVb&) {
    }
    d.login = testoMenu(QStringLiteral("Login"));
    d.gruppo = testoMenu(QStringLiteral("Gruppo"));
    return d;
}

// ---------------------------------------------------------------- jobs

void StFatPas::NuovoLavoro(std::int16_t modo, const QString& sezione)
{
    // The assignment destroys any engine still held, so a caller that has one detaches it first
    // from the progress window and from this object.
    ogStampa = std::make_unique<stampa::MotoreStampa>();
    UtilStampe::InizializzaStampa(*ogStampa);
    if (!CartellaTemp.isEmpty())
        ogStampa->CartellaTemp = CartellaTemp;
    // This back pointer has to be cleared wherever the engine is let go, as the destructor and
    // AvviaStampa do.
    ogStampa->Chiamante = this;
    ogStampa->ogOpzSta = ogOpzSta;
    // The fonts belong to the job: a new job registers them again.
    FontDefiniti = false;
    if (modo == 2)
        UtilStampe::IniParamStampa(sezione, *ogStampa, 0.2, 0.2, {}, {}, {}, {}, {}, {}, {}, modo);
    else
        UtilStampe::IniParamStampa(sezione, *ogStampa, 0.2, 0, 0.2, {}, {}, {}, {}, {}, {}, modo);
}

void StFatPas::PreparaFinestraAvanzamento()
{
    // The end of the run reads this value to tell a stop asked for by the user from the last
    // requested page, so it must start at zero.
    ogStampa->RichiestaStop = 0;
    // A job without this kind of progress window is valid and is left without one.
    auto* f = dynamic_cast<frmStampaInCorso*>(ogStampa->ofrmStampaInCorso.get());
    if (!f)
        return;
    f->Load();
    f->setCaption(TitoloStampa);
    f->lblStamp->setCaption(TitoloStampa);
    f->LblPrePag->setVisible(true);
    f->LblPag->setVisible(true);
    f->LblPag->setCaption(QStringLiteral("000"));
    // The window now refers to this engine; when AvviaStampa changes engine between two invoices
    // it has to clear the link and set it again.
    f->ogStampa(ogStampa.get());
}

void StFatPas::DefinisciFont()
{
    UtilStampe::DefinisciFontTestata(*ogStampa, DescrittoreFontStampa);
    UtilStampe::DefinisciFontCorpo(*ogStampa, DescrittoreFontStampa);
}

// After a job's output closed: its invoices are marked only when it came out (queue or file).
bool StFatPas::UscitaRiuscita(bool pdfAutom)
{
    // Any failure returns false and so leaves the invoices unmarked, but a message appears only
    // when the last output of an automatic PDF was refused.
    if (ogStampa->UscitaRiuscita())
        return true;
    const QList<stampa::EsitoUscita>& esiti = ogStampa->Esiti();
    if (pdfAutom && !esiti.isEmpty() && esiti.last().stato == stampa::EsitoUscita::Stato::Rifiutata)
        Messaggio(QStringLiteral("Errore nella chiusura del pdf"));
    return false;
}

namespace {

// The invoices of one run of marks as its error line names them: "2024 1, 2024 2".
QString fattureSegnate(const QList<QPair<int, long>>& chiavi)
{
    QStringList nomi;
    for (const auto& k : chiavi)
        nomi << QStringLiteral("%1 %2").arg(k.first).arg(k.second);
    return nomi.join(QStringLiteral(", "));
}

} // namespace

// Marks the invoices printed whole, in one transaction: a failure leaves every row as it was.
// True once the marks are committed.
bool StFatPas::SegnaStampate(const QList<QPair<int, long>>& chiavi)
{
    // With nothing to mark the answer is success, and no transaction is opened.
    if (chiavi.isEmpty())
        return true;
    RoutineCorrente = QStringLiteral("AvviaStampa");  // the run's step, whatever printed last
    auto& u = ug();
    auto& cn = ConnessioneDitta::ggConnessioneDb();
    db::GuardiaTransazione transazione{Transazioni::Operazioni()};
    try {
        transazione.Avvia();
        // The permit comes before the updates and names the one table they write; an update of
        // another table in this block would need it extended.
        const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"},
                                           "the print's own \"stampato\" mark after a print, never a value a form edits");
        for (const auto& k : chiavi)
            cn.EseguiSql(ConnessioneDitta::IdDb(),
                         QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlAnno = ") + u.FormattaSql(k.first, 2) +
                             QStringLiteral(" AND XmlNumRif = ") + u.FormattaSql(std::int32_t(k.second), 3));
        // True is returned only after the commit, so the caller never counts marks that were not
        // stored.
        transazione.Consolida();
        return true;
    } catch (const db::errore::ConsolidaSenzaRisposta& e) {
        // The server may have kept the marks: its words say that it is not known.
        AccodaErroreStampa(e.numero(), QStringLiteral("Segno di stampa ")
                                           + (chiavi.size() == 1 ? QStringLiteral("della fattura ") : QStringLiteral("delle fatture "))
                                           + fattureSegnate(chiavi) + QStringLiteral(": ") + SorgenteErrore::DescrizioneConSorgente(e));
    } catch (const vb::ErroreVb& e) {
        // The error that stopped the marks is the one told, once, not a failed rollback's.
        (void)transazione.Annulla();
        // The message lists every invoice of the group, because the rollback leaves all of them
        // unmarked and not just the one that failed.
        AccodaErroreStampa(e.numero(), (chiavi.size() == 1 ? QStringLiteral("Impossibile segnare come stampata la fattura ")
                                                           : QStringLiteral("Impossibile segnare come stampate le fatture "))
                                           + fattureSegnate(chiavi) + QStringLiteral(": ") + SorgenteErrore::DescrizioneConSorgente(e));
    }
    return false;
}

void StFatPas::ConcludiUscita(DocumentiDelLavoro& documenti, bool pdfAutom)
{
    // To be called after the job's output has closed, as its outcome is not known earlier. With 2
    // invoices already marked and 3 to mark, the count grows by 5; if the marks fail it grows by
    // 2, and if the output failed it does not grow.
    if (UscitaRiuscita(pdfAutom)) {
        StampateESegnate += documenti.giaSegnati;
        if (SegnaStampate(documenti.daSegnare))
            StampateESegnate += long(documenti.daSegnare.size());
    }
    // Emptied whatever the outcome, so invoices of a failed job are not marked by the success of a
    // later one.
    documenti = {};
}

QString StFatPas::StampaFermata(Arresto motivo, long segnate, long totale)
{
    const QString perche = motivo == Arresto::UltimaPagina ? QStringLiteral("Stampa fermata all'ultima pagina richiesta: ")
                                                           : QStringLiteral("Stampa interrotta: ");
    const QString su = QStringLiteral(" su ") + QString::number(totale);
    // None, one and several need separate Italian wording. For example, 3 out of 10 after an
    // interruption gives "Stampa interrotta: 3 fatture su 10 stampate e segnate come stampate".
    if (segnate == 0)
        return perche + QStringLiteral("nessuna fattura") + su + QStringLiteral(" stampata e segnata come stampata");
    if (segnate == 1)
        return perche + QStringLiteral("1 fattura") + su + QStringLiteral(" stampata e segnata come stampata");
    return perche + QString::number(segnate) + QStringLiteral(" fatture") + su + QStringLiteral(" stampate e segnate come stampate");
}

// ---------------------------------------------------------------- the run

void StFatPas::AvviaStampa()
{
    // Whatever way the run ends, the flags are down afterwards.
    GuardiaStampaAttiva guardia;
    obStaAtt = true;
    struct Fine {
        bool& f;
        ~Fine() { f = false; }
    } fine{obStaAtt};

    // The same object can print more than once, so results of an earlier run are cleared before
    // anything can fail.
    NumErrori = 0;
    TestoErrori.clear();
    RoutineCorrente = QStringLiteral("AvviaStampa");
    DocumentoStampato = false;
    PagineStampa = 0;
    NomiPdfUsati.clear();
    // An engine can still be here because a preview keeps its job after the run; it is detached
    // before it is destroyed.
    if (ogStampa) {
        ogStampa->Chiamante = nullptr;
        ogStampa.reset();
    }
    RecTestata.clear();
    RecDettagli.clear();
    RecPagamenti.clear();

    // "No data" is said only of a selection read and run through: a run that an error stopped (a
    // job that did not open, e-mail data missing) has said why in its own words.
    bool diciNoDati = false;
    bool fermataDaErrore = false;
    DocumentiDelLavoro inSospeso;  // printed whole in the open job: marked once it closes
    StampateESegnate = 0;
    // A zero in oiStaVid selects the printer path. Automatic PDFs exist only there, so their
    // setting has no effect on a preview, and `modo` is 2 just for them.
    const bool stampante = ogOpzSta && ogOpzSta->oiStaVid == 0;
    const bool pdfAutom = stampante && obPdfAutom;
    const std::int16_t modo = pdfAutom ? 2 : 0;
    // Reads the row on which RecTestata stands at the moment of the call, so the result changes as
    // soon as the loop moves on.
    auto chiave = [&] {
        return qMakePair(int(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")).toInt()),
                         long(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")).toLong()));
    };
    // The run's one PDF holds invoices not known yet: it never replaces a file.
    auto documentoDelPdf = [this](const DatiNomePdf& dati) {
        return obPdfUno ? QStringLiteral("riepilogo/") + QUuid::createUuid().toString(QUuid::WithoutBraces) : DocumentoPdf(dati);
    };
    auto riferimento = [&] {
        const auto k = chiave();
        return QString::number(k.first) + QLatin1Char(' ') + QString::number(k.second);
    };

    try {
        // The error is caught further down like any other, so missing options end up in the final
        // report.
        if (!ogOpzSta)
            vb::SollevaErrore(91, QStringLiteral("StFatPas.AvviaStampa"));
        ogOpzSta->FisUtilComp = false;
        const QString sezione = ogOpzSta->CodSta;
        if (pdfAutom) {
            CartellaPdf = LeggiCartellaPdf();
            // The folder is checked before an engine or a recordset exists, which is why this exit
            // can skip the end steps.
            if (CartellaPdf.isEmpty() || !QFileInfo(CartellaPdf).isDir()) {
                Messaggio(QStringLiteral("Cartella per i file pdf non impostata o inesistente: ") + CartellaPdf);
                return;
            }
        }
        NuovoLavoro(modo, sezione);
        PreparaFinestraAvanzamento();
        std::int16_t risposta = 0;
        ogStampa->ApriStampa(1, risposta);
        // A reply of -1 means that the job did not open. The whole selection is then skipped, and
        // diciNoDati is still false, so the user is not told that there are no data.
        if (risposta != -1) {
            if (auto* f = dynamic_cast<frmStampaInCorso*>(ogStampa->ofrmStampaInCorso.get()))
                f->Show();
            ogStampa->ImpostaModo(6);
            guardia.Attiva();

            QString sql;
            // Raised before the query runs; if the query fails, the handlers below lower it again.
            diciNoDati = true;
            PrepSql(sql);
            // A snapshot is used because ConcludiUscita updates FatXmlTest, the table being read,
            // while the loop is still going through the selection.
            RecTestata = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sql, false,
                                           db::AccessoDati::Snapshot);
            PagineStampa = 0;
            if (!ad_.NessunRecord(RecTestata)) {
                NascondiRigheZero =
                    testo(Parametri::LeggiParPers(QStringLiteral("Plimor"), QStringLiteral("RigaZeroDescr"), QStringLiteral("S")))
                        .toUpper() == QLatin1String("S");
                forms::DoEvents();
                ad_.PrimoRecord(RecTestata);
                QString nomePdf;
                // obFineStampa ends the loop between two invoices; the rows left unread are what
                // later tells a stopped run from a complete one.
                while (!ad_.FineRecordset(RecTestata) && !ogStampa->obFineStampa) {
                    const QString tipo = ad_.LeggiCampo(RecTestata, QStringLiteral("DGD_TipoDocumento")).toString().toUpper();
                    // TD07, TD08 and TD09 are the simplified document types of FatturaPA. The flag
                    // is set again for each invoice, since one selection can mix them with
                    // ordinary ones.
                    FatturaSemplificata = tipo == QLatin1String("TD07") || tipo == QLatin1String("TD08") || tipo == QLatin1String("TD09");
                    ogStampa->ImpostaOpzione(QStringLiteral("AttendiPdfNoStampa"), 12, std::int16_t(0));

                    QString sqlRighe;
                    SqlDettagliFattura(sqlRighe);
                    // Still open only when the previous invoice was skipped for lack of details; a
                    // printed one has closed and cleared it.
                    if (!RecDettagli.isEmpty())
                        ad_.ChiudiRecordset(RecDettagli);
                    RecDettagli = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sqlRighe,
                                                    false, db::AccessoDati::Snapshot);
                    // An invoice without details is reported and skipped without stopping the run,
                    // and it is not marked as printed.
                    if (ad_.NessunRecord(RecDettagli)) {
                        AccodaErroreStampa(0, QStringLiteral("La fattura ") + riferimento() + QStringLiteral(" è senza dettagli"));
                        ad_.RecordSuccessivo(RecTestata);
                        continue;
                    }
                    SqlPagamentiFattura(sqlRighe);
                    if (!RecPagamenti.isEmpty())
                        ad_.ChiudiRecordset(RecPagamenti);
                    RecPagamenti = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sqlRighe,
                                                     false, db::AccessoDati::Snapshot);

                    // The framework names the file from its template, which may give every invoice
                    // one name: the file still says whose it is, before the job opens it.
                    if (!pdfAutom && stampante && ogStampa->LeggiOpzione(QStringLiteral("AttivaPdfAutom"), 12).toInt() == -1 &&
                        (!obPdfUno || ogStampa->LeggiOpzione(QStringLiteral("PdfDocumento")).toString().isEmpty()))
                        ogStampa->ImpostaOpzione(QStringLiteral("PdfDocumento"), 12, documentoDelPdf(DatiPdfDocumento()));
                    // Once per engine, as NuovoLavoro lowers the flag. In mode 0 the document
                    // starts here too; in mode 2 it starts further down, after its file name has
                    // been set.
                    if (!FontDefiniti) {
                        DefinisciFont();
                        if (modo == 0) {
                            ogStampa->IniziaDocumento();
                            if (ogStampa->VerificaInterruzione() == -1)
                                break;
                        }
                        FontDefiniti = true;
                    }
                    // Each invoice gets its own file name, while a single summary PDF gets one at
                    // the first invoice and keeps it. The options set here must be in place before
                    // IniziaDocumento below.
                    if (pdfAutom && (!obPdfUno || nomePdf.isEmpty())) {
                        const DatiNomePdf dati = DatiPdfDocumento();
                        nomePdf = NomePdfAutomatico(dati, NomiPdfUsati);
                        ogStampa->ImpostaOpzione(QStringLiteral("PdfDocumento"), 12, documentoDelPdf(dati));
                        if (si(osPdfNomeMostra))
                            Messaggio(QStringLiteral("Stampo su file: ") + nomePdf);
                        UtilStampe::ImpostaStampante(*ogOpzSta, 0);
                        QString fileIni = gsFileIni, fileIniDBase = gsFileIniDBase;
                        ogOpzSta->ImpostaOpzione(QStringLiteral("PdfAutomImpPar"), 12,
                                                 vb::Variant::Array{fileIni, fileIniDBase,
                                                                    UtilStampe::LeggiParPdfEmail(QStringLiteral("UsaPdfCreator")),
                                                                    UtilStampe::LeggiParPdfEmail(QStringLiteral("CreatorAutosaveStart")),
                                                                    UtilStampe::LeggiParPdfEmail(QStringLiteral("UsaPdf995"))});
                        ogOpzSta->ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, nomePdf);
                        // The file the job writes under this name is mailed when the print asks for it.
                        if (ogStampa->LeggiOpzione(QStringLiteral("AttivaPdfAutom"), 12).toInt() == -1 &&
                            ogOpzSta->LeggiOpzione(QStringLiteral("EmailInvia")).toBool())
                            UtilStampe::PreparaInvioEmail();
                    }
                    if (pdfAutom) {
                        ogStampa->IniziaDocumento();
                        if (ogStampa->VerificaInterruzione() == -1)
                            break;
                    }

                    bool ok = false;
                    bool interrotto = false;
                    // At least one copy is printed, even when the number of copies is zero. Every
                    // copy after the first starts on a new page, and the page count of the
                    // document starts again.
                    for (CopiaCorrente = 1; CopiaCorrente <= std::max<int>(1, oiNumCopie); ++CopiaCorrente) {
                        if (CopiaCorrente > 1)
                            ogStampa->NuovaPagina();
                        PaginaDocumento = 0;
                        // The previous copy has read the details to their end, so each copy goes
                        // back to the first row.
                        ad_.PrimoRecord(RecDettagli);
                        StampaDoc(ok);
                        forms::DoEvents();
                        if (ogStampa->VerificaInterruzione() == -1) {
                            interrotto = true;
                            break;
                        }
                        if (!ok)
                            break;
                    }
                    // An invoice cut short or failed is not added to inSospeso and stays unmarked.
                    // Those completed earlier in the same job are still there and are settled by
                    // the end steps.
                    if (interrotto || !ok)
                        break;
                    // An invoice that already carries the mark is only counted, which spares an
                    // update that would change nothing.
                    if (ad_.LeggiCampo(RecTestata, QStringLiteral("Stampato")).toString().toUpper() != QLatin1String("S"))
                        inSospeso.daSegnare << chiave();
                    else
                        ++inSospeso.giaSegnati;
                    ad_.ChiudiRecordset(RecDettagli);
                    RecDettagli.clear();

                    // From here on chiave() and riferimento() speak of the next invoice, so the
                    // key of the printed one had to be saved above.
                    ad_.RecordSuccessivo(RecTestata);
                    // The job of the last invoice is left open on purpose: the end steps close it
                    // and mark what it holds.
                    if (ad_.FineRecordset(RecTestata))
                        continue;
                    // A preview and a single PDF keep all invoices in one job, so the next one
                    // only needs a new page.
                    if (ogStampa->obFineStampa || obPdfUno || !stampante) {
                        ogStampa->NuovaPagina();
                        continue;
                    }
                    // The printer: every document is a job of its own.
                    ogStampa->FineDocumento();
                    // Settled before the engine is dropped, because the outcome of the output is
                    // read from it.
                    ConcludiUscita(inSospeso, pdfAutom);
                    // The window, the callback and the options are released before the engine
                    // goes; otherwise the window would keep a pointer to a destroyed object.
                    if (auto* f = dynamic_cast<frmStampaInCorso*>(ogStampa->ofrmStampaInCorso.get()))
                        f->ogStampa(nullptr);
                    ogStampa->ofrmStampaInCorso = nullptr;
                    ogStampa->Chiamante = nullptr;
                    ogStampa->ogOpzSta = nullptr;
                    ogStampa.reset();
                    forms::DoEvents();
                    NuovoLavoro(modo, sezione);
                    if (auto* f = dynamic_cast<frmStampaInCorso*>(ogStampa->ofrmStampaInCorso.get()))
                        f->ogStampa(ogStampa.get());
                    ogStampa->ApriStampa(1, risposta);
                    if (risposta == -1) {
                        // RecTestata has already moved, so the text names the invoice that could
                        // not be started and not the one just printed.
                        AccodaErroreStampa(0, QStringLiteral("Impossibile aprire la stampa della fattura ") + riferimento());
                        fermataDaErrore = true;
                        break;
                    }
                    ogStampa->ImpostaModo(6);
                }
            }
        }
    } catch (const vb::ErroreVb& e) {
        // What went wrong is told by the queued error, and a "no data" message after it would be
        // misleading.
        diciNoDati = false;
        fermataDaErrore = true;
        // The number is queued with its sign changed: error 75 is passed on as -75.
        AccodaErroreStampa(-e.numero(), QStringLiteral("(") + TitoloStampa + QStringLiteral(") Errore durante la stampa: ") +
                                            e.descrizione());
    } catch (const std::exception& e) {
        diciNoDati = false;
        fermataDaErrore = true;
        const vb::ErroreVb errore = vb::ErroreDaEccezione(e);
        AccodaErroreStampa(-errore.numero(), QStringLiteral("(") + TitoloStampa + QStringLiteral(") Errore durante la stampa: ") +
                                                 errore.descrizione());
    }

    // End steps: each goes on after a failure of the one before.
    auto passo = [](auto&& f) {
        // Failures are shown at once and not passed on, so recordsets are still closed and the
        // engine still released when closing the print has failed.
        try {
            f();
        } catch (const vb::ErroreVb& e) {
            frmMsgCom::MsgErrfrm(e);
        } catch (const std::exception& e) {
            frmMsgCom::MsgErrfrm(vb::ErroreDaEccezione(e));
        }
    };
    // A selection left before its end: why, and how many of it went out whole and are marked.
    Arresto arresto = Arresto::Nessuno;
    long totale = 0;
    passo([&] {
        // A selection that was never opened, or was read to its end, has not been stopped and gets
        // no closing line.
        if (RecTestata.isEmpty() || ad_.FineRecordset(RecTestata))
            return;
        totale = ad_.ContaRecord(RecTestata);
        // The last requested page is the reason only if the engine ended by itself, with no error
        // and no stop request. Every other early end is reported as an interruption, errors
        // included.
        const bool ultimaPagina = !fermataDaErrore && ogStampa && ogStampa->obFineStampa && ogStampa->RichiestaStop == 0;
        arresto = ultimaPagina ? Arresto::UltimaPagina : Arresto::Interruzione;
    });
    passo([&] {
        if (!ogStampa)
            return;
        // Closes the job still open, then marks its invoices. This has to precede the report,
        // which uses the final count and must include errors met while marking.
        ogStampa->FineStampa();
        ConcludiUscita(inSospeso, pdfAutom);
    });
    passo([&] {
        QString testo = NumErrori > 0 ? ErroriDaMostrare(TestoErrori, NumErrori) : QString();
        if (arresto != Arresto::Nessuno) {
            // The full error text ends with a line break but the shortened one does not, so one is
            // added only when needed.
            if (!testo.isEmpty() && !testo.endsWith(CrLf))
                testo += CrLf;
            testo += StampaFermata(arresto, StampateESegnate, totale);
        }
        if (!testo.isEmpty())
            Messaggio(testo);
    });
    passo([&] {
        // Details and payments are closed before the header they belong to, and the handles are
        // cleared so that the next run does not take them for open ones.
        for (QString* h : {&RecDettagli, &RecPagamenti, &RecTestata})
            if (!h->isEmpty()) {
                ad_.ChiudiRecordset(*h);
                h->clear();
            }
    });
    passo([&] {
        // The preview goes on showing the pages of its job.
        if (ogStampa && ogOpzSta && ogOpzSta->oiStaVid != 1) {
            ogStampa->Chiamante = nullptr;
            ogStampa.reset();
        }
    });
    passo([&] {
        // Said only when the query raised no error and DocumentoStampato was never set. It comes
        // last, after any report on skipped invoices.
        if (!DocumentoStampato && diciNoDati)
            Messaggio(QStringLiteral("Non ci sono dati nell'intervallo richiesto"));
    });
}

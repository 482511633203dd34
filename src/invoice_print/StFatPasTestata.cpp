/*
 * Prints the page header of a passive invoice: the ruled frames, labels and column titles, then
 * the supplier, the customer, the invoice data and the payment row. StampaTestata reads the values
 * from RecTestata and RecPagamenti and leaves the wording of the two address blocks to
 * RigheFornitore and RigheCliente, which receive a field reader and so do no printing or database
 * access themselves. Vertical positions at the top are reduced by RiduzioneTestata, so a new
 * element must subtract it too. Font and alignment stay in force until changed, which makes the
 * order of the calls matter.
 */
#include "invoice_print/StFatPas.h"

#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"
#include "printing/frmStampaInCorso.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

bool vuoto(const QString& t) { return ug().EVuoto(t, 8); }

// The company name wins when present; otherwise title, first name and surname are joined. Trimming
// removes the space left by an empty title or surname. The prefix, CP_ for the supplier or CC_ for
// the customer, lets one function serve both parties.
QString nome(const StFatPas::LettoreCampo& c, const char* prefisso)
{
    const QString p = QString::fromLatin1(prefisso);
    // The temporary byte array lives until the call returns, so the reader may use the pointer
    // during the call but must not keep it.
    auto v = [&](const char* campo) { return c((p + QString::fromLatin1(campo)).toLatin1().constData()); };
    const QString denominazione = v("DA_Anagrafica_Denominazione");
    if (!vuoto(denominazione))
        return denominazione;
    return (v("DA_Anagrafica_Titolo") + QLatin1Char(' ') + v("DA_Anagrafica_Nome") + QLatin1Char(' ') +
            v("DA_Anagrafica_Cognome"))
        .trimmed();
}

QString indirizzo(const StFatPas::LettoreCampo& c, const char* prefisso)
{
    const QString p = QString::fromLatin1(prefisso);
    auto v = [&](const char* campo) { return c((p + QString::fromLatin1(campo)).toLatin1().constData()); };
    return (v("Sede_Indirizzo") + QLatin1Char(' ') + v("Sede_NumeroCivico")).trimmed();
}

QString localita(const StFatPas::LettoreCampo& c, const char* prefisso)
{
    const QString p = QString::fromLatin1(prefisso);
    auto v = [&](const char* campo) { return c((p + QString::fromLatin1(campo)).toLatin1().constData()); };
    return (v("Sede_CAP") + QLatin1Char(' ') + v("Sede_Comune") + QLatin1Char(' ') + v("Sede_Provincia")).trimmed();
}

} // namespace

// Name, address, postcode line, phone line, tax line, e-mail line (empty when there is no
// address), company-status line, administration reference.
QStringList StFatPas::RigheFornitore(const LettoreCampo& c)
{
    // The list has eight entries even when some are empty. StampaTestata addresses them by
    // position and treats 5 and 6 as optional, so inserting a line here means changing those
    // indices there.
    QStringList r;
    r << nome(c, "CP_") << indirizzo(c, "CP_") << localita(c, "CP_");
    r << (QStringLiteral("Tel. ") + c("CP_Contatti_Telefono") + QStringLiteral(" Fax") + c("CP_Contatti_Fax")).trimmed();
    QString prefisso = QStringLiteral("P.IVA ");
    const QString partitaIva = c("CP_DA_IdFiscaleIVA_IdCodice");
    // When tax code and VAT number coincide, one number is printed under both labels, "C. F. e
    // P.IVA ". When they differ, only the VAT number is printed.
    if (c("CP_DA_CodiceFiscale").compare(partitaIva, Qt::CaseInsensitive) == 0)
        prefisso = QStringLiteral("C. F. e ") + prefisso;
    QString fiscale = prefisso + partitaIva;
    if (!vuoto(c("CP_REA_NumeroREA")))
        fiscale += QStringLiteral(" R.E.A. ") + (c("CP_REA_Ufficio") + QLatin1Char(' ') + c("CP_REA_NumeroREA")).trimmed();
    r << fiscale;
    const QString email = c("CP_Contatti_Email");
    r << (vuoto(email) ? QString() : QStringLiteral("email: ") + email);
    QString stato = c("CP_REA_SocioUnico").compare(QLatin1String("SU"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("Socio Unico")
                        : QString();
    // With both conditions the line reads "Socio Unico In Liquidazione"; with liquidation alone
    // the trim removes the leading space.
    if (c("CP_REA_StatoLiquidazione").compare(QLatin1String("LS"), Qt::CaseInsensitive) == 0)
        stato = (stato + QStringLiteral(" In Liquidazione")).trimmed();
    r << stato << c("CP_RiferimentoAmministrazione");
    return r;
}

// Name, address, postcode line, destination office.
QStringList StFatPas::RigheCliente(const LettoreCampo& c)
{
    return {nome(c, "CC_"), indirizzo(c, "CC_"), localita(c, "CC_"), c("Ufficio").trimmed()};
}

// A text of fewer than five characters has no room for a code before its last character: it
// is the code itself, whole.
void StFatPas::DividiTipoPag(const QString& testo, QString& codice, QString& descrizione)
{
    // The four characters before the last one are the code, what precedes them is the description,
    // and the last character is dropped. "ABC DEFGH" has nine characters, so the code is "DEFG"
    // and the description "ABC". A text of exactly five characters gives an empty description.
    const int n = int(testo.size());
    if (n < 5) {
        codice = testo.trimmed();
        descrizione.clear();
        return;
    }
    codice = testo.mid(n - 5, 4);
    descrizione = testo.left(n - 5).trimmed();
}

// Runs once per page: it advances both page counters before printing, and PaginaDocumento then
// appears in the "NR. PAGINA" box.
void StFatPas::StampaTestata(bool pbPrimaPag)
{
    (void)pbPrimaPag;
    ZonaStampa = QStringLiteral("T");
    ++PaginaDocumento;
    ++PagineStampa;
    // The progress window is optional; without one, or with a form of another class, the page
    // count is simply not shown.
    if (auto* f = dynamic_cast<frmStampaInCorso*>(ogStampa->ofrmStampaInCorso.get()))
        f->LblPag->setCaption(vb::Format(PagineStampa, QStringLiteral("000")));

    const float r = RiduzioneTestata;
    const QString S = QStringLiteral("S"), N = QStringLiteral("N");
    // Both helpers draw through the same call; the first flag makes it a line or a rectangle, and
    // the last one asks for the grey fill.
    auto linea = [&](float x, float y, float x1, float y1, std::int16_t spessore) {
        FP_StampaLinea(x, y, x1, y1, N, spessore, N, N);
    };
    auto riquadro = [&](float x, float y, float x1, float y1, std::int16_t spessore, bool grigio) {
        FP_StampaLinea(x, y, x1, y1, S, spessore, N, grigio ? S : N);
    };
    riquadro(0, 76 - r, 196, 92 - r, 1, false);
    linea(0, 84 - r, 196, 84 - r, 1);
    for (float x : {23.f, 49.f, 88.f})
        linea(x, 76 - r, x, 84 - r, 1);
    riquadro(113, 76 - r, 178, 84 - r, 4, false);
    linea(157, 76 - r, 157, 84 - r, 4);
    for (float x : {15.f, 88.f})
        linea(x, 84 - r, x, 92 - r, 1);
    riquadro(103, 43 - r, 195, 72 - r, 1, true);
    riquadro(0.2f, 93 - r, 196, 97 - r, 4, true);
    const float colonne[] = {25, 90, 99, 121, 146, 164, 188};
    for (float x : colonne)
        linea(x, 93 - r, x, 97 - r, 4);
    // The bottom edge at 220 is not reduced, so a shorter header leaves a taller body: with a
    // reduction of 20 the frame runs from 77 to 220, which is 143 high instead of 123.
    riquadro(0.2f, 97 - r, 196, 220, 4, false);
    for (float x : colonne)
        linea(x, 97 - r, x, 220, 1);

    // Labels of the header values.
    FatPasFont(5, N);
    ogStampa->Allineamento = S;
    struct Etichetta {
        const char* testo;
        float x, y, larghezza;
        bool grassetto;
    };
    static const Etichetta etichette[] = {
        {"DATA RICEZIONE", 2, 76.5f, 25, false},        {"PARTITA IVA CLIENTE", 25, 76.5f, 25, false},
        {"COD. FISCALE CLIENTE", 51, 76.5f, 25, false}, {"CODICE CLIENTE", 90, 76.5f, 25, false},
        {"NR. FATTURA", 115, 76.5f, 25, true},          {"DATA FATTURA", 159, 76.5f, 25, true},
        {"NR. PAGINA", 180, 76.5f, 15, false},          {"C. PAG.", 2, 84.5f, 13, false},
        {"DESCRIZIONE PAGAMENTO", 18, 84.5f, 60, false}, {"BANCA D'APPOGGIO", 90, 84.5f, 60, false},
    };
    bool grassetto = false;
    for (const Etichetta& e : etichette) {
        // The font is set again only when the weight changes between one label and the next, so
        // keeping bold labels adjacent in the table saves font changes.
        if (e.grassetto != grassetto) {
            grassetto = e.grassetto;
            FatPasFont(5, grassetto ? S : N);
        }
        FatPasStCampo(e.x, e.y - r, e.larghezza, QString::fromUtf8(e.testo));
    }

    // Column titles of the body.
    FatPasFont(6, N);
    ogStampa->Allineamento = QStringLiteral("C");
    struct Titolo {
        float x, larghezza;
        const char* testo;
        const char* semplificata;
    };
    // A null last member means that the title is the same on both kinds of invoice. The two that
    // differ head the columns where StampaDettaglio prints net amount and tax on a simplified
    // invoice.
    static const Titolo titoli[] = {
        {1, 23, "COD. ARTICOLO", nullptr},  {26, 63, "DESCRIZIONE (NATURA E QUALITA)", nullptr},
        {91, 7, "U.M.", nullptr},           {100, 20, "QUANTITA'", nullptr},
        {122, 23, "PREZZO UN.", "IMPORTO"}, {147, 16, "% SC.", nullptr},
        {165, 22, "IMPORTO", "IMPOSTA"},    {189, 6, "% IVA", nullptr},
    };
    for (const Titolo& t : titoli)
        FatPasStCampo(t.x, 93.5f - r, t.larghezza,
                      QString::fromUtf8(FatturaSemplificata && t.semplificata ? t.semplificata : t.testo));
    // The titles were centred; without this reset the address blocks below would be centred as
    // well.
    ogStampa->Allineamento = S;

    auto campo = [&](const char* c) { return ad_.LeggiCampo(RecTestata, QString::fromLatin1(c)).toString(); };

    // Supplier block: every line keeps its place, printed or not.
    const QStringList fornitore = RigheFornitore(campo);
    float y = 30 - r;
    FatPasFont(10, N);
    FatPasStCampo(10, y, 150, fornitore.at(0));
    y += 6;
    FatPasFont(8, N);
    for (int i = 1; i < fornitore.size(); ++i) {
        // Positions 5 and 6 are the e-mail and the company status. When empty they are not
        // printed, but y still advances, so the lines that follow do not shift from one supplier
        // to another.
        const bool facoltativa = i == 5 || i == 6;
        if (!facoltativa || !vuoto(fornitore.at(i)))
            FatPasStCampo(10, y, 90, fornitore.at(i));
        // The last line is followed by a wider gap. With eight lines and no reduction, y goes from
        // 30 to 36, reaches 60 at the last line and leaves the document type at 68, above the
        // frame that starts at 76.
        y += i + 1 < fornitore.size() ? 4 : 8;
    }

    // Document type.
    FatPasFont(14, S);
    FatPasStCampo(5, y, 95, Decodifica(QStringLiteral("FETipDoc"), campo("DGD_TipoDocumento")));

    // Customer block.
    FatPasFont(7, S);
    FatPasStCampo(108, 45 - r, 30, QStringLiteral("SPETT.LE"));
    FatPasFont(10, N);
    const QStringList cliente = RigheCliente(campo);
    // Four lines, 4 apart, from 49 to 61, which keeps them inside the grey box drawn from 43 to
    // 72.
    for (int i = 0; i < cliente.size(); ++i)
        FatPasStCampo(106, 49 - r + 4 * i, 90, cliente.at(i));

    // Header values.
    FatPasFont(9, N);
    const float yv = 80 - r;
    ogStampa->Allineamento = QStringLiteral("C");
    const vb::Variant ricezione = ad_.LeggiCampo(RecTestata, QStringLiteral("DataRicSdi"));
    if (!ug().EVuoto(ricezione, 7))
        FatPasStCampo(2, yv, 19, vb::Format(ricezione, QStringLiteral("dd/mm/yyyy")));
    ogStampa->Allineamento = S;
    FatPasStCampo(25, yv, 24, campo("CC_DA_IdFiscaleIVA_IdCodice"));
    FatPasStCampo(51, yv, 45, campo("CC_DA_CodiceFiscale"));
    // The supplier's account is printed as group, ledger and account joined by hyphens; without an
    // account the box stays blank rather than showing two bare hyphens.
    if (!vuoto(campo("ContoFor")))
        FatPasStCampo(90, yv, 45,
                      campo("GruppoFor") + QLatin1Char('-') + campo("MastroFor") + QLatin1Char('-') + campo("ContoFor"));
    FatPasStCampo(115, yv, 45, campo("DGD_Numero"));
    ogStampa->Allineamento = QStringLiteral("C");
    FatPasStCampo(158, yv, 19, vb::Format(ad_.LeggiCampo(RecTestata, QStringLiteral("DGD_Data")), QStringLiteral("dd/mm/yyyy")));
    FatPasStCampo(179, yv, 15, vb::Format(PaginaDocumento, QStringLiteral("0")));

    // Payment row.
    const float yp = 88 - r;
    QString h;
    // An empty handle is ruled out first, so the recordset is queried only when it was opened.
    const bool pagamenti = !RecPagamenti.isEmpty() && !ad_.NessunRecord(RecPagamenti);
    // A payment type in the extra data wins over the one in RecPagamenti. The guard closes the
    // recordset that LeggiADG opened, also if printing throws.
    if (LeggiADG(h, QStringLiteral("AltriDatiGestionali"), QStringLiteral("ASWTIPOPAG")) > 0) {
        db::ChiusuraRecordset chiusura{ad_, h};
        QString codice, descrizione;
        DividiTipoPag(ad_.LeggiCampo(h, QStringLiteral("ADG_RiferimentoTesto")).toString(), codice, descrizione);
        FatPasFont(8, N);
        // The code is printed centred with the alignment left by the header values; the
        // description after it switches to left.
        FatPasStCampo(1, yp, 13, codice);
        ogStampa->Allineamento = S;
        FatPasFont(9, N);
        FatPasStCampo(16, yp, 71, descrizione);
    } else if (pagamenti && !ad_.FineRecordset(RecPagamenti)) {
        const vb::Variant modalita = ad_.LeggiCampo(RecPagamenti, QStringLiteral("ModalitaPagamento"));
        FatPasFont(8, N);
        FatPasStCampo(1, yp, 13, modalita.toString());
        const QString descrizione = Decodifica(QStringLiteral("FEModPag"), modalita);
        ogStampa->Allineamento = S;
        FatPasFont(9, N);
        FatPasStCampo(16, yp, 71, descrizione);
    }
    // The bank comes from RecPagamenti whichever source supplied the payment type. The recordset
    // is read where it stands and may be past its end, hence the second check.
    if (pagamenti && !ad_.FineRecordset(RecPagamenti)) {
        ogStampa->Allineamento = S;
        FatPasFont(9, N);
        FatPasStCampo(89, yp, 105, ad_.LeggiCampo(RecPagamenti, QStringLiteral("IstitutoFinanziario")).toString());
    }
}

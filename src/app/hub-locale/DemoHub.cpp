/*
 * Fills a ModelloHub with demonstration data: an account, two companies, and received and issued
 * invoices. Every row of the two tables becomes a FatturaDemo, TestoFatturaDemo turns it into
 * FatturaPA XML, and AggiungiRicevuto or AggiungiEmesso reads that XML back to fill the document's
 * data. Dates are reckoned from the model's own clock, so the data look recent whenever they are
 * sown. The companies are replaced on each run but the documents are appended, so a second run
 * without Azzera in between doubles them.
 */
#include "DemoHub.h"

#include <cmath>

namespace hublocale {

namespace {

QString importo(double valore)
{
    // QString::number writes a decimal point whatever the locale, as the XML amounts need.
    return QString::number(valore, 'f', 2);
}

QString xmlTesto(QString testo)
{
    // The ampersand goes first: done second, it would turn the fresh "&lt;" into "&amp;lt;". The
    // two replacements are enough for element text but not for an attribute value, where quotes
    // count too.
    return testo.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"));
}

} // namespace

QByteArray TestoFatturaDemo(const FatturaDemo& f)
{
    const double imponibile = f.imponibile.toDouble();
    // Multiplying by 22 gives the tax in cents, rounded before the division: 245.90 gives 5409.8,
    // so 5410 and then 54.10, for a total of 300.00. A taxable amount that is not a number counts
    // as 0.
    const double imposta = std::round(imponibile * 22.0) / 100.0;
    // An absent VAT number leaves the whole element out instead of writing an empty one; the tax
    // code is treated the same way.
    const QString cessionario = f.pivaCessionario.isEmpty()
        ? QString()
        : QStringLiteral("<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>%1</IdCodice></IdFiscaleIVA>").arg(f.pivaCessionario);
    const QString cf = f.cfCessionario.isEmpty() ? QString() : QStringLiteral("<CodiceFiscale>%1</CodiceFiscale>").arg(f.cfCessionario);
    // The first arg call fills %1 to %9 and the second the markers left, %10 to %13, so the
    // arguments must stay in marker order. Markers %4 and %5 receive ready-made elements and must
    // not be escaped. ProgressivoInvio is the hash of the invoice number reduced to 0 to 99998 and
    // padded to five digits, so 42 becomes 00042.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<p:FatturaElettronica versione=\"FPR12\" xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">\n"
               "<FatturaElettronicaHeader>\n"
               "<DatiTrasmissione><IdTrasmittente><IdPaese>IT</IdPaese><IdCodice>%1</IdCodice></IdTrasmittente>"
               "<ProgressivoInvio>%2</ProgressivoInvio><FormatoTrasmissione>FPR12</FormatoTrasmissione>"
               "<CodiceDestinatario>0000000</CodiceDestinatario></DatiTrasmissione>\n"
               "<CedentePrestatore><DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>%1</IdCodice></IdFiscaleIVA>"
               "<Anagrafica><Denominazione>%3</Denominazione></Anagrafica><RegimeFiscale>RF01</RegimeFiscale></DatiAnagrafici>"
               "<Sede><Indirizzo>VIA DEI MILLE 12</Indirizzo><CAP>20100</CAP><Comune>MILANO</Comune><Provincia>MI</Provincia>"
               "<Nazione>IT</Nazione></Sede></CedentePrestatore>\n"
               "<CessionarioCommittente><DatiAnagrafici>%4%5<Anagrafica><Denominazione>%6</Denominazione></Anagrafica>"
               "</DatiAnagrafici><Sede><Indirizzo>VIA ROMA 1</Indirizzo><CAP>00100</CAP><Comune>ROMA</Comune>"
               "<Provincia>RM</Provincia><Nazione>IT</Nazione></Sede></CessionarioCommittente>\n"
               "</FatturaElettronicaHeader>\n"
               "<FatturaElettronicaBody>\n"
               "<DatiGenerali><DatiGeneraliDocumento><TipoDocumento>%7</TipoDocumento><Divisa>EUR</Divisa><Data>%8</Data>"
               "<Numero>%9</Numero><ImportoTotaleDocumento>%10</ImportoTotaleDocumento></DatiGeneraliDocumento></DatiGenerali>\n"
               "<DatiBeniServizi><DettaglioLinee><NumeroLinea>1</NumeroLinea><Descrizione>%11</Descrizione>"
               "<Quantita>1.00</Quantita><PrezzoUnitario>%12</PrezzoUnitario><PrezzoTotale>%12</PrezzoTotale>"
               "<AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>"
               "<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>%12</ImponibileImporto>"
               "<Imposta>%13</Imposta><EsigibilitaIVA>I</EsigibilitaIVA></DatiRiepilogo></DatiBeniServizi>\n"
               "<DatiPagamento><CondizioniPagamento>TP02</CondizioniPagamento><DettaglioPagamento>"
               "<ModalitaPagamento>MP05</ModalitaPagamento><DataScadenzaPagamento>%8</DataScadenzaPagamento>"
               "<ImportoPagamento>%10</ImportoPagamento></DettaglioPagamento></DatiPagamento>\n"
               "</FatturaElettronicaBody>\n"
               "</p:FatturaElettronica>\n")
        .arg(f.pivaCedente, QString::number(qHash(f.numero) % 99999).rightJustified(5, QLatin1Char('0')),
             xmlTesto(f.cedente), cessionario, cf, xmlTesto(f.cessionario), f.tipo, f.data, xmlTesto(f.numero))
        .arg(importo(imponibile + imposta), xmlTesto(f.descrizione), importo(imponibile), importo(imposta))
        .toUtf8();
}

void SeminaDemo(ModelloHub& modello, const QString& utente)
{
    const QDate oggi = modello.adesso().date();
    Account& a = modello.account();
    // No password is set here: accedi refuses every login until ImpostaPassword has stored a hash.
    a.utente = utente;
    a.codiceInstallazione = QStringLiteral("001");
    a.ragioneSociale = QStringLiteral("Studio dimostrativo");
    // The totals agree with the companies' figures below: 600 and 400 make 1000, 97 and 31 make
    // 128. Keep them in step when changing either.
    a.fattureAcquistate = 1000;
    a.fattureUtilizzate = 128;
    a.dataInizio = oggi.addYears(-1);
    a.dataFine = oggi.addYears(1);
    a.servizi = {{QStringLiteral("FEA"), QStringLiteral("Fatturazione elettronica attiva")},
                 {QStringLiteral("FEP"), QStringLiteral("Fatturazione elettronica passiva")},
                 {QStringLiteral("CSO"), QStringLiteral("Conservazione sostitutiva")}};

    Azienda demo;
    demo.partitaIva = QStringLiteral("09876543210");
    demo.id = QStringLiteral("HUB-DEMO-0001");
    demo.codiceFiscale = QStringLiteral("09876543210");
    demo.denominazione = QStringLiteral("Azienda dimostrativa");
    demo.progressivoInvio = QStringLiteral("00042");
    demo.attivazione = oggi.addYears(-1);
    demo.scadenza = oggi.addYears(1);
    demo.master = true;
    demo.consumi[oggi.year()] = {600, 97};
    Azienda seconda;
    seconda.partitaIva = QStringLiteral("11223344556");
    seconda.id = QStringLiteral("HUB-DEMO-0002");
    seconda.codiceFiscale = QStringLiteral("11223344556");
    seconda.denominazione = QStringLiteral("Filiale dimostrativa");
    seconda.progressivoInvio = QStringLiteral("00007");
    seconda.attivazione = oggi.addYears(-1);
    seconda.scadenza = oggi.addYears(1);
    seconda.master = false;
    seconda.consumi[oggi.year()] = {400, 31};
    // The order matters: the first company becomes the owner of documents added without a company
    // VAT number of their own.
    modello.aziende() = {demo, seconda};

    // Received: from the demo supplier ALPHA SRL and from GAMMA SPA, not in the archive.
    struct Ricevuta {
        const char* cedente;
        const char* piva;
        const char* numero;
        const char* descrizione;
        const char* imponibile;
        // Full days from the delivery by SdI to now; the invoice is dated three days earlier
        // still, so A-101 with 29 carries the date of 32 days ago.
        int giorniFa;
        bool allegato;
        bool firmata;
    };
    const Ricevuta ricevute[] = {
        {"ALPHA SRL", "01234567890", "A-101", "Consulenza gennaio", "1000.00", 29, false, false},
        {"ALPHA SRL", "01234567890", "A-102", "Consulenza febbraio", "1000.00", 26, false, false},
        {"ALPHA SRL", "01234567890", "A-103", "Materiale di consumo", "245.90", 23, true, false},
        {"ALPHA SRL", "01234567890", "A-104", "Assistenza tecnica", "380.00", 20, false, true},
        {"ALPHA SRL", "01234567890", "A-105", "Consulenza maggio", "1000.00", 17, false, false},
        {"ALPHA SRL", "01234567890", "A-106", "Noleggio attrezzature", "612.35", 14, false, false},
        {"ALPHA SRL", "01234567890", "A-107", "Consulenza luglio", "1000.00", 11, false, false},
        {"ALPHA SRL", "01234567890", "A-108", "Formazione del personale", "1500.00", 8, false, false},
        {"GAMMA SPA", "05544332211", "G/17/031", "Carta e cancelleria", "88.50", 25, false, false},
        {"GAMMA SPA", "05544332211", "G/17/077", "Toner e cartucce", "312.00", 12, false, false},
        {"GAMMA SPA", "05544332211", "G/17/120", "Arredi per ufficio", "2450.00", 5, false, false},
        {"ALPHA SRL", "01234567890", "A-109", "Consulenza novembre", "1000.00", 2, false, false},
    };
    const QDateTime adesso = modello.adesso();
    for (const Ricevuta& r : ricevute) {
        FatturaDemo f;
        f.cedente = QString::fromUtf8(r.cedente);
        f.pivaCedente = QString::fromLatin1(r.piva);
        f.cessionario = QStringLiteral("Azienda dimostrativa");
        f.pivaCessionario = QStringLiteral("09876543210");
        f.numero = QString::fromLatin1(r.numero);
        // Issued a few days before the SdI delivered it: this year's or last year's documents.
        const QDate data = adesso.addDays(-r.giorniFa - 3).date();
        f.data = data.toString(Qt::ISODate);
        f.descrizione = QString::fromUtf8(r.descrizione);
        f.imponibile = QString::fromLatin1(r.imponibile);
        DocumentoRicevuto d;
        d.xml = TestoFatturaDemo(f);
        // The byte counts are given because a C string ends at its first zero byte, which would
        // leave the closing pair empty. With both firmato and xml set, AggiungiRicevuto reads the
        // fields from the signed bytes and keeps xml as given.
        if (r.firmata)  // an envelope of our own around the invoice, as a signed file carries it
            d.firmato = QByteArray("0\x80\x06\x09*\x86H\x86\xf7\r\x01\x07\x02", 14) + d.xml + QByteArray("\x00\x00", 2);
        // The attachment's name is fixed to A-103, the one row with the flag.
        if (r.allegato)
            d.allegati = {{QStringLiteral("bolla-A-103.txt"),
                           QStringLiteral("Documento di trasporto n. 55 del %1\n").arg(data.toString(QStringLiteral("dd/MM/yyyy"))).toUtf8()}};
        d.ricezioneSdi = adesso.addDays(-r.giorniFa).addSecs(-3600);
        d.partitaIvaAzienda = demo.partitaIva;
        // An invoice number may hold slashes, which a file name cannot: G/17/031 becomes
        // IT05544332211_G-17-031.xml. The replacement works on a copy, so f.numero keeps its
        // slashes.
        d.nomeFile = QStringLiteral("IT%1_%2.xml").arg(f.pivaCedente, QString(f.numero).replace(QLatin1Char('/'), QLatin1Char('-')));
        modello.AggiungiRicevuto(d);
    }

    // Issued, on the Hub in several states.
    struct Emessa {
        const char* numero;
        int giorniFa;
        const char* stato;
        const char* imponibile;
    };
    // None of these is in DN or IC, the two states passoSdi moves on, so they stay as sown until
    // an operation changes them.
    const Emessa emesse[] = {{"E-201", 20, "CO", "850.00"}, {"E-202", 12, "DF", "120.00"}, {"E-203", 6, "DC", "2300.00"},
                             {"E-204", 3, "DF", "45.50"}};
    for (const Emessa& e : emesse) {
        FatturaDemo f;
        f.cedente = QStringLiteral("Azienda dimostrativa");
        f.pivaCedente = QStringLiteral("09876543210");
        f.cessionario = QStringLiteral("Cliente collegato RC");
        f.pivaCessionario = QStringLiteral("01122334455");
        f.numero = QString::fromLatin1(e.numero);
        f.data = oggi.addDays(-e.giorniFa).toString(Qt::ISODate);
        f.descrizione = QStringLiteral("Prestazione di servizi");
        f.imponibile = QString::fromLatin1(e.imponibile);
        DocumentoEmesso d;
        d.contenuto = TestoFatturaDemo(f);
        d.nomeHub = QStringLiteral("IT09876543210_") + f.numero + QStringLiteral(".xml");
        d.stato = QString::fromLatin1(e.stato);
        d.partitaIvaAzienda = demo.partitaIva;
        d.creazione = adesso.addDays(-e.giorniFa);
        // AggiungiEmesso takes the document by value, so the id it assigns does not reach d; the
        // stored copy has to be found again by the returned id.
        const QString id = modello.AggiungiEmesso(d);
        if (d.stato == QLatin1String("CO"))
            for (DocumentoEmesso& x : modello.emessi())
                if (x.id == id) {
                    // A document in CO needs what passoSdi would have written: reception, ten
                    // minutes after creation here, delivery, after thirty, and the RC receipt. The
                    // receipt's name is fixed to E-201, the only row in that state.
                    x.ricezioneSdi = d.creazione.addSecs(600);
                    x.identificativoSdi = QStringLiteral("700123");
                    x.consegna = d.creazione.addSecs(1800);
                    x.notifiche.append({QStringLiteral("RC"), x.consegna, QStringLiteral("IT09876543210_E-201_RC_001.xml"),
                                        QByteArray("<?xml version=\"1.0\"?><RicevutaConsegna/>")});
                }
    }
    // The account and the companies were written in place, so the change is flagged here.
    modello.indiceModificato = true;
}

} // namespace hublocale

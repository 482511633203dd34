#include "platform/print/TrasportoEmail.h"

#include "platform/print/IndirizziEmail.h"
#include "platform/vb/FileInLettura.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QUuid>
#include <curl/curl.h>

namespace stampa {

namespace {

// Far above what a mail server takes; a bound on what is read into memory.
constexpr qint64 MassimoAllegato = 64LL * 1024 * 1024;
// The longest line of a header field that carries encoded words, and the longest encoded word.
constexpr int MassimoRiga = 76;
constexpr int MassimoParola = 75;
// "=?UTF-8?B?" and "?=" around the base64 text of an encoded word; a shorter room than the
// smallest word holding one character of four bytes moves the word to the next line.
constexpr int CorniceParola = 12;
constexpr int MinimoParola = CorniceParola + 8;

// Header texts never carry a line break: a CR or LF would start a header of its own.
QString pulito(QString t)
{
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.trimmed();
}

bool asciiStampabile(const QString& t)
{
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// One header field, folded (CR LF and a blank) between words so that no line passes 76
// characters, the limit of a line that carries encoded words.
class Intestazione {
public:
    explicit Intestazione(const char* nome) : testo_(QByteArray(nome) + ':'), colonna_(int(testo_.size())) {}

    // " parola", on the next line when this one has no room for it.
    void parola(const QByteArray& p)
    {
        if (colonna_ + 1 + p.size() > MassimoRiga && !primaDellaRiga_) {
            testo_ += "\r\n";
            colonna_ = 0;
        }
        testo_ += ' ' + p;
        colonna_ += 1 + int(p.size());
        primaDellaRiga_ = false;
    }
    // Joined to the word before (a "," after an address).
    void attacca(const QByteArray& p)
    {
        testo_ += p;
        colonna_ += int(p.size());
    }
    // The text in encoded words of whole characters: each fits the room left on its line, else
    // starts the next one.
    void codificato(const QString& t)
    {
        const QList<uint> caratteri = t.toUcs4();
        QByteArray pezzo;
        // The room for the next word: what is left on this line, else a line of its own.
        auto spazio = [this] {
            const int resto = MassimoRiga - colonna_ - 1;
            return !primaDellaRiga_ && resto < MinimoParola ? MassimoParola : std::min(MassimoParola, resto);
        };
        auto emetti = [&] {
            parola("=?UTF-8?B?" + pezzo.toBase64() + "?=");
            pezzo.clear();
        };
        int misura = spazio();
        for (const uint c : caratteri) {
            const QByteArray byte = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toUtf8();
            if (!pezzo.isEmpty() && (pezzo.size() + byte.size() + 2) / 3 * 4 > misura - CorniceParola) {
                emetti();
                misura = spazio();
            }
            pezzo += byte;
        }
        if (!pezzo.isEmpty())
            emetti();
    }
    // A free text (the subject): as it is when printable ASCII that folds at its blanks, else in
    // encoded words.
    void testoLibero(const QString& t)
    {
        const QStringList parole = t.split(QLatin1Char(' '));
        const bool comeScritto = asciiStampabile(t) && !t.contains(QStringLiteral("=?")) &&
                           std::all_of(parole.cbegin(), parole.cend(), [](const QString& p) { return p.size() < MassimoParola; });
        if (!comeScritto) {
            codificato(t);
            return;
        }
        for (const QString& p : parole)
            parola(p.toLatin1());
    }
    QByteArray fine() const { return testo_ + "\r\n"; }

private:
    QByteArray testo_;
    int colonna_;
    // Nothing was written on the header's first line yet: its first word stays there.
    bool primaDellaRiga_ = true;
};

// A display name: as it is when made of plain words, quoted when it holds other signs (a comma,
// a dot, a quote), in encoded words when it has accented letters.
void nome(Intestazione& i, const QString& n)
{
    if (n.isEmpty())
        return;
    if (!asciiStampabile(n)) {
        i.codificato(n);
        return;
    }
    static const QString atomo = QStringLiteral("!#$%&'*+-/=?^_`{|}~ ");
    if (std::all_of(n.cbegin(), n.cend(), [](QChar c) { return c.isLetterOrNumber() || atomo.contains(c); }) &&
        !n.contains(QStringLiteral("=?"))) {
        for (const QString& p : n.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            i.parola(p.toLatin1());
        return;
    }
    QString q = n;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    i.parola('"' + q.toLatin1() + '"');
}

QByteArray campoIndirizzi(const char* campo, const QList<IndirizzoEmail>& indirizzi)
{
    Intestazione i(campo);
    for (qsizetype k = 0; k < indirizzi.size(); ++k) {
        nome(i, indirizzi[k].nome);
        i.parola('<' + indirizzi[k].casella.toLatin1() + '>');
        if (k + 1 < indirizzi.size())
            i.attacca(",");
    }
    return i.fine();
}

QByteArray campoTesto(const char* campo, const QString& testo)
{
    Intestazione i(campo);
    i.testoLibero(testo);
    return i.fine();
}

// RFC 5322: English day and month names, the offset from UTC in digits (never a zone's
// abbreviation, which readers take for UTC).
QByteArray data(const QDateTime& quando)
{
    const int scarto = quando.offsetFromUtc();
    const int minuti = std::abs(scarto) / 60;
    return QLocale::c().toString(quando, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() + (scarto < 0 ? '-' : '+') +
           QByteArray::number(minuti / 60).rightJustified(2, '0') + QByteArray::number(minuti % 60).rightJustified(2, '0');
}

// A header field with one parameter (RFC 2045, 2183): `nome="valore"` as a quoted string (with
// \" and \\) when the value is printable ASCII and fits a line of 76; else in RFC 2231's
// percent-encoded UTF-8, cut where needed into numbered sections of whole characters, one a line.
QByteArray campoConParametro(const QByteArray& inizio, const char* nome, const QString& valore)
{
    const QString v = pulito(valore);
    if (asciiStampabile(v)) {
        QByteArray citato = v.toLatin1();
        citato.replace('\\', "\\\\");
        citato.replace('"', "\\\"");
        const QByteArray parametro = nome + QByteArray("=\"") + citato + '"';
        if (inizio.size() + 2 + parametro.size() <= MassimoRiga)
            return inizio + "; " + parametro + "\r\n";
        if (1 + parametro.size() <= MassimoRiga)
            return inizio + ";\r\n " + parametro + "\r\n";
    }
    // RFC 5987's attr-char: the signs that need no percent in any reader.
    static const QByteArray libero = "!#$&+-.^_`|~";
    QList<QByteArray> caratteri;
    for (const uint c : v.toUcs4()) {
        QByteArray codificato;
        for (const char b : QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toUtf8()) {
            const bool senzaPercento = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || libero.contains(b);
            codificato += senzaPercento ? QByteArray(1, b) : '%' + QByteArray(1, b).toHex().toUpper();
        }
        caratteri << codificato;
    }
    const QByteArray intero = caratteri.join();
    const QByteArray unico = nome + QByteArray("*=UTF-8''") + intero;
    if (inizio.size() + 2 + unico.size() <= MassimoRiga)
        return inizio + "; " + unico + "\r\n";
    QByteArray campo = inizio;
    QByteArray sezione;
    int numero = 0;
    const auto testa = [&] { return ' ' + QByteArray(nome) + '*' + QByteArray::number(numero) + "*=" + (numero == 0 ? "UTF-8''" : ""); };
    const auto chiudi = [&] {
        campo += ";\r\n" + testa() + sezione;
        sezione.clear();
        ++numero;
    };
    for (const QByteArray& c : caratteri) {
        // The section's line: its head, the text and the ";" that may follow it.
        if (!sezione.isEmpty() && testa().size() + sezione.size() + c.size() + 1 > MassimoRiga)
            chiudi();
        sezione += c;
    }
    chiudi();
    return campo + "\r\n";
}

QByteArray aRighe(const QByteArray& base64)
{
    QByteArray out;
    for (int i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

// Every address of a message, read before anything is composed or sent.
struct Buste {
    IndirizzoEmail mittente;
    QList<IndirizzoEmail> destinatari;
    QList<IndirizzoEmail> risposta;
};

// Empty when every address can be sent, else why not (the unreadable ones named as written).
QString leggiBuste(const MessaggioEmail& m, Buste& b)
{
    const ElencoIndirizzi mittente = LeggiIndirizzi(pulito(m.Mittente));
    ElencoIndirizzi destinatari;
    for (const QString& d : m.Destinatari) {
        const ElencoIndirizzi e = LeggiIndirizzi(pulito(d));
        destinatari.indirizzi += e.indirizzi;
        destinatari.nonValidi += e.nonValidi;
    }
    const ElencoIndirizzi risposta = LeggiIndirizzi(pulito(m.RispondiA));
    if (mittente.indirizzi.isEmpty() && mittente.nonValidi.isEmpty())
        return QStringLiteral("mittente, destinatario o server mancante");
    if (mittente.indirizzi.size() != 1 || !mittente.nonValidi.isEmpty())
        return QStringLiteral("indirizzo del mittente non valido: ") + pulito(m.Mittente);
    if (!destinatari.nonValidi.isEmpty())
        return (destinatari.nonValidi.size() == 1 ? QStringLiteral("indirizzo non valido: ") : QStringLiteral("indirizzi non validi: ")) +
               destinatari.nonValidi.join(QStringLiteral("; "));
    if (destinatari.indirizzi.isEmpty())
        return QStringLiteral("mittente, destinatario o server mancante");
    if (!risposta.nonValidi.isEmpty())
        return QStringLiteral("indirizzo di risposta non valido: ") + risposta.nonValidi.join(QStringLiteral("; "));
    b.mittente = mittente.indirizzi.first();
    b.destinatari = destinatari.indirizzi;
    b.risposta = risposta.indirizzi;
    return {};
}

QByteArray componi(const MessaggioEmail& m, const Buste& b, const QByteArray& confine, QString* errore)
{
    QByteArray s;
    s += "Date: " + data(m.Data.isValid() ? m.Data : QDateTime::currentDateTime()) + "\r\n";
    s += campoIndirizzi("From", {b.mittente});
    s += campoIndirizzi("To", b.destinatari);
    if (!b.risposta.isEmpty())
        s += campoIndirizzi("Reply-To", b.risposta);
    if (m.Notifica)
        s += campoIndirizzi("Disposition-Notification-To", {b.mittente});
    s += campoTesto("Subject", pulito(m.Oggetto));
    s += "MIME-Version: 1.0\r\n";
    s += "Content-Type: multipart/mixed; boundary=\"" + confine + "\"\r\n\r\n";
    s += "--" + confine + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    s += aRighe(m.Testo.toUtf8().toBase64());
    if (!m.Allegato.isEmpty()) {
        // A PDF that cannot be read whole is no e-mail: never one with an empty attachment.
        const vb::FileInLettura pdf = vb::FileInLettura::Leggi(m.Allegato, MassimoAllegato);
        if (pdf.esito() != vb::FileInLettura::Esito::Letto) {
            if (errore)
                *errore = QStringLiteral("allegato non leggibile: ") + QFileInfo(m.Allegato).fileName();
            return {};
        }
        const QString nome = QFileInfo(m.Allegato).fileName();
        s += "--" + confine + "\r\n" + campoConParametro("Content-Type: application/pdf", "name", nome) +
             "Content-Transfer-Encoding: base64\r\n" + campoConParametro("Content-Disposition: attachment", "filename", nome) + "\r\n";
        s += aRighe(pdf.dati().toBase64());
    }
    s += "--" + confine + "--\r\n";
    return s;
}

struct Lettore {
    QByteArray dati;
    qsizetype pos = 0;
};

size_t leggi(char* buf, size_t size, size_t n, void* utente)
{
    auto* l = static_cast<Lettore*>(utente);
    const size_t quanti = std::min<size_t>(size * n, size_t(l->dati.size() - l->pos));
    memcpy(buf, l->dati.constData() + l->pos, quanti);
    l->pos += qsizetype(quanti);
    return quanti;
}

// From libcurl's record of the conversation (commands out, answer lines in): the server's answer
// to each RCPT TO, and the first other command it refused with its answer, to tell the user
// which. Nothing else of it is kept, the login's least of all (of a command only its verb).
struct Conversazione {
    bool inAttesa = false;
    QString destinatario;
    QHash<QString, QString> risposte;  // by address in lower case
    QByteArray comando;                // the last one sent: EHLO, STARTTLS, AUTH, MAIL, DATA ...
    QByteArray rifiutato;              // the first command answered 4xx/5xx (RCPT aside)
    QString rifiuto;                   // and that answer
};

int osserva(CURL*, curl_infotype tipo, char* dati, size_t n, void* utente)
{
    auto* c = static_cast<Conversazione*>(utente);
    const QByteArray riga = QByteArray(dati, qsizetype(n)).trimmed();
    if (tipo == CURLINFO_HEADER_OUT) {
        // The login's exchanges after AUTH are credentials, never a command of their own.
        static const QByteArrayList verbi = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"};
        const QByteArray verbo = riga.split(' ').constFirst().toUpper();
        if (verbi.contains(verbo))
            c->comando = verbo;
        c->inAttesa = riga.startsWith("RCPT TO:");
        if (c->inAttesa)
            c->destinatario = QString::fromLatin1(riga.mid(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    } else if (tipo == CURLINFO_HEADER_IN && riga.size() >= 3 && (riga.size() == 3 || riga[3] != '-')) {
        // The last line of an answer ("250-" lines go on).
        const QString risposta = QString::fromLatin1(riga);
        if (c->inAttesa)
            c->risposte.insert(c->destinatario.toLower(), risposta);
        else if ((riga[0] == '4' || riga[0] == '5') && c->rifiutato.isEmpty()) {
            c->rifiutato = c->comando;
            c->rifiuto = risposta;
        }
        c->inAttesa = false;
    }
    return 0;
}

// Why nobody got the message, as the user reads it: what failed of the connection, the login or
// the message; libcurl's and the server's own words go to the log.
QString motivoEmail(CURLcode esito, long codice, const Conversazione& c, const QString& server, const QString& mittente)
{
    if (esito == CURLE_LOGIN_DENIED || codice == 535)
        return QStringLiteral("nome utente o password rifiutati dal server di posta");
    switch (esito) {
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("il server di posta non offre la connessione cifrata (STARTTLS)");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return QStringLiteral("connessione cifrata con il server di posta non riuscita (certificato non valido?)");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("server di posta non trovato: ") + server;
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("server di posta non raggiungibile: ") + server;
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("il server di posta non ha risposto in tempo");
    default:
        break;
    }
    // A refusal: the step the server refused.
    if (c.rifiutato == "MAIL")
        return QStringLiteral("mittente rifiutato dal server di posta: ") + mittente;
    if (c.rifiutato == "DATA")
        return QStringLiteral("messaggio rifiutato dal server di posta");
    if (c.rifiutato == "STARTTLS")
        return QStringLiteral("il server di posta non offre la connessione cifrata (STARTTLS)");
    switch (esito) {
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("connessione interrotta dal server di posta");
    default:
        return QStringLiteral("errore nella comunicazione con il server di posta");
    }
}

#if LIBCURL_VERSION_NUM >= 0x080200
constexpr CURLoption AccettaRifiuti = CURLOPT_MAIL_RCPT_ALLOWFAILS;
#else
constexpr CURLoption AccettaRifiuti = CURLOPT_MAIL_RCPT_ALLLOWFAILS;
#endif

} // namespace

QString RisultatoEmail::IndirizziRifiutati() const
{
    QStringList indirizzi;
    for (const DestinatarioRifiutato& d : rifiutati)
        indirizzi << d.indirizzo;
    return indirizzi.join(QStringLiteral("; "));
}

QByteArray TrasportoCurl::Componi(const MessaggioEmail& m, const QByteArray& confine, QString* errore)
{
    Buste b;
    const QString rifiuto = leggiBuste(m, b);
    if (!rifiuto.isEmpty()) {
        if (errore)
            *errore = rifiuto;
        return {};
    }
    return componi(m, b, confine, errore);
}

RisultatoEmail TrasportoCurl::Invia(const MessaggioEmail& m)
{
    RisultatoEmail r;
    Buste b;
    r.errore = leggiBuste(m, b);
    if (r.errore.isEmpty() && m.Server.trimmed().isEmpty())
        r.errore = QStringLiteral("mittente, destinatario o server mancante");
    if (!r.errore.isEmpty())
        return r;
    Lettore l;
    l.dati = componi(m, b, "=_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1(), &r.errore);
    if (l.dati.isEmpty())
        return r;
    CURL* c = curl_easy_init();
    if (!c) {
        r.errore = QStringLiteral("libcurl non disponibile");
        return r;
    }
    QString server = pulito(m.Server);
    int porta = m.Porta;
    if (server.contains(QLatin1Char(':'))) {
        if (porta == 0)
            porta = server.section(QLatin1Char(':'), 1).toInt();
        server = server.section(QLatin1Char(':'), 0, 0);
    }
    if (porta == 0)
        porta = m.Ssl ? 465 : 587;
    // TLS always: implicit with SSL, else STARTTLS, required before any credential is sent.
    const QByteArray url = (m.Ssl ? QStringLiteral("smtps://") : QStringLiteral("smtp://")).toUtf8() + server.toUtf8() + ":" +
                           QByteArray::number(porta);
    const QByteArray login = m.Login.toUtf8(), pwd = m.Password.toUtf8();
    const QByteArray da = "<" + b.mittente.casella.toLatin1() + ">";
    curl_slist* destinatari = nullptr;
    for (const IndirizzoEmail& d : b.destinatari)
        destinatari = curl_slist_append(destinatari, ("<" + d.casella.toLatin1() + ">").constData());
    Conversazione conversazione;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    if (!m.Ssl)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!Ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(Ca).constData());
    if (!login.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pwd.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, da.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinatari);
    // A recipient refused goes on to the others; the conversation tells which one.
    curl_easy_setopt(c, AccettaRifiuti, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, osserva);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &conversazione);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, leggi);
    curl_easy_setopt(c, CURLOPT_READDATA, &l);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    char erroreCurl[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erroreCurl);
    const CURLcode esito = curl_easy_perform(c);
    long codice = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &codice);
    curl_slist_free_all(destinatari);
    curl_easy_cleanup(c);

    // libcurl goes on to the message only once every recipient has its answer.
    for (const IndirizzoEmail& d : b.destinatari) {
        const QString risposta = conversazione.risposte.value(d.casella.toLower());
        if (risposta.startsWith(QLatin1Char('2')))
            r.accettati << d.casella;
        else
            r.rifiutati.append({d.casella, risposta});
    }
    if (esito == CURLE_OK) {
        r.esito = EsitoEmail::Inviata;
        return r;
    }
    // Nobody got it.
    const bool tuttiRifiutati = std::all_of(r.rifiutati.cbegin(), r.rifiutati.cend(),
                                            [](const DestinatarioRifiutato& x) { return !x.risposta.isEmpty(); });
    if (r.accettati.isEmpty() && tuttiRifiutati) {
        r.errore = QStringLiteral("destinatari rifiutati dal server: ") + r.IndirizziRifiutati();
    } else {
        r.errore = motivoEmail(esito, codice, conversazione, server, b.mittente.casella);
        qWarning().noquote() << QStringLiteral("E-mail: %1 (%2); ultimo comando %3, rifiuto %4")
                                    .arg(QString::fromUtf8(curl_easy_strerror(esito)), QString::fromUtf8(erroreCurl),
                                         QString::fromLatin1(conversazione.comando), conversazione.rifiuto);
    }
    r.accettati.clear();
    r.rifiutati.clear();
    r.esito = esito == CURLE_LOGIN_DENIED || codice == 535 ? EsitoEmail::AutenticazioneRifiutata : EsitoEmail::Errore;
    return r;
}

} // namespace stampa

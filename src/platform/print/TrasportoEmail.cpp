#include "platform/print/TrasportoEmail.h"

#include "platform/vb/FileInLettura.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <curl/curl.h>

namespace stampa {

namespace {

// Far above what a mail server takes; a bound on what is read into memory.
constexpr qint64 MassimoAllegato = 64LL * 1024 * 1024;

// Header texts never carry a line break: a CR or LF would start a header of its own.
QString pulito(QString t)
{
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.trimmed();
}

QByteArray intestazione(const QString& t)
{
    const QString p = pulito(t);
    bool ascii = true;
    for (QChar c : p)
        ascii = ascii && c.unicode() < 128;
    return ascii ? p.toUtf8() : "=?UTF-8?B?" + p.toUtf8().toBase64() + "?=";
}

QByteArray indirizzoCompleto(const QString& t)
{
    const QString indirizzo = TrasportoCurl::Indirizzo(t);
    const int lt = t.indexOf(QLatin1Char('<'));
    QString nome = lt > 0 ? pulito(t.left(lt)) : QString();
    nome.remove(QLatin1Char('"'));
    if (nome.isEmpty())
        return "<" + indirizzo.toUtf8() + ">";
    return intestazione(nome) + " <" + indirizzo.toUtf8() + ">";
}

QByteArray aRighe(const QByteArray& base64)
{
    QByteArray out;
    for (int i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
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

} // namespace

QString TrasportoCurl::Indirizzo(const QString& testo)
{
    static const QRegularExpression re(QStringLiteral("([A-Za-z0-9._%+'-]+@[A-Za-z0-9.-]+)"));
    const int lt = testo.indexOf(QLatin1Char('<'));
    const QString dove = lt >= 0 ? testo.mid(lt + 1, testo.indexOf(QLatin1Char('>'), lt) - lt - 1) : testo;
    const auto m = re.match(pulito(dove));
    return m.hasMatch() && m.captured(1) == pulito(dove) ? m.captured(1) : QString();
}

QByteArray TrasportoCurl::Componi(const MessaggioEmail& m, const QByteArray& confine, QString* errore)
{
    QByteArray s;
    s += "Date: " + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss t")).toUtf8() + "\r\n";
    s += "From: " + indirizzoCompleto(m.Mittente) + "\r\n";
    QByteArrayList a;
    for (const QString& d : m.Destinatari)
        a << indirizzoCompleto(d);
    s += "To: " + a.join(", ") + "\r\n";
    if (!Indirizzo(m.RispondiA).isEmpty())
        s += "Reply-To: " + indirizzoCompleto(m.RispondiA) + "\r\n";
    if (m.Notifica)
        s += "Disposition-Notification-To: " + indirizzoCompleto(m.Mittente) + "\r\n";
    s += "Subject: " + intestazione(m.Oggetto) + "\r\n";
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
        const QByteArray nome = intestazione(QFileInfo(m.Allegato).fileName());
        s += "--" + confine + "\r\nContent-Type: application/pdf; name=\"" + nome +
             "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + nome + "\"\r\n\r\n";
        s += aRighe(pdf.dati().toBase64());
    }
    s += "--" + confine + "--\r\n";
    return s;
}

EsitoEmail TrasportoCurl::Invia(const MessaggioEmail& m, QString& errore)
{
    const QString mittente = Indirizzo(m.Mittente);
    if (mittente.isEmpty() || m.Destinatari.isEmpty() || m.Server.trimmed().isEmpty()) {
        errore = QStringLiteral("mittente, destinatario o server mancante");
        return EsitoEmail::Errore;
    }
    Lettore l;
    l.dati = Componi(m, "=_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1(), &errore);
    if (l.dati.isEmpty())
        return EsitoEmail::Errore;
    CURL* c = curl_easy_init();
    if (!c) {
        errore = QStringLiteral("libcurl non disponibile");
        return EsitoEmail::Errore;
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
    const QByteArray da = "<" + mittente.toUtf8() + ">";
    curl_slist* destinatari = nullptr;
    for (const QString& d : m.Destinatari) {
        const QString ind = Indirizzo(d);
        if (!ind.isEmpty())
            destinatari = curl_slist_append(destinatari, ("<" + ind.toUtf8() + ">").constData());
    }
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
    curl_easy_setopt(c, CURLOPT_READFUNCTION, leggi);
    curl_easy_setopt(c, CURLOPT_READDATA, &l);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    const CURLcode r = curl_easy_perform(c);
    long risposta = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &risposta);
    curl_slist_free_all(destinatari);
    curl_easy_cleanup(c);
    if (r == CURLE_OK)
        return EsitoEmail::Inviata;
    errore = QString::fromUtf8(curl_easy_strerror(r));
    return r == CURLE_LOGIN_DENIED || risposta == 535 ? EsitoEmail::AutenticazioneRifiutata : EsitoEmail::Errore;
}

} // namespace stampa

// Recipients read as the mail standard writes them, and the message as the composer writes it:
// no address dropped without a refusal, dates with their offset, encoded words within 75.

#include "platform/print/IndirizziEmail.h"
#include "platform/print/TrasportoEmail.h"
#include "support/TestKit.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using testkit::s;

QString elenco(const stampa::ElencoIndirizzi& e)
{
    QStringList fuori;
    for (const stampa::IndirizzoEmail& a : e.indirizzi)
        fuori << (a.nome.isEmpty() ? QString() : a.nome + s(" ")) + s("<") + a.casella + s(">");
    for (const QString& n : e.nonValidi)
        fuori << s("NON VALIDO[") + n + s("]");
    return fuori.join(s(" | "));
}

TEST(IndirizziEmail, ComeLiScriveLoStandard)
{
    const struct {
        const char* scritto;
        const char* letto;
    } casi[] = {
        {"acq@rossi.it", "<acq@rossi.it>"},
        {"acq@rossi.it, amm@rossi.it; spe@rossi.it;", "<acq@rossi.it> | <amm@rossi.it> | <spe@rossi.it>"},
        {"a&b@rossi.it,x=y@rossi.it", "<a&b@rossi.it> | <x=y@rossi.it>"},
        {"fatture@città.it", "<fatture@xn--citt-3na.it>"},
        {"\"Rossi, Mario\" <m@x.it>", "Rossi, Mario <m@x.it>"},
        {"Rossi, Mario <m@x.it>", "Mario <m@x.it> | NON VALIDO[Rossi]"},
        {"Società Rossi <m@x.it>", "Società Rossi <m@x.it>"},
        {"\"Uff. \\\"acquisti\\\"\" <m@x.it>", "Uff. \"acquisti\" <m@x.it>"},
        {"m@x.it (Mario, ufficio)", "<m@x.it>"},
        {"Mario (ufficio; acquisti) <m@x.it>", "Mario <m@x.it>"},
        {"Gruppo: a@b.it, c@d.it;", "<c@d.it> | NON VALIDO[Gruppo: a@b.it]"},
        {"fattùre@rossi.it", "NON VALIDO[fattùre@rossi.it]"},
        {"\"mario rossi\"@x.it", "NON VALIDO[\"mario rossi\"@x.it]"},
        {"Mario <m@x.it", "NON VALIDO[Mario <m@x.it]"},
        {"a@b", "NON VALIDO[a@b]"},
        {"a@-b.it, a..b@x.it, .a@x.it, a@b@c.it, @x.it", "NON VALIDO[a@-b.it] | NON VALIDO[a..b@x.it] | NON VALIDO[.a@x.it] | "
                                                      "NON VALIDO[a@b@c.it] | NON VALIDO[@x.it]"},
        {"<a@x.it> <b@x.it>", "NON VALIDO[<a@x.it> <b@x.it>]"},
        {"Mario <m@x.it> altro", "NON VALIDO[Mario <m@x.it> altro]"},
        {" ; , ", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(elenco(stampa::LeggiIndirizzi(s(c.scritto))).toStdString(), c.letto) << c.scritto;
}

// The header block of a composed message: its lines, each CR LF gone.
QStringList righeIntestazione(const QByteArray& messaggio)
{
    // The cut falls before the first empty line, so neither the body nor the headers of the parts
    // inside it are read as message headers.
    const QByteArray testa = messaggio.left(messaggio.indexOf("\r\n\r\n"));
    QStringList righe;
    // Splitting at LF leaves a CR on each line except the last, whose CR LF went with the cut;
    // hence the test before chopping. Latin-1 gives one character per byte, so the size checks on
    // these lines count bytes.
    for (const QByteArray& r : testa.split('\n'))
        righe << QString::fromLatin1(r.endsWith('\r') ? r.chopped(1) : r);
    return righe;
}

// A field unfolded (its continuation lines joined), without its name.
QString campo(const QStringList& righe, const QString& nome)
{
    // The value keeps the blank after the colon, which is why the expected texts in the tables
    // begin with one. A field that is not there gives an empty string, and if one occurs twice the
    // later one wins.
    QString valore;
    bool dentro = false;
    for (const QString& r : righe) {
        // The name has to start the line and be followed by its colon, so asking for "To" does not
        // pick up "Reply-To:".
        if (r.startsWith(nome + s(":"))) {
            dentro = true;
            valore = r.mid(nome.size() + 1);
        } else if (dentro && r.startsWith(QLatin1Char(' '))) {
            // The blank that opens a continuation line is kept, as it is the separator between the
            // words on either side of the fold.
            valore += r;
        } else {
            // Another field closes the one being read; without this its continuation lines would
            // be added to the wrong value.
            dentro = false;
        }
    }
    return valore;
}

// The text of a field's encoded words; every word a whole UTF-8 text of its own.
QString decodifica(const QString& valore, bool& intere)
{
    QString testo;
    intere = true;
    // Blanks between encoded words are dropped, as RFC 2047 has a reader do, so a blank of the
    // subject survives only if it was encoded inside a word.
    for (const QString& parola : valore.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!parola.startsWith(s("=?UTF-8?B?")) || !parola.endsWith(s("?="))) {
            testo += parola;
            continue;
        }
        // The opening mark is 10 characters and the closing one 2, so the payload is the size less
        // 12: in "=?UTF-8?B?w6g=?=", 16 characters long, it is the 4 of "w6g=", which decode to
        // "è".
        const QByteArray byte = QByteArray::fromBase64(parola.mid(10, parola.size() - 12).toLatin1());
        // A new stateless decoder for each word: a character cut between two words counts as an
        // error in the first, instead of being completed by the second.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        testo += utf8.decode(byte);
        intere = intere && !utf8.hasError();
    }
    return testo;
}

// The smallest message these tests compose: one valid sender, one valid recipient, a subject and a
// text. Each test changes only the field it is about, so a refusal can be traced to that field.
stampa::MessaggioEmail messaggio()
{
    stampa::MessaggioEmail m;
    m.Mittente = s("\"Studio Rossi\" <studio@esempio.it>");
    m.Destinatari = {s("cliente@esempio.it")};
    m.Oggetto = s("Fattura");
    m.Testo = s("Testo");
    return m;
}

TEST(ComposizioneEmail, OggettiInParoleCodificateEntroIlLimite)
{
    // The trailing blank keeps the repeated copies apart; it is also why the result is compared
    // with the trimmed subject.
    const QString lungo = s("Fattura n° 12 della società Più Città Srl: è già pagata, perché l'importo è corretto ");
    const QString oggetti[] = {
        lungo,                                   // 86 characters, accented
        lungo + lungo + lungo,                   // folded over several lines
        s("Fattura 🧾 n° 12 — €1.234,50 ✓ ") + lungo,  // four-byte characters
        s("Fattura n. 12 del 15/03/2024 dello Studio Rossi, Bianchi e associati, via Roma 1, 00100 Roma"),
        s("Prezzo =?UTF-8?B?eA==?= scritto così"),  // text that looks encoded is encoded
        s("è"),
    };
    for (const QString& oggetto : oggetti) {
        SCOPED_TRACE(oggetto.toStdString());
        stampa::MessaggioEmail m = messaggio();
        m.Oggetto = oggetto;
        const QStringList righe = righeIntestazione(stampa::TrasportoCurl::Componi(m, "CONFINE"));
        // A continuation line is one blank and a word, so a word of 75 makes a line of 76. The
        // first line has less room: "Subject: " takes 9, which leaves 67 for its word.
        for (const QString& r : righe)
            EXPECT_LE(r.size(), 76) << r.toStdString();
        const QString valore = campo(righe, s("Subject"));
        for (const QString& parola : valore.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_LE(parola.size(), 75) << parola.toStdString();
        bool intere = false;
        // A plain subject is not decoded, since the decoder would swallow the blanks between its
        // words: only the blank after the colon is removed, and there are no encoded words that
        // could be cut.
        const QString letto = valore.contains(s("=?UTF-8?B?")) ? decodifica(valore, intere) : (intere = true, valore.mid(1));
        EXPECT_EQ(letto.toStdString(), oggetto.trimmed().toStdString());
        EXPECT_TRUE(intere);
    }
}

TEST(ComposizioneEmail, DataConLoScartoInCifre)
{
    // Rome appears twice because its offset depends on the day: +0100 in January, +0200 on the
    // evening of 31 March 2024, when summer time had begun that morning. Kolkata checks that half
    // an hour is written as minutes, +0530, and New York the negative sign.
    const struct {
        QDateTime quando;
        const char* atteso;
    } casi[] = {
        {QDateTime(QDate(2024, 3, 31), QTime(23, 30), QTimeZone("Europe/Rome")), "Date: Sun, 31 Mar 2024 23:30:00 +0200"},
        {QDateTime(QDate(2024, 1, 15), QTime(9, 5, 7), QTimeZone("Europe/Rome")), "Date: Mon, 15 Jan 2024 09:05:07 +0100"},
        {QDateTime(QDate(2024, 3, 31), QTime(17, 30), QTimeZone("America/New_York")), "Date: Sun, 31 Mar 2024 17:30:00 -0400"},
        {QDateTime(QDate(2024, 7, 1), QTime(8, 0), QTimeZone("Asia/Kolkata")), "Date: Mon, 01 Jul 2024 08:00:00 +0530"},
    };
    for (const auto& c : casi) {
        stampa::MessaggioEmail m = messaggio();
        m.Data = c.quando;
        const QStringList righe = righeIntestazione(stampa::TrasportoCurl::Componi(m, "CONFINE"));
        // The whole line has to match, so the day and month names are in English and nothing may
        // follow the offset.
        EXPECT_TRUE(righe.contains(s(c.atteso))) << righe.join(s("\n")).toStdString();
    }
    // Without a date of its own, the message is dated now in the local zone, with its offset.
    const QStringList righe = righeIntestazione(stampa::TrasportoCurl::Componi(messaggio(), "CONFINE"));
    const QString data = campo(righe, s("Date"));
    // The present moment cannot be compared with a fixed text, so only the shape is checked; the
    // leading blank is the one campo keeps.
    EXPECT_TRUE(QRegularExpression(s("^ \\w{3}, \\d\\d \\w{3} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$")).match(data).hasMatch())
        << data.toStdString();
}

TEST(ComposizioneEmail, DestinatariTuttiOppureNessuno)
{
    // In the second row each name takes a different form: quoted for its comma, encoded for its
    // accents, or left plain. In the refused rows one bad piece stops the whole message, even
    // beside good addresses.
    const struct {
        const char* destinatari;
        const char* to;      // the field unfolded; "" no message
        const char* errore;  // why no message
    } casi[] = {
        {"acq@rossi.it; fatture@città.it, a&b@rossi.it",
         " <acq@rossi.it>, <fatture@xn--citt-3na.it>, <a&b@rossi.it>", ""},
        {"\"Rossi, Mario\" <m@x.it>, Società Più <p@x.it>, Ufficio acquisti <u@x.it>",
         " \"Rossi, Mario\" <m@x.it>, =?UTF-8?B?U29jaWV0w6AgUGnDuQ==?= <p@x.it>, Ufficio acquisti <u@x.it>", ""},
        {"acq@rossi.it, Rossi, Mario <m@x.it>", "", "indirizzo non valido: Rossi"},
        {"acq@rossi.it, fattùre@rossi.it; x@y", "", "indirizzi non validi: fattùre@rossi.it; x@y"},
        {" ; ", "", "mittente, destinatario o server mancante"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.destinatari);
        stampa::MessaggioEmail m = messaggio();
        // A single entry of the list holds several addresses, so the composer has to split it
        // itself.
        m.Destinatari = {s(c.destinatari)};
        QString errore;
        const QByteArray composto = stampa::TrasportoCurl::Componi(m, "CONFINE", &errore);
        // Checked on success too, where the error has to stay empty. One refused piece gives the
        // singular wording, two the plural with the pieces joined by "; ", and a list of
        // separators alone counts as a missing recipient.
        EXPECT_EQ(errore.toStdString(), c.errore);
        if (*c.to == '\0') {
            EXPECT_TRUE(composto.isEmpty());
            continue;
        }
        const QStringList righe = righeIntestazione(composto);
        EXPECT_EQ(campo(righe, s("To")).toStdString(), c.to);
        for (const QString& r : righe)
            EXPECT_LE(r.size(), 76) << r.toStdString();
    }
    // The sender and the reply-to are read alike.
    stampa::MessaggioEmail m = messaggio();
    // The comma is not quoted, so the reply-to splits and its first piece is no address.
    m.RispondiA = s("Ufficio, acquisti <u@x.it>");
    QString errore;
    EXPECT_TRUE(stampa::TrasportoCurl::Componi(m, "CONFINE", &errore).isEmpty());
    EXPECT_EQ(errore.toStdString(), "indirizzo di risposta non valido: Ufficio");
    // Starts again from a valid message; the bad reply-to left in place would refuse this one as
    // well.
    m = messaggio();
    // An empty quoted name is left out altogether, and the sender's domain is converted like a
    // recipient's.
    m.Mittente = s("\"\" <studio@città.it>");
    EXPECT_EQ(campo(righeIntestazione(stampa::TrasportoCurl::Componi(m, "CONFINE")), s("From")).toStdString(), " <studio@xn--citt-3na.it>");
}

// A parameter of a header field as a MIME reader takes it: a quoted string, or RFC 2231's
// percent-encoded UTF-8, whole or in numbered sections; `intere` when each section holds whole
// characters.
QString parametroMime(const QString& valore, const QString& nome, bool& intere)
{
    intere = true;
    // The name must follow the start or a semicolon, so "name" is not found inside "filename". A
    // backslash takes the next character with it, so an escaped quote does not end the value.
    const QRegularExpression citato(s("(?:^|;)\\s*") + nome + s("=\"((?:[^\"\\\\]|\\\\.)*)\""));
    if (const auto m = citato.match(valore); m.hasMatch())
        return m.captured(1).replace(QRegularExpression(s("\\\\(.)")), s("\\1"));
    // Matches both "name*=" and the numbered "name*0*=", "name*1*="; the number is captured only
    // in the second form.
    const QRegularExpression esteso(s("(?:^|;)\\s*") + nome + s("\\*(?:(\\d+)\\*)?=([^;\\s]*)"));
    QByteArray byte;
    int atteso = 0;
    for (auto i = esteso.globalMatch(valore); i.hasNext();) {
        const auto m = i.next();
        QString t = m.captured(2);
        // The charset mark, 7 characters, belongs to the whole form or to section 0 alone; later
        // sections carry only data. A failure is returned as the value itself, so the caller's
        // comparison shows the reason.
        if (m.captured(1).isEmpty() || m.captured(1).toInt() == 0) {
            if (!t.startsWith(s("UTF-8''")))
                return s("SENZA UTF-8");
            t = t.mid(7);
        }
        // Sections have to come as 0, 1, 2 without gaps. The counter moves only when a number is
        // present.
        if (!m.captured(1).isEmpty() && m.captured(1).toInt() != atteso++)
            return s("SEZIONI FUORI ORDINE");
        const QByteArray sezione = QByteArray::fromPercentEncoding(t.toLatin1());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)utf8.decode(sezione);
        intere = intere && !utf8.hasError();
        byte += sezione;
    }
    return QString::fromUtf8(byte);
}

// The attachment's name as every reader gets it back, whatever signs it holds: a quote and a
// backslash escaped in a quoted string, other letters in RFC 2231, long names in sections;
// no line past 76.
TEST(ComposizioneEmail, NomeDellAllegatoNeiParametri)
{
    // The two long names leave the exact texts empty and are checked by reading them back. Forty
    // "è" take 6 characters each once percent-encoded, 240 in all, so no single line could hold
    // them.
    const struct {
        QString nome;
        const char* tipo;         // Content-Type unfolded; "" not checked
        const char* disposizione; // Content-Disposition unfolded; "" not checked
    } casi[] = {
        {s("fattura.pdf"), " application/pdf; name=\"fattura.pdf\"", " attachment; filename=\"fattura.pdf\""},
        {s("Nota \"urgente\".pdf"), " application/pdf; name=\"Nota \\\"urgente\\\".pdf\"",
         " attachment; filename=\"Nota \\\"urgente\\\".pdf\""},
        {s("a\\b.pdf"), "", " attachment; filename=\"a\\\\b.pdf\""},
        {s("Fattura città.pdf"), " application/pdf; name*=UTF-8''Fattura%20citt%C3%A0.pdf",
         " attachment; filename*=UTF-8''Fattura%20citt%C3%A0.pdf"},
        {s("Fattura n. 12 del 15-03-2024 dello Studio \"Rossi, Bianchi\" e associati srl.pdf"), "", ""},
        {QString(40, QChar(0xE8)) + s("🧾 (copia).pdf"), "", ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome.toStdString());
        testkit::CartellaTemp cartella;
        const QString pdf = cartella.file(c.nome);
        // The message is given only a path, so the file is created under the very name that has to
        // appear in the parameters.
        ASSERT_TRUE(testkit::scriviFile(pdf, "%PDF-1.4 prova"));
        stampa::MessaggioEmail m = messaggio();
        m.Allegato = pdf;
        const QByteArray composto = stampa::TrasportoCurl::Componi(m, "CONFINE");
        // Starting at the attachment's own Content-Type makes the header block of that part look
        // like the head of a message, so the same helpers can read it.
        const QStringList righe = righeIntestazione(composto.mid(composto.indexOf("Content-Type: application/pdf")));
        for (const QString& r : righe)
            EXPECT_LE(r.size(), 76) << r.toStdString();
        const QString tipo = campo(righe, s("Content-Type"));
        const QString disposizione = campo(righe, s("Content-Disposition"));
        if (*c.tipo) {
            EXPECT_EQ(tipo.toStdString(), c.tipo);
        }
        if (*c.disposizione) {
            EXPECT_EQ(disposizione.toStdString(), c.disposizione);
        }
        bool intere = false;
        EXPECT_EQ(parametroMime(tipo, s("name"), intere).toStdString(), c.nome.toStdString());
        EXPECT_TRUE(intere);
        EXPECT_EQ(parametroMime(disposizione, s("filename"), intere).toStdString(), c.nome.toStdString());
        EXPECT_TRUE(intere);
    }
}

} // namespace

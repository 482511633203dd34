/*
 * Encrypts and decrypts the menu's secret parameters with libsodium under a single key file.
 * Cifra() and Decifra() both take the key from chiave(), which checks and reads the file, creates
 * it only on behalf of Cifra(), and then keeps the key in chiave_ for the object's life. When the
 * file is refused the reason lands in rifiuto_, from where the error of Cifra(), the warning of
 * Decifra() and the answer of Rifiuto() take it. A failed attempt is not cached, so the next call
 * tries the file again.
 */
#include "SegretiMenu.h"

#include "platform/vb/ErroreVb.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ECifrato() tells stored text from clear text by this prefix alone: change it and Decifra()
// answers nullopt for the values already stored.
const QString Prefisso = QStringLiteral("cifrato:1:");
constexpr std::size_t LunghezzaChiave = crypto_secretbox_KEYBYTES;
const QString Collegamento = QStringLiteral("è un collegamento simbolico, non il file della chiave");

bool sodioPronto()
{
    // sodium_init() gives 1 when the library was already initialised, hence >= 0. The outcome,
    // failure included, holds for the whole process.
    static const bool pronto = sodium_init() >= 0;
    return pronto;
}

void avvisa(const QString& file, const QString& motivo)
{
    // The two-argument arg() replaces both marks in one pass, so a "%2" inside the file name stays
    // as it is.
    qWarning().noquote() << QStringLiteral("ostrelole: chiave dei segreti rifiutata (%1): %2").arg(file, motivo);
}

// Reads the key when the file is a regular file of this user, not a link, with no group or
// other rights and the key's size; otherwise `motivo` says why it is refused.
std::optional<QByteArray> leggiChiave(const QString& file, QString& motivo)
{
    const QByteArray percorso = QFile::encodeName(file);
    // O_NONBLOCK keeps the open from hanging when the name is a FIFO without a writer; the
    // regular-file test below then refuses it.
    const int fd = ::open(percorso.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // O_NOFOLLOW refuses a link at the name, whatever it points to.
        motivo = errno == ELOOP ? Collegamento : QStringLiteral("non si può leggere");
        return std::nullopt;
    }
    struct stat st {};
    std::optional<QByteArray> esito;
    // The tests use the open descriptor, not the name, so they judge the same file that is read
    // afterwards.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        motivo = QStringLiteral("non è un file regolare");
    } else if (st.st_uid != ::getuid()) {
        // Any group or other bit refuses the file: 0644 & 077 is 044, so it is refused and shown
        // as "0644".
        motivo = QStringLiteral("non appartiene all'utente");
    } else if ((st.st_mode & 077) != 0) {
        motivo = QStringLiteral("permessi troppo aperti (%1, ammesso solo 0600)")
                     .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
    } else {
        // One byte more than the key, so that a longer file shows itself: it gives 33 bytes
        // instead of 32 and is refused.
        QByteArray dati(LunghezzaChiave + 1, '\0');
        const ssize_t letti = ::read(fd, dati.data(), dati.size());
        if (letti == static_cast<ssize_t>(LunghezzaChiave)) {
            dati.resize(LunghezzaChiave);
            esito = dati;
        } else {
            motivo = QStringLiteral("dimensione errata (deve essere di %1 byte)").arg(LunghezzaChiave);
        }
        sodium_memzero(dati.data(), dati.size());
    }
    ::close(fd);
    return esito;
}

std::optional<QByteArray> creaChiave(const QString& file)
{
    const QByteArray percorso = QFile::encodeName(file);
    // O_EXCL fails if the name already exists, so an existing key, which stored values depend on,
    // is never overwritten.
    const int fd = ::open(percorso.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    QByteArray chiave(LunghezzaChiave, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(chiave.data()));
    const bool scritto = ::write(fd, chiave.constData(), chiave.size()) == static_cast<ssize_t>(chiave.size())
                         && ::fsync(fd) == 0;
    ::close(fd);
    // A key file left half written would be refused for its size at every later read, and would
    // block the creation of a new one.
    if (!scritto) {
        ::unlink(percorso.constData());
        return std::nullopt;
    }
    return chiave;
}

} // namespace

const QStringList& SegretiMenu::ChiaviSegrete()
{
    // The e-mail password is kept once per configuration too ("EmailPwd1" to "EmailPwd3"),
    // under the same names in every saved scope.
    static const QStringList chiavi{QStringLiteral("FEHubPwd"),  QStringLiteral("EmailPwd"),  QStringLiteral("EmailPwd1"),
                                    QStringLiteral("EmailPwd2"), QStringLiteral("EmailPwd3"), QStringLiteral("SqlPwd"),
                                    QStringLiteral("PwdDbAzie"), QStringLiteral("AccMenuPwd")};
    return chiavi;
}

bool SegretiMenu::ESegreta(const QString& chiave)
{
    // The list is scanned ignoring case, so "emailpwd1" counts as secret just like "EmailPwd1".
    return ChiaviSegrete().contains(chiave, Qt::CaseInsensitive);
}

bool SegretiMenu::ECifrato(const QString& testo)
{
    return testo.startsWith(Prefisso);
}

SegretiMenu::SegretiMenu(const QString& fileComune)
    : fileChiave_(QFileInfo(fileComune).absoluteDir().filePath(QStringLiteral("chiave-segreti")))
{
}

bool SegretiMenu::ChiavePresente() const
{
    // exists() follows links and is false for a dangling one; isSymLink() makes that count as
    // present too, so it is refused with a reason rather than taken for a missing key.
    return QFileInfo::exists(fileChiave_) || QFileInfo(fileChiave_).isSymLink();
}

std::optional<QByteArray> SegretiMenu::chiave(bool crea)
{
    // Once loaded, the key is not read again: a change to the file goes unnoticed by this object.
    if (chiave_)
        return chiave_;
    if (!sodioPronto())
        return std::nullopt;
    if (ChiavePresente())
        chiave_ = leggiChiave(fileChiave_, rifiuto_);
    else if (crea)
        chiave_ = creaChiave(fileChiave_);
    return chiave_;
}

QString SegretiMenu::Rifiuto()
{
    // Asks with crea false, so that a mere query never creates a key file.
    if (ChiavePresente())
        chiave(false);
    return chiave_ ? QString() : rifiuto_;
}

QString SegretiMenu::Cifra(const QString& chiaro)
{
    const std::optional<QByteArray> k = chiave(true);
    if (!k)
        throw vb::ErroreVb(75,
                           QStringLiteral("Chiave dei segreti non utilizzabile: ") + fileChiave_
                               + (rifiuto_.isEmpty() ? QString() : QStringLiteral(" (") + rifiuto_ + u')'),
                           QStringLiteral("Ostrelole"));
    const QByteArray testo = chiaro.toUtf8();
    // The layout is nonce (24 bytes), MAC (16), then the ciphertext, as long as the text: "abc"
    // takes 43 bytes, 60 characters of Base64, 70 with the prefix.
    QByteArray uscita(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + testo.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(uscita.data());
    // A nonce must not be repeated under the same key. Being random, it also makes two encryptions
    // of the same value differ, so stored forms cannot be compared to see whether a password
    // changed.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(testo.constData()),
                          static_cast<unsigned long long>(testo.size()), nonce,
                          reinterpret_cast<const unsigned char*>(k->constData()));
    return Prefisso + QString::fromLatin1(uscita.toBase64());
}

std::optional<QString> SegretiMenu::Decifra(const QString& cifrato)
{
    if (!ECifrato(cifrato))
        return std::nullopt;
    const std::optional<QByteArray> k = chiave(false);
    if (!k) {
        avvisa(fileChiave_, rifiuto_.isEmpty() ? QStringLiteral("chiave assente") : rifiuto_);
        return std::nullopt;
    }
    const QByteArray dati = QByteArray::fromBase64(cifrato.mid(Prefisso.size()).toLatin1());
    const qsizetype minimo = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Exactly 40 bytes is valid and stands for an empty value; anything shorter would make the
    // size below negative.
    if (dati.size() < minimo) {
        avvisa(fileChiave_, QStringLiteral("valore cifrato non valido"));
        return std::nullopt;
    }
    QByteArray chiaro(dati.size() - minimo, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(dati.constData());
    // The MAC is verified before decrypting, so a damaged value or one made with another key fails
    // here instead of giving garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(chiaro.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(dati.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(k->constData()))
        != 0) {
        avvisa(fileChiave_, QStringLiteral("il valore non è stato cifrato con questa chiave"));
        return std::nullopt;
    }
    return QString::fromUtf8(chiaro);
}

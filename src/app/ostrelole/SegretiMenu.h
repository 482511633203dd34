#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The secret parameters of the store (passwords) at rest: "cifrato:1:" + Base64(nonce ||
// ciphertext with its MAC), made with libsodium's secretbox under a 32-byte key kept in the
// file "chiave-segreti" beside the common database (mode 0600, created once). Clear values
// exist only in memory and on the menu's socket to the program. A key file that is a link,
// not the user's, open to others or of the wrong size is refused, never read.
class SegretiMenu {
public:
    // The keys kept encrypted (letter case ignored).
    static const QStringList& ChiaviSegrete();
    static bool ESegreta(const QString& chiave);
    static bool ECifrato(const QString& testo);

    // `fileComune`: the common database; the key file lies in its folder.
    explicit SegretiMenu(const QString& fileComune);

    QString FileChiave() const { return fileChiave_; }
    // True when the key file exists (usable or not).
    bool ChiavePresente() const;
    // Why the key file is refused ("permessi troppo aperti (0644, ammesso solo 0600)" ...);
    // empty when it is usable or missing.
    QString Rifiuto();
    // The stored form of a clear value; raises vb::ErroreVb when no key can be had.
    QString Cifra(const QString& chiaro);
    // The clear value of a stored one; nullopt when the key is refused or the text was not
    // made with it (a warning names the key file, never the value).
    std::optional<QString> Decifra(const QString& cifrato);

private:
    // The key, created when missing; nullopt when the file is refused.
    std::optional<QByteArray> chiave(bool crea);

    QString fileChiave_;
    std::optional<QByteArray> chiave_;
    QString rifiuto_;
};

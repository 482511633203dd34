#pragma once

#include "platform/vb/Variant.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// The messages between the menu and the program: a 4-byte big-endian length, then one JSON
// object in UTF-8. Variants travel with their VarType code, so a Long stays a Long and an
// array keeps the type of every element:
//   {"t": 3, "v": 1250}   {"t": 8, "v": "testo"}   {"t": 8192, "v": [{"t": 8, "v": "FEInvio"}, ...]}
// Currency travels as its count of ten-thousandths in a text, Date as its serial.
//
// Kinds of message ("tipo"):
//   "richiesta" program -> menu: {"id", "membro", "argomenti": [Variant...]}
//   "risposta"  menu -> program: {"id", "valore": Variant} or {"id", "errore": {"numero", "descrizione"}}
//   "comando"   menu -> program: {"id", "testo", "chiave", "comando", "parametro": Variant}
//   "esito"     program -> menu: {"id", "risposta": Variant}
//   "attesa"    program -> menu: {"id", "utente": bool}, while the command `id` runs: true once a
//               question to the user opened under it, false once no such question is left
namespace menu::protocollo {

// The program's exit code when it refused to start and showed its user why (no menu, no
// company database ...): the menu does not report it as an abnormal end.
constexpr int UscitaAvvioRifiutato = 2;

// Larger messages are refused (the link is closed): nothing legitimate comes near it.
constexpr qint64 DimensioneMassima = 16 * 1024 * 1024;
// Arrays nested deeper than this are refused.
constexpr int ProfonditaMassima = 32;

QJsonValue codifica(const vb::Variant& valore);
// Raises 13 on a value that is not a well-formed typed Variant.
vb::Variant decodifica(const QJsonValue& valore);

QByteArray incornicia(const QJsonObject& messaggio);

// Collects the bytes of a link and hands back whole messages in order.
class Lettore {
public:
    void aggiungi(const QByteArray& dati);
    // The next whole message, or nothing while it has not arrived. After a malformed or
    // oversized message it answers nothing and guasto() is true: the link must be closed.
    std::optional<QJsonObject> prossimo();
    bool guasto() const { return guasto_; }

private:
    QByteArray buffer_;
    bool guasto_ = false;
};

} // namespace menu::protocollo

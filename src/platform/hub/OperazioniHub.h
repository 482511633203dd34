#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The wire protocol shared by the HTTP client and the stand-in Hub: POST <address>/api/1/<name>
// with a JSON object of the operation's fields (plus "token" but for Accedi), answered by the
// envelope {codiceStato, descrizioneErrore, testoRisposta, token}.
namespace hub::protocollo {

enum class TipoCampo { Testo, Booleano, ElencoId };

struct CampoOperazione {
    const char* nome;
    TipoCampo tipo = TipoCampo::Testo;
};

struct Operazione {
    const char* nome;
    QList<CampoOperazione> campi;
};

// Every operation with its fields in argument order (the token excluded).
const QList<Operazione>& Operazioni();
// The operation of that name; nullptr when unknown.
const Operazione* TrovaOperazione(const QString& nome);

inline const QString PercorsoApi = QStringLiteral("/api/1/");
constexpr qint64 MassimoRisposta = 96LL * 1024 * 1024;
constexpr qint64 MassimoDocumento = 50LL * 1024 * 1024;

// The request body: the token (absent for Accedi) and the fields in order.
QJsonObject Richiesta(const Operazione& op, const QVariantList& argomenti, const std::optional<QString>& token);

} // namespace hub::protocollo

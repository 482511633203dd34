/*
 * Describes the Hub operations as names with typed fields, and turns a call's positional arguments
 * into the JSON body of its request. TrovaOperazione gives the entry that Richiesta needs, and the
 * order of the fields in that entry decides which argument goes where. The compiler does not check
 * that order against the lists built in ServizioHubBase, so the two must change together.
 */
#include "platform/hub/OperazioniHub.h"

#include <QJsonArray>

namespace hub::protocollo {

namespace {
// Fields without a tag in the table keep CampoOperazione's default, Testo.
constexpr TipoCampo B = TipoCampo::Booleano;
constexpr TipoCampo L = TipoCampo::ElencoId;
} // namespace

const QList<Operazione>& Operazioni()
{
    static const QList<Operazione> tabella = {
        {"Accedi", {{"utente"}, {"password"}, {"azienda"}}},
        {"Disconnetti", {}},
        {"LeggiAzienda", {{"paese"}, {"partitaIva"}}},
        {"LeggiAccount", {}},
        {"getConsumi", {{"anno"}, {"paese"}, {"partitaIva"}}},
        {"InviaDocumento", {{"nomeFile"}, {"contenuto"}, {"descrizione"}}},
        {"ElencoFattureAttive", {{"dataDa"}, {"dataA"}, {"vuoto1"}, {"partitaIva"}, {"vuoto2"}, {"stato"}}},
        {"LeggiDateDocumenti", {{"ids", L}}},
        {"ScaricaDocumento", {{"id"}}},
        {"ScaricaDocumentoAllegati", {{"id"}}},
        {"CancellaDocumento", {{"id"}}},
        {"ValidaDocumenti", {{"ids", L}}},
        {"FirmaDocumenti", {{"ids", L}}},
        {"FirmaConfermaDocumenti", {{"ids", L}}},
        {"ConfermaDocumenti", {{"ids", L}}},
        {"ElencoFatturePassive", {{"inclusiScaricati", B}, {"dataDa"}, {"dataA"}, {"idAzienda"}}},
        {"ScaricaFatturaPassiva", {{"id"}, {"utente"}, {"togliFirma", B}}},
        {"ScaricaFileFatturaPassiva", {{"id"}, {"utente"}, {"togliFirma", B}}},
        {"ScaricaZipFatturaPassiva", {{"id"}, {"utente"}, {"togliFirma", B}}},
        {"LeggiInfoDocumenti", {{"ids", L}}},
    };
    return tabella;
}

// The match is exact, case included ("getConsumi" has a small g). The pointer stays valid because
// the table is static and const.
const Operazione* TrovaOperazione(const QString& nome)
{
    for (const Operazione& op : Operazioni())
        if (nome == QLatin1String(op.nome))
            return &op;
    return nullptr;
}

QJsonObject Richiesta(const Operazione& op, const QVariantList& argomenti, const std::optional<QString>& token)
{
    QJsonObject corpo;
    // An empty token is still written, as ""; only an absent one leaves the field out.
    if (token)
        corpo.insert(QStringLiteral("token"), *token);
    int i = 0;
    for (const CampoOperazione& campo : op.campi) {
        // value() gives an invalid QVariant past the end, so a missing argument goes out as "",
        // false or [] by its type, and surplus arguments are dropped. For ScaricaFatturaPassiva,
        // {"7", "u", true} becomes id "7", utente "u", togliFirma true.
        const QVariant valore = argomenti.value(i++);
        const QString nome = QLatin1String(campo.nome);
        switch (campo.tipo) {
        case TipoCampo::Testo: corpo.insert(nome, valore.toString()); break;
        case TipoCampo::Booleano: corpo.insert(nome, valore.toBool()); break;
        case TipoCampo::ElencoId: corpo.insert(nome, QJsonArray::fromStringList(valore.toStringList())); break;
        }
    }
    return corpo;
}

} // namespace hub::protocollo

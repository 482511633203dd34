/*
 * Runs a Hub inside the test: a model holding accounts and companies, and a server built on it
 * that is reached over loopback HTTP. The constructor fills the model before the server starts.
 * Control commands and the state query go through posta, which sends one request and blocks in a
 * local event loop until the reply; modello() and presa skip HTTP and reach the model directly.
 */
#include "support/HubLocale.h"

#include "DemoHub.h"
#include "ModelloHub.h"
#include "ServerHub.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <gtest/gtest.h>

namespace testkit {

const QString HubLocale::Utente = QStringLiteral("utente");
const QString HubLocale::Password = QStringLiteral("segreta");
const QString HubLocale::IdAzienda = QStringLiteral("HUB-DEMO-0001");

HubLocale::HubLocale(bool demo) : modello_(std::make_unique<hublocale::ModelloHub>())
{
    if (demo) {
        hublocale::SeminaDemo(*modello_, Utente);
    } else {
        hublocale::Azienda a;
        a.partitaIva = QStringLiteral("09876543210");
        a.id = IdAzienda;
        a.codiceFiscale = QStringLiteral("09876543210");
        a.denominazione = QStringLiteral("Azienda dimostrativa");
        a.attivazione = QDate::currentDate().addYears(-1);
        modello_->aziende().append(a);
    }
    modello_->ImpostaPassword(Utente, Password);
    server_ = std::make_unique<hublocale::ServerHub>(*modello_);
    // Port 0 leaves the choice of a free one to the start. A failure is recorded without ending
    // the test, so the object still exists with no server listening.
    if (server_->Avvia(0) == 0)
        ADD_FAILURE() << "hub-locale: nessuna porta libera su 127.0.0.1";
}

// Defined here, where both types are complete, as unique_ptr needs to delete them. Members go in
// reverse order, so the server ends before the model it was given.
HubLocale::~HubLocale() = default;

QString HubLocale::indirizzo() const
{
    return server_->Indirizzo();
}

hublocale::ModelloHub& HubLocale::modello()
{
    return *modello_;
}

hublocale::ServerHub& HubLocale::server()
{
    return *server_;
}

int HubLocale::posta(const QString& percorso, const QByteArray& corpo, bool conSegreto, QByteArray* risposta)
{
    QNetworkAccessManager rete;
    QNetworkRequest richiesta(QUrl(indirizzo() + percorso));
    richiesta.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (conSegreto)
        richiesta.setRawHeader("X-Controllo", server_->Segreto().toLatin1());
    // A null body means GET, as stato() asks; an empty but non-null one is still posted.
    QNetworkReply* r = corpo.isNull() ? rete.get(richiesta) : rete.post(richiesta, corpo);
    // However long a loaded machine takes: ctest's limit ends a call that never comes back.
    QEventLoop attesa;
    QObject::connect(r, &QNetworkReply::finished, &attesa, &QEventLoop::quit);
    if (!r->isFinished())
        attesa.exec();
    // With no HTTP answer the attribute is invalid and the code comes out as 0.
    const int codice = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (risposta)
        *risposta = r->readAll();
    r->deleteLater();
    return codice;
}

QJsonObject HubLocale::controllo(const QString& comando, const QJsonObject& corpo)
{
    QByteArray testo;
    const int codice = posta(QStringLiteral("/controllo/") + comando, QJsonDocument(corpo).toJson(), true, &testo);
    EXPECT_EQ(codice, 200) << comando.toStdString() << ": " << testo.toStdString();
    return QJsonDocument::fromJson(testo).object();
}

void HubLocale::rallenta(const QString& operazione, int ms)
{
    controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), operazione},
                                         {QStringLiteral("tipo"), QStringLiteral("ritardo")},
                                         {QStringLiteral("ritardoMs"), ms}});
}

bool HubLocale::presa(const QString& operazione)
{
    // True also when no fault was ever set for the operation, so it tells something only after
    // rallenta.
    const auto& guasti = modello().guasti();
    return std::none_of(guasti.cbegin(), guasti.cend(),
                        [&](const hublocale::Guasto& g) { return g.operazione == operazione; });
}

QJsonObject HubLocale::stato()
{
    QByteArray testo;
    EXPECT_EQ(posta(QStringLiteral("/controllo/stato"), QByteArray(), true, &testo), 200);
    return QJsonDocument::fromJson(testo).object();
}

} // namespace testkit

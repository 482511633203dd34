#pragma once

// The e-mail of a print set up as a user does it, for tests that link the shell, the schema and
// the print framework: the STARTTLS server of the kit with the transport trusting its
// certificate, the stored subject and text in a common database of the test, and the menu's
// PDF/e-mail parameters as "Par ini Pdf/Email" saves them. Everything is put back when it goes.

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/print/MotoreStampa.h"
#include "platform/print/TrasportoEmail.h"
#include "schema/CreaDatabase.h"
#include "shell/StatoAvvio.h"
#include "support/ServerSmtpProva.h"

#include <gtest/gtest.h>
#include <memory>

namespace testkit {

class EmailDiProva {
public:
    // False when the server cannot run here (see Certificato::pronto): the test skips.
    bool Prepara(menu::MenuClientFinto& menu, const CartellaTemp& cartella)
    {
        if (!certificato_.pronto())
            return false;
        auto t = std::make_shared<stampa::TrasportoCurl>();
        t->Ca = certificato_.cert;
        stampa::MotoreStampa::ImpostaTrasporto(t);
        server = std::make_unique<ServerSmtpProva>(Tls::StartTls, certificato_);
        EXPECT_TRUE(server->isListening());

        const QString comune = cartella.file(QStringLiteral("comune-email.db"));
        EXPECT_TRUE(schema::CreaDatabaseComune(comune, schema::Contenuto::SoloSchema));
        idComune_ = ConnessioneDitta::ggConnessioneDb().ApriDatabase(comune);
        StatoAvvio::Programma().gsIdDbMenu = idComune_;
        ConnessioneDitta::ggConnessioneDb().EseguiSql(
            idComune_, QStringLiteral("INSERT INTO Appoggio (Codice, Descr1, Memo1) VALUES ('PdfEmail', '§Titolo§ del §Data§', "
                                      "'In allegato il documento.')"));
        const std::pair<const char*, QString> parametri[] = {
            {"UsaPdfCreator", QStringLiteral("S")},
            {"StampeEmail", QStringLiteral("S")},
            {"EmailTipoInvio", QStringLiteral("C")},
            {"EmailServerSMTP", QStringLiteral("127.0.0.1")},
            {"EmailNumPorta", QString::number(server->serverPort())},
            {"EmailLogin", QStringLiteral("studio")},
            {"EmailPwd", QStringLiteral("segreta")},
            {"EmailInd", QStringLiteral("studio@esempio.it")},
            {"EmailCentro", QStringLiteral("Studio Rossi")},
            {"EmailTo", QStringLiteral("acquisti@cliente.it")},
            {"EmailNumTesto", QStringLiteral("1")},
        };
        for (const auto& [nome, valore] : parametri)
            menu.ImpostaParametro(QString::fromLatin1(nome), valore);
        return true;
    }

    ~EmailDiProva()
    {
        stampa::MotoreStampa::ImpostaTrasporto(nullptr);
        if (!idComune_.isEmpty())
            ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idComune_);
        StatoAvvio::Programma().gsIdDbMenu.clear();
    }

    // Each message received: "<file attached> = pdf scritto | <subject>", where the attachment is
    // compared with the file of its name in `cartellaPdf` ("!=" when they differ).
    QStringList Ricevuti(const QString& cartellaPdf) const
    {
        QStringList r;
        for (const QByteArray& m : server->messaggi) {
            const Allegato a = AllegatoDi(m);
            const QByteArray suFile = leggiFile(cartellaPdf + u'/' + a.nome);
            const qsizetype oggetto = m.indexOf("Subject: ");
            r << a.nome + (a.byte.startsWith("%PDF") && a.byte == suFile ? QStringLiteral(" = pdf scritto") : QStringLiteral(" != pdf scritto")) +
                     QStringLiteral(" | ") + QString::fromUtf8(m.mid(oggetto + 9, m.indexOf("\r\n", oggetto) - oggetto - 9));
        }
        return r;
    }

    std::unique_ptr<ServerSmtpProva> server;

private:
    CartellaTemp cartellaCert_;
    Certificato certificato_{cartellaCert_};
    QString idComune_;
};

} // namespace testkit

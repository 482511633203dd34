// libFuzzer target: each input is written to a file and loaded, as the loading form loads one
// document, into a fresh company (a copy of an empty company made once), which is then closed
// and removed. Any crash, sanitizer report, leak or hang is a finding.
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Banco {
    QTemporaryDir cartella;
    QString modello;
    menu::MenuClientFinto menu;
    long giro = 0;
};

Banco* banco = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    banco = new Banco;
    banco->modello = banco->cartella.filePath(QStringLiteral("modello.db"));
    QString errore;
    if (!schema::CreaDatabaseDitta(banco->modello, schema::Contenuto::ConDemo, &errore)) {
        std::fprintf(stderr, "archivio modello non creato: %s\n", qPrintable(errore));
        std::exit(1);
    }
    banco->menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
    banco->menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
    banco->menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
    ggMenuClient = &banco->menu;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione)
{
    const QString nome = QStringLiteral("ditta-%1.db").arg(++banco->giro);
    const QString ditta = banco->cartella.filePath(nome);
    const QString file = banco->cartella.filePath(QStringLiteral("fattura.xml"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char*>(dati), qint64(dimensione)) != qint64(dimensione))
            std::abort();
    }
    if (!QFile::copy(banco->modello, ditta))
        std::abort();

    db::ConnessioneDb connessione;
    AmbienteImport ambiente;
    ambiente.connessione = &connessione;
    ambiente.idDb = connessione.ApriDatabase(ditta);
    ambiente.mostraErrore = [](const vb::ErroreVb&) {};
    {
        ContestoCaricamento contesto(ambiente);
        QString messaggio, partitaIva;
        std::int32_t numRif = 0;
        try {
            CaricaXml::CaricaFileXml(contesto, file, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, true,
                                     QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numRif);
        } catch (const vb::ErroreVb&) {
            // A run-time error reaches the caller by design; only crashes are findings.
        }
    }
    connessione.ChiudiDatabase(ambiente.idDb);
    for (const QString& resto : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(ditta + resto);
    return 0;
}

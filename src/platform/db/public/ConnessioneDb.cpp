#include "platform/db/public/ConnessioneDb.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/NomiDichiarati.h"
#include "platform/db/public/NuovaConnessione.h"
#include "platform/db/public/ScrittureProprie.h"
#include "platform/db/core/Registro.h"
#include "platform/db/server/Postgres.h"
#include "platform/db/server/SessioneServer.h"
#include "platform/db/sqlite/SessioneSqlite.h"
#include "platform/vb/ErroreVb.h"

namespace db {

using interno::Registro;

void ConnessioneDb::EseguiSql(const QString& idDb, const QString& sql, int opzioni)
{
    Registro& registro = Registro::istanza();
    interno::DatabaseAperto& d = registro.database(idDb);
    registro.primaDiScrivere(d);
    const int attesaMs = (opzioni & SenzaAttesa) != 0 ? 0 : (opzioni & AttesaBreve) != 0 ? AttesaBreveMs : -1;
    d.recordsAffected = attesaMs >= 0 && registro.livello() == 0
                            ? d.motore().eseguiTestoConAttesa(sql, attesaMs, QStringLiteral("ConnessioneDb"))
                            : d.motore().eseguiTesto(sql, QStringLiteral("ConnessioneDb"));
    if (interno::Ddl(sql)) {
        d.schemaCambiato();
        // The server keeps the names it folds: the names as declared are kept for the results.
        if (d.motore().server())
            interno::RicordaDichiarazioni(sql);
    }
}

void ConnessioneDb::BloccaRisorsa(const QString& idDb, const QString& risorsa)
{
    Registro& registro = Registro::istanza();
    interno::DatabaseAperto& d = registro.database(idDb);
    if (registro.livello() == 0)
        throw vb::ErroreVb(5, QStringLiteral("Blocco richiesto fuori da una transazione"),
                           QStringLiteral("ConnessioneDb"));
    registro.primaDiScrivere(d);
    // The server locks each name to the commit; SQLite has one writer per file, so holding
    // the write transaction covers every name.
    d.motore().bloccaRisorsa(risorsa, QStringLiteral("ConnessioneDb"));
}

void ConnessioneDb::BloccaProgressivo(const QString& idDb, const QString& tabella, const QString& colonna,
                                      const QStringList& ambito)
{
    // Outside a transaction each statement commits by itself: there is nothing to hold.
    if (Registro::istanza().livello() == 0)
        return;
    BloccaRisorsa(idDb, RisorsaProgressivo(tabella, colonna, ambito));
}

QString ConnessioneDb::RisorsaProgressivo(const QString& tabella, const QString& colonna, const QStringList& ambito)
{
    // Names are compared without regard to case, as the engines compare identifiers.
    QString nome = QStringLiteral("Progressivo|") + tabella.trimmed() + u'.' + colonna.trimmed();
    for (const QString& valore : ambito)
        nome += u'|' + valore.trimmed();
    return nome.toUpper();
}

QString ConnessioneDb::ContrassegnoSessione(const QString& idDb)
{
    interno::DatabaseAperto& d = Registro::istanza().database(idDb);
    return d.motore().contrassegno(QStringLiteral("ConnessioneDb"));
}

bool ConnessioneDb::SessioneFinita(const QString& idDb, const QString& contrassegno)
{
    interno::DatabaseAperto& d = Registro::istanza().database(idDb);
    return d.motore().sessioneFinita(contrassegno, QStringLiteral("ConnessioneDb"));
}

Database ConnessioneDb::DatabaseDao(const QString& idDb)
{
    Registro::istanza().database(idDb);
    return Database(idDb);
}

QString ConnessioneDb::ApriDatabase(const QString& nome, int, const vb::Variant&, bool, const QString&)
{
    const QString n = nome.trimmed();
    // A server database is named by an ODBC connect string or a data source name (a name
    // with no extension and no folder, or a ".dsn"): a PostgreSQL service.
    Registro& registro = Registro::istanza();
    if (interno::NomeServer(n))
        return registro.aggiungi(interno::ApriServer(n, LeggiImpostazione(QStringLiteral("DbSqlPubUID")).toString(),
                                                     LeggiImpostazione(QStringLiteral("DbSqlPubPWD")).toString(),
                                                     registro.attesaBlocco));
    return registro.aggiungi(interno::ApriFileSqlite(n, registro.attesaBlocco));
}

vb::Variant ConnessioneDb::LeggiImpostazione(const QString& nome, int)
{
    const QString chiave = nome.toLower();
    if (auto it = impostazioni_.constFind(chiave); it != impostazioni_.cend())
        return it.value();
    if (chiave.endsWith(QLatin1String(":dbtiposql")))
        return vb::Variant(false);  // never SQL Server: the server backend already reads committed data only
    return vb::Variant();
}

void ConnessioneDb::ScriviImpostazione(const QString& nome, int, const vb::Variant& valore)
{
    impostazioni_.insert(nome.toLower(), valore);
}

void ConnessioneDb::ChiudiDatabase(const QString& idDb) { Registro::istanza().chiudi(idDb); }

void ConnessioneDb::ChiudiTutti() { Registro::istanza().chiudiTutti(); }

void ConnessioneDb::DichiaraSchema(const QString& script) { interno::RicordaDichiarazioni(script); }

void ConnessioneDb::ImpostaAttesaBlocco(int millisecondi) { Registro::istanza().attesaBlocco = millisecondi; }

quint64 ConnessioneDb::ConnessioniPerse() { return Registro::istanza().connessioniPerse; }

void AllaNuovaConnessione(std::function<void(const QString&)> f) { Registro::istanza().ascoltaNuoveConnessioni(std::move(f)); }

quint64 AscoltaScrittureProprie(const QString& tabella, std::function<void(const RigaScritta&)> f)
{
    return Registro::istanza().ascoltaScritture(tabella, std::move(f));
}

void TogliAscoltoScritture(quint64 numero) { Registro::istanza().togliAscoltoScritture(numero); }

} // namespace db

/*
 * Plays the menu in memory: calls are answered from values the test has set, and commands are
 * raised towards the program on demand. Nearly every override first passes through registra, which
 * records the call and raises the error set for that member, so a failing call is recorded but
 * changes nothing else. Commands go out either at once through SollevaComando or through a queue
 * that InviaComando fills and consegnaInviati empties from the event loop, respecting the holds.
 */
#include "platform/menu/MenuClientFinto.h"

#include "platform/vb/ErroreVb.h"

#include <QTimer>

namespace menu {

MenuClientFinto::MenuClientFinto(QObject* parent) : MenuClient(parent)
{
    // The keys are written in folded case because eseguiFunzione folds the requested name before
    // it looks it up.
    servizi_.insert(QStringLiteral("msgbox"), [this](const vb::Variant& parametro) {
        messaggi_ << parametro.toString();
        return vb::Variant();
    });
    servizi_.insert(QStringLiteral("tastictrl"), [](const vb::Variant&) { return vb::Variant(QString()); });
}

MenuClientFinto::~MenuClientFinto() = default;

void MenuClientFinto::ImpostaParametro(const QString& chiave, const vb::Variant& valore)
{
    parametri_.scrivi(chiave, valore);
}

void MenuClientFinto::ImpostaParametroPersonale(const QString& sezione, const QString& chiave,
                                                const vb::Variant& valore)
{
    // Section "Stampa" with key "Copie" is stored as "Personal.Stampa.§Copie".
    parametri_.scrivi(QStringLiteral("Personal.") + sezione + QStringLiteral(".§") + chiave, valore);
}

void MenuClientFinto::ImpostaDatiLancio(const QString& chiave, const menu::DatiLancio& dati)
{
    datiPerChiave_.insert(chiave, dati);
}

void MenuClientFinto::ImpostaServizio(const QString& nome, Servizio servizio)
{
    // Folding makes "MsgBox" and "MSGBOX" one service, so setting either replaces the default one.
    servizi_.insert(nome.toCaseFolded(), std::move(servizio));
}

void MenuClientFinto::ImpostaErrore(const QString& membro, long numero, const QString& sorgente)
{
    // The key is the public member's name exactly as registra receives it, capitals included: an
    // error set for "connetti" would never be raised. One error per member; a later one replaces
    // it.
    errori_.insert(membro, {numero, sorgente});
}

void MenuClientFinto::TogliErrore(const QString& membro)
{
    errori_.remove(membro);
}

// Skips the queue and ignores holds: the receivers have run by the time it returns. The id stays
// 0, so only the command's name identifies it in inAttesa.
vb::Variant MenuClientFinto::SollevaComando(const QString& comando, const vb::Variant& parametro,
                                            const QString& chiave, const QString& testo)
{
    return consegnaComando(testo, chiave, comando, parametro);
}

void MenuClientFinto::InviaComando(const QString& comando, const vb::Variant& parametro,
                                   std::function<void(const vb::Variant&)> risposta)
{
    inviati_.append({comando, parametro, std::move(risposta)});
    // If a hold lives when the timer fires, consegnaInviati leaves the held commands queued, and
    // comandiRilasciati delivers them later.
    QTimer::singleShot(0, this, &MenuClientFinto::consegnaInviati);
}

void MenuClientFinto::comandiRilasciati() { consegnaInviati(); }

void MenuClientFinto::inAttesa(qint64 /*id*/, const QString& comando, Attesa attesa)
{
    // Every change is appended, so a command that asks a question and gets its answer leaves
    // "fine: attende" and then "fine: non attende".
    atteseUtente_ << comando
            + (attesa == Attesa::Utente   ? QStringLiteral(": attende")
               : attesa == Attesa::Server ? QStringLiteral(": attende il server")
                                          : QStringLiteral(": non attende"));
}

void MenuClientFinto::consegnaInviati()
{
    // A command may itself begin an operation that holds the ones behind it.
    for (;;) {
        // Chosen afresh at each turn, since the last command may have begun a hold or emptied the
        // queue. With "esiste" and "fine" queued during a hold, position 1 goes out first, then
        // the answer is -1 and "esiste" stays.
        const qsizetype i = prossimoDaConsegnare(inviati_, [](const ComandoInviato& c) { return c.comando; });
        if (i < 0)
            break;
        // Taken out before delivery: a receiver that runs the event loop can enter this method
        // again and would otherwise deliver the same command twice.
        const ComandoInviato c = inviati_.takeAt(i);
        const vb::Variant r = consegnaComando(QString(), QString(), c.comando, c.parametro);
        // The callback is optional, and calling an empty std::function would throw.
        if (c.risposta)
            c.risposta(r);
    }
}

QList<MenuClientFinto::Chiamata> MenuClientFinto::Chiamate(const QString& membro) const
{
    QList<Chiamata> l;
    for (const auto& c : chiamate_)
        if (c.membro == membro)
            l << c;
    return l;
}

void MenuClientFinto::registra(const QString& membro, QList<vb::Variant> argomenti)
{
    // Recorded before the error is looked up, so Chiamate also shows the calls that failed.
    chiamate_ << Chiamata{membro, std::move(argomenti)};
    const auto it = errori_.constFind(membro);
    if (it != errori_.cend())
        vb::SollevaErrore(it->first, it->second);
}

void MenuClientFinto::connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg)
{
    // An error set for "Connetti" leaves here, before the keys and connesso_ change.
    registra(QStringLiteral("Connetti"), {switchM, chiavePrg, chiaveSecPrg});
    switchM_ = switchM;
    chiavePrg_ = chiavePrg;
    chiaveSecPrg_ = chiaveSecPrg;
    connesso_ = true;
}

void MenuClientFinto::disconnetti()
{
    // Records the call without registra, so an error set for "Disconnetti" has no effect and the
    // member keeps its promise never to raise. The keys of the last connection stay readable.
    chiamate_ << Chiamata{QStringLiteral("Disconnetti"), {}};
    connesso_ = false;
}

void MenuClientFinto::mostraMenu(const QString& gruppo)
{
    registra(QStringLiteral("MostraMenu"), {gruppo});
}

void MenuClientFinto::ritornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                                          const QString& paramLancia)
{
    registra(QStringLiteral("RitornaAlLanciatore"), {keyLancia, keySecLancia, paramLancia});
}

vb::Variant MenuClientFinto::eseguiFunzione(const QString& servizio, const QString& gruppo,
                                            const vb::Variant& parametro)
{
    registra(QStringLiteral("EseguiFunzione"), {servizio, gruppo, parametro});
    const auto it = servizi_.constFind(servizio.toCaseFolded());
    // An unknown service is not an error: it answers Empty.
    if (it == servizi_.cend())
        return {};
    return (*it)(parametro);
}

void MenuClientFinto::aggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec)
{
    registra(QStringLiteral("AggiungiFinestra"), {caption, nomeForm, keySec});
    // One entry per keySec: a window registered again takes its old place in the list with the new
    // caption and form name.
    for (auto& f : finestre_) {
        if (f.keySec == keySec) {
            f = Finestra{caption, nomeForm, keySec};
            return;
        }
    }
    finestre_ << Finestra{caption, nomeForm, keySec};
}

vb::Date MenuClientFinto::dataLavoro()
{
    registra(QStringLiteral("DataLavoro"), {});
    return dataLavoro_;
}

QString MenuClientFinto::nomeFileIni()
{
    registra(QStringLiteral("NomeFileIni"), {});
    return nomeFileIni_;
}

menu::DatiLancio MenuClientFinto::datiLancio()
{
    registra(QStringLiteral("DatiLancio"), {});
    return datiCorrenti_;
}

QString MenuClientFinto::nomeTerminale()
{
    registra(QStringLiteral("NomeTerminale"), {});
    return nomeTerminale_;
}

QString MenuClientFinto::codiceUtente()
{
    registra(QStringLiteral("CodiceUtente"), {});
    return codiceUtente_;
}

vb::Variant MenuClientFinto::leggiValoreTipizzato(const QString& nome, int tipo, bool flag)
{
    // The type and the flag are only recorded; they do not affect the value answered.
    registra(QStringLiteral("LeggiValoreTipizzato"), {nome, tipo, flag});
    // Checked first so that an absent name answers Empty, not what the store answers for a key it
    // lacks.
    if (!parametri_.contiene(nome))
        return {};
    return parametri_.leggi(nome);
}

void MenuClientFinto::caricaDatiLancio(const QString& chiave)
{
    registra(QStringLiteral("CaricaDatiLancio"), {chiave});
    // A key with no data set loads a default DatiLancio, replacing the current launch rather than
    // keeping it.
    datiCorrenti_ = datiPerChiave_.value(chiave);
}

void MenuClientFinto::rilasciaChiave(const QString& keySec)
{
    registra(QStringLiteral("RilasciaChiave"), {keySec});
    // A key that is not in the list is no error and leaves the list as it is.
    finestre_.removeIf([&](const Finestra& f) { return f.keySec == keySec; });
}

vb::Variant MenuClientFinto::leggiValoreParametro(const QString& chiave, const QString& predefinito)
{
    registra(QStringLiteral("LeggiValoreParametro"), {chiave, predefinito});
    QString select, campi;
    // A query key is never looked up in the store: its two parts go to the test's handler, or the
    // answer is Empty when none is set.
    if (ArchivioParametri::EInterrogazione(chiave, &select, &campi))
        return interrogazione_ ? interrogazione_(select, campi) : vb::Variant();
    return parametri_.leggi(chiave, predefinito);
}

void MenuClientFinto::scriviValoreParametro(const QString& chiave, const vb::Variant& valore)
{
    registra(QStringLiteral("ScriviValoreParametro"), {chiave, valore});
    parametri_.scrivi(chiave, valore);
}

} // namespace menu

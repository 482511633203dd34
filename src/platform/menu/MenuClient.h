#pragma once

#include "platform/menu/DatiLancio.h"
#include "platform/vb/Date.h"
#include "platform/vb/Variant.h"

#include <QList>
#include <QObject>
#include <QString>

namespace menu {

// The text the parameter store answers for a personal parameter ("Personal." + section +
// ".§" + key) that it does not hold; callers compare it without regard to case.
QString MarcatoreAssente();
bool EMarcatoreAssente(const vb::Variant& valore);

// True when the error says that the menu cannot be reached (see MenuClient).
bool EMenuAssente(long numero, const QString& sorgente);

// What a command of the menu under way waits for: nothing, its user's answer to a question, or
// the database server (the wait window shows).
enum class Attesa { Nessuna, Utente, Server };

// The program's link with the suite's menu: parameters, launch data, window list, services,
// and the commands the menu sends (signal EseguiComando).
//
// Two implementations: MenuClientIpc (the real link with the menu program over a local
// socket) and MenuClientFinto (in memory, for tests). Each public member forwards to one
// protected virtual; the overloads without output arguments exist for callers that have
// nothing to pass.
//
// Errors: every member raises vb::ErroreVb. Error 5 from source "MenuClient" means the menu
// does not answer (not running, link lost, not connected yet: EMenuAssente); the menu's own
// refusals keep the number it gives, with source "Menu". The output Variants are not filled.
class MenuClient : public QObject {
    Q_OBJECT

public:
    explicit MenuClient(QObject* parent = nullptr);
    ~MenuClient() override;

    // While one lives, no command of the menu starts: the commands that arrive wait, in their
    // order, and run once the last one has ended, from the event loop (never inside the code
    // that ends it). An operation that runs the event loop (a wait, a question) takes one so
    // that no command starts inside it. It holds the commands of every client; each client
    // delivers them on its own thread. The menu's close ("fine") is never held: the menu
    // waits for its answer, so it is delivered at once, and a receiver that finds a hold
    // alive answers it (a refused close) without closing anything.
    class ComandiTrattenuti {
    public:
        ComandiTrattenuti();
        ~ComandiTrattenuti();
        ComandiTrattenuti(const ComandiTrattenuti&) = delete;
        ComandiTrattenuti& operator=(const ComandiTrattenuti&) = delete;
        static bool Attivi();
        // False for the commands a hold never keeps waiting ("fine", in any case).
        static bool Trattiene(const QString& comando);
    };

    // How many questions the program shows its user now (modal windows: "Salvare le modifiche?"
    // asked by the menu's close), and how many waits for the database server. A command of the
    // menu under way while more questions show than when it began is told to the menu as waiting
    // for the user; with no more questions but more server waits, as waiting for the server: so
    // that the menu waits for its answer instead of taking the program for one that does not
    // answer, and says what it waits for. Never raises.
    void DomandeAperte(int quante, int atteseServer = 0);

    // First call of a run: switch M, program key (first word of switch P), second key
    // (rest of switch P). Raises 5 when no menu answers.
    void Connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg,
                  vb::Variant& uscita);
    void Connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg);
    // Ends the link; never raises.
    void Disconnetti();
    // Brings the menu forward ("Tutti").
    void MostraMenu(const QString& gruppo);
    // Hands control back to the launching program.
    void RitornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                             const QString& paramLancia);
    // Named services: "MsgBox" (the menu shows the text), "TastiCtrl" (key code, negative with
    // Shift; answers 1 when the menu used the key, "N..."/"D..." a text to type, else other).
    vb::Variant EseguiFunzione(const QString& servizio, const QString& gruppo, vb::Variant& parametro,
                               vb::Variant& uscita);
    vb::Variant EseguiFunzione(const QString& servizio, const QString& gruppo, const vb::Variant& parametro);
    // Registers an open window in the menu's window list (one entry per osKeySec).
    void AggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec);
    vb::Date DataLavoro();
    // Path of the terminal's INI; blank when the program must search itself.
    QString NomeFileIni();
    // The current launch, or the key last loaded by CaricaDatiLancio.
    menu::DatiLancio DatiLancio();
    QString NomeTerminale();
    QString CodiceUtente();
    // A typed session value (type code 12); Empty when the menu holds none.
    vb::Variant LeggiValoreTipizzato(const QString& nome, int tipo, bool flag, vb::Variant& uscita);
    vb::Variant LeggiValoreTipizzato(const QString& nome, int tipo = 12, bool flag = true);
    // Afterwards DatiLancio() holds the launch data of that key.
    void CaricaDatiLancio(const QString& chiave, vb::Variant& uscita);
    void CaricaDatiLancio(const QString& chiave);
    // Frees a window key (its entry leaves the window list).
    void RilasciaChiave(const QString& keySec);
    // A company parameter ("Table.Field"), a session key, a personal key (absent: the marker),
    // or a query "GetParamDbMenu§~SELECT ...§~Field1,Field2" (an array from index 1, or
    // Empty when no row). Keys are compared without regard to case; any other absent key
    // answers the default.
    vb::Variant LeggiValoreParametro(const QString& chiave, QString& predefinito, vb::Variant& uscita);
    vb::Variant LeggiValoreParametro(const QString& chiave, const QString& predefinito = {});
    // Stores a value (arrays keep their element types). Also the command keys
    // "ScriviIniComuni" (mask), "LeggiIniComuni", and "FEAppo" (a background job's answer,
    // which the menu delivers to the launcher as a command).
    void ScriviValoreParametro(const QString& chiave, QString& vuoto, const vb::Variant& valore);
    void ScriviValoreParametro(const QString& chiave, const vb::Variant& valore);

signals:
    // A command of the menu, delivered on the UI thread; connect directly: the slot fills
    // `risposta`, which goes back to the menu when the emission returns.
    void EseguiComando(const QString& testo, const QString& chiave, const QString& comando,
                       vb::Variant& parametro, vb::Variant& risposta);

protected:
    // Runs on the client's thread, from its event loop, once the last hold has ended.
    virtual void comandiRilasciati() {}

    // The position in `coda` of the command to deliver now, or -1: the first one while no
    // hold lives, else the first one that a hold does not keep waiting.
    template <class Coda, class NomeComando>
    static qsizetype prossimoDaConsegnare(const Coda& coda, NomeComando nomeDi)
    {
        if (!ComandiTrattenuti::Attivi())
            return coda.isEmpty() ? -1 : 0;
        for (qsizetype i = 0; i < coda.size(); ++i)
            if (!ComandiTrattenuti::Trattiene(nomeDi(coda.at(i))))
                return i;
        return -1;
    }

    // Emits EseguiComando and answers what the receivers left in the answer (Empty when none).
    // `id` names the command to inAttesa.
    vb::Variant consegnaComando(const QString& testo, const QString& chiave, const QString& comando,
                                const vb::Variant& parametro, qint64 id = 0);

    virtual void connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg) = 0;
    virtual void disconnetti() = 0;
    virtual void mostraMenu(const QString& gruppo) = 0;
    virtual void ritornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                                     const QString& paramLancia) = 0;
    virtual vb::Variant eseguiFunzione(const QString& servizio, const QString& gruppo,
                                       const vb::Variant& parametro) = 0;
    virtual void aggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec) = 0;
    virtual vb::Date dataLavoro() = 0;
    virtual QString nomeFileIni() = 0;
    virtual menu::DatiLancio datiLancio() = 0;
    virtual QString nomeTerminale() = 0;
    virtual QString codiceUtente() = 0;
    virtual vb::Variant leggiValoreTipizzato(const QString& nome, int tipo, bool flag) = 0;
    virtual void caricaDatiLancio(const QString& chiave) = 0;
    virtual void rilasciaChiave(const QString& keySec) = 0;
    virtual vb::Variant leggiValoreParametro(const QString& chiave, const QString& predefinito) = 0;
    virtual void scriviValoreParametro(const QString& chiave, const vb::Variant& valore) = 0;

    // The command `id` (the one consegnaComando was given) under way now waits for `attesa`.
    // Runs on the client's thread, inside DomandeAperte.
    virtual void inAttesa(qint64 id, const QString& comando, Attesa attesa) = 0;

private:
    struct InCorso {
        qint64 id;
        QString comando;
        int domandeAllInizio;
        int atteseServerAllInizio;
        Attesa attesa;
    };
    QList<InCorso> inCorso_;  // the commands being delivered, innermost last
    int domande_ = 0;
    int atteseServer_ = 0;
};

} // namespace menu

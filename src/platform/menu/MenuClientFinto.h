#pragma once

#include "platform/menu/ArchivioParametri.h"
#include "platform/menu/MenuClient.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace menu {

// The menu in memory, for tests: a parameter store, launch data per key, a window list,
// the session identities, a record of every call, and commands raised on demand.
//
//   menu::MenuClientFinto menu;
//   menu.ImpostaParametro("Ditta.PartIva", "01234567890");
//   QObject::connect(&menu, &menu::MenuClient::EseguiComando, ...);
//   vb::Variant r = menu.SollevaComando("esiste");
class MenuClientFinto : public MenuClient {
    Q_OBJECT

public:
    struct Chiamata {
        QString membro;                // "LeggiValoreParametro", "AggiungiFinestra", ...
        QList<vb::Variant> argomenti;  // in the member's order, output arguments left out
    };
    struct Finestra {
        QString caption;
        QString nomeForm;
        QString keySec;
    };
    using Servizio = std::function<vb::Variant(const vb::Variant& parametro)>;
    // Answers "GetParamDbMenu§~<select>§~<fields>": an array from index 1, or Empty.
    using Interrogazione = std::function<vb::Variant(const QString& select, const QString& campi)>;

    explicit MenuClientFinto(QObject* parent = nullptr);
    ~MenuClientFinto() override;

    // Parameter store (the same rules as the menu: case-blind keys, marker for personal keys).
    void ImpostaParametro(const QString& chiave, const vb::Variant& valore);
    // "Personal." + sezione + ".§" + chiave.
    void ImpostaParametroPersonale(const QString& sezione, const QString& chiave, const vb::Variant& valore);
    ArchivioParametri& Parametri() { return parametri_; }
    const ArchivioParametri& Parametri() const { return parametri_; }

    // Launch data: the current launch, and the data CaricaDatiLancio loads per key.
    void ImpostaDatiLancio(const menu::DatiLancio& dati) { datiCorrenti_ = dati; }
    void ImpostaDatiLancio(const QString& chiave, const menu::DatiLancio& dati);

    void ImpostaDataLavoro(const vb::Date& data) { dataLavoro_ = data; }
    void ImpostaNomeFileIni(const QString& percorso) { nomeFileIni_ = percorso; }
    void ImpostaNomeTerminale(const QString& nome) { nomeTerminale_ = nome; }
    void ImpostaCodiceUtente(const QString& codice) { codiceUtente_ = codice; }

    // A service of EseguiFunzione. By default "MsgBox" records its text (MessaggiMostrati)
    // and answers Empty, "TastiCtrl" answers "", any other service answers Empty.
    void ImpostaServizio(const QString& nome, Servizio servizio);
    void ImpostaInterrogazione(Interrogazione interrogazione) { interrogazione_ = std::move(interrogazione); }

    // Every later call of `membro` raises ErroreVb(numero) (e.g. "Connetti" with 5: no menu).
    // `sorgente` "MenuClient" (the default) is the client's own: with 5, the menu is absent.
    void ImpostaErrore(const QString& membro, long numero, const QString& sorgente = QStringLiteral("MenuClient"));
    void TogliErrore(const QString& membro);

    // Raises the menu's command on the calling thread and answers what the program answered.
    vb::Variant SollevaComando(const QString& comando, const vb::Variant& parametro = QString(),
                               const QString& chiave = {}, const QString& testo = {});
    // Sends the command as the menu's link delivers it: from the event loop, in order, once no
    // hold (ComandiTrattenuti) lives ("fine" also during one); `risposta` receives what the
    // program answered.
    void InviaComando(const QString& comando, const vb::Variant& parametro = QString(),
                      std::function<void(const vb::Variant&)> risposta = {});

    // What the program did.
    const QList<Chiamata>& Chiamate() const { return chiamate_; }
    QList<Chiamata> Chiamate(const QString& membro) const;
    void SvuotaChiamate() { chiamate_.clear(); }
    QList<Finestra> Finestre() const { return finestre_; }
    QStringList MessaggiMostrati() const { return messaggi_; }
    // What the program told of the commands under way that wait, in order: "fine: attende" (its
    // user), "fine: attende il server", "fine: non attende".
    QStringList AtteseDellUtente() const { return atteseUtente_; }
    bool Connesso() const { return connesso_; }
    QString SwitchM() const { return switchM_; }
    QString ChiavePrg() const { return chiavePrg_; }
    QString ChiaveSecPrg() const { return chiaveSecPrg_; }

protected:
    void connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg) override;
    void disconnetti() override;
    void mostraMenu(const QString& gruppo) override;
    void ritornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                             const QString& paramLancia) override;
    vb::Variant eseguiFunzione(const QString& servizio, const QString& gruppo,
                               const vb::Variant& parametro) override;
    void aggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec) override;
    vb::Date dataLavoro() override;
    QString nomeFileIni() override;
    menu::DatiLancio datiLancio() override;
    QString nomeTerminale() override;
    QString codiceUtente() override;
    vb::Variant leggiValoreTipizzato(const QString& nome, int tipo, bool flag) override;
    void caricaDatiLancio(const QString& chiave) override;
    void rilasciaChiave(const QString& keySec) override;
    vb::Variant leggiValoreParametro(const QString& chiave, const QString& predefinito) override;
    void scriviValoreParametro(const QString& chiave, const vb::Variant& valore) override;

    void comandiRilasciati() override;
    void inAttesa(qint64 id, const QString& comando, Attesa attesa) override;

private:
    struct ComandoInviato {
        QString comando;
        vb::Variant parametro;
        std::function<void(const vb::Variant&)> risposta;
    };
    void registra(const QString& membro, QList<vb::Variant> argomenti);
    void consegnaInviati();

    ArchivioParametri parametri_;
    menu::DatiLancio datiCorrenti_;
    QHash<QString, menu::DatiLancio> datiPerChiave_;
    vb::Date dataLavoro_ = vb::Date::Oggi().soloData();
    QString nomeFileIni_;
    QString nomeTerminale_ = QStringLiteral("T01");
    QString codiceUtente_ = QStringLiteral("UT1");
    QHash<QString, Servizio> servizi_;
    Interrogazione interrogazione_;
    QHash<QString, std::pair<long, QString>> errori_;
    QList<Chiamata> chiamate_;
    QList<Finestra> finestre_;
    QStringList messaggi_;
    QStringList atteseUtente_;
    bool connesso_ = false;
    QString switchM_, chiavePrg_, chiaveSecPrg_;
    QList<ComandoInviato> inviati_;
};

} // namespace menu

#include "platform/menu/MenuClient.h"

namespace menu {

QString MarcatoreAssente()
{
    return QStringLiteral("§ç~$!^");
}

bool EMarcatoreAssente(const vb::Variant& valore)
{
    if (valore.IsNull() || valore.IsEmpty() || valore.IsArray())
        return false;
    if (valore.tipo() != vb::TipoVar::String)
        return false;
    return valore.toString().compare(MarcatoreAssente(), Qt::CaseInsensitive) == 0;
}

bool EMenuAssente(long numero, const QString& sorgente)
{
    return numero == 5 && sorgente == QLatin1String("MenuClient");
}

MenuClient::MenuClient(QObject* parent) : QObject(parent) {}

MenuClient::~MenuClient() = default;

void MenuClient::Connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg,
                          vb::Variant& /*uscita*/)
{
    connetti(switchM, chiavePrg, chiaveSecPrg);
}

void MenuClient::Connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg)
{
    connetti(switchM, chiavePrg, chiaveSecPrg);
}

void MenuClient::Disconnetti()
{
    disconnetti();
}

void MenuClient::MostraMenu(const QString& gruppo)
{
    mostraMenu(gruppo);
}

void MenuClient::RitornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                                     const QString& paramLancia)
{
    ritornaAlLanciatore(keyLancia, keySecLancia, paramLancia);
}

vb::Variant MenuClient::EseguiFunzione(const QString& servizio, const QString& gruppo, vb::Variant& parametro,
                                       vb::Variant& /*uscita*/)
{
    return eseguiFunzione(servizio, gruppo, parametro);
}

vb::Variant MenuClient::EseguiFunzione(const QString& servizio, const QString& gruppo,
                                       const vb::Variant& parametro)
{
    return eseguiFunzione(servizio, gruppo, parametro);
}

void MenuClient::AggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec)
{
    aggiungiFinestra(caption, nomeForm, keySec);
}

vb::Date MenuClient::DataLavoro()
{
    return dataLavoro();
}

QString MenuClient::NomeFileIni()
{
    return nomeFileIni();
}

menu::DatiLancio MenuClient::DatiLancio()
{
    return datiLancio();
}

QString MenuClient::NomeTerminale()
{
    return nomeTerminale();
}

QString MenuClient::CodiceUtente()
{
    return codiceUtente();
}

vb::Variant MenuClient::LeggiValoreTipizzato(const QString& nome, int tipo, bool flag, vb::Variant& /*uscita*/)
{
    return leggiValoreTipizzato(nome, tipo, flag);
}

vb::Variant MenuClient::LeggiValoreTipizzato(const QString& nome, int tipo, bool flag)
{
    return leggiValoreTipizzato(nome, tipo, flag);
}

void MenuClient::CaricaDatiLancio(const QString& chiave, vb::Variant& /*uscita*/)
{
    caricaDatiLancio(chiave);
}

void MenuClient::CaricaDatiLancio(const QString& chiave)
{
    caricaDatiLancio(chiave);
}

void MenuClient::RilasciaChiave(const QString& keySec)
{
    rilasciaChiave(keySec);
}

vb::Variant MenuClient::LeggiValoreParametro(const QString& chiave, QString& predefinito, vb::Variant& /*uscita*/)
{
    return leggiValoreParametro(chiave, predefinito);
}

vb::Variant MenuClient::LeggiValoreParametro(const QString& chiave, const QString& predefinito)
{
    return leggiValoreParametro(chiave, predefinito);
}

void MenuClient::ScriviValoreParametro(const QString& chiave, QString& /*vuoto*/, const vb::Variant& valore)
{
    scriviValoreParametro(chiave, valore);
}

void MenuClient::ScriviValoreParametro(const QString& chiave, const vb::Variant& valore)
{
    scriviValoreParametro(chiave, valore);
}

vb::Variant MenuClient::consegnaComando(const QString& testo, const QString& chiave, const QString& comando,
                                        const vb::Variant& parametro)
{
    vb::Variant param = parametro;
    vb::Variant risposta;
    emit EseguiComando(testo, chiave, comando, param, risposta);
    return risposta;
}

} // namespace menu

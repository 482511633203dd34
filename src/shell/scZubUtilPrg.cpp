/*
 * Answers the events of the help object it owns. The constructor connects them; the two launch-key
 * handlers store their text in the program's state, the menu request goes to the form dispatcher,
 * and a decode request goes through PrepDecodProgramma.
 */
#include "shell/scZubUtilPrg.h"

#include "platform/help/EventiAiuto.h"
#include "shell/DispatcherForm.h"
#include "shell/StatoAvvio.h"

scZubUtilPrg::scZubUtilPrg()
{
    help::EventiAiuto* e = ogZubAiuti.Eventi();
    // Direct connections matter for ClsPrepDecod, which answers through its reference arguments:
    // they must be set when the emit returns.
    connect(e, &help::EventiAiuto::ClsMainMenuFrm, this, &scZubUtilPrg::ClsMainMenuFrm, Qt::DirectConnection);
    connect(e, &help::EventiAiuto::ClsPrepDecod, this, &scZubUtilPrg::ClsPrepDecod, Qt::DirectConnection);
    connect(e, &help::EventiAiuto::LanciaKeyPrim, this, &scZubUtilPrg::LanciaKeyPrim, Qt::DirectConnection);
    connect(e, &help::EventiAiuto::LanciaKeySec, this, &scZubUtilPrg::LanciaKeySec, Qt::DirectConnection);
}

scZubUtilPrg::~scZubUtilPrg() = default;

void scZubUtilPrg::ClsMainMenuFrm() { DispatcherForm::TornaAlMenu(); }

void scZubUtilPrg::ClsPrepDecod(const QString&, const QString& psKeyBase, const QString& psCampo,
                                vb::Variant& pvValore, vb::Variant& pvSoloDecod, vb::Variant& pvSqlNoFiltro,
                                vb::Variant& pvRitorno)
{
    // An Empty Variant becomes a missing optional, the form in which PrepDecodProgramma recognises
    // an argument not given.
    std::optional<vb::Variant> sqlNoFiltro;
    if (!pvSqlNoFiltro.IsEmpty())
        sqlNoFiltro = pvSqlNoFiltro;
    // The event has no such argument, so the 1 put here is dropped.
    std::optional<vb::Variant> sesto;
    pvRitorno = PrepDecodProgramma(psKeyBase, psCampo, pvValore, pvSoloDecod, sqlNoFiltro, sesto, false);
    // Holds a value by now: the call fills a missing one, and one given comes back unchanged.
    pvSqlNoFiltro = *sqlNoFiltro;
}

void scZubUtilPrg::LanciaKeyPrim(const QString& psLanciaKeyPrim)
{
    StatoAvvio::Programma().gsLanciaKeyPrim = psLanciaKeyPrim;
}

void scZubUtilPrg::LanciaKeySec(const QString& psLanciaKeySec)
{
    StatoAvvio::Programma().gsLanciaKeySec = psLanciaKeySec;
}

vb::Variant PrepDecodProgramma(const QString&, const QString&, vb::Variant&, vb::Variant&,
                               std::optional<vb::Variant>& pvSqlNoFiltro, std::optional<vb::Variant>& pvSesto, bool)
{
    if (!pvSqlNoFiltro)
        pvSqlNoFiltro = vb::Variant(113);
    if (!pvSesto)
        pvSesto = vb::Variant(1);
    return vb::Variant(true);
}

// Printers, the WIN.INI default printer and terminal-server sessions.

#include "printing/UtilStampe.h"

#include "common/FunVarie.h"
#include "common/Windll.h"
#include "common/frmMsgCom.h"
#include "platform/menu/MenuClient.h"
#include "platform/print/Stampanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

namespace UtilStampe {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

const QString kCrLf = QStringLiteral("\r\n");

// With gsTermSessAggNome set to " (sess %§)", session 3 has the mark " (sess 3)". The name
// functions below look for this mark in printer names.
QString marcaSessione(long sessione)
{
    return ug().SostituisciTesto(gsTermSessAggNome, QStringLiteral("%§"), QString::number(sessione));
}

bool stessoNome(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Ignores case. p is written only on a match, and leaving it out asks just whether the printer
// exists.
bool trova(const QString& nome, stampa::Stampante* p = nullptr)
{
    for (const stampa::Stampante& s : stampa::Printers())
        if (stessoNome(s.DeviceName, nome)) {
            if (p)
                *p = s;
            return true;
        }
    return false;
}

void messaggioImpossibile(const QString& attuale, const QString& richiesta)
{
    frmMsgCom::msgCom(QStringLiteral("Impossibile impostare la stampante predefinita") + kCrLf +
                          QStringLiteral("La stampa verrà fatta su ") + attuale + kCrLf + QStringLiteral("per stampare su ") +
                          richiesta + QStringLiteral(" uscire dal programma e rientrare"),
                      QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600, std::nullopt, 1);
}

} // namespace

// Replaces the correction already inside the margins with the one for the job's printer. The
// gfCorr variables hold what was added last: a MrSin of 12 that includes 2 becomes 12 + 3 - 2 = 13
// with a new correction of 3. A second call for the same printer therefore changes nothing.
void CorreggiMarginiStampante(stampa::MotoreStampa& job)
{
    QString nome = job.ogOpzSta ? job.ogOpzSta->osNomeStampante : QString();
    if (ug().EVuoto(nome, 8))
        nome = stampa::Printer().DeviceName;
    struct Margine { const char* chiave; float stampa::MotoreStampa::*membro; float* corretto; };
    const Margine margini[] = {{"MrSin", &stampa::MotoreStampa::MrSin, &gfCorrMrSin},
                               {"MrDes", &stampa::MotoreStampa::MrDes, &gfCorrMrDes},
                               {"MrAlt", &stampa::MotoreStampa::MrAlt, &gfCorrMrAlt},
                               {"MrBas", &stampa::MotoreStampa::MrBas, &gfCorrMrBas}};
    for (const Margine& m : margini) {
        QString valore;
        const int letti = Parametri::LeggiIni(nome, QString::fromLatin1(m.chiave), QStringLiteral("0"), valore).toInt();
        if (letti < 1) {
            job.*m.membro -= *m.corretto;
            *m.corretto = 0;
        } else {
            const float c = ug().ValoreSingolo(valore);
            job.*m.membro += c - *m.corretto;
            *m.corretto = c;
        }
    }
}

// Takes the default device text apart: "Laser1,winspool,LPT1:" gives the name Laser1 and the port
// LPT1:. If that printer is not in the list, its name moves to nomeMancante and nome ends up
// empty, while porta keeps its value.
std::optional<stampa::Stampante> LeggiStampantePredefinita(QString& nome, QString& nomeMancante, QString& porta)
{
    QString device = stampa::Profilo::Device().left(254);
    const int nul = device.indexOf(QChar(0));
    if (nul >= 0)
        device.truncate(nul);
    nomeMancante.clear();
    const int virgola = device.indexOf(QLatin1Char(','));
    nome = virgola < 0 ? device : device.left(virgola);
    const int seconda = virgola < 0 ? -1 : device.indexOf(QLatin1Char(','), virgola + 1);
    porta = seconda < 0 ? QString() : device.mid(seconda + 1);
    stampa::Stampante p;
    if (trova(nome, &p))
        return p;
    nomeMancante = nome;
    nome.clear();
    return std::nullopt;
}

// Turns the general mark into that of the current session, "Laser1 (sess %§)" into "Laser1 (sess
// 3)"; NomeStampanteGenerico does the reverse. Without a mark or with a session number below 2
// both return the name as it is.
QString NomeStampanteSessione(const QString& nome)
{
    if (gsTermSessAggNome.isEmpty() || glNumSessione < 2)
        return nome;
    return ug().SostituisciTesto(nome, gsTermSessAggNome, marcaSessione(glNumSessione));
}

QString NomeStampanteGenerico(const QString& nome)
{
    if (gsTermSessAggNome.isEmpty() || glNumSessione < 2)
        return nome;
    return ug().SostituisciTesto(nome, marcaSessione(glNumSessione), gsTermSessAggNome);
}

// In session 3 "Laser1 (sess 5)" belongs elsewhere and gives true, while a name without a mark
// gives false. Marks from 2 to 30 are tried.
bool StampanteAltraSessione(const QString& nome, long sessione)
{
    if (nome.isEmpty() || gsTermSessAggNome.isEmpty() || sessione < 2)
        return false;
    for (long s = 2; s <= 30; ++s)
        if (s != sessione && nome.contains(marcaSessione(s), Qt::CaseInsensitive))
            return true;
    return false;
}

// Goes back to the system default after another printer was selected. The output texts are filled
// before the error is raised, so a caller that catches it can name the missing printer. While
// StampanteCambiata is not 1 they stay untouched.
void RipristinaStampantePredefinita(QString& nome, QString& nomeMancante, QString& porta)
{
    if (StampanteCambiata != 1)
        return;
    const std::optional<stampa::Stampante> p = LeggiStampantePredefinita(nome, nomeMancante, porta);
    if (!p)
        vb::SollevaErrore(5, QStringLiteral("RipristinaStampantePredefinita"));
    stampa::ImpostaPrinter(*p);
}

// Selects the printer named in the options. An empty name counts as success and keeps the current
// printer. A name missing from the list is tried through the Windows default, but only while
// StampanteCambiata is not 1.
bool ImpostaStampante(stampa::OpzioniStampa& opzioni, std::int16_t messaggio)
{
    const QString nome = opzioni.osNomeStampante;
    if (nome.isEmpty())
        return true;
    bool ok = false;
    stampa::Stampante p;
    if (trova(nome, &p)) {
        stampa::ImpostaPrinter(p);
        StampanteCambiata = 1;
        return true;
    }
    if (StampanteCambiata != 1) {
        // The old default has to be noted before it is overwritten; it is blanked again if the
        // write fails.
        opzioni.ImpostaOpzione(QStringLiteral("StampanteDefOri"), 12, stampa::Printer().DeviceName);
        if (ImpostaPredefinitaWindows(nome)) {
            // Writing is not enough: success means that the current printer now answers to the
            // wanted name.
            ok = stessoNome(stampa::Printer().DeviceName, nome);
        } else {
            opzioni.ImpostaOpzione(QStringLiteral("StampanteDefOri"), 12, QString());
        }
    }
    if (!ok && messaggio != 0)
        messaggioImpossibile(stampa::Printer().DeviceName, nome);
    return ok;
}

// With ripristina the call goes ahead only if nome is the printer in the options; nome is then
// replaced by the saved name, and an empty one leads to the system default. A result of false
// means the options were not changed.
bool ImpostaStampanteSalvata(QString& nome, stampa::OpzioniStampa& opzioni, bool ripristina)
{
    if (ripristina) {
        if (!stessoNome(nome, opzioni.osNomeStampante))
            return false;
        QString salvata;
        Parametri::LeggiIni(opzioni.CodSta, QStringLiteral("NomeStampante"), QString(), salvata);
        nome = salvata;
        if (nome.isEmpty()) {
            QString predefinita, mancante, porta;
            const std::optional<stampa::Stampante> p = LeggiStampantePredefinita(predefinita, mancante, porta);
            opzioni.osNomeStampante = p ? predefinita : mancante;
            opzioni.NomePorta = porta;
            return true;
        }
    }
    stampa::Stampante p;
    if (trova(nome, &p)) {
        opzioni.osNomeStampante = p.DeviceName;
        opzioni.NomePorta = p.Port;
        opzioni.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 0);
        opzioni.ImpostaOpzione(QStringLiteral("NumTipoCarta"), 2, 0);
        return true;
    }
    QString driver;
    const QString porta = LeggiPortaStampante(nome, driver);
    // A printer absent from the list is still accepted if the profile knows a port for it.
    if (!porta.isEmpty()) {
        opzioni.osNomeStampante = nome;
        opzioni.NomePorta = porta;
        return true;
    }
    return false;
}

// Fills two lists that match by index. The session number is read afresh here, but
// StampanteAltraSessione also needs gsTermSessAggNome; while that is empty no printer is left out
// as foreign.
void ElencoStampanti(QStringList& nomi, QStringList& porte)
{
    nomi.clear();
    porte.clear();
    QString indirizzo;
    const long sessione = Windll::SessioneTerminale(indirizzo);
    for (const QString& pezzo : stampa::Profilo::ChiaviPorte()) {
        if (pezzo.trimmed().isEmpty() || StampanteAltraSessione(pezzo, sessione))
            continue;
        QString driver;
        nomi << pezzo;
        porte << LeggiPortaStampante(pezzo, driver);
    }
}

QString LeggiPortaStampante(const QString& nome, QString& driver)
{
    QString porta;
    SeparaDriverPorta(stampa::Profilo::ValorePorta(nome), driver, porta);
    return porta;
}

// "winspool,LPT1:,15,45" gives the driver winspool and the port LPT1:. The port is taken only
// between two commas. Both outputs are cleared first, so a value without a comma leaves them
// empty.
void SeparaDriverPorta(const QString& valore, QString& driver, QString& porta)
{
    driver.clear();
    porta.clear();
    const int prima = valore.indexOf(QLatin1Char(','));
    if (prima < 0)
        return;
    driver = valore.left(prima);
    const int seconda = valore.indexOf(QLatin1Char(','), prima + 1);
    if (seconda >= 0)
        porta = valore.mid(prima + 1, seconda - prima - 1);
}

// Without both driver and port nothing is written, since the device text needs all three parts. An
// error is shown and comes back as false.
bool ImpostaPredefinitaWindows(const QString& nome)
{
    if (nome.isEmpty())
        return false;
    try {
        QString driver;
        const QString porta = LeggiPortaStampante(nome, driver);
        if (driver.isEmpty() || porta.isEmpty())
            return false;
        ScriviDevicePredefinito(nome, driver, porta);
        return true;
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
        return false;
    }
}

void ScriviDevicePredefinito(const QString& nome, const QString& driver, const QString& porta)
{
    stampa::Profilo::ScriviDevice(nome + QLatin1Char(',') + driver + QLatin1Char(',') + porta);
}

void AvvisoPredefinitaMancante(const QString& chiave, const QString& nome, const QString& sezione)
{
    // No name: the system has no default printer at all, so none is missing and the printer
    // saved for the print stays.
    if (nome.trimmed().isEmpty())
        return;
    frmMsgCom::msgCom(QStringLiteral("Nella lista delle stampanti non è disponibile la stampante predefinita ") + nome + kCrLf +
                          QStringLiteral("Uscire dal programma e rientrare per avere impostato la stampante predefinita"),
                      QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600, std::nullopt, 1);
    // IniOpzSta calls this before it reads NomeStampante, so the print's section no longer brings
    // back the missing printer.
    Parametri::ScriviIni(sezione, chiave, QString());
}

// Tests whether a printer could be used, without leaving it selected. A name outside the list is
// made the Windows default for a moment, read back, and the earlier default is written again.
bool ImpostaStampanteDaNome(const QString& nome, std::int16_t messaggio, const QString& nomeRipiego)
{
    if (messaggio != 0)
        FunVarie::Clessidra(true);
    bool ok = false;
    try {
        if (nome.isEmpty()) {
            ok = true;
        } else if (trova(nome)) {
            ok = true;
        } else if (StampanteCambiata != 1) {
            const QString ricordata = stampa::Printer().DeviceName;
            if (ImpostaPredefinitaWindows(nome)) {
                const QString letta = stampa::Printer().DeviceName;
                // Restored before the result is judged, whether or not the names match.
                ImpostaPredefinitaWindows(ricordata);
                ok = stessoNome(letta, nome);
            }
        }
    } catch (const vb::ErroreVb& e) {
        // An error never leaves the hourglass on.
        if (messaggio != 0)
            FunVarie::Clessidra(false);
        frmMsgCom::MsgErrfrm(e);
        return false;
    }
    if (messaggio != 0)
        FunVarie::Clessidra(false);
    if (!ok && messaggio != 0)
        messaggioImpossibile(nomeRipiego.isEmpty() ? stampa::Printer().DeviceName : nomeRipiego, nome);
    return ok;
}

// True for a name that starts with two backslashes, the form of a network share, when OSPlatform
// is "2". If the parameter cannot be read the answer is false.
bool StampanteDiRete(const stampa::Stampante& p)
{
    QString parametro;
    try {
        if (ggMenuClient)
            parametro = ggMenuClient->LeggiValoreParametro(QStringLiteral("OSPlatform")).toString();
    } catch (const vb::ErroreVb&) {
    }
    return p.DeviceName.left(2) == QLatin1String("\\\\") && parametro == QLatin1String("2");
}

// Leaves osNomeStampante to the caller. If the printer is not in the list, port, tray and paper
// keep their values.
bool ImpostaPortaStampante(stampa::OpzioniStampa& opzioni, const QString& nome)
{
    stampa::Stampante p;
    if (!trova(nome, &p))
        return false;
    opzioni.NomePorta = p.Port;
    opzioni.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 0);
    opzioni.ImpostaOpzione(QStringLiteral("NumTipoCarta"), 2, 0);
    return true;
}

} // namespace UtilStampe

/*
 * Sends the engines' messages through one replaceable function, falling back to forms::MsgBox
 * while none is installed, and builds the shared questions and error texts on top of it.
 */
#include "platform/engines/Messaggi.h"

#include "platform/forms/dialogs/Dialoghi.h"

namespace motori {

namespace {
FunzioneMessaggio& installata()
{
    static FunzioneMessaggio f;
    return f;
}
} // namespace

int Messaggio(const QString& testo, int stile)
{
    if (const FunzioneMessaggio& f = installata())
        return f(testo, stile);
    return forms::MsgBox(testo, stile);
}

void ImpostaMessaggi(FunzioneMessaggio funzione)
{
    installata() = std::move(funzione);
}

QString testi::Errore(long numero, const QString& descrizione)
{
    // With numero 3022 and descrizione "Duplicato" this gives "Errore(3022): Duplicato".
    return QStringLiteral("Errore(%1): %2").arg(numero).arg(descrizione);
}

QString testi::SalvataggioRifiutato(long numero, const QString& descrizione)
{
    const QString dopoLettura = db::errore::DescrizioneDopoLettura(numero);
    return dopoLettura.isEmpty() ? Errore(numero, descrizione) : dopoLettura;
}

int ChiediSalvare()
{
    return Messaggio(testi::SalvareModifiche(), forms::vbYesNoCancel | forms::vbQuestion);
}

bool ConfermaAnnullare()
{
    return Messaggio(testi::AnnullareModifiche(), forms::vbYesNo | forms::vbQuestion) == forms::vbYes;
}

bool ConfermaCancellazione(const QString& testo)
{
    // vbDefaultButton2 makes No the default, so a stray Enter deletes nothing; an answer other
    // than vbYes counts as a refusal.
    return Messaggio(testo, forms::vbYesNo | forms::vbQuestion | forms::vbDefaultButton2) == forms::vbYes;
}

} // namespace motori

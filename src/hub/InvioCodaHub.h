#pragma once

#include <QString>
#include <functional>

namespace db {
class AccessoDati;
}

// The send of the issued invoices queued for the Hub: the checks of each invoice, the call,
// the row update, the removal of the sent file and the send log. The transfer form runs it
// with its label and message loop; a test passes its own recorder.
namespace InvioCodaHub {

// The queue of a terminal ("" = every terminal), unordered.
QString SqlFattureDaInviare(const QString& terminale);
// x.xml stays; other endings become "xml" after the last "."; no "." gains ".xml".
QString NomeFileHub(const QString& nome);
// The one-line XML description sent with the document; values escaped for an attribute.
QString DescrizioneDocumento(const QString& idDocumento, const QString& statoIniziale, const QString& preDoc,
                             const QString& numDoc, const QString& dataDoc);

struct Avanzamento {
    std::function<void(const QString&)> mostra;  // the current step ("" clears it)
    std::function<bool()> interrotto;            // checked before each invoice
};

// The checks of the current invoice: true with the file to send, else one more line in msgErr.
bool InviaFatCtrl(db::AccessoDati& accesso, const QString& h, bool fileP7m, QString& nomeFile,
                  const QString& idFatCor, QString& msgErr);
// Sends from the current row to the end; the lines of the invoices not sent, `inviate` the count.
QString InviaPlimor(db::AccessoDati& accesso, const QString& h, bool fileP7m, long& inviate,
                    const Avanzamento& avanzamento = {});

} // namespace InvioCodaHub

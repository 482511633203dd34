#pragma once

#include <QString>
#include <QVector>
#include <functional>

class ElencoDocumentiHub;

// The download of the selected received documents, and their import: headless, so that the
// list form and the tests drive it alike.
class ScaricoDocumentiPassivi {
public:
    struct Opzioni {
        int pulsante = 0;  // 0 "&Scarica", 1 "D&ocum", 2 "&Zip"
        QString utente;
        bool togliFirma = true;
        bool importa = true;
        bool sovrascrivi = false;
        QString causale;
        QString iva[3], natura[3];
        bool estraiAllegati = true;
        QString gruppo, mastro;
        bool creaFornitore = false;
        QString cartella;  // ends with a separator
    };
    // What the run shows and asks while it goes on.
    struct Avanzamento {
        std::function<void(long fatti)> fatti;
        std::function<bool()> interrotto;
    };
    struct Esito {
        QString errori;   // one entry per failed document, each starting with CR LF
        QString caricate;  // one line per invoice loaded, each starting with CR LF
        bool interrotto = false;
    };

    // Raises vb::ErroreVb for what ends the run through the standard error box.
    static Esito Esegui(const ElencoDocumentiHub& elenco, const QVector<long>& posizioni, const Opzioni& opzioni,
                        const Avanzamento& avanzamento);
    // The final message.
    static QString Messaggio(const Esito& esito, const QString& cartella);
    // True unless the file is a FatturaPA document with that invoice number.
    static bool FileXmlDiverso(const QString& psNomeFile, const QString& psFatturaXml);
};

/*
 * Copies the chosen attachments out of an invoice's XML into a folder. Each row first has its name
 * reduced to a usable file name, then its block is found by position or name, decoded and written.
 * Rows that fail a step go into the lists of the result, which Rapporto turns into text.
 */
#include "editors/EstrazioneAllegati.h"

#include "import/AllegatiXml.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNodeList.h"

#include <QDir>
#include <QFileInfo>

namespace EstrazioneAllegati {

namespace {

QString nomeDi(const xml::XmlNode& blocco)
{
    const xml::XmlNode n = blocco.selectSingleNode(QStringLiteral("NomeAttachment"));
    return n.isNull() ? QString() : n.text().trimmed();
}

// The block at the position when its name matches, else the first with that name.
xml::XmlNode trova(const xml::XmlNodeList& blocchi, const Riga& riga)
{
    // The position wins only if the name agrees, which tells apart attachments sharing a name.
    // With blocks a.pdf, b.pdf, a.pdf, position 3 and "A.pdf" give the third block; position 2 and
    // "a.pdf" fall back to the first.
    const auto uguale = [&](const xml::XmlNode& b) { return nomeDi(b).compare(riga.nome.trimmed(), Qt::CaseInsensitive) == 0; };
    if (riga.posizione >= 1 && riga.posizione <= blocchi.length() && uguale(blocchi.item(riga.posizione - 1)))
        return blocchi.item(riga.posizione - 1);
    for (int i = 0; i < blocchi.length(); ++i)
        if (uguale(blocchi.item(i)))
            return blocchi.item(i);
    return {};
}

} // namespace

Esito Estrai(const QString& fileXml, const QString& cartella, const QList<Riga>& righe, Domanda& domanda)
{
    Esito esito;
    xml::XmlDocument doc;
    if (!doc.load(fileXml))
        vb::SollevaErrore(75, QStringLiteral("EstrazioneAllegati"),
                          QStringLiteral("File xml non leggibile: ") + doc.parseError().reason);
    // The search spans the whole document, so positions run on across several invoice bodies.
    const xml::XmlNodeList blocchi = doc.documentElement().selectNodes(QStringLiteral("//FatturaElettronicaBody/Allegati"));
    for (const Riga& riga : righe) {
        const QString nome = AllegatiXml::NomeSicuro(riga.nome.trimmed());
        if (nome.isEmpty() || nome == QStringLiteral(".")) {
            esito.rifiutati << riga.nome;
            continue;
        }
        xml::XmlNode blocco = trova(blocchi, riga);
        if (blocco.isNull()) {
            esito.nonTrovati << riga.nome;
            continue;
        }
        xml::XmlNode contenuto = blocco.selectSingleNode(QStringLiteral("Attachment"));
        if (contenuto.isNull()) {
            esito.nonTrovati << riga.nome;
            continue;
        }
        // Without a declared type the typed value would be the plain text, not the decoded bytes.
        if (contenuto.dataType().isNull())
            contenuto.setDataType(QStringLiteral("bin.base64"));
        const QByteArray dati = contenuto.nodeTypedValue().toByteArray();
        const QString percorso = QDir(cartella).filePath(nome);
        // exists() follows links and is false for a dangling one, hence the separate link test.
        if (QFileInfo(percorso).exists() || QFileInfo(percorso).isSymLink()) {
            // The document being read is never the one replaced.
            if (QFileInfo(percorso) == QFileInfo(fileXml)) {
                esito.rifiutati << riga.nome;
                continue;
            }
            // Each answer leaves by continue or return, so the write below the switch is reached
            // only for a name found free.
            switch (domanda.NomeEsistente(percorso)) {
            case Risposta::Sostituisci:
                esito.scritti << AllegatiXml::SostituisciFile(cartella, nome, dati);
                continue;
            case Risposta::Salta:
                continue;
            case Risposta::Interrompi:
                esito.interrotto = true;
                return esito;
            }
        }
        // A name taken since the look above is numbered, never replaced unasked.
        esito.scritti << AllegatiXml::CreaFileNuovo(cartella, nome, dati);
    }
    return esito;
}

QString Rapporto(const Esito& esito)
{
    // Skipped attachments are in none of the lists, so they get no line here.
    QStringList righe{QStringLiteral("Estrazione terminata")};
    righe << esito.scritti;
    for (const QString& n : esito.nonTrovati)
        righe << QStringLiteral("Allegato non trovato: ") + n;
    for (const QString& n : esito.rifiutati)
        righe << QStringLiteral("Nome allegato non valido: ") + n;
    return righe.join(QStringLiteral("\r\n"));
}

} // namespace EstrazioneAllegati

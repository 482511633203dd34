#include "hub/ScaricoDocumentiPassivi.h"

#include "common/TestoXml.h"
#include "hub/ElencoDocumentiHub.h"
#include "hub/ScaricoSicuro.h"
#include "hub/WebService.h"
#include "import/CaricaXml.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlDocument.h"

#include <QFileInfo>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString valore(const xml::XmlNode& nodo, const QString& percorso)
{
    bool trovato = false;
    return TestoXml::LeggiValoreNodoXml(nodo, percorso, QString(), QString(), trovato).toString();
}

} // namespace

bool ScaricoDocumentiPassivi::FileXmlDiverso(const QString& psNomeFile, const QString& psFatturaXml)
{
    try {
        const QFileInfo info(psNomeFile);
        if (info.isSymLink() || !info.isFile() || info.size() > xml::XmlDocument::DimensioneMassima)
            return true;
        xml::XmlDocument documento;
        if (!documento.load(psNomeFile) || documento.documentElement().isNull())
            return true;
        const QString numero =
            valore(documento.documentElement(), QStringLiteral("FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento/Numero"));
        return numero.compare(psFatturaXml, Qt::CaseInsensitive) != 0;
    } catch (...) {  // any failure: another document
        return true;
    }
}

ScaricoDocumentiPassivi::Esito ScaricoDocumentiPassivi::Esegui(const ElencoDocumentiHub& elenco, const QVector<long>& posizioni,
                                                               const Opzioni& o, const Avanzamento& avanzamento)
{
    Esito esito;
    long fatti = 0;
    xml::XmlDocument risposta;
    for (long r : posizioni) {
        if (avanzamento.interrotto && avanzamento.interrotto()) {
            esito.interrotto = true;
            break;
        }
        ++fatti;
        if (avanzamento.fatti)
            avanzamento.fatti(fatti);
        const long p = elenco.Documento(r);
        const xml::XmlNode documento = elenco.NodoDocumento(p);
        const QString numero = valore(documento, QStringLiteral("fatture/numero"));
        const QString data = ElencoDocumentiHub::RovData(valore(documento, QStringLiteral("fatture/data")));
        const QString fattura = numero + QStringLiteral(" - ") + data;
        const QString id = elenco.msIdHub.value(p);
        WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) {
            switch (o.pulsante) {
            case 0: return s.ScaricaFatturaPassiva(token, id, o.utente, o.togliFirma);
            case 1: return s.ScaricaFileFatturaPassiva(token, id, o.utente, o.togliFirma);
            default: return s.ScaricaZipFatturaPassiva(token, id, o.utente, o.togliFirma);
            }
        });
        const hub::HubRisposta h = *WebService::ggHubRisposta();
        if (h.CodiceStato != 0) {
            esito.errori += CrLf + QStringLiteral("Errore ") + QString::number(h.CodiceStato) + QStringLiteral(" - ") + h.DescrizioneErrore
                            + CrLf + QStringLiteral("nella fattura ") + fattura;
            if (h.CodiceStato == -1 && avanzamento.interrotto && avanzamento.interrotto()) {
                esito.interrotto = true;
                break;
            }
            continue;
        }
        risposta.loadXML(TestoXml::TogliDichiarazioneXml(h.TestoRisposta));
        const xml::XmlNode radice = risposta.documentElement();
        const QString nome = radice.isNull() ? QString() : valore(radice, QStringLiteral("nome"));
        if (nome.isEmpty()) {
            esito.errori += CrLf + QStringLiteral("Non esiste fattura ") + fattura;
            continue;
        }
        // A missing base64 or sha256 ends the run through the standard error box (raises 91).
        xml::XmlNode base64 = radice.selectSingleNode(QStringLiteral("base64"));
        if (base64.isNull())
            vb::SollevaErrore(91, QStringLiteral("ScaricoDocumentiPassivi"), QStringLiteral("Elemento base64 mancante"));
        if (base64.dataType().isNull())
            base64.setDataType(QStringLiteral("bin.base64"));
        const QVariant bytes = base64.nodeTypedValue();
        if (bytes.isNull() || bytes.toByteArray().isEmpty()) {
            esito.errori += CrLf + QStringLiteral("File senza contenuto ") + fattura;
            continue;
        }
        const QString sha256 = valore(radice, QStringLiteral("sha256"));
        if (sha256.isEmpty())
            vb::SollevaErrore(91, QStringLiteral("ScaricoDocumentiPassivi"), QStringLiteral("Elemento sha256 mancante"));
        const ScaricoSicuro::Risultato scritto = ScaricoSicuro::ScriviDocumento(
            o.cartella, nome, bytes.toByteArray(), sha256, ScaricoSicuro::Politica::Numera,
            [&](const QString& percorso) { return FileXmlDiverso(percorso, numero); });
        if (scritto.esito == ScaricoSicuro::Esito::NomeNonValido) {
            esito.errori += CrLf + QStringLiteral("Nome file non valido per fattura ") + fattura;
            continue;
        }
        if (scritto.esito == ScaricoSicuro::Esito::DigestErrato) {
            esito.errori += CrLf + QStringLiteral("Hash non corrispondente per fattura ") + fattura;
            continue;
        }
        if (!o.importa || !scritto.percorso.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            continue;
        // The SdI time as Italian time, read as the list reads it: a text that cannot be read is
        // never stored in part; the file stays in the folder to be loaded by hand.
        const QString ricezione = valore(documento, QStringLiteral("dataRicezione"));
        const std::optional<QString> dataRic =
            ricezione.trimmed().isEmpty() ? std::optional(QString()) : ElencoDocumentiHub::DataRicezioneSdi(ricezione);
        if (!dataRic) {
            esito.errori += CrLf + QStringLiteral("Data di ricezione SdI non leggibile (") + ricezione + QStringLiteral(") per fattura ") +
                            fattura + QStringLiteral(": fattura scaricata ma non caricata");
            continue;
        }
        QString messaggio, partitaIva, nota;
        std::int32_t numRif = 0;
        const bool caricato = CaricaXml::CaricaFileXml(
            scritto.percorso, messaggio, o.sovrascrivi, id, *dataRic, elenco.msIdentSdi.value(p), o.causale, o.iva[0], o.natura[0],
            o.iva[1], o.natura[1], o.iva[2], o.natura[2], o.estraiAllegati, o.gruppo, o.mastro, o.creaFornitore, partitaIva, numRif,
            &nota);
        if (!messaggio.isEmpty())
            esito.errori += CrLf + QStringLiteral("Fattura ") + fattura + messaggio;
        if (!nota.isEmpty() || messaggio.isEmpty())
            esito.caricate += CaricaXml::VoceCaricata(partitaIva, fattura, numRif, nota);
        if (!caricato)
            break;
    }
    return esito;
}

QString ScaricoDocumentiPassivi::Messaggio(const Esito& esito, const QString& cartella)
{
    QString testo;
    if (!esito.caricate.isEmpty())
        testo = QStringLiteral("Fatture caricate (P.iva - dati fattura - Num. riferimento)") + esito.caricate + CrLf;
    if (!esito.errori.isEmpty())
        return testo + esito.errori.mid(2);
    return testo + QStringLiteral("File scaricati nella directory ") + cartella;
}

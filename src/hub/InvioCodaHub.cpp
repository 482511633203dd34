#include "hub/InvioCodaHub.h"

#include "common/CartelleFe.h"
#include "common/ChiaveDocCartelle.h"
#include "common/SorgenteErrore.h"
#include "common/TestoXml.h"
#include "hub/WebService.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/util/FileInAggiunta.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/xml/XmlDocument.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>

namespace InvioCodaHub {

namespace {

const QString CrLf = QStringLiteral("\r\n");

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

QString campo(db::AccessoDati& accesso, const QString& h, const QString& nome)
{
    return accesso.LeggiCampo(h, nome).toString();
}

QString attributo(const QString& valore)
{
    return valore.toHtmlEscaped();  // & < > " (the text goes between double quotes)
}

// The send log, opened once per run and closed when the run ends; a link standing at its name is
// refused. A line the disk does not take stops the run, as a log that cannot be opened does.
class LogInvio {
public:
    LogInvio()
    {
        const QString fai = Parametri::LeggiParPers(QStringLiteral("XML"), QStringLiteral("FaiLogInvio"),
                                                    vb::Variant(QStringLiteral("S")))
                                .toString();
        if (fai.toUpper() != QStringLiteral("S"))
            return;
        percorso_ = CartelleFe::CartellaEmesse() + QStringLiteral("LogInvioHub.txt");
        file_ = std::make_unique<util::FileInAggiunta>(percorso_);
        if (!file_->Apri())
            vb::SollevaErrore(75, sorgente());
        data_ = vb::Format(vb::Variant(ImpostazioniAvvio::Programma().gtDataLavoro), QStringLiteral("dd/mm/yyyy"));
    }
    void scrivi(const QString& riga)
    {
        if (file_ && !file_->Scrivi((data_ + QStringLiteral(" - ") + riga + CrLf).toUtf8()))
            vb::SollevaErrore(75, sorgente());
    }

private:
    // The file the user can look for, in words: the error's text tells it after its description.
    QString sorgente() const { return QStringLiteral("registro degli invii ") + QDir::toNativeSeparators(percorso_); }

    QString percorso_;
    std::unique_ptr<util::FileInAggiunta> file_;
    QString data_;
};

// Only the file that was sent, only a regular file with an e-invoice ending: the path comes
// from a column that another program writes.
void cancellaInviato(const QString& percorso)
{
    const QFileInfo info(percorso);
    const QString nome = info.fileName().toLower();
    if (info.isSymLink() || !info.isFile() || !(nome.endsWith(QStringLiteral(".xml")) || nome.endsWith(QStringLiteral(".p7m"))))
        return;
    QFile::remove(percorso);
}

void aggiorna(db::AccessoDati& accesso, const QString& h, const QString& stato, const QString& idHub = {})
{
    accesso.ModificaRecord(h);
    accesso.ScriviCampo(h, QStringLiteral("FatTestFE.FEHubInvio"), vb::Variant(stato));
    if (!idHub.isEmpty())
        accesso.ScriviCampo(h, QStringLiteral("FatTestFE.FEIDHub"), vb::Variant(idHub));
    accesso.AggiornaRecord(h);
}

QString valoreNodo(const xml::XmlNode& nodo, const QString& nome)
{
    if (nodo.isNull())
        return {};
    bool trovato = false;
    return TestoXml::LeggiValoreNodoXml(nodo, nome, QString(), QString(), trovato).toString();
}

} // namespace

QString SqlFattureDaInviare(const QString& terminale)
{
    QString sql = QStringLiteral("Select FatTestFE.*, FatTest.*,FattDocumenti.Segno from ((FatTestFE inner join FatTest")
                  + QStringLiteral(" On FatTestFE.Anno = FatTest.Anno") + QStringLiteral(" And FatTestFE.NumRif = FatTest.NumRif)")
                  + QStringLiteral(" LEFT JOIN FattDocumenti ON FatTest.FattDocumento = FattDocumenti.FattDocumento)")
                  + QStringLiteral(" Where FatTestFE.FEHubInvio = ") + ug().FormattaSql(vb::Variant(QStringLiteral("A")), 8);
    if (!ug().EVuoto(vb::Variant(terminale)))
        sql += QStringLiteral(" And FatTestFE.FEHubTermInvio = ") + ug().FormattaSql(vb::Variant(terminale), 8);
    return sql;
}

QString NomeFileHub(const QString& nome)
{
    if (nome.right(4).compare(QStringLiteral(".xml"), Qt::CaseInsensitive) == 0)
        return nome;
    const int punto = ug().UltimaPosizione(nome, QStringLiteral("."));
    if (punto > 0)
        return nome.left(punto) + QStringLiteral("xml");
    return nome + QStringLiteral(".xml");
}

QString DescrizioneDocumento(const QString& idDocumento, const QString& statoIniziale, const QString& preDoc,
                             const QString& numDoc, const QString& dataDoc)
{
    const QString stato = statoIniziale.isEmpty() ? QStringLiteral("DN") : statoIniziale;
    return QStringLiteral("<document id=\"") + attributo(idDocumento) + QStringLiteral("\" state=\"") + attributo(stato)
           + QStringLiteral("\" info=\"QUENTARO\"><attributes><attribute name=\"REGIVA\" value=\".\" />")
           + QStringLiteral("<attribute name=\"IDDOCUMEN\" value=\"") + attributo(preDoc) + QStringLiteral("\\")
           + attributo(numDoc) + QStringLiteral(" ") + attributo(dataDoc) + QStringLiteral("\"/></attributes></document>");
}

bool InviaFatCtrl(db::AccessoDati& accesso, const QString& h, bool fileP7m, QString& nomeFile,
                  const QString& idFatCor, QString& msgErr)
{
    const QString tipo = fileP7m ? QStringLiteral("p7m") : QStringLiteral("XML");
    const QString memorizzato = campo(accesso, h, QStringLiteral("FatTestFE.FEFileXML"));
    QString percorso = memorizzato;
    if (ug().CartellaDi(percorso).isEmpty() && !percorso.isEmpty())
        percorso = ug().CartellaTemp() + percorso;
    QString unita;
    Parametri::LeggiIni(QStringLiteral("Base"), QStringLiteral("DriveDb"), QString(), unita);
    percorso = ini::PercorsoLinux(percorso, unita);
    const QString daInviare = fileP7m ? percorso + QStringLiteral(".p7m") : percorso;

    QString errore;
    const vb::Variant dataDoc = accesso.LeggiCampo(h, QStringLiteral("FatTest.DataDoc"));
    const vb::Variant numDoc = accesso.LeggiCampo(h, QStringLiteral("FatTest.NumDoc"));
    if (campo(accesso, h, QStringLiteral("FatTest.Stato")).isEmpty())
        errore = QStringLiteral(" - Fattura non stampata");
    else if (dataDoc.IsNull() || dataDoc.toDate().year() < 2018)
        errore = QStringLiteral(" - Data documento non valida");
    else if (numDoc.IsNull() || numDoc.toDouble() <= 0)
        errore = QStringLiteral(" - Numero documento non valido");
    else if (memorizzato.isEmpty())
        errore = QStringLiteral(" - Manca percorso file ") + tipo;
    else if (!QFileInfo(daInviare).isFile())
        errore = QStringLiteral(" - Percorso file ") + tipo + QStringLiteral(" non valido");
    if (!errore.isEmpty()) {
        msgErr += CrLf + idFatCor + errore;
        return false;
    }
    nomeFile = daInviare;
    return true;
}

QString InviaPlimor(db::AccessoDati& accesso, const QString& h, bool fileP7m, long& inviate,
                    const Avanzamento& avanzamento)
{
    QString errori;
    QString idFatCor;
    inviate = 0;
    const auto mostra = [&](const QString& testo) {
        if (avanzamento.mostra)
            avanzamento.mostra(testo);
    };
    try {
        LogInvio log;
        for (; !accesso.FineRecordset(h); accesso.RecordSuccessivo(h)) {
            if (avanzamento.interrotto && avanzamento.interrotto())
                break;
            idFatCor = QStringLiteral("Fattura anno: ") + campo(accesso, h, QStringLiteral("FatTest.Anno"))
                       + QStringLiteral(" n.rif: ") + campo(accesso, h, QStringLiteral("FatTest.NumRif"));
            mostra(QStringLiteral("Invio ") + idFatCor);
            QString daInviare;
            if (!InviaFatCtrl(accesso, h, fileP7m, daInviare, idFatCor, errori))
                continue;
            const QString nomeHub = NomeFileHub(ug().NomeFileDi(daInviare));
            const QString idDocumento = ChiaveDocCartelle::ChiaveDocAttivo(accesso, h);
            const QString descrizione = DescrizioneDocumento(
                idDocumento, campo(accesso, h, QStringLiteral("FatTestFE.FEHubStatoIniz")),
                campo(accesso, h, QStringLiteral("FatTest.PreDoc")), campo(accesso, h, QStringLiteral("FatTest.NumDoc")),
                vb::Format(accesso.LeggiCampo(h, QStringLiteral("FatTest.DataDoc")), QStringLiteral("dd/mm/yyyy")));

            WebService::EseguiHub([&](hub::HubServizio& servizio, const QString& token) {
                return servizio.InviaDocumento(token, nomeHub, daInviare, descrizione);
            });
            const hub::HubRisposta risposta = WebService::ggHubRisposta().value_or(hub::HubRisposta{});

            if (risposta.CodiceStato != 0) {
                const QString testo = QStringLiteral(" - Errore ") + QString::number(risposta.CodiceStato)
                                      + QStringLiteral(": ") + risposta.DescrizioneErrore;
                errori += CrLf + idFatCor + testo;
                log.scrivi(idFatCor + testo);
                continue;
            }
            if (risposta.TestoRisposta.isEmpty()) {
                // The outcome on the Hub is unknown: the invoice stays queued with its file.
                errori += CrLf + idFatCor + QStringLiteral(" - Errore non identificato");
                log.scrivi(idFatCor + QStringLiteral(" - Errore non identificato"));
                continue;
            }
            xml::XmlDocument documento;
            documento.loadXML(TestoXml::TogliDichiarazioneXml(risposta.TestoRisposta));
            xml::XmlNode primo;
            const xml::XmlNode radice = documento.documentElement();
            if (!radice.isNull() && radice.hasChildNodes())
                primo = radice.childNodes().item(0);
            const QString esito = valoreNodo(primo, QStringLiteral("esito"));
            if (esito.compare(QStringLiteral("KO"), Qt::CaseInsensitive) == 0) {
                const QString errore = valoreNodo(primo, QStringLiteral("errore"));
                errori += CrLf + idFatCor + QStringLiteral(" - Errore ") + errore;
                log.scrivi(idFatCor + QStringLiteral(" - Errore ") + errore);
                const bool giaSulHub =
                    errore.contains(QStringLiteral("con stato [CO] non può essere aggiornato!"), Qt::CaseInsensitive)
                    || errore.contains(QStringLiteral("con stato [IC] non può essere aggiornato!"), Qt::CaseInsensitive);
                aggiorna(accesso, h, giaSulHub ? QStringLiteral("I") : QString());
                cancellaInviato(daInviare);
                continue;
            }
            aggiorna(accesso, h, QStringLiteral("I"), idDocumento);
            cancellaInviato(daInviare);
            ++inviate;
            log.scrivi(QStringLiteral("Invio ") + idFatCor + QStringLiteral(": Riuscito"));
        }
        mostra(QString());
        return errori;
    } catch (const std::exception& e) {
        mostra(QString());
        const vb::ErroreVb errore = vb::ErroreDaEccezione(e);
        return errori + CrLf + idFatCor + QStringLiteral(" - Errore(") + ug().NumeroInTesto(vb::Variant(errore.numero()))
               + QStringLiteral("): ") + SorgenteErrore::DescrizioneConSorgente(errore);
    }
}

} // namespace InvioCodaHub

#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/xml/XmlDocument.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

// The row store of a Hub list (issued or received documents): the latest list answer, the
// per-document arrays, the rows that pass the customer or supplier filter, one selection mark
// per document and the sort entries. Headless: the grid of the form reads it.
class ElencoDocumentiHub {
public:
    enum class Tipo { Emessi, Ricevuti };
    static constexpr int NumeroColonne = 14;
    static constexpr int ColonnaTrasf = 9;  // received list only
    struct Colonna {
        QString titolo;
        int larghezza;
        bool destra;
    };
    static const std::array<Colonna, NumeroColonne>& Colonne(Tipo tipo);
    // Separates a sort entry's key from its document index.
    static const QString SeparatoreOrdin;

    // Received: only the VAT number. Issued: either or both identifiers.
    struct Filtro {
        QString partitaIva;
        QString codiceFiscale;
        bool attivo() const { return !partitaIva.trimmed().isEmpty() || !codiceFiscale.trimmed().isEmpty(); }
    };
    struct Esito {
        long numero = 0;
        vb::Currency totale;
    };

    explicit ElencoDocumentiHub(Tipo tipo) : tipo_(tipo) {}
    Tipo tipo() const { return tipo_; }

    // Fills the store from a list answer (declaration cut). Raises vb::ErroreVb when the text
    // is not XML. Every mark starts clear.
    Esito Carica(const QString& testoRisposta, const Filtro& filtro);

    // ---- the store, under the names the forms use
    xml::XmlDocument mgXmlLista;
    QStringList msIdHub, msIdentSdi;
    QStringList msDataRic;             // received
    QVector<vb::Date> mtDataRicSdi;    // issued
    QStringList msDataCreaz, msDataModif;  // issued, filled by the issued list's query
    long mlNumDoc = 0;
    QVector<long> mlDocRiga;
    long NumeroDocumenti() const { return long(documenti_.size()); }
    const xml::XmlNode& NodoDocumento(long indice) const { return documenti_.at(indice); }
    bool FiltroAttivo() const { return filtro_.attivo(); }

    // The document of a list position: the sort entry, else the filter's row, else itself.
    long Documento(long posizione) const;

    // ---- selection (marks follow their documents, whatever the order)
    QString msSelez(long posizione) const;
    void ImpostaSelez(long posizione, bool selezionato);
    void SelezionaTutto(bool selezionato);
    long ContaSelezionati() const;
    QVector<long> PosizioniSelezionate() const;

    // ---- sort
    bool mbOrdAttivo = false;
    QVector<int> miColOrdin;
    bool mbOrdSalvato = false;
    QStringList msColOrdinSalvate;
    QStringList LisOrdin;
    // The entries of the current list for the columns of miColOrdin, sorted as the list box.
    void ImpostaOrdin();
    // After a list load: the saved order when there is one, else no order.
    void ApplicaOrdineSalvato();

    // ---- texts
    QString TestoCella(long documento, int colonna) const;
    QString TestoChiave(long documento, int colonna) const;
    // "Trasf." of a Hub id (the received list reads the company database); empty when unset.
    std::function<QString(const QString& idHub)> statoTrasf;
    bool mostraTrasf = false;  // "Mostra se in tabella trasferimento" ticked at paint time

    static QString RovData(const QString& data);
    // The one reader of the Hub's times: a date-time in any ISO 8601 form (vb::Date::
    // parseIsoOraItaliana) as Italian time: one with a zone is converted, one without is Italian
    // time already. Nothing for a plain date or another text.
    static std::optional<vb::Date> OraItaliana(const QString& dataOra);
    // The SdI reception time as the load stores it: "dd/mm/yyyy hh:mm:ss" Italian time, or
    // "dd/mm/yyyy" for a plain date; nothing for a text that reads as neither.
    static std::optional<QString> DataRicezioneSdi(const QString& dataOra);
    // The reception time as the received list shows it: DataRicezioneSdi, else the text as sent.
    static QString DataRicezione(const QString& dataOra);
    static QString ChiaveNumero(const QString& numero);
    static QString Importo(const QString& testoHub);  // "#,##0.00"

private:
    QString valore(long documento, const QString& percorso) const;
    QString chiaveParte(long documento) const;  // "name - VAT" or "name - CF: code"
    bool passaFiltro(long documento) const;

    Tipo tipo_;
    Filtro filtro_;
    QVector<xml::XmlNode> documenti_;
    QVector<bool> selezionati_;  // by document
};

#pragma once

#include "platform/help/InterrogazioneAiuto.h"
#include "platform/vb/Variant.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

namespace db {
class ConnessioneDb;
}

namespace help {

// The rows of a lookup list: the code, the description and the further columns of the kind's
// rows under the base condition and the search text, sorted by one column. Rows are read from
// the database in blocks as the view scrolls, never all at once. Search text is matched
// through InterrogazioneAiuto (literals formatted, never pasted).
//
// Members that read the database raise the database layer's errors (vb::ErroreVb).
class ModelloRicerca : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int Blocco = 100;

    // `intestazioni` are the headers of the further columns ("" = the column's name).
    ModelloRicerca(db::ConnessioneDb& connessione, QString idDb, InterrogazioneAiuto interrogazione,
                   QStringList colonne, QStringList intestazioni, QString condizioneBase, QString formatoData,
                   QObject* parent = nullptr);

    // Reads the first block for a search text and a sort column (0 code, 1 description, 2.. the
    // further columns). Nothing is read before.
    void Apri(const QString& ricerca, int colonnaOrdine, bool discendente);
    // Reads the rows again for a search text / a sort; the first block is read at once.
    void ImpostaRicerca(const QString& testo);
    const QString& Ricerca() const { return ricerca_; }
    void Ordina(int colonna, bool discendente);
    int ColonnaOrdine() const { return colonnaOrdine_; }
    bool Discendente() const { return discendente_; }
    // Rows under the condition and the search text.
    long RigheTotali() const { return totale_; }

    // The code as the field shows it, the description, and the table column of a list column
    // (the account's "Conto" for the code of an account).
    QString Codice(int riga) const;
    QString Descrizione(int riga) const;
    QString ColonnaTabella(int colonna) const;
    QString TestoCella(int riga, int colonna) const;
    // The row of a code, reading further blocks while the sorted list can still hold it;
    // -1 when it is not there.
    int RigaDelCodice(const QString& codice);

    const InterrogazioneAiuto& Interrogazione() const { return interrogazione_; }
    const QString& CondizioneBase() const { return condizioneBase_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    // A read failed while the list was in use (scrolling, sorting, searching).
    void ErroreLettura(long numero, const QString& descrizione);

private:
    struct RigaElenco {
        QString codice;
        QVector<vb::Variant> valori;  // description, then the further columns
    };

    void ricarica();
    void leggiBlocco();
    QString condizione() const;
    QString testo(const vb::Variant& v) const;
    QString colonnaOrdineSql() const;

    db::ConnessioneDb& connessione_;
    QString idDb_;
    InterrogazioneAiuto interrogazione_;
    QStringList colonne_;
    QStringList intestazioni_;
    QString condizioneBase_;
    QString formatoData_;
    QString ricerca_;
    int colonnaOrdine_ = 0;
    bool discendente_ = false;
    QVector<RigaElenco> righe_;
    bool fine_ = true;
    long totale_ = 0;
};

} // namespace help

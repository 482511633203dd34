#pragma once

#include "platform/db/public/AccessoDati.h"

#include <QList>
#include <QString>

class frmFEPassTest;
namespace forms {
class DataControl;
class DataGrid;
} // namespace forms
namespace vb {
class ErroreVb;
}

// The record card's two grids, the invoice's lines (dbgDett) and its payments (dbgPagam): their
// reads, their column layouts, and their reading again after a read the server did not answer.
// A grid whose reload failed (the server lost as an editor returned) is read again once the layer
// has a new session for the company, or once the card's own tries find the server back: it never
// stays empty for the rest of the card.
class GriglieFattura {
public:
    explicit GriglieFattura(frmFEPassTest& scheda);
    ~GriglieFattura();
    GriglieFattura(const GriglieFattura&) = delete;
    GriglieFattura& operator=(const GriglieFattura&) = delete;

    // The rows of the invoice on view, laid out.
    void MostraDett();
    void MostraPag();
    void FormatColDett();
    void FormatColPag();
    // Both grids emptied (the card's fields were cleared); a failure only leaves a grid as it was.
    void Svuota();

private:
    // One grid's rows: the recordset the grid shows, and whether they are still to be read.
    struct Righe {
        db::AccessoDati gestore;
        QString handle;
        bool daRileggere = false;
    };
    void chiudi(forms::DataControl& dati, Righe& righe);
    void apri(forms::DataControl& dati, Righe& righe, const QString& sql);
    // The invoice's rows of `tabella` from `select`, in `ordine`, laid out by `formatta`.
    void mostra(forms::DataControl& dati, forms::DataGrid& griglia, Righe& righe, const QString& select,
                const QString& tabella, const QString& ordine, void (GriglieFattura::*formatta)());
    double fattoreVideo() const;
    static QList<GriglieFattura*>& aperte();  // those of the cards alive
    static void rileggiAllaNuovaConnessione();
    void rileggi();
    static bool ancoraDaServer(const vb::ErroreVb& e);
    void riprova();
    bool daRileggere() const { return dett_.daRileggere || pag_.daRileggere; }

    frmFEPassTest& scheda_;
    bool riprovaInCoda_ = false;
    Righe dett_;
    Righe pag_;
};

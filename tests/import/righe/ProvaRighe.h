#pragma once

// Helpers of the tests of lines, VAT summary, payments, other data and attachments: whole
// loads with every import default, and block readers run alone on a context prepared as the
// load prepares it (supplier values set by the test).

#include "import/supporto/AmbienteProva.h"

#include "import/CaricaXml.h"
#include "import/TabelleFatXml.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"
#include "shell/TabelleAvvio.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace provarighe {

using provaimport::AmbienteProva;
using provaimport::Esito;

// Import defaults of a load beyond those of AmbienteProva::carica.
struct Predefiniti {
    std::array<QString, 4> iva;     // [1..3]
    std::array<QString, 4> natura;  // [1..3]
    bool estraiAllegati = false;
};

inline Esito caricaCon(AmbienteProva& amb, const QString& file, const Predefiniti& p)
{
    Esito e;
    e.risultato = CaricaXml::CaricaFileXml(amb.contesto, file, e.messaggio, false, QString(), QString(), QString(),
                                           QString(), p.iva[1], p.natura[1], p.iva[2], p.natura[2], p.iva[3],
                                           p.natura[3], p.estraiAllegati, QString(), QString(), false, e.partitaIva,
                                           e.numRif);
    return e;
}

// The element at `percorso` (element names separated by "/") below the root of `xml`.
inline xml::XmlNode elemento(const xml::XmlDocument& doc, const QString& percorso)
{
    xml::XmlNode nodo = doc.documentElement();
    if (percorso.isEmpty())
        return nodo;
    return nodo.selectSingleNode(percorso);
}

// A context as the load leaves it before the body blocks: the per-document clearings, the
// parameters, the key 2024/1 and the five recordsets open. The rows the readers save are
// stored at once (no transaction), so the test reads them back with amb.valore.
class Blocchi {
    // The readers write under the load's own scope (its new rows inserted, nothing else): the test
    // plays the load. Its set-up writes nothing.
    const db::ScritturaAmmessa caricamento_ = CaricaXml::ScritturaDelCaricamento();

public:
    explicit Blocchi(AmbienteProva& amb) : amb_(amb), ctx(amb.contesto)
    {
        TabelleAvvio::InitTipiDatiGen();
        ctx.AzzeraPerDocumento();
        ctx.ContoPrior = QStringLiteral("F");
        ctx.RigaZeroDescr = true;
        ctx.XmlAnno = 2024;
        ctx.XmlNumRif = 1;
        ctx.PercorsoFile = amb.cartella.file(QStringLiteral("fattura.xml"));
        ctx.CartellaFile = amb.cartella.percorso();
        ctx.NomeFileXml = QStringLiteral("fattura.xml");
        using TabelleFatXml::Tabella;
        auto apri = [&](Tabella t) {
            return ctx.AccessoXml.ApriRecordset(amb.connessione, amb.idDb, QString(), TabelleFatXml::SelezioneVuota(t),
                                                false, db::AccessoDati::Dynaset);
        };
        ctx.RsTest = apri(Tabella::Test);
        ctx.RsDett = apri(Tabella::Dett);
        ctx.RsDatiGen = apri(Tabella::DatiGen);
        ctx.RsIva = apri(Tabella::Iva);
        ctx.RsPag = apri(Tabella::Pag);
    }

    ~Blocchi()
    {
        for (const QString& rs : {ctx.RsTest, ctx.RsDett, ctx.RsDatiGen, ctx.RsIva, ctx.RsPag})
            ctx.AccessoXml.ChiudiRecordset(rs);
    }

    Blocchi(const Blocchi&) = delete;
    Blocchi& operator=(const Blocchi&) = delete;

    // Parses `testo` (kept alive with the context) and answers its root element.
    xml::XmlNode xml(const QString& testo)
    {
        documento_ = xml::XmlDocument::create();
        if (!documento_.loadXML(testo))
            ADD_FAILURE() << "XML di prova non valido";
        return documento_.documentElement();
    }

    // The header row for the readers that write into it (the bank): a new pending row.
    void nuovaTestata() { ctx.AccessoXml.NuovoRecord(ctx.RsTest); }
    vb::Variant testata(const QString& colonna) { return ctx.AccessoXml.ValoreCampo(ctx.RsTest, colonna); }

    // The line at XmlRigDet `riga`: column `colonna` (Null kept).
    vb::Variant riga(int numero, const QString& colonna)
    {
        return amb_.valore(QStringLiteral("Select ") + colonna + QStringLiteral(" as v from FatXmlDett Where XmlRigDet = ")
                           + QString::number(numero));
    }
    vb::Variant iva(int numero, const QString& colonna)
    {
        return amb_.valore(QStringLiteral("Select ") + colonna + QStringLiteral(" as v from FatXmlIva Where XmlRigDet = ")
                           + QString::number(numero));
    }

private:
    AmbienteProva& amb_;
    xml::XmlDocument documento_;

public:
    ContestoCaricamento& ctx;
};

inline QString testoFile(const QString& percorso)
{
    QFile f(percorso);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace provarighe

/*
 * Keeps two fixed tables in memory: the electronic invoice states and the names of the general
 * data types. Both are empty until their loader runs, so CaricaStatiFE() must come before
 * StatiFE() is read, and InitTipiDatiGen() before TipiDatiGen() or TipoDatiGen(). The readers hand
 * out references to the tables themselves, not copies.
 */
#include "shell/TabelleAvvio.h"

#include "platform/vb/ErroreVb.h"

namespace TabelleAvvio {

namespace {

// Function-local, so the table exists whenever it is first asked for, whatever the order in which
// other globals are built.
QVector<StatoFE>& stati()
{
    static QVector<StatoFE> t;
    return t;
}

std::array<QString, NumeroTipiDatiGen>& tipi()
{
    static std::array<QString, NumeroTipiDatiGen> t;
    return t;
}

} // namespace

void CaricaStatiFE()
{
    // The assignment replaces the whole table, so a second call does not double the rows, but
    // pointers to single rows do not survive it. The first field is unique and the description is
    // not: "Rifiutato" belongs to both RI and RF, "Scartato" to both SC and SF, so a row must be
    // found by its code. The last field can hold two letters, as "AP" in IE, AC and DT, so a test
    // for one letter must look inside it and not compare the whole text.
    stati() = {
        {QStringLiteral("DF"), QStringLiteral("Da firmare"), QStringLiteral("I"), QStringLiteral("A")},
        {QStringLiteral("DI"), QStringLiteral("Da integrare"), QStringLiteral("I"), QStringLiteral("A")},
        {QStringLiteral("DV"), QStringLiteral("Da validare"), QStringLiteral("I"), QStringLiteral("A")},
        {QStringLiteral("DC"), QStringLiteral("Da confermare"), QStringLiteral("I"), QStringLiteral("A")},
        {QStringLiteral("DG"), QStringLiteral("Da gestire"), QStringLiteral("I"), QStringLiteral("P")},
        {QStringLiteral("GP"), QStringLiteral("Gestito parzialmente"), QStringLiteral("I"), QStringLiteral("P")},
        {QStringLiteral("DN"), QStringLiteral("Da inviare a SdI"), QStringLiteral("I"), QStringLiteral("A")},
        {QStringLiteral("IC"), QStringLiteral("In attesa di consegna"), QStringLiteral("M"), QStringLiteral("A")},
        {QStringLiteral("AN"), QStringLiteral("Accettato da inviare"), QStringLiteral("M"), QStringLiteral("P")},
        {QStringLiteral("RN"), QStringLiteral("Rifiutato da inviare"), QStringLiteral("M"), QStringLiteral("P")},
        {QStringLiteral("IE"), QStringLiteral("In elaborazione"), QStringLiteral("M"), QStringLiteral("AP")},
        {QStringLiteral("MC"), QStringLiteral("Mancata consegna"), QStringLiteral("M"), QStringLiteral("A")},
        {QStringLiteral("CO"), QStringLiteral("Consegnato"), QStringLiteral("M"), QStringLiteral("A")},
        {QStringLiteral("RI"), QStringLiteral("Rifiutato"), QStringLiteral("M"), QStringLiteral("A")},
        {QStringLiteral("SC"), QStringLiteral("Scartato"), QStringLiteral("M"), QStringLiteral("A")},
        {QStringLiteral("NR"), QStringLiteral("Non recapitabile"), QStringLiteral("F"), QStringLiteral("A")},
        {QStringLiteral("RC"), QStringLiteral("Rifiutato e completato"), QStringLiteral("F"), QStringLiteral("A")},
        {QStringLiteral("RF"), QStringLiteral("Rifiutato"), QStringLiteral("F"), QStringLiteral("P")},
        {QStringLiteral("AC"), QStringLiteral("Accettato"), QStringLiteral("F"), QStringLiteral("AP")},
        {QStringLiteral("DT"), QStringLiteral("Decorsi i termini"), QStringLiteral("F"), QStringLiteral("AP")},
        {QStringLiteral("SF"), QStringLiteral("Scartato"), QStringLiteral("F"), QStringLiteral("P")},
        {QStringLiteral("GT"), QStringLiteral("Lotto - gestito completamente"), QStringLiteral("F"), QStringLiteral("P")},
        {QStringLiteral("RV"), QStringLiteral("Ricevuto"), QStringLiteral("F"), QStringLiteral("P")},
    };
}

const QVector<StatoFE>& StatiFE() { return stati(); }

void InitTipiDatiGen()
{
    // The position is the index that TipoDatiGen() takes: 0 is "DatiOrdineAcquisto", 6 "DatiDDT"
    // and 13 "DatiRitenuta". Inserting a name in the middle shifts all the later ones.
    // ScontoMaggiorazione at 8 and ART_ScontoMaggiorazione at 11 are separate entries.
    tipi() = {
        QStringLiteral("DatiOrdineAcquisto"),   QStringLiteral("DatiContratto"),
        QStringLiteral("DatiConvenzione"),      QStringLiteral("DatiRicezione"),
        QStringLiteral("DatiFattureCollegate"), QStringLiteral("DatiSAL"),
        QStringLiteral("DatiDDT"),              QStringLiteral("DatiCassaPrevidenziale"),
        QStringLiteral("ScontoMaggiorazione"),  QStringLiteral("Allegati"),
        QStringLiteral("CodiceArticolo"),       QStringLiteral("ART_ScontoMaggiorazione"),
        QStringLiteral("AltriDatiGestionali"),  QStringLiteral("DatiRitenuta"),
    };
}

const std::array<QString, NumeroTipiDatiGen>& TipiDatiGen() { return tipi(); }

const QString& TipoDatiGen(int indice)
{
    // Error 9 is VB's "subscript out of range"; -1 and NumeroTipiDatiGen itself both raise it. The
    // test comes before the cast, which would turn a negative index into a huge one. A valid index
    // read before the table is loaded gives an empty text, not an error.
    if (indice < 0 || indice >= NumeroTipiDatiGen)
        vb::SollevaErrore(9, QStringLiteral("TipiDatiGen"));
    return tipi()[std::size_t(indice)];
}

} // namespace TabelleAvvio

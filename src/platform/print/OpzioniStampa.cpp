/*
 * Keeps named print options in one table and words the chosen destination and file format for the
 * user. Names are lower-cased on each write and lookup, so "PaginaDa" and "paginada" reach the
 * same entry. The descriptions come from the object's own fields, not from that table.
 */
#include "platform/print/OpzioniStampa.h"

#include "platform/vb/ErroreVb.h"

namespace stampa {

OpzioniStampa::OpzioniStampa()
{
    // These inserts bypass ImpostaOpzione, so the keys must be typed in lower case; a capital
    // would leave the entry unreachable.
    opzioni_.insert(QStringLiteral("pdfautomabil"), false);
    opzioni_.insert(QStringLiteral("emailinvia"), false);
    opzioni_.insert(QStringLiteral("numcassetto"), std::int16_t(0));
    opzioni_.insert(QStringLiteral("numtipocarta"), std::int16_t(0));
    opzioni_.insert(QStringLiteral("paginada"), std::int16_t(0));
    opzioni_.insert(QStringLiteral("paginaa"), std::int16_t(0));
}

void OpzioniStampa::ImpostaOpzione(const QString& nome, int tipo, const vb::Variant& valore)
{
    vb::Variant v = valore;
    // Type 2 stores an integer and 8 a string, so "7" set with type 2 reads back as the number 7;
    // other codes keep the value as given.
    if (tipo == 2)
        v = valore.toInt();
    else if (tipo == 8)
        v = valore.toString();
    opzioni_.insert(nome.toLower(), v);
}

vb::Variant OpzioniStampa::LeggiOpzione(const QString& nome, int tipo) const
{
    (void)tipo;
    // An unknown name yields a default-built Variant, not an error; EsisteOpzione tells the two
    // cases apart.
    return opzioni_.value(nome.toLower());
}

bool OpzioniStampa::EsisteOpzione(const QString& nome) const
{
    return opzioni_.contains(nome.toLower());
}

QString OpzioniStampa::DescrizioneStampante(const Stampante& p, const QString& cartellaPdf) const
{
    // Where this print goes: the destination a job of these options takes, never a printer it
    // will not use.
    switch (oiStaVid) {
    case 1:
        return QStringLiteral("Stampa su: Video");
    case 2:
        return QStringLiteral("Stampa su file: ") + FileName;
    case 3:
        return QStringLiteral("Stampa a lunghezza fissa su: ") + FisFileName;
    default:
        break;
    }
    // The printer chosen, else the current one it falls back to; a PDF printer's folder when given.
    const QString nome = osNomeStampante.isEmpty() ? p.DeviceName : osNomeStampante;
    QString testo = QStringLiteral("Stampante attuale: ") + nome;
    if (EStampantePdf(nome) && !cartellaPdf.isEmpty())
        testo += QStringLiteral(", file pdf in ") + cartellaPdf;
    return testo;
}

QString OpzioniStampa::DescrizioneFormato(int formato)
{
    switch (formato) {
    case 0: return QStringLiteral("Compatibile Excel");
    case 1: return QStringLiteral("Testo");
    case 2: return QStringLiteral("Formato Excel");
    default: return {};
    }
}

void OpzioniStampa::SeparatoriFormato()
{
    // Format 1 keeps the separators already set.
    if (FileForm == 0 || FileForm == 2) {
        SepCampi = QStringLiteral(";");
        DelimStr = QStringLiteral("\"");
    }
}

} // namespace stampa

#pragma once

#include <QString>

// The program's words for a value that a box, a grid cell or a list filter cannot take: one
// text each, shown alike by the date check, the form engines and the grid's cell editors. The
// reasons are those of the one reader of typed values (LetturaDigitata.h).
namespace vb::testi {

inline QString DataNonValida() { return QStringLiteral("Data non valida"); }
inline QString ValoreNonValido(const QString& descrizione) { return QStringLiteral("Valore non valido: ") + descrizione; }
// The same, with why on a second line (one of the reasons below).
inline QString ValoreNonValido(const QString& descrizione, const QString& motivo)
{
    return ValoreNonValido(descrizione) + QLatin1Char('\n') + motivo;
}

// The reasons.
inline QString AlMassimoCaratteri(int massimo, int scritti)
{
    return QStringLiteral("Sono ammessi al massimo %1 caratteri (ne sono stati scritti %2).").arg(massimo).arg(scritti);
}
inline QString AlMassimoDecimali(int massimo)
{
    return massimo == 1 ? QStringLiteral("È ammesso al massimo un decimale.")
                        : QStringLiteral("Sono ammessi al massimo %1 decimali.").arg(massimo);
}
inline QString SoloNumeriInteri() { return QStringLiteral("È ammesso solo un numero intero."); }
inline QString SoloNumeri() { return QStringLiteral("È ammesso solo un numero, con la virgola per i decimali."); }
// `minimo` and `massimo` as the program shows numbers ("-32.768").
inline QString NumeriDaA(const QString& minimo, const QString& massimo)
{
    return QStringLiteral("Sono ammessi i numeri da %1 a %2.").arg(minimo, massimo);
}
inline QString NumeroTroppoGrande() { return QStringLiteral("Il numero è troppo grande."); }
inline QString NumeriNonNegativi() { return QStringLiteral("Non sono ammessi numeri negativi."); }
inline QString AlMassimoCifreIntere(int massimo)
{
    return massimo == 1 ? QStringLiteral("È ammessa al massimo una cifra nella parte intera.")
                        : QStringLiteral("Sono ammesse al massimo %1 cifre nella parte intera.").arg(massimo);
}
// A value of several parts ("40-01-0001").
inline QString AlMassimoParti(int massimo, const QString& separatore)
{
    return QStringLiteral("Sono ammesse al massimo %1 parti, separate da \"%2\".").arg(massimo).arg(separatore);
}

} // namespace vb::testi

#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vb {

// A run-time error as the program's code raises and traps it: a number tested by callers
// (5, 13, 91, 3021, 3022 ...), a description and the source that raised it. An error of a
// database names the database too (as its layer describes it), so that a message told once per
// database is told for each one. Where one number covers failures that callers must tell apart,
// the layer that raises it gives a cause too (its own constants, 0 for none): callers test the
// number and the cause, never the words, which any level may add to.
class ErroreVb : public std::exception {
public:
    ErroreVb(long numero, QString descrizione, QString sorgente = {}, QString database = {}, long causa = 0);

    long numero() const noexcept { return numero_; }
    long causa() const noexcept { return causa_; }
    const QString& descrizione() const noexcept { return descrizione_; }
    const QString& sorgente() const noexcept { return sorgente_; }
    const QString& database() const noexcept { return database_; }
    const char* what() const noexcept override { return testo_.c_str(); }

    // The same error told in other words, or raised again under another source: the number, the
    // cause and the database kept.
    ErroreVb conDescrizione(QString descrizione) const;
    ErroreVb conSorgente(QString sorgente) const;

private:
    long numero_;
    long causa_;
    QString descrizione_;
    QString sorgente_;
    QString database_;
    std::string testo_;
};

// The runtime's Italian description of a standard error number ("Overflow" for 6, "Tipo non
// corrispondente" for 13 ...); the application-defined text for a number it does not know.
QString DescrizioneErrore(long numero);

// The run-time error of any exception caught at an edge: an ErroreVb as it is, 7 for memory,
// 51 with its Italian description for anything else (the library's own text, English, goes to
// the log only).
ErroreVb ErroreDaEccezione(const std::exception& e);

// Raises the standard error `numero`; an empty description takes the usual one.
[[noreturn]] void SollevaErrore(long numero, const QString& sorgente = {}, const QString& descrizione = {});

} // namespace vb

#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vb {

// A run-time error as the program's code raises and traps it: a number tested by callers
// (5, 13, 91, 3021, 3022 ...), a description and the source that raised it. An error of a
// database names the database too (as its layer describes it), so that a message told once per
// database is told for each one.
class ErroreVb : public std::exception {
public:
    ErroreVb(long numero, QString descrizione, QString sorgente = {}, QString database = {});

    long numero() const noexcept { return numero_; }
    const QString& descrizione() const noexcept { return descrizione_; }
    const QString& sorgente() const noexcept { return sorgente_; }
    const QString& database() const noexcept { return database_; }
    const char* what() const noexcept override { return testo_.c_str(); }

private:
    long numero_;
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

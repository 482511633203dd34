#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vb {

// A run-time error as the program's code raises and traps it: a number tested by callers
// (5, 13, 91, 3021, 3022 ...), a description and the source that raised it.
class ErroreVb : public std::exception {
public:
    ErroreVb(long numero, QString descrizione, QString sorgente = {});

    long numero() const noexcept { return numero_; }
    const QString& descrizione() const noexcept { return descrizione_; }
    const QString& sorgente() const noexcept { return sorgente_; }
    const char* what() const noexcept override { return testo_.c_str(); }

private:
    long numero_;
    QString descrizione_;
    QString sorgente_;
    std::string testo_;
};

// The usual description of a standard error number ("Overflow" for 6, "Type mismatch" for 13 ...).
QString DescrizioneErrore(long numero);

// Raises the standard error `numero`; an empty description takes the usual one.
[[noreturn]] void SollevaErrore(long numero, const QString& sorgente = {}, const QString& descrizione = {});

} // namespace vb

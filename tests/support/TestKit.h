#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testkit {

// Lets the event loop run for `ms` milliseconds (timers, deferred calls, repaints).
void eseguiEventi(int ms = 0);

// A folder removed with its content when the test ends.
class CartellaTemp {
public:
    CartellaTemp();
    QString percorso() const { return dir_.path(); }
    QString file(const QString& nome) const { return dir_.filePath(nome); }

private:
    QTemporaryDir dir_;
};

// The repository's folder (for schema/ and tests/fixtures/).
QString cartellaSorgenti();
QString fixture(const QString& nomeRelativo);

} // namespace testkit

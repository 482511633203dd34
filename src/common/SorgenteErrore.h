#pragma once

#include <QString>

namespace vb {
class ErroreVb;
}

// Where an error comes from, as the user is told it (the standard error box, the message of a
// form that could not open): a source in words is told; a name of the program's code (a class, a
// form, a procedure: one word, maybe dotted, as "AccessoDati" or "WebService.ggHubServizio")
// means nothing to the user, who reads the error's description alone (the database layer's own
// words for a lost server).
namespace SorgenteErrore {

// `sorgente` trimmed when it is words; empty when it names the program's code.
QString PerUtente(const QString& sorgente);

// The error's description, then " - " and its source when PerUtente keeps it: the text of every
// message and report line built from an error.
QString DescrizioneConSorgente(const vb::ErroreVb& e);

} // namespace SorgenteErrore

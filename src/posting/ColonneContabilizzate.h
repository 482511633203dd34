#pragma once

#include <QString>

// How the posting declares the invoice's columns it reads (TestataLetta, RigheLette). Types only:
// the record card includes them through EntrateRegistro without linking the posting.
namespace ContFatPas {

// What a posting does with a column of the invoice that it reads.
enum class UsoColonna {
    Verifica,       // decides whether or how it posts, or names the invoice in its report
    Registrazione,  // carried into the registration (journal, VAT register)
    Scadenze,       // carried into the registration and into the due dates
    SoloScadenze,   // carried into the due dates only
};

// A column of the invoice's header.
struct ColonnaContabilizzata {
    QString colonna;
    UsoColonna uso;
};

// A column of a table of the invoice's rows (lines, VAT summary, payments, other data).
struct ColonnaRigaContabilizzata {
    QString tabella;
    QString colonna;
    UsoColonna uso;
};

} // namespace ContFatPas

/*
 * Writes accounting registrations straight into the movement tables with SQL and reads account
 * progressives back, so a test can prepare its input without calling the code it checks. A
 * registration is a header, then its rows, then an optional VAT row, tied together by Anno and
 * NumReg; the suffix decides which table set gets them. AziendaDemo runs every statement, and
 * acquisto is a ready-made balanced case built on the general writer.
 */
#pragma once

// Registrations written with SQL for the tests of the primitives.

#include "accounting/supporto/AziendaDemo.h"

namespace provacont {

// The strings go into the SQL as they are, without escaping. importo is written without quotes, so
// it must be a valid SQL number with a decimal point.
struct RigaProva {
    int rigReg;
    const char* tipo;
    const char* gruppo;
    const char* mastro;
    const char* conto;
    const char* dareAvere;
    const char* importo;
    const char* iva = nullptr;  // NULL when missing
};

// A header and its rows in the table set with the given suffix ("" journal, "Fatt" holding).
inline void scriviRegistrazione(AziendaDemo& a, const QString& suffisso, int anno, int numReg, const char* data,
                                const char* causale, std::initializer_list<RigaProva> righe, bool rigaIva = true)
{
    a.esegui(s("INSERT INTO MovPnTes%1 (Anno, NumReg, DataReg, Causale, PreProt, NumProt, DataProt, NumDoc) "
               "VALUES (%2, %3, '%4', '%5', 'A', 7, '%4', 'F''1')")
                 .arg(suffisso).arg(anno).arg(numReg).arg(s(data), s(causale)));
    // One number fills both RigReg and RigLiv, and one amount fills both ImportoMon and Importo.
    for (const RigaProva& r : righe)
        a.esegui(s("INSERT INTO MovPnDett%1 (Anno, NumReg, RigReg, RigLiv, TipoPartita, GruppoPartita, MastroPartita, "
                   "ContoPartita, DareAvere, ImportoMon, Importo, Iva) VALUES (%2, %3, %4, %4, '%5', '%6', '%7', '%8', "
                   "'%9', %10, %10, %11)")
                     .arg(suffisso)
                     .arg(anno)
                     .arg(numReg)
                     .arg(r.rigReg)
                     .arg(s(r.tipo), s(r.gruppo), s(r.mastro), s(r.conto), s(r.dareAvere), s(r.importo),
                          r.iva ? s("'") + s(r.iva) + s("'") : s("NULL")));
    // The VAT row is fixed at 22 on 100 whatever the rows contain: it agrees with acquisto, but
    // not with registrations of other amounts.
    if (rigaIva)
        a.esegui(s("INSERT INTO MovPnIva%1 (Anno, NumReg, RigaIva, Iva, Imponibile, Imposta) VALUES (%2, %3, 1, '22', "
                   "100, 22)")
                     .arg(suffisso)
                     .arg(anno)
                     .arg(numReg));
}

// A purchase: supplier 122.00 in credit, cost 100.00 and VAT 22.00 in debit.
inline void acquisto(AziendaDemo& a, const QString& suffisso, int anno, int numReg, const char* data = "2017-03-10",
                     const char* causale = "FA")
{
    scriviRegistrazione(a, suffisso, anno, numReg, data, causale,
                        {{1, "2", "40", "01", "0001", "A", "122"},
                         {2, "1", "60", "01", "0001", "D", "100", "22"},
                         {3, "1", "02", "01", "0001", "D", "22"}});
}

inline QString saldo(AziendaDemo& a, int anno, const char* tipo, const char* g, const char* m, const char* c)
{
    return a.righe(s("PdcProg where Anno = %1 and PartTipo = '%2' and CoPartGruppo = '%3' and CoPartMastro = '%4' "
                     "and CoPartConto = '%5'")
                       .arg(anno)
                       .arg(s(tipo), s(g), s(m), s(c)),
                   s("Anno, PartTipo, CoPartGruppo, CoPartMastro, CoPartConto, ProgrDare, ProgrAvere, SaldoIniziale, "
                     "UltAgg"));
}

} // namespace provacont

// Payment blocks alone: numbering, the payment type against the supplier's, the header's bank.

#include "import/righe/ProvaRighe.h"

#include "import/PagamentiXml.h"

#include <gtest/gtest.h>

using provarighe::AmbienteProva;
using provarighe::Blocchi;

namespace {

// Builds one instalment as raw XML. The amount element is written for every instalment, while ABI
// and CAB appear only when given.
QString rata(const char* modalita, const char* abi = "", const char* cab = "", const char* importo = "10.00")
{
    QString t = QStringLiteral("<DettaglioPagamento><ModalitaPagamento>") + QString::fromLatin1(modalita)
        + QStringLiteral("</ModalitaPagamento><ImportoPagamento>") + QString::fromLatin1(importo)
        + QStringLiteral("</ImportoPagamento>");
    // An empty argument leaves the element out altogether, so the reader meets a missing
    // coordinate and not an empty one.
    if (*abi)
        t += QStringLiteral("<ABI>") + QString::fromLatin1(abi) + QStringLiteral("</ABI>");
    if (*cab)
        t += QStringLiteral("<CAB>") + QString::fromLatin1(cab) + QStringLiteral("</CAB>");
    return t + QStringLiteral("</DettaglioPagamento>");
}

// Each test gets its own database and context. Supplier values stay unset until a test calls
// fornitore, so tests that skip it run without a supplier.
class Pagamenti : public ::testing::Test {
protected:
    Pagamenti() : b(amb)
    {
        // Both pairs belong to known banks, so the result shows which instalment's coordinates
        // were used.
        amb.esegui(QStringLiteral("INSERT INTO Banche (Banca, Abi, Cab) VALUES ('B1', '03069', '09606')"));
        amb.esegui(QStringLiteral("INSERT INTO Banche (Banca, Abi, Cab) VALUES ('B2', '01005', '03200')"));
        // RB and RB2 share mode MP12 and differ only in AFETipPag, so the mode alone cannot tell
        // them apart: the instalment's own code must decide.
        amb.esegui(QStringLiteral("INSERT INTO PagTipi (PagTipo, FETipPag, AFETipPag) VALUES ('RB', 'MP12', NULL)"));
        amb.esegui(QStringLiteral("INSERT INTO PagTipi (PagTipo, FETipPag, AFETipPag) VALUES ('RB2', 'MP12', 'R2')"));
        // The bank search writes into the header row, so a pending one must exist before leggi
        // runs; testata then reads the value from that row.
        b.nuovaTestata();
    }

    // The blocks of a body, then the bank as the load runs it after the body.
    void leggi(const QStringList& blocchi)
    {
        // Each block is parsed, read and stored before the next, because b.xml replaces the
        // document it holds at every call.
        for (const QString& blocco : blocchi)
            PagamentiXml::LeggiDatiPagamento(b.ctx, b.xml(QStringLiteral("<DatiPagamento><CondizioniPagamento>TP02"
                                                                         "</CondizioniPagamento>")
                                                          + blocco + QStringLiteral("</DatiPagamento>")));
        // Runs once after all the blocks, and also when the list is empty.
        PagamentiXml::CercaBancaXml(b.ctx);
    }

    // Reads a stored instalment back by NumCond, which counts over the whole document and does not
    // restart at each block.
    vb::Variant pag(int numCond, const char* colonna)
    {
        return amb.valore(QStringLiteral("Select ") + QString::fromLatin1(colonna)
                          + QStringLiteral(" as v from FatXmlPag Where NumCond = ") + QString::number(numCond));
    }

    // Puts the supplier straight into the context. SUP and BFOR are not among the rows inserted
    // above, so finding them in a result means that the supplier's value was used and not one
    // looked up.
    void fornitore(const char* feTipPag, const char* afeTipPag = "")
    {
        b.ctx.PagTipoFor = QStringLiteral("SUP");
        b.ctx.FETipPagFor = QString::fromLatin1(feTipPag);
        b.ctx.AFETipPagFor = QString::fromLatin1(afeTipPag);
        b.ctx.BancaFor = QStringLiteral("BFOR");
    }

    // Must be declared before b, which is built on it and closes its recordsets in its destructor
    // while the environment still exists.
    AmbienteProva amb;
    Blocchi b;
};

TEST_F(Pagamenti, BlocchiERateNumerate)
{
    // Three instalments and then one give NumCond 1 to 4, while XmlRigDet holds the block: 1 for
    // the third, 2 for the fourth. The extra Altro element adds no row.
    leggi({rata("MP05") + rata("MP05") + rata("MP05"), rata("MP05") + QStringLiteral("<Altro/>")});
    ASSERT_EQ(amb.conta(QStringLiteral("FatXmlPag")), 4);
    EXPECT_EQ(pag(3, "XmlRigDet").toLong(), 1);
    EXPECT_EQ(pag(4, "XmlRigDet").toLong(), 2);
    EXPECT_EQ(pag(4, "CondizioniPagamento").toString(), QStringLiteral("TP02"));
    EXPECT_TRUE(b.testata(QStringLiteral("Banca")).IsNull());  // no coordinates: no bank
}

TEST_F(Pagamenti, NessunPagamentoNessunaBanca)
{
    leggi({});
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlPag")), 0);
    EXPECT_TRUE(b.testata(QStringLiteral("Banca")).IsNull());
}

struct CasoBanca {
    const char* rate;  // the instalments, "|"-separated "mode,abi,cab"
    // An empty string means that the header's bank must stay Null.
    const char* attesa;
};

class Banca : public Pagamenti, public ::testing::WithParamInterface<CasoBanca> {};

TEST_P(Banca, CoppiaAbiCabEModalita)
{
    fornitore("MP05");
    QString blocco;
    // "MP05,03069," splits into mode, ABI and an empty CAB, which rata then leaves out of the XML.
    for (const QString& r : QString::fromLatin1(GetParam().rate).split(QLatin1Char('|'))) {
        const QStringList p = r.split(QLatin1Char(','));
        blocco += rata(p.value(0).toLatin1().constData(), p.value(1).toLatin1().constData(),
                       p.value(2).toLatin1().constData());
    }
    // All the instalments of a case go into a single block.
    leggi({blocco});
    const vb::Variant banca = b.testata(QStringLiteral("Banca"));
    // Null is checked by itself, so that an empty text stored as the bank would not pass for no
    // bank.
    if (*GetParam().attesa)
        EXPECT_EQ(banca.toString(), QString::fromLatin1(GetParam().attesa));
    else
        EXPECT_TRUE(banca.IsNull()) << banca.toString().toStdString();
}

// In the second case ABI 03069 is not joined to the CAB of the next instalment: 01005/03200 is
// taken whole and gives B2. In the last case MP05 does not bring in BFOR, because the supplier's
// bank replaces an unknown pair, not a missing one. The lower-case mp17 shows that the mode is
// compared without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Regole, Banca,
    ::testing::Values(CasoBanca{"MP05,03069,09606|MP05,01005,03200", "B1"},  // the first complete pair
                      CasoBanca{"MP05,03069,|MP05,01005,03200", "B2"},       // an ABI alone is dropped
                      CasoBanca{"MP05,99999,11111", "BFOR"},                  // unknown pair, transfer: the supplier's
                      CasoBanca{"mp17,99999,11111", "BFOR"},
                      CasoBanca{"MP04,99999,11111", "BFOR"},
                      CasoBanca{"MP01,99999,11111", ""},                      // cash: no bank
                      CasoBanca{"MP05,,09606", ""}));                          // a CAB alone: no pair

TEST_F(Pagamenti, TipoDelFornitoreFinoAllaPrimaModalitaDiversa)
{
    fornitore("MP05");
    // MP12 on its own would lead to RB in PagTipi. The third instalment sits in a second block, so
    // the settled comparison must outlast the block.
    leggi({rata("MP05") + rata("MP12"), rata("MP05")});
    // Once a mode equals the supplier's, the comparison is settled for the document.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(pag(n, "PagTipo").toString(), QStringLiteral("SUP")) << n;
}

TEST_F(Pagamenti, ModalitaDiversaCercaInPagTipi)
{
    fornitore("MP05");
    // The list is indexed by instalment number and position 0 is unused: R2 at index 2 belongs to
    // the second instalment, and the third is past the end.
    b.ctx.AFETipPagRate = QStringList{QString(), QString(), QStringLiteral("R2")};
    leggi({rata("MP12") + rata("MP12") + rata("MP05")});
    // Without a code of its own, MP12 matches the row whose AFETipPag is NULL; with R2 the second
    // instalment gets RB2.
    EXPECT_EQ(pag(1, "PagTipo").toString(), QStringLiteral("RB"));
    EXPECT_EQ(pag(2, "AFETipPag").toString(), QStringLiteral("R2"));
    EXPECT_EQ(pag(2, "PagTipo").toString(), QStringLiteral("RB2"));
    // A later mode equal to the supplier's settles the comparison the other way.
    EXPECT_EQ(pag(3, "PagTipo").toString(), QStringLiteral("SUP"));
    EXPECT_EQ(b.ctx.PagTipoConcorde, 1);
    EXPECT_TRUE(pag(3, "AFETipPag").IsNull());
}

TEST_F(Pagamenti, StessoTipoAssosoftwareDelFornitoreNonConfrontaLeModalita)
{
    fornitore("MP05", "RB");
    // The document's code equals the supplier's, which decides the type before any mode is looked
    // at.
    b.ctx.AFETipPagDoc = QStringLiteral("RB");
    leggi({rata("MP12") + rata("MP01")});
    // Still 0 after two differing modes, so they never entered the comparison; otherwise MP12
    // would have given RB.
    EXPECT_EQ(b.ctx.PagTipoConcorde, 0);
    EXPECT_EQ(pag(1, "PagTipo").toString(), QStringLiteral("SUP"));
    EXPECT_EQ(pag(2, "PagTipo").toString(), QStringLiteral("SUP"));
}

TEST_F(Pagamenti, DateEImportiNonValidi)
{
    // The date is not in ISO form and names a day that does not exist, and the amount is a word.
    // Both become Null with a message each, yet the row is stored with its other values.
    leggi({QStringLiteral("<DettaglioPagamento><ModalitaPagamento>MP05</ModalitaPagamento>"
                          "<DataScadenzaPagamento>31/02/2024</DataScadenzaPagamento>"
                          "<ImportoPagamento>dieci</ImportoPagamento><IBAN>IT60X0542811101000000123456</IBAN>"
                          "</DettaglioPagamento>")});
    EXPECT_TRUE(pag(1, "DataScadenzaPagamento").IsNull());
    EXPECT_TRUE(pag(1, "ImportoPagamento").IsNull());
    EXPECT_EQ(pag(1, "IBAN").toString(), QStringLiteral("IT60X0542811101000000123456"));
    EXPECT_TRUE(b.ctx.Messaggio.contains(QStringLiteral("Tag Pag_DataScadenzaPagamento con data non valida")));
    EXPECT_TRUE(b.ctx.Messaggio.contains(QStringLiteral("Tag Pag_ImportoPagamento con valore di tipo valuta non valida")));
}

TEST_F(Pagamenti, ColonnaDerivataDalDocumentoRifiutata)
{
    // PagTipo is a column the program works out itself. An element of that name must raise an
    // error, or a document could choose its own payment type.
    EXPECT_THROW(PagamentiXml::LeggiDatiPagamento(
                     b.ctx, b.xml(QStringLiteral("<DatiPagamento><DettaglioPagamento><PagTipo>X</PagTipo>"
                                                 "</DettaglioPagamento></DatiPagamento>"))),
                 vb::ErroreVb);
}

} // namespace

/*
 * Checks the column lists of TabelleFatXml against the schema of a test company database. One test
 * looks up the reserved names of each table among its real fields; the other samples the columns a
 * document may fill and the key columns of the payment table.
 */
#include "import/supporto/AmbienteProva.h"

#include "import/TabelleFatXml.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/TableDef.h"

#include <QSet>
#include <gtest/gtest.h>

using provaimport::AmbienteProva;
using TabelleFatXml::Tabella;

namespace {

// A table missing from this array is not checked by the loop below, so a new Tabella value has to
// be added here too.
const Tabella Tutte[] = {Tabella::Test, Tabella::Dett, Tabella::Iva, Tabella::Pag, Tabella::DatiGen};

// The import's list of keys and control columns must name columns the company schema has:
// a name the schema lost would silently become a column a document could fill.
TEST(Tabelle, ColonneRiservateEsistonoNelloSchema)
{
    AmbienteProva amb;
    for (Tabella t : Tutte) {
        QSet<QString> colonne;
        // Kept in a named variable so that the definition outlives the loop over its fields.
        const db::TableDef definizione = amb.connessione.DatabaseDao(amb.idDb).TableDefs(TabelleFatXml::Nome(t));
        // Both sides are lowered, so a difference in case alone is no failure.
        for (const db::Field& f : definizione.Fields())
            colonne.insert(f.Name().toLower());
        for (const QString& c : TabelleFatXml::ColonneRiservate(t))
            EXPECT_TRUE(colonne.contains(c.toLower())) << TabelleFatXml::Nome(t).toStdString() << "." << c.toStdString();
    }
}

TEST(Tabelle, ColonneDelDocumentoSenzaChiaviNeRicavate)
{
    AmbienteProva amb;
    const QStringList dett = TabelleFatXml::ColonneDocumento(Tabella::Dett, amb.connessione, amb.idDb);
    // ColonneDocumento gives lower-case names and contains is case-sensitive, so the samples must
    // be lower case.
    for (const char* c : {"descrizione", "quantita", "aliquotaiva", "natura", "ca_codicetipo", "datainizioperiodo"})
        EXPECT_TRUE(dett.contains(QString::fromLatin1(c))) << c;
    for (const char* c : {"xmlanno", "xmlnumrif", "xmlrigdet", "articolo", "iva", "numivadoppia", "tiporiga"})
        EXPECT_FALSE(dett.contains(QString::fromLatin1(c))) << c;
    const QStringList test = TabelleFatXml::ColonneDocumento(Tabella::Test, amb.connessione, amb.idDb);
    EXPECT_TRUE(test.contains(QStringLiteral("cp_sede_indirizzo")));
    EXPECT_FALSE(test.contains(QStringLiteral("nomefile")));
    EXPECT_FALSE(test.contains(QStringLiteral("contabilizzato")));
    // List equality also fixes the order and the spelling of the keys.
    EXPECT_EQ(TabelleFatXml::ColonneChiave(Tabella::Pag),
              (QStringList{QStringLiteral("XmlAnno"), QStringLiteral("XmlNumRif"), QStringLiteral("XmlRigDet"),
                           QStringLiteral("NumCond")}));
}

} // namespace

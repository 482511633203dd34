#pragma once

// What the tests of the header readers share: a header row pending as the load holds it, and
// the column values described as text so that one table of cases can hold texts, dates,
// amounts and Null.

#include "import/supporto/AmbienteProva.h"

#include "import/CaricaXml.h"
#include "import/TabelleFatXml.h"
#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/xml/XmlDocument.h"
#include "shell/TabelleAvvio.h"

#include <QList>
#include <gtest/gtest.h>

namespace provatestata {

// "Null"; a date as "yyyy-MM-dd" ("yyyy-MM-dd hh:mm:ss" with a time of day); an amount as
// "250.0000"; anything else as its text.
inline QString descrivi(const vb::Variant& v)
{
    if (v.IsNull())
        return QStringLiteral("Null");
    switch (v.tipo()) {
    case vb::TipoVar::Date: {
        const vb::Date d = v.toDate();
        return d.toQDateTime().toString(d.haOra() ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    }
    case vb::TipoVar::Currency:
        return QString::number(v.toCurrency().toDouble(), 'f', 4);
    default:
        return v.toString();
    }
}

struct Colonna {
    const char* nome;
    const char* atteso;  // UTF-8, as descrivi() writes it
};

// A header row of FatXmlTest pending on a recordset opened as the load opens it, the other-data
// recordset beside it, and the readers' documents kept alive while the test runs.
class TestataInSospeso : public ::testing::Test {
    // The readers write under the load's own scope (its new rows inserted, nothing else): the test
    // plays the load. Its set-up writes nothing.
    const db::ScritturaAmmessa caricamento_ = CaricaXml::ScritturaDelCaricamento();

protected:
    void SetUp() override
    {
        TabelleAvvio::InitTipiDatiGen();
        ctx.RsTest = ctx.AccessoXml.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                                  TabelleFatXml::SelezioneVuota(TabelleFatXml::Tabella::Test));
        ctx.RsDatiGen = ctx.AccessoXml.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                                     TabelleFatXml::SelezioneVuota(TabelleFatXml::Tabella::DatiGen));
        ctx.AccessoXml.NuovoRecord(ctx.RsTest);
        ctx.DataFattura = vb::Date(2024, 3, 15);
        ctx.XmlAnno = 2024;
        ctx.XmlNumRif = 1;
    }

    void TearDown() override
    {
        ctx.AccessoXml.ChiudiRecordset(ctx.RsTest);
        ctx.AccessoXml.ChiudiRecordset(ctx.RsDatiGen);
    }

    // The root element of `testo`.
    xml::XmlNode blocco(const QString& testo)
    {
        documenti_.append(xml::XmlDocument::create());
        EXPECT_TRUE(documenti_.last().loadXML(testo)) << testo.toStdString();
        return documenti_.last().documentElement();
    }

    QString colonna(const QString& nome) { return descrivi(ctx.AccessoXml.ValoreCampo(ctx.RsTest, nome)); }

    void verifica(std::initializer_list<Colonna> attese)
    {
        for (const Colonna& c : attese)
            EXPECT_EQ(colonna(QString::fromLatin1(c.nome)), QString::fromUtf8(c.atteso)) << c.nome;
    }

    provaimport::AmbienteProva amb;
    ContestoCaricamento& ctx = amb.contesto;

private:
    QList<xml::XmlDocument> documenti_;
};

} // namespace provatestata

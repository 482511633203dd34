#include "platform/menu/ArchivioParametri.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/vb/ErroreVb.h"

#include <gtest/gtest.h>

using vb::Variant;

TEST(ArchivioParametri, ChiaviSenzaDistinzioneDiMaiuscoleEAssenze)
{
    menu::ArchivioParametri a;
    a.scrivi(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2017"));
    a.scrivi(QStringLiteral("Personal.Tutti.§DataMinima"), QStringLiteral("01/01/1990"));
    a.scrivi(QStringLiteral("coge.annocorr"), QStringLiteral("2018"));  // the same key

    // Three writes leave two entries: the third differs from the first only in case, so it
    // replaces 2017 with 2018.
    EXPECT_EQ(a.conta(), 2);
    EXPECT_EQ(a.leggi(QStringLiteral("Coge.AnnoCorr")).toString(), QStringLiteral("2018"));
    EXPECT_EQ(a.chiavi().first(), QStringLiteral("CoGe.AnnoCorr"));  // as first written
    EXPECT_EQ(a.leggi(QStringLiteral("PERSONAL.tutti.§dataminima")).toString(), QStringLiteral("01/01/1990"));
    // Absent: the marker for personal keys, the default for the others.
    EXPECT_TRUE(menu::EMarcatoreAssente(a.leggi(QStringLiteral("Personal.Plimor.§RigaZeroDescr"), QStringLiteral("x"))));
    // Here the default is returned, whereas the "x" passed for the Personal key above gave way to
    // the marker.
    EXPECT_EQ(a.leggi(QStringLiteral("Ditta.PartIva"), QStringLiteral("def")).toString(), QStringLiteral("def"));
    EXPECT_TRUE(menu::EMarcatoreAssente(QStringLiteral("§Ç~$!^")));
    // An empty value is not the marker, so callers can tell the two apart.
    EXPECT_FALSE(menu::EMarcatoreAssente(Variant()));
}

TEST(ArchivioParametri, RiconosceLeInterrogazioniDelDatabaseDelMenu)
{
    QString select, campi;
    // The key has three parts split by "§~": a fixed word, the query and the field list. The last
    // two come back through the pointers.
    EXPECT_TRUE(menu::ArchivioParametri::EInterrogazione(
        QStringLiteral("GetParamDbMenu§~SELECT * From MenuDett WHERE Chiave='A'§~Caption,DescPrg"), &select, &campi));
    EXPECT_EQ(select, QStringLiteral("SELECT * From MenuDett WHERE Chiave='A'"));
    EXPECT_EQ(campi, QStringLiteral("Caption,DescPrg"));
    // Both the fixed word and the parts after it are needed; the pointers may be left out when
    // only the answer matters.
    EXPECT_FALSE(menu::ArchivioParametri::EInterrogazione(QStringLiteral("GetParamDbMenu")));
    EXPECT_FALSE(menu::ArchivioParametri::EInterrogazione(QStringLiteral("Altro§~a§~b")));
}

TEST(MenuClientFinto, RegistraLeChiamateETieneLeFinestrePerChiave)
{
    menu::MenuClientFinto m;
    m.Connetti(QStringLiteral("menu:x"), QStringLiteral("PLIMOR"), QStringLiteral("FELISPAS"));
    m.AggiungiFinestra(QStringLiteral("Lista"), QStringLiteral("frmFELisPas"), QStringLiteral("K1"));
    m.AggiungiFinestra(QStringLiteral("Lista 2"), QStringLiteral("frmFELisPas"), QStringLiteral("K1"));
    m.AggiungiFinestra(QStringLiteral("Stampa"), QStringLiteral("frmFEStFtPass"), QStringLiteral("K2"));
    // Adding K1 twice changes the caption of one window instead of making two, so three calls
    // leave two windows.
    ASSERT_EQ(m.Finestre().size(), 2);
    EXPECT_EQ(m.Finestre().first().caption, QStringLiteral("Lista 2"));
    m.RilasciaChiave(QStringLiteral("K1"));
    EXPECT_EQ(m.Finestre().size(), 1);
    // The call log is separate from the window list: it keeps all three additions, even after K1
    // was released.
    EXPECT_EQ(m.Chiamate(QStringLiteral("AggiungiFinestra")).size(), 3);
    EXPECT_EQ(m.ChiaveSecPrg(), QStringLiteral("FELISPAS"));

    menu::DatiLancio d;
    d.osParam = QStringLiteral("/FfrmFEInfo");
    m.ImpostaDatiLancio(QStringLiteral("K9"), d);
    m.CaricaDatiLancio(QStringLiteral("K9"));
    // The data stored under K9 become the current ones through CaricaDatiLancio.
    EXPECT_EQ(m.DatiLancio().osParam, QStringLiteral("/FfrmFEInfo"));

    m.EseguiFunzione(QStringLiteral("MsgBox"), QStringLiteral("Tutti"), QStringLiteral("Errore(5): x"));
    EXPECT_EQ(m.MessaggiMostrati(), QStringList{QStringLiteral("Errore(5): x")});
    m.ScriviValoreParametro(QStringLiteral("FEAppo"), Variant(Variant::Array{QStringLiteral("FEInfo")}));
    EXPECT_TRUE(m.LeggiValoreParametro(QStringLiteral("feappo")).IsArray());
}

TEST(MenuClientFinto, ComandiSuRichiestaEErroriImpostati)
{
    menu::MenuClientFinto m;
    QObject::connect(&m, &menu::MenuClient::EseguiComando,
                     [](const QString&, const QString& chiave, const QString& comando, Variant& p, Variant& r) {
                         // The answer travels back through the reference r, so the handler must
                         // run before SollevaComando returns. It does, since the sender and the
                         // lambda share one thread.
                         r = comando + QStringLiteral("|") + chiave + QStringLiteral("|") + p.toString();
                     });
    // The second argument arrives as the parameter and the third as the key, hence
    // passaa|K|frmFEInfo.
    EXPECT_EQ(m.SollevaComando(QStringLiteral("passaa"), QStringLiteral("frmFEInfo"), QStringLiteral("K")).toString(),
              QStringLiteral("passaa|K|frmFEInfo"));

    // The error is set before the call it concerns; Connetti then throws number 5 and the client
    // stays unconnected.
    m.ImpostaErrore(QStringLiteral("Connetti"), 5);
    try {
        m.Connetti(QStringLiteral("x"), QStringLiteral("P"), QString());
        ADD_FAILURE();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 5);
    }
    EXPECT_FALSE(m.Connesso());
    m.Disconnetti();  // never raises
}

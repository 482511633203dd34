#include "posting/supporto/FatturaProva.h"

#include <QDate>

using namespace provaposting;

namespace {

// The demo company and its common database as the menu makes them on `oggi`.
QString creaDemo(const testkit::CartellaTemp& cartella, const QDate& oggi)
{
    schema::ImpostaOrologio([oggi] { return oggi; });
    QString errore;
    const bool creata = schema::CreaDatabasi(cartella.file(s("ditta.db")), cartella.file(s("comune.db")),
                                             schema::Contenuto::ConDemo, &errore);
    schema::ImpostaOrologio(nullptr);
    EXPECT_TRUE(creata) << errore.toStdString();
    return cartella.file(s("ditta.db"));
}

// The accounting year parameters of the demo's common database, into the test's menu.
void leggiEsercizio(provacont::AziendaDemo& a, const testkit::CartellaTemp& cartella)
{
    db::ConnessioneDb& conn = provacont::AziendaDemo::conn();
    const QString id = conn.ApriDatabase(cartella.file(s("comune.db")));
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(conn, id, QString(),
                                           s("SELECT Chiave, Valore FROM ParametriMenu WHERE Ambito = '' AND Chiave LIKE 'CoGe.%'"),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            a.menu.ImpostaParametro(ad.ValoreCampo(h, s("Chiave")).toString(), ad.ValoreCampo(h, s("Valore")));
    }
    conn.ChiudiDatabase(id);
}

} // namespace

// Created on 1 March (after a leap day of the year before or not) and on the last day of the
// year, the demo posts a document of that day and one of the same day a year before, each on
// its own year's register, and still refuses one of two years before.
TEST(AnniDemo, SiContabilizzanoIDocumentiDiOggiEDellAnnoPrima)
{
    for (const QDate oggi : {QDate(2027, 3, 1), QDate(2029, 3, 1), QDate(2026, 12, 31)}) {
        SCOPED_TRACE(oggi.toString(Qt::ISODate).toStdString());
        testkit::CartellaTemp cartella;
        const QString ditta = creaDemo(cartella, oggi);
        AmbientePosting ambiente(nullptr, ditta);
        auto& a = ambiente.azienda;
        leggiEsercizio(a, cartella);

        struct Caso {
            QDate data;
            bool contabilizzata;
        };
        const Caso casi[] = {{oggi, true}, {oggi.addYears(-1), true}, {QDate(oggi.year() - 2, 12, 31), false}};
        int numero = 0;
        for (const Caso& caso : casi) {
            SCOPED_TRACE(caso.data.toString(Qt::ISODate).toStdString());
            Fattura f;
            f.anno = caso.data.year();
            f.numero = ++numero;
            const QByteArray data = caso.data.toString(Qt::ISODate).toLatin1();
            f.data = data.constData();
            scriviFattura(a, f);
            const auto e = ambiente.contabilizza(f.anno, f.numero);
            if (!caso.contabilizzata) {
                EXPECT_EQ(e.errori, s("\r\nData registrazione non valida per anno contabile"));
                continue;
            }
            ASSERT_EQ(e.errori, QString());
            const int numReg = a.valore(s("Select max(NumReg) as v from MovPnTes where Anno = %1").arg(f.anno)).toInt();
            EXPECT_EQ(sbilancio(a, numReg), vb::Currency());
            EXPECT_EQ(a.valore(s("Select NumDoc as v from LibriIva where Anno = %1 and TipoReg = 'A' and Pref = 'A'")
                                   .arg(f.anno))
                          .toInt(),
                      1);
        }
        // The demo's own years are still there.
        EXPECT_EQ(a.conta(s("TabEseCoge"), s("Anno between 2014 and 2017")), 4);
    }
}

// Dates are calendar values, never moments of the workstation's zone: CTest runs these tables
// under several TZ (CMakeLists.txt). Each value shows, is written, adds months and reads back as
// itself, and an instant the Hub sends gives the same Italian time on every workstation.
#include "../../platform/db/DbFixture.h"
#include "hub/ElencoDocumentiHub.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"

#include <QTimeZone>

namespace vb {
// Dates in failure messages as the program writes them.
inline void PrintTo(const Date& d, std::ostream* os) { *os << d.toString().toStdString(); }
} // namespace vb

namespace {

using vb::Date;

// The zone CTest asked for is the one local time follows: a zone missing from the machine
// would quietly leave the process on UTC and prove nothing.
TEST(FusoDellaPostazione, EQuelloChiesto)
{
    const QByteArray chiesto = qgetenv("TZ");
    if (chiesto.isEmpty())
        return;  // the machine's own zone
    const QTimeZone fuso(chiesto);
    ASSERT_TRUE(fuso.isValid()) << chiesto.toStdString();
    for (const QDate giorno : {QDate(2017, 1, 15), QDate(2017, 7, 15)}) {
        const QDateTime mezzogiorno(giorno, QTime(12, 0));
        EXPECT_EQ(mezzogiorno.offsetFromUtc(), fuso.offsetFromUtc(mezzogiorno)) << chiesto.toStdString();
    }
}

class FusiOrari : public DbFixture {};

TEST_F(FusiOrari, OgniDataSiMostraSiScriveAggiungeMesiESiRileggeComeE)
{
    struct Caso {
        Date valore;
        const char* testo;
        const char* sql;
        int mesi;
        Date dopo;
        const char* perche;
    };
    const Caso casi[] = {
        {Date(2017, 3, 26, 2, 30, 0), "26/03/2017 02:30:00", "'2017-03-26 02:30:00'", 1, Date(2017, 4, 26, 2, 30, 0),
         "the hour Italian summer time skips"},
        {Date(2017, 2, 26, 2, 30, 0), "26/02/2017 02:30:00", "'2017-02-26 02:30:00'", 1, Date(2017, 3, 26, 2, 30, 0),
         "a month on into Italy's skipped hour"},
        {Date(2017, 3, 12, 2, 30, 0), "12/03/2017 02:30:00", "'2017-03-12 02:30:00'", -1, Date(2017, 2, 12, 2, 30, 0),
         "the hour New York's summer time skips"},
        {Date(2017, 2, 12, 2, 30, 0), "12/02/2017 02:30:00", "'2017-02-12 02:30:00'", 1, Date(2017, 3, 12, 2, 30, 0),
         "a month on into New York's skipped hour"},
        {Date(2017, 10, 15), "15/10/2017", "'2017-10-15'", 1, Date(2017, 11, 15), "Sao Paulo's day without midnight"},
        {Date(2017, 9, 15), "15/09/2017", "'2017-09-15'", 1, Date(2017, 10, 15), "a month on into Sao Paulo's"},
        {Date(2017, 3, 26), "26/03/2017", "'2017-03-26'", -1, Date(2017, 2, 26), "Beirut's day without midnight"},
        {Date(2016, 2, 29), "29/02/2016", "'2016-02-29'", 12, Date(2017, 2, 28), "a leap day"},
        {Date(1969, 12, 31, 23, 59, 59), "31/12/1969 23:59:59", "'1969-12-31 23:59:59'", 2, Date(1970, 2, 28, 23, 59, 59),
         "before 1970"},
        {Date(1950, 6, 15), "15/06/1950", "'1950-06-15'", -6, Date(1949, 12, 15), "a plain date before 1970"},
        {Date(2040, 3, 25, 2, 30, 0), "25/03/2040 02:30:00", "'2040-03-25 02:30:00'", 1, Date(2040, 4, 25, 2, 30, 0),
         "Italy's skipped hour after 2038"},
    };
    // Each step apart: an error in one still lets the next ones show what they do.
    const auto passo = [](const char* nome, auto&& verifica) {
        try {
            verifica();
        } catch (const vb::ErroreVb& e) {
            ADD_FAILURE() << nome << ": errore " << e.numero();
        }
    };
    util::UtilGenerali& ug = util::UtilGenerali::Globale();
    for (int i = 0; i < int(std::size(casi)); ++i) {
        const Caso& c = casi[i];
        SCOPED_TRACE(c.perche);
        const QString testo = QString::fromLatin1(c.testo);
        const QString sql = QString::fromLatin1(c.sql);
        const QString maschera = c.valore.haOra() ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy");
        EXPECT_EQ(c.valore.toString(), testo);
        EXPECT_EQ(ug.FormattaSql(vb::Variant(c.valore), 7), sql);
        passo("QVariant", [&] { EXPECT_EQ(vb::Variant::fromQVariant(vb::Variant(c.valore).toQVariant()).toDate(), c.valore); });
        passo("addMonths", [&] {
            EXPECT_EQ(c.valore.addMonths(c.mesi), c.dopo);
            EXPECT_EQ(c.valore.addMonths(0), c.valore);
        });

        // Written to the database and read back: by its own SQL literal, as a field and as the
        // grid's cell shows it.
        const QString h = apri("SELECT * FROM Fatture WHERE 1=0");
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Anno"), 2017);
        ad.ScriviCampo(h, QStringLiteral("Numero"), i);
        ad.ScriviCampo(h, QStringLiteral("DataRic"), vb::Variant(c.valore));
        if (!c.valore.haOra())
            ad.ScriviCampo(h, QStringLiteral("DataReg"), vb::Variant(c.valore));
        ad.AggiornaRecord(h);
        ad.ChiudiRecordset(h);
        const QString colonna = c.valore.haOra() ? QStringLiteral("DataRic") : QStringLiteral("DataReg");
        const QString letterale = ug.FormattaSql(vb::Variant(c.valore), 7);
        const QString riletta = ad.ApriRecordset(conn, id, {},
                                                 QStringLiteral("SELECT %1 FROM Fatture WHERE %1 = %2").arg(colonna, letterale),
                                                 false, db::AccessoDati::Dynaset);
        EXPECT_FALSE(ad.NessunRecord(riletta)) << letterale.toStdString();
        if (!ad.NessunRecord(riletta)) {
            EXPECT_EQ(ad.LeggiCampo(riletta, colonna).toDate(), c.valore);
            passo("griglia", [&] {
                db::RecordsetModel* griglia = ad.RecordsetDao(riletta);
                const vb::Variant cella = vb::Variant::fromQVariant(griglia->data(griglia->index(0, 0)));
                ASSERT_EQ(cella.tipo(), vb::TipoVar::Date);
                EXPECT_EQ(vb::Format(cella, maschera), testo);
            });
        }
        ad.ChiudiRecordset(riletta);
    }
}

// One instant written three ways, the turns of summer time, times before 1970 and after 2038:
// the Italian time each names, whatever the workstation's zone. That time is what the received
// list shows and stores (its date the registration date); the issued list keeps its date.
TEST(OraItaliana, UnIstanteDellHubDaLaStessaDataOvunque)
{
    struct Caso {
        const char* hub;
        const char* italiana;
    };
    const Caso casi[] = {
        {"2017-04-01T01:30:00+02:00", "01/04/2017 01:30:00"},
        {"2017-03-31T23:30:00Z", "01/04/2017 01:30:00"},
        {"2017-03-31T23:30:00.000+00:00", "01/04/2017 01:30:00"},
        {"2017-03-31T22:00:00Z", "01/04/2017 00:00:00"},          // Italian midnight: the new day
        {"2017-03-26T00:30:00Z", "26/03/2017 01:30:00"},          // winter time still
        {"2017-03-26T01:30:00Z", "26/03/2017 03:30:00"},          // summer time began
        {"2017-10-29T00:30:00Z", "29/10/2017 02:30:00"},          // the hour told twice: summer
        {"2017-10-29T01:30:00Z", "29/10/2017 02:30:00"},          // and winter
        {"2017-03-26T02:30:00", "26/03/2017 02:30:00"},           // no zone: Italian time as sent
        {"2019-03-15T10:20:30.5", "15/03/2019 10:20:30"},
        {"2016-12-31T23:59:59.999-01:00", "01/01/2017 01:59:59"},  // into the next year; the fraction cut
        {"1969-07-20T20:17:40Z", "20/07/1969 22:17:40"},
        {"2040-07-01T10:00:00Z", "01/07/2040 12:00:00"},
        // Every ISO 8601 form of one instant: basic offsets, a small z, no seconds, a comma,
        // the basic date and time, "t" or a blank before the time.
        {"2017-03-31T23:30:00+0000", "01/04/2017 01:30:00"},
        {"2017-03-31T23:30:00z", "01/04/2017 01:30:00"},
        {"2017-03-31T23:30:00.250z", "01/04/2017 01:30:00"},
        {"2017-03-31T23:30:00,5+00:00", "01/04/2017 01:30:00"},
        {"2017-04-01T01:30:00+02", "01/04/2017 01:30:00"},
        {"2017-03-31T18:30:00-0500", "01/04/2017 01:30:00"},
        {"2017-04-01T05:15:00+0545", "01/04/2017 01:30:00"},
        {"2017-03-31T23:30Z", "01/04/2017 01:30:00"},
        {"20170331T233000Z", "01/04/2017 01:30:00"},
        {"20170331T2330+0000", "01/04/2017 01:30:00"},
        {"2017-03-31t23:30:00Z", "01/04/2017 01:30:00"},
        {"2017-03-31 23:30:00Z", "01/04/2017 01:30:00"},
        {" 2017-03-31T23:30:00Z ", "01/04/2017 01:30:00"},
        // The end of a day is the next day's start; a leap second the second before it.
        {"2017-03-31T24:00:00Z", "01/04/2017 02:00:00"},
        {"2017-12-31T24:00:00", "01/01/2018 00:00:00"},
        {"2016-12-31T23:59:60Z", "01/01/2017 00:59:59"},
        {"2017-01-01T00:59:60.5+01:00", "01/01/2017 00:59:59"},
    };
    QString ricevute = QStringLiteral("<documenti>");
    QString emesse = QStringLiteral("<documenti>");
    for (const Caso& c : casi) {
        ricevute += QStringLiteral("<documento id=\"R\"><dataRicezione>%1</dataRicezione></documento>").arg(QLatin1String(c.hub));
        emesse += QStringLiteral("<documento id=\"E\"><ricevutaConsegna><dataOraRicezione>%1</dataOraRicezione>"
                                 "</ricevutaConsegna></documento>")
                      .arg(QLatin1String(c.hub));
    }
    ElencoDocumentiHub ricevuto(ElencoDocumentiHub::Tipo::Ricevuti);
    ricevuto.Carica(ricevute + QStringLiteral("</documenti>"), {});
    ElencoDocumentiHub emesso(ElencoDocumentiHub::Tipo::Emessi);
    emesso.Carica(emesse + QStringLiteral("</documenti>"), {});
    for (int d = 0; d < int(std::size(casi)); ++d) {
        const Caso& c = casi[d];
        SCOPED_TRACE(c.hub);
        const QString italiana = QString::fromLatin1(c.italiana);
        const Date giorno = *Date::parse(italiana.left(10));
        EXPECT_EQ(ricevuto.msDataRic.value(d), italiana);
        EXPECT_EQ(ricevuto.TestoCella(d, 5), italiana);
        // As the download hands it to the load, which stores it as DataRicSdi.
        const std::optional<QString> caricata = ElencoDocumentiHub::DataRicezioneSdi(QString::fromLatin1(c.hub));
        ASSERT_TRUE(caricata.has_value());
        EXPECT_EQ(*caricata, italiana);
        EXPECT_EQ(util::UtilGenerali::Globale().ValoreData(vb::Variant(*caricata), true), *Date::parse(italiana));
        EXPECT_EQ(emesso.mtDataRicSdi.value(d), giorno);
    }
}

// A text that names no moment is shown as the Hub sent it, whole, and never read in part: the
// download does not load its document (ScaricoPassive.DataDiRicezioneInOgniFormaONessuna).
// A plain date stays a date.
TEST(OraItaliana, UnTestoCheNonSiLeggeSiMostraComeInviato)
{
    const char* illeggibili[] = {
        "2017-03-31T23:30:00 CET",    // a zone by name
        "2017-03-31T23:30:00+1500",   // beyond 14 hours
        "2017-03-31T23:30:00+01:60",  // minutes of an hour
        "2017-03-31T24:00:01Z",       // past the day's end
        "2017-03-31T24:00:00.5Z",
        "2017-02-28T25:00:00Z",
        "2017-03-31T23:58:60Z",       // a leap second ends a minute 59 of UTC only
        "2017-03-31T23:59:60+05:30",
        "2017-02-29T24:00:00Z",       // the end of a day that does not exist
        "2017-02-29T10:00:00Z",       // no such day
        "2017-03-31T23:30:00+1",      // one figure of offset
        "2017-03-31T23:30:00.Z",      // a point without a fraction
        "2017-03-3123:30:00Z",        // no separator
        "2017-0331T23:30:00Z",        // half basic, half extended
        "31/03/2017 23:30:00",
        "domani",
    };
    QString ricevute = QStringLiteral("<documenti>");
    QString emesse = QStringLiteral("<documenti>");
    for (const char* t : illeggibili) {
        ricevute += QStringLiteral("<documento id=\"R\"><dataRicezione>%1</dataRicezione></documento>").arg(QLatin1String(t));
        emesse += QStringLiteral("<documento id=\"E\"><ricevutaConsegna><dataOraRicezione>%1</dataOraRicezione>"
                                 "</ricevutaConsegna></documento>")
                      .arg(QLatin1String(t));
    }
    ElencoDocumentiHub ricevuto(ElencoDocumentiHub::Tipo::Ricevuti);
    ricevuto.Carica(ricevute + QStringLiteral("</documenti>"), {});
    ElencoDocumentiHub emesso(ElencoDocumentiHub::Tipo::Emessi);
    emesso.Carica(emesse + QStringLiteral("</documenti>"), {});
    for (int d = 0; d < int(std::size(illeggibili)); ++d) {
        const QString testo = QString::fromLatin1(illeggibili[d]);
        SCOPED_TRACE(illeggibili[d]);
        EXPECT_FALSE(ElencoDocumentiHub::DataRicezioneSdi(testo).has_value());
        EXPECT_FALSE(ElencoDocumentiHub::OraItaliana(testo).has_value());
        EXPECT_EQ(ricevuto.msDataRic.value(d), testo);
        // The issued list's SdI day is not taken from a part of it.
        EXPECT_TRUE(emesso.mtDataRicSdi.value(d).isNessunaData());
    }
    EXPECT_EQ(ElencoDocumentiHub::DataRicezioneSdi(QStringLiteral("2017-03-31")), QStringLiteral("31/03/2017"));
    EXPECT_EQ(ElencoDocumentiHub::DataRicezioneSdi(QStringLiteral("20170331")), QStringLiteral("31/03/2017"));
    EXPECT_FALSE(ElencoDocumentiHub::OraItaliana(QStringLiteral("2017-03-31")).has_value());
}

} // namespace

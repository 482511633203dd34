#include "ProvaEditori.h"

#include "common/BloccoFattura.h"
#include "editors/frmFEPassDatiGen.h"
#include "support/ServerPostgres.h"

#include <QDir>
#include <QFile>

using namespace provaeditori;

namespace {

class AltriDati : public ProvaEditori {
protected:
    void SetUp() override
    {
        ProvaEditori::SetUp();
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DR_TipoRitenuta, "
                              "DGD_DR_CausalePagamento) VALUES (2024, 7, 'DatiRitenuta', 0, 1, 'RT02', 'A')"));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, ALL_NomeAttachment) "
                              "VALUES (2024, 7, 'Allegati', 0, 1, 'a.pdf')"));
    }
    frmFEPassDatiGen* apriViewer(bool altreRit, std::int16_t livello = 1)
    {
        DatiEditore d = dati();
        d.obAltreRit = altreRit;
        d.osFileXml = QStringLiteral("f7.xml");
        if (!ApriEditore(TipoEditore::AltriDati, *chiamante, d, livello))
            return nullptr;
        for (forms::Form* f : forms::Forms())
            if (auto* v = dynamic_cast<frmFEPassDatiGen*>(f)) {
                testkit::mostra(*v);
                return v;
            }
        return nullptr;
    }
};

TEST_F(AltriDati, GruppiColonneERigheDiDocumento)
{
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->LabTitolo->Caption(), QStringLiteral("Altre Ritenute"));
    // Only the document-level row: the line's DatiRitenuta row stays out.
    ASSERT_TRUE(v->dbgAltriDati->Visible());
    EXPECT_EQ(v->DatRigaAltri->Recordset()->RecordCount(), 1);
    const struct {
        int colonna;
        const char* caption;
    } attese[] = {{4, "Progr."}, {5, "Tipo"}, {6, "ImportoRitenuta"}, {7, "Aliquota"}, {8, "CausalePagamento"}};
    for (const auto& a : attese)
        EXPECT_EQ(v->dbgAltriDati->Columns(a.colonna).Caption(), QString::fromLatin1(a.caption)) << a.colonna;
    for (int i = 0; i <= 4; ++i)
        EXPECT_TRUE(v->dbgAltriDati->Columns(i).Locked()) << i;
    EXPECT_FALSE(v->tolComandi->Buttons(QStringLiteral("Estrai")).Visible());
    // An empty group: its title and the label, neither grid nor toolbar.
    testkit::clic(v->ComDatiGen(8));
    EXPECT_EQ(v->LabTitolo->Caption(), QStringLiteral("Sconto Maggiorazione"));
    EXPECT_TRUE(v->LabNonDisp->Visible());
    EXPECT_FALSE(v->dbgAltriDati->Visible());
    EXPECT_FALSE(v->tolComandi->Visible());
    // Attachments: "Estrai", and nothing selected gives the message.
    testkit::clic(v->ComDatiGen(9));
    EXPECT_TRUE(v->tolComandi->Buttons(QStringLiteral("Estrai")).Visible());
    const QStringList testi = testkit::messaggi([&] {
        testkit::clic(*v->tolComandi, QStringLiteral("Estrai"));
    });
    EXPECT_EQ(testi, QStringList{QStringLiteral("Selezionare gli allegati da estrarre")});
    testkit::fotografa(*v, QStringLiteral("frmFEPassDatiGen.png"));
    v->Unload();
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("DatiGen")});
}

TEST_F(AltriDati, VariazioneSottoBloccoEDalLivello)
{
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    testkit::clic(*v->comAbilDisab);
    EXPECT_TRUE(v->dbgAltriDati->AllowUpdate());
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("DisA&bilita variazione"));
    EXPECT_EQ(righeBlocco(), 1);
    testkit::clic(v->ComDatiGen(9));
    EXPECT_TRUE(v->dbgAltriDati->AllowUpdate()) << "the permission survives a group change";
    testkit::clic(*v->comAbilDisab);
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("A&bilita variazione"));
    EXPECT_EQ(righeBlocco(), 0);
    v->Unload();

    v = apriViewer(false, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picDati->Visible());
    EXPECT_FALSE(v->comAbilDisab->Enabled());
    v->Unload();

    // Another program holds the invoice: editing stays off, with the message.
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 7, 'MARIO', '0')"));
    v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    const QStringList testi = testkit::messaggi([&] {
        testkit::clic(*v->comAbilDisab);
    });
    EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 7/2024 è in uso da MARIO")});
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    v->Unload();
}

// The lock row went in at the same instant from another station (a trigger plays it and goes
// with the failed statement): editing stays off, the user is told the invoice is in use, and no
// lock row is left behind.
TEST_F(AltriDati, VariazioneConBloccoPresoNelloStessoIstante)
{
    bloccoPresoNelloStessoIstante();
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    const QStringList testi = testkit::messaggi([&] {
        testkit::clic(*v->comAbilDisab);
    });
    EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 7/2024 è in uso")});
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("A&bilita variazione"));
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 0);
    v->Unload();
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("DatiGen")});
}

// The attachments group with two rows ("a.pdf", "b.txt"), their invoice file in the received
// folder of the INI, or elsewhere.
class Estrai : public AltriDati {
protected:
    void SetUp() override
    {
        AltriDati::SetUp();
        ASSERT_NO_FATAL_FAILURE(PreparaIni(QStringLiteral("DirFeScar=scarico")));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, ALL_NomeAttachment) "
                              "VALUES (2024, 7, 'Allegati', 0, 2, 'b.txt')"));
        scarico = cartella.file(QStringLiteral("scarico"));
        QDir().mkpath(scarico);
    }
    void scriviXml(const QString& dove)
    {
        QDir().mkpath(dove);
        scrivi(QDir(dove).filePath(QStringLiteral("f7.xml")),
               "<?xml version=\"1.0\"?><p:FatturaElettronica xmlns:p=\"urn:x\"><FatturaElettronicaBody>"
               "<Allegati><NomeAttachment>a.pdf</NomeAttachment><Attachment>" + QByteArray("PDF").toBase64() + "</Attachment></Allegati>"
               "<Allegati><NomeAttachment>b.txt</NomeAttachment><Attachment>" + QByteArray("TXT").toBase64() + "</Attachment></Allegati>"
               "</FatturaElettronicaBody></p:FatturaElettronica>");
    }
    static void scrivi(const QString& percorso, const QByteArray& dati)
    {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dati);
    }
    static QByteArray leggi(const QString& percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
    }
    // The viewer on the attachments with both rows selected, as a user clicks them.
    frmFEPassDatiGen* allegatiScelti()
    {
        frmFEPassDatiGen* v = apriViewer(false);
        if (!v)
            return nullptr;
        testkit::clic(v->ComDatiGen(9));
        testkit::selezionaRiga(*v->dbgAltriDati, 0);
        testkit::selezionaRiga(*v->dbgAltriDati, 1, forms::vbCtrlMask);
        return v;
    }
    QString scarico;
};

// No invoice file in the received folder: the message, then the file dialog on that folder;
// cancelling ends silently, a file chosen elsewhere puts the attachments beside it.
TEST_F(Estrai, FileXmlMancanteSiScegliendoloAltrove)
{
    const QString altrove = cartella.file(QStringLiteral("altrove"));
    scriviXml(altrove);
    for (bool scelto : {false, true}) {
        SCOPED_TRACE(scelto);
        frmFEPassDatiGen* v = allegatiScelti();
        ASSERT_NE(v, nullptr);
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&testi));
            if (scelto) {
                risposte.file({QDir(altrove).filePath(QStringLiteral("f7.xml"))});
                risposte.form(rispondi(&testi));
            } else {
                risposte.annullaDialogo();
            }
            testkit::clic(*v->tolComandi, QStringLiteral("Estrai"));
            EXPECT_EQ(risposte.titoli().value(1), QStringLiteral("File contenente allegati"));
            EXPECT_EQ(risposte.filtriFile(), QStringList{QStringLiteral("Xml (*.xml)")});
        }
        ASSERT_FALSE(testi.isEmpty());
        EXPECT_EQ(testi.first(), QStringLiteral("non trovato il file xml da cui estrarre gli allegati"));
        EXPECT_EQ(testi.size(), scelto ? 2 : 1);
        if (scelto) {
            EXPECT_TRUE(testi.last().startsWith(QStringLiteral("Estrazione terminata"))) << testi.last().toStdString();
        }
        EXPECT_EQ(leggi(QDir(altrove).filePath(QStringLiteral("a.pdf"))), scelto ? QByteArray("PDF") : QByteArray("<assente>"));
        EXPECT_EQ(leggi(QDir(altrove).filePath(QStringLiteral("b.txt"))), scelto ? QByteArray("TXT") : QByteArray("<assente>"));
        EXPECT_EQ(QDir(scarico).entryList(QDir::Files), QStringList());
        v->Unload();
        testkit::eseguiEventi();
    }
}

// An attachment already in the folder: the question, and each answer: "Sì" replaces it whole
// (nothing of the longer old content stays), "&No" skips it and goes on, "&Annulla" stops
// before the next one without the report. Nothing is ever written under another name.
TEST_F(Estrai, AllegatoGiaPresenteDomandaPerOgniRisposta)
{
    scriviXml(scarico);
    const struct {
        int pulsante;
        const char* a;  // content of a.pdf afterwards
        const char* b;  // content of b.txt
        bool rapporto;
    } casi[] = {{0, "PDF", "TXT", true}, {1, "VECCHIO", "TXT", true}, {2, "VECCHIO", "<assente>", false}};
    const QString a = QDir(scarico).filePath(QStringLiteral("a.pdf"));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.pulsante);
        scrivi(a, "VECCHIO");
        QFile::remove(QDir(scarico).filePath(QStringLiteral("b.txt")));
        frmFEPassDatiGen* v = allegatiScelti();
        ASSERT_NE(v, nullptr);
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&testi, c.pulsante));
            if (c.rapporto)
                risposte.form(rispondi(&testi));
            testkit::clic(*v->tolComandi, QStringLiteral("Estrai"));
        }
        ASSERT_FALSE(testi.isEmpty());
        EXPECT_EQ(testi.first(), QStringLiteral("File ") + a + QStringLiteral(" già esistente\r\nConfermi sovrascrittura"));
        EXPECT_EQ(testi.size(), c.rapporto ? 2 : 1);
        EXPECT_EQ(leggi(a), QByteArray(c.a));
        EXPECT_EQ(leggi(QDir(scarico).filePath(QStringLiteral("b.txt"))), QByteArray(c.b));
        EXPECT_FALSE(QFile::exists(QDir(scarico).filePath(QStringLiteral("a_1.pdf"))));
        v->Unload();
        testkit::eseguiEventi();
    }
}

} // namespace

/*
 * Exercises the PDF and e-mail page of FrmSceltaStam against a fake parameter client, a fake
 * printer registry and a temporary folder. Parameters go in through the fake, the tests click and
 * type on the real form, and results come back as recorded writes, stored parameters or print
 * options. Modal dialogs are answered from a queue, which has to be filled before the click that
 * opens them. Control numbers carry the configuration in steps of a hundred: 1021, 1121 and 1221
 * are the stunnel folder of configurations 1, 2 and 3.
 */
#include "printing/FrmSceltaStam.h"

#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/ini/WinIni.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/print/Stampanti.h"
#include "printing/FrmParselStampa.h"
#include "printing/UtilStampe.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include "platform/ini/PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using testkit::s;

// Answers the next question dialog with its button `pulsante` (0-based) and records its text.
std::function<void(forms::Form&)> rispondi(QStringList* testi, int pulsante = 0)
{
    // The lambda holds only the pointer, so the list has to outlive the queued answer: declare it
    // before the RisposteModali object. An unexpected form is hidden, which lets the modal call
    // return and the test fail with the form's name.
    return [testi, pulsante](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            ADD_FAILURE() << "attesa la finestra dei messaggi, aperta " << f.Name().toStdString();
            f.Hide();
            return;
        }
        // The message can stand in either of two controls; an empty label caption means the text
        // box holds it.
        testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(pulsante));
    };
}

// Each test gets a loaded form with its own fake client, options and folder. The global client,
// ini file, printer registry and dialog factory are replaced for the test, so whatever SetUp or a
// test installs has to be undone in TearDown.
class PaginaPdfEmail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global points at a member of the fixture. It is set before the form is created and
        // loaded, and TearDown nulls it before the member is destroyed.
        ggMenuClient = &menu;
        ini::WinIni::ImpostaFile(cartella.file(QStringLiteral("win.ini")));
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(
            QList<stampa::CodaCups>{{QStringLiteral("Laser"), true, {}, {QStringLiteral("A4/A4")}, 1}}));
        menu.ImpostaParametro(s("UsaPdfCreator"), s("S"));
        menu.ImpostaParametro(s("StampeEmail"), s("S"));
        f = new FrmSceltaStam;
        f->Load();
        f->ogOpzSta(&opzioni);
    }
    void TearDown() override
    {
        // A test may have unloaded the form itself and emptied the pointer. Otherwise the e-mail
        // request state goes back to 0 before hiding, because closing the dialog during a request
        // asks for confirmation.
        if (f) {
            f->oiRichDatiEmail(0);
            f->Hide();
            testkit::eseguiEventi();
            f->Unload();
        }
        testkit::eseguiEventi();
        RegistroFormStampa::RegistraSceltaStampa({});
        stampa::ImpostaRegistro(nullptr);
        ini::WinIni::ImpostaFile({});
        ggMenuClient = nullptr;
    }

    // The parameters written since the last call, in order, as "key=value".
    QStringList scritti()
    {
        QStringList l;
        // Reading consumes the log: a second call returns an empty list. Keep the result in a
        // variable when several checks need it, as the tests below do with w.
        for (const auto& c : menu.Chiamate(s("ScriviValoreParametro")))
            l << c.argomenti.value(0).toString() + QLatin1Char('=') + c.argomenti.value(1).toString();
        menu.SvuotaChiamate();
        return l;
    }
    QString valore(const char* chiave) { return menu.Parametri().leggi(s(chiave)).toString(); }

    // Opens the page and then drops the calls recorded so far, so the next scritti() holds only
    // what the test itself causes. The ASSERT ends just this helper, not the calling test.
    void apri()
    {
        testkit::mostra(*f);
        testkit::clic(*f->ComParIniPE);
        ASSERT_TRUE(f->PicPdfEmail->Visible());
        menu.SvuotaChiamate();
    }

    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    stampa::OpzioniStampa opzioni;
    QPointer<FrmSceltaStam> f;
};

// ---- filling the page

TEST_F(PaginaPdfEmail, SiRiempieDaiParametriInUnaOTreConfigurazioni)
{
    // The expected panel and recipient are numbered from 1, while the combo boxes and
    // PicEmailAttiva count from 0, hence the "- 1" in the checks.
    struct Caso {
        const char* nome;
        QList<std::pair<const char*, const char*>> parametri;
        int configurazione;            // the visible panel, 1-3
        int destinatario;              // the visible recipient field, 1-3
        QList<int> tipiScelti;         // options of the sending type that are on
        QList<std::pair<int, const char*>> campi;
    };
    // With an empty EmailTipoNum the keys have no suffix, so EmailLogin "mario" wins over
    // EmailLogin1 "no". With a number set, EmailLogin1 "uno" wins, but a missing EmailServerSMTP1
    // falls back to EmailServerSMTP; configuration 2 has no such fallback and 1111 stays empty.
    // Sending types step by five per configuration and ignore case: "c" is option 1 in the first,
    // an empty value option 9 in the second, "e" option 13 in the third. Numbers 7 and 9 both end
    // up as 3.
    const QList<Caso> casi{
        {"single: no active configuration, recipient 0, keys without suffix",
         {{"EmailTipoNum", ""}, {"EmailToNum", "0"}, {"EmailTipoInvio", ""}, {"EmailLogin", "mario"}, {"EmailLogin1", "no"},
          {"EmailNumPorta", "0"}, {"EmailNumTesto", "3"}, {"EmailTo1", "a@x.it"}},
         1, 1, {0}, {{1014, "mario"}, {1019, ""}, {1017, "3"}, {1005, "a@x.it"}}},
        {"three configurations, the addresses without display name",
         {{"EmailTipoNum", "2"}, {"EmailToNum", "3"}, {"EmailTipoInvio", "C"}, {"EmailTipoInvio1", "c"}, {"EmailTipoInvio2", ""},
          {"EmailTipoInvio3", "e"}, {"EmailInd2", "io@x.it"}, {"EmailCentro2", "Ufficio"}, {"EmailReplay3", "r@x.it"},
          {"EmailNumPorta3", "465"}, {"EmailLogin", "no"}, {"EmailLogin1", "uno"}, {"EmailTo3", "c@x.it"},
          {"EmailServerSMTP", "smtp.singola"}},
         2, 3, {1, 9, 13}, {{1014, "uno"}, {1011, "smtp.singola"}, {1111, ""}, {1108, "io@x.it"}, {1109, "Ufficio"}, {1212, "r@x.it"}, {1219, "465"}, {1515, "c@x.it"}}},
        {"numbers above 3 show the last configuration and recipient",
         {{"EmailTipoNum", "7"}, {"EmailToNum", "9"}, {"EmailTipoInvio1", "O"}}, 3, 3, {2}, {}},
    };
    testkit::mostra(*f);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Also removes what SetUp stored, so that a key left from the case before cannot fill a
        // field or act as a fallback.
        menu.Parametri().svuota();
        for (const auto& [k, v] : c.parametri)
            menu.ImpostaParametro(s(k), s(v));
        // The page of the case before is left first, as a user does to open it again.
        if (f->PicPdfEmail->Visible()) {
            // Leaving by the cancel button asks for confirmation; button 0 confirms. The text
            // collected here is not checked, because the cancel test covers it.
            QStringList uscita;
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&uscita));
            testkit::clic(*f->ComPEAnnulla);
        }
        ASSERT_FALSE(f->PicPdfEmail->Visible());
        testkit::clic(*f->ComParIniPE);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f->PicEmailAttiva(i).Visible(), i == c.configurazione - 1);
        EXPECT_EQ(f->CboEmailTipoNum->ListIndex(), c.configurazione - 1);
        EXPECT_EQ(f->CboEmailToNum->ListIndex(), c.destinatario - 1);
        EXPECT_EQ(f->txt(1515).Visible(), c.destinatario == 3);
        EXPECT_EQ(f->txt(1005).Visible(), c.destinatario == 1);
        for (int i : c.tipiScelti)
            EXPECT_TRUE(f->OptPETipoInvio(i).Value()) << i;
        for (const auto& [i, t] : c.campi)
            EXPECT_EQ(f->txt(i).Text(), s(t)) << i;
        // Filling writes nothing, not even the recipient number.
        EXPECT_TRUE(scritti().isEmpty());
        // Every save box ticked except the three passwords.
        for (forms::CheckBox* b : f->ChePdfEmailSalva.Elementi())
            EXPECT_EQ(b->Value(), b->Index() % 100 == 15 ? 0 : 1) << b->Index();
    }
}

// ---- writing the page back

TEST_F(PaginaPdfEmail, OkScriveLeTreConfigurazioniOUnaSola)
{
    // Both modes run the same edits; only the key suffix and the number of configurations written
    // differ. A non-empty EmailTipoNum is what selects the three-configuration mode.
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "three configurations" : "one configuration");
        menu.Parametri().svuota();
        menu.ImpostaParametro(s("UsaPdfCreator"), s("S"));
        menu.ImpostaParametro(s("EmailTipoNum"), multi ? s("1") : QString());
        menu.ImpostaParametro(s(multi ? "EmailNumPorta1" : "EmailNumPorta"), s("0"));
        apri();
        EXPECT_EQ(f->txt(1019).Text(), QString());  // a port 0 shows empty ...
        testkit::clic(f->ChePdfEmailVal(13));
        // Index 1 is the second recipient, so EmailToNum is written as 2 and the address in 1505
        // appears twice in the writes: as EmailTo2 and as the chosen EmailTo.
        f->CboEmailToNum->setListIndex(1);
        f->txt(1505).setText(s("due@x.it"));
        f->txt(1520).setText(s("temp@x.it"));
        f->txt(1014).setText(s("login"));
        testkit::clic(*f->ComPEOk);
        EXPECT_FALSE(f->PicPdfEmail->Visible());
        const QStringList w = scritti();
        // These nine writes come first and in this order, without a suffix in either mode. The
        // later keys are looked up by content, so their order is left open, except for
        // EmailTipoNum, which has to be last.
        EXPECT_EQ(w.mid(0, 9), (QStringList{s("UsaPdfCreator=S"), s("UsaPdf995=N"), s("PdfNomeFile="), s("CreatorAutosaveStart=N"),
                                            s("EmailTo1="), s("EmailTo2=due@x.it"), s("EmailTo3="), s("EmailToNum=2"),
                                            s("EmailTo=due@x.it")}));
        const QString suf = multi ? s("1") : QString();
        EXPECT_TRUE(w.contains(s("EmailLogin") + suf + s("=login")));
        EXPECT_TRUE(w.contains(s("EmailNumPorta") + suf + s("=0")));  // ... and is written back as 0
        EXPECT_TRUE(w.contains(s("EmailTipoInvio") + suf + s("=S")));
        EXPECT_TRUE(w.contains(s("EmailUsaSSL") + suf + s("=")));
        // The filter matches substrings, so it counts EmailLogin1, EmailLogin2 and EmailLogin3
        // together: three writes in the three-configuration mode, one unsuffixed write otherwise.
        EXPECT_EQ(w.filter(s("EmailLogin")).size(), multi ? 3 : 1);
        EXPECT_EQ(w.filter(s("EmailDirStunnel")).size(), multi ? 3 : 1);
        EXPECT_EQ(w.contains(s("EmailTipoInvio2=")), multi);  // nothing stored: "Non usato"
        EXPECT_TRUE(w.contains(s("EmailFlagNotifica=True")));
        // EmailTipoNum is written as 1 in the single mode too. The page opened again below
        // therefore finds a number set but only the unsuffixed EmailLogin, and still has to show
        // "login" in field 1014.
        EXPECT_EQ(w.last(), s("EmailTipoNum=1"));
        // The temporary recipient travels with the current print, so it is looked for in the print
        // options.
        EXPECT_EQ(opzioni.LeggiOpzione(s("EmailToTemp")).toString(), s("temp@x.it"));
        // What was written reads back the same.
        testkit::clic(*f->ComParIniPE);
        EXPECT_EQ(f->ChePdfEmailVal(13).Value(), 1);
        EXPECT_EQ(f->txt(1505).Text(), s("due@x.it"));
        EXPECT_EQ(f->txt(1014).Text(), s("login"));
        // Closes the page, so the next round opens it afresh after its parameters are reset.
        testkit::clic(*f->ComPEOk);
    }
}

// The command is a mask of 69 characters: "+" to save or "-" to delete, "p" for this terminal or
// "g" for the common parameters, three blocks of 22 marks, one per configuration, and a final "V".
// In a block S means ticked and N not ticked.
TEST_F(PaginaPdfEmail, MascheraDiSalvataggioECancellazione)
{
    const QString tutto1 = s("SSSSSSSSSSSSSSNSSSSSS") + s("S");
    // The blocks of configurations 2 and 3 carry X at offsets 0 to 4, 6, 12 and 15, both when
    // everything is selected and when everything is cleared. Offset 14, the password, stays N even
    // after "select all".
    const QString tutto23 = s("XXXXXSXSSSSSXSNXSSSSS") + s("X");
    const QString niente1 = QString(22, QLatin1Char('N'));
    const QString niente23 = s("XXXXXNXNNNNNXNNXNNNNN") + s("X");
    struct Caso {
        const char* nome;
        bool seleziona;
        QList<int> spunte;      // boxes clicked after selecting or clearing
        bool comune;
        bool salva;
        QString atteso;
        QStringList messaggi;
    };
    QString conPwd2 = s("+p") + tutto1 + tutto23 + tutto23 + s("V");
    // Box 115 sits at offset 14 of the second block: 2 for the prefix, 22 for the first block, 14
    // more, which makes 38.
    conPwd2[38] = u'S';
    QString canc = s("-g") + tutto1 + tutto23 + tutto23 + s("V");
    // The password of configuration 1, box 15, is at 2 + 14 = 16. On a delete the mark survives
    // even with the common parameters as target, unlike on a save.
    canc[16] = u'S';
    const QList<Caso> casi{
        {"select all, this terminal", true, {}, false, true, s("+p") + tutto1 + tutto23 + tutto23 + s("V"), {}},
        {"clear all, delete", false, {}, false, false, s("-p") + niente1 + niente23 + niente23 + s("V"), {}},
        {"password of configuration 2 ticked by hand", true, {115}, false, true, conPwd2, {}},
        {"a password never goes to the common parameters", true, {15, 215}, true, true,
         s("+g") + tutto1 + tutto23 + tutto23 + s("V"), {s("La password email non viene salvata nei parametri comuni a tutti i terminali")}},
        {"deleting from the common parameters keeps the password mark", true, {15}, true, false, canc, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri();
        testkit::clic(c.seleziona ? *f->ComPESel : *f->ComPEDesel);
        // The value is flipped directly, since a control on a hidden panel cannot be clicked.
        // After "select all" the password boxes are off, so flipping turns them on.
        for (int i : c.spunte)  // some stand on hidden panels
            f->ChePdfEmailSalva(i).setValue(1 - f->ChePdfEmailSalva(i).Value());
        testkit::clic(f->OptPEDove(c.comune ? 1 : 0));
        QStringList messaggi;
        testkit::RisposteModali risposte;
        // One answer is queued for each expected message. Ticking two passwords, 15 and 215, still
        // gives a single warning.
        for (int i = 0; i < c.messaggi.size(); ++i)
            risposte.form(rispondi(&messaggi));
        testkit::clic(c.salva ? *f->ComPESalva : *f->ComPECanc);
        EXPECT_EQ(messaggi, c.messaggi);
        const QStringList w = scritti();
        const QStringList comandi = w.filter(QRegularExpression(s("^(ScriviIniComuni|LeggiIniComuni)=")));
        ASSERT_FALSE(comandi.isEmpty());
        EXPECT_EQ(comandi.first(), s("ScriviIniComuni=") + c.atteso);
        EXPECT_EQ(c.atteso.size(), 69);
        // A delete sends two commands, the mask and then a re-read of the common parameters; a
        // save sends the mask without the re-read. Comparing the condition with !c.salva checks
        // both directions at once.
        EXPECT_EQ(comandi.size() == 2 && comandi.last() == s("LeggiIniComuni=1"), !c.salva);
        // A save writes the page back first; a delete writes nothing else.
        EXPECT_EQ(w.size() > 2, c.salva);
        EXPECT_FALSE(f->PicPdfEmail->Visible());
    }
}

// The checks cover all three configurations, not only the active one: EmailTipoNum stays 1 while
// the first case breaks a rule in configuration 2. A refusal keeps the page open and writes
// nothing.
TEST_F(PaginaPdfEmail, DatiNonValidiNonScrivonoNulla)
{
    const QString esiste = cartella.percorso();
    struct Caso {
        const char* nome;
        int configurazione;  // whose SSL box is ticked
        int tipo;            // option index of its sending type
        QString stunnel;
        QString messaggio;   // empty: accepted
    };
    const QList<Caso> casi{
        {"SSL with CDO in a hidden panel", 2, 6, esiste, s("L'uso di SSL è possibile solo usando tipo invio 'See'")},
        {"SSL without stunnel folder", 1, 3, QString(), s("Con l'uso di SSL è obbligatorio inserire la directory stunnel")},
        {"stunnel folder missing", 3, 13, esiste + s("/manca"), s("La directory stunnel è inesistente")},
        {"stunnel folder that is a file", 1, 3, cartella.file(s("win.ini")), s("La directory stunnel è inesistente")},
        {"SSL with See and a folder", 1, 3, esiste, QString()},
    };
    // Puts a real file at this path, so the fourth case shows that existing is not enough: the
    // stunnel path has to be a directory.
    QFile(cartella.file(s("win.ini"))).open(QIODevice::WriteOnly);
    menu.ImpostaParametro(s("EmailTipoNum"), s("1"));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri();
        // Shifts the control numbers to the wanted configuration: for 3 the offset is 200, giving
        // SSL box 220 and folder field 1221.
        const int o = 100 * (c.configurazione - 1);
        f->OptPETipoInvio(c.tipo).setValue(true);  // on a panel that may be hidden
        f->ChePdfEmailVal(20 + o).setValue(1);
        f->txt(1021 + o).setText(c.stunnel);
        QStringList messaggi;
        testkit::RisposteModali risposte;
        if (!c.messaggio.isEmpty())
            risposte.form(rispondi(&messaggi));
        testkit::clic(*f->ComPEOk);
        EXPECT_EQ(messaggi, c.messaggio.isEmpty() ? QStringList{} : QStringList{c.messaggio});
        EXPECT_EQ(f->PicPdfEmail->Visible(), !c.messaggio.isEmpty());
        EXPECT_EQ(scritti().isEmpty(), !c.messaggio.isEmpty());
        // A refused page stays open with its SSL tick, so the tick is taken back here and the next
        // case is judged on its own box alone.
        f->ChePdfEmailVal(20 + o).setValue(0);
    }

    // A field painted in the error colour stops the check before anything else.
    apri();
    // The background colour itself is the error flag the page looks at. The field's text is
    // untouched, and the save button runs the same check as OK.
    f->txt(1119).setBackColor(ImpostazioniAvvio::Programma().ColoreErrore);
    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&messaggi));
        testkit::clic(*f->ComPESalva);
    }
    EXPECT_EQ(messaggi, QStringList{s("ci sono dei dati non validi")});
    EXPECT_TRUE(scritti().isEmpty());
    // A changed port is rewritten as a number when the field is left.
    f->txt(1119).setBackColor(ImpostazioniAvvio::Programma().ColoreSfondo);
    // Field 1119 belongs to configuration 2, whose panel has to be showing before the field can
    // take typing and focus.
    f->CboEmailTipoNum->setListIndex(1);
    testkit::digita(f->txt(1119), s("abc"));
    // The port is converted when the field loses focus, so moving to another field is part of the
    // check. Text that is not a number, such as "abc", becomes 0.
    testkit::fuoco(f->txt(1117));
    EXPECT_EQ(f->txt(1119).Text(), s("0"));
}

TEST_F(PaginaPdfEmail, AnnullaRileggiEDatiCorrenti)
{
    menu.ImpostaParametro(s("EmailLogin"), s("mario"));
    apri();
    f->txt(1014).setText(s("cambiato"));
    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        // Answers are used in the order they are queued: the first cancel click gets button 1 and
        // the page stays, the second gets button 0 and the page closes.
        risposte.form(rispondi(&messaggi, 1));  // "&No": the page stays
        risposte.form(rispondi(&messaggi, 0));
        testkit::clic(*f->ComPEAnnulla);
        EXPECT_TRUE(f->PicPdfEmail->Visible());
        testkit::clic(*f->ComPEAnnulla);
    }
    EXPECT_EQ(messaggi, (QStringList{s("Confermi uscita senza salvataggio"), s("Confermi uscita senza salvataggio")}));
    EXPECT_FALSE(f->PicPdfEmail->Visible());
    EXPECT_TRUE(scritti().isEmpty());
    EXPECT_EQ(valore("EmailLogin"), s("mario"));

    apri();
    f->txt(1014).setText(s("cambiato"));
    // Goes back to the stored parameters and drops the edit without writing. The re-read button
    // tested next does send a command, LeggiIniComuni=1.
    testkit::clic(*f->ComPeDatiCor);
    EXPECT_EQ(f->txt(1014).Text(), s("mario"));
    EXPECT_TRUE(scritti().isEmpty());
    testkit::clic(*f->ComPERileggi);
    EXPECT_EQ(scritti(), QStringList{s("LeggiIniComuni=1")});
    testkit::fotografa(*f, s("FrmSceltaStamPdfEmail.png"));
}

TEST_F(PaginaPdfEmail, CercaCartellaStunnelEFile)
{
    // Shows the third panel, where field 1221 and its search button are.
    menu.ImpostaParametro(s("EmailTipoNum"), s("3"));
    apri();
    const QString scelto = cartella.file(s("stunnel/stunnel.exe"));
    // The folder has to exist before the file is opened, because QFile does not create missing
    // directories.
    QDir(cartella.percorso()).mkdir(s("stunnel"));
    QFile(scelto).open(QIODevice::WriteOnly);
    const QString nuovo = cartella.file(s("stunnel/fattura.pdf"));  // a new name: no overwrite question
    struct Caso {
        int campo;
        bool annulla;
        QString atteso;
    };
    const QList<Caso> casi{{1221, false, cartella.file(s("stunnel"))},  // the folder of the chosen path
                           {1221, true, s("prima")},
                           {1003, false, nuovo},
                           {1007, true, s("prima")}};
    // Each field starts as "prima", so a cancelled dialog is recognised by the text being
    // unchanged. For 1221 the chosen stunnel.exe is cut down to its folder, while 1003 keeps the
    // full path.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.campo);
        f->txt(c.campo).setText(s("prima"));
        testkit::RisposteModali risposte;
        if (c.annulla)
            risposte.annullaDialogo();
        else
            risposte.file({c.campo == 1003 ? nuovo : scelto});
        testkit::clic(f->ComCerca(c.campo));
        EXPECT_EQ(f->txt(c.campo).Text(), c.atteso);
    }
    // The last case was the cancelled search for 1007, and the dialog object still carries the
    // title set for it.
    EXPECT_EQ(f->CodFilePdfEmail->DialogTitle(), s("Nome del file per log"));
}

// ---- the printer page's switches

TEST_F(PaginaPdfEmail, NomePdfAutomaticoPrendeERendeLaStampante)
{
    // The form looks up the print's saved printer in this global file, under the section named by
    // CodSta. It is emptied at the end so later tests do not use a path in a deleted folder.
    gsFileIni = cartella.file(s("zubarno.ini"));
    menu.ImpostaParametro(s("PdfNomeFile"), s("Fattura_§Data§"));
    menu.ImpostaParametro(s("CreatorAutosaveStart"), s("S"));
    opzioni.CodSta = s("StFatPas");
    opzioni.osNomeStampante = s("Laser");
    ASSERT_TRUE(f->VisDecodOk());
    testkit::mostra(*f);
    ASSERT_TRUE(f->ChePdfAutom->Visible());
    // Sending by e-mail depends on the automatic PDF, so its box is enabled only while the other
    // one is ticked.
    EXPECT_FALSE(f->CheInviaEmail->Enabled());

    // Ticking does three things: it makes PDFCreator the print's printer, stores the file name
    // pattern with its §Data§ placeholder unexpanded, and passes the settings as an array of five
    // values that starts with the ini path.
    testkit::clic(*f->ChePdfAutom);
    EXPECT_EQ(opzioni.osNomeStampante, s("PDFCreator"));
    EXPECT_TRUE(opzioni.LeggiOpzione(s("PdfAutomAbil")).toBool());
    EXPECT_EQ(opzioni.LeggiOpzione(s("PdfNomeFile")).toString(), s("Fattura_§Data§"));
    const vb::Variant par = opzioni.LeggiOpzione(s("PdfAutomImpPar"));
    ASSERT_TRUE(par.IsArray());
    EXPECT_EQ(par.toArray().size(), 5u);
    EXPECT_EQ(par.toArray().at(0).toString(), gsFileIni);
    EXPECT_EQ(par.toArray().at(3).toString(), s("S"));
    EXPECT_TRUE(f->CheInviaEmail->Enabled());
    testkit::clic(*f->CheInviaEmail);
    EXPECT_TRUE(opzioni.LeggiOpzione(s("EmailInvia")).toBool());

    // Cleared: no e-mail, and the PDF printer gives way to the print's saved one.
    ini::PrivateProfile::WriteString(gsFileIni, s("StFatPas"), s("NomeStampante"), s("Laser"));
    testkit::clic(*f->ChePdfAutom);
    EXPECT_EQ(opzioni.osNomeStampante, s("Laser"));
    EXPECT_FALSE(opzioni.LeggiOpzione(s("PdfAutomAbil")).toBool());
    EXPECT_FALSE(opzioni.LeggiOpzione(s("EmailInvia")).toBool());
    EXPECT_EQ(f->CheInviaEmail->Value(), 0);
    EXPECT_FALSE(f->CheInviaEmail->Enabled());

    // Cleared while another printer is current: the printer stays.
    testkit::clic(*f->ChePdfAutom);
    // The printer is changed behind the form's back after the PDF printer was taken. Clearing the
    // box restores the saved "Laser" only while PDFCreator is current, so "Ufficio" has to
    // survive.
    opzioni.osNomeStampante = s("Ufficio");
    testkit::clic(*f->ChePdfAutom);
    EXPECT_EQ(opzioni.osNomeStampante, s("Ufficio"));
    EXPECT_FALSE(f->CheInviaEmail->Enabled());
    gsFileIni.clear();
}

// ---- the e-mail request and the callers of the dialog

TEST_F(PaginaPdfEmail, RichiestaDatiEmailDalDialogoVero)
{
    // The request builds its own dialog through the registered factory, so the fixture's form is
    // removed first; the null pointer makes TearDown skip it.
    f->Unload();
    f = nullptr;
    RegistroFormStampa::RegistraSceltaStampa([] { return static_cast<SceltaStampa*>(new FrmSceltaStam()); });
    menu.ImpostaParametro(s("EmailTipoNum"), s("2"));
    QStringList messaggi;

    // Cancelled: "&No" keeps the page, "&Sì" ends the request with False.
    {
        testkit::RisposteModali risposte;
        // The queue follows the nesting: the login warning comes first, then the dialog, and the
        // two confirmations are used up while the dialog's own handler is still running. Changing
        // the order would hand an answer to the wrong window.
        risposte.form(rispondi(&messaggi));
        risposte.form([&](forms::Form& d) {
            auto* dialogo = dynamic_cast<FrmSceltaStam*>(&d);
            ASSERT_NE(dialogo, nullptr);
            EXPECT_TRUE(dialogo->PicPdfEmail->Visible());
            // While a request is pending this reads 1000; the cancel question then speaks of
            // cancelling the e-mail instead of leaving without saving.
            EXPECT_EQ(dialogo->oiRichDatiEmail(), 1000);
            testkit::clic(*dialogo->ComPEAnnulla);
            EXPECT_TRUE(dialogo->Visible());
            dialogo->finestra()->close();  // the window's close box asks the same
        });
        risposte.form(rispondi(&messaggi, 1));
        risposte.form(rispondi(&messaggi, 0));
        EXPECT_FALSE(UtilStampe::RichiediDatiEmail());
    }
    EXPECT_EQ(messaggi, (QStringList{s("Login o password non valida per spedizione email"), s("Confermi annullamento invio email"),
                                     s("Confermi annullamento invio email")}));

    // Confirmed: the active configuration's login, password and server, and a recipient.
    messaggi.clear();
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&messaggi));
        risposte.form([&](forms::Form& d) {
            auto& dialogo = dynamic_cast<FrmSceltaStam&>(d);
            EXPECT_TRUE(dialogo.PicEmailAttiva(1).Visible());
            // EmailTipoNum is 2, so the 11xx fields are the ones that count, and the values are
            // later found under keys ending in 2.
            dialogo.txt(1114).setText(s("login"));
            dialogo.txt(1115).setText(s("segreta"));
            dialogo.txt(1111).setText(s("smtp.x.it"));
            EXPECT_EQ(dialogo.txt(1115).PasswordChar(), s("*"));
            // Login, password and server are there but no recipient, so this first OK is refused
            // with the message queued after the dialog and the window stays open.
            testkit::clic(*dialogo.ComPEOk);
            EXPECT_TRUE(dialogo.Visible());
            dialogo.txt(1520).setText(s("temp@x.it"));  // the temporary recipient is enough
            testkit::clic(*dialogo.ComPEOk);
        });
        risposte.form(rispondi(&messaggi));
        EXPECT_TRUE(UtilStampe::RichiediDatiEmail());
    }
    EXPECT_EQ(messaggi, (QStringList{s("Login o password non valida per spedizione email"),
                                     s("mancano dati obbligatori per l'invio dell'email")}));
    EXPECT_EQ(valore("EmailLogin2"), s("login"));
    EXPECT_EQ(valore("EmailPwd2"), s("segreta"));
    EXPECT_EQ(valore("EmailServerSMTP2"), s("smtp.x.it"));
}

TEST_F(PaginaPdfEmail, SelezionaStampanteApreIlDialogoVero)
{
    RegistroFormStampa::RegistraSceltaStampa([] { return static_cast<SceltaStampa*>(new FrmSceltaStam()); });
    FrmParselStampa& lista = FrmParselStampa::Programma();
    lista.Load();
    QString titolo;
    bool quartaSpenta = false;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& d) {
            // The caption is taken before the type is checked, so if another form opens, the
            // comparison at the end shows which one. That form is unloaded to let the modal call
            // return.
            titolo = d.Caption();
            if (auto* dialogo = dynamic_cast<FrmSceltaStam*>(&d)) {
                quartaSpenta = !dialogo->OptStampaSu(3).Enabled();
                testkit::clic(*dialogo->ComChiudi);
            } else {
                d.Unload();
            }
        });
        lista.comSceStam_Click();
        // Nothing left in the queue proves that the dialog really opened; without this a click
        // with no effect would show up only through the empty title.
        EXPECT_EQ(risposte.inAttesa(), 0);
    }
    EXPECT_EQ(titolo, s("Scelta della modalità di stampa"));
    EXPECT_TRUE(quartaSpenta);
    lista.Unload();
}

} // namespace

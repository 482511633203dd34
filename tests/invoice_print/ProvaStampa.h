#pragma once

// The received-invoice print on a demo company of the test's own: invoices seeded by SQL, the
// PDF folder in the test's folder, the run's messages answered and recorded.

#include "register/ProvaScheda.h"
#include "support/TestKit.h"

#include "common/StampaAttiva.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "invoice_print/StFatPas.h"
#include "invoice_print/frmFEStFtPass.h"
#include "platform/print/OpzioniStampa.h"
#include "printing/UtilStampe.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace provastampa {

using namespace provascheda;

using testkit::s;

// Records the message window's text and presses its first button.
inline std::function<void(forms::Form&)> rispondi(QStringList* testi)
{
    return [testi](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            ADD_FAILURE() << "attesa la finestra dei messaggi, aperta " << f.Name().toStdString();
            f.Unload();
            return;
        }
        testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(0));
    };
}

// The text of a PDF as pdftotext reads it (layout kept).
inline QString testoPdf(const QString& file)
{
    QProcess p;
    p.start(s("pdftotext"), {s("-layout"), file, s("-")});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext non disponibile o fallito su " << file.toStdString()
                      << " (poppler-utils, scripts/setup)";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ProvaStampa : public ProvaScheda {
protected:
    void SetUp() override
    {
        ProvaScheda::SetUp();
        menu.ImpostaCodiceUtente(s("PROVA"));
        menu.ImpostaParametro(s("UsaPdfCreator"), s("S"));
        cartellaPdf = cartella.file(s("pdf"));
        QDir().mkpath(cartellaPdf);
        iniPrima_ = gsFileIni;
        gsFileIni = cartella.file(s("plimor.ini"));
        scriviIni(s("[Base]\r\nDirFatPas=") + cartellaPdf + s("\r\n"));
        opzioni.osNomeStampante = s("PDFCreator");
        opzioni.ImpostaOpzione(s("PdfAutomAbil"), 12, true);
        st.ogOpzSta = &opzioni;
        st.obPdfAutom = true;
        st.osPdfNomeData = s("S");
        st.oiNumCopie = 1;
        st.CartellaTemp = cartella.percorso() + s("/");
    }

    void TearDown() override
    {
        gsFileIni = iniPrima_;
        ProvaScheda::TearDown();
        // A print makes its PDF printer the program's printer: the next test starts afresh.
        UtilStampe::StampanteCambiata = 0;
    }

    void scriviIni(const QString& testo)
    {
        QFile f(gsFileIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo.toLatin1());
    }

    // An invoice with one line.
    void fatturaConRiga(int anno, int numero, const QString& altre = {})
    {
        fattura(anno, numero, altre);
        riga(anno, numero, 1, s("Articolo della fattura %1").arg(numero));
    }

    QString stampato(int anno, int numero)
    {
        const vb::Variant v = valore(s("Select Stampato as v from FatXmlTest where XmlAnno = %1 and XmlNumRif = %2").arg(anno).arg(numero));
        return v.IsNull() ? s("<null>") : v.toString();
    }

    QStringList filePdf() const { return QDir(cartellaPdf).entryList({s("*.pdf")}, QDir::Files, QDir::Name); }

    // Runs the print answering `messaggi` message windows; their texts go to `testi`.
    void avvia(int messaggi, std::function<void(testkit::RisposteModali&)> altre = {})
    {
        testkit::RisposteModali risposte;
        if (altre)
            altre(risposte);
        for (int i = 0; i < messaggi; ++i)
            risposte.form(provastampa::rispondi(&testi));
        st.AvviaStampa();
        EXPECT_EQ(StampaAttiva, 0);
        EXPECT_FALSE(st.obStaAtt);
    }

    QString cartellaPdf;
    stampa::OpzioniStampa opzioni;
    StFatPas st;
    QStringList testi;

private:
    QString iniPrima_;
};

// The print as the user starts it: the print form opened through the dispatcher, its button.
class FormStampa : public ProvaStampa {
protected:
    void SetUp() override
    {
        ProvaStampa::SetUp();
        DispatcherForm::ImpostaForm({{s("frmFEPassTest"), [] { return new frmFEPassTest; }},
                                     {s("frmFEStFtPass"), [] { return new frmFEStFtPass; }}});
    }

    frmFEStFtPass* trova()
    {
        for (forms::Form* f : forms::Forms())
            if (auto* c = dynamic_cast<frmFEStFtPass*>(f))
                return c;
        return nullptr;
    }

    // Opens the print form as the menu (or a launching program) does.
    frmFEStFtPass* apriStampa(const QString& chiaveLancia = {}, const QString& parametro = {})
    {
        DispatcherForm::ApriForm(s("frmFEStFtPass"), -1, s("W002"), chiaveLancia, QString(), parametro);
        frmFEStFtPass* f = trova();
        if (f)
            testkit::mostra(*f);
        return f;
    }

    // Two invoices to print, and the form open on them.
    frmFEStFtPass* apriConDueFatture()
    {
        fatturaConRiga(2024, 1);
        fatturaConRiga(2024, 2);
        return apriStampa();
    }

    // Types the reference numbers "dal" and "al" as the user does, each box left with Tab.
    void numeri(frmFEStFtPass& f, const QString& da, const QString& a)
    {
        for (const auto& [indice, testo] : {std::pair{50, da}, std::pair{60, a}}) {
            testkit::fuoco(f.txt(indice));
            testkit::premi(f.txt(indice), 'A', forms::vbCtrlMask);
            testkit::digita(f.txt(indice), testo);
            testkit::premi(f.txt(indice), forms::vbKeyTab);
        }
    }

    // Alt + the letter on the form, as the user presses a button's access key: the button clicks itself once
    // it has shown itself pressed (Qt's animated click); back once its click has run.
    void accesso(frmFEStFtPass& f, char lettera)
    {
        testkit::mostra(f);  // back to the form from the preview
        testkit::premi(f, lettera, forms::vbAltMask);
        auto giu = [&f] {
            for (forms::CommandButton* b : {f.ComStampa, f.cmdStaVid})
                if (auto* p = qobject_cast<QAbstractButton*>(b->widget()); p && p->isDown())
                    return true;
            return false;
        };
        EXPECT_TRUE(testkit::attendiFinche([&] { return !giu(); }));
    }

    // Ticks "Nome file automatico per Pdf" as the user does.
    void pdfAutomatico(frmFEStFtPass& f)
    {
        testkit::clic(*f.ChePdfAutom);
        ASSERT_EQ(f.ChePdfAutom->Value(), forms::vbChecked);
        ASSERT_EQ(f.Opzioni().osNomeStampante, s("PDFCreator"));
    }

    bool carica(const char* nome)
    {
        const QString file = cartella.file(s(nome));
        if (!QFile::copy(testkit::cartellaSorgenti() + s("/../shared/samples/fatturapa/") + s(nome), file))
            return false;
        ContestoCaricamento contesto;
        QString messaggio, partitaIva;
        std::int32_t numRif = -1;
        return CaricaXml::CaricaFileXml(contesto, file, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false, {}, {},
                                        false, partitaIva, numRif);
    }
};

} // namespace provastampa

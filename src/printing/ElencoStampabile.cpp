/*
 * Connects the list engine to the print framework. CollegaStampaElenco installs two functions in
 * the engine: one creates its print job, the other prints its rows. A print asked of ElencoMotore
 * goes to the engine, and the installed stampaRighe then adapts the rows to the framework, shows
 * the progress window where it can and releases the job at the end.
 */
#include "printing/ElencoStampabile.h"

#include "platform/engines/MotoreElenco.h"
#include "platform/engines/RichiamiElenco.h"
#include "platform/engines/StampaElenco.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/print/StampaElenco.h"
#include "platform/vb/ErroreVb.h"
#include "printing/FrmVStampa.h"
#include "printing/GuardiaStampaAttiva.h"
#include "printing/UtilStampe.h"
#include "printing/frmStampaInCorso.h"

namespace {

const QString kTitolo = QStringLiteral("Stampa dati della lista");

[[noreturn]] void nonDisponibile()
{
    vb::SollevaErrore(5, QStringLiteral("AvviaStampa"), QStringLiteral("Stampa della lista non disponibile"));
}

// The list engine's own job; its caller is the list form, whose print flag the job's end clears.
class LavoroElenco : public stampa::MotoreStampa, public stampa::ChiamanteStampa {
public:
    explicit LavoroElenco(motori::MotoreElenco& motore) : motore_(&motore)
    {
        // The engine becomes the parent, so a job that was never printed is deleted together with
        // it.
        setParent(&motore);
        // The job is its own caller: the print flag the framework sets on the caller passes
        // through the two oiStaAtt methods to the list form.
        Chiamante = this;
    }
    std::int16_t oiStaAtt() const override
    {
        // The engine or its callbacks may be gone while the job still lives, in a preview for
        // instance; the flag then reads 0 and writes are dropped.
        motori::RichiamiElenco* r = motore_ ? motore_->Richiami() : nullptr;
        return r ? r->oiStaAtt() : 0;
    }
    void oiStaAtt(std::int16_t valore) override
    {
        if (motori::RichiamiElenco* r = motore_ ? motore_->Richiami() : nullptr)
            r->oiStaAtt(valore);
    }

private:
    QPointer<motori::MotoreElenco> motore_;
};

// Presents the engine's rows as the source the framework expects, without copying them. Both the
// source and this adapter must last for the whole print call.
class SorgenteGriglia : public stampa::SorgenteElenco {
public:
    explicit SorgenteGriglia(motori::FonteStampaElenco& f) : f_(f) {}
    int NumeroColonne() const override { return f_.NumeroColonne(); }
    QString TitoloColonna(int c) const override { return f_.Titolo(c); }
    int LarghezzaColonna(int c) const override { return f_.Larghezza(c); }
    int AllineamentoColonna(int c) const override { return f_.Allineamento(c); }
    bool ColonnaVisibile(int c) const override { return f_.Visibile(c); }
    int NumeroRighe() const override { return int(f_.NumeroRighe()); }
    QString TestoCella(int r, int c) const override { return f_.Testo(r, c); }

private:
    motori::FonteStampaElenco& f_;
};

// Gives null both when the engine has no job and when its object is of another type; the callers
// turn that into error 5.
stampa::MotoreStampa* lavoro(motori::MotoreElenco& motore) { return qobject_cast<stampa::MotoreStampa*>(motore.ogSta()); }

void stampaRighe(motori::MotoreElenco& motore, motori::FonteStampaElenco& fonte, QFont& font, std::int16_t orientamento,
                 const QString& colonne)
{
    // A guarded pointer, because the job can be deleted while the print runs; it is tested again
    // after the print and in Rilascio.
    QPointer<stampa::MotoreStampa> job = lavoro(motore);
    if (!job)
        nonDisponibile();
    GuardiaStampaAttiva guardia;
    guardia.Attiva();
    // The job goes once its print has run; the preview keeps the job it shows until it closes.
    struct Rilascio {
        QPointer<stampa::MotoreStampa>& job;
        ~Rilascio()
        {
            if (!job)
                return;
            FrmVStampa* anteprima = FrmVStampa::Esistente();
            if (anteprima && anteprima->ogStampa() == job.data())
                QObject::connect(anteprima, &QObject::destroyed, job.data(), &QObject::deleteLater);
            else
                job->deleteLater();
        }
    } rilascio{job};

    // An automatic PDF is named from the parameters' template and mailed as every print's is.
    if (job->ogOpzSta && job->ogOpzSta->oiStaVid == 0 && job->ogOpzSta->LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool())
        UtilStampe::PreparaPdfAutomatico(*job);

    // Over a modal dialog no other window may show: the print then runs without it.
    if (stampa::FinestraAvanzamento* a = job->ofrmStampaInCorso.get())
        if (auto* finestra = dynamic_cast<frmStampaInCorso*>(a); finestra && !forms::Modali::istanza().formModaleAperta()) {
            finestra->Load();
            finestra->setCaption(kTitolo);
            finestra->lblStamp->setCaption(kTitolo);
            finestra->ogStampa(job);
            finestra->Show();
        }
    // Lives on the stack until the print call below has returned.
    SorgenteGriglia sorgente(fonte);
    // Without a successful print the progress window would stay open, so it is unloaded here,
    // provided that the job still exists.
    if (!stampa::StampaElenco(*job, sorgente, font, orientamento, colonne) && job && job->ofrmStampaInCorso)
        job->ofrmStampaInCorso->Scarica();
}

} // namespace

stampa::MotoreStampa& ElencoMotore::ogSta()
{
    stampa::MotoreStampa* job = motore_ ? lavoro(*motore_) : nullptr;
    if (!job)
        nonDisponibile();
    return *job;
}

void ElencoMotore::AvviaStampa(QFont& font, std::int16_t orientamento, const QString& colonne)
{
    if (!motore_)
        nonDisponibile();
    motore_->AvviaStampa(font, orientamento, colonne);
}

void CollegaStampaElenco()
{
    // The engine calls this when it needs a job. The common setup comes first, so that the four
    // margins of 10 set afterwards are the ones that remain.
    motori::MotoreElenco::ImpostaFabbricaLavoro([](motori::MotoreElenco& motore) -> QObject* {
        auto* job = new LavoroElenco(motore);
        UtilStampe::InizializzaStampa(*job);
        job->MrSin = job->MrDes = job->MrAlt = job->MrBas = 10;
        return job;
    });
    motori::MotoreElenco::ImpostaStampa(stampaRighe);
}

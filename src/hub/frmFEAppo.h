#pragma once

#include "platform/forms/controls/Label.h"
#include "platform/forms/runtime/Form.h"
#include "platform/vb/Variant.h"
#include "platform/xml/XmlDocument.h"
#include "shell/ContrattoLancio.h"

#include <QList>
#include <functional>
#include <cstdint>
#include <memory>

namespace vb {
class ErroreVb;
}

namespace db {
class AccessoDati;
}

// "Trasferimento dati per fattura elettronica": Hub work on behalf of others. In background
// mode it runs the launcher's command ("FEAttesa", "FEInvio", "FEInfo", "FEChiudi"), stores the
// answer under the menu parameter "FEAppo" and closes; in local mode ("Invia" of the issued
// list) it holds the Hub session while the caller sends the queue through it.
class frmFEAppo : public forms::Form, public ContrattoLancio {
    Q_OBJECT

public:
    frmFEAppo();

    forms::Label* LabOper;
    forms::Label* labDescriz;

    QString osComLocale;  // "" = background mode

    void PassaA() override;
    void AttivatoDaAltri() override;
    bool AttivaComLocale(QString& psRitErr);
    QString InviaPlimor(db::AccessoDati& pgRecFat, const QString& psRecFat, bool pbFileP7m, long& plOk);
    void FineComLocale();
    // True once the user chose to close while work was running: the send stops before the next invoice.
    bool Interrotto() const { return mbInterrotto; }
    // The caller's own stop (the list's "&Interrompi"), checked with the form's before each invoice.
    std::function<bool()> InterruzioneEsterna;

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

private:
    struct Lancio {
        QString parametro, chiave, chiaveSec;
    };
    void accoda();
    void eseguiCoda();
    // Runs one launch; false when the form must stay open (no job matched).
    bool esegui(const Lancio& lancio);
    vb::Variant::Array lavoroAttesa(const Lancio& l, const QString& comando, const QString& resto);
    vb::Variant::Array lavoroInvio(const Lancio& l, const QString& resto);
    vb::Variant::Array lavoroInfo(const Lancio& l, const QString& resto);
    // 0 when the session is available, else the login's status.
    std::int32_t apriSessione();
    void rispondi(const vb::Variant::Array& risposta);
    // The answer -1 "Errore(n): text" to a launch whose job could not run to its end.
    void rispondiErrore(const Lancio& lancio, const vb::ErroreVb& errore);

    bool mbSessioneHub = false;
    std::int16_t miOperInCorso = 0;
    bool mbInterrotto = false;
    bool mbInCorso = false;
    bool mbChiudi = false;
    const void* proprietarioChiamate_ = nullptr;  // whose Hub calls a close of the form stops
    QList<Lancio> coda_;
    std::unique_ptr<xml::XmlDocument> mgDocXml;
};

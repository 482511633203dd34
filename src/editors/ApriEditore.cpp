/*
 * Keeps one process-wide table of editor factories and opens editors through it. RegistraEditore
 * fills the table; ApriEditore takes a factory from it, fills the new editor through
 * impostaMembri, then loads and shows it. A kind has to be registered before it is opened.
 */
#include "editors/ApriEditore.h"

#include "common/Intercetta.h"
#include "common/frmMsgCom.h"
#include "editors/EditoreFattura.h"

#include <QMap>
#include <QPointer>
#include <exception>

namespace {

QMap<TipoEditore, std::function<EditoreFattura*()>>& fabbriche()
{
    // Built on the first call, so registering works even during static initialisation of another
    // source file.
    static QMap<TipoEditore, std::function<EditoreFattura*()>> tabella;
    return tabella;
}

void impostaMembri(EditoreFattura& editore, forms::Form& chiamante, const DatiEditore& v)
{
    editore.ofrmChiamante = &chiamante;
    editore.osParam = v.osParam;
    editore.osXmlNumRif = v.osXmlNumRif;
    editore.osXmlAnno = v.osXmlAnno;
    editore.osFornCodice = v.osFornCodice;
    editore.osFornDescr = v.osFornDescr;
    editore.osFattNum = v.osFattNum;
    editore.osFattData = v.osFattData;
    editore.osFileXml = v.osFileXml;
    editore.obAltreRit = v.obAltreRit;
    editore.ofAvvisoDopoSalvataggio = v.avvisoDopoSalvataggio;
    editore.osKeySec = v.osKeySec;
}

} // namespace

void RegistraEditore(TipoEditore tipo, std::function<EditoreFattura*()> crea)
{
    // Registering a kind again replaces its earlier factory.
    if (crea)
        fabbriche().insert(tipo, std::move(crea));
    else
        fabbriche().remove(tipo);
}

bool ApriEditore(TipoEditore tipo, forms::Form& chiamante, const DatiEditore& valori, std::int16_t livello)
{
    // An unregistered kind yields an empty function, which must not be called.
    const auto crea = fabbriche().value(tipo);
    EditoreFattura* nuovo = crea ? crea() : nullptr;
    if (!nuovo) {
        frmMsgCom::msgCom(QStringLiteral("Impossibile aprire il programma richiesto"), QStringLiteral("&Ok"));
        return false;
    }
    // Turns null if the editor is destroyed, so it is tested again after each step that may unload
    // it.
    QPointer<EditoreFattura> editore = nuovo;
    try {
        impostaMembri(*editore, chiamante, valori);
        editore->Load();
        if (!editore)
            return false;  // it unloaded itself during the load
        editore->ImpostaAbilRW(livello);
        // Disabled only after the load, so the early return above leaves the caller enabled.
        chiamante.setEnabled(false);
        editore->Show();
        return true;
    } catch (const std::exception& e) {
        // Also runs when the error came before the disabling, where it changes nothing for an
        // enabled caller.
        chiamante.setEnabled(true);
        if (editore) {
            // Dropping the caller first keeps the half-loaded editor from calling back.
            editore->ofrmChiamante = nullptr;
            Intercetta([&] { editore->Unload(); });
        }
        MostraEccezione(e);
        return false;
    }
}

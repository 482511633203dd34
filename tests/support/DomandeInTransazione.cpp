#include "support/DomandeInTransazione.h"

#include "common/frmMsgCom.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"
#include "support/TestKit.h"

#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testkit {

namespace {

const QString InizioElenco = QStringLiteral("<!-- domande-in-transazione -->");
const QString FineElenco = QStringLiteral("<!-- /domande-in-transazione -->");

// What the user reads first of a window that waits for an answer.
QString testoDellaFinestra(QWidget* finestra)
{
    if (auto* box = qobject_cast<QMessageBox*>(finestra))
        return box->text();
    forms::Form* form = forms::Modali::istanza().formModale();
    if (!form || form->finestra() != finestra)
        return finestra->windowTitle();  // MsgBox's siblings: InputBox, the file choosers
    if (auto* m = dynamic_cast<frmMsgCom*>(form))
        return m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption();
    return form->Caption();
}

} // namespace

QStringList DomandeAmmesseInTransazione(const QString& testoReadme, QString* errore)
{
    auto rifiuta = [errore](const QString& perche) {
        if (errore)
            *errore = perche;
        return QStringList();
    };
    const qsizetype inizio = testoReadme.indexOf(InizioElenco);
    const qsizetype fine = testoReadme.indexOf(FineElenco);
    if (inizio < 0 || fine < inizio)
        return rifiuta(QStringLiteral("elenco delle domande ammesse in una transazione non trovato"));
    // One exception a line: "- `pattern`: why"; nothing else between the marks.
    static const QRegularExpression voce(QStringLiteral("\\A- `([^`]+)`: \\S"));
    QStringList ammesse;
    const QString elenco = testoReadme.mid(inizio + InizioElenco.size(), fine - inizio - InizioElenco.size());
    for (const QString& riga : elenco.split(QLatin1Char('\n'))) {
        if (riga.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch m = voce.match(riga);
        if (!m.hasMatch())
            return rifiuta(QStringLiteral("riga dell'elenco delle domande ammesse non scritta \"- `modello`: perché\": ")
                           + riga);
        ammesse << m.captured(1);
    }
    if (ammesse.isEmpty())
        return rifiuta(QStringLiteral("elenco delle domande ammesse in una transazione vuoto"));
    return ammesse;
}

QStringList DomandeAmmesseInTransazione(QString* errore)
{
    const QString percorso = cartellaSorgenti() + QStringLiteral("/src/common/README.md");
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errore)
            *errore = QStringLiteral("non letto: ") + percorso;
        return {};
    }
    QString perche;
    const QStringList ammesse = DomandeAmmesseInTransazione(QString::fromUtf8(file.readAll()), &perche);
    if (errore && !perche.isEmpty())
        *errore = perche + QStringLiteral(" in ") + percorso;
    return ammesse;
}

void VigilaDomandeInTransazione()
{
    QString errore;
    QList<QRegularExpression> ammesse;
    for (const QString& p : DomandeAmmesseInTransazione(&errore))
        ammesse << QRegularExpression(QStringLiteral("\\A(?:") + p + u')');
    QObject::connect(
        &forms::Modali::istanza(), &forms::Modali::aperta, &forms::Modali::istanza(),
        [ammesse, errore](QWidget* finestra) {
            if (db::Transazione::Livello() == 0 || !forms::Modali::istanza().domanda(finestra))
                return;
            if (!errore.isEmpty()) {
                ADD_FAILURE() << errore.toStdString();
                return;
            }
            const QString testo = testoDellaFinestra(finestra);
            for (const QRegularExpression& a : ammesse)
                if (a.match(testo).hasMatch())
                    return;
            ADD_FAILURE() << "a window waiting for its user shows while a transaction is open (level "
                          << db::Transazione::Livello() << "): " << testo.toStdString();
        },
        Qt::DirectConnection);
}

} // namespace testkit

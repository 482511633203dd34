#include "support/DomandeInTransazione.h"

#include "common/frmMsgCom.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"
#include "support/TestKit.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <optional>
#include <gtest/gtest.h>

namespace testkit {

namespace {

const QString InizioElenco = QStringLiteral("<!-- domande-in-transazione -->");
const QString FineElenco = QStringLiteral("<!-- /domande-in-transazione -->");

// The text of a message box, or nothing when the window is none.
std::optional<QString> testoDelMessaggio(QWidget* finestra)
{
    if (auto* box = qobject_cast<QMessageBox*>(finestra))
        return box->text();
    if (qobject_cast<QFileDialog*>(finestra))
        return finestra->windowTitle();
    if (finestra && finestra->objectName() == QLatin1String("InputBox"))
        return finestra->windowTitle();
    forms::Form* form = forms::Modali::istanza().formModale();
    if (auto* m = dynamic_cast<frmMsgCom*>(form); m && m->finestra() == finestra)
        return m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption();
    return std::nullopt;
}

} // namespace

QStringList DomandeAmmesseInTransazione(QString* errore)
{
    const QString percorso = cartellaSorgenti() + QStringLiteral("/src/common/README.md");
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errore)
            *errore = QStringLiteral("non letto: ") + percorso;
        return {};
    }
    const QString testo = QString::fromUtf8(file.readAll());
    const qsizetype inizio = testo.indexOf(InizioElenco);
    const qsizetype fine = testo.indexOf(FineElenco);
    if (inizio < 0 || fine < inizio) {
        if (errore)
            *errore = QStringLiteral("elenco delle domande ammesse in una transazione non trovato in ") + percorso;
        return {};
    }
    // One exception a line: "- `pattern`: why".
    QStringList ammesse;
    static const QRegularExpression riga(QStringLiteral("^- `([^`]+)`"), QRegularExpression::MultilineOption);
    auto it = riga.globalMatch(testo.mid(inizio, fine - inizio));
    while (it.hasNext())
        ammesse << it.next().captured(1);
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
            if (db::Transazione::Livello() == 0)
                return;
            const std::optional<QString> testo = testoDelMessaggio(finestra);
            if (!testo)
                return;
            if (!errore.isEmpty()) {
                ADD_FAILURE() << errore.toStdString();
                return;
            }
            for (const QRegularExpression& a : ammesse)
                if (a.match(*testo).hasMatch())
                    return;
            ADD_FAILURE() << "a message shows while a transaction is open (level " << db::Transazione::Livello()
                          << "): " << testo->toStdString();
        },
        Qt::DirectConnection);
}

} // namespace testkit

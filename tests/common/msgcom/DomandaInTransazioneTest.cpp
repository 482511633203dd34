// The test kit's watch: a message box that shows while a level of the transaction is open fails
// the test, except the boxes the program's rules name.
#include "common/frmMsgCom.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "support/DomandeInTransazione.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <gtest/gtest-spi.h>

namespace {

using testkit::s;

void chiedi()
{
    testkit::RisposteModali risposte;
    risposte.form(testkit::rispondi(nullptr, 0));
    frmMsgCom::msgCom(s("Confermi?"), s("&Ok"), s("Annulla"));
}

void mostraMsgBox()
{
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    forms::MsgBox(s("Fatto"), forms::vbOKOnly);
}

TEST(DomandaInTransazione, UnMessaggioConUnLivelloApertoFallisce)
{
    chiedi();  // no level: nothing to say
    mostraMsgBox();
    db::Transazione::Avvia();
    EXPECT_NONFATAL_FAILURE(chiedi(), "a message shows while a transaction is open (level 1): Confermi?");
    EXPECT_NONFATAL_FAILURE(mostraMsgBox(), "a message shows while a transaction is open (level 1): Fatto");
    db::Transazione::Ripristina();
    chiedi();
}

TEST(DomandaInTransazione, LeEccezioniSonoQuelleCheIlProgrammaNomina)
{
    QString errore;
    const QStringList ammesse = testkit::DomandeAmmesseInTransazione(&errore);
    EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
    for (const QString& a : ammesse)
        EXPECT_TRUE(QRegularExpression(a).isValid()) << a.toStdString();
}

} // namespace

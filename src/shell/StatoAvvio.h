#pragma once

#include <QString>

// What the start-up learns of the run (switches, databases, keys) and the state of the
// close, beside the shared settings (ImpostazioniAvvio). Programma() is the run's instance; a
// test builds its own. The connection and the company database id are ConnessioneDitta's;
// the INI paths and the menu client are Parametri's.
struct StatoAvvio {
    static StatoAvvio& Programma();

    QString gsSwitchM;       // switch M: how the menu client finds the menu
    QString gsChiavePrg;     // first word of switch P
    QString gsChiaveSecPrg;  // the rest of switch P; window key of the first form
    QString gsFileHelp;      // switch H of the launch parameter

    QString gsNomeDbAzie;     // "NomeDBAzie"
    QString gsConnectDbAzie;  // "ConnectDBAzie"
    QString gsSepDecimali;
    QString gsSepMigliaia;
    QString gsPwdDbMenu;  // "AccMenuPwd"; never shown
    QString gsNomeDbMenu;
    QString gsIdDbMenu;

    // Why the last close was refused ("Maschera Modal" while a modal window was open).
    QString gsMotivoNoChiusura;
    // Keys last given by the help object.
    QString gsLanciaKeyPrim;
    QString gsLanciaKeySec;
};

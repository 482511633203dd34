#pragma once

#include "platform/db/Database.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace db {
class ConnessioneDb;
}
namespace forms {
class Form;
}
namespace menu {
class MenuClient;
}

// What the help/lookup object receives once at start-up (by reference: it may hand back
// another main form, which the start-up then keeps).
struct ContestoAiuto {
    forms::Form* formPrincipale = nullptr;
    menu::MenuClient* menuClient = nullptr;
    db::ConnessioneDb* connessione = nullptr;
    QString idDb;
    db::Database databaseDao;
    long coloreSfondo = 0;
    long coloreErrore = 0;
    QString tipoImmagini;
    QString formatoData;
};

// The suite's help and lookup services as the shell uses them: the auxiliary object that the
// help object and the form engines share, the help object itself and its own form. The
// program-wide instance is the one Imposta() installed; until a help library is installed it
// is Assenti(), which does nothing and whose help form is never visible.
//
// Members that the shell calls with its errors ignored may raise vb::ErroreVb; FormServita
// raises 91 when the help form serves no form.
class ServiziAiuto {
public:
    virtual ~ServiziAiuto() = default;

    static ServiziAiuto& Programma();
    static void Imposta(std::unique_ptr<ServiziAiuto> servizi);

    // The auxiliary object (OggettoAusiliario).
    virtual void ImpostaIndicatore(bool indicatore) = 0;
    virtual void ImpostaMenuClient(menu::MenuClient* client) = 0;

    // The help object (AiutoDecod).
    virtual void Inizializza(ContestoAiuto& contesto) = 0;
    virtual void ImpostaProprieta(const QString& nome, int tipo, const vb::Variant& valore) = 0;

    // Its form (FormAiuto): scale factor, cursor option, visibility and focus, the refresh
    // ("Aggiorna"), hiding it (HideFrm) and the name of the form it serves (ofrmAttiva).
    virtual void ImpostaRisVid(double fattore) = 0;
    virtual void ImpostaSpostaCursore(std::int16_t spostamento) = 0;
    virtual bool FormAiutoVisibile() = 0;
    virtual void FuocoFormAiuto() = 0;
    virtual void AggiornaFormAiuto() = 0;
    virtual void NascondiFormAiuto() = 0;
    virtual QString FormServita() = 0;

    // The stand-in used while no help library is installed.
    static std::unique_ptr<ServiziAiuto> Assenti();
};

// A help form of the program (caption "Aiuto") that the close asks to close itself.
class FormAiutoChiudibile {
public:
    virtual ~FormAiutoChiudibile() = default;
    virtual void ChiudiAiuto() = 0;
};

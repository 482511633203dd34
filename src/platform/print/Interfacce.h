#pragma once

#include <cstdint>

namespace forms {
class CommandButton;
class Image;
class Label;
class PictureBox;
}

namespace stampa {

class MotoreStampa;

// The printing class that a job calls back: the job clears the print-running flag through it.
class ChiamanteStampa {
public:
    virtual ~ChiamanteStampa() = default;
    virtual std::int16_t oiStaAtt() const = 0;
    virtual void oiStaAtt(std::int16_t valore) = 0;
};

// The print-in-progress window.
class FinestraAvanzamento {
public:
    virtual ~FinestraAvanzamento() = default;
    // Asks the user for the e-mail login data again; true when given.
    virtual bool ChiediEmailLogPwd() = 0;
    virtual void ogStampa(MotoreStampa* job) = 0;
    // Hides and unloads the window.
    virtual void Scarica() = 0;
    // Takes the window out of the way of the preview, which shows the progress itself.
    virtual void Nascondi() = 0;
};

// The preview window that the job draws its pages into and waits in.
class FinestraAnteprima {
public:
    virtual ~FinestraAnteprima() = default;
    virtual MotoreStampa* ogStampa() const = 0;
    virtual void ogStampa(MotoreStampa* job) = 0;
    virtual forms::PictureBox& PicSec() = 0;
    virtual forms::CommandButton& ComEsci() = 0;
    virtual forms::Image& imaMuovi(int i) = 0;
    virtual forms::Label& LabMsg() = 0;
    virtual forms::Label& labPage() = 0;
    virtual void SistImgFrecce() = 0;
    // Lays the page out in the viewport (scroll bars and their ranges) for the page just drawn.
    virtual void DisponiPagina() = 0;
    virtual void Continua() = 0;
    virtual void Mostra() = 0;
};

} // namespace stampa

#pragma once

#include "platform/print/Stampanti.h"
#include "platform/vb/Variant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

namespace stampa {

// The options of one print form's print: destination, printer, file and fixed-length output,
// preview zoom, and named options.
class OpzioniStampa : public QObject {
    Q_OBJECT

public:
    OpzioniStampa();

    std::int16_t oiStaVid = 0;  // 0 printer, 1 video, 2 file, 3 fixed length
    QString osNomeStampante;    // "" = the default printer
    QString NomePorta;
    QString CodSta;
    std::int16_t ForzaVert = 0;  // -1 forces portrait
    std::int16_t FileForm = 1;   // 0 delimited text, 1 text, 2 workbook
    QString FileName;
    QString PathDefault;
    QString SepCampi = QStringLiteral(";");
    QString DelimStr = QStringLiteral("\"");
    bool NumNoForm = false;
    bool RadSepCampo = false;
    float Fatt = 1;
    std::int16_t MemVid = 1;
    QString FisFileName;
    bool FisStampante = false;
    std::int16_t FisColonne = 80;
    std::int16_t FisRighe = 66;
    std::int16_t FisMrAlt = 0;
    std::int16_t FisMrBas = 0;
    QString FisCodIniComp;
    QString FisCodFinComp;
    bool FisUtilComp = false;
    bool VideoScelto = false;
    bool IndicatoreStampaSu = false;
    std::array<bool, 4> DestinazioneDisabilitata{};
    std::int16_t ProprietaA = 0;
    QString ProprietaB, ProprietaC, ProprietaD;

    // Named options, names compared without case. Type 2 stores a 16-bit Integer (6 when out
    // of range, 13 when no number), 8 a text, 12 the value as given. A name never set reads
    // Empty.
    void ImpostaOpzione(const QString& nome, int tipo, const vb::Variant& valore);
    vb::Variant LeggiOpzione(const QString& nome, int tipo = 12) const;
    bool EsisteOpzione(const QString& nome) const;

    // The current-printer line, which names the destination a print of these options takes: the
    // video, the file, the fixed-length output, or the printer named here, else `p` (the current
    // printer); for a PDF printer, the folder `cartellaPdf` of its files when given.
    QString DescrizioneStampante(const Stampante& p, const QString& cartellaPdf = {}) const;
    static QString DescrizioneFormato(int formato);
    // Formats 0 and 2 write ";" between fields and '"' around texts.
    void SeparatoriFormato();

private:
    QHash<QString, vb::Variant> opzioni_;
};

} // namespace stampa

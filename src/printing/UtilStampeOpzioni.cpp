// Print options of a form from the INI files.

#include "printing/UtilStampe.h"

#include "common/Windll.h"
#include "common/frmMsgCom.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/print/Stampanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"

namespace UtilStampe {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

const QString kCrLf = QStringLiteral("\r\n");

// True is "-1", VB's number for it, so the text can serve as an INI default and come back through
// ValoreIntero unchanged in meaning.
QString booleano(bool v) { return v ? QStringLiteral("-1") : QStringLiteral("0"); }

// A numeric text is its integer not 0; any other text is true when it is "S".
bool numeroOS(const QString& t)
{
    if (vb::IsNumeric(t))
        return ug().ValoreIntero(t, false, true) != 0;
    return t.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// Reads one key at a time, from the print's own section first and then from "Opzioni Stampa". The
// helpers below write to the field only when leggi gives a value, so a key ruled out by esclusi
// leaves the field as the caller set it.
struct Lettore {
    QString sezione;
    // Keys that must not be taken from the shared section. The search is for a comma followed by
    // the key, so the first entry needs its comma too: ",StaVid,Fatt".
    QString esclusi;
    // The text of the key, and whether it came from the print's own section; nullopt when the
    // key is excluded from "Opzioni Stampa" and the print's section lacks it.
    std::optional<std::pair<QString, bool>> leggi(const QString& chiave, const QString& predefinito) const
    {
        QString v;
        if (Parametri::LeggiIni(sezione, chiave, QString(), v).toInt() >= 1)
            return std::make_pair(v, true);
        // Checked after the print's own section, so the exclusion blocks the shared value but not
        // one written for this print.
        if (esclusi.contains(QLatin1Char(',') + chiave, Qt::CaseInsensitive))
            return std::nullopt;
        Parametri::LeggiIni(QStringLiteral("Opzioni Stampa"), chiave, predefinito, v);
        return std::make_pair(v, false);
    }
    void intero(const QString& chiave, std::int16_t& campo) const
    {
        // The present value of the field is the default, so a key found in neither section gives
        // back the same number.
        if (auto v = leggi(chiave, QString::number(campo)))
            campo = ug().ValoreIntero(v->first, false, true);
    }
    void testo(const QString& chiave, QString& campo, const QString& predefinito) const
    {
        if (auto v = leggi(chiave, predefinito))
            campo = v->first.trimmed();
    }
    void vero(const QString& chiave, bool& campo) const
    {
        if (auto v = leggi(chiave, booleano(campo)))
            campo = ug().ValoreIntero(v->first, false, true) != 0;
    }
};

} // namespace

// Puts the menu entry's caption and description into two options, from which NomePdfAutomatico and
// PreparaInvioEmail later fill §Titolo§ and §DescPrg§.
void LeggiTitoloMenu(stampa::OpzioniStampa& opzioni, const QString& osKeySec)
{
    const QString query = QStringLiteral("SELECT * From MenuDett") + QStringLiteral(" WHERE Chiave=") +
                          ug().FormattaSql(StatoAvvio::Programma().gsChiavePrg, 8) + QStringLiteral(" AND ChiaveSec=") +
                          ug().FormattaSql(osKeySec, 8);
    vb::Variant risposta;
    // The request is one text in three parts joined by "§~": command, query, column names. Without
    // a menu client the answer stays an empty Variant and takes the non-array path below.
    if (ggMenuClient)
        risposta = ggMenuClient->LeggiValoreParametro(QStringLiteral("GetParamDbMenu") + QStringLiteral("§~") + query +
                                                      QStringLiteral("§~") + QStringLiteral("Caption,DescPrg"));
    if (!risposta.IsArray()) {
        opzioni.ImpostaOpzione(QStringLiteral("StampaCaption"), 12, QString());
        opzioni.ImpostaOpzione(QStringLiteral("StampaDescPrg"), 12, QString());
        return;
    }
    const vb::Variant::Array& a = risposta.toArray();
    // A menu entry without a description answers Null.
    auto testo = [&a](int i) { return a.value(i).IsNull() || a.value(i).IsEmpty() ? QString() : a.value(i).toString(); };
    // The answers are read from index 1, in the order of the requested columns: Caption at 1,
    // DescPrg at 2.
    const QString caption = testo(1);
    const QString desc = testo(2);
    opzioni.ImpostaOpzione(QStringLiteral("StampaCaption"), 12, caption);
    // An entry with the caption "Ordini" and no description gives "Ordini" in both options.
    opzioni.ImpostaOpzione(QStringLiteral("StampaDescPrg"), 12, ug().EVuoto(desc, 8) ? caption : desc);
}

// Loads the options of one print. The order matters: session data first, then the default printer,
// then the INI keys, then the PDF printer, which overrides the name just read, and last the scale
// factor.
void IniOpzSta(stampa::OpzioniStampa& o, const QString& osKeySec, const QString& codice, const QString& suffisso,
               const QString& esclusi, const QString& pdfPredefinito)
{
    // With no codice the section name is put together: program key "VEN", osKeySec "01" and
    // suffisso "B" give "VEN01B".
    const QString sezione = ug().EVuoto(codice, 8) ? StatoAvvio::Programma().gsChiavePrg + osKeySec + suffisso : codice;
    // Becomes true only when the session data are complete. After an error the INI keys are not
    // read, and o keeps the values it came with, apart from the scaling at the end.
    bool letto = false;
    try {
        // gsTermSessAggNome and glNumSessione must be set before printer names are handled:
        // NomeStampanteSessione and StampanteAltraSessione work from them.
        gsTermSessAggNome = Parametri::LeggiParPers(QStringLiteral("Stampanti"), QStringLiteral("TermSessAggNome"), QString()).toString();
        QString indirizzo;
        glNumSessione = Windll::SessioneTerminale(indirizzo);
        gfCorrMrSin = gfCorrMrDes = gfCorrMrAlt = gfCorrMrBas = 0;
        letto = true;
    } catch (const vb::ErroreVb&) {
        forms::MsgBox(QStringLiteral("(IniOpzSta) Problemi nei parametri ") + kCrLf + QStringLiteral("nel file di inizializzazione. ") +
                          kCrLf + QStringLiteral("Uso i valori di default"),
                      forms::vbCritical, QStringLiteral("Errore file ini"));
    }
    if (letto) {
        QString nome, mancante, porta;
        // RipristinaStampantePredefinita fills mancante before it raises, so the name is still
        // there after the catch. It does nothing while StampanteCambiata is not 1, and an empty
        // nome then does not mean a missing printer; hence the extra test below.
        bool errore = false;
        try {
            RipristinaStampantePredefinita(nome, mancante, porta);
        } catch (const vb::ErroreVb&) {
            errore = true;
        }
        auto altraSessione = [](const QString& n) {
            frmMsgCom::msgCom(QStringLiteral("La stampante (") + n + QStringLiteral(") predefinita appartiene ad un'altra sessione") + kCrLf +
                                  QStringLiteral("Scegliere una stampante o cambiare la stampante predefinita"),
                              QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600, std::nullopt, 1);
        };
        if (errore || (nome.isEmpty() && StampanteCambiata == 1)) {
            if (StampanteAltraSessione(mancante, glNumSessione))
                altraSessione(mancante);
            // The print's own section, not the new object's initial one.
            if (StampanteCambiata == 1)
                AvvisoPredefinitaMancante(QStringLiteral("NomeStampante"), mancante, sezione);
        } else if (StampanteAltraSessione(nome, glNumSessione)) {
            altraSessione(nome);
        }

        o.CodSta = sezione;
        LeggiTitoloMenu(o, osKeySec);
        const Lettore l{sezione, esclusi};
        l.intero(QStringLiteral("StaVid"), o.oiStaVid);
        // Cleared first because testo leaves the field alone for an excluded key; the printer of
        // an earlier print would stay.
        o.osNomeStampante.clear();
        l.testo(QStringLiteral("NomeStampante"), o.osNomeStampante, QString());
        o.osNomeStampante = NomeStampanteSessione(o.osNomeStampante);
        o.NomePorta.clear();
        l.testo(QStringLiteral("NomePorta"), o.NomePorta, QString());
        l.intero(QStringLiteral("ForzaVert"), o.ForzaVert);
        l.intero(QStringLiteral("FileForm"), o.FileForm);
        l.testo(QStringLiteral("FileName"), o.FileName, o.FileName);
        l.testo(QStringLiteral("PathDefault"), o.PathDefault, o.PathDefault);
        // The INI holds a character code, not the character: ";" goes in as the default "59" and
        // comes back as QChar(59).
        if (auto v = l.leggi(QStringLiteral("SepCampi"), QString::number(o.SepCampi.isEmpty() ? 0 : o.SepCampi.at(0).unicode())))
            o.SepCampi = QString(QChar(ug().ValoreIntero(v->first, false, true)));
        // Either a code or the delimiter itself. "34" gives a double quote, "-1" gives no
        // delimiter, and a text for which ValoreIntero returns 0 is used as it stands.
        if (auto v = l.leggi(QStringLiteral("DelimStr"), o.DelimStr)) {
            const std::int16_t n = ug().ValoreIntero(v->first, true, true);
            o.DelimStr = n == 0 ? v->first : n == -1 ? QString() : QString(QChar(n));
        }
        l.vero(QStringLiteral("NumNoForm"), o.NumNoForm);
        l.vero(QStringLiteral("RadSepCampo"), o.RadSepCampo);
        if (auto v = l.leggi(QStringLiteral("Fatt"), QString::number(double(o.Fatt)).replace(QLatin1Char('.'), QLatin1Char(','))))
            o.Fatt = ug().ValoreSingolo(v->first, false);
        l.intero(QStringLiteral("MemVid"), o.MemVid);
        l.testo(QStringLiteral("FisFileName"), o.FisFileName, o.FisFileName);
        // The print's own section may say "S" or give a number; a value from the shared section or
        // the default is read as a number only.
        if (auto v = l.leggi(QStringLiteral("FisStampante"), booleano(o.FisStampante)))
            o.FisStampante = v->second ? numeroOS(v->first) : ug().ValoreIntero(v->first, false, true) != 0;
        l.intero(QStringLiteral("FisMrAlt"), o.FisMrAlt);
        l.intero(QStringLiteral("FisMrBas"), o.FisMrBas);
        l.intero(QStringLiteral("FisColonne"), o.FisColonne);
        l.intero(QStringLiteral("FisRighe"), o.FisRighe);
        l.testo(QStringLiteral("FisCodIniComp"), o.FisCodIniComp, o.FisCodIniComp);
        l.testo(QStringLiteral("FisCodFinComp"), o.FisCodFinComp, o.FisCodFinComp);
        l.vero(QStringLiteral("FisUtilComp"), o.FisUtilComp);
        for (const auto& [chiave, opzione] : {std::pair{QStringLiteral("Cassetto"), QStringLiteral("NumCassetto")},
                                              std::pair{QStringLiteral("TipoCarta"), QStringLiteral("NumTipoCarta")}})
            if (auto v = l.leggi(chiave, o.LeggiOpzione(opzione).toString()))
                o.ImpostaOpzione(opzione, 2, ug().ValoreIntero(v->first, false, true));
        auto sn = [&o](const QString& opzione) {
            const vb::Variant v = o.LeggiOpzione(opzione);
            return !v.IsEmpty() && v.toBool() ? QStringLiteral("S") : QStringLiteral("N");
        };
        // pdfPredefinito replaces the present option as the default, yet an INI value still wins
        // over it.
        if (auto v = l.leggi(QStringLiteral("PdfNomeAutom"), pdfPredefinito.isEmpty() ? sn(QStringLiteral("PdfAutomAbil")) : pdfPredefinito))
            o.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, numeroOS(v->first));
        // PDFCreator is tried before PDF995; with neither in use the automatic PDF is switched off
        // again. This must follow the tray and paper keys, because ImpostaPortaStampante sets both
        // to 0 once it finds the PDF printer.
        if (o.LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool()) {
            if (LeggiParPdfEmail(QStringLiteral("UsaPdfCreator")).toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) {
                o.osNomeStampante = QStringLiteral("PDFCreator");
                ImpostaPortaStampante(o, o.osNomeStampante);
            } else if (LeggiParPdfEmail(QStringLiteral("UsaPdf995")).toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) {
                o.osNomeStampante = QStringLiteral("PDF995");
                ImpostaPortaStampante(o, o.osNomeStampante);
            } else {
                o.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, false);
            }
            if (o.LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool())
                if (auto v = l.leggi(QStringLiteral("InviaEmail"), sn(QStringLiteral("EmailInvia"))))
                    o.ImpostaOpzione(QStringLiteral("EmailInvia"), 12, numeroOS(v->first));
        }
        o.ProprietaA = 0;
        o.ProprietaB.clear();
        o.ProprietaC.clear();
        o.ProprietaD.clear();
        if (o.oiStaVid == 0) {
            const QString nome2 = o.osNomeStampante.isEmpty() ? stampa::Printer().DeviceName : o.osNomeStampante;
            if (nome2.isEmpty())
                forms::MsgBox(QStringLiteral("Stampante di default non disponibile") + kCrLf +
                                  QStringLiteral("Andare in selezione stampanti per scegliere una o impostare la stampante di default da windows"),
                              forms::vbOKOnly);
            else if (StampanteAltraSessione(nome2, glNumSessione))
                forms::MsgBox(QStringLiteral("Stampante di default di altra sessione (") + nome2 + QStringLiteral(")") + kCrLf +
                                  QStringLiteral("Andare in selezione stampanti per scegliere quella del computer in uso"),
                              forms::vbOKOnly);
        }
    }
    // Outside the letto block, so the scaling applies after a failed read too. A Fatt of 0.8 with
    // a factor of 1.5 becomes 1.2; a factor of 0 or less leaves it.
    const double fattore = ImpostazioniAvvio::Programma().gdRisVidStaVid;
    if (fattore > 0)
        o.Fatt = float(o.Fatt * fattore);
}

} // namespace UtilStampe

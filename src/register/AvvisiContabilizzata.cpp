/*
 * Words the notices for an invoice that has been posted or printed: why a save did not go through,
 * and which saved changes the accounting still holds with their old values. For the latter, two
 * functions match the changed columns against those declared through `EntrateRegistro` and pass
 * the hits to `TestoValoriPrecedenti`, which builds the sentence. Nothing is displayed here; an
 * empty string tells the caller there is nothing to say.
 */
#include "register/AvvisiContabilizzata.h"

#include "register/EntrateRegistro.h"

namespace AvvisiContabilizzata {

// Any column other than `Contabilizzato` gets the wording about the printed mark. `fatto` tells
// whether the mark was set or removed in the meantime.
QString CambiatoNelFrattempo(const QString& colonna, bool fatto)
{
    if (colonna.compare(QStringLiteral("Contabilizzato"), Qt::CaseInsensitive) == 0)
        return fatto ? QStringLiteral("La fattura è stata contabilizzata nel frattempo: le modifiche non sono state salvate. I dati "
                                      "digitati restano a video; con Annulla si rilegge la fattura, contabilizzata, e le "
                                      "modifiche si possono poi ripetere e salvare.")
                     : QStringLiteral("La contabilizzazione della fattura è stata annullata nel frattempo: le modifiche non sono "
                                      "state salvate. I dati digitati restano a video; con Annulla si rilegge la fattura.");
    return fatto ? QStringLiteral("La fattura è stata stampata nel frattempo: le modifiche non sono state salvate. I dati "
                                  "digitati restano a video; con Annulla si rilegge la fattura, che se modificata va stampata "
                                  "di nuovo.")
                 : QStringLiteral("La spunta di stampato della fattura è stata tolta nel frattempo: le modifiche non sono state "
                                  "salvate. I dati digitati restano a video; con Annulla si rilegge la fattura.");
}

// Sorts the fields by who keeps the old value. `Scadenze` puts a field in both lists,
// `SoloScadenze` only in that of the due dates, and other uses only in that of the registration,
// except `Verifica`, which is left out altogether.
QString TestoValoriPrecedenti(const QList<std::pair<QString, ContFatPas::UsoColonna>>& campi)
{
    using U = ContFatPas::UsoColonna;
    QStringList tutti, registrazione, scadenze;  // fields, in the order given
    // A field can arrive more than once, for instance when its column is declared with two uses;
    // it is named once per list.
    const auto aggiungi = [](QStringList& l, const QString& campo) {
        if (!l.contains(campo))
            l << campo;
    };
    for (const auto& [nome, uso] : campi) {
        if (uso == U::Verifica)
            continue;
        const QString campo = QStringLiteral("«") + nome + QStringLiteral("»");
        aggiungi(tutti, campo);
        if (uso != U::SoloScadenze)
            aggiungi(registrazione, campo);
        if (uso == U::Scadenze || uso == U::SoloScadenze)
            aggiungi(scadenze, campo);
    }
    // Happens with no fields or only `Verifica` ones. Past this point at least one of the other
    // two lists is filled, which the branches below rely on.
    if (tutti.isEmpty())
        return {};
    // Needs a non-empty list. Three fields give "«A», «B» e «C»": all but the last are joined by
    // commas.
    const auto elenco = [](const QStringList& campi) {
        return campi.size() == 1 ? campi.first()
                                 : campi.mid(0, campi.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + campi.last();
    };
    const auto valori = [&](const QStringList& campi) {
        return (campi.size() == 1 ? QStringLiteral("il valore precedente di ") : QStringLiteral("i valori precedenti di "))
               + elenco(campi);
    };
    // Equal lists share one clause; different ones get a clause each. With «A» as `Scadenze` and
    // «B» kept by the registration alone, the text says that the registration keeps the previous
    // values of «A» e «B», and the due dates "quello di «A»".
    QString chi;
    if (scadenze.isEmpty())
        chi = QStringLiteral("la registrazione in contabilità conserva ") + valori(registrazione);
    else if (registrazione.isEmpty())
        chi = QStringLiteral("le scadenze conservano ") + valori(scadenze);
    else if (scadenze == registrazione)
        chi = QStringLiteral("la registrazione in contabilità e le scadenze conservano ") + valori(registrazione);
    else
        chi = QStringLiteral("la registrazione in contabilità conserva ") + valori(registrazione) + QStringLiteral(", le scadenze ")
              + (scadenze.size() == 1 ? QStringLiteral("quello di ") : QStringLiteral("quelli di ")) + elenco(scadenze);
    // Counted on the distinct fields, so one field kept by both registration and due dates still
    // takes the singular.
    const bool uno = tutti.size() == 1;
    return QStringLiteral("Le modifiche sono state salvate. La fattura è contabilizzata: ") + chi
           + QStringLiteral(". Per riportarvi ") + (uno ? QStringLiteral("quello nuovo") : QStringLiteral("quelli nuovi"))
           + QStringLiteral(" occorre annullare la contabilizzazione della fattura e contabilizzarla di nuovo.");
}

// `nome` turns a column into the name shown to the user. The outer loop runs over the changed
// columns, so the message follows their order and not that of the declarations; columns not
// declared are passed over.
QString RegistrazioneInvariata(const QStringList& colonne, const std::function<QString(const QString&)>& nome)
{
    // The declaring function may be unset; it is tested before being called, and the result is
    // then an empty text.
    const auto& dichiarate = EntrateRegistro::Programma().ColonneContabilizzate;
    if (!dichiarate)
        return {};
    QList<std::pair<QString, ContFatPas::UsoColonna>> campi;
    for (const QString& colonna : colonne)
        for (const ContFatPas::ColonnaContabilizzata& c : dichiarate())
            if (c.colonna.compare(colonna, Qt::CaseInsensitive) == 0)
                campi.append({nome(colonna), c.uso});
    return TestoValoriPrecedenti(campi);
}

// Works as `RegistrazioneInvariata` does, but a column counts only together with its table, since
// the same column name may occur in several. Each changed column already comes paired with its
// displayed name.
QString RigheInvariate(const QString& tabella, const QList<std::pair<QString, QString>>& campi)
{
    const auto& dichiarate = EntrateRegistro::Programma().ColonneRigheContabilizzate;
    if (!dichiarate)
        return {};
    QList<std::pair<QString, ContFatPas::UsoColonna>> usati;
    for (const auto& [colonna, nome] : campi)
        for (const ContFatPas::ColonnaRigaContabilizzata& c : dichiarate())
            if (c.tabella.compare(tabella, Qt::CaseInsensitive) == 0
                && c.colonna.compare(colonna, Qt::CaseInsensitive) == 0)
                usati.append({nome, c.uso});
    return TestoValoriPrecedenti(usati);
}

} // namespace AvvisiContabilizzata

#include "platform/ini/ScritturaAtomica.h"

#include "platform/vb/FileRiservati.h"

#include <QFileInfo>
#include <QSaveFile>

namespace ini {

bool ScriviFileAtomico(const QString& percorso, const QByteArray& dati,
                       const std::function<void()>& primaDiRinominare)
{
    QString destinazione = percorso;
    const QFileInfo info(percorso);
    if (info.isSymLink()) {
        const QString bersaglio = info.symLinkTarget();
        if (!bersaglio.isEmpty())
            destinazione = bersaglio;
    }

    if (vb::FileRiservati::Riservato(destinazione))
        return false;  // an open database's file belongs to the engine

    // QSaveFile writes "<name>.XXXXXX" beside the file and renames it on commit; the old
    // file's permissions are carried over.
    QSaveFile file(destinazione);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(dati) != dati.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (primaDiRinominare)
        primaDiRinominare();
    return file.commit();
}

} // namespace ini

#pragma once

#include "platform/forms/controls/TextBox.h"

#include <QPointer>
#include <QString>

namespace motori {

// One criterion of the list's selection panel: a column of the list's statement (or a
// personalised name), its box, its operator (">=", "<=", "=", "pers") and DAO type (3, 4, 8;
// 0 = text). Its key is name + suffix ("XmlAnnoA").
class CampoFiltro {
public:
    CampoFiltro(QString nome, forms::TextBox& casella, QString operatore, int tipo, QString suffisso)
        : nome_(std::move(nome)), casella_(&casella), operatore_(std::move(operatore)), tipo_(tipo),
          suffisso_(std::move(suffisso))
    {
    }
    const QString& NomeCampo() const { return nome_; }
    QString Chiave() const { return nome_ + suffisso_; }
    forms::TextBox* Casella() const { return casella_; }
    const QString& Operatore() const { return operatore_; }
    int Tipo() const { return tipo_; }
    QString predefinito;

private:
    QString nome_;
    QPointer<forms::TextBox> casella_;
    QString operatore_;
    int tipo_;
    QString suffisso_;
};

} // namespace motori

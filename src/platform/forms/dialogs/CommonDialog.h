#pragma once

#include "platform/forms/runtime/Control.h"

namespace forms {

// VB's CommonDialog: file open and save, font and printer choice. Set the properties, call
// Show...; with CancelError on, Cancel raises 32755 (cdlCancel), else it just returns.
// Flags use the Windows values: 0x200 multi-select, 0x1000 file must exist, 0x800 path must
// exist, 0x2 overwrite prompt, 0x100 no validation (any name: the folder chooser trick), 0x4
// hide read-only. After a multi-select open of more than one file, FileName is the folder, then
// each name, separated by NUL characters; a single file gives its full path.
class CommonDialog : public Control {
    Q_OBJECT

public:
    CommonDialog(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("CommonDialog"); }

    QString DialogTitle() const { return titolo_; }
    void setDialogTitle(const QString& t) { titolo_ = t; }
    // "Description|*.xml;*.XML|All files|*.*"
    QString Filter() const { return filtro_; }
    void setFilter(const QString& f) { filtro_ = f; }
    int FilterIndex() const { return indiceFiltro_; }
    void setFilterIndex(int i) { indiceFiltro_ = i; }
    QString InitDir() const { return cartella_; }
    void setInitDir(const QString& d) { cartella_ = d; }
    QString FileName() const { return fileName_; }
    void setFileName(const QString& f) { fileName_ = f; }
    // The name without its folder of the file chosen last.
    QString FileTitle() const { return fileTitle_; }
    QString DefaultExt() const { return estensione_; }
    void setDefaultExt(const QString& e) { estensione_ = e; }
    long Flags() const { return flags_; }
    void setFlags(long f) { flags_ = f; }
    int MaxFileSize() const { return maxFileSize_; }
    void setMaxFileSize(int n) { maxFileSize_ = n; }
    bool CancelError() const { return cancelError_; }
    void setCancelError(bool v) { cancelError_ = v; }

    // The font chosen by ShowFont (also its starting point).
    QString FontName() const { return font_.family(); }
    void setFontName(const QString& n) { font_.setFamily(n); }
    double FontSize() const { return font_.pointSizeF(); }
    void setFontSize(double s) { font_.setPointSizeF(s); }
    bool FontBold() const { return font_.bold(); }
    void setFontBold(bool v) { font_.setBold(v); }
    bool FontItalic() const { return font_.italic(); }
    void setFontItalic(bool v) { font_.setItalic(v); }
    bool FontUnderline() const { return font_.underline(); }
    void setFontUnderline(bool v) { font_.setUnderline(v); }
    bool FontStrikethru() const { return font_.strikeOut(); }
    void setFontStrikethru(bool v) { font_.setStrikeOut(v); }

    // The printer chosen by ShowPrinter and its copies and page range.
    QString PrinterName() const { return stampante_; }
    int Copies() const { return copie_; }
    int FromPage() const { return daPagina_; }
    int ToPage() const { return aPagina_; }

    void ShowOpen();
    void ShowSave();
    void ShowFont();
    void ShowPrinter();

    bool Enabled() const override { nonSupportato(); }
    void setEnabled(bool) override { nonSupportato(); }

private:
    void file(bool salva);
    void annullato();

    QString titolo_;
    QString filtro_;
    int indiceFiltro_ = 1;
    QString cartella_;
    QString fileName_;
    QString fileTitle_;
    QString estensione_;
    long flags_ = 0;
    int maxFileSize_ = 260;
    bool cancelError_ = false;
    QFont font_;
    QString stampante_;
    int copie_ = 1;
    int daPagina_ = 0;
    int aPagina_ = 0;
};

} // namespace forms

#pragma once

// A fresh demo company as the company database of the run (ConnessioneDitta), the menu
// holding the demo parameters, the start-up settings of the demo and a snapshot of the
// accounting tables. Header only: the accounting and posting tests include it.

#include "support/ScrittureSorvegliate.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/public/Transazione.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "support/ElencoSql.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Texts shown as text in failure messages.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace provacont {

using testkit::s;

// The error number an action raises, 0 when it raises none.
template <class F>
long numeroErrore(F&& azione)
{
    try {
        azione();
    } catch (const vb::ErroreVb& e) {
        return e.numero();
    }
    return 0;
}

class AziendaDemo {
public:
    // `connessione`: a connection object of the test's own (a recording one) in place of the
    // plain one. `esistente`: a company made by another process of the test, opened as it is.
    explicit AziendaDemo(std::unique_ptr<db::ConnessioneDb> connessione = {}, const QString& esistente = {})
    {
        percorso = esistente;
        if (esistente.isEmpty()) {
            // On PostgreSQL under PLIMOR_TEST_MOTORE=pg, else a file in the test's folder.
            QString errore;
            if (testkit::SuPostgres())
                percorso = testkit::NuovoDatabase(cartella, {s("company.sql"), s("demo/company.sql")}, &errore);
            else if (schema::CreaDatabaseDitta(cartella.file(s("ditta.db")), schema::Contenuto::ConDemo, &errore))
                percorso = cartella.file(s("ditta.db"));
            if (percorso.isEmpty())
                ADD_FAILURE() << "archivio di prova non creato: " << errore.toStdString();
        }
        caricaParametriDemo();
        menu.ImpostaCodiceUtente(s("PROVA"));
        precedenteMenu_ = ggMenuClient;
        ggMenuClient = &menu;

        ImpostazioniAvvio& i = ImpostazioniAvvio::Programma();
        precedentiImpostazioni_ = i;
        i.gsMoneta = s("Euro");
        i.gsOperCambio = s("/");
        i.giNumDec = 2;
        i.giNumDecEuro = 2;
        i.giNumDecLira = 0;
        i.giNumDecQta = 2;

        ConnessioneDitta::SostituisciConnessione(std::move(connessione));
        ConnessioneDitta::IdDb() = ConnessioneDitta::ggConnessioneDb().ApriDatabase(percorso);
    }

    ~AziendaDemo()
    {
        db::Transazione::Ripristina();
        ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(ConnessioneDitta::IdDb());
        ConnessioneDitta::IdDb().clear();
        ConnessioneDitta::SostituisciConnessione(nullptr);
        ImpostazioniAvvio::Programma() = precedentiImpostazioni_;
        ggMenuClient = precedenteMenu_;
    }

    AziendaDemo(const AziendaDemo&) = delete;
    AziendaDemo& operator=(const AziendaDemo&) = delete;

    static db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
    static const QString& id() { return ConnessioneDitta::IdDb(); }

    void esegui(const QString& sql)
    {
        const testkit::Preparazione preparazione;
        conn().EseguiSql(id(), sql);
    }
    void esegui(const char* sql) { esegui(s(sql)); }

    // The column `v` of the first row of `sql`; Null when there is none.
    vb::Variant valore(const QString& sql)
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(conn(), id(), QString(), sql, false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        return ad.NessunRecord(h) ? vb::Variant::Null() : ad.ValoreCampo(h, s("v"));
    }
    vb::Variant valore(const char* sql) { return valore(s(sql)); }

    // The rows of `sql` as one text that reads the same on both engines (testkit::ElencoSql).
    QString elenco(const QString& sql, const char* traRighe, const char* traColonne = " ")
    {
        return testkit::ElencoSql(conn(), id(), sql, s(traRighe), s(traColonne));
    }
    QString elenco(const char* sql, const char* traRighe, const char* traColonne = " ")
    {
        return elenco(s(sql), traRighe, traColonne);
    }

    long conta(const QString& tabella, const QString& condizione = {})
    {
        return valore(s("Select count(*) as v from ") + tabella
                      + (condizione.isEmpty() ? QString() : s(" where ") + condizione))
            .toLong();
    }

    // Every row of the table, in key order, one line per row ("col=value;..."). The names are
    // those of `colonne` as written there ("Anno, NumReg"), since the server answers them in
    // lower case; without it every column under the engine's names.
    QString righe(const QString& tabella, const QString& colonne = {})
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(conn(), id(), QString(),
                                           s("Select %1 from %2 order by 1, 2, 3")
                                               .arg(colonne.isEmpty() ? s("*") : colonne, tabella),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        QStringList nomi = colonne.split(u',', Qt::SkipEmptyParts);
        for (QString& n : nomi)
            n = n.trimmed();
        if (nomi.isEmpty()) {
            db::RecordsetModel* m = ad.RecordsetDao(h);
            for (int i = 0; i < m->FieldCount(); ++i)
                nomi << m->Fields(i).Name();
        }
        QString testo;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
            for (const QString& nome : nomi) {
                const vb::Variant v = ad.ValoreCampo(h, nome);
                testo += nome + u'=' + (v.IsNull() ? s("<null>") : v.toString()) + u';';
            }
            testo += u'\n';
        }
        return testo;
    }

    // The journal, holding, balance, register, lock and due-date tables, for "nothing
    // changed" comparisons.
    QString istantanea()
    {
        QString testo;
        for (const char* t : {"MovPnTes", "MovPnDett", "MovPnIva", "MovPnTesFatt", "MovPnDettFatt", "MovPnIvaFatt",
                              "PdcProg", "LibriIva", "LockGest", "Scadenze"})
            testo += s("== ") + s(t) + u'\n' + righe(s(t));
        return testo;
    }

    testkit::CartellaTemp cartella;
    QString percorso;
    menu::MenuClientFinto menu;

private:
    void caricaParametriDemo()
    {
        static const QRegularExpression valori(s("VALUES\\s*\\('((?:[^']|'')*)',\\s*'((?:[^']|'')*)',\\s*'((?:[^']|'')*)'\\)"));
        for (const QString& istruzione : schema::IstruzioniSql(schema::TestoScript(s("demo/common.sql")))) {
            if (!istruzione.contains(s("ParametriMenu"), Qt::CaseInsensitive))
                continue;
            const QRegularExpressionMatch m = valori.match(istruzione);
            if (m.hasMatch() && m.captured(1).isEmpty())
                menu.ImpostaParametro(m.captured(2).replace(s("''"), s("'")), m.captured(3).replace(s("''"), s("'")));
        }
    }

    menu::MenuClient* precedenteMenu_ = nullptr;
    ImpostazioniAvvio precedentiImpostazioni_;
};

} // namespace provacont

-- Archivio comune del menu: il deposito dei suoi parametri, i caratteri
-- di stampa dell'utente, i testi memorizzati e le voci del menu.
-- Stesse regole di company.sql (su PostgreSQL eseguire prima postgresql.sql).

CREATE TABLE VersioneSchema (
    Versione    INTEGER NOT NULL,
    Descrizione VARCHAR(255),
    DataAgg     TIMESTAMP,
    PRIMARY KEY (Versione)
);
INSERT INTO VersioneSchema (Versione, Descrizione, DataAgg) VALUES (1, 'Schema iniziale', CURRENT_TIMESTAMP);

-- Deposito dei parametri del menu. Ambito "" = la ditta e la sessione
-- (parametri "Tabella.Campo", chiavi di sessione, parametri personali
-- "Personal." + sezione + ".§" + chiave), "g" = i parametri comuni a tutti i
-- terminali, "p:" + terminale = quelli di un terminale. Le chiavi si
-- confrontano senza badare alle maiuscole.
CREATE TABLE ParametriMenu (
    Ambito VARCHAR(40) NOT NULL,
    Chiave VARCHAR(255) COLLATE PLIMOR_NOCASE NOT NULL,
    Valore TEXT NOT NULL,
    PRIMARY KEY (Ambito, Chiave)
);

-- Caratteri di stampa personalizzati dell'utente.
CREATE TABLE StaLasFontPers (
    Progressivo SMALLINT NOT NULL,
    Nome        VARCHAR(32),
    Size        DOUBLE PRECISION,
    Bold        VARCHAR(1),
    Italic      VARCHAR(1),
    Strike      VARCHAR(1),
    Underline   VARCHAR(1),
    PRIMARY KEY (Progressivo)
);

-- Testi memorizzati a coppie (descrizione breve e testo lungo), per codice.
CREATE TABLE Appoggio (
    Codice VARCHAR(20) COLLATE PLIMOR_NOCASE NOT NULL,
    Descr1 VARCHAR(255),
    Descr2 VARCHAR(255),
    Descr3 VARCHAR(255),
    Descr4 VARCHAR(255),
    Descr5 VARCHAR(255),
    Memo1  TEXT,
    Memo2  TEXT,
    Memo3  TEXT,
    Memo4  TEXT,
    Memo5  TEXT,
    PRIMARY KEY (Codice)
);

-- Voci del menu (titolo e descrizione del programma per chiave).
CREATE TABLE MenuDett (
    Chiave    VARCHAR(30) COLLATE PLIMOR_NOCASE NOT NULL,
    ChiaveSec VARCHAR(30) COLLATE PLIMOR_NOCASE NOT NULL,
    Caption   VARCHAR(80),
    DescPrg   VARCHAR(255),
    PRIMARY KEY (Chiave, ChiaveSec)
);

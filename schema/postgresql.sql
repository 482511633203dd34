-- Da eseguire una volta su un database PostgreSQL prima di company.sql o
-- common.sql, nella stessa sessione di psql e con il ruolo del programma:
--     psql -v ON_ERROR_STOP=1 -f schema/postgresql.sql -f schema/company.sql
-- (con -f: lo script include controllo-schemi.sql dalla propria cartella).
-- Prepara due schemi in cui solo il ruolo che lo esegue (o un superutente)
-- crea e possiede oggetti:
--   plimor_sql   la collazione che in SQLite lo strato dati registra su ogni
--                connessione, le funzioni IsNumeric e first e il LIKE senza
--                maiuscole, che lo strato dati nomina sempre con lo schema;
--   plimor_dati  le tabelle; la sessione del programma cerca i nomi solo in
--                pg_catalog e qui, mai in public, dove altri ruoli possono
--                creare oggetti.
-- Un database preparato prima, con le tabelle in public, le ritrova spostate
-- una volta in plimor_dati. Lo script si ferma, dicendo perché, quando uno dei
-- due schemi o un suo oggetto appartiene a un altro ruolo, un altro ruolo vi
-- può creare oggetti o aggiungere codice alle tabelle, o una tabella ha un
-- trigger (il programma non ne crea): il programma rifiuterebbe il database.
-- È una sola transazione: fermato, lascia il database com'era. Eseguito di
-- nuovo su un database già preparato non cambia nulla.

\set ON_ERROR_STOP on
-- Tutto o niente: uno script fermato non lascia schemi di un ruolo sbagliato.
BEGIN;
-- Il nome dello schema delle tabelle, scritto solo qui.
\set schema_dati plimor_dati
SET plimor.schema_dati = :'schema_dati';
-- Finché gli schemi del programma non sono verificati, nessun nome si cerca
-- fuori da pg_catalog.
SET search_path = pg_catalog;

-- Nessun altro ruolo crea oggetti in public (come da PostgreSQL 15 in poi,
-- anche su un database aggiornato da una versione precedente).
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

CREATE SCHEMA IF NOT EXISTS plimor_sql;
CREATE SCHEMA IF NOT EXISTS :"schema_dati";

-- Gli schemi sono del ruolo che esegue lo script o di un superutente, come ogni loro oggetto e
-- ciò che le loro tabelle eseguono, le tabelle non hanno trigger oltre a quelli di PostgreSQL per
-- i vincoli, e nessun altro ruolo può crearvi oggetti né aggiungere trigger o chiavi esterne alle
-- loro tabelle: la verifica di controllo-schemi.sql, la stessa che lo strato dati fa a ogni nuova
-- sessione.
\ir controllo-schemi.sql
DO $$
DECLARE
    motivi text;
    riga record;
BEGIN
    FOR riga IN EXECUTE format('EXECUTE plimor_motivi_rifiuto(%L)',
                               ARRAY['plimor_sql', current_setting('plimor.schema_dati')]::name[]) LOOP
        motivi := concat_ws('; ', motivi, riga.motivo);
    END LOOP;
    IF motivi IS NOT NULL THEN
        RAISE EXCEPTION 'Database non preparato per il programma: %.', motivi
            USING HINT = format('Solo il ruolo %s, che esegue lo script, o un superutente possono possedere gli '
                                'schemi plimor_sql e %s, i loro oggetti e ciò che le loro tabelle eseguono; sulle '
                                'tabelle non possono esserci trigger oltre a quelli che PostgreSQL crea per i vincoli '
                                '(uno si toglie con DROP TRIGGER nome ON tabella) e nessun altro ruolo può crearvi '
                                'oggetti o aggiungere trigger o chiavi esterne alle loro tabelle: l''amministratore del '
                                'database tolga o riassegni ciò che è indicato, poi esegua di nuovo lo script.',
                                current_user, current_setting('plimor.schema_dati'));
    END IF;
END
$$;
DEALLOCATE plimor_motivi_rifiuto;

REVOKE ALL ON SCHEMA plimor_sql FROM PUBLIC;
GRANT USAGE ON SCHEMA plimor_sql TO PUBLIC;
REVOKE ALL ON SCHEMA :"schema_dati" FROM PUBLIC;

-- "plimor_nocase" confronta, ordina e rende unici i testi senza badare alle
-- maiuscole, come le colonne di codice dei programmi della suite si
-- aspettano. Una collazione non deterministica non ammette il LIKE
-- incorporato di PostgreSQL 15: lo sostituisce plimor_sql.like_nocase.
CREATE COLLATION IF NOT EXISTS plimor_sql.plimor_nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

-- Le funzioni che in SQLite lo strato dati registra su ogni connessione.
-- sum() su NUMERIC è già esatta nel server. I corpi nominano ogni oggetto con
-- il suo schema: il server li legge con il search_path di chi li chiama.

-- IsNumeric(x): 1 quando x è un numero o un testo che si legge come numero
-- all'italiana, come vb::IsNumeric: "," decimale, "." solo tra gruppi di tre
-- cifre, segno prima o dopo o parentesi, esponente E o D, &H e &O.
CREATE OR REPLACE FUNCTION plimor_sql.IsNumeric(text) RETURNS integer LANGUAGE sql IMMUTABLE AS
'SELECT CASE WHEN $1 OPERATOR(pg_catalog.~*) ''^\s*(&h[0-9a-f]+|&o[0-7]+|[-+]?\s*(((\d{1,3}(\.\d{3})+|\d+)(,\d*)?|,\d+)([ed][-+]?\d+)?)|(((\d{1,3}(\.\d{3})+|\d+)(,\d*)?|,\d+)([ed][-+]?\d+)?)\s*[-+]|\(\s*(((\d{1,3}(\.\d{3})+|\d+)(,\d*)?|,\d+)([ed][-+]?\d+)?)\s*\))\s*$'' THEN 1 ELSE 0 END';
CREATE OR REPLACE FUNCTION plimor_sql.IsNumeric(numeric) RETURNS integer LANGUAGE sql IMMUTABLE AS
'SELECT CASE WHEN $1 IS NULL THEN 0 ELSE 1 END';
CREATE OR REPLACE FUNCTION plimor_sql.IsNumeric(double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS
'SELECT CASE WHEN $1 IS NULL THEN 0 ELSE 1 END';

-- first(x): il valore della prima riga del gruppo, anche Null.
CREATE OR REPLACE FUNCTION plimor_sql.primo_passo(anyarray, anyelement) RETURNS anyarray
LANGUAGE sql IMMUTABLE AS 'SELECT CASE WHEN $1 IS NULL THEN ARRAY[$2] ELSE $1 END';
CREATE OR REPLACE FUNCTION plimor_sql.primo_fine(anyarray) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS 'SELECT $1[1]';
DROP AGGREGATE IF EXISTS plimor_sql.first(anyelement);
CREATE AGGREGATE plimor_sql.first(anyelement) (SFUNC = plimor_sql.primo_passo, STYPE = anyarray, FINALFUNC = plimor_sql.primo_fine);

-- LIKE come lo strato dati lo registra in SQLite: senza badare alle maiuscole,
-- accentate comprese ("école%" trova "ÉCOLE"), qualunque sia la collazione del
-- database, anche sulle colonne "plimor_nocase" (dove quello del server
-- rifiuta la collazione non deterministica). Lo strato dati scrive ogni
-- "a LIKE b" del programma come plimor_sql.like_nocase(a, b). Il sigma finale
-- "ς", che lower() dà per "Σ" a fine parola, vale "σ": "οδοσ" trova "ΟΔΟΣ" e
-- "ΟΔΟΣ" trova "οδος", come in SQLite.
CREATE OR REPLACE FUNCTION plimor_sql.like_nocase(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE AS
'SELECT pg_catalog.translate(pg_catalog.lower($1 COLLATE plimor_sql.plimor_nocase), ''ς'', ''σ'') COLLATE pg_catalog."C" OPERATOR(pg_catalog.~~) pg_catalog.translate(pg_catalog.lower($2 COLLATE plimor_sql.plimor_nocase), ''ς'', ''σ'') COLLATE pg_catalog."C"';

-- Un database preparato prima teneva le tabelle in public: passano, una volta
-- sola e tutte insieme, nello schema delle tabelle, con indici, vincoli e
-- contatori. Una tabella di public di un altro ruolo ferma lo spostamento: il
-- programma non troverebbe le tabelle rimaste.
DO $$
DECLARE
    dati name := current_setting('plimor.schema_dati');
    altre text;
    tabella regclass;
BEGIN
    IF EXISTS (SELECT FROM pg_class c WHERE c.relnamespace = dati::regnamespace AND c.relkind IN ('r', 'p')) THEN
        RETURN;
    END IF;
    SELECT string_agg(format('%s del ruolo %s', c.oid::regclass, pg_get_userbyid(c.relowner)), ', '
                      ORDER BY c.relname) INTO altre
    FROM pg_class c
    WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p')
      AND NOT EXISTS (SELECT FROM pg_roles r WHERE r.oid = c.relowner AND (r.rolsuper OR r.rolname = current_user));
    IF altre IS NOT NULL THEN
        RAISE EXCEPTION 'Tabelle non spostate nello schema %: in public ci sono tabelle di un altro ruolo (%).', dati, altre
            USING HINT = 'Eseguire lo script con il ruolo che possiede le tabelle del programma, o spostare le altre.';
    END IF;
    FOR tabella IN SELECT c.oid FROM pg_class c
                   WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p') ORDER BY c.relname LOOP
        EXECUTE format('ALTER TABLE %s SET SCHEMA %I', tabella, dati);
    END LOOP;
END
$$;

-- Per il resto di questa sessione di psql: gli script che seguono creano le
-- tabelle nel loro schema e nominano la collazione senza schema.
SET search_path = :"schema_dati", plimor_sql;

COMMIT;

-- Da eseguire una volta su un database PostgreSQL prima di company.sql o
-- common.sql, nella stessa sessione di psql e con il ruolo del programma:
--     psql -v ON_ERROR_STOP=1 -f schema/postgresql.sql -f schema/company.sql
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
-- due schemi o un suo oggetto appartiene a un altro ruolo, o un altro ruolo vi
-- può creare oggetti: il programma rifiuterebbe il database. Eseguito di nuovo
-- su un database già preparato non cambia nulla.

\set ON_ERROR_STOP on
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

-- Gli schemi sono del ruolo che esegue lo script o di un superutente, come ogni
-- loro oggetto e le funzioni dei trigger delle loro tabelle, e nessun altro
-- ruolo può crearvi oggetti né aggiungere trigger alle loro tabelle. È la
-- stessa verifica che lo strato dati fa a ogni nuova sessione (ControlloSchemi
-- in src/platform/db/server/Postgres.cpp): le due restano uguali.
DO $$
DECLARE
    motivi text;
BEGIN
    SELECT string_agg(motivo, '; ' ORDER BY ordine, motivo) INTO motivi FROM (
        WITH schemi AS (
            SELECT n.oid, n.nspname, n.nspowner, n.nspacl FROM pg_namespace n
            WHERE n.nspname = ANY (ARRAY['plimor_sql', current_setting('plimor.schema_dati')]::name[])
        ), fidati AS (
            SELECT r.oid FROM pg_roles r WHERE r.rolsuper OR r.rolname = current_user
        ), oggetti AS (
            -- Il tipo di riga, il tipo array e gli indici di una tabella sono del suo
            -- proprietario: li nomina la tabella.
            SELECT c.relnamespace AS spazio, CASE WHEN c.relkind IN ('r', 'p', 'f') THEN 'la tabella '
                                                  WHEN c.relkind IN ('v', 'm') THEN 'la vista '
                                                  WHEN c.relkind = 'S' THEN 'la sequenza '
                                                  ELSE 'il tipo ' END || c.oid::regclass::text AS nome,
                   c.relowner AS proprietario FROM pg_class c WHERE c.relkind NOT IN ('i', 'I')
            UNION ALL SELECT p.pronamespace, 'la funzione ' || p.oid::regprocedure::text, p.proowner FROM pg_proc p
            UNION ALL SELECT o.oprnamespace, 'l''operatore ' || o.oid::regoperator::text, o.oprowner FROM pg_operator o
            UNION ALL SELECT t.typnamespace, 'il tipo ' || t.oid::regtype::text, t.typowner FROM pg_type t
                      WHERE t.typrelid = 0 AND t.typcategory <> 'A'
            UNION ALL SELECT c.collnamespace, 'la collazione ' || c.oid::regcollation::text, c.collowner FROM pg_collation c
            UNION ALL SELECT c.connamespace, 'la conversione ' || c.connamespace::regnamespace::text || '.' ||
                             quote_ident(c.conname), c.conowner FROM pg_conversion c
            UNION ALL SELECT c.opcnamespace, 'la classe di operatori ' || c.opcnamespace::regnamespace::text || '.' ||
                             quote_ident(c.opcname), c.opcowner FROM pg_opclass c
            UNION ALL SELECT f.opfnamespace, 'la famiglia di operatori ' || f.opfnamespace::regnamespace::text || '.' ||
                             quote_ident(f.opfname), f.opfowner FROM pg_opfamily f
            UNION ALL SELECT c.cfgnamespace, 'la configurazione di ricerca ' || c.oid::regconfig::text, c.cfgowner
                      FROM pg_ts_config c
            UNION ALL SELECT d.dictnamespace, 'il dizionario ' || d.oid::regdictionary::text, d.dictowner FROM pg_ts_dict d
            UNION ALL SELECT s.stxnamespace, 'la statistica ' || s.stxnamespace::regnamespace::text || '.' ||
                             quote_ident(s.stxname), s.stxowner FROM pg_statistic_ext s
        )
        SELECT 1 AS ordine, format('lo schema %s appartiene al ruolo %s', s.nspname, pg_get_userbyid(s.nspowner)) AS motivo
        FROM schemi s WHERE s.nspowner NOT IN (SELECT oid FROM fidati)
        UNION ALL
        SELECT 2, format('il ruolo %s può creare oggetti nello schema %s',
                         CASE a.grantee WHEN 0 THEN 'PUBLIC' ELSE pg_get_userbyid(a.grantee) END, s.nspname)
        FROM schemi s, aclexplode(s.nspacl) a WHERE a.privilege_type = 'CREATE' AND a.grantee NOT IN (SELECT oid FROM fidati)
        UNION ALL
        SELECT 3, format('il ruolo %s può aggiungere trigger alla tabella %s',
                         CASE a.grantee WHEN 0 THEN 'PUBLIC' ELSE pg_get_userbyid(a.grantee) END, c.oid::regclass)
        FROM pg_class c JOIN schemi s ON s.oid = c.relnamespace, aclexplode(c.relacl) a
        WHERE a.privilege_type = 'TRIGGER' AND a.grantee NOT IN (SELECT oid FROM fidati)
        UNION ALL
        SELECT 4, format('il trigger %s della tabella %s esegue la funzione %s del ruolo %s', quote_ident(t.tgname),
                         c.oid::regclass, p.oid::regprocedure, pg_get_userbyid(p.proowner))
        FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN schemi s ON s.oid = c.relnamespace
        JOIN pg_proc p ON p.oid = t.tgfoid WHERE p.proowner NOT IN (SELECT oid FROM fidati)
        UNION ALL
        SELECT 5, format('%s appartiene al ruolo %s', o.nome, pg_get_userbyid(o.proprietario))
        FROM oggetti o JOIN schemi s ON s.oid = o.spazio WHERE o.proprietario NOT IN (SELECT oid FROM fidati)
    ) m;
    IF motivi IS NOT NULL THEN
        RAISE EXCEPTION 'Database non preparato per il programma: %.', motivi
            USING HINT = format('Solo il ruolo %s, che esegue lo script, o un superutente possono possedere gli '
                                'schemi plimor_sql e %s e i loro oggetti, e nessun altro ruolo può crearvi oggetti: '
                                'l''amministratore del database li tolga o li riassegni, poi esegua di nuovo lo script.',
                                current_user, current_setting('plimor.schema_dati'));
    END IF;
END
$$;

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
-- "a LIKE b" del programma come plimor_sql.like_nocase(a, b).
CREATE OR REPLACE FUNCTION plimor_sql.like_nocase(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE AS
'SELECT pg_catalog.lower($1 COLLATE plimor_sql.plimor_nocase) COLLATE pg_catalog."C" OPERATOR(pg_catalog.~~) pg_catalog.lower($2 COLLATE plimor_sql.plimor_nocase) COLLATE pg_catalog."C"';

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

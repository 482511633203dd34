-- Da eseguire una volta su un database PostgreSQL prima di company.sql o
-- common.sql, nella stessa sessione di psql:
--     psql -v ON_ERROR_STOP=1 -f schema/postgresql.sql -f schema/company.sql
-- Crea lo schema plimor_sql con la collazione che in SQLite lo strato dati
-- registra su ogni connessione, le funzioni IsNumeric e first e il LIKE senza
-- maiuscole. Lo strato dati li chiama sempre con il nome dello schema e cerca
-- pg_catalog prima di public: un oggetto che un altro utente crea in public non
-- prende mai il posto di questi né di quelli del server.

-- Nessun altro utente crea oggetti in public (come da PostgreSQL 15 in poi,
-- anche su un database aggiornato da una versione precedente).
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

-- Lo schema del programma: vi scrive solo il suo proprietario.
CREATE SCHEMA IF NOT EXISTS plimor_sql;
REVOKE ALL ON SCHEMA plimor_sql FROM PUBLIC;
GRANT USAGE ON SCHEMA plimor_sql TO PUBLIC;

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

-- Per il resto di questa sessione di psql: gli script che seguono nominano
-- la collazione senza schema.
SET search_path = public, plimor_sql;

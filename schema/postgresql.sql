-- Da eseguire una volta su un database PostgreSQL prima di company.sql o
-- common.sql: crea la collazione che in SQLite è incorporata.
--
-- "nocase" confronta, ordina e rende unici i testi senza badare alle
-- maiuscole, come le colonne di codice dei programmi della suite si
-- aspettano. Una collazione non deterministica non ammette il LIKE
-- incorporato di PostgreSQL 15: lo sostituiscono gli operatori in fondo.
CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

-- Le funzioni che in SQLite lo strato dati registra su ogni connessione.
-- sum() su NUMERIC è già esatta nel server.

-- IsNumeric(x): 1 quando x è un numero o un testo che si legge come numero
-- all'italiana, come vb::IsNumeric: "," decimale, "." solo tra gruppi di tre
-- cifre, segno prima o dopo o parentesi, esponente E o D, &H e &O.
CREATE OR REPLACE FUNCTION IsNumeric(text) RETURNS integer LANGUAGE sql IMMUTABLE AS
'SELECT CASE WHEN $1 ~* ''^\s*(&h[0-9a-f]+|&o[0-7]+|[-+]?\s*(((\d{1,3}(\.\d{3})+|\d+)(,\d*)?|,\d+)([ed][-+]?\d+)?)|(((\d{1,3}(\.\d{3})+|\d+)(,\d*)?|,\d+)([ed][-+]?\d+)?)\s*[-+]|\(\s*(((\d{1,3}(\.\d{3})+|\d+)(,\d*)?|,\d+)([ed][-+]?\d+)?)\s*\))\s*$'' THEN 1 ELSE 0 END';
CREATE OR REPLACE FUNCTION IsNumeric(numeric) RETURNS integer LANGUAGE sql IMMUTABLE AS
'SELECT CASE WHEN $1 IS NULL THEN 0 ELSE 1 END';
CREATE OR REPLACE FUNCTION IsNumeric(double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS
'SELECT CASE WHEN $1 IS NULL THEN 0 ELSE 1 END';

-- first(x): il valore della prima riga del gruppo, anche Null.
CREATE OR REPLACE FUNCTION plimor_primo_passo(anyarray, anyelement) RETURNS anyarray
LANGUAGE sql IMMUTABLE AS 'SELECT CASE WHEN $1 IS NULL THEN ARRAY[$2] ELSE $1 END';
CREATE OR REPLACE FUNCTION plimor_primo_fine(anyarray) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS 'SELECT $1[1]';
DROP AGGREGATE IF EXISTS first(anyelement);
CREATE AGGREGATE first(anyelement) (SFUNC = plimor_primo_passo, STYPE = anyarray, FINALFUNC = plimor_primo_fine);

-- LIKE come lo strato dati lo registra in SQLite: senza badare alle maiuscole,
-- accentate comprese ("école%" trova "ÉCOLE"), qualunque sia la collazione del
-- database, anche sulle colonne "nocase" (dove quello del server rifiuta la
-- collazione non deterministica). Lo strato dati mette public prima di
-- pg_catalog nel search_path, così questi operatori prevalgono su quelli
-- incorporati.
CREATE OR REPLACE FUNCTION plimor_like(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE AS
'SELECT lower($1 COLLATE nocase) COLLATE "C" OPERATOR(pg_catalog.~~) lower($2 COLLATE nocase) COLLATE "C"';
CREATE OR REPLACE FUNCTION plimor_not_like(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE AS
'SELECT lower($1 COLLATE nocase) COLLATE "C" OPERATOR(pg_catalog.!~~) lower($2 COLLATE nocase) COLLATE "C"';
DROP OPERATOR IF EXISTS public.~~ (text, text);
DROP OPERATOR IF EXISTS public.!~~ (text, text);
CREATE OPERATOR public.~~ (LEFTARG = text, RIGHTARG = text, FUNCTION = plimor_like, NEGATOR = OPERATOR(public.!~~));
CREATE OPERATOR public.!~~ (LEFTARG = text, RIGHTARG = text, FUNCTION = plimor_not_like, NEGATOR = OPERATOR(public.~~));

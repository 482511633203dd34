-- Da eseguire una volta su un database PostgreSQL prima di company.sql o
-- common.sql: crea la collazione che in SQLite è incorporata.
--
-- "nocase" confronta, ordina e rende unici i testi senza badare alle
-- maiuscole, come le colonne di codice dei programmi della suite si
-- aspettano. Una collazione non deterministica non ammette LIKE in
-- PostgreSQL 15: su quelle colonne lo strato dati confronta con
-- lower(colonna COLLATE "C") LIKE lower(modello).
CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

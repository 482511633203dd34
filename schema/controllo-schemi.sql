-- La verifica degli schemi del programma ($1: plimor_sql e quello delle tabelle), in un solo
-- testo per due usi: postgresql.sql la include (\ir) prima di preparare il database e lo strato
-- dati la compila nel programma ed esegue la parte dopo "AS" a ogni nuova sessione, prima della
-- prima istruzione del programma. I nomi si cercano solo in pg_catalog.
--
-- Fidati sono il ruolo della sessione e i superutenti: possiedono ogni schema e ogni suo oggetto,
-- e le funzioni degli schemi e ciò che sta sulle tabelle (valori predefiniti e colonne generate,
-- vincoli, indici, regole, politiche, statistiche, i tipi delle colonne) eseguono o usano solo
-- funzioni, operatori, tipi e collazioni loro, anche attraverso altri di questi (la funzione di un
-- operatore, i vincoli di un dominio). Sulle tabelle non c'è alcun trigger oltre a quelli che
-- PostgreSQL crea da sé per i vincoli (tgisinternal): il programma non ne crea, e la condizione
-- WHEN o la funzione di un trigger possono eseguire codice che nessuna dipendenza mostra (un testo
-- SQL eseguito da query_to_xml, un search_path cambiato da set_config). Nessun altro ruolo può
-- creare oggetti negli schemi né aggiungere alle tabelle trigger o chiavi esterne: un trigger o
-- una chiave esterna verso le tabelle resta anche dopo che il diritto è tolto, e i trigger della
-- tabella che ha la chiave esterna scattano con il ruolo di chi cancella o cambia la riga a cui si
-- riferisce. Una chiave esterna verso le tabelle da una tabella fuori dagli schemi ferma quindi la
-- verifica.
--
-- Una riga per ogni motivo di rifiuto, i più gravi prima; ordine 0 per uno schema che non c'è
-- (lo strato dati lo dice solo quando non c'è altro motivo).
PREPARE plimor_motivi_rifiuto(name[]) AS
WITH RECURSIVE schemi AS (
    SELECT n.oid, n.nspname, n.nspowner, n.nspacl FROM pg_namespace n WHERE n.nspname = ANY ($1)
), fidati AS (
    SELECT r.oid FROM pg_roles r WHERE r.rolsuper OR r.rolname = current_user
), relazioni AS (
    SELECT c.oid, c.relkind, c.relnamespace, c.relowner, c.relacl FROM pg_class c JOIN schemi s ON s.oid = c.relnamespace
), oggetti AS (
    -- Il tipo di riga, il tipo array e gli indici di una tabella sono del suo proprietario: li
    -- nomina la tabella.
    SELECT c.relnamespace AS spazio, CASE WHEN c.relkind IN ('r', 'p', 'f') THEN 'la tabella '
                                          WHEN c.relkind IN ('v', 'm') THEN 'la vista '
                                          WHEN c.relkind = 'S' THEN 'la sequenza '
                                          ELSE 'il tipo ' END || c.oid::regclass::text AS nome,
           c.relowner AS proprietario FROM relazioni c WHERE c.relkind NOT IN ('i', 'I')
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
), origini AS (
    -- Ciò che il programma chiama o fa scattare ed esegue o usa altri oggetti, con il nome che il
    -- motivo gli dà: le funzioni degli schemi e ciò che sta su una loro tabella (la tabella
    -- stessa per i tipi e le collazioni delle colonne). I trigger no: ognuno ha il suo motivo, e
    -- quelli di PostgreSQL per i vincoli eseguono le sue funzioni.
    SELECT 'pg_proc'::regclass AS classe, p.oid AS oggetto, 'la funzione ' || p.oid::regprocedure::text AS nome
    FROM pg_proc p JOIN schemi s ON s.oid = p.pronamespace
    UNION ALL
    SELECT 'pg_class'::regclass, c.oid,
           CASE WHEN c.relkind IN ('v', 'm') THEN 'la vista ' WHEN c.relkind = 'S' THEN 'la sequenza '
                WHEN c.relkind = 'c' THEN 'il tipo ' ELSE 'la tabella ' END || c.oid::regclass::text AS nome
    FROM relazioni c WHERE c.relkind NOT IN ('i', 'I')
    UNION ALL SELECT 'pg_attrdef'::regclass, d.oid,
                     format('la colonna %s della tabella %s', quote_ident(a.attname), d.adrelid::regclass)
              FROM pg_attrdef d JOIN relazioni c ON c.oid = d.adrelid
              JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum
    UNION ALL SELECT 'pg_constraint'::regclass, k.oid,
                     format('il vincolo %s della tabella %s', quote_ident(k.conname), k.conrelid::regclass)
              FROM pg_constraint k JOIN relazioni c ON c.oid = k.conrelid
    UNION ALL SELECT 'pg_class'::regclass, i.indexrelid,
                     format('l''indice %s della tabella %s', i.indexrelid::regclass, i.indrelid::regclass)
              FROM pg_index i JOIN relazioni c ON c.oid = i.indrelid
    UNION ALL SELECT 'pg_rewrite'::regclass, w.oid,
                     format('la regola %s della tabella %s', quote_ident(w.rulename), w.ev_class::regclass)
              FROM pg_rewrite w JOIN relazioni c ON c.oid = w.ev_class
    UNION ALL SELECT 'pg_policy'::regclass, p.oid,
                     format('la politica %s della tabella %s', quote_ident(p.polname), p.polrelid::regclass)
              FROM pg_policy p JOIN relazioni c ON c.oid = p.polrelid
    UNION ALL SELECT 'pg_statistic_ext'::regclass, x.oid,
                     format('la statistica %s della tabella %s', quote_ident(x.stxname), x.stxrelid::regclass)
              FROM pg_statistic_ext x JOIN relazioni c ON c.oid = x.stxrelid
), archi AS (
    -- Ciò che funzioni, operatori e tipi eseguono o usano a loro volta; i vincoli di un dominio
    -- valgono per il dominio.
    SELECT d.classid, d.objid, d.refclassid, d.refobjid FROM pg_depend d
    WHERE d.classid IN ('pg_proc'::regclass, 'pg_operator'::regclass, 'pg_type'::regclass)
    UNION ALL
    SELECT 'pg_type'::regclass, k.contypid, d.refclassid, d.refobjid
    FROM pg_constraint k JOIN pg_depend d ON d.classid = 'pg_constraint'::regclass AND d.objid = k.oid
    WHERE k.contypid <> 0
), usati (classe, oggetto, nome) AS (
    SELECT d.refclassid, d.refobjid, t.nome
    FROM origini t JOIN pg_depend d ON d.classid = t.classe AND d.objid = t.oggetto
    UNION
    SELECT a.refclassid, a.refobjid, u.nome FROM usati u JOIN archi a ON a.classid = u.classe AND a.objid = u.oggetto
), estranei AS (
    -- Le funzioni, gli operatori, i tipi, le collazioni e le classi e famiglie di operatori usati
    -- di un ruolo che non è fidato, fuori dagli schemi (dentro hanno già il loro motivo).
    SELECT u.*, p.proprietario FROM usati u, LATERAL (
        SELECT p.proowner, p.pronamespace FROM pg_proc p WHERE u.classe = 'pg_proc'::regclass AND p.oid = u.oggetto
        UNION ALL SELECT o.oprowner, o.oprnamespace FROM pg_operator o
                  WHERE u.classe = 'pg_operator'::regclass AND o.oid = u.oggetto
        UNION ALL SELECT t.typowner, t.typnamespace FROM pg_type t WHERE u.classe = 'pg_type'::regclass AND t.oid = u.oggetto
        UNION ALL SELECT c.collowner, c.collnamespace FROM pg_collation c
                  WHERE u.classe = 'pg_collation'::regclass AND c.oid = u.oggetto
        UNION ALL SELECT c.opcowner, c.opcnamespace FROM pg_opclass c
                  WHERE u.classe = 'pg_opclass'::regclass AND c.oid = u.oggetto
        UNION ALL SELECT f.opfowner, f.opfnamespace FROM pg_opfamily f
                  WHERE u.classe = 'pg_opfamily'::regclass AND f.oid = u.oggetto
    ) p(proprietario, spazio)
    WHERE p.proprietario NOT IN (SELECT oid FROM fidati) AND p.spazio NOT IN (SELECT oid FROM schemi)
)
SELECT 1 AS ordine, format('lo schema %s appartiene al ruolo %s', s.nspname, pg_get_userbyid(s.nspowner)) AS motivo
FROM schemi s WHERE s.nspowner NOT IN (SELECT oid FROM fidati)
UNION ALL
SELECT 2, format('il ruolo %s può creare oggetti nello schema %s',
                 CASE a.grantee WHEN 0 THEN 'PUBLIC' ELSE pg_get_userbyid(a.grantee) END, s.nspname)
FROM schemi s, aclexplode(s.nspacl) a WHERE a.privilege_type = 'CREATE' AND a.grantee NOT IN (SELECT oid FROM fidati)
UNION ALL
SELECT 3, format(CASE d.privilege_type WHEN 'TRIGGER' THEN 'il ruolo %s può aggiungere trigger alla tabella %s'
                                       ELSE 'il ruolo %s può aggiungere chiavi esterne verso la tabella %s' END,
                 CASE d.grantee WHEN 0 THEN 'PUBLIC' ELSE pg_get_userbyid(d.grantee) END, d.tabella::regclass)
FROM (
    SELECT c.oid AS tabella, a.grantee, a.privilege_type FROM relazioni c, aclexplode(c.relacl) a
    WHERE a.privilege_type IN ('TRIGGER', 'REFERENCES')
    UNION
    SELECT c.oid, a.grantee, a.privilege_type
    FROM relazioni c JOIN pg_attribute t ON t.attrelid = c.oid AND t.attacl IS NOT NULL, aclexplode(t.attacl) a
    WHERE a.privilege_type = 'REFERENCES'
) d WHERE d.grantee NOT IN (SELECT oid FROM fidati)
UNION ALL
SELECT 4, format('%s %s ha il trigger %s, che il programma non crea',
                 CASE WHEN c.relkind IN ('v', 'm') THEN 'la vista' ELSE 'la tabella' END, g.tgrelid::regclass,
                 quote_ident(g.tgname))
FROM pg_trigger g JOIN relazioni c ON c.oid = g.tgrelid WHERE NOT g.tgisinternal
UNION ALL
SELECT 5, format('%s %s del ruolo %s', e.nome,
                 CASE e.classe WHEN 'pg_proc'::regclass THEN 'esegue la funzione ' || e.oggetto::regprocedure::text
                               WHEN 'pg_operator'::regclass THEN 'esegue l''operatore ' || e.oggetto::regoperator::text
                               WHEN 'pg_type'::regclass THEN 'usa il tipo ' || e.oggetto::regtype::text
                               WHEN 'pg_collation'::regclass THEN 'usa la collazione ' || e.oggetto::regcollation::text
                               WHEN 'pg_opclass'::regclass THEN (SELECT 'usa la classe di operatori ' ||
                                   c.opcnamespace::regnamespace::text || '.' || quote_ident(c.opcname)
                                   FROM pg_opclass c WHERE c.oid = e.oggetto)
                               ELSE (SELECT 'usa la famiglia di operatori ' || f.opfnamespace::regnamespace::text || '.' ||
                                            quote_ident(f.opfname) FROM pg_opfamily f WHERE f.oid = e.oggetto) END,
                 pg_get_userbyid(e.proprietario))
FROM estranei e
UNION ALL
SELECT 6, format('%s appartiene al ruolo %s', o.nome, pg_get_userbyid(o.proprietario))
FROM oggetti o JOIN schemi s ON s.oid = o.spazio WHERE o.proprietario NOT IN (SELECT oid FROM fidati)
UNION ALL
SELECT 7, format('la tabella %s, fuori dagli schemi del programma, ha la chiave esterna %s verso la tabella %s',
                 k.conrelid::regclass, quote_ident(k.conname), k.confrelid::regclass)
FROM pg_constraint k JOIN relazioni c ON c.oid = k.confrelid
WHERE k.contype = 'f' AND k.conrelid NOT IN (SELECT oid FROM relazioni)
UNION ALL
SELECT 0, r.nome FROM unnest($1) r(nome) WHERE NOT EXISTS (SELECT FROM pg_namespace n WHERE n.nspname = r.nome)
ORDER BY 1, 2;

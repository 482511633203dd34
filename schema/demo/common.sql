-- Ditta dimostrativa nell'archivio comune del menu e i suoi parametri.
-- I conti, le causali e l'esercizio indicati qui sono righe di
-- demo/company.sql. NomeDB lo scrive chi crea l'archivio della ditta.

INSERT INTO Aziende (Azienda, Descrizione, NomeDB, ConnectDB) VALUES ('DEMO', 'Plimor Demo S.r.l.', NULL, NULL);

-- Descrizione della ditta nei titoli delle finestre
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'DescAzie', 'Plimor Demo S.r.l.');

-- Ditta: moneta, partita IVA, numerazioni
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.PartIva', '09876543210');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.Moneta', 'Euro');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.CodEuro', 'Euro');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.CodLira', 'L.');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.OperCambio', '/');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.CambioLiraEuro', '1936,27');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.NumNcSepar', 'N');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.PercRitAccFor', '20');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Ditta.RegIvaVen', 'R');

-- Conti e causali della contabilizzazione
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoFornitori', '40');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroFornitori', '01');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoAcq', '60');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroAcq', '01');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.ContoAcq', '0001');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoIvaAcq', '02');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroIvaAcq', '01');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.ContoIvaAcq', '0001');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoIvaCassaF', '02');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroIvaCassaF', '01');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.ContoIvaCassaF', '0002');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoRitAcc', '02');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroRitAcc', '03');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.ContoRitAcc', '0001');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoOmaggi', '60');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroOmaggi', '03');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.ContoOmaggi', '0001');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.CausOmaggi', 'OM');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoIvaVen', '02');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroIvaVen', '02');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.ContoIvaVen', '0001');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.SaldaCauPagamenti', 'PA');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.GruppoCassaCont', '01');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.MastroCassaCont', '01');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CauCon.ContoCassaCont', '0001');

-- Esercizio contabile 2017 (la data delle fatture di prova), IVA per cassa spenta
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CoGe.AnnoCorr', '2017');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CoGe.DataInizCont', '01/01/2017');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CoGe.DataFineCont', '31/12/2017');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CoGe.ApertoPrec', 'N');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CoGe.IvaCassaAttiva', 'N');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'CoGe.Azzera', 'S');

-- Fatturazione e magazzino
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Fat.FEHubAzie', '001');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Mag.NumDecQta', '2');

-- Opzioni personali che guidano il percorso (i valori sono quelli predefiniti)
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§RigaZeroDescr', 'S');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§InvNotaCredNeg', 'N');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§DatiPagamAutom', 'S');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§FatPassDataReg', 'P');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§ScadNoData', 'N');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§CreaPagAut', 'A');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§PagAutomNoData', 'C');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Plimor.§CassaPrevCreaReg', 'TC07');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.XML.§ContoPrior', 'F');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Scadenze.§NotaCredInvSegno', 'N');
INSERT INTO Parametri (Azienda, Chiave, Valore) VALUES ('DEMO', 'Personal.Articoli.§NoDecInattivi', 'N');

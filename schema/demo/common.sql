-- Parametri della ditta dimostrativa nel deposito del menu. I conti, le
-- causali e l'esercizio indicati qui sono righe di demo/company.sql.
-- NomeDBAzie lo scrive chi crea l'archivio della ditta, che ne conosce il file.

-- La ditta: descrizione nei titoli delle finestre e codice
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'DescAzie', 'Azienda dimostrativa');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'codiceazie', 'DEMO');

-- Ditta: moneta, partita IVA, numerazioni
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.PartIva', '09876543210');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.Moneta', 'Euro');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.CodEuro', 'Euro');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.CodLira', 'L.');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.OperCambio', '/');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.CambioLiraEuro', '1936,27');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.NumNcSepar', 'N');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.PercRitAccFor', '20');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Ditta.RegIvaVen', 'R');

-- Conti e causali della contabilizzazione
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoFornitori', '40');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroFornitori', '01');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoAcq', '60');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroAcq', '01');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.ContoAcq', '0001');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoIvaAcq', '02');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroIvaAcq', '01');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.ContoIvaAcq', '0001');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoIvaCassaF', '02');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroIvaCassaF', '01');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.ContoIvaCassaF', '0002');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoRitAcc', '02');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroRitAcc', '03');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.ContoRitAcc', '0001');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoOmaggi', '60');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroOmaggi', '03');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.ContoOmaggi', '0001');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.CausOmaggi', 'OM');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoIvaVen', '02');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroIvaVen', '02');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.ContoIvaVen', '0001');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.SaldaCauPagamenti', 'PA');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.GruppoCassaCont', '01');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.MastroCassaCont', '01');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CauCon.ContoCassaCont', '0001');

-- Esercizio contabile 2017 (la data delle fatture di prova), IVA per cassa spenta
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CoGe.AnnoCorr', '2017');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CoGe.DataInizCont', '01/01/2017');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CoGe.DataFineCont', '31/12/2017');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CoGe.ApertoPrec', 'N');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CoGe.IvaCassaAttiva', 'N');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'CoGe.Azzera', 'S');

-- Fatturazione e magazzino
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Fat.FEHubAzie', '001');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Mag.NumDecQta', '2');

-- Opzioni personali che guidano il percorso (i valori sono quelli predefiniti)
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§RigaZeroDescr', 'S');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§InvNotaCredNeg', 'N');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§DatiPagamAutom', 'S');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§FatPassDataReg', 'P');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§ScadNoData', 'N');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§CreaPagAut', 'A');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§PagAutomNoData', 'C');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Plimor.§CassaPrevCreaReg', 'TC07');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.XML.§ContoPrior', 'F');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Scadenze.§NotaCredInvSegno', 'N');
INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'Personal.Articoli.§NoDecInattivi', 'N');

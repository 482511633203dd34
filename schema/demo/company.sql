-- Righe della ditta dimostrativa: quanto serve per caricare una fattura
-- FatturaPA ricevuta dal fornitore ALPHA SRL (partita IVA 01234567890),
-- riconoscerne fornitore, codici IVA, causale e pagamento, contabilizzarla
-- nell'esercizio 2017 e stamparla. I parametri della ditta che puntano a
-- queste righe (conti, causali, esercizio) sono in demo/common.sql.
-- Dove i programmi distinguono Null da testo vuoto si scrive NULL.

-- Monete
INSERT INTO Monete (Moneta, Descrizione, Iso, NumDec, NumDecGest, Operatore, Cee) VALUES ('Euro', 'Euro', 'EUR', 2, 2, '/', 'S');
INSERT INTO Monete (Moneta, Descrizione, Iso, NumDec, NumDecGest, Operatore, Cee) VALUES ('L.', 'Lire italiane', 'ITL', 0, 0, '/', 'S');

-- Stati
INSERT INTO Stati (Iso, Stato) VALUES ('IT', 'ITALIA');
INSERT INTO Stati (Iso, Stato) VALUES ('SM', 'SAN MARINO');
INSERT INTO Stati (Iso, Stato) VALUES ('AT', 'AUSTRIA');
INSERT INTO Stati (Iso, Stato) VALUES ('CH', 'SVIZZERA');
INSERT INTO Stati (Iso, Stato) VALUES ('DE', 'GERMANIA');
INSERT INTO Stati (Iso, Stato) VALUES ('FR', 'FRANCIA');

-- Piano dei conti: gruppi (Mastro e Conto vuoti) e mastri (Conto vuoto)
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('01', '', '', 'Disponibilità liquide');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('01', '01', '', 'Cassa e banche');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('02', '', '', 'Erario');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('02', '01', '', 'IVA su acquisti');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('02', '02', '', 'IVA su vendite');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('02', '03', '', 'Ritenute');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('30', '', '', 'Clienti');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('30', '01', '', 'Clienti Italia');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('40', '', '', 'Fornitori');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('40', '01', '', 'Fornitori Italia');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('60', '', '', 'Costi');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('60', '01', '', 'Acquisti');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('60', '02', '', 'Contributi previdenziali');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('60', '03', '', 'Omaggi');

-- Conti generali (Tipo "1")
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('01', '01', '0001', '1', 'Cassa', 'N');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('02', '01', '0001', '1', 'IVA su acquisti', 'N');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('02', '01', '0002', '1', 'IVA per cassa su acquisti', 'N');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('02', '02', '0001', '1', 'IVA su vendite', 'N');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('02', '03', '0001', '1', 'Erario c/ritenute', 'N');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('60', '01', '0001', '1', 'Acquisti merci', 'N');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('60', '02', '0001', '1', 'Contributi cassa previdenza', 'N');
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Ventilazione) VALUES ('60', '03', '0001', '1', 'Omaggi', 'N');

-- Cliente collegato per le autofatture in inversione contabile (Tipo "3")
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, RagSoc, Moneta, Stato, DataAp)
    VALUES ('30', '01', '0001', '3', 'Cliente collegato RC', 'Cliente collegato RC', 'Euro', 'ITALIA', '2017-01-01');

-- Fornitore dei campioni FatturaPA (Tipo "2"), riconosciuto dalla partita IVA.
-- Cancellarlo per provare la creazione del fornitore in 40-01.
INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, CodFisc, Descrizione, RagSoc, StatoGiurid,
                        Indirizzo, CAP, Pr, Comune, Stato, DataAp, Moneta, Pagamento, Banca, CCorrente, RagRB,
                        GruppoContr, MastroContr, ContoContr, FEContoPrior, Iva, IvaCassaDisabil,
                        BlackList, SoggRitAcconto, OperazRilev, Ventilazione, PercRitAcc)
    VALUES ('40', '01', '0001', '2', '01234567890', NULL, 'ALPHA SRL', 'ALPHA SRL', 'G',
            'VIALE ROMA 543', '07100', 'SS', 'SASSARI', 'ITALIA', '2017-01-01', 'Euro', 'RD', NULL, NULL, 'N',
            '60', '01', '0001', 'F', NULL, 'N',
            'N', 'N', 'N', 'N', 0);

-- Codici IVA: FENatura è Null per i codici imponibili.
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('22', 'IVA 22%', 22, NULL, 1, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('10', 'IVA 10%', 10, NULL, 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('5', 'IVA 5%', 5, NULL, 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('4', 'IVA 4%', 4, NULL, 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('0', 'IVA 0%', 0, NULL, 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, TipoIva, PercNonDetr) VALUES ('22I', 'IVA 22% indetr. 40%', 22, NULL, 0, '1', 40);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N1', 'Escluso art.15', 0, 'N1', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N2', 'Non soggetto', 0, 'N2', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N21', 'Non sogg. artt. 7-7septies', 0, 'N2.1', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N22', 'Non soggetto altri casi', 0, 'N2.2', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N3', 'Non imponibile', 0, 'N3', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N31', 'Non imp. esportazioni', 0, 'N3.1', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N32', 'Non imp. cessioni intracom.', 0, 'N3.2', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N33', 'Non imp. verso San Marino', 0, 'N3.3', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N34', 'Non imp. assimilate export', 0, 'N3.4', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N35', 'Non imp. dich. d''intento', 0, 'N3.5', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N36', 'Non imp. altre operazioni', 0, 'N3.6', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N4', 'Esente', 0, 'N4', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N5', 'Regime del margine', 0, 'N5', 0, 0);
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N6', 'Inversione contabile', 0, 'N6', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N61', 'Inv. cont. rottami', 0, 'N6.1', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N62', 'Inv. cont. oro e argento', 0, 'N6.2', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N63', 'Inv. cont. subappalto edile', 0, 'N6.3', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N64', 'Inv. cont. fabbricati', 0, 'N6.4', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N65', 'Inv. cont. telefoni cellulari', 0, 'N6.5', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N66', 'Inv. cont. prod. elettronici', 0, 'N6.6', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N67', 'Inv. cont. comparto edile', 0, 'N6.7', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N68', 'Inv. cont. settore energetico', 0, 'N6.8', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr, RevCharge) VALUES ('N69', 'Inv. cont. altri casi', 0, 'N6.9', 0, 0, 'S');
INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior, PercNonDetr) VALUES ('N7', 'IVA assolta in altro stato UE', 0, 'N7', 0, 0);

-- Causali. FR ha priorità minore di FA: una fattura senza righe N6 sceglie FA.
INSERT INTO Causali (Causale, DescrAgg, TipoCausale, TipoReg, SegnoPrinc, Prefisso, RevCharge, FATipoDoc, FA_TD_Prior,
                     InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee,
                     IvaGruppo, IvaMastro, IvaConto, CausRit)
    VALUES ('FA', 'Fattura di acquisto', 'A', 'A', 'A', 'A', 'N', 'TD01', 1, 'N', 'N', 'N', 'N', 'N', 'N', 'N', '02', '01', '0001', 'RA');
INSERT INTO Causali (Causale, DescrAgg, TipoCausale, TipoReg, SegnoPrinc, Prefisso, RevCharge, FATipoDoc, FA_TD_Prior,
                     InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee,
                     IvaGruppo, IvaMastro, IvaConto)
    VALUES ('NA', 'Nota credito acquisto', 'A', 'A', 'D', 'A', 'N', 'TD04', 1, 'N', 'N', 'N', 'N', 'N', 'N', 'N', '02', '01', '0001');
INSERT INTO Causali (Causale, DescrAgg, TipoCausale, TipoReg, SegnoPrinc, Prefisso, RevCharge, FATipoDoc, FA_TD_Prior,
                     InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee,
                     IvaGruppo, IvaMastro, IvaConto)
    VALUES ('ND', 'Nota debito acquisto', 'A', 'A', 'A', 'A', 'N', 'TD05', 1, 'N', 'N', 'N', 'N', 'N', 'N', 'N', '02', '01', '0001');
INSERT INTO Causali (Causale, DescrAgg, TipoCausale, TipoReg, SegnoPrinc, Prefisso, RevCharge, FATipoDoc, FA_TD_Prior,
                     InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee,
                     IvaGruppo, IvaMastro, IvaConto, CausConcatenata)
    VALUES ('FR', 'Acquisto reverse charge', 'A', 'A', 'A', 'A', 'S', 'TD01', 0, 'N', 'N', 'N', 'N', 'N', 'N', 'N', '02', '01', '0001', 'AR');
INSERT INTO Causali (Causale, DescrAgg, TipoCausale, TipoReg, SegnoPrinc, Prefisso, RevCharge,
                     InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee,
                     IvaGruppo, IvaMastro, IvaConto, PartGruppo, PartMastro, PartConto, CausConcatenata)
    VALUES ('AR', 'Autofattura RC vendite', 'V', 'V', 'D', 'R', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', '02', '02', '0001', '30', '01', '0001', 'GR');
INSERT INTO Causali (Causale, DescrAgg, InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee)
    VALUES ('GR', 'Giroconto RC', 'N', 'N', 'N', 'N', 'N', 'N', 'N');
INSERT INTO Causali (Causale, DescrAgg, TipoCausale, InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee,
                     PartGruppo, PartMastro, PartConto)
    VALUES ('PA', 'Pagamento fornitore', 'P', 'N', 'N', 'N', 'N', 'N', 'N', 'N', '01', '01', '0001');
INSERT INTO Causali (Causale, DescrAgg, InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee,
                     CoPartGruppo, CoPartMastro, CoPartConto)
    VALUES ('RA', 'Ritenuta d''acconto', 'N', 'N', 'N', 'N', 'N', 'N', 'N', '02', '03', '0001');
INSERT INTO Causali (Causale, DescrAgg, InValuta, Trasportatori, FattDett, RegimeMargine, RegInsoluto, IntraCee, ImportNoCee)
    VALUES ('OM', 'Omaggi', 'N', 'N', 'N', 'N', 'N', 'N', 'N');

-- Tipi e condizioni di pagamento
INSERT INTO PagTipi (PagTipo, Descrizione, FETipPag, AFETipPag, RegIncAut) VALUES ('RD', 'Rimessa diretta', 'MP01', NULL, 'N');
INSERT INTO PagTipi (PagTipo, Descrizione, FETipPag, AFETipPag, RegIncAut) VALUES ('BB', 'Bonifico bancario', 'MP05', NULL, 'N');
INSERT INTO PagTipi (PagTipo, Descrizione, FETipPag, AFETipPag, RegIncAut) VALUES ('RB', 'Ricevuta bancaria', 'MP12', NULL, 'S');
INSERT INTO PagTipi (PagTipo, Descrizione, FETipPag, AFETipPag, RegIncAut) VALUES ('SD', 'SEPA Direct Debit', 'MP19', NULL, 'N');

-- Decorrenza "F" = fine mese del documento; Periodicita "M" = ogni NumGGMM mesi.
INSERT INTO Pagamenti (Pagamento, Descrizione, PagTipo, Decorrenza, Periodicita, NumScad, TrattamIva, GiornoFisso, NumGGMM, ScadValuta)
    VALUES ('RD', 'Rimessa diretta', 'RD', NULL, 'M', 0, 'N', 0, 0, 'N');
INSERT INTO Pagamenti (Pagamento, Descrizione, PagTipo, Decorrenza, Periodicita, NumScad, TrattamIva, GiornoFisso, NumGGMM, ScadValuta)
    VALUES ('BB30', 'Bonifico 30 gg fine mese', 'BB', 'F', 'M', 1, 'N', 0, 1, 'N');
INSERT INTO Pagamenti (Pagamento, Descrizione, PagTipo, Decorrenza, Periodicita, NumScad, TrattamIva, GiornoFisso, NumGGMM, ScadValuta)
    VALUES ('BB3060', 'Bonifico 30/60 gg fine mese', 'BB', 'F', 'M', 2, 'N', 0, 1, 'N');
INSERT INTO Pagamenti (Pagamento, Descrizione, PagTipo, Decorrenza, Periodicita, NumScad, TrattamIva, GiornoFisso, NumGGMM, ScadValuta)
    VALUES ('RB3060', 'Ri.Ba. 30/60 gg fine mese', 'RB', 'F', 'M', 2, 'N', 0, 1, 'N');

-- Banche: IBAN IT60X0542811101000000123456
INSERT INTO Banche (Banca, Descrizione, Abi, Cab, CodContrIban, Cin, CCorrente)
    VALUES ('B001', 'Banca dimostrativa', '05428', '11101', 'IT60', 'X', '000000123456');

-- Spese: cassa previdenziale e spese di trasporto
INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto, AFETipoSpesa)
    VALUES ('CP', 'Cassa previdenza', 'S', 4, '60', '02', '0001', NULL);
INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto, AFETipoSpesa)
    VALUES ('TR', 'Spese di trasporto', 'N', NULL, '60', '01', '0001', 'SP03');

-- Esercizi, liquidazione IVA (attività "." come i nuovi registri) e registri IVA
INSERT INTO TabEseCoge (Anno, TipoContabilita) VALUES (2014, 'G');
INSERT INTO TabEseCoge (Anno, TipoContabilita) VALUES (2015, 'G');
INSERT INTO TabEseCoge (Anno, TipoContabilita) VALUES (2016, 'G');
INSERT INTO TabEseCoge (Anno, TipoContabilita) VALUES (2017, 'G');
INSERT INTO IvaRiep (Anno, DitAttivita, TipoLiq) VALUES (2014, '.', 'T');
INSERT INTO IvaRiep (Anno, DitAttivita, TipoLiq) VALUES (2015, '.', 'T');
INSERT INTO IvaRiep (Anno, DitAttivita, TipoLiq) VALUES (2016, '.', 'T');
INSERT INTO IvaRiep (Anno, DitAttivita, TipoLiq) VALUES (2017, '.', 'T');
INSERT INTO LibriIva (Anno, TipoReg, Pref, NumDoc, DataUltDoc, NumDocNC, DataUltDocNC, Intestazione, Attivita, Trasportatori)
    VALUES (2017, 'A', 'A', 0, NULL, 0, NULL, 'Registro acquisti', '.', 'N');
INSERT INTO LibriIva (Anno, TipoReg, Pref, NumDoc, DataUltDoc, NumDocNC, DataUltDocNC, Intestazione, Attivita, Trasportatori)
    VALUES (2017, 'V', 'R', 0, NULL, 0, NULL, 'Registro vendite reverse charge', '.', 'N');

-- Impostazioni della fatturazione: la riga che il progressivo di invio aggiorna
INSERT INTO TabFatt (Riga, FeProgrInvioCedente) VALUES (1, NULL);

-- Decodifiche FatturaPA, dai codici e dalle descrizioni dello schema 1.2.2
-- >>> blocco decodifiche generato da tools/genera_schema.py: non modificare a mano
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD01', 'Fattura');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD02', 'Acconto / anticipo su fattura');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD03', 'Acconto / anticipo su parcella');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD04', 'Nota di credito');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD05', 'Nota di debito');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD06', 'Parcella');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD16', 'Integrazione fattura reverse charge interno');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD17', 'Integrazione/autofattura per acquisto servizi dall''estero');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD18', 'Integrazione per acquisto di beni intracomunitari');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD19', 'Integrazione/autofattura per acquisto di beni ex art.17 c.2 DPR 633/72');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD20', 'Autofattura per regolarizzazione e integrazione delle fatture (ex art.6 c.8 e 9-bis d.lgs.471/97 o art.46 c.5 D.L. 331/93');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD21', 'Autofattura per splafonamento');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD22', 'Estrazione benida Deposito IVA');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD23', 'Estrazione beni da Deposito IVA con versamento dell''IVA');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD24', 'Fattura differita di cui all''art.21, comma 4, terzo periodo lett. a) DPR 633/72');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD25', 'Fattura differita di cui all''art.21, comma 4, terzo periodo lett. b) DPR 633/72');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD26', 'Cessione di beni ammortizzabili e per passaggi interni (ex art.36 DPR 633/72)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD27', 'Fattura per autoconsumo o per cessioni gratuite senza rivalsa');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD28', 'Acquisti da San Marino con IVA (fattura cartacea)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD07', 'Fattura semplificata');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD08', 'Nota di credito semplificata');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipDoc', 'TD09', 'Nota di debito semplificata');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N1', 'Escluse ex. art. 15 del D.P.R. 633/1972');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N2', 'Non soggette');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N2.1', 'Non soggette ad IVA ai sensi degli artt. da 7 a 7-septies del DPR 633/72');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N2.2', 'Non soggette - altri casi');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N3', 'Non imponibili');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N3.1', 'Non Imponibili - esportazioni');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N3.2', 'Non Imponibili - cessioni intracomunitarie');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N3.3', 'Non Imponibili - cessioni verso San Marino');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N3.4', 'Non Imponibili - operazioni assimilate alle cessioni all''esportazione');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N3.5', 'Non Imponibili - a seguito di dichiarazioni d''intento');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N3.6', 'Non Imponibili - altre operazioni che non concorrono alla formazione del plafond');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N4', 'Esenti');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N5', 'Regime del margine/IVA non esposta in fattura');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6', 'Inversione contabile (per le operazioni in reverse charge ovvero nei casi di autofatturazione per acquisti extra UE di servizi ovvero per importazioni di beni nei soli casi previsti)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.1', 'Inversione contabile - cessione di rottami e altri materiali di recupero');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.2', 'Inversione contabile - cessione di oro e argento ai sensi della legge 7/2000 nonché di oreficeria usata ad OPO');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.3', 'Inversione contabile - subappalto nel settore edile');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.4', 'Inversione contabile - cessione di fabbricati');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.5', 'Inversione contabile - cessione di telefoni cellulari');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.6', 'Inversione contabile - cessione di prodotti elettronici');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.7', 'Inversione contabile - prestazioni comparto edile e settori connessi');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.8', 'Inversione contabile - operazioni settore energetico');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N6.9', 'Inversione contabile - altri casi');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FENatura', 'N7', 'IVA assolta in altro stato UE (prestazione di servizi di telecomunicazioni, tele-radiodiffusione ed elettronici ex art. 7-octies lett. a, b, art. 74-sexies DPR 633/72)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP01', 'contanti');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP02', 'assegno');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP03', 'assegno circolare');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP04', 'contanti presso Tesoreria');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP05', 'bonifico');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP06', 'vaglia cambiario');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP07', 'bollettino bancario');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP08', 'carta di pagamento');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP09', 'RID');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP10', 'RID utenze');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP11', 'RID veloce');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP12', 'RIBA');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP13', 'MAV');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP14', 'quietanza erario');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP15', 'giroconto su conti di contabilità speciale');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP16', 'domiciliazione bancaria');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP17', 'domiciliazione postale');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP18', 'bollettino di c/c postale');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP19', 'SEPA Direct Debit');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP20', 'SEPA Direct Debit CORE');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP21', 'SEPA Direct Debit B2B');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP22', 'Trattenuta su somme già riscosse');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FEModPag', 'MP23', 'PagoPA');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC01', 'Cassa nazionale previdenza e assistenza avvocati e procuratori legali');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC02', 'Cassa previdenza dottori commercialisti');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC03', 'Cassa previdenza e assistenza geometri');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC04', 'Cassa nazionale previdenza e assistenza ingegneri e architetti liberi professionisti');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC05', 'Cassa nazionale del notariato');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC06', 'Cassa nazionale previdenza e assistenza ragionieri e periti commerciali');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC07', 'Ente nazionale assistenza agenti e rappresentanti di commercio (ENASARCO)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC08', 'Ente nazionale previdenza e assistenza consulenti del lavoro (ENPACL)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC09', 'Ente nazionale previdenza e assistenza medici (ENPAM)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC10', 'Ente nazionale previdenza e assistenza farmacisti (ENPAF)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC11', 'Ente nazionale previdenza e assistenza veterinari (ENPAV)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC12', 'Ente nazionale previdenza e assistenza impiegati dell''agricoltura (ENPAIA)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC13', 'Fondo previdenza impiegati imprese di spedizione e agenzie marittime');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC14', 'Istituto nazionale previdenza giornalisti italiani (INPGI)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC15', 'Opera nazionale assistenza orfani sanitari italiani (ONAOSI)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC16', 'Cassa autonoma assistenza integrativa giornalisti italiani (CASAGIT)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC17', 'Ente previdenza periti industriali e periti industriali laureati (EPPI)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC18', 'Ente previdenza e assistenza pluricategoriale (EPAP)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC19', 'Ente nazionale previdenza e assistenza biologi (ENPAB)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC20', 'Ente nazionale previdenza e assistenza professione infermieristica (ENPAPI)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC21', 'Ente nazionale previdenza e assistenza psicologi (ENPAP)');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoCassa', 'TC22', 'INPS');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoRitenuta', 'RT01', 'Ritenuta di acconto persone fisiche');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoRitenuta', 'RT02', 'Ritenuta di acconto persone giuridiche');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoRitenuta', 'RT03', 'Contributo INPS');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoRitenuta', 'RT04', 'Contributo ENASARCO');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoRitenuta', 'RT05', 'Contributo ENPAM');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FETipoRitenuta', 'RT06', 'Altro contributo previdenziale');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'A', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'B', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'C', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'D', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'E', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'G', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'H', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'I', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'L', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'M', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'N', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'O', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'P', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'Q', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'R', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'S', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'T', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'U', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'V', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'W', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'X', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'Y', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'Z', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'L1', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'M1', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'M2', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'O1', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'V1', NULL);
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('FE770', 'ZO', NULL);
-- <<< fine del blocco decodifiche

-- Codici Assosoftware dei tipi di pagamento (la stampa toglie gli ultimi sette
-- caratteri della descrizione) e delle esenzioni IVA
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('AFETipPag', 'BB', 'Bonifico bancario - MP05');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('AFETipPag', 'RB', 'Ricevuta bancaria - MP12');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('AFETipPag', 'RD', 'Rimessa diretta - MP01');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('AFEIvaEse', 'ES10', 'Esente art. 10 DPR 633/72');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('AFEIvaEse', 'NI8A', 'Non imponibile art. 8 c. 1 lett. a) DPR 633/72');
INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('AFEIvaEse', 'FC15', 'Escluso art. 15 DPR 633/72');

-- Tipi di documento delle fatture emesse: le note di credito hanno segno "-"
INSERT INTO FattDocumenti (FattDocumento, Segno, Causale) VALUES ('FT', '+', NULL);
INSERT INTO FattDocumenti (FattDocumento, Segno, Causale) VALUES ('NC', '-', NULL);

-- Archivio della ditta: le tabelle che Plimor legge e scrive.
--
-- Lo stesso testo vale per SQLite e per PostgreSQL:
--   * testi VARCHAR(n): lo strato dati fa rispettare la larghezza dichiarata;
--   * importi NUMERIC(19,4), letti e scritti come valuta esatta a 4 decimali;
--   * "S"/"N" in VARCHAR(1); date DATE, date con ora TIMESTAMP;
--   * nessun valore predefinito diverso da NULL, salvo le priorità: i
--     programmi distinguono Null da testo vuoto;
--   * codici e chiavi di testo si confrontano senza badare alle maiuscole
--     (COLLATE PLIMOR_NOCASE, la collazione del programma: in SQLite lo strato
--     dati la registra su ogni sua connessione, e un programma che non la
--     conosce rifiuta queste colonne invece di scriverle in un altro ordine;
--     su PostgreSQL la crea postgresql.sql, da eseguire prima di questo file
--     nella stessa sessione di psql).
-- I blocchi "generati" vengono da tools/genera_schema.py.

-- Versione dello schema: ogni aggiornamento successivo aggiunge la sua riga.
CREATE TABLE VersioneSchema (
    Versione    INTEGER NOT NULL,
    Descrizione VARCHAR(255),
    DataAgg     TIMESTAMP,
    PRIMARY KEY (Versione)
);
INSERT INTO VersioneSchema (Versione, Descrizione, DataAgg) VALUES (1, 'Schema iniziale', CURRENT_TIMESTAMP);

-- ===================================================================
-- Fatture ricevute
-- ===================================================================

-- >>> blocco fatture ricevute generato da tools/genera_schema.py: non modificare a mano
-- Testata della fattura ricevuta: una riga per documento caricato.
CREATE TABLE FatXmlTest (
    -- chiave e colonne di controllo
    XmlAnno                             SMALLINT NOT NULL,
    XmlNumRif                           INTEGER NOT NULL,
    NomeFile                            VARCHAR(255) COLLATE PLIMOR_NOCASE NOT NULL,
    FEIDHub                             VARCHAR(80) COLLATE PLIMOR_NOCASE,
    DataRicSdi                          TIMESTAMP,
    identificativoSdi                   VARCHAR(20),
    Stampato                            VARCHAR(1),
    Contabilizzato                      VARCHAR(1),
    PreDoc                              VARCHAR(1),
    Pagamento                           VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Ufficio                             VARCHAR(60),
    Ivata                               VARCHAR(1),
    GruppoCassaPrev                     VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroCassaPrev                     VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoCassaPrev                      VARCHAR(10) COLLATE PLIMOR_NOCASE,
    GruppoFor                           VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroFor                           VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoFor                            VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Causale                             VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PreProt                             VARCHAR(5),
    Moneta                              VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Banca                               VARCHAR(10) COLLATE PLIMOR_NOCASE,
    IdCaricamento                       VARCHAR(40),
    -- FatturaElettronicaHeader/DatiTrasmissione
    DT_IdTrasmittente_IdPaese           VARCHAR(2),
    DT_IdTrasmittente_IdCodice          VARCHAR(28),
    DT_ProgressivoInvio                 VARCHAR(10),
    DT_FormatoTrasmissione              VARCHAR(5),
    DT_CodiceDestinatario               VARCHAR(7),
    DT_PECDestinatario                  VARCHAR(256),
    DT_ContattiTrasmittente_Telefono    VARCHAR(12),
    DT_ContattiTrasmittente_Email       VARCHAR(256),
    -- FatturaElettronicaHeader/CedentePrestatore (e la forma semplificata)
    CP_DA_IdFiscaleIVA_IdPaese          VARCHAR(2),
    CP_DA_IdFiscaleIVA_IdCodice         VARCHAR(28) COLLATE PLIMOR_NOCASE,
    CP_DA_CodiceFiscale                 VARCHAR(16) COLLATE PLIMOR_NOCASE,
    CP_DA_Anagrafica_Denominazione      VARCHAR(80),
    CP_DA_Anagrafica_Nome               VARCHAR(60),
    CP_DA_Anagrafica_Cognome            VARCHAR(60),
    CP_DA_Anagrafica_Titolo             VARCHAR(10),
    CP_DA_Anagrafica_CodEORI            VARCHAR(17),
    CP_DA_AlboProfessionale             VARCHAR(60),
    CP_DA_ProvinciaAlbo                 VARCHAR(2),
    CP_DA_NumeroIscrizioneAlbo          VARCHAR(60),
    CP_DA_DataIscrizioneAlbo            DATE,
    CP_DA_RegimeFiscale                 VARCHAR(4),
    CP_Sede_Indirizzo                   VARCHAR(60),
    CP_Sede_NumeroCivico                VARCHAR(8),
    CP_Sede_CAP                         VARCHAR(5),
    CP_Sede_Comune                      VARCHAR(60),
    CP_Sede_Provincia                   VARCHAR(2),
    CP_Sede_Nazione                     VARCHAR(2),
    CP_SO_Indirizzo                     VARCHAR(60),
    CP_SO_NumeroCivico                  VARCHAR(8),
    CP_SO_CAP                           VARCHAR(5),
    CP_SO_Comune                        VARCHAR(60),
    CP_SO_Provincia                     VARCHAR(2),
    CP_SO_Nazione                       VARCHAR(2),
    CP_REA_Ufficio                      VARCHAR(2),
    CP_REA_NumeroREA                    VARCHAR(20),
    CP_REA_CapitaleSociale              NUMERIC(19,4),
    CP_REA_SocioUnico                   VARCHAR(2),
    CP_REA_StatoLiquidazione            VARCHAR(2),
    CP_Contatti_Telefono                VARCHAR(12),
    CP_Contatti_Fax                     VARCHAR(12),
    CP_Contatti_Email                   VARCHAR(256),
    CP_RiferimentoAmministrazione       VARCHAR(20),
    CP_RappresentanteFiscale            TEXT,
    -- FatturaElettronicaHeader/RappresentanteFiscale
    RF_DA_IdFiscaleIVA_IdPaese          VARCHAR(2),
    RF_DA_IdFiscaleIVA_IdCodice         VARCHAR(28) COLLATE PLIMOR_NOCASE,
    RF_DA_CodiceFiscale                 VARCHAR(16) COLLATE PLIMOR_NOCASE,
    RF_DA_Anagrafica_Denominazione      VARCHAR(80),
    RF_DA_Anagrafica_Nome               VARCHAR(60),
    RF_DA_Anagrafica_Cognome            VARCHAR(60),
    RF_DA_Anagrafica_Titolo             VARCHAR(10),
    RF_DA_Anagrafica_CodEORI            VARCHAR(17),
    -- FatturaElettronicaHeader/CessionarioCommittente (e la forma semplificata)
    CC_DA_IdFiscaleIVA_IdPaese          VARCHAR(2),
    CC_DA_IdFiscaleIVA_IdCodice         VARCHAR(28) COLLATE PLIMOR_NOCASE,
    CC_DA_CodiceFiscale                 VARCHAR(16) COLLATE PLIMOR_NOCASE,
    CC_DA_Anagrafica_Denominazione      VARCHAR(80),
    CC_DA_Anagrafica_Nome               VARCHAR(60),
    CC_DA_Anagrafica_Cognome            VARCHAR(60),
    CC_DA_Anagrafica_Titolo             VARCHAR(10),
    CC_DA_Anagrafica_CodEORI            VARCHAR(17),
    CC_Sede_Indirizzo                   VARCHAR(60),
    CC_Sede_NumeroCivico                VARCHAR(8),
    CC_Sede_CAP                         VARCHAR(5),
    CC_Sede_Comune                      VARCHAR(60),
    CC_Sede_Provincia                   VARCHAR(2),
    CC_Sede_Nazione                     VARCHAR(2),
    CC_SO_Indirizzo                     VARCHAR(60),
    CC_SO_NumeroCivico                  VARCHAR(8),
    CC_SO_CAP                           VARCHAR(5),
    CC_SO_Comune                        VARCHAR(60),
    CC_SO_Provincia                     VARCHAR(2),
    CC_SO_Nazione                       VARCHAR(2),
    CC_RF_IdFiscaleIVA_IdPaese          VARCHAR(2),
    CC_RF_IdFiscaleIVA_IdCodice         VARCHAR(28) COLLATE PLIMOR_NOCASE,
    CC_RF_Denominazione                 VARCHAR(80),
    CC_RF_Nome                          VARCHAR(60),
    CC_RF_Cognome                       VARCHAR(60),
    -- FatturaElettronicaHeader/TerzoIntermediarioOSoggettoEmittente
    TISE_DA_IdFiscaleIVA_IdPaese        VARCHAR(2),
    TISE_DA_IdFiscaleIVA_IdCodice       VARCHAR(28) COLLATE PLIMOR_NOCASE,
    TISE_DA_CodiceFiscale               VARCHAR(16) COLLATE PLIMOR_NOCASE,
    TISE_DA_Anagrafica_Denominazione    VARCHAR(80),
    TISE_DA_Anagrafica_Nome             VARCHAR(60),
    TISE_DA_Anagrafica_Cognome          VARCHAR(60),
    TISE_DA_Anagrafica_Titolo           VARCHAR(10),
    TISE_DA_Anagrafica_CodEORI          VARCHAR(17),
    SoggettoEmittente                   VARCHAR(2),
    -- FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento
    DGD_TipoDocumento                   VARCHAR(4),
    DGD_Divisa                          VARCHAR(3),
    DGD_Data                            DATE,
    DGD_Numero                          VARCHAR(20),
    DGD_ImportoTotaleDocumento          NUMERIC(19,4),
    DGD_Arrotondamento                  NUMERIC(19,4),
    DGD_Causale                         TEXT,
    DGD_Art73                           VARCHAR(2),
    DGD_BolloVirtuale                   VARCHAR(2),
    DGD_DR_TipoRitenuta                 VARCHAR(4),
    DGD_DR_ImportoRitenuta              NUMERIC(19,4),
    DGD_DR_AliquotaRitenuta             NUMERIC(19,4),
    DGD_DR_CausalePagamento             VARCHAR(2),
    DGD_DB_BolloVirtuale                VARCHAR(2),
    DGD_DB_ImportoBollo                 NUMERIC(19,4),
    -- FatturaElettronicaBody/DatiGenerali/DatiTrasporto
    DGD_DT_DAV_IdFiscaleIVA_IdPaese     VARCHAR(2),
    DGD_DT_DAV_IdFiscaleIVA_IdCodice    VARCHAR(28) COLLATE PLIMOR_NOCASE,
    DGD_DT_DAV_CodiceFiscale            VARCHAR(16) COLLATE PLIMOR_NOCASE,
    DGD_DT_DAV_Anagrafica_Denominazione VARCHAR(80),
    DGD_DT_DAV_Anagrafica_Nome          VARCHAR(60),
    DGD_DT_DAV_Anagrafica_Cognome       VARCHAR(60),
    DGD_DT_DAV_Anagrafica_Titolo        VARCHAR(10),
    DGD_DT_DAV_Anagrafica_CodEORI       VARCHAR(17),
    DGD_DT_DAV_NumeroLicenzaGuida       VARCHAR(20),
    DGD_DT_MezzoTrasporto               VARCHAR(80),
    DGD_DT_CausaleTrasporto             VARCHAR(100),
    DGD_DT_NumeroColli                  NUMERIC(19,4),
    DGD_DT_Descrizione                  VARCHAR(100),
    DGD_DT_UnitaMisuraPeso              VARCHAR(10),
    DGD_DT_PesoLordo                    NUMERIC(19,4),
    DGD_DT_PesoNetto                    NUMERIC(19,4),
    DGD_DT_DataOraRitiro                TIMESTAMP,
    DGD_DT_DataInizioTrasporto          DATE,
    DGD_DT_TipoResa                     VARCHAR(3),
    DGD_DT_DataOraConsegna              TIMESTAMP,
    DGD_DT_IR_Indirizzo                 VARCHAR(60),
    DGD_DT_IR_NumeroCivico              VARCHAR(8),
    DGD_DT_IR_CAP                       VARCHAR(5),
    DGD_DT_IR_Comune                    VARCHAR(60),
    DGD_DT_IR_Provincia                 VARCHAR(2),
    DGD_DT_IR_Nazione                   VARCHAR(2),
    -- FatturaElettronicaBody/DatiVeicoli
    DV_Data                             DATE,
    DV_TotalePercorso                   VARCHAR(15),
    PRIMARY KEY (XmlAnno, XmlNumRif)
);
CREATE UNIQUE INDEX UX_FatXmlTest_NomeFile ON FatXmlTest (NomeFile);
CREATE UNIQUE INDEX UX_FatXmlTest_FEIDHub ON FatXmlTest (FEIDHub) WHERE FEIDHub IS NOT NULL AND FEIDHub <> '';
CREATE INDEX IX_FatXmlTest_DataRicSdi ON FatXmlTest (DataRicSdi);
CREATE INDEX IX_FatXmlTest_DGD_Data ON FatXmlTest (DGD_Data);
CREATE INDEX IX_FatXmlTest_PartitaIva ON FatXmlTest (CP_DA_IdFiscaleIVA_IdCodice);

-- Righe della fattura ricevuta (DettaglioLinee, o un blocco DatiBeniServizi della semplificata).
CREATE TABLE FatXmlDett (
    XmlAnno                    SMALLINT NOT NULL,
    XmlNumRif                  INTEGER NOT NULL,
    XmlRigDet                  INTEGER NOT NULL,
    -- FatturaElettronicaBody/DatiBeniServizi/DettaglioLinee e FatturaElettronicaBody/DatiBeniServizi (semplificata)
    NumeroLinea                INTEGER,
    TipoCessionePrestazione    VARCHAR(2),
    CA_CodiceTipo              VARCHAR(35),
    CA_CodiceValore            VARCHAR(35),
    Descrizione                VARCHAR(1000),
    Quantita                   NUMERIC(19,4),
    QuantitaStr                VARCHAR(21),
    UnitaMisura                VARCHAR(10),
    DataInizioPeriodo          DATE,
    DataFinePeriodo            DATE,
    PrezzoUnitario             NUMERIC(19,4),
    PrezzoUnitarioStr          VARCHAR(21),
    PrezzoTotale               NUMERIC(19,4),
    PrezzoTotaleStr            VARCHAR(21),
    AliquotaIVA                NUMERIC(19,4),
    Ritenuta                   VARCHAR(2),
    Natura                     VARCHAR(4),
    RiferimentoAmministrazione VARCHAR(20),
    RiferimentoNormativo       VARCHAR(100),
    Imposta                    NUMERIC(19,4),
    -- colonne ricavate e scritte dagli editor
    SM_Tipo                    VARCHAR(2),
    SM_Percentuale             VARCHAR(255),
    SM_Importo                 NUMERIC(19,4),
    SM_ImportoStr              VARCHAR(25),
    Articolo                   VARCHAR(30) COLLATE PLIMOR_NOCASE,
    GruppoCPartita             VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroCPartita             VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoCPartita              VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Omaggio                    VARCHAR(1),
    TipoRiga                   VARCHAR(4),
    KitPadreFiglio             VARCHAR(1),
    KitRifRiga                 INTEGER,
    SpesaTrasporto             VARCHAR(1),
    SpesaBollo                 VARCHAR(1),
    SpesaIncasso               VARCHAR(1),
    NumIvaDoppia               SMALLINT,
    Iva                        VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (XmlAnno, XmlNumRif, XmlRigDet)
);

-- Riepilogo IVA della fattura ricevuta (DatiRiepilogo).
CREATE TABLE FatXmlIva (
    XmlAnno              SMALLINT NOT NULL,
    XmlNumRif            INTEGER NOT NULL,
    XmlRigDet            INTEGER NOT NULL,
    -- FatturaElettronicaBody/DatiBeniServizi/DatiRiepilogo
    AliquotaIVA          NUMERIC(19,4),
    Natura               VARCHAR(4),
    SpeseAccessorie      NUMERIC(19,4),
    Arrotondamento       NUMERIC(19,4),
    ImponibileImporto    NUMERIC(19,4),
    Imposta              NUMERIC(19,4),
    EsigibilitaIVA       VARCHAR(1),
    RiferimentoNormativo VARCHAR(100),
    -- colonne ricavate
    Iva                  VARCHAR(10) COLLATE PLIMOR_NOCASE,
    AFEIvaEse            VARCHAR(60),
    NumIvaDoppia         SMALLINT,
    PRIMARY KEY (XmlAnno, XmlNumRif, XmlRigDet)
);

-- Rate di pagamento della fattura ricevuta (DettaglioPagamento).
CREATE TABLE FatXmlPag (
    XmlAnno                         SMALLINT NOT NULL,
    XmlNumRif                       INTEGER NOT NULL,
    XmlRigDet                       SMALLINT NOT NULL,
    NumCond                         SMALLINT NOT NULL,
    -- FatturaElettronicaBody/DatiPagamento
    CondizioniPagamento             VARCHAR(4),
    Beneficiario                    VARCHAR(200),
    ModalitaPagamento               VARCHAR(4),
    DataRiferimentoTerminiPagamento DATE,
    GiorniTerminiPagamento          SMALLINT,
    DataScadenzaPagamento           DATE,
    ImportoPagamento                NUMERIC(19,4),
    CodUfficioPostale               VARCHAR(20),
    CognomeQuietanzante             VARCHAR(60),
    NomeQuietanzante                VARCHAR(60),
    CFQuietanzante                  VARCHAR(16),
    TitoloQuietanzante              VARCHAR(10),
    IstitutoFinanziario             VARCHAR(80),
    IBAN                            VARCHAR(34),
    ABI                             VARCHAR(5),
    CAB                             VARCHAR(5),
    BIC                             VARCHAR(11),
    ScontoPagamentoAnticipato       NUMERIC(19,4),
    DataLimitePagamentoAnticipato   DATE,
    PenalitaPagamentiRitardati      NUMERIC(19,4),
    DataDecorrenzaPenale            DATE,
    CodicePagamento                 VARCHAR(60),
    -- colonne ricavate
    AFETipPag                       VARCHAR(60),
    PagTipo                         VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Banca                           VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (XmlAnno, XmlNumRif, XmlRigDet, NumCond)
);

-- Altri dati della fattura ricevuta: una riga per blocco ripetuto, XMLIdent ne dice il tipo.
CREATE TABLE FatXmlDatiGen (
    XmlAnno                            SMALLINT NOT NULL,
    XmlNumRif                          INTEGER NOT NULL,
    XMLIdent                           VARCHAR(30) COLLATE PLIMOR_NOCASE NOT NULL,
    XmlRigDet                          INTEGER NOT NULL,
    XmlNumEle                          SMALLINT NOT NULL,
    -- XMLIdent = DatiOrdineAcquisto
    DGD_DOA_RiferimentoNumeroLinea     TEXT,
    DGD_DOA_IdDocumento                VARCHAR(20),
    DGD_DOA_Data                       DATE,
    DGD_DOA_NumItem                    VARCHAR(20),
    DGD_DOA_CodiceCommessaConvenzione  VARCHAR(100),
    DGD_DOA_CodiceCUP                  VARCHAR(15),
    DGD_DOA_CodiceCIG                  VARCHAR(15),
    -- XMLIdent = DatiContratto
    DGD_DCT_RiferimentoNumeroLinea     TEXT,
    DGD_DCT_IdDocumento                VARCHAR(20),
    DGD_DCT_Data                       DATE,
    DGD_DCT_NumItem                    VARCHAR(20),
    DGD_DCT_CodiceCommessaConvenzione  VARCHAR(100),
    DGD_DCT_CodiceCUP                  VARCHAR(15),
    DGD_DCT_CodiceCIG                  VARCHAR(15),
    -- XMLIdent = DatiConvenzione
    DGD_DCO_RiferimentoNumeroLinea     TEXT,
    DGD_DCO_IdDocumento                VARCHAR(20),
    DGD_DCO_Data                       DATE,
    DGD_DCO_NumItem                    VARCHAR(20),
    DGD_DCO_CodiceCommessaConvenzione  VARCHAR(100),
    DGD_DCO_CodiceCUP                  VARCHAR(15),
    DGD_DCO_CodiceCIG                  VARCHAR(15),
    -- XMLIdent = DatiRicezione
    DGD_DR_RiferimentoNumeroLinea      TEXT,
    DGD_DR_IdDocumento                 VARCHAR(20),
    DGD_DR_Data                        DATE,
    DGD_DR_NumItem                     VARCHAR(20),
    DGD_DR_CodiceCommessaConvenzione   VARCHAR(100),
    DGD_DR_CodiceCUP                   VARCHAR(15),
    DGD_DR_CodiceCIG                   VARCHAR(15),
    -- XMLIdent = DatiFattureCollegate
    DGD_DFC_RiferimentoNumeroLinea     TEXT,
    DGD_DFC_IdDocumento                VARCHAR(20),
    DGD_DFC_Data                       DATE,
    DGD_DFC_NumItem                    VARCHAR(20),
    DGD_DFC_CodiceCommessaConvenzione  VARCHAR(100),
    DGD_DFC_CodiceCUP                  VARCHAR(15),
    DGD_DFC_CodiceCIG                  VARCHAR(15),
    -- XMLIdent = DatiSAL
    DGD_DS_RiferimentoFase             INTEGER,
    -- XMLIdent = DatiDDT
    DGD_DDT_NumeroDDT                  VARCHAR(20),
    DGD_DDT_DataDDT                    DATE,
    DGD_DDT_RiferimentoNumeroLinea     TEXT,
    -- XMLIdent = DatiCassaPrevidenziale
    DGD_DCP_TipoCassa                  VARCHAR(4),
    DGD_DCP_AlCassa                    NUMERIC(19,4),
    DGD_DCP_ImportoContributoCassa     NUMERIC(19,4),
    DGD_DCP_ImponibileCassa            NUMERIC(19,4),
    DGD_DCP_AliquotaIVA                NUMERIC(19,4),
    DGD_DCP_Ritenuta                   VARCHAR(2),
    DGD_DCP_Natura                     VARCHAR(4),
    DGD_DCP_RiferimentoAmministrazione VARCHAR(20),
    Iva                                VARCHAR(10) COLLATE PLIMOR_NOCASE,
    -- XMLIdent = ScontoMaggiorazione
    DGD_SM_Tipo                        VARCHAR(2),
    DGD_SM_Percentuale                 NUMERIC(19,4),
    DGD_SM_Importo                     NUMERIC(19,4),
    -- XMLIdent = Allegati
    ALL_NomeAttachment                 VARCHAR(60),
    ALL_AlgoritmoCompressione          VARCHAR(10),
    ALL_FormatoAttachment              VARCHAR(10),
    ALL_DescrizioneAttachment          VARCHAR(100),
    -- XMLIdent = CodiceArticolo
    CA_CodiceTipo                      VARCHAR(35),
    CA_CodiceValore                    VARCHAR(35),
    -- XMLIdent = ART_ScontoMaggiorazione
    ART_SM_Tipo                        VARCHAR(2),
    ART_SM_Percentuale                 NUMERIC(19,4),
    ART_SM_Importo                     NUMERIC(19,4),
    -- XMLIdent = AltriDatiGestionali
    ADG_TipoDato                       VARCHAR(10),
    ADG_RiferimentoTesto               VARCHAR(60),
    ADG_RiferimentoNumero              NUMERIC(19,4),
    ADG_RiferimentoData                DATE,
    -- XMLIdent = DatiRitenuta
    DGD_DR_TipoRitenuta                VARCHAR(4),
    DGD_DR_ImportoRitenuta             NUMERIC(19,4),
    DGD_DR_AliquotaRitenuta            NUMERIC(19,4),
    DGD_DR_CausalePagamento            VARCHAR(2),
    PRIMARY KEY (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle)
);
-- <<< fine del blocco fatture ricevute

-- ===================================================================
-- Prima nota, prima nota provvisoria delle fatture ricevute e terza copia
-- ===================================================================

-- >>> blocco prima nota generato da tools/genera_schema.py: non modificare a mano
-- Testate della prima nota.
CREATE TABLE MovPnTes (
    Anno        SMALLINT NOT NULL,
    NumReg      INTEGER NOT NULL,
    DataReg     DATE,
    Causale     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    InValuta    VARCHAR(1),
    DescrAgg    VARCHAR(60),
    PreDoc      VARCHAR(5),
    NumDoc      VARCHAR(20),
    DataDoc     DATE,
    PreProt     VARCHAR(5),
    NumProt     INTEGER,
    DataProt    DATE,
    Moneta      VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Cambio      DOUBLE PRECISION,
    PeriodoIva  SMALLINT,
    AnnoIva     SMALLINT,
    RagRB       VARCHAR(1),
    BlackList   VARCHAR(1),
    OperazRilev VARCHAR(1),
    PreDocOrig  VARCHAR(5),
    NumDocOrig  VARCHAR(20),
    DataDocOrig DATE,
    IvaPerCassa VARCHAR(1),
    XmlAnno     SMALLINT,
    XmlNumRif   INTEGER,
    Pagamento   VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Banca       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    AnnoFat     SMALLINT,
    NumRifFat   INTEGER,
    CIG         VARCHAR(15),
    CUP         VARCHAR(15),
    StatoGio    VARCHAR(10),
    StatoIva    VARCHAR(10),
    PRIMARY KEY (Anno, NumReg)
);
CREATE INDEX IX_MovPnTes_Xml ON MovPnTes (XmlAnno, XmlNumRif);

-- Righe della prima nota.
CREATE TABLE MovPnDett (
    Anno             SMALLINT NOT NULL,
    NumReg           INTEGER NOT NULL,
    RigReg           INTEGER NOT NULL,
    RigLiv           INTEGER,
    PreDoc           VARCHAR(5),
    NumDoc           VARCHAR(20),
    DataDoc          DATE,
    PreProt          VARCHAR(5),
    NumProt          INTEGER,
    DataProt         DATE,
    TipoPartita      VARCHAR(1),
    GruppoPartita    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroPartita    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoPartita     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    TipoCPartita     VARCHAR(1),
    GruppoCPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroCPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoCPartita    VARCHAR(10) COLLATE PLIMOR_NOCASE,
    DareAvere        VARCHAR(1),
    ImportoMon       NUMERIC(19,4),
    Importo          NUMERIC(19,4),
    Iva              VARCHAR(10) COLLATE PLIMOR_NOCASE,
    ImpostaMon       NUMERIC(19,4),
    Imposta          NUMERIC(19,4),
    ImpostaIndetrMon NUMERIC(19,4),
    ImpostaIndetr    NUMERIC(19,4),
    Forzatura        VARCHAR(1),
    ForzaturaMonCor  VARCHAR(1),
    Cambio           DOUBLE PRECISION,
    FlagPartChiusa   VARCHAR(1),
    BlackList        VARCHAR(1),
    GruppoBlackList  VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroBlackList  VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoBlackList   VARCHAR(10) COLLATE PLIMOR_NOCASE,
    IvaPerCassa      VARCHAR(1),
    DataCompDa       DATE,
    DataCompA        DATE,
    PRIMARY KEY (Anno, NumReg, RigReg)
);

-- Righe IVA della prima nota.
CREATE TABLE MovPnIva (
    Anno            SMALLINT NOT NULL,
    NumReg          INTEGER NOT NULL,
    RigaIva         INTEGER NOT NULL,
    Iva             VARCHAR(10) COLLATE PLIMOR_NOCASE,
    TipoPartita     VARCHAR(1),
    GruppoPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoPartita    VARCHAR(10) COLLATE PLIMOR_NOCASE,
    ImponibileMon   NUMERIC(19,4),
    Imponibile      NUMERIC(19,4),
    ImpostaMon      NUMERIC(19,4),
    Imposta         NUMERIC(19,4),
    ImpostaNDMon    NUMERIC(19,4),
    ImpostaND       NUMERIC(19,4),
    ImponibileNDMon NUMERIC(19,4),
    ImponibileND    NUMERIC(19,4),
    ImpVentilazione NUMERIC(19,4),
    PRIMARY KEY (Anno, NumReg, RigaIva)
);

-- Testate della prima nota provvisoria delle fatture ricevute.
CREATE TABLE MovPnTesFatt (
    Anno        SMALLINT NOT NULL,
    NumReg      INTEGER NOT NULL,
    DataReg     DATE,
    Causale     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    InValuta    VARCHAR(1),
    DescrAgg    VARCHAR(60),
    PreDoc      VARCHAR(5),
    NumDoc      VARCHAR(20),
    DataDoc     DATE,
    PreProt     VARCHAR(5),
    NumProt     INTEGER,
    DataProt    DATE,
    Moneta      VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Cambio      DOUBLE PRECISION,
    PeriodoIva  SMALLINT,
    AnnoIva     SMALLINT,
    RagRB       VARCHAR(1),
    BlackList   VARCHAR(1),
    OperazRilev VARCHAR(1),
    PreDocOrig  VARCHAR(5),
    NumDocOrig  VARCHAR(20),
    DataDocOrig DATE,
    IvaPerCassa VARCHAR(1),
    XmlAnno     SMALLINT,
    XmlNumRif   INTEGER,
    Pagamento   VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Banca       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    AnnoFat     SMALLINT,
    NumRifFat   INTEGER,
    CIG         VARCHAR(15),
    CUP         VARCHAR(15),
    StatoGio    VARCHAR(10),
    StatoIva    VARCHAR(10),
    PRIMARY KEY (Anno, NumReg)
);
CREATE INDEX IX_MovPnTesFatt_Xml ON MovPnTesFatt (XmlAnno, XmlNumRif);

-- Righe della prima nota provvisoria delle fatture ricevute.
CREATE TABLE MovPnDettFatt (
    Anno             SMALLINT NOT NULL,
    NumReg           INTEGER NOT NULL,
    RigReg           INTEGER NOT NULL,
    RigLiv           INTEGER,
    PreDoc           VARCHAR(5),
    NumDoc           VARCHAR(20),
    DataDoc          DATE,
    PreProt          VARCHAR(5),
    NumProt          INTEGER,
    DataProt         DATE,
    TipoPartita      VARCHAR(1),
    GruppoPartita    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroPartita    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoPartita     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    TipoCPartita     VARCHAR(1),
    GruppoCPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroCPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoCPartita    VARCHAR(10) COLLATE PLIMOR_NOCASE,
    DareAvere        VARCHAR(1),
    ImportoMon       NUMERIC(19,4),
    Importo          NUMERIC(19,4),
    Iva              VARCHAR(10) COLLATE PLIMOR_NOCASE,
    ImpostaMon       NUMERIC(19,4),
    Imposta          NUMERIC(19,4),
    ImpostaIndetrMon NUMERIC(19,4),
    ImpostaIndetr    NUMERIC(19,4),
    Forzatura        VARCHAR(1),
    ForzaturaMonCor  VARCHAR(1),
    Cambio           DOUBLE PRECISION,
    FlagPartChiusa   VARCHAR(1),
    BlackList        VARCHAR(1),
    GruppoBlackList  VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroBlackList  VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoBlackList   VARCHAR(10) COLLATE PLIMOR_NOCASE,
    IvaPerCassa      VARCHAR(1),
    DataCompDa       DATE,
    DataCompA        DATE,
    PRIMARY KEY (Anno, NumReg, RigReg)
);

-- Righe IVA della prima nota provvisoria delle fatture ricevute.
CREATE TABLE MovPnIvaFatt (
    Anno            SMALLINT NOT NULL,
    NumReg          INTEGER NOT NULL,
    RigaIva         INTEGER NOT NULL,
    Iva             VARCHAR(10) COLLATE PLIMOR_NOCASE,
    TipoPartita     VARCHAR(1),
    GruppoPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoPartita    VARCHAR(10) COLLATE PLIMOR_NOCASE,
    ImponibileMon   NUMERIC(19,4),
    Imponibile      NUMERIC(19,4),
    ImpostaMon      NUMERIC(19,4),
    Imposta         NUMERIC(19,4),
    ImpostaNDMon    NUMERIC(19,4),
    ImpostaND       NUMERIC(19,4),
    ImponibileNDMon NUMERIC(19,4),
    ImponibileND    NUMERIC(19,4),
    ImpVentilazione NUMERIC(19,4),
    PRIMARY KEY (Anno, NumReg, RigaIva)
);

-- Testate della terza copia della prima nota.
CREATE TABLE MovPnTesFitt (
    Anno        SMALLINT NOT NULL,
    NumReg      INTEGER NOT NULL,
    DataReg     DATE,
    Causale     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    InValuta    VARCHAR(1),
    DescrAgg    VARCHAR(60),
    PreDoc      VARCHAR(5),
    NumDoc      VARCHAR(20),
    DataDoc     DATE,
    PreProt     VARCHAR(5),
    NumProt     INTEGER,
    DataProt    DATE,
    Moneta      VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Cambio      DOUBLE PRECISION,
    PeriodoIva  SMALLINT,
    AnnoIva     SMALLINT,
    RagRB       VARCHAR(1),
    BlackList   VARCHAR(1),
    OperazRilev VARCHAR(1),
    PreDocOrig  VARCHAR(5),
    NumDocOrig  VARCHAR(20),
    DataDocOrig DATE,
    IvaPerCassa VARCHAR(1),
    XmlAnno     SMALLINT,
    XmlNumRif   INTEGER,
    Pagamento   VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Banca       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    AnnoFat     SMALLINT,
    NumRifFat   INTEGER,
    CIG         VARCHAR(15),
    CUP         VARCHAR(15),
    StatoGio    VARCHAR(10),
    StatoIva    VARCHAR(10),
    PRIMARY KEY (Anno, NumReg)
);
CREATE INDEX IX_MovPnTesFitt_Xml ON MovPnTesFitt (XmlAnno, XmlNumRif);

-- Righe della terza copia della prima nota.
CREATE TABLE MovPnDettFitt (
    Anno             SMALLINT NOT NULL,
    NumReg           INTEGER NOT NULL,
    RigReg           INTEGER NOT NULL,
    RigLiv           INTEGER,
    PreDoc           VARCHAR(5),
    NumDoc           VARCHAR(20),
    DataDoc          DATE,
    PreProt          VARCHAR(5),
    NumProt          INTEGER,
    DataProt         DATE,
    TipoPartita      VARCHAR(1),
    GruppoPartita    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroPartita    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoPartita     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    TipoCPartita     VARCHAR(1),
    GruppoCPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroCPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoCPartita    VARCHAR(10) COLLATE PLIMOR_NOCASE,
    DareAvere        VARCHAR(1),
    ImportoMon       NUMERIC(19,4),
    Importo          NUMERIC(19,4),
    Iva              VARCHAR(10) COLLATE PLIMOR_NOCASE,
    ImpostaMon       NUMERIC(19,4),
    Imposta          NUMERIC(19,4),
    ImpostaIndetrMon NUMERIC(19,4),
    ImpostaIndetr    NUMERIC(19,4),
    Forzatura        VARCHAR(1),
    ForzaturaMonCor  VARCHAR(1),
    Cambio           DOUBLE PRECISION,
    FlagPartChiusa   VARCHAR(1),
    BlackList        VARCHAR(1),
    GruppoBlackList  VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroBlackList  VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoBlackList   VARCHAR(10) COLLATE PLIMOR_NOCASE,
    IvaPerCassa      VARCHAR(1),
    DataCompDa       DATE,
    DataCompA        DATE,
    PRIMARY KEY (Anno, NumReg, RigReg)
);

-- Righe IVA della terza copia della prima nota.
CREATE TABLE MovPnIvaFitt (
    Anno            SMALLINT NOT NULL,
    NumReg          INTEGER NOT NULL,
    RigaIva         INTEGER NOT NULL,
    Iva             VARCHAR(10) COLLATE PLIMOR_NOCASE,
    TipoPartita     VARCHAR(1),
    GruppoPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroPartita   VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoPartita    VARCHAR(10) COLLATE PLIMOR_NOCASE,
    ImponibileMon   NUMERIC(19,4),
    Imponibile      NUMERIC(19,4),
    ImpostaMon      NUMERIC(19,4),
    Imposta         NUMERIC(19,4),
    ImpostaNDMon    NUMERIC(19,4),
    ImpostaND       NUMERIC(19,4),
    ImponibileNDMon NUMERIC(19,4),
    ImponibileND    NUMERIC(19,4),
    ImpVentilazione NUMERIC(19,4),
    PRIMARY KEY (Anno, NumReg, RigaIva)
);
-- <<< fine del blocco prima nota

-- ===================================================================
-- Contabilità: saldi, registri IVA, scadenze, blocchi
-- ===================================================================

-- Progressivi dei conti per anno.
CREATE TABLE PdcProg (
    Anno          SMALLINT NOT NULL,
    PartTipo      VARCHAR(1) COLLATE PLIMOR_NOCASE NOT NULL,
    CoPartGruppo  VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    CoPartMastro  VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    CoPartConto   VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    ProgrDare     NUMERIC(19,4),
    ProgrAvere    NUMERIC(19,4),
    SaldoIniziale NUMERIC(19,4),
    UltAgg        DATE,
    PRIMARY KEY (Anno, PartTipo, CoPartGruppo, CoPartMastro, CoPartConto)
);

-- Numeratori dei protocolli IVA per anno, tipo di registro e prefisso.
CREATE TABLE LibriIva (
    Anno          SMALLINT NOT NULL,
    TipoReg       VARCHAR(1) COLLATE PLIMOR_NOCASE NOT NULL,
    Pref          VARCHAR(5) COLLATE PLIMOR_NOCASE NOT NULL,
    NumDoc        INTEGER,
    DataUltDoc    DATE,
    NumDocNC      INTEGER,
    DataUltDocNC  DATE,
    Intestazione  VARCHAR(60),
    Attivita      VARCHAR(5),
    Trasportatori VARCHAR(1),
    IvaPerCassaDa DATE,
    IvaPerCassaA  DATE,
    PRIMARY KEY (Anno, TipoReg, Pref)
);

-- Scadenze (partite aperte) di clienti e fornitori.
CREATE TABLE Scadenze (
    Anno            SMALLINT NOT NULL,
    NumProg         INTEGER NOT NULL,
    Tipo            VARCHAR(1),
    GruppoScad      VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroScad      VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoScad       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    DataScad        DATE,
    Pagamento       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PagTipo         VARCHAR(10) COLLATE PLIMOR_NOCASE,
    BancaCF         VARCHAR(10) COLLATE PLIMOR_NOCASE,
    CCorrente       VARCHAR(12),
    NumReg          INTEGER,
    AnnoReg         SMALLINT,
    Prefisso        VARCHAR(5),
    NumDoc          VARCHAR(20),
    DataDoc         DATE,
    PreProt         VARCHAR(5),
    NumProt         INTEGER,
    DataProt        DATE,
    Causale         VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Rata            SMALLINT,
    Moneta          VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Cambio          DOUBLE PRECISION,
    RagRB           VARCHAR(1),
    EntrataUscita   VARCHAR(1),
    ImportoScad     NUMERIC(19,4),
    ImportoScadLire NUMERIC(19,4),
    ImportoScadEuro NUMERIC(19,4),
    ImportoFatt     NUMERIC(19,4),
    ImpPagato       NUMERIC(19,4),
    Insoluto        VARCHAR(1),
    Manuale         VARCHAR(1),
    CIG             VARCHAR(15),
    CUP             VARCHAR(15),
    -- Scritte da altri programmi: un pagamento, una distinta o un utente
    -- che tiene la scadenza impediscono di annullare la registrazione.
    NumRegPag       INTEGER,
    DataRegPag      DATE,
    NumDist         INTEGER,
    DataDist        DATE,
    Utente          VARCHAR(20),
    PRIMARY KEY (Anno, NumProg)
);
CREATE INDEX IX_Scadenze_Registrazione ON Scadenze (AnnoReg, NumReg);
CREATE INDEX IX_Scadenze_Protocollo ON Scadenze (AnnoReg, PreProt, NumProt, DataProt);

-- Blocchi cooperativi sulle registrazioni: un secondo inserimento della
-- stessa chiave fallisce, ed è così che un programma sa che è in uso.
-- Sessione contrassegna la sessione che ha scritto la riga (il processo sul
-- file, la sessione del server): finita quella, la riga non blocca più.
-- Una riga senza Sessione (di un altro programma) resta in uso finché non
-- viene cancellata. Postazione è il terminale di chi la tiene. Un archivio
-- di prima riceve le due colonne dal programma, una volta.
CREATE TABLE LockGest (
    Tipo        VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    Anno        SMALLINT NOT NULL,
    NumReg      INTEGER NOT NULL,
    Utente      VARCHAR(20),
    Stato       VARCHAR(10),
    Ora         TIMESTAMP,
    Gestione    VARCHAR(5),
    Varie       VARCHAR(255),
    PadreTipo   VARCHAR(2),
    PadreAnno   SMALLINT,
    PadreNumReg INTEGER,
    Sessione    VARCHAR(160),
    Postazione  VARCHAR(64),
    PRIMARY KEY (Tipo, Anno, NumReg)
);

-- Piano dei conti. Le righe dei gruppi hanno Mastro e Conto vuoti, quelle
-- dei mastri Conto vuoto: le ricerche "Gruppo" e "Mastro" le leggono qui.
-- Le larghezze dei testi contano: il nuovo fornitore vi viene tagliato.
CREATE TABLE PianoConti (
    Gruppo          VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    Mastro          VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    Conto           VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Tipo            VARCHAR(1),
    PartIva         VARCHAR(28) COLLATE PLIMOR_NOCASE,
    CodFisc         VARCHAR(16) COLLATE PLIMOR_NOCASE,
    Descrizione     VARCHAR(40),
    RagSoc          VARCHAR(40),
    RagSoc2         VARCHAR(40),
    Cognome         VARCHAR(30),
    Nome            VARCHAR(30),
    StatoGiurid     VARCHAR(1),
    FETitolo        VARCHAR(10),
    FECodEori       VARCHAR(17),
    Indirizzo       VARCHAR(60),
    CAP             VARCHAR(5),
    Pr              VARCHAR(2),
    Comune          VARCHAR(60),
    Localita        VARCHAR(60),
    Stato           VARCHAR(40),
    Telefono        VARCHAR(12),
    Fax             VARCHAR(12),
    EMail           VARCHAR(100),
    Email2          VARCHAR(100),
    Email3          VARCHAR(100),
    Email4          VARCHAR(100),
    PersRiferimento VARCHAR(20),
    FAStabOrgIndir  VARCHAR(60),
    FAStabOrgCap    VARCHAR(5),
    FAStabOrgComune VARCHAR(60),
    FAStabOrgPr     VARCHAR(2),
    FAStabOrgStato  VARCHAR(40),
    DataAp          DATE,
    BlackList       VARCHAR(1),
    CliForFittizio  VARCHAR(1),
    SiValuta        VARCHAR(1),
    RagRB           VARCHAR(1),
    Rischio         VARCHAR(1),
    SoggRitAcconto  VARCHAR(1),
    OperazRilev     VARCHAR(1),
    TipoProvv       VARCHAR(1),
    SpeseBan        VARCHAR(1),
    Bolli           VARCHAR(1),
    IvaSosp         VARCHAR(1),
    Sesso           VARCHAR(1),
    AllegCF         VARCHAR(1),
    Moneta          VARCHAR(10) COLLATE PLIMOR_NOCASE,
    FEContoPrior    VARCHAR(1),
    RagDDT          VARCHAR(1),
    RagOrd          VARCHAR(1),
    StRifOrd        VARCHAR(1),
    StRifCli        VARCHAR(1),
    PrezzoDDT       VARCHAR(1),
    PercRitAcc      DOUBLE PRECISION,
    Banca           VARCHAR(10) COLLATE PLIMOR_NOCASE,
    CCorrente       VARCHAR(12),
    Pagamento       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    GruppoContr     VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroContr     VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoContr      VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Iva             VARCHAR(10) COLLATE PLIMOR_NOCASE,
    MeseNoEf1       SMALLINT,
    MeseNoEf2       SMALLINT,
    GioMesSucc1     SMALLINT,
    GioMesSucc2     SMALLINT,
    BeneServizio    VARCHAR(1),
    Ventilazione    VARCHAR(1),
    IvaCassaDisabil VARCHAR(1),
    GruppoCFColl    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroCFColl    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoCFColl     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    -- Inizio e fine di una procedura concorsuale del fornitore.
    DataProcConcDa  DATE,
    DataProcConcA   DATE,
    PRIMARY KEY (Gruppo, Mastro, Conto)
);
CREATE INDEX IX_PianoConti_PartIva ON PianoConti (Tipo, PartIva);
CREATE INDEX IX_PianoConti_CodFisc ON PianoConti (Tipo, CodFisc);

-- ===================================================================
-- Fatture emesse: dati della fattura elettronica e impostazioni
-- ===================================================================

CREATE TABLE FatTest (
    Anno          SMALLINT NOT NULL,
    NumRif        INTEGER NOT NULL,
    FattDocumento VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Stato         VARCHAR(10),
    DataDoc       DATE,
    NumDoc        INTEGER,
    PreDoc        VARCHAR(5),
    ContoCli      VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (Anno, NumRif)
);

CREATE TABLE FatTestFE (
    Anno                SMALLINT NOT NULL,
    NumRif              INTEGER NOT NULL,
    FEHubInvio          VARCHAR(1),
    FEHubTermInvio      VARCHAR(50),
    FEHubStatoIniz      VARCHAR(2),
    FEFileXML           VARCHAR(255),
    FEIDHub             VARCHAR(80) COLLATE PLIMOR_NOCASE,
    FEDataRicSdi        DATE,
    FEidentificativoSdi VARCHAR(20),
    PRIMARY KEY (Anno, NumRif)
);
CREATE INDEX IX_FatTestFE_FEHubInvio ON FatTestFE (FEHubInvio);
CREATE INDEX IX_FatTestFE_FEIDHub ON FatTestFE (FEIDHub);

-- Scadenze memorizzate delle fatture emesse.
CREATE TABLE FatScadenze (
    Anno        SMALLINT NOT NULL,
    NumRif      INTEGER NOT NULL,
    Rata        SMALLINT NOT NULL,
    DataScad    DATE,
    Importo     NUMERIC(19,4),
    ImportoEuro NUMERIC(19,4),
    PagTipo     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (Anno, NumRif, Rata)
);

CREATE TABLE FattDocumenti (
    FattDocumento VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Segno         VARCHAR(1),
    Causale       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (FattDocumento)
);

-- Impostazioni della fatturazione: una sola riga (l'aggiornamento del
-- progressivo di invio non ha condizione e tocca ogni riga).
CREATE TABLE TabFatt (
    Riga                SMALLINT NOT NULL,
    FeProgrInvioCedente VARCHAR(10),
    PRIMARY KEY (Riga)
);

-- Fatture ricevute che un altro programma chiede a un utente di stampare.
CREATE TABLE DocDaElab (
    Utente    VARCHAR(20) COLLATE PLIMOR_NOCASE NOT NULL,
    Programma VARCHAR(30) COLLATE PLIMOR_NOCASE NOT NULL,
    Anno      SMALLINT NOT NULL,
    NumReg    INTEGER NOT NULL,
    PRIMARY KEY (Utente, Programma, Anno, NumReg)
);

-- ===================================================================
-- Tabelle dell'archivio lette dal programma
-- ===================================================================

-- Codici IVA. FENatura è Null per i codici imponibili.
CREATE TABLE TabIva (
    Iva              VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    DescrizioneBreve VARCHAR(30),
    Aliquota         DOUBLE PRECISION,
    FENatura         VARCHAR(4),
    AFEIvaEse        VARCHAR(10),
    -- Not Null: Null si ordinerebbe in modo diverso nei due motori.
    FA_Iva_Prior     SMALLINT DEFAULT 0 NOT NULL,
    TipoIva          VARCHAR(1),
    PercNonDetr      DOUBLE PRECISION,
    RevCharge        VARCHAR(1),
    EsclBollato      VARCHAR(1),
    CodSostScorp     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (Iva)
);

-- Causali contabili.
CREATE TABLE Causali (
    Causale         VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    DescrAgg        VARCHAR(60),
    TipoCausale     VARCHAR(2),
    TipoReg         VARCHAR(1),
    SegnoPrinc      VARCHAR(1),
    Prefisso        VARCHAR(5),
    RevCharge       VARCHAR(1),
    FATipoDoc       VARCHAR(4),
    FA_TD_Prior     SMALLINT DEFAULT 0 NOT NULL,
    -- Codici Assosoftware del documento (testi interi di RiferimentoTesto).
    AFETipDoc       VARCHAR(60),
    AFECarDoc       VARCHAR(60),
    AFETratFisc     VARCHAR(60),
    InValuta        VARCHAR(1),
    Trasportatori   VARCHAR(1),
    FattDett        VARCHAR(1),
    RegimeMargine   VARCHAR(1),
    IvaGruppo       VARCHAR(2) COLLATE PLIMOR_NOCASE,
    IvaMastro       VARCHAR(2) COLLATE PLIMOR_NOCASE,
    IvaConto        VARCHAR(10) COLLATE PLIMOR_NOCASE,
    CoPartGruppo    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    CoPartMastro    VARCHAR(2) COLLATE PLIMOR_NOCASE,
    CoPartConto     VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PartGruppo      VARCHAR(2) COLLATE PLIMOR_NOCASE,
    PartMastro      VARCHAR(2) COLLATE PLIMOR_NOCASE,
    PartConto       VARCHAR(10) COLLATE PLIMOR_NOCASE,
    CausRit         VARCHAR(10) COLLATE PLIMOR_NOCASE,
    CausConcatenata VARCHAR(10) COLLATE PLIMOR_NOCASE,
    RegInsoluto     VARCHAR(1),
    IntraCee        VARCHAR(1),
    ImportNoCee     VARCHAR(1),
    PRIMARY KEY (Causale)
);

-- Transcodifiche ("§TD": tipo documento FatturaPA -> FATipoDoc delle causali).
CREATE TABLE TabTrascod (
    Tabella VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Codint1 VARCHAR(20) COLLATE PLIMOR_NOCASE NOT NULL,
    CodExt  VARCHAR(20),
    PRIMARY KEY (Tabella, Codint1)
);

-- Tipi di pagamento.
CREATE TABLE PagTipi (
    PagTipo     VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Descrizione VARCHAR(60),
    FETipPag    VARCHAR(4),
    AFETipPag   VARCHAR(10),
    RegIncAut   VARCHAR(1),
    PRIMARY KEY (PagTipo)
);

-- Condizioni di pagamento.
CREATE TABLE Pagamenti (
    Pagamento      VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Descrizione    VARCHAR(60),
    PagTipo        VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Decorrenza     VARCHAR(1),
    Periodicita    VARCHAR(1),
    NumScad        SMALLINT,
    TrattamIva     VARCHAR(1),
    GiornoFisso    SMALLINT,
    NumGGMM        SMALLINT,
    Periodo1       SMALLINT,
    Periodo2       SMALLINT,
    Periodo3       SMALLINT,
    Periodo4       SMALLINT,
    Periodo5       SMALLINT,
    Periodo6       SMALLINT,
    Periodo7       SMALLINT,
    Periodo8       SMALLINT,
    Periodo9       SMALLINT,
    Periodo10      SMALLINT,
    Periodo11      SMALLINT,
    Periodo12      SMALLINT,
    Percentuale1   DOUBLE PRECISION,
    Percentuale2   DOUBLE PRECISION,
    Percentuale3   DOUBLE PRECISION,
    Percentuale4   DOUBLE PRECISION,
    Percentuale5   DOUBLE PRECISION,
    Percentuale6   DOUBLE PRECISION,
    Percentuale7   DOUBLE PRECISION,
    Percentuale8   DOUBLE PRECISION,
    Percentuale9   DOUBLE PRECISION,
    Percentuale10  DOUBLE PRECISION,
    Percentuale11  DOUBLE PRECISION,
    Percentuale12  DOUBLE PRECISION,
    ScadValuta     VARCHAR(1),
    PRIMARY KEY (Pagamento)
);

-- Monete.
CREATE TABLE Monete (
    Moneta      VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Descrizione VARCHAR(40),
    Iso         VARCHAR(3) COLLATE PLIMOR_NOCASE,
    NumDec      SMALLINT,
    NumDecGest  SMALLINT,
    Operatore   VARCHAR(1),
    Cee         VARCHAR(1),
    PRIMARY KEY (Moneta)
);

-- Banche.
CREATE TABLE Banche (
    Banca        VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Descrizione  VARCHAR(60),
    Abi          VARCHAR(5),
    Cab          VARCHAR(5),
    CodContrIban VARCHAR(4),
    Cin          VARCHAR(1),
    CCorrente    VARCHAR(12),
    PRIMARY KEY (Banca)
);
CREATE INDEX IX_Banche_AbiCab ON Banche (Abi, Cab);

-- Stati (codice ISO della FatturaPA -> nome).
CREATE TABLE Stati (
    Iso   VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    Stato VARCHAR(40),
    PRIMARY KEY (Iso)
);

-- Esercizi contabili.
CREATE TABLE TabEseCoge (
    Anno            SMALLINT NOT NULL,
    TipoContabilita VARCHAR(1),
    PRIMARY KEY (Anno)
);

-- Liquidazione IVA per anno e attività.
CREATE TABLE IvaRiep (
    Anno        SMALLINT NOT NULL,
    DitAttivita VARCHAR(5) COLLATE PLIMOR_NOCASE NOT NULL,
    TipoLiq     VARCHAR(1),
    PRIMARY KEY (Anno, DitAttivita)
);

-- Spese (casse previdenziali, spese accessorie) con il loro conto.
CREATE TABLE Spese (
    Spesa        VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Descrizione  VARCHAR(60),
    CassaPrev    VARCHAR(1),
    Percentuale  NUMERIC(19,4),
    Gruppo       VARCHAR(2) COLLATE PLIMOR_NOCASE,
    Mastro       VARCHAR(2) COLLATE PLIMOR_NOCASE,
    Conto        VARCHAR(10) COLLATE PLIMOR_NOCASE,
    AFETipoSpesa VARCHAR(10) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (Spesa)
);

-- Articoli.
CREATE TABLE Articoli (
    Articolo     VARCHAR(30) COLLATE PLIMOR_NOCASE NOT NULL,
    Descrizione  VARCHAR(60),
    Barcode      VARCHAR(35) COLLATE PLIMOR_NOCASE,
    GruppoMerAcq VARCHAR(2) COLLATE PLIMOR_NOCASE,
    MastroMerAcq VARCHAR(2) COLLATE PLIMOR_NOCASE,
    ContoMerAcq  VARCHAR(10) COLLATE PLIMOR_NOCASE,
    Inattivo     VARCHAR(1),
    Immagine     VARCHAR(255),
    PRIMARY KEY (Articolo)
);
CREATE INDEX IX_Articoli_Barcode ON Articoli (Barcode);

-- Codici articolo dei fornitori.
CREATE TABLE ArticoliFor (
    GruppoFor   VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    MastroFor   VARCHAR(2) COLLATE PLIMOR_NOCASE NOT NULL,
    ContoFor    VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    ArticoloFor VARCHAR(35) COLLATE PLIMOR_NOCASE NOT NULL,
    Articolo    VARCHAR(30) COLLATE PLIMOR_NOCASE,
    PRIMARY KEY (GruppoFor, MastroFor, ContoFor, ArticoloFor)
);

-- Decodifiche generiche per tabella (TipoTab).
CREATE TABLE Decodifiche (
    TipoTab     VARCHAR(20) COLLATE PLIMOR_NOCASE NOT NULL,
    Codice      VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL,
    Descrizione VARCHAR(255),
    PRIMARY KEY (TipoTab, Codice)
);

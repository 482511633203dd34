-- Un anno che la ditta dimostrativa apre oltre a quelli delle sue righe: chi crea la ditta
-- lo esegue per l'anno corrente e per il precedente, sostituendo @ANNO@. Le righe che
-- esistono già restano come sono.
INSERT INTO TabEseCoge (Anno, TipoContabilita)
    SELECT @ANNO@, 'G' WHERE NOT EXISTS (SELECT 1 FROM TabEseCoge WHERE Anno = @ANNO@);
INSERT INTO IvaRiep (Anno, DitAttivita, TipoLiq)
    SELECT @ANNO@, '.', 'T' WHERE NOT EXISTS (SELECT 1 FROM IvaRiep WHERE Anno = @ANNO@ AND DitAttivita = '.');
INSERT INTO LibriIva (Anno, TipoReg, Pref, NumDoc, DataUltDoc, NumDocNC, DataUltDocNC, Intestazione, Attivita, Trasportatori)
    SELECT @ANNO@, 'A', 'A', 0, NULL, 0, NULL, 'Registro acquisti', '.', 'N'
    WHERE NOT EXISTS (SELECT 1 FROM LibriIva WHERE Anno = @ANNO@ AND TipoReg = 'A' AND Pref = 'A');
INSERT INTO LibriIva (Anno, TipoReg, Pref, NumDoc, DataUltDoc, NumDocNC, DataUltDocNC, Intestazione, Attivita, Trasportatori)
    SELECT @ANNO@, 'V', 'R', 0, NULL, 0, NULL, 'Registro vendite reverse charge', '.', 'N'
    WHERE NOT EXISTS (SELECT 1 FROM LibriIva WHERE Anno = @ANNO@ AND TipoReg = 'V' AND Pref = 'R');

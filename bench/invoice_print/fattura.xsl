<?xml version="1.0" encoding="UTF-8"?>
<!-- A plain HTML page of a FatturaPA invoice: header, parties, lines, VAT summary, payments. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2"
                exclude-result-prefixes="p">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/p:FatturaElettronica">
    <html>
      <body>
        <xsl:apply-templates select="FatturaElettronicaHeader"/>
        <xsl:apply-templates select="FatturaElettronicaBody"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="FatturaElettronicaHeader">
    <table>
      <tr>
        <td><xsl:apply-templates select="CedentePrestatore"/></td>
        <td><xsl:apply-templates select="CessionarioCommittente"/></td>
      </tr>
    </table>
  </xsl:template>

  <xsl:template match="CedentePrestatore|CessionarioCommittente">
    <div><xsl:value-of select="DatiAnagrafici/Anagrafica/Denominazione"/></div>
    <div><xsl:value-of select="Sede/Indirizzo"/></div>
    <div><xsl:value-of select="concat(Sede/CAP, ' ', Sede/Comune, ' (', Sede/Provincia, ')')"/></div>
    <div><xsl:value-of select="concat(DatiAnagrafici/IdFiscaleIVA/IdPaese, DatiAnagrafici/IdFiscaleIVA/IdCodice, ' ', DatiAnagrafici/CodiceFiscale)"/></div>
  </xsl:template>

  <xsl:template match="FatturaElettronicaBody">
    <xsl:variable name="d" select="DatiGenerali/DatiGeneraliDocumento"/>
    <h1><xsl:value-of select="concat($d/TipoDocumento, ' n. ', $d/Numero, ' del ', $d/Data)"/></h1>
    <xsl:for-each select="$d/Causale"><p><xsl:value-of select="."/></p></xsl:for-each>
    <table>
      <tr><th>Descrizione</th><th>Quantità</th><th>Prezzo</th><th>Importo</th><th>IVA</th></tr>
      <xsl:for-each select="DatiBeniServizi/DettaglioLinee">
        <tr>
          <td><xsl:value-of select="Descrizione"/></td>
          <td><xsl:value-of select="format-number(Quantita, '#.##0,00', 'it')"/></td>
          <td><xsl:value-of select="format-number(PrezzoUnitario, '#.##0,00', 'it')"/></td>
          <td><xsl:value-of select="format-number(PrezzoTotale, '#.##0,00', 'it')"/></td>
          <td><xsl:value-of select="AliquotaIVA"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <table>
      <xsl:for-each select="DatiBeniServizi/DatiRiepilogo">
        <tr>
          <td><xsl:value-of select="AliquotaIVA"/></td>
          <td><xsl:value-of select="format-number(ImponibileImporto, '#.##0,00', 'it')"/></td>
          <td><xsl:value-of select="format-number(Imposta, '#.##0,00', 'it')"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <p>Totale documento: <xsl:value-of select="format-number($d/ImportoTotaleDocumento, '#.##0,00', 'it')"/></p>
    <table>
      <xsl:for-each select="DatiPagamento/DettaglioPagamento">
        <tr>
          <td><xsl:value-of select="ModalitaPagamento"/></td>
          <td><xsl:value-of select="DataScadenzaPagamento"/></td>
          <td><xsl:value-of select="format-number(ImportoPagamento, '#.##0,00', 'it')"/></td>
          <td><xsl:value-of select="IBAN"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:decimal-format name="it" decimal-separator="," grouping-separator="."/>
</xsl:stylesheet>

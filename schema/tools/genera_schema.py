#!/usr/bin/env python3
"""Generates the blocks of company.sql and demo/company.sql that follow from a
rule: the five received-invoice tables and the FatturaPA code rows of the
demo's Decodifiche (from the FatturaPA XML schemas), and the three copies of
the journal layout (declared once here, since the transfer copies whole rows
between them).

The importer writes element texts uncut, so every text column must be as wide
as the longest text the standard allows for its element: widths come from the
length, maxLength, enumeration and pattern facets of the ordinary schema
(1.2.2) and of the simplified one (1.0), taking the larger of the two.

The column list below follows the importer's naming rule (group prefix +
element name); groups copied child by child are enumerated from the schema,
so a column exists for every element the standard can put there.

Usage:
    genera_schema.py [--xsd DIR]            rewrite the generated blocks
    genera_schema.py [--xsd DIR] --verifica exit 1 when the committed files differ
Python 3 standard library only.
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ET

XS = '{http://www.w3.org/2001/XMLSchema}'
QUI = os.path.dirname(os.path.abspath(__file__))
SCHEMA_DIR = os.path.dirname(QUI)
XSD_PREDEFINITA = os.path.normpath(os.path.join(SCHEMA_DIR, '..', '..', 'shared', 'samples', 'fatturapa'))

ORD = 'ordinaria'
SEM = 'semplificata'
FILE_XSD = {
    ORD: 'Schema_del_file_xml_FatturaPA_v1.2.2.xsd',
    SEM: 'Schema_VFSM10.xsd',
}
RADICE = {ORD: 'FatturaElettronica', SEM: 'FatturaElettronicaSemplificata'}

H = 'FatturaElettronicaHeader'
B = 'FatturaElettronicaBody'


def marcatori(blocco):
    return ('-- >>> blocco %s generato da tools/genera_schema.py: non modificare a mano' % blocco,
            '-- <<< fine del blocco %s' % blocco)


class ErroreSchema(Exception):
    pass


# ---------------------------------------------------------------- XSD reading

class Xsd:
    def __init__(self, percorso, radice):
        self.albero = ET.parse(percorso).getroot()
        self.complessi = {n.get('name'): n for n in self.albero.findall(XS + 'complexType')}
        self.semplici = {n.get('name'): n for n in self.albero.findall(XS + 'simpleType')}
        radici = [n for n in self.albero.findall(XS + 'element') if n.get('name') == radice]
        if not radici:
            raise ErroreSchema('elemento radice %s assente' % radice)
        self.radice = radici[0]

    def figli(self, elemento):
        """Child element declarations of an element, in schema order."""
        tipo = elemento.get('type')
        if tipo is None or tipo.startswith('xs:') or tipo not in self.complessi:
            return []
        trovati = []

        def visita(nodo):
            for n in nodo:
                if n.tag == XS + 'element' and n.get('name'):
                    trovati.append(n)
                elif n.tag in (XS + 'sequence', XS + 'choice', XS + 'all'):
                    visita(n)
        visita(self.complessi[tipo])
        return trovati

    def figlio(self, elemento, nome):
        for f in self.figli(elemento):
            if f.get('name') == nome:
                return f
        return None

    def elemento(self, percorso):
        """Element declaration reached by a path of names below the root, or None."""
        corrente = self.radice
        for nome in percorso.split('/'):
            corrente = self.figlio(corrente, nome)
            if corrente is None:
                return None
        return corrente

    def complesso(self, elemento):
        return elemento.get('type') in self.complessi

    def larghezza(self, elemento):
        """Longest text the schema allows for a simple element; None = unbounded."""
        if self.complesso(elemento):
            raise ErroreSchema('%s non è un elemento semplice' % elemento.get('name'))
        return self.larghezza_tipo(elemento.get('type'))

    def larghezza_tipo(self, tipo):
        if tipo is None or tipo.startswith('xs:'):
            return None
        nodo = self.semplici.get(tipo)
        if nodo is None:
            raise ErroreSchema('tipo %s assente' % tipo)
        restrizione = nodo.find(XS + 'restriction')
        if restrizione is None:
            return None
        limiti = []
        for facet in ('length', 'maxLength'):
            for f in restrizione.findall(XS + facet):
                limiti.append(int(f.get('value')))
        enumerazioni = [len(f.get('value')) for f in restrizione.findall(XS + 'enumeration')]
        if enumerazioni:
            limiti.append(max(enumerazioni))
        modelli = [lunghezza_modello(f.get('value')) for f in restrizione.findall(XS + 'pattern')]
        if modelli and None not in modelli:
            limiti.append(max(modelli))
        base = self.larghezza_tipo(restrizione.get('base'))
        if base is not None:
            limiti.append(base)
        return min(limiti) if limiti else None

    def codici(self, tipo):
        """(code, documentation) of an enumerated simple type."""
        nodo = self.semplici[tipo]
        risultato = []
        for e in nodo.find(XS + 'restriction').findall(XS + 'enumeration'):
            doc = e.find(XS + 'annotation/' + XS + 'documentation')
            testo = ' '.join(doc.text.split()) if doc is not None and doc.text else None
            risultato.append((e.get('value'), testo))
        return risultato


def lunghezza_modello(modello):
    """Longest string an XSD pattern matches; None when unbounded."""
    pos = 0

    def alternativa(fine_gruppo):
        nonlocal pos
        massimi = [0]
        while pos < len(modello) and modello[pos] != fine_gruppo:
            if modello[pos] == '|':
                pos += 1
                massimi.append(0)
                continue
            atomo = un_atomo()
            volte = quantificatore()
            if atomo is None or volte is None:
                if massimi[-1] is not None:
                    massimi[-1] = None
            elif massimi[-1] is not None:
                massimi[-1] += atomo * volte
        return None if None in massimi else max(massimi)

    def un_atomo():
        nonlocal pos
        c = modello[pos]
        if c == '(':
            pos += 1
            valore = alternativa(')')
            pos += 1
            return valore
        if c == '[':
            pos += 1
            profondita = 1
            while profondita:
                if modello[pos] == '\\':
                    pos += 2
                    continue
                if modello[pos] == '[':
                    profondita += 1
                elif modello[pos] == ']':
                    profondita -= 1
                pos += 1
            return 1
        if c == '\\':
            pos += 2
            if modello[pos - 1] in 'pP' and pos < len(modello) and modello[pos] == '{':
                pos = modello.index('}', pos) + 1
            return 1
        pos += 1
        return 1

    def quantificatore():
        nonlocal pos
        if pos >= len(modello):
            return 1
        c = modello[pos]
        if c == '?':
            pos += 1
            return 1
        if c in '*+':
            pos += 1
            return None
        if c == '{':
            chiusa = modello.index('}', pos)
            parti = modello[pos + 1:chiusa].split(',')
            pos = chiusa + 1
            if len(parti) == 1:
                return int(parti[0])
            return int(parti[1]) if parti[1] else None
        return 1

    return alternativa(None)


# ---------------------------------------------------------------- column model

class Colonna:
    def __init__(self, nome, tipo, sorgenti=(), larghezza=None, nocase=False, nonnulla=False):
        self.nome = nome
        self.tipo = tipo            # TESTO, MEMO, VALUTA, DATA, DATAORA, I16, I32, SN, DOPPIO
        self.sorgenti = list(sorgenti)   # (schema, path) whose maximum gives the width
        self.larghezza = larghezza
        self.nocase = nocase
        self.nonnulla = nonnulla


class Tabella:
    def __init__(self, nome, commento):
        self.nome = nome
        self.commento = commento
        self.righe = []             # Colonna or ('gruppo', comment)
        self.chiave = []
        self.indici = []            # (name, unique, columns, where)

    def gruppo(self, commento):
        self.righe.append(('gruppo', commento))

    def aggiungi(self, colonna):
        if any(isinstance(r, Colonna) and r.nome.lower() == colonna.nome.lower() for r in self.righe):
            raise ErroreSchema('%s.%s ripetuta' % (self.nome, colonna.nome))
        self.righe.append(colonna)

    def colonne(self):
        return [r for r in self.righe if isinstance(r, Colonna)]


class Generatore:
    def __init__(self, cartella_xsd):
        self.xsd = {s: Xsd(os.path.join(cartella_xsd, f), RADICE[s]) for s, f in FILE_XSD.items()}

    def elemento(self, schema, percorso):
        e = self.xsd[schema].elemento(percorso)
        if e is None:
            raise ErroreSchema('%s: elemento %s assente' % (schema, percorso))
        return e

    def testo(self, nome, *sorgenti, nocase=False):
        return Colonna(nome, 'TESTO', sorgenti, nocase=nocase)

    def copia_gruppo(self, tabella, prefisso, sorgenti, tipi=None, escludi=(), altre=None):
        """Columns prefix + child name for every child of the group elements.

        tipi maps a child name to the conversion the reader applies (amounts,
        dates, numbers); other children are texts as wide as the schema allows.
        altre adds elements elsewhere in the document that fill the same column.
        """
        tipi = tipi or {}
        altre = altre or {}
        ordine = []
        per_nome = {}
        for schema, percorso in sorgenti:
            for figlio in self.xsd[schema].figli(self.elemento(schema, percorso)):
                nome = figlio.get('name')
                if nome in escludi:
                    continue
                if nome not in per_nome:
                    ordine.append(nome)
                    per_nome[nome] = []
                per_nome[nome].append((schema, percorso + '/' + nome))
        for nome, sorgenti_altre in altre.items():
            per_nome[nome].extend(sorgenti_altre)
        for nome in ordine:
            colonna_nome = prefisso + nome
            tipo = tipi.get(nome)
            if tipo is not None:
                tabella.aggiungi(Colonna(colonna_nome, tipo))
                continue
            complessi = [s for s in per_nome[nome] if self.xsd[s[0]].complesso(self.elemento(*s))]
            if complessi:
                raise ErroreSchema('%s: %s è un gruppo, va trattato a parte' % (tabella.nome, complessi[0][1]))
            tabella.aggiungi(Colonna(colonna_nome, 'TESTO', per_nome[nome]))

    def risolvi(self, tabella):
        for c in tabella.colonne():
            if c.tipo != 'TESTO' or c.larghezza is not None:
                continue
            if not c.sorgenti:
                raise ErroreSchema('%s.%s senza larghezza' % (tabella.nome, c.nome))
            larghezze = [self.xsd[s].larghezza(self.elemento(s, p)) for s, p in c.sorgenti]
            c.larghezza = None if None in larghezze else max(larghezze)
            if c.larghezza is None:
                c.tipo = 'MEMO'

    # ------------------------------------------------------------ the tables

    def anagrafica(self, t, prefisso, sorgente):
        """IdFiscaleIVA, CodiceFiscale and Anagrafica of a DatiAnagrafici block."""
        s, p = sorgente
        t.aggiungi(self.testo(prefisso + 'IdFiscaleIVA_IdPaese', (s, p + '/IdFiscaleIVA/IdPaese')))
        t.aggiungi(self.testo(prefisso + 'IdFiscaleIVA_IdCodice', (s, p + '/IdFiscaleIVA/IdCodice'), nocase=True))
        t.aggiungi(self.testo(prefisso + 'CodiceFiscale', (s, p + '/CodiceFiscale'), nocase=True))
        for nome in ('Denominazione', 'Nome', 'Cognome', 'Titolo', 'CodEORI'):
            t.aggiungi(self.testo(prefisso + 'Anagrafica_' + nome, (s, p + '/Anagrafica/' + nome)))

    def fat_xml_test(self):
        t = Tabella('FatXmlTest', 'Testata della fattura ricevuta: una riga per documento caricato.')
        t.gruppo('chiave e colonne di controllo')
        t.aggiungi(Colonna('XmlAnno', 'I16', nonnulla=True))
        t.aggiungi(Colonna('XmlNumRif', 'I32', nonnulla=True))
        t.aggiungi(Colonna('NomeFile', 'TESTO', larghezza=255, nocase=True, nonnulla=True))
        t.aggiungi(Colonna('FEIDHub', 'TESTO', larghezza=80, nocase=True))
        t.aggiungi(Colonna('DataRicSdi', 'DATAORA'))
        t.aggiungi(Colonna('identificativoSdi', 'TESTO', larghezza=20))
        t.aggiungi(Colonna('Stampato', 'SN'))
        t.aggiungi(Colonna('Contabilizzato', 'SN'))
        t.aggiungi(Colonna('PreDoc', 'TESTO', larghezza=1))
        t.aggiungi(Colonna('Pagamento', 'TESTO', larghezza=10, nocase=True))
        # The office code is the whole RiferimentoTesto of the management data.
        t.aggiungi(Colonna('Ufficio', 'TESTO', [(ORD, B + '/DatiBeniServizi/DettaglioLinee/AltriDatiGestionali/RiferimentoTesto')]))
        t.aggiungi(Colonna('Ivata', 'SN'))
        conti(t, 'CassaPrev')
        conti(t, 'For')
        t.aggiungi(Colonna('Causale', 'TESTO', larghezza=10, nocase=True))
        t.aggiungi(Colonna('PreProt', 'TESTO', larghezza=5))
        t.aggiungi(Colonna('Moneta', 'TESTO', larghezza=10, nocase=True))
        t.aggiungi(Colonna('Banca', 'TESTO', larghezza=10, nocase=True))
        # New at every load, one over a stored document included: a form tells the document it
        # read from one loaded over it since, whatever the copied columns hold.
        t.aggiungi(Colonna('IdCaricamento', 'TESTO', larghezza=40))

        dt = H + '/DatiTrasmissione'
        t.gruppo(dt)
        t.aggiungi(self.testo('DT_IdTrasmittente_IdPaese', (ORD, dt + '/IdTrasmittente/IdPaese'), (SEM, dt + '/IdTrasmittente/IdPaese')))
        t.aggiungi(self.testo('DT_IdTrasmittente_IdCodice', (ORD, dt + '/IdTrasmittente/IdCodice'), (SEM, dt + '/IdTrasmittente/IdCodice')))
        self.copia_gruppo(t, 'DT_', [(ORD, dt), (SEM, dt)], escludi=('IdTrasmittente', 'ContattiTrasmittente'))
        t.aggiungi(self.testo('DT_ContattiTrasmittente_Telefono', (ORD, dt + '/ContattiTrasmittente/Telefono')))
        t.aggiungi(self.testo('DT_ContattiTrasmittente_Email', (ORD, dt + '/ContattiTrasmittente/Email')))

        cp = H + '/CedentePrestatore'
        t.gruppo(cp + ' (e la forma semplificata)')
        da = cp + '/DatiAnagrafici'
        for nome, sorgenti in (
                ('IdFiscaleIVA_IdPaese', [(ORD, da + '/IdFiscaleIVA/IdPaese'), (SEM, cp + '/IdFiscaleIVA/IdPaese')]),
                ('IdFiscaleIVA_IdCodice', [(ORD, da + '/IdFiscaleIVA/IdCodice'), (SEM, cp + '/IdFiscaleIVA/IdCodice')]),
                ('CodiceFiscale', [(ORD, da + '/CodiceFiscale'), (SEM, cp + '/CodiceFiscale')]),
                ('Anagrafica_Denominazione', [(ORD, da + '/Anagrafica/Denominazione'), (SEM, cp + '/Denominazione')]),
                ('Anagrafica_Nome', [(ORD, da + '/Anagrafica/Nome'), (SEM, cp + '/Nome')]),
                ('Anagrafica_Cognome', [(ORD, da + '/Anagrafica/Cognome'), (SEM, cp + '/Cognome')]),
                ('Anagrafica_Titolo', [(ORD, da + '/Anagrafica/Titolo')]),
                ('Anagrafica_CodEORI', [(ORD, da + '/Anagrafica/CodEORI')])):
            t.aggiungi(Colonna('CP_DA_' + nome, 'TESTO', sorgenti, nocase=nome in ('IdFiscaleIVA_IdCodice', 'CodiceFiscale')))
        self.copia_gruppo(t, 'CP_DA_', [(ORD, da)], tipi={'DataIscrizioneAlbo': 'DATA'},
                          escludi=('IdFiscaleIVA', 'CodiceFiscale', 'Anagrafica'),
                          altre={'RegimeFiscale': [(SEM, cp + '/RegimeFiscale')]})
        self.copia_gruppo(t, 'CP_Sede_', [(ORD, cp + '/Sede'), (SEM, cp + '/Sede')])
        self.copia_gruppo(t, 'CP_SO_', [(ORD, cp + '/StabileOrganizzazione'), (SEM, cp + '/StabileOrganizzazione')])
        self.copia_gruppo(t, 'CP_REA_', [(ORD, cp + '/IscrizioneREA'), (SEM, cp + '/IscrizioneREA')],
                          tipi={'CapitaleSociale': 'VALUTA'})
        self.copia_gruppo(t, 'CP_Contatti_', [(ORD, cp + '/Contatti')])
        t.aggiungi(self.testo('CP_RiferimentoAmministrazione', (ORD, cp + '/RiferimentoAmministrazione')))
        # A group copied as the text of all its descendants: whitespace between
        # the elements counts too, so no width can hold every valid document.
        t.aggiungi(Colonna('CP_RappresentanteFiscale', 'MEMO'))

        rf = H + '/RappresentanteFiscale/DatiAnagrafici'
        t.gruppo(H + '/RappresentanteFiscale')
        self.anagrafica(t, 'RF_DA_', (ORD, rf))

        cc = H + '/CessionarioCommittente'
        adi = cc + '/AltriDatiIdentificativi'
        t.gruppo(cc + ' (e la forma semplificata)')
        da = cc + '/DatiAnagrafici'
        idf = cc + '/IdentificativiFiscali'
        for nome, sorgenti in (
                ('IdFiscaleIVA_IdPaese', [(ORD, da + '/IdFiscaleIVA/IdPaese'), (SEM, idf + '/IdFiscaleIVA/IdPaese')]),
                ('IdFiscaleIVA_IdCodice', [(ORD, da + '/IdFiscaleIVA/IdCodice'), (SEM, idf + '/IdFiscaleIVA/IdCodice')]),
                ('CodiceFiscale', [(ORD, da + '/CodiceFiscale'), (SEM, idf + '/CodiceFiscale')]),
                # The simplified fixed reads take the first element of the name
                # anywhere below AltriDatiIdentificativi, the representative's too.
                ('Anagrafica_Denominazione', [(ORD, da + '/Anagrafica/Denominazione'), (SEM, adi + '/Denominazione'),
                                              (SEM, adi + '/RappresentanteFiscale/Denominazione')]),
                ('Anagrafica_Nome', [(ORD, da + '/Anagrafica/Nome'), (SEM, adi + '/Nome'),
                                     (SEM, adi + '/RappresentanteFiscale/Nome')]),
                ('Anagrafica_Cognome', [(ORD, da + '/Anagrafica/Cognome'), (SEM, adi + '/Cognome'),
                                        (SEM, adi + '/RappresentanteFiscale/Cognome')]),
                ('Anagrafica_Titolo', [(ORD, da + '/Anagrafica/Titolo')]),
                ('Anagrafica_CodEORI', [(ORD, da + '/Anagrafica/CodEORI')])):
            t.aggiungi(Colonna('CC_DA_' + nome, 'TESTO', sorgenti, nocase=nome in ('IdFiscaleIVA_IdCodice', 'CodiceFiscale')))
        self.copia_gruppo(t, 'CC_DA_', [(ORD, da)], escludi=('IdFiscaleIVA', 'CodiceFiscale', 'Anagrafica'))
        self.copia_gruppo(t, 'CC_Sede_', [(ORD, cc + '/Sede'), (SEM, adi + '/Sede')])
        self.copia_gruppo(t, 'CC_SO_', [(ORD, cc + '/StabileOrganizzazione'), (SEM, adi + '/StabileOrganizzazione')])
        rfc = [(ORD, cc + '/RappresentanteFiscale'), (SEM, adi + '/RappresentanteFiscale')]
        t.aggiungi(Colonna('CC_RF_IdFiscaleIVA_IdPaese', 'TESTO', [(s, p + '/IdFiscaleIVA/IdPaese') for s, p in rfc]))
        t.aggiungi(Colonna('CC_RF_IdFiscaleIVA_IdCodice', 'TESTO', [(s, p + '/IdFiscaleIVA/IdCodice') for s, p in rfc], nocase=True))
        self.copia_gruppo(t, 'CC_RF_', rfc, escludi=('IdFiscaleIVA',))

        t.gruppo(H + '/TerzoIntermediarioOSoggettoEmittente')
        self.anagrafica(t, 'TISE_DA_', (ORD, H + '/TerzoIntermediarioOSoggettoEmittente/DatiAnagrafici'))
        t.aggiungi(self.testo('SoggettoEmittente', (ORD, H + '/SoggettoEmittente'), (SEM, H + '/SoggettoEmittente')))

        dgd = B + '/DatiGenerali/DatiGeneraliDocumento'
        t.gruppo(dgd)
        self.copia_gruppo(t, 'DGD_', [(ORD, dgd), (SEM, dgd)],
                          tipi={'Data': 'DATA', 'ImportoTotaleDocumento': 'VALUTA', 'Arrotondamento': 'VALUTA',
                                # repeated, joined with a separator: no bound
                                'Causale': 'MEMO'},
                          escludi=('DatiRitenuta', 'DatiBollo', 'DatiCassaPrevidenziale', 'ScontoMaggiorazione'))
        self.copia_gruppo(t, 'DGD_DR_', [(ORD, dgd + '/DatiRitenuta')],
                          tipi={'ImportoRitenuta': 'VALUTA', 'AliquotaRitenuta': 'VALUTA'})
        self.copia_gruppo(t, 'DGD_DB_', [(ORD, dgd + '/DatiBollo')], tipi={'ImportoBollo': 'VALUTA'})

        tr = B + '/DatiGenerali/DatiTrasporto'
        t.gruppo(tr)
        self.anagrafica(t, 'DGD_DT_DAV_', (ORD, tr + '/DatiAnagraficiVettore'))
        self.copia_gruppo(t, 'DGD_DT_DAV_', [(ORD, tr + '/DatiAnagraficiVettore')],
                          escludi=('IdFiscaleIVA', 'CodiceFiscale', 'Anagrafica'))
        self.copia_gruppo(t, 'DGD_DT_', [(ORD, tr)],
                          tipi={'NumeroColli': 'VALUTA', 'PesoLordo': 'VALUTA', 'PesoNetto': 'VALUTA',
                                # the card edits a time of day in these two
                                'DataOraRitiro': 'DATAORA', 'DataOraConsegna': 'DATAORA',
                                'DataInizioTrasporto': 'DATA'},
                          escludi=('DatiAnagraficiVettore', 'IndirizzoResa'))
        self.copia_gruppo(t, 'DGD_DT_IR_', [(ORD, tr + '/IndirizzoResa')])

        t.gruppo(B + '/DatiVeicoli')
        self.copia_gruppo(t, 'DV_', [(ORD, B + '/DatiVeicoli')], tipi={'Data': 'DATA'})

        t.chiave = ['XmlAnno', 'XmlNumRif']
        t.indici = [
            ('UX_FatXmlTest_NomeFile', True, ['NomeFile'], None),
            # Files loaded from disk have no Hub id and must not collide.
            ('UX_FatXmlTest_FEIDHub', True, ['FEIDHub'], "FEIDHub IS NOT NULL AND FEIDHub <> ''"),
            ('IX_FatXmlTest_DataRicSdi', False, ['DataRicSdi'], None),
            ('IX_FatXmlTest_DGD_Data', False, ['DGD_Data'], None),
            ('IX_FatXmlTest_PartitaIva', False, ['CP_DA_IdFiscaleIVA_IdCodice'], None),
        ]
        return t

    def fat_xml_dett(self):
        t = Tabella('FatXmlDett', 'Righe della fattura ricevuta (DettaglioLinee, o un blocco DatiBeniServizi della semplificata).')
        t.aggiungi(Colonna('XmlAnno', 'I16', nonnulla=True))
        t.aggiungi(Colonna('XmlNumRif', 'I32', nonnulla=True))
        t.aggiungi(Colonna('XmlRigDet', 'I32', nonnulla=True))
        dl = B + '/DatiBeniServizi/DettaglioLinee'
        dbs = B + '/DatiBeniServizi'
        t.gruppo(dl + ' e ' + dbs + ' (semplificata)')
        numeri = {'Quantita': dl + '/Quantita', 'PrezzoUnitario': dl + '/PrezzoUnitario',
                  'PrezzoTotale': dl + '/PrezzoTotale'}
        for figlio in self.xsd[ORD].figli(self.elemento(ORD, dl)):
            nome = figlio.get('name')
            if nome == 'NumeroLinea':
                t.aggiungi(Colonna(nome, 'I32'))
            elif nome == 'CodiceArticolo':
                self.copia_gruppo(t, 'CA_', [(ORD, dl + '/CodiceArticolo')])
            elif nome in ('DataInizioPeriodo', 'DataFinePeriodo'):
                t.aggiungi(Colonna(nome, 'DATA'))
            elif nome in numeri:
                t.aggiungi(Colonna(nome, 'VALUTA'))
                sorgenti = [(ORD, numeri[nome])]
                if nome == 'PrezzoTotale':
                    sorgenti.append((SEM, dbs + '/Importo'))
                t.aggiungi(Colonna(nome + 'Str', 'TESTO', sorgenti))
            elif nome == 'AliquotaIVA':
                t.aggiungi(Colonna(nome, 'VALUTA'))
            elif nome in ('ScontoMaggiorazione', 'AltriDatiGestionali'):
                continue
            else:
                sorgenti = [(ORD, dl + '/' + nome)]
                if self.xsd[SEM].elemento(dbs + '/' + nome) is not None:
                    sorgenti.append((SEM, dbs + '/' + nome))
                t.aggiungi(Colonna(nome, 'TESTO', sorgenti))
        # Elements of the simplified block without an ordinary twin.
        t.aggiungi(self.testo('RiferimentoNormativo', (SEM, dbs + '/RiferimentoNormativo')))
        t.aggiungi(Colonna('Imposta', 'VALUTA'))
        t.gruppo('colonne ricavate e scritte dagli editor')
        t.aggiungi(self.testo('SM_Tipo', (ORD, dl + '/ScontoMaggiorazione/Tipo')))
        # Percentages of every discount of the line joined with "+".
        t.aggiungi(Colonna('SM_Percentuale', 'TESTO', larghezza=255))
        t.aggiungi(Colonna('SM_Importo', 'VALUTA'))
        t.aggiungi(Colonna('SM_ImportoStr', 'TESTO', larghezza=25))
        t.aggiungi(Colonna('Articolo', 'TESTO', larghezza=30, nocase=True))
        conti(t, 'CPartita')
        t.aggiungi(Colonna('Omaggio', 'TESTO', larghezza=1))
        t.aggiungi(Colonna('TipoRiga', 'TESTO', larghezza=4))
        t.aggiungi(Colonna('KitPadreFiglio', 'TESTO', larghezza=1))
        t.aggiungi(Colonna('KitRifRiga', 'I32'))
        t.aggiungi(Colonna('SpesaTrasporto', 'SN'))
        t.aggiungi(Colonna('SpesaBollo', 'SN'))
        t.aggiungi(Colonna('SpesaIncasso', 'SN'))
        t.aggiungi(Colonna('NumIvaDoppia', 'I16'))
        t.aggiungi(Colonna('Iva', 'TESTO', larghezza=10, nocase=True))
        t.chiave = ['XmlAnno', 'XmlNumRif', 'XmlRigDet']
        return t

    def fat_xml_iva(self):
        t = Tabella('FatXmlIva', 'Riepilogo IVA della fattura ricevuta (DatiRiepilogo).')
        t.aggiungi(Colonna('XmlAnno', 'I16', nonnulla=True))
        t.aggiungi(Colonna('XmlNumRif', 'I32', nonnulla=True))
        # The VAT editor shifts the numbers by 10000 while it renumbers.
        t.aggiungi(Colonna('XmlRigDet', 'I32', nonnulla=True))
        dr = B + '/DatiBeniServizi/DatiRiepilogo'
        t.gruppo(dr)
        self.copia_gruppo(t, '', [(ORD, dr)],
                          tipi={n: 'VALUTA' for n in ('AliquotaIVA', 'SpeseAccessorie', 'Arrotondamento',
                                                       'ImponibileImporto', 'Imposta')})
        t.gruppo('colonne ricavate')
        t.aggiungi(Colonna('Iva', 'TESTO', larghezza=10, nocase=True))
        # Assosoftware code between the last two "#" of a RiferimentoTesto.
        t.aggiungi(Colonna('AFEIvaEse', 'TESTO', [(ORD, B + '/DatiBeniServizi/DettaglioLinee/AltriDatiGestionali/RiferimentoTesto')]))
        t.aggiungi(Colonna('NumIvaDoppia', 'I16'))
        t.chiave = ['XmlAnno', 'XmlNumRif', 'XmlRigDet']
        return t

    def fat_xml_pag(self):
        t = Tabella('FatXmlPag', 'Rate di pagamento della fattura ricevuta (DettaglioPagamento).')
        t.aggiungi(Colonna('XmlAnno', 'I16', nonnulla=True))
        t.aggiungi(Colonna('XmlNumRif', 'I32', nonnulla=True))
        t.aggiungi(Colonna('XmlRigDet', 'I16', nonnulla=True))
        t.aggiungi(Colonna('NumCond', 'I16', nonnulla=True))
        dp = B + '/DatiPagamento'
        t.gruppo(dp)
        t.aggiungi(self.testo('CondizioniPagamento', (ORD, dp + '/CondizioniPagamento')))
        self.copia_gruppo(t, '', [(ORD, dp + '/DettaglioPagamento')],
                          tipi={'DataRiferimentoTerminiPagamento': 'DATA', 'DataScadenzaPagamento': 'DATA',
                                'DataLimitePagamentoAnticipato': 'DATA', 'DataDecorrenzaPenale': 'DATA',
                                'GiorniTerminiPagamento': 'I16', 'ImportoPagamento': 'VALUTA',
                                'ScontoPagamentoAnticipato': 'VALUTA', 'PenalitaPagamentiRitardati': 'VALUTA'})
        t.gruppo('colonne ricavate')
        t.aggiungi(Colonna('AFETipPag', 'TESTO', [(ORD, B + '/DatiBeniServizi/DettaglioLinee/AltriDatiGestionali/RiferimentoTesto')]))
        t.aggiungi(Colonna('PagTipo', 'TESTO', larghezza=10, nocase=True))
        t.aggiungi(Colonna('Banca', 'TESTO', larghezza=10, nocase=True))
        t.chiave = ['XmlAnno', 'XmlNumRif', 'XmlRigDet', 'NumCond']
        return t

    def fat_xml_dati_gen(self):
        t = Tabella('FatXmlDatiGen', 'Altri dati della fattura ricevuta: una riga per blocco ripetuto, XMLIdent ne dice il tipo.')
        t.aggiungi(Colonna('XmlAnno', 'I16', nonnulla=True))
        t.aggiungi(Colonna('XmlNumRif', 'I32', nonnulla=True))
        t.aggiungi(Colonna('XMLIdent', 'TESTO', larghezza=30, nocase=True, nonnulla=True))
        t.aggiungi(Colonna('XmlRigDet', 'I32', nonnulla=True))
        t.aggiungi(Colonna('XmlNumEle', 'I16', nonnulla=True))
        dg = B + '/DatiGenerali'
        dgd = dg + '/DatiGeneraliDocumento'
        dl = B + '/DatiBeniServizi/DettaglioLinee'
        # Conversions by element name, whatever the block.
        tipi = {'RiferimentoNumeroLinea': 'MEMO',   # every occurrence joined by ","
                'Data': 'DATA', 'DataDDT': 'DATA', 'RiferimentoData': 'DATA',
                'RiferimentoFase': 'I32'}
        for n in ('AlCassa', 'ImportoContributoCassa', 'ImponibileCassa', 'AliquotaIVA', 'Percentuale',
                  'Importo', 'ImportoRitenuta', 'AliquotaRitenuta', 'RiferimentoNumero'):
            tipi[n] = 'VALUTA'
        for tipo, prefisso, sorgenti in (
                ('DatiOrdineAcquisto', 'DGD_DOA_', [(ORD, dg + '/DatiOrdineAcquisto')]),
                ('DatiContratto', 'DGD_DCT_', [(ORD, dg + '/DatiContratto')]),
                ('DatiConvenzione', 'DGD_DCO_', [(ORD, dg + '/DatiConvenzione')]),
                ('DatiRicezione', 'DGD_DR_', [(ORD, dg + '/DatiRicezione')]),
                ('DatiFattureCollegate', 'DGD_DFC_', [(ORD, dg + '/DatiFattureCollegate')]),
                ('DatiSAL', 'DGD_DS_', [(ORD, dg + '/DatiSAL')]),
                ('DatiDDT', 'DGD_DDT_', [(ORD, dg + '/DatiDDT')]),
                ('DatiCassaPrevidenziale', 'DGD_DCP_', [(ORD, dgd + '/DatiCassaPrevidenziale')]),
                ('ScontoMaggiorazione', 'DGD_SM_', [(ORD, dgd + '/ScontoMaggiorazione')]),
                ('Allegati', 'ALL_', [(ORD, B + '/Allegati'), (SEM, B + '/Allegati')]),
                ('CodiceArticolo', 'CA_', [(ORD, dl + '/CodiceArticolo')]),
                ('ART_ScontoMaggiorazione', 'ART_SM_', [(ORD, dl + '/ScontoMaggiorazione')]),
                ('AltriDatiGestionali', 'ADG_', [(ORD, dl + '/AltriDatiGestionali')]),
                ('DatiRitenuta', 'DGD_DR_', [(ORD, dgd + '/DatiRitenuta')])):
            t.gruppo('XMLIdent = ' + tipo)
            # The Base64 content of an attachment is written to a file, never stored.
            self.copia_gruppo(t, prefisso, sorgenti, tipi=tipi, escludi=('Attachment',))
            if tipo == 'DatiCassaPrevidenziale':
                t.aggiungi(Colonna('Iva', 'TESTO', larghezza=10, nocase=True))
        t.chiave = ['XmlAnno', 'XmlNumRif', 'XMLIdent', 'XmlRigDet', 'XmlNumEle']
        return t

    def tabelle(self):
        risultato = [self.fat_xml_test(), self.fat_xml_dett(), self.fat_xml_iva(),
                     self.fat_xml_pag(), self.fat_xml_dati_gen()]
        for t in risultato:
            self.risolvi(t)
        return risultato

    def decodifiche(self):
        """(TipoTab, code, description) of the FatturaPA code tables."""
        righe = []
        for tipo_tab, tipo in (('FETipDoc', 'TipoDocumentoType'), ('FENatura', 'NaturaType'),
                               ('FEModPag', 'ModalitaPagamentoType'), ('FETipoCassa', 'TipoCassaType'),
                               ('FETipoRitenuta', 'TipoRitenutaType'), ('FE770', 'CausalePagamentoType')):
            visti = set()
            # The simplified schema adds its own document types (TD07-TD09).
            for schema in (ORD, SEM):
                if tipo not in self.xsd[schema].semplici:
                    continue
                for codice, descrizione in self.xsd[schema].codici(tipo):
                    if codice not in visti:
                        visti.add(codice)
                        righe.append((tipo_tab, codice, descrizione))
        return righe


def conti(t, suffisso):
    """Group, ledger and account of an account code."""
    for parte, larghezza in (('Gruppo', 2), ('Mastro', 2), ('Conto', 10)):
        t.aggiungi(Colonna(parte + suffisso, 'TESTO', larghezza=larghezza, nocase=True))


# ---------------------------------------------------------------- journal

def colonne_testata():
    c = [Colonna('Anno', 'I16', nonnulla=True), Colonna('NumReg', 'I32', nonnulla=True),
         Colonna('DataReg', 'DATA'), Colonna('Causale', 'TESTO', larghezza=10, nocase=True),
         Colonna('InValuta', 'SN'),
         # The posting cuts the document's causale to this width.
         Colonna('DescrAgg', 'TESTO', larghezza=60)]
    c += documento_protocollo()
    c += [Colonna('Moneta', 'TESTO', larghezza=10, nocase=True), Colonna('Cambio', 'DOPPIO'),
          Colonna('PeriodoIva', 'I16'), Colonna('AnnoIva', 'I16'),
          Colonna('RagRB', 'SN'), Colonna('BlackList', 'SN'), Colonna('OperazRilev', 'SN'),
          Colonna('PreDocOrig', 'TESTO', larghezza=5), Colonna('NumDocOrig', 'TESTO', larghezza=20),
          Colonna('DataDocOrig', 'DATA'), Colonna('IvaPerCassa', 'SN'),
          Colonna('XmlAnno', 'I16'), Colonna('XmlNumRif', 'I32'),
          Colonna('Pagamento', 'TESTO', larghezza=10, nocase=True),
          Colonna('Banca', 'TESTO', larghezza=10, nocase=True),
          Colonna('AnnoFat', 'I16'), Colonna('NumRifFat', 'I32'),
          Colonna('CIG', 'TESTO', larghezza=15), Colonna('CUP', 'TESTO', larghezza=15),
          # Not Null once printed on the journal or on the VAT register.
          Colonna('StatoGio', 'TESTO', larghezza=10), Colonna('StatoIva', 'TESTO', larghezza=10)]
    return c


def documento_protocollo():
    return [Colonna('PreDoc', 'TESTO', larghezza=5), Colonna('NumDoc', 'TESTO', larghezza=20),
            Colonna('DataDoc', 'DATA'),
            Colonna('PreProt', 'TESTO', larghezza=5), Colonna('NumProt', 'I32'), Colonna('DataProt', 'DATA')]


def conto_colonne(prefisso, suffisso):
    return [Colonna(prefisso + parte + suffisso, 'TESTO', larghezza=larghezza, nocase=True)
            for parte, larghezza in (('Gruppo', 2), ('Mastro', 2), ('Conto', 10))]


def colonne_righe():
    c = [Colonna('Anno', 'I16', nonnulla=True), Colonna('NumReg', 'I32', nonnulla=True),
         Colonna('RigReg', 'I32', nonnulla=True), Colonna('RigLiv', 'I32')]
    c += documento_protocollo()
    c += [Colonna('TipoPartita', 'TESTO', larghezza=1)] + conto_colonne('', 'Partita')
    c += [Colonna('TipoCPartita', 'TESTO', larghezza=1)] + conto_colonne('', 'CPartita')
    c += [Colonna('DareAvere', 'TESTO', larghezza=1),
          Colonna('ImportoMon', 'VALUTA'), Colonna('Importo', 'VALUTA'),
          Colonna('Iva', 'TESTO', larghezza=10, nocase=True),
          Colonna('ImpostaMon', 'VALUTA'), Colonna('Imposta', 'VALUTA'),
          Colonna('ImpostaIndetrMon', 'VALUTA'), Colonna('ImpostaIndetr', 'VALUTA'),
          Colonna('Forzatura', 'TESTO', larghezza=1), Colonna('ForzaturaMonCor', 'TESTO', larghezza=1),
          Colonna('Cambio', 'DOPPIO'), Colonna('FlagPartChiusa', 'TESTO', larghezza=1),
          Colonna('BlackList', 'SN')]
    c += conto_colonne('', 'BlackList')
    c += [Colonna('IvaPerCassa', 'SN'), Colonna('DataCompDa', 'DATA'), Colonna('DataCompA', 'DATA')]
    return c


def colonne_iva():
    c = [Colonna('Anno', 'I16', nonnulla=True), Colonna('NumReg', 'I32', nonnulla=True),
         Colonna('RigaIva', 'I32', nonnulla=True), Colonna('Iva', 'TESTO', larghezza=10, nocase=True),
         Colonna('TipoPartita', 'TESTO', larghezza=1)]
    c += conto_colonne('', 'Partita')
    for nome in ('Imponibile', 'Imposta', 'ImpostaND', 'ImponibileND'):
        c += [Colonna(nome + 'Mon', 'VALUTA'), Colonna(nome, 'VALUTA')]
    c += [Colonna('ImpVentilazione', 'VALUTA')]
    return c


def tabelle_prima_nota():
    """The journal, its holding copy for the posting, and the third copy the
    transfer accepts by flag: one layout, since rows are copied whole."""
    risultato = []
    for suffisso, descrizione in (('', 'prima nota'), ('Fatt', 'prima nota provvisoria delle fatture ricevute'),
                                  ('Fitt', 'terza copia della prima nota')):
        testata = Tabella('MovPnTes' + suffisso, 'Testate della ' + descrizione + '.')
        for c in colonne_testata():
            testata.aggiungi(c)
        testata.chiave = ['Anno', 'NumReg']
        testata.indici = [('IX_MovPnTes%s_Xml' % suffisso, False, ['XmlAnno', 'XmlNumRif'], None)]
        righe = Tabella('MovPnDett' + suffisso, 'Righe della ' + descrizione + '.')
        for c in colonne_righe():
            righe.aggiungi(c)
        righe.chiave = ['Anno', 'NumReg', 'RigReg']
        iva = Tabella('MovPnIva' + suffisso, 'Righe IVA della ' + descrizione + '.')
        for c in colonne_iva():
            iva.aggiungi(c)
        iva.chiave = ['Anno', 'NumReg', 'RigaIva']
        risultato += [testata, righe, iva]
    return risultato


# ---------------------------------------------------------------- SQL text

def tipo_sql(c):
    if c.tipo == 'TESTO':
        testo = 'VARCHAR(%d)' % c.larghezza
    else:
        testo = {'MEMO': 'TEXT', 'VALUTA': 'NUMERIC(19,4)', 'DATA': 'DATE', 'DATAORA': 'TIMESTAMP',
                 'I16': 'SMALLINT', 'I32': 'INTEGER', 'SN': 'VARCHAR(1)',
                 'DOPPIO': 'DOUBLE PRECISION'}[c.tipo]
    if c.nocase:
        testo += ' COLLATE PLIMOR_NOCASE'
    if c.nonnulla:
        testo += ' NOT NULL'
    return testo


def sql_tabella(t):
    larghezza_nome = max(len(c.nome) for c in t.colonne())
    righe = ['-- ' + t.commento, 'CREATE TABLE %s (' % t.nome]
    for r in t.righe:
        if isinstance(r, tuple):
            righe.append('    -- ' + r[1])
        else:
            righe.append('    %s %s,' % (r.nome.ljust(larghezza_nome), tipo_sql(r)))
    righe.append('    PRIMARY KEY (%s)' % ', '.join(t.chiave))
    righe.append(');')
    for nome, unico, colonne, dove in t.indici:
        testo = 'CREATE %sINDEX %s ON %s (%s)' % ('UNIQUE ' if unico else '', nome, t.nome, ', '.join(colonne))
        if dove:
            testo += ' WHERE ' + dove
        righe.append(testo + ';')
    return '\n'.join(righe) + '\n'


def letterale(v):
    return 'NULL' if v is None else "'" + v.replace("'", "''") + "'"


def sql_decodifiche(righe):
    testo = []
    for tipo_tab, codice, descrizione in righe:
        testo.append('INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES (%s, %s, %s);'
                     % (letterale(tipo_tab), letterale(codice), letterale(descrizione)))
    return '\n'.join(testo) + '\n'


def sostituisci_blocco(testo, nome, blocco, nome_file):
    apertura, chiusura = marcatori(nome)
    inizio = testo.find(apertura)
    fine = testo.find(chiusura)
    if inizio < 0 or fine < inizio:
        raise ErroreSchema('%s: marcatori del blocco %s assenti' % (nome_file, nome))
    return testo[:inizio] + apertura + '\n' + blocco + testo[fine:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--xsd', default=XSD_PREDEFINITA, help='cartella degli schemi FatturaPA')
    parser.add_argument('--verifica', action='store_true', help='controlla soltanto, senza scrivere')
    argomenti = parser.parse_args()
    if argomenti.verifica and not os.path.isdir(argomenti.xsd):
        # Nothing to compare with: a skip, not a failure.
        print('schemi FatturaPA assenti in %s: verifica saltata' % argomenti.xsd, file=sys.stderr)
        return 77
    try:
        g = Generatore(argomenti.xsd)
        tabelle = g.tabelle()
        prima_nota = tabelle_prima_nota()
        ditta = os.path.join(SCHEMA_DIR, 'company.sql')
        demo = os.path.join(SCHEMA_DIR, 'demo', 'company.sql')
        blocchi = {
            ditta: [('fatture ricevute', '\n'.join(sql_tabella(t) for t in tabelle)),
                    ('prima nota', '\n'.join(sql_tabella(t) for t in prima_nota))],
            demo: [('decodifiche', sql_decodifiche(g.decodifiche()))],
        }
        tabelle = tabelle + prima_nota
        diversi = []
        for percorso, elenco in blocchi.items():
            with open(percorso, encoding='utf-8') as f:
                attuale = f.read()
            nuovo = attuale
            for nome, blocco in elenco:
                nuovo = sostituisci_blocco(nuovo, nome, blocco, percorso)
            if nuovo != attuale:
                diversi.append(percorso)
                if not argomenti.verifica:
                    with open(percorso, 'w', encoding='utf-8') as f:
                        f.write(nuovo)
        if not argomenti.verifica:
            for t in tabelle:
                print('%s: %d colonne' % (t.nome, len(t.colonne())), file=sys.stderr)
        if argomenti.verifica and diversi:
            print('blocchi generati non aggiornati: ' + ', '.join(diversi), file=sys.stderr)
            return 1
        return 0
    except (ErroreSchema, OSError, ET.ParseError) as e:
        print('errore: %s' % e, file=sys.stderr)
        return 2


if __name__ == '__main__':
    sys.exit(main())

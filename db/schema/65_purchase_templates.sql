-- Templates of the purchase prints shipped with the program. A school's
-- own changes go to customised copies (TYRPC_RPTCUSTOM), never here.

-- The quote request: one letter for each invited supplier of each
-- procedure printed, with the articles, the supply conditions, the
-- approval date and the signatures.
INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (30000, 30, 'Lettera di richiesta preventivo', 'Preventivi', '2013-01-01', '
<report title="Richiesta di preventivo" font="DejaVu Sans" font-size="10">
  <page size="A4" orientation="portrait" margins="20,15,20,15"/>
  <pageheader height="24">
    <picture name="imgLogo" x="0" y="0" w="20" h="20"/>
    <text x="24" y="7" w="146" h="7" size="12" bold="1">Richiesta di preventivo</text>
    <line x1="0" y1="22" x2="170" y2="22"/>
  </pageheader>
  <data dataset="frdPreventivi" newpage="1">
    <data dataset="frdFornPreventivo" newpage="1">
      <row height="20">
        <text x="0" y="2" w="90" h="6">Prot. n. [frdPreventivi.SPRENUMPROT]</text>
        <text x="0" y="8" w="90" h="6">del [frdPreventivi.DPREDATA:d]</text>
        <text x="95" y="2" w="75" h="6">Spett.le</text>
        <text x="95" y="8" w="75" h="6" bold="1" grow="1">[frdFornPreventivo.SBENRAGSOC]</text>
        <text x="95" y="14" w="75" h="6">P. IVA [frdFornPreventivo.SBENPARTITAIVA]</text>
      </row>
      <data dataset="frdIndirizzoBeneficiario">
        <row height="12">
          <text x="95" y="0" w="75" h="6">[frdIndirizzoBeneficiario.SSEBINDIRIZZO]</text>
          <text x="95" y="6" w="75" h="6">[frdIndirizzoBeneficiario.SCAPVALUE] [frdIndirizzoBeneficiario.SCOMDESC] ([frdIndirizzoBeneficiario.SPROSIGLA])</text>
        </row>
      </data>
      <data dataset="frdArtPreventivo">
        <header height="47">
          <text x="0" y="6" w="170" h="12" bold="1">Oggetto: richiesta di preventivo n. [frdPreventivi.SPRECOD] - [frdPreventivi.SPREDESCS]</text>
          <text x="0" y="18" w="170" h="6">CIG: [frdPreventivi.CIG]</text>
          <text x="0" y="26" w="170" h="12">Con la presente si invita codesta Ditta a far pervenire la propria migliore offerta per la fornitura degli articoli sotto elencati entro il giorno [frdPreventivi.DPREDATASCADENZA:d].</text>
          <box x="0" y="40" w="170" h="7" width="0.2" fill="#e8e8e8"/>
          <text x="1" y="41" w="10" h="5" bold="1">N.</text>
          <text x="11" y="41" w="20" h="5" bold="1">Codice</text>
          <text x="31" y="41" w="94" h="5" bold="1">Descrizione</text>
          <text x="125" y="41" w="20" h="5" bold="1">U.M.</text>
          <text x="145" y="41" w="24" h="5" bold="1" align="right">Quantità</text>
        </header>
        <row height="7">
          <text x="1" y="1" w="10" h="5">[ROW]</text>
          <text x="11" y="1" w="20" h="5">[frdArtPreventivo.SARTCOD]</text>
          <text x="31" y="1" w="94" h="5" grow="1">[frdArtPreventivo.SARTDESCS]</text>
          <text x="125" y="1" w="20" h="5">[frdArtPreventivo.SUNMDESCS]</text>
          <text x="145" y="1" w="24" h="5" align="right">[frdArtPreventivo.FPREARTQUANTITA:n2]</text>
          <line x1="0" y1="0" x2="170" y2="0" width="0.1"/>
        </row>
        <footer height="2">
          <line x1="0" y1="0" x2="170" y2="0" width="0.2"/>
        </footer>
      </data>
      <data dataset="frdCdfPreventivi">
        <header height="10">
          <text x="0" y="4" w="170" h="6" bold="1">Condizioni di fornitura</text>
        </header>
        <row height="6">
          <text x="0" y="0" w="170" h="6" grow="1">- [frdCdfPreventivi.SCDFDESCL]</text>
        </row>
      </data>
      <data dataset="frdFirme">
        <row height="48">
          <text x="0" y="6" w="170" h="6">Distinti saluti.</text>
          <text x="0" y="14" w="80" h="6">Data di approvazione: [DATA_APPROVAZIONE]</text>
          <text x="0" y="24" w="80" h="10" align="center">Il Direttore dei Servizi Generali e Amministrativi</text>
          <text x="0" y="38" w="80" h="6" align="center">[FIRMA_DIRETTORE]</text>
          <text x="90" y="24" w="80" h="10" align="center">Il Dirigente Scolastico</text>
          <text x="90" y="38" w="80" h="6" align="center">[FIRMA_DIRIGENTE]</text>
        </row>
      </data>
    </data>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="170" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
');

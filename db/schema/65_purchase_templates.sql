-- Templates of the purchase prints and of the codes archive prints
-- shipped with the program (the language: docs/report-templates.md).
-- A school's own changes go to customised copies (TYRPC_RPTCUSTOM),
-- never here.
-- Every statement can run again: the upgrade of an older database
-- writes these rows anew.

-- The quote request: one letter for each invited supplier of each
-- procedure printed, with the articles, the supply conditions, the
-- approval date and the signatures.
UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (30000, 30, 'Lettera di richiesta preventivo', 'Preventivi', '2013-01-01', '
<report title="Richiesta di preventivo" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="portrait" margins="20,12,20,12"/>
  <pageheader height="30">
    <picture name="imgLogo" x="77" y="0" w="16" h="14"/>
    <text x="0" y="15" w="170" h="5" bold="1" align="center">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="0" y="20" w="170" h="4" size="7.5" align="center">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA]) - Tel. [qquComuneIstituto.SSEDINFTELEFONO] - C.F. [qquComuneIstituto.SSEDNOMCODICEFISC]</text>
    <text x="0" y="24" w="170" h="4" size="7.5" align="center">[qquComuneIstituto.SSEDINFEMAIL] - PEC [qquComuneIstituto.SSEDINFPEC]</text>
    <line x1="0" y1="29" x2="170" y2="29"/>
  </pageheader>
  <data dataset="frdPreventivi" newpage="1">
    <data dataset="frdFornPreventivo" newpage="1">
      <row height="22">
        <text x="0" y="2" w="90" h="5">Prot. n. [frdPreventivi.SPRENUMPROT]</text>
        <text x="0" y="7" w="90" h="5">[qquComuneIstituto.SCOMDESC], [frdPreventivi.DPREDATA:d]</text>
        <text x="95" y="2" w="75" h="5">Spett.le</text>
        <text x="95" y="7" w="75" h="10" bold="1">[frdFornPreventivo.SBENRAGSOC]</text>
        <text x="95" y="17" w="75" h="5">P. IVA [frdFornPreventivo.SBENPARTITAIVA]</text>
      </row>
      <data dataset="frdIndirizzoBeneficiario">
        <row height="10">
          <text x="95" y="0" w="75" h="5">[frdIndirizzoBeneficiario.SSEBINDIRIZZO]</text>
          <text x="95" y="5" w="75" h="5">[frdIndirizzoBeneficiario.SCAPVALUE] [frdIndirizzoBeneficiario.SCOMDESC] ([frdIndirizzoBeneficiario.SPROSIGLA])</text>
        </row>
      </data>
      <data dataset="frdEMailBeneficiario">
        <row height="4">
          <text x="95" y="0" w="75" h="4" size="7.5">[frdEMailBeneficiario.SEMBEMAIL]</text>
        </row>
      </data>
      <data dataset="frdArtPreventivo">
        <header height="41">
          <text x="0" y="4" w="170" h="10" bold="1">Oggetto: richiesta di preventivo n. [frdPreventivi.SPRECOD] - [frdPreventivi.SPREDESCS]</text>
          <text x="0" y="14" w="170" h="5">CIG: [frdPreventivi.CIG]      CUP: [frdPreventivi.CUP]</text>
          <text x="0" y="20" w="170" h="14">Con la presente si invita codesta Ditta a far pervenire la propria migliore offerta per la fornitura degli articoli sotto elencati entro il giorno [frdPreventivi.DPREDATASCADENZA:d], alle condizioni di fornitura indicate di seguito.</text>
          <box x="0" y="34" w="170" h="7" width="0.2" fill="#e8e8e8"/>
          <text x="1" y="35" w="10" h="5" bold="1">N.</text>
          <text x="11" y="35" w="20" h="5" bold="1">Codice</text>
          <text x="31" y="35" w="74" h="5" bold="1">Descrizione</text>
          <text x="105" y="35" w="20" h="5" bold="1">Vs. codice</text>
          <text x="125" y="35" w="20" h="5" bold="1">U.M.</text>
          <text x="145" y="35" w="24" h="5" bold="1" align="right">Quantità</text>
        </header>
        <row height="6">
          <text x="1" y="0.5" w="10" h="5">[ROW]</text>
          <text x="11" y="0.5" w="20" h="5">[frdArtPreventivo.SARTCOD]</text>
          <text x="31" y="0.5" w="74" h="5" grow="1">[frdArtPreventivo.SARTDESCS]</text>
          <text x="105" y="0.5" w="20" h="5" size="8">[cdsCodFornitore.CODFORNITORE]</text>
          <text x="125" y="0.5" w="20" h="5">[frdArtPreventivo.SUNMDESCS]</text>
          <text x="145" y="0.5" w="24" h="5" align="right">[frdArtPreventivo.FPREARTQUANTITA:n2]</text>
          <line x1="0" y1="0" x2="170" y2="0" width="0.1"/>
        </row>
        <footer height="2">
          <line x1="0" y1="0" x2="170" y2="0" width="0.2"/>
        </footer>
      </data>
      <data dataset="frdCdfPreventivi">
        <header height="8">
          <text x="0" y="3" w="170" h="5" bold="1">Condizioni di fornitura</text>
        </header>
        <row height="4">
          <text x="0" y="0" w="170" h="4" size="8" grow="1">- [frdCdfPreventivi.SCDFDESCL]</text>
        </row>
      </data>
      <data dataset="frdFirme">
        <row height="35">
          <text x="0" y="3" w="170" h="5">Distinti saluti.</text>
          <text x="0" y="9" w="170" h="5">[qquComuneIstituto.SCOMDESC], data di approvazione: [DATA_APPROVAZIONE]</text>
          <text x="0" y="16" w="80.0" h="9" align="center">Il Direttore dei Servizi Generali e Amministrativi</text>
          <text x="0" y="27" w="80.0" h="5" align="center">[FIRMA_DIRETTORE]</text>
          <line x1="10" y1="33" x2="70.0" y2="33" width="0.1"/>
          <text x="90.0" y="16" w="80.0" h="9" align="center">Il Dirigente Scolastico</text>
          <text x="90.0" y="27" w="80.0" h="5" align="center">[FIRMA_DIRIGENTE]</text>
          <line x1="100.0" y1="33" x2="160" y2="33" width="0.1"/>
        </row>
      </data>
    </data>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="170" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

-- The procedure list: each procedure with its articles, invited
-- suppliers and supply conditions, signed at the end.
UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (30001, 30, 'Riepilogo preventivi', 'Preventivi', '2013-01-01', '
<report title="Riepilogo preventivi" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="portrait" margins="20,12,20,12"/>
  <pageheader height="30">
    <picture name="imgLogo" x="77" y="0" w="16" h="14"/>
    <text x="0" y="15" w="170" h="5" bold="1" align="center">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="0" y="20" w="170" h="4" size="7.5" align="center">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA]) - Tel. [qquComuneIstituto.SSEDINFTELEFONO] - C.F. [qquComuneIstituto.SSEDNOMCODICEFISC]</text>
    <text x="0" y="24" w="170" h="4" size="7.5" align="center">[qquComuneIstituto.SSEDINFEMAIL] - PEC [qquComuneIstituto.SSEDINFPEC]</text>
    <line x1="0" y1="29" x2="170" y2="29"/>
  </pageheader>
  <title height="12">
    <text x="0" y="2" w="170" h="8" size="13" bold="1" align="center">Riepilogo dei preventivi</text>
  </title>
  <data dataset="frdPreventivi">
    <row height="30">
      <box x="0" y="2" w="170" h="7" width="0.2" fill="#e8e8e8"/>
      <text x="1" y="3" w="168" h="5" bold="1">Preventivo n. [frdPreventivi.SPRECOD] del [frdPreventivi.DPREDATA:d] - scadenza [frdPreventivi.DPREDATASCADENZA:d]</text>
      <text x="0" y="10" w="170" h="5" grow="1">Oggetto: [frdPreventivi.SPREDESCS]</text>
      <text x="0" y="16" w="85" h="5">Protocollo: [frdPreventivi.SPRENUMPROT]</text>
      <text x="85" y="16" w="85" h="5">CIG: [frdPreventivi.CIG]   CUP: [frdPreventivi.CUP]</text>
      <text x="0" y="22" w="170" h="5" grow="1">Note: [frdPreventivi.SPRENOTE]</text>
    </row>
    <data dataset="frdArtPreventivo">
      <header height="7">
        <text x="0" y="1" w="10" h="5" bold="1">N.</text>
        <text x="10" y="1" w="20" h="5" bold="1">Codice</text>
        <text x="30" y="1" w="90" h="5" bold="1">Articolo</text>
        <text x="120" y="1" w="15" h="5" bold="1">U.M.</text>
        <text x="135" y="1" w="17" h="5" bold="1" align="right">Richiesta</text>
        <text x="152" y="1" w="18" h="5" bold="1" align="right">Finale</text>
        <line x1="0" y1="6.5" x2="170" y2="6.5" width="0.1"/>
      </header>
      <row height="5">
        <text x="0" y="0" w="10" h="5">[ROW]</text>
        <text x="10" y="0" w="20" h="5">[frdArtPreventivo.SARTCOD]</text>
        <text x="30" y="0" w="90" h="5" grow="1">[frdArtPreventivo.SARTDESCS]</text>
        <text x="120" y="0" w="15" h="5">[frdArtPreventivo.SUNMDESCS]</text>
        <text x="135" y="0" w="17" h="5" align="right">[frdArtPreventivo.FPREARTQUANTITA:n2]</text>
        <text x="152" y="0" w="18" h="5" align="right">[frdArtPreventivo.FPREARTQTAFINALE:n2]</text>
      </row>
      <footer height="6">
        <text x="0" y="1" w="170" h="5" size="8" italic="1">Articoli richiesti: [COUNT(frdArtPreventivo)]</text>
      </footer>
    </data>
    <data dataset="frdFornPreventivo">
      <header height="7">
        <text x="0" y="2" w="170" h="5" bold="1">Fornitori invitati</text>
      </header>
      <row height="5">
        <text x="5" y="0" w="100" h="5" grow="1">[frdFornPreventivo.SBENRAGSOC]</text>
        <text x="105" y="0" w="65" h="5">P. IVA [frdFornPreventivo.SBENPARTITAIVA]</text>
      </row>
    </data>
    <data dataset="frdCdfPreventivi">
      <header height="7">
        <text x="0" y="2" w="170" h="5" bold="1">Condizioni di fornitura</text>
      </header>
      <row height="5">
        <text x="5" y="0" w="165" h="5" grow="1">- [frdCdfPreventivi.SCDFDESCL]</text>
      </row>
      <footer height="3"/>
    </data>
  </data>
  <summary height="29">
    <text x="0" y="3" w="170" h="5">[qquComuneIstituto.SCOMDESC], data di approvazione: [DATA_APPROVAZIONE]</text>
    <text x="0" y="10" w="80.0" h="9" align="center">Il Direttore dei Servizi Generali e Amministrativi</text>
    <text x="0" y="21" w="80.0" h="5" align="center">[FIRMA_DIRETTORE]</text>
    <line x1="10" y1="27" x2="70.0" y2="27" width="0.1"/>
    <text x="90.0" y="10" w="80.0" h="9" align="center">Il Dirigente Scolastico</text>
    <text x="90.0" y="21" w="80.0" h="5" align="center">[FIRMA_DIRIGENTE]</text>
    <line x1="100.0" y1="27" x2="160" y2="27" width="0.1"/>
  </summary>
  <pagefooter height="8">
    <text x="0" y="2" w="170" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

-- The comparison chart: for each article the price of every invited
-- supplier and the award, the criterion and the notes of the comparison.
UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (30002, 30, 'Prospetto comparativo delle offerte', 'Prospetti comparativi', '2013-01-01', '
<report title="Prospetto comparativo delle offerte" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="landscape" margins="12,10,12,10"/>
  <pageheader height="22">
    <picture name="imgLogo" x="0" y="0" w="16" h="14"/>
    <text x="20" y="1" w="180" h="6" bold="1">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="20" y="7" w="180" h="4" size="7.5">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA])</text>
    <text x="203" y="1" w="70" h="5" size="8" align="right">Stampato il [DATA:d]</text>
    <line x1="0" y1="20" x2="273" y2="20"/>
  </pageheader>
  <data dataset="frdProspetto" newpage="1">
    <row height="26">
      <text x="0" y="1" w="273" h="7" size="13" bold="1" align="center">Prospetto comparativo delle offerte</text>
      <text x="0" y="9" w="273" h="5" bold="1" grow="1">Preventivo n. [frdProspetto.SPRECOD] del [frdProspetto.DPREDATA:d] - [frdProspetto.SPREDESCS]</text>
      <text x="0" y="15" w="140" h="5">CIG: [frdProspetto.CIG]   CUP: [frdProspetto.CUP]</text>
      <text x="140" y="15" w="133" h="5" align="right">Scadenza offerte: [frdProspetto.DPREDATASCADENZA:d]</text>
    </row>
    <data dataset="frdCriteri">
      <header height="6">
        <text x="0" y="1" w="273" h="5" bold="1">Criteri di comparazione</text>
      </header>
      <row height="5">
        <text x="5" y="0" w="200" h="5" grow="1">[frdCriteri.SDECDESCS] - [frdCriteri.SDECDESCL]</text>
        <text x="205" y="0" w="68" h="5" align="right">peso [frdCriteri.FDECPESO:n2]</text>
      </row>
      <footer height="3"/>
    </data>
    <data dataset="frdArtPreventivo">
      <row height="8">
        <box x="0" y="2" w="273" h="6" width="0.2" fill="#e8e8e8"/>
        <text x="1" y="2.6" w="215" h="5" bold="1">[ROW]. [frdArtPreventivo.SARTCOD] - [frdArtPreventivo.SARTDESCS]</text>
        <text x="216" y="2.6" w="56" h="5" align="right">Quantità [frdArtPreventivo.FPREARTQTAFINALE:n2] [frdArtPreventivo.SUNMDESCS]</text>
      </row>
      <data dataset="frdFornPreventivo">
        <header height="6">
          <text x="1" y="1" w="118" h="4.5" size="7.5" bold="1" align="left">Fornitore</text>
          <text x="121" y="1" w="38" h="4.5" size="7.5" bold="1" align="left">P. IVA</text>
          <text x="161" y="1" w="43" h="4.5" size="7.5" bold="1" align="right">Prezzo offerto</text>
          <text x="208" y="1" w="31" h="4.5" size="7.5" bold="1" align="left">Punteggi</text>
          <text x="241" y="1" w="31" h="4.5" size="7.5" bold="1" align="left">Esito</text>
          <line x1="0" y1="5.8" x2="273" y2="5.8" width="0.1"/>
        </header>
        <row height="5">
          <text x="1" y="0.5" w="118" h="4.5" size="8" align="left" grow="1">[frdFornPreventivo.SBENRAGSOC]</text>
          <text x="121" y="0.5" w="38" h="4.5" size="8" align="left" grow="1">[frdFornPreventivo.SBENPARTITAIVA]</text>
          <text x="161" y="0.5" w="43" h="4.5" size="8" align="right">[cdsPunteggioArt.PREZZO:@FORMATTO]</text>
          <text x="208" y="0.5" w="31" h="4.5" size="8" align="left" grow="1">[cdsPunteggioArt.PUNTEGGIO]</text>
          <text x="241" y="0.5" w="31" h="4.5" size="8" align="left" bold="1" grow="1">[cdsPunteggioArt.AGGIUDICATO]</text>
        </row>
      </data>
    </data>
    <data dataset="frdFirme">
      <row height="41">
        <text x="0" y="4" w="273" h="8" grow="1">Note: [frdProspetto.SPRENOTECOMP]</text>
          <text x="0" y="15" w="273" h="5">[qquComuneIstituto.SCOMDESC], data di approvazione: [DATA_APPROVAZIONE]</text>
          <text x="0" y="22" w="131.5" h="9" align="center">Il Direttore dei Servizi Generali e Amministrativi</text>
          <text x="0" y="33" w="131.5" h="5" align="center">[FIRMA_DIRETTORE]</text>
          <line x1="10" y1="39" x2="121.5" y2="39" width="0.1"/>
          <text x="141.5" y="22" w="131.5" h="9" align="center">Il Dirigente Scolastico</text>
          <text x="141.5" y="33" w="131.5" h="5" align="center">[FIRMA_DIRIGENTE]</text>
          <line x1="151.5" y1="39" x2="263" y2="39" width="0.1"/>
      </row>
    </data>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="273" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

-- The quote request to the one supplier chosen.
UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (30003, 30, 'Lettera di richiesta preventivo al singolo fornitore', 'Preventivi', '2013-01-01', '
<report title="Richiesta di preventivo" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="portrait" margins="20,12,20,12"/>
  <pageheader height="30">
    <picture name="imgLogo" x="77" y="0" w="16" h="14"/>
    <text x="0" y="15" w="170" h="5" bold="1" align="center">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="0" y="20" w="170" h="4" size="7.5" align="center">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA]) - Tel. [qquComuneIstituto.SSEDINFTELEFONO] - C.F. [qquComuneIstituto.SSEDNOMCODICEFISC]</text>
    <text x="0" y="24" w="170" h="4" size="7.5" align="center">[qquComuneIstituto.SSEDINFEMAIL] - PEC [qquComuneIstituto.SSEDINFPEC]</text>
    <line x1="0" y1="29" x2="170" y2="29"/>
  </pageheader>
  <data dataset="frdPrevSingol" newpage="1">
    <data dataset="frdFornPreventivo" newpage="1">
      <row height="22">
        <text x="0" y="2" w="90" h="5">Prot. n. [frdPrevSingol.SPRENUMPROT]</text>
        <text x="0" y="7" w="90" h="5">[qquComuneIstituto.SCOMDESC], [frdPrevSingol.DPREDATA:d]</text>
        <text x="95" y="2" w="75" h="5">Spett.le</text>
        <text x="95" y="7" w="75" h="10" bold="1">[frdFornPreventivo.SBENRAGSOC]</text>
        <text x="95" y="17" w="75" h="5">P. IVA [frdFornPreventivo.SBENPARTITAIVA]</text>
      </row>
      <data dataset="frdIndirizzoBeneficiario">
        <row height="10">
          <text x="95" y="0" w="75" h="5">[frdIndirizzoBeneficiario.SSEBINDIRIZZO]</text>
          <text x="95" y="5" w="75" h="5">[frdIndirizzoBeneficiario.SCAPVALUE] [frdIndirizzoBeneficiario.SCOMDESC] ([frdIndirizzoBeneficiario.SPROSIGLA])</text>
        </row>
      </data>
      <data dataset="frdEMailBeneficiario">
        <row height="4">
          <text x="95" y="0" w="75" h="4" size="7.5">[frdEMailBeneficiario.SEMBEMAIL]</text>
        </row>
      </data>
      <data dataset="frdArtPreventivo">
        <header height="41">
          <text x="0" y="4" w="170" h="10" bold="1">Oggetto: richiesta di preventivo n. [frdPrevSingol.SPRECOD] - [frdPrevSingol.SPREDESCS]</text>
          <text x="0" y="14" w="170" h="5">CIG: [frdPrevSingol.CIG]      CUP: [frdPrevSingol.CUP]</text>
          <text x="0" y="20" w="170" h="14">Con la presente si invita codesta Ditta a far pervenire la propria migliore offerta per la fornitura degli articoli sotto elencati entro il giorno [frdPrevSingol.DPREDATASCADENZA:d], alle condizioni di fornitura indicate di seguito.</text>
          <box x="0" y="34" w="170" h="7" width="0.2" fill="#e8e8e8"/>
          <text x="1" y="35" w="10" h="5" bold="1">N.</text>
          <text x="11" y="35" w="20" h="5" bold="1">Codice</text>
          <text x="31" y="35" w="74" h="5" bold="1">Descrizione</text>
          <text x="105" y="35" w="20" h="5" bold="1">Vs. codice</text>
          <text x="125" y="35" w="20" h="5" bold="1">U.M.</text>
          <text x="145" y="35" w="24" h="5" bold="1" align="right">Quantità</text>
        </header>
        <row height="6">
          <text x="1" y="0.5" w="10" h="5">[ROW]</text>
          <text x="11" y="0.5" w="20" h="5">[frdArtPreventivo.SARTCOD]</text>
          <text x="31" y="0.5" w="74" h="5" grow="1">[frdArtPreventivo.SARTDESCS]</text>
          <text x="105" y="0.5" w="20" h="5" size="8">[cdsCodFornitore.CODFORNITORE]</text>
          <text x="125" y="0.5" w="20" h="5">[frdArtPreventivo.SUNMDESCS]</text>
          <text x="145" y="0.5" w="24" h="5" align="right">[frdArtPreventivo.FPREARTQUANTITA:n2]</text>
          <line x1="0" y1="0" x2="170" y2="0" width="0.1"/>
        </row>
        <footer height="2">
          <line x1="0" y1="0" x2="170" y2="0" width="0.2"/>
        </footer>
      </data>
      <data dataset="frdCdfPreventivi">
        <header height="8">
          <text x="0" y="3" w="170" h="5" bold="1">Condizioni di fornitura</text>
        </header>
        <row height="4">
          <text x="0" y="0" w="170" h="4" size="8" grow="1">- [frdCdfPreventivi.SCDFDESCL]</text>
        </row>
      </data>
      <data dataset="frdFirme">
        <row height="35">
          <text x="0" y="3" w="170" h="5">Distinti saluti.</text>
          <text x="0" y="9" w="170" h="5">[qquComuneIstituto.SCOMDESC], data di approvazione: [DATA_APPROVAZIONE]</text>
          <text x="0" y="16" w="80.0" h="9" align="center">Il Direttore dei Servizi Generali e Amministrativi</text>
          <text x="0" y="27" w="80.0" h="5" align="center">[FIRMA_DIRETTORE]</text>
          <line x1="10" y1="33" x2="70.0" y2="33" width="0.1"/>
          <text x="90.0" y="16" w="80.0" h="9" align="center">Il Dirigente Scolastico</text>
          <text x="90.0" y="27" w="80.0" h="5" align="center">[FIRMA_DIRIGENTE]</text>
          <line x1="100.0" y1="33" x2="160" y2="33" width="0.1"/>
        </row>
      </data>
    </data>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="170" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

-- The comparison chart with the marks of each price.
UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (30004, 30, 'Prospetto comparativo con punteggi per articolo', 'Prospetti comparativi', '2013-01-01', '
<report title="Prospetto comparativo con punteggi per articolo" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="landscape" margins="12,10,12,10"/>
  <pageheader height="22">
    <picture name="imgLogo" x="0" y="0" w="16" h="14"/>
    <text x="20" y="1" w="180" h="6" bold="1">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="20" y="7" w="180" h="4" size="7.5">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA])</text>
    <text x="203" y="1" w="70" h="5" size="8" align="right">Stampato il [DATA:d]</text>
    <line x1="0" y1="20" x2="273" y2="20"/>
  </pageheader>
  <data dataset="frdProspetto" newpage="1">
    <row height="26">
      <text x="0" y="1" w="273" h="7" size="13" bold="1" align="center">Prospetto comparativo con punteggi per articolo</text>
      <text x="0" y="9" w="273" h="5" bold="1" grow="1">Preventivo n. [frdProspetto.SPRECOD] del [frdProspetto.DPREDATA:d] - [frdProspetto.SPREDESCS]</text>
      <text x="0" y="15" w="140" h="5">CIG: [frdProspetto.CIG]   CUP: [frdProspetto.CUP]</text>
      <text x="140" y="15" w="133" h="5" align="right">Scadenza offerte: [frdProspetto.DPREDATASCADENZA:d]</text>
    </row>
    <data dataset="frdCriteri">
      <header height="6">
        <text x="0" y="1" w="273" h="5" bold="1">Criteri di comparazione</text>
      </header>
      <row height="5">
        <text x="5" y="0" w="200" h="5" grow="1">[frdCriteri.SDECDESCS] - [frdCriteri.SDECDESCL]</text>
        <text x="205" y="0" w="68" h="5" align="right">peso [frdCriteri.FDECPESO:n2]</text>
      </row>
      <footer height="3"/>
    </data>
    <data dataset="frdArtPreventivo">
      <row height="8">
        <box x="0" y="2" w="273" h="6" width="0.2" fill="#e8e8e8"/>
        <text x="1" y="2.6" w="215" h="5" bold="1">[ROW]. [frdArtPreventivo.SARTCOD] - [frdArtPreventivo.SARTDESCS]</text>
        <text x="216" y="2.6" w="56" h="5" align="right">Quantità [frdArtPreventivo.FPREARTQTAFINALE:n2] [frdArtPreventivo.SUNMDESCS]</text>
      </row>
      <data dataset="frdFornPreventivo">
        <header height="6">
          <text x="1" y="1" w="98" h="4.5" size="7.5" bold="1" align="left">Fornitore</text>
          <text x="101" y="1" w="33" h="4.5" size="7.5" bold="1" align="right">Prezzo</text>
          <text x="141" y="1" w="96" h="4.5" size="7.5" bold="1" align="left">Punteggi (dal criterio di peso maggiore)</text>
          <text x="241" y="1" w="31" h="4.5" size="7.5" bold="1" align="left">Esito</text>
          <line x1="0" y1="5.8" x2="273" y2="5.8" width="0.1"/>
        </header>
        <row height="5">
          <text x="1" y="0.5" w="98" h="4.5" size="8" align="left" grow="1">[frdFornPreventivo.SBENRAGSOC]</text>
          <text x="101" y="0.5" w="33" h="4.5" size="8" align="right">[cdsPunteggioArt.PREZZO:@FORMATTO]</text>
          <text x="141" y="0.5" w="96" h="4.5" size="8" align="left" grow="1">[cdsPunteggioArt.PUNTEGGIO]</text>
          <text x="241" y="0.5" w="31" h="4.5" size="8" align="left" bold="1" grow="1">[cdsPunteggioArt.AGGIUDICATO]</text>
        </row>
      </data>
    </data>
    <data dataset="frdFirme">
      <row height="41">
        <text x="0" y="4" w="273" h="8" grow="1">Note: [frdProspetto.SPRENOTECOMP]</text>
          <text x="0" y="15" w="273" h="5">[qquComuneIstituto.SCOMDESC], data di approvazione: [DATA_APPROVAZIONE]</text>
          <text x="0" y="22" w="131.5" h="9" align="center">Il Direttore dei Servizi Generali e Amministrativi</text>
          <text x="0" y="33" w="131.5" h="5" align="center">[FIRMA_DIRETTORE]</text>
          <line x1="10" y1="39" x2="121.5" y2="39" width="0.1"/>
          <text x="141.5" y="22" w="131.5" h="9" align="center">Il Dirigente Scolastico</text>
          <text x="141.5" y="33" w="131.5" h="5" align="center">[FIRMA_DIRIGENTE]</text>
          <line x1="151.5" y1="39" x2="263" y2="39" width="0.1"/>
      </row>
    </data>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="273" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

-- The codes archive prints: the codes of a kind assigned in a period with
-- the movements linked to them, and the suppliers not in order.
UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (5108, 30, 'Elenco codici CIG con movimenti collegati', 'Codici CIG / CUP / DURC', '2013-01-01', '
<report title="Elenco codici CIG con movimenti collegati" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="landscape" margins="12,10,12,10"/>
  <pageheader height="22">
    <picture name="imgLogo" x="0" y="0" w="16" h="14"/>
    <text x="20" y="1" w="180" h="6" bold="1">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="20" y="7" w="180" h="4" size="7.5">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA])</text>
    <text x="203" y="1" w="70" h="5" size="8" align="right">Stampato il [DATA:d]</text>
    <line x1="0" y1="20" x2="273" y2="20"/>
  </pageheader>
  <title height="14">
    <text x="0" y="1" w="273" h="7" size="13" bold="1" align="center">Elenco codici CIG con movimenti collegati</text>
    <text x="0" y="8" w="273" h="5" align="center">Codici assegnati dal [DINIZIO] al [DFINE] o senza data di assegnazione</text>
  </title>
  <data dataset="frdCcd">
    <header height="7" repeat="1">
      <box x="0" y="0" w="273" h="7" width="0.2" fill="#e8e8e8"/>
      <text x="1" y="1" w="38" h="5" size="8" bold="1">Codice</text>
      <text x="41" y="1" w="88" h="5" size="8" bold="1">Descrizione</text>
      <text x="131" y="1" w="20" h="5" size="8" bold="1">Assegnato</text>
      <text x="153" y="1" w="20" h="5" size="8" bold="1">Scadenza</text>
      <text x="175" y="1" w="31" h="5" size="8" bold="1" align="right">Importo</text>
      <text x="208" y="1" w="31" h="5" size="8" bold="1" align="right">Totale Pagato</text>
      <text x="241" y="1" w="31" h="5" size="8" bold="1" align="right">Totale Impegnato</text>
    </header>
    <row height="7">
      <line x1="0" y1="0.5" x2="273" y2="0.5" width="0.1"/>
      <text x="1" y="1" w="38" h="5" size="8" bold="1">[frdCcd.SCCDCODICE]</text>
      <text x="41" y="1" w="88" h="5" size="8" bold="1" grow="1">[frdCcd.SCCDLDESC]</text>
      <text x="131" y="1" w="20" h="5" size="8" bold="1">[frdCcd.DCCDDATAASSEGN:d]</text>
      <text x="153" y="1" w="20" h="5" size="8" bold="1">[frdCcd.DCCDDATASCAD:d]</text>
      <text x="175" y="1" w="31" h="5" size="8" bold="1" align="right">[frdCcd.FCCDIMPORTO:n2]</text>
      <text x="208" y="1" w="31" h="5" size="8" bold="1" align="right">[frdCcd.FIMPPAGATO:n2]</text>
      <text x="241" y="1" w="31" h="5" size="8" bold="1" align="right">[frdCcd.FIMPIMPEGNATO:n2]</text>
    </row>
    <data dataset="frdMovColl">
      <row height="4.5">
        <text x="10" y="0" w="75" h="4.5" size="7.5">[frdMovColl.STIPOMOV]</text>
        <text x="85" y="0" w="45" h="4.5" size="7.5">n. [frdMovColl.SNUMERO]</text>
        <text x="130" y="0" w="22" h="4.5" size="7.5">[frdMovColl.DDATA:d]</text>
        <text x="152" y="0" w="88" h="4.5" size="7.5">[frdMovColl.SBENRAGSOC]</text>
        <text x="240" y="0" w="32" h="4.5" size="7.5" align="right">[frdMovColl.FIMPORTO:n2]</text>
      </row>
      <footer height="2"/>
    </data>
    <footer height="8">
      <line x1="0" y1="1" x2="273" y2="1" width="0.2"/>
      <text x="1" y="2" w="170" h="5" bold="1">Totale ([COUNT(frdCcd)] codici)</text>
      <text x="175" y="2" w="31" h="5" bold="1" align="right">[SUM(frdCcd.FCCDIMPORTO):n2]</text>
      <text x="208" y="2" w="31" h="5" bold="1" align="right">[SUM(frdCcd.FIMPPAGATO):n2]</text>
      <text x="241" y="2" w="31" h="5" bold="1" align="right">[SUM(frdCcd.FIMPIMPEGNATO):n2]</text>
    </footer>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="273" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (5109, 30, 'Elenco codici CUP con movimenti collegati', 'Codici CIG / CUP / DURC', '2013-01-01', '
<report title="Elenco codici CUP con movimenti collegati" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="landscape" margins="12,10,12,10"/>
  <pageheader height="22">
    <picture name="imgLogo" x="0" y="0" w="16" h="14"/>
    <text x="20" y="1" w="180" h="6" bold="1">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="20" y="7" w="180" h="4" size="7.5">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA])</text>
    <text x="203" y="1" w="70" h="5" size="8" align="right">Stampato il [DATA:d]</text>
    <line x1="0" y1="20" x2="273" y2="20"/>
  </pageheader>
  <title height="14">
    <text x="0" y="1" w="273" h="7" size="13" bold="1" align="center">Elenco codici CUP con movimenti collegati</text>
    <text x="0" y="8" w="273" h="5" align="center">Codici assegnati dal [DINIZIO] al [DFINE] o senza data di assegnazione</text>
  </title>
  <data dataset="frdCcd">
    <header height="7" repeat="1">
      <box x="0" y="0" w="273" h="7" width="0.2" fill="#e8e8e8"/>
      <text x="1" y="1" w="38" h="5" size="8" bold="1">Codice</text>
      <text x="41" y="1" w="88" h="5" size="8" bold="1">Descrizione</text>
      <text x="131" y="1" w="20" h="5" size="8" bold="1">Assegnato</text>
      <text x="153" y="1" w="20" h="5" size="8" bold="1">Scadenza</text>
      <text x="175" y="1" w="31" h="5" size="8" bold="1" align="right">Importo</text>
      <text x="208" y="1" w="31" h="5" size="8" bold="1" align="right">Totale Pagato</text>
      <text x="241" y="1" w="31" h="5" size="8" bold="1" align="right">Totale Impegnato</text>
    </header>
    <row height="7">
      <line x1="0" y1="0.5" x2="273" y2="0.5" width="0.1"/>
      <text x="1" y="1" w="38" h="5" size="8" bold="1">[frdCcd.SCCDCODICE]</text>
      <text x="41" y="1" w="88" h="5" size="8" bold="1" grow="1">[frdCcd.SCCDLDESC]</text>
      <text x="131" y="1" w="20" h="5" size="8" bold="1">[frdCcd.DCCDDATAASSEGN:d]</text>
      <text x="153" y="1" w="20" h="5" size="8" bold="1">[frdCcd.DCCDDATASCAD:d]</text>
      <text x="175" y="1" w="31" h="5" size="8" bold="1" align="right">[frdCcd.FCCDIMPORTO:n2]</text>
      <text x="208" y="1" w="31" h="5" size="8" bold="1" align="right">[frdCcd.FIMPPAGATO:n2]</text>
      <text x="241" y="1" w="31" h="5" size="8" bold="1" align="right">[frdCcd.FIMPIMPEGNATO:n2]</text>
    </row>
    <data dataset="frdMovColl">
      <row height="4.5">
        <text x="10" y="0" w="75" h="4.5" size="7.5">[frdMovColl.STIPOMOV]</text>
        <text x="85" y="0" w="45" h="4.5" size="7.5">n. [frdMovColl.SNUMERO]</text>
        <text x="130" y="0" w="22" h="4.5" size="7.5">[frdMovColl.DDATA:d]</text>
        <text x="152" y="0" w="88" h="4.5" size="7.5">[frdMovColl.SBENRAGSOC]</text>
        <text x="240" y="0" w="32" h="4.5" size="7.5" align="right">[frdMovColl.FIMPORTO:n2]</text>
      </row>
      <footer height="2"/>
    </data>
    <footer height="8">
      <line x1="0" y1="1" x2="273" y2="1" width="0.2"/>
      <text x="1" y="2" w="170" h="5" bold="1">Totale ([COUNT(frdCcd)] codici)</text>
      <text x="175" y="2" w="31" h="5" bold="1" align="right">[SUM(frdCcd.FCCDIMPORTO):n2]</text>
      <text x="208" y="2" w="31" h="5" bold="1" align="right">[SUM(frdCcd.FIMPPAGATO):n2]</text>
      <text x="241" y="2" w="31" h="5" bold="1" align="right">[SUM(frdCcd.FIMPIMPEGNATO):n2]</text>
    </footer>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="273" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (5110, 30, 'Elenco codici DURC', 'Codici CIG / CUP / DURC', '2013-01-01', '
<report title="Elenco codici DURC" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="landscape" margins="12,10,12,10"/>
  <pageheader height="22">
    <picture name="imgLogo" x="0" y="0" w="16" h="14"/>
    <text x="20" y="1" w="180" h="6" bold="1">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="20" y="7" w="180" h="4" size="7.5">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA])</text>
    <text x="203" y="1" w="70" h="5" size="8" align="right">Stampato il [DATA:d]</text>
    <line x1="0" y1="20" x2="273" y2="20"/>
  </pageheader>
  <title height="14">
    <text x="0" y="1" w="273" h="7" size="13" bold="1" align="center">Elenco codici DURC</text>
    <text x="0" y="8" w="273" h="5" align="center">Codici assegnati dal [DINIZIO] al [DFINE] o senza data di assegnazione</text>
  </title>
  <data dataset="frdCcd">
    <header height="7" repeat="1">
      <box x="0" y="0" w="273" h="7" width="0.2" fill="#e8e8e8"/>
      <text x="1" y="1" w="43" h="5" size="8" bold="1">Codice</text>
      <text x="46" y="1" w="93" h="5" size="8" bold="1">Descrizione</text>
      <text x="141" y="1" w="20" h="5" size="8" bold="1">Assegnato</text>
      <text x="163" y="1" w="20" h="5" size="8" bold="1">Scadenza</text>
      <text x="185" y="1" w="87" h="5" size="8" bold="1">Beneficiario</text>
    </header>
    <row height="7">
      <line x1="0" y1="0.5" x2="273" y2="0.5" width="0.1"/>
      <text x="1" y="1" w="43" h="5" size="8" bold="1">[frdCcd.SCCDCODICE]</text>
      <text x="46" y="1" w="93" h="5" size="8" bold="1" grow="1">[frdCcd.SCCDLDESC]</text>
      <text x="141" y="1" w="20" h="5" size="8" bold="1">[frdCcd.DCCDDATAASSEGN:d]</text>
      <text x="163" y="1" w="20" h="5" size="8" bold="1">[frdCcd.DCCDDATASCAD:d]</text>
      <text x="185" y="1" w="87" h="5" size="8" bold="1" grow="1">[frdCcd.SBENRAGSOC]</text>
    </row>
    <data dataset="frdMovColl">
      <row height="4.5">
        <text x="10" y="0" w="75" h="4.5" size="7.5">[frdMovColl.STIPOMOV]</text>
        <text x="85" y="0" w="45" h="4.5" size="7.5">n. [frdMovColl.SNUMERO]</text>
        <text x="130" y="0" w="22" h="4.5" size="7.5">[frdMovColl.DDATA:d]</text>
        <text x="152" y="0" w="88" h="4.5" size="7.5">[frdMovColl.SBENRAGSOC]</text>
        <text x="240" y="0" w="32" h="4.5" size="7.5" align="right">[frdMovColl.FIMPORTO:n2]</text>
      </row>
      <footer height="2"/>
    </data>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="273" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (5134, 30, 'Beneficiari non in regola con il DURC', 'Codici CIG / CUP / DURC', '2013-01-01', '
<report title="Beneficiari non in regola con il DURC" font="DejaVu Sans" font-size="9">
  <page size="A4" orientation="portrait" margins="15,12,15,12"/>
  <pageheader height="22">
    <picture name="imgLogo" x="0" y="0" w="16" h="14"/>
    <text x="20" y="1" w="160" h="6" bold="1">[qquComuneIstituto.SSEDNOMLDESC]</text>
    <text x="20" y="7" w="160" h="4" size="7.5">[qquComuneIstituto.SSEDINFINDIRIZZO] [qquComuneIstituto.SSEDINFCIVICO] - [qquComuneIstituto.SCAPVALUE] [qquComuneIstituto.SCOMDESC] ([qquComuneIstituto.SPROSIGLA])</text>
    <line x1="0" y1="20" x2="180" y2="20"/>
  </pageheader>
  <title height="16">
    <text x="0" y="1" w="180" h="7" size="13" bold="1" align="center">Beneficiari non in regola con il DURC</text>
    <text x="0" y="9" w="180" h="5" align="center">Situazione alla data del [DFINE]</text>
  </title>
  <data dataset="frdBenefNonRegola">
    <header height="7" repeat="1">
      <box x="0" y="0" w="180" h="7" width="0.2" fill="#e8e8e8"/>
      <text x="1" y="1" w="68" h="5" size="8" bold="1">Beneficiario</text>
      <text x="69" y="1" w="34" h="5" size="8" bold="1">Codice fiscale</text>
      <text x="103" y="1" w="27" h="5" size="8" bold="1">Partita IVA</text>
      <text x="130" y="1" w="28" h="5" size="8" bold="1">Ultimo DURC</text>
      <text x="158" y="1" w="22" h="5" size="8" bold="1">Scaduto il</text>
    </header>
    <row height="6">
      <line x1="0" y1="0" x2="180" y2="0" width="0.1"/>
      <text x="1" y="0.5" w="68" h="5" size="8" grow="1">[frdBenefNonRegola.SBENRAGSOC]</text>
      <text x="69" y="0.5" w="34" h="5" size="8">[frdBenefNonRegola.SBENCODFISCALE]</text>
      <text x="103" y="0.5" w="27" h="5" size="8">[frdBenefNonRegola.SBENPARTITAIVA]</text>
      <text x="130" y="0.5" w="28" h="5" size="8">[frdBenefNonRegola.SCCDCODICE]</text>
      <text x="158" y="0.5" w="22" h="5" size="8">[frdBenefNonRegola.DCCDDATASCAD:d]</text>
    </row>
    <footer height="8">
      <line x1="0" y1="1" x2="180" y2="1" width="0.2"/>
      <text x="1" y="2" w="179" h="5" bold="1">Beneficiari elencati: [COUNT(frdBenefNonRegola)]</text>
    </footer>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="180" h="6" size="8" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

-- Categories of contextual prints of the program's windows, and the
-- templates registered in them (general prints: the print module takes the
-- current procedure from the parameters of the print).
UPDATE OR INSERT INTO TSCC_STAMPECATEG (ISCCID, IYAPPID, SSCCNAME, SSCCDESC) VALUES (1, 30, 'Preventivi', 'Stampe della finestra Preventivi') MATCHING (ISCCID);
UPDATE OR INSERT INTO TSCC_STAMPECATEG (ISCCID, IYAPPID, SSCCNAME, SSCCDESC) VALUES (2, 30, 'PrevMail', 'Richieste di preventivo inviate per posta elettronica') MATCHING (ISCCID);
UPDATE OR INSERT INTO TSCC_STAMPECATEG (ISCCID, IYAPPID, SSCCNAME, SSCCDESC) VALUES (3, 30, 'ProspComparativi', 'Stampe del prospetto comparativo') MATCHING (ISCCID);
UPDATE OR INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (1, 1, 30000) MATCHING (ISTMCID);
UPDATE OR INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (2, 1, 30003) MATCHING (ISTMCID);
UPDATE OR INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (3, 1, 30001) MATCHING (ISTMCID);
UPDATE OR INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (4, 2, 30003) MATCHING (ISTMCID);
UPDATE OR INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (5, 3, 30002) MATCHING (ISTMCID);
UPDATE OR INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (6, 3, 30004) MATCHING (ISTMCID);

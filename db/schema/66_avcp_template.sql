-- The print of the yearly publication of contracts (law 190/2012), printed
-- to PDF by the export of the publication data: one row for each contract
-- ticked, its participants below it, the totals at the end.
-- Every statement can run again: the upgrade of an older database
-- writes this row anew.
UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE)
VALUES (30005, 30, 'Dati sui contratti pubblici (L. 190/2012)', 'AVCP', '2014-01-01', '
<report title="Dati sui contratti pubblici (L. 190/2012)" font="DejaVu Sans" font-size="8">
  <page size="A4" orientation="landscape" margins="10,10,10,10"/>
  <pageheader height="12">
    <text x="0" y="0" w="200" h="5" bold="1">[STAZIONE_APPALTANTE]</text>
    <text x="200" y="0" w="77" h="5" align="right">C.F. [STAZ_APP_COD_FISC]</text>
    <text x="0" y="5" w="277" h="5">Ente pubblicatore: [ENTE_PUBBLICATORE]</text>
    <line x1="0" y1="11" x2="277" y2="11"/>
  </pageheader>
  <title height="14">
    <text x="0" y="2" w="277" h="7" size="12" bold="1" align="center">Dati sui contratti pubblici - art. 1 comma 32 legge 190/2012</text>
    <text x="0" y="8" w="277" h="5" align="center">Anno di riferimento [ANNO_RIFERIMENTO]</text>
  </title>
  <data dataset="frdAvcp">
    <header height="11" repeat="1">
      <box x="0" y="0" w="277" h="10" width="0.2" fill="#e8e8e8"/>
      <text x="1" y="1" w="20" h="8" bold="1">CIG</text>
      <text x="22" y="1" w="80" h="8" bold="1">Oggetto</text>
      <text x="103" y="1" w="62" h="8" bold="1">Scelta del contraente</text>
      <text x="166" y="1" w="27" h="8" bold="1" align="right">Importo di aggiudicazione</text>
      <text x="196" y="1" w="19" h="8" bold="1">Data di inizio</text>
      <text x="216" y="1" w="21" h="8" bold="1">Data di ultimazione</text>
      <text x="240" y="1" w="27" h="8" bold="1" align="right">Somme liquidate</text>
    </header>
    <row height="7">
      <line x1="0" y1="0" x2="277" y2="0" width="0.1"/>
      <text x="1" y="1" w="20" h="5" bold="1">[frdAvcp.SCCDCODICE]</text>
      <text x="22" y="1" w="80" h="5" grow="1">[frdAvcp.SCCDLDESC]</text>
      <text x="103" y="1" w="62" h="5" grow="1">[frdAvcp.SSCRDESC]</text>
      <text x="166" y="1" w="27" h="5" align="right">[frdAvcp.FIMPAGGIUDIC:n2]</text>
      <text x="196" y="1" w="19" h="5">[frdAvcp.DDATAINIZIOLAV:d]</text>
      <text x="216" y="1" w="21" h="5">[frdAvcp.DDATAFINELAV:d]</text>
      <text x="240" y="1" w="27" h="5" align="right">[frdAvcp.FIMPLIQUIDATO:n2]</text>
    </row>
    <data dataset="frdPartecipanti" link="IAVCID=IAVCID">
      <row height="5">
        <text x="22" y="0" w="30" h="5" size="7">[frdPartecipanti.SRUOLO]</text>
        <text x="52" y="0" w="40" h="5" size="7">[frdPartecipanti.SCODICE]</text>
        <text x="92" y="0" w="140" h="5" size="7" grow="1">[frdPartecipanti.SBENRAGSOC]</text>
      </row>
    </data>
    <footer height="9">
      <line x1="0" y1="1" x2="277" y2="1"/>
      <text x="22" y="3" w="140" h="5" bold="1">Contratti: [COUNT(frdAvcp)]</text>
      <text x="166" y="3" w="27" h="5" bold="1" align="right">[SUM(frdAvcp.FIMPAGGIUDIC):n2]</text>
      <text x="240" y="3" w="27" h="5" bold="1" align="right">[SUM(frdAvcp.FIMPLIQUIDATO):n2]</text>
    </footer>
  </data>
  <pagefooter height="6">
    <text x="0" y="1" w="277" h="5" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>
') MATCHING (IYRPTID);

-- Category of the contextual prints of the publication export, which prints
-- the list above: every database needs it, not only the demo.
UPDATE OR INSERT INTO TSCC_STAMPECATEG (ISCCID, IYAPPID, SSCCNAME, SSCCDESC) VALUES (4, 30, 'AVCP', 'Esportazione PDF dei dati sui contratti pubblici') MATCHING (ISCCID);
UPDATE OR INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (7, 4, 30005) MATCHING (ISTMCID);

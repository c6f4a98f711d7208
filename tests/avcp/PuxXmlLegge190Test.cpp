/*
 * Builds a publication through the types of PuxUxmlLegge190.h, saves it with Salva and reads the
 * file back through two separate checks. The first is AvcpSchemaErrors, whose empty result these
 * tests take as a pass. The second is a pugixml walk that lists every element as path=text in
 * document order. A shared fixture gives each test a fresh publication with two contracts, and
 * some tests spoil one value before saving to show that the schema check can fail. Other tests
 * cover the element order on save whatever the fill order, the text formats of amounts and dates,
 * the dropping of characters XML cannot hold, and what a failed save leaves on disk.
 */
#include "AvcpSchemaCheck.h"
#include "PuxUxmlLegge190.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

// Source literals are UTF-8, so the accented test names must go through fromUtf8 to reach QString
// unchanged.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }


// Every element of a file as "path=text" in file order, as an independent
// reader sees it.
std::vector<std::string> elements(const QString& file) {
  pugi::xml_document doc;
  // EXPECT rather than ASSERT, because a gtest ASSERT cannot return from a function that returns a
  // value; a failed load yields an empty list, which then fails the comparison.
  EXPECT_TRUE(doc.load_file(file.toUtf8().constData()));
  std::vector<std::string> out;
  // Declared as std::function rather than auto so that the lambda can call itself through the
  // captured reference.
  std::function<void(pugi::xml_node, const std::string&)> walk = [&](pugi::xml_node n, const std::string& at) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      // Text, comment and declaration nodes are skipped. With pugixml's default parsing, container
      // elements have no text child, so they show as "path=" with nothing after.
      if (c.type() != pugi::node_element) continue;
      // Names keep their prefix, so the root reads /legge190:pubblicazione. Repeated siblings give
      // identical paths, which is why the lists are compared in order and whole.
      const std::string path = at + "/" + c.name();
      out.push_back(path + "=" + c.text().get());
      walk(c, path);
    }
  };
  // Starting from the document node with an empty prefix makes every path begin with a slash.
  walk(doc, "");
  return out;
}

// A foreign party gets identificativoFiscaleEstero instead of codiceFiscale, as the third
// participant of the first contract shows in the expected list. The setters are called through
// const handles and still change the saved document.
void fillSingolo(const TXMLSingoloType& s, const char* cf, const char* name, bool foreign = false) {
  if (foreign) s.SetIdentificativoFiscaleEstero(qs(cf));
  else s.SetCodiceFiscale(qs(cf));
  s.SetRagioneSociale(qs(name));
}

// Two contracts: one with single companies, one with a grouping of three
// members with their roles that also wins it; accented names; amounts that a
// binary double cannot hold exactly.
std::unique_ptr<TXMLDocumentoLegge190> fixture() {
  // Each call builds a new document, so a test that spoils a value never affects another.
  auto doc = NuovaPubblicazione();
  const TXMLPubblicazioneType p = doc->Pubblicazione();
  const TXMLMetadataType m = p.Metadata();
  m.SetTitolo(qs("Pubblicazione legge 190"));
  m.SetAbstract(qs("Pubblicazione legge 190 del 31/01/2025"));
  // Dates go through Legge190::Data, which the expected list shows in year-month-day form.
  m.SetDataPubblicazioneDataset(Legge190::Data(QDate(2025, 1, 31)));
  m.SetEntePubblicatore(qs("Istituto Comprensivo «Nicolò Tommaseo»"));
  m.SetDataUltimoAggiornamentoDataset(Legge190::Data(QDate(2025, 2, 3)));
  m.SetAnnoRiferimento(2024);
  m.SetUrlFile(qs("https://www.scuola.example.it/avcp/2024.xml"));
  m.SetLicenza(qs("IODL"));

  // Add appends a lotto element and returns a handle to it. Contracts are written in the order
  // they are added.
  const TXMLLottoType a = p.Data().Lotto().Add();
  a.SetCig(qs("Z1A2B3C4D5"));
  a.StrutturaProponente().SetCodiceFiscaleProp(qs("80012345678"));
  a.StrutturaProponente().SetDenominazione(qs("Istituto Comprensivo «Nicolò Tommaseo»"));
  a.SetOggetto(qs("Fornitura di carta & toner per l'anno scolastico"));
  a.SetSceltaContraente(qs("23-AFFIDAMENTO DIRETTO"));
  fillSingolo(a.Partecipanti().Partecipante().Add(), "01234567890", "Cartoleria Società Àrgo S.r.l.");
  fillSingolo(a.Partecipanti().Partecipante().Add(), "RSSMRA80A01H501U", "Rossi Mario");
  fillSingolo(a.Partecipanti().Partecipante().Add(), "DE123456789", "Müller GmbH", true);
  fillSingolo(a.Aggiudicatari().Aggiudicatario().Add(), "01234567890", "Cartoleria Società Àrgo S.r.l.");
  // Importo returns a result that is dereferenced without a check; the amounts test shows these
  // values are accepted.
  a.SetImportoAggiudicazione(*Legge190::Importo(1234.5));
  a.TempiCompletamento().SetDataInizio(Legge190::Data(QDate(2024, 3, 1)));
  a.TempiCompletamento().SetDataUltimazione(Legge190::Data(QDate(2024, 12, 31)));
  // 0.1 has no exact binary form, yet it must come out as 0.10.
  a.SetImportoSommeLiquidate(*Legge190::Importo(0.1));

  const TXMLLottoType b = p.Data().Lotto().Add();
  b.SetCig(qs("7654321ABC"));
  b.StrutturaProponente().SetCodiceFiscaleProp(qs("80012345678"));
  b.StrutturaProponente().SetDenominazione(qs("Istituto Comprensivo «Nicolò Tommaseo»"));
  b.SetOggetto(qs("Servizio di trasporto per le uscite didattiche"));
  b.SetSceltaContraente(qs("04-PROCEDURA NEGOZIATA SENZA PREVIA PUBBLICAZIONE"));
  // Both handles get the same two members, so the expected list repeats the member block under
  // raggruppamento and under aggiudicatarioRaggruppamento.
  for (const auto& group : {b.Partecipanti().Raggruppamento().Add(), b.Aggiudicatari().AggiudicatarioRaggruppamento().Add()}) {
    const TXMLMembroTypeList members = group.Membro();
    const TXMLMembroType capo = members.Add();
    capo.SetCodiceFiscale(qs("09876543210"));
    capo.SetRagioneSociale(qs("Autolinee Però S.p.A."));
    capo.SetRuolo(qs("04-CAPOGRUPPO"));
    const TXMLMembroType mandante = members.Add();
    mandante.SetCodiceFiscale(qs("11122233344"));
    mandante.SetRagioneSociale(qs("Viaggi Città Bianca S.n.c."));
    mandante.SetRuolo(qs("01-MANDANTE"));
  }
  // This single participant is added after the grouping, and the expected list shows it after
  // raggruppamento inside partecipanti.
  fillSingolo(b.Partecipanti().Partecipante().Add(), "55566677788", "Pullman Eugène");
  // A zero amount is written as 0.00, not left out.
  b.SetImportoAggiudicazione(*Legge190::Importo(0));
  // The expected list still holds an empty tempiCompletamento for this contract, with no
  // dataInizio inside it.
  EXPECT_TRUE(b.TempiCompletamento().DataInizio().isEmpty());  // looking creates nothing
  // This is the largest amount the amounts test accepts; 1e12 is refused.
  b.SetImportoSommeLiquidate(*Legge190::Importo(999999999999.99));
  return doc;
}

// The fixture's output as elements() reports it. Order and repeated paths count, because the
// vectors are compared whole.
const std::vector<std::string> kFixtureElements = {
    "/legge190:pubblicazione=",
    "/legge190:pubblicazione/metadata=",
    "/legge190:pubblicazione/metadata/titolo=Pubblicazione legge 190",
    "/legge190:pubblicazione/metadata/abstract=Pubblicazione legge 190 del 31/01/2025",
    "/legge190:pubblicazione/metadata/dataPubblicazioneDataset=2025-01-31",
    "/legge190:pubblicazione/metadata/entePubblicatore=Istituto Comprensivo «Nicolò Tommaseo»",
    "/legge190:pubblicazione/metadata/dataUltimoAggiornamentoDataset=2025-02-03",
    "/legge190:pubblicazione/metadata/annoRiferimento=2024",
    "/legge190:pubblicazione/metadata/urlFile=https://www.scuola.example.it/avcp/2024.xml",
    "/legge190:pubblicazione/metadata/licenza=IODL",
    "/legge190:pubblicazione/data=",
    "/legge190:pubblicazione/data/lotto=",
    "/legge190:pubblicazione/data/lotto/cig=Z1A2B3C4D5",
    "/legge190:pubblicazione/data/lotto/strutturaProponente=",
    "/legge190:pubblicazione/data/lotto/strutturaProponente/codiceFiscaleProp=80012345678",
    "/legge190:pubblicazione/data/lotto/strutturaProponente/denominazione=Istituto Comprensivo «Nicolò Tommaseo»",
    "/legge190:pubblicazione/data/lotto/oggetto=Fornitura di carta & toner per l'anno scolastico",
    "/legge190:pubblicazione/data/lotto/sceltaContraente=23-AFFIDAMENTO DIRETTO",
    "/legge190:pubblicazione/data/lotto/partecipanti=",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante=",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/codiceFiscale=01234567890",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/ragioneSociale=Cartoleria Società Àrgo S.r.l.",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante=",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/codiceFiscale=RSSMRA80A01H501U",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/ragioneSociale=Rossi Mario",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante=",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/identificativoFiscaleEstero=DE123456789",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/ragioneSociale=Müller GmbH",
    "/legge190:pubblicazione/data/lotto/aggiudicatari=",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatario=",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatario/codiceFiscale=01234567890",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatario/ragioneSociale=Cartoleria Società Àrgo S.r.l.",
    "/legge190:pubblicazione/data/lotto/importoAggiudicazione=1234.50",
    "/legge190:pubblicazione/data/lotto/tempiCompletamento=",
    "/legge190:pubblicazione/data/lotto/tempiCompletamento/dataInizio=2024-03-01",
    "/legge190:pubblicazione/data/lotto/tempiCompletamento/dataUltimazione=2024-12-31",
    "/legge190:pubblicazione/data/lotto/importoSommeLiquidate=0.10",
    "/legge190:pubblicazione/data/lotto=",
    "/legge190:pubblicazione/data/lotto/cig=7654321ABC",
    "/legge190:pubblicazione/data/lotto/strutturaProponente=",
    "/legge190:pubblicazione/data/lotto/strutturaProponente/codiceFiscaleProp=80012345678",
    "/legge190:pubblicazione/data/lotto/strutturaProponente/denominazione=Istituto Comprensivo «Nicolò Tommaseo»",
    "/legge190:pubblicazione/data/lotto/oggetto=Servizio di trasporto per le uscite didattiche",
    "/legge190:pubblicazione/data/lotto/sceltaContraente=04-PROCEDURA NEGOZIATA SENZA PREVIA PUBBLICAZIONE",
    "/legge190:pubblicazione/data/lotto/partecipanti=",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento=",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro=",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro/codiceFiscale=09876543210",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro/ragioneSociale=Autolinee Però S.p.A.",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro/ruolo=04-CAPOGRUPPO",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro=",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro/codiceFiscale=11122233344",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro/ragioneSociale=Viaggi Città Bianca S.n.c.",
    "/legge190:pubblicazione/data/lotto/partecipanti/raggruppamento/membro/ruolo=01-MANDANTE",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante=",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/codiceFiscale=55566677788",
    "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/ragioneSociale=Pullman Eugène",
    "/legge190:pubblicazione/data/lotto/aggiudicatari=",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento=",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro=",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro/codiceFiscale=09876543210",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro/ragioneSociale=Autolinee Però S.p.A.",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro/ruolo=04-CAPOGRUPPO",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro=",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro/codiceFiscale=11122233344",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro/ragioneSociale=Viaggi Città Bianca S.n.c.",
    "/legge190:pubblicazione/data/lotto/aggiudicatari/aggiudicatarioRaggruppamento/membro/ruolo=01-MANDANTE",
    "/legge190:pubblicazione/data/lotto/importoAggiudicazione=0.00",
    "/legge190:pubblicazione/data/lotto/tempiCompletamento=",
    "/legge190:pubblicazione/data/lotto/importoSommeLiquidate=999999999999.99",
};

}  // namespace

// The fixture publication, saved, is valid for the official schema and holds
// exactly the expected elements in the expected order, accents intact.
TEST(PuxXmlLegge190, FixturePublicationValidatesAndHoldsEveryValue) {
  // QTemporaryDir removes its folder and contents when destroyed, so each test writes into an
  // empty folder.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("avcp2024.xml"));
  // ASSERT stops the test here, because every check below reads the saved file.
  ASSERT_TRUE(fixture()->Salva(file).ok());

  EXPECT_EQ(AvcpSchemaErrors(file), "");
  EXPECT_EQ(elements(file), kFixtureElements);

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // If the declaration differs, the streamed message shows the first 60 bytes of the file.
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << bytes.left(60).toStdString();
  // The names are UTF-8 on disk ("à" is C3 A0), not single bytes.
  EXPECT_TRUE(bytes.contains("Societ\xC3\xA0 \xC3\x80rgo"));
  // Decoding and re-encoding give back the same bytes only when the whole file is valid UTF-8; an
  // invalid sequence would be replaced and change the result.
  EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);  // no stray byte anywhere
  EXPECT_TRUE(bytes.contains("xmlns:legge190=\"legge190_1_0\""));
  EXPECT_TRUE(bytes.contains("xsi:schemaLocation=\"legge190_1_0 datasetAppaltiL190.xsd\""));
  // Six spaces before cig fit two spaces per level: root 0, data 1, lotto 2, cig 3, so 3 × 2 = 6.
  EXPECT_TRUE(bytes.contains("\n      <cig>Z1A2B3C4D5</cig>\n"));  // one element a line, indented
  EXPECT_TRUE(bytes.contains("</legge190:pubblicazione>"));
}

// A value the schema refuses is caught by the validation of the saved file,
// so the check above is not blind.
TEST(PuxXmlLegge190, ValidationCatchesAValueWrongForTheSchema) {
  // Each case names the broken value for SCOPED_TRACE and gives a function that damages the first
  // contract of a fresh fixture.
  struct Case {
    const char* what;
    std::function<void(const TXMLLottoType&)> spoil;
  };
  // These setters take raw text and bypass Importo and Data, so malformed values reach the file
  // unchanged.
  const std::vector<Case> cases = {
      {"amount with a decimal comma", [](const TXMLLottoType& l) { l.SetImportoAggiudicazione(qs("1234,50")); }},
      {"amount with three decimals", [](const TXMLLottoType& l) { l.SetImportoSommeLiquidate(qs("0.125")); }},
      {"CIG of eleven characters", [](const TXMLLottoType& l) { l.SetCig(qs("Z1A2B3C4D5E")); }},
      {"choice of contractor not in the list", [](const TXMLLottoType& l) { l.SetSceltaContraente(qs("23-AFFIDAMENTO")); }},
      {"fiscal code of the wrong shape",
       [](const TXMLLottoType& l) { l.Partecipanti().Partecipante()[1].SetCodiceFiscale(qs("RSSMRA80A01H501")); }},
      {"date in the Italian format", [](const TXMLLottoType& l) { l.TempiCompletamento().SetDataInizio(qs("01/03/2024")); }},
  };
  // Every case reuses the same file name; each save overwrites the file of the case before.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("avcp.xml"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = fixture();
    // Lotto()[0] is the first contract, the one with single companies; Partecipante()[1] in the
    // fiscal-code case is its second participant, whose code loses its last character.
    c.spoil(doc->Pubblicazione().Data().Lotto()[0]);
    // The save succeeds even with the spoiled value, so only the schema check below catches it.
    ASSERT_TRUE(doc->Salva(file).ok());
    EXPECT_NE(AvcpSchemaErrors(file), "");
  }
}

// Elements land where the schema wants them whatever order they are filled
// in; an empty contract still carries its empty lists and completion times;
// a publication without contracts has an empty data element.
TEST(PuxXmlLegge190, ElementsFollowTheSchemaOrderAndEmptyPartsStay) {
  // Fields are filled in reverse schema order, to show that saving puts them in the schema's
  // place.
  auto doc = NuovaPubblicazione();
  const TXMLPubblicazioneType p = doc->Pubblicazione();
  // Data is created before metadata exists; the saved file must still list metadata first.
  p.Data();  // touched before the metadata
  const TXMLMetadataType m = p.Metadata();
  m.SetLicenza(qs("IODL"));
  m.SetUrlFile(qs("https://example.it/a.xml"));
  m.SetAnnoRiferimento(2024);
  // Dates set as plain text here use the same form that Data produces.
  m.SetDataUltimoAggiornamentoDataset(qs("2025-01-02"));
  m.SetEntePubblicatore(qs("Scuola"));
  m.SetDataPubblicazioneDataset(qs("2025-01-02"));
  m.SetAbstract(qs("A"));
  m.SetTitolo(qs("T"));
  EXPECT_EQ(m.AnnoRiferimento(), 2024);

  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("vuota.xml"));
  ASSERT_TRUE(doc->Salva(empty).ok());
  EXPECT_EQ(AvcpSchemaErrors(empty), "");
  // Index 0 is the root, so metadata at index 1 shows it was moved ahead of data.
  EXPECT_EQ(elements(empty).at(1), "/legge190:pubblicazione/metadata=");
  // With no contracts, data is the last element and holds nothing.
  EXPECT_EQ(elements(empty).back(), "/legge190:pubblicazione/data=");

  const TXMLLottoTypeList lotti = p.Data().Lotto();
  const TXMLLottoType l = lotti.Add();
  // The contract's fields are set from last to first in schema order; the expected output below
  // has them in schema order.
  l.SetImportoSommeLiquidate(qs("0.00"));
  // Reaching TempiCompletamento without setting a date still yields an empty tempiCompletamento in
  // the output.
  l.TempiCompletamento();
  l.SetImportoAggiudicazione(qs("0.00"));
  // Aggiudicatari, reached and left empty, still appears as an empty element.
  l.Aggiudicatari();
  l.Partecipanti();
  l.SetSceltaContraente(qs("23-AFFIDAMENTO DIRETTO"));
  l.SetOggetto(qs("Secondo"));
  l.StrutturaProponente().SetDenominazione(qs("Scuola"));
  l.StrutturaProponente().SetCodiceFiscaleProp(qs("80012345678"));
  l.SetCig(qs("B"));
  // The name is set before the code, yet codiceFiscale is written first.
  const TXMLPartecipanteType s = l.Partecipanti().Partecipante().Add();
  s.SetRagioneSociale(qs("Ditta"));
  s.SetCodiceFiscale(qs("01234567890"));
  l.Partecipanti().Raggruppamento();  // a list reached but never added to adds nothing
  // Insert(0) puts a new contract before the existing one, so the contract filled above becomes
  // lotti[1].
  lotti.Insert(0).SetCig(qs("A"));  // the first contract, filled only in part

  ASSERT_EQ(lotti.Count(), 2);
  EXPECT_EQ(lotti[0].Cig(), qs("A"));
  EXPECT_EQ(lotti[1].Cig(), qs("B"));
  // Node() exposes the pugixml node, so the partly filled contract is removed straight from the
  // tree; the save below holds only the complete one.
  lotti[0].Node().parent().remove_child(lotti[0].Node());

  const QString one = dir.filePath(QStringLiteral("uno.xml"));
  ASSERT_TRUE(doc->Salva(one).ok());
  EXPECT_EQ(AvcpSchemaErrors(one), "");
  const std::vector<std::string> all = elements(one);
  // Skipping 11 entries drops the root, metadata, its eight children and data, leaving only the
  // contract's elements.
  const std::vector<std::string> lotto(all.begin() + 11, all.end());
  // No raggruppamento appears, since that list was only reached and never added to.
  EXPECT_EQ(lotto, (std::vector<std::string>{
                       "/legge190:pubblicazione/data/lotto=",
                       "/legge190:pubblicazione/data/lotto/cig=B",
                       "/legge190:pubblicazione/data/lotto/strutturaProponente=",
                       "/legge190:pubblicazione/data/lotto/strutturaProponente/codiceFiscaleProp=80012345678",
                       "/legge190:pubblicazione/data/lotto/strutturaProponente/denominazione=Scuola",
                       "/legge190:pubblicazione/data/lotto/oggetto=Secondo",
                       "/legge190:pubblicazione/data/lotto/sceltaContraente=23-AFFIDAMENTO DIRETTO",
                       "/legge190:pubblicazione/data/lotto/partecipanti=",
                       "/legge190:pubblicazione/data/lotto/partecipanti/partecipante=",
                       "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/codiceFiscale=01234567890",
                       "/legge190:pubblicazione/data/lotto/partecipanti/partecipante/ragioneSociale=Ditta",
                       "/legge190:pubblicazione/data/lotto/aggiudicatari=",
                       "/legge190:pubblicazione/data/lotto/importoAggiudicazione=0.00",
                       "/legge190:pubblicazione/data/lotto/tempiCompletamento=",
                       "/legge190:pubblicazione/data/lotto/importoSommeLiquidate=0.00",
                   }));
}

// Amounts and dates in the dataset's formats; amounts rounded on the decimal
// the value stands for, and refused when the file cannot hold them rightly.
TEST(PuxXmlLegge190, AmountsAndDatesAreWrittenInTheDatasetFormat) {
  // A null text marks an amount that Importo must refuse.
  const struct {
    double amount;
    const char* text;  // nullptr: refused
  } cases[] = {
      {1234.5, "1234.50"},  {0.1, "0.10"},   {0, "0.00"},       {2.675, "2.68"},    {1.005, "1.01"},
      {0.004, "0.00"},      {12, "12.00"},   {999999999999.99, "999999999999.99"},
      {1e12, nullptr},      {-12.5, nullptr}, {-0.01, nullptr},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE prints the amount, so a failure shows which case it came from.
    SCOPED_TRACE(c.amount);
    const KvResult<QString> r = Legge190::Importo(c.amount);
    if (c.text) {
      ASSERT_TRUE(r.ok()) << r.error().toStdString();
      EXPECT_EQ(*r, qs(c.text));
    } else {
      EXPECT_FALSE(r.ok()) << r->toStdString();
      // A refusal must carry a message.
      EXPECT_FALSE(r.error().isEmpty());
    }
  }
  // Dates are written as zero-padded year-month-day.
  EXPECT_EQ(Legge190::Data(QDate(2024, 3, 5)), qs("2024-03-05"));
}

// A text with a character no XML file may hold loses that character instead
// of making the whole file unreadable.
TEST(PuxXmlLegge190, CharactersAnXmlFileCannotHoldAreDropped) {
  auto doc = fixture();
  const TXMLSingoloType s = doc->Pubblicazione().Data().Lotto()[0].Partecipanti().Partecipante()[1];
  // \x01 is a control character that XML 1.0 does not allow, while tab and the markup characters
  // may appear in text; only \x01 must go.
  s.SetRagioneSociale(qs("Rossi\x01 Mario\tà <&>"));
  // The character is already dropped when the value is set, as this read-back shows, not only on
  // save.
  EXPECT_EQ(s.RagioneSociale(), qs("Rossi Mario\tà <&>"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("avcp.xml"));
  ASSERT_TRUE(doc->Salva(file).ok());
  // The file validates, so & and < were escaped when written.
  EXPECT_EQ(AvcpSchemaErrors(file), "");
}

// A save that cannot be completed says so and leaves what was there: no
// half-written file, no leftover temporary file.
TEST(PuxXmlLegge190, AFailedSaveLeavesThePreviousFile) {
  QTemporaryDir dir;
  auto doc = fixture();

  // The folder "manca" does not exist, so the file cannot be created, and the error must name the
  // file.
  const QString missing = dir.filePath(QStringLiteral("manca/avcp.xml"));
  const KvStatus r = doc->Salva(missing);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.error().contains(QStringLiteral("avcp.xml"))) << r.error().toStdString();
  EXPECT_FALSE(QFile::exists(missing));

  // The target is a folder: the new text is written aside and cannot replace it.
  const QString folder = dir.filePath(QStringLiteral("avcp.xml"));
  // A folder with the target's name blocks the final replacement.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("avcp.xml")));
  EXPECT_FALSE(doc->Salva(folder).ok());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // After the failure the folder is the only entry, so whatever was written beside it has been
  // removed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("avcp.xml")});

  // The disk fills up halfway through: the previous file is still there, whole.
  const QString file = dir.filePath(QStringLiteral("vecchio.xml"));
  // A previous file of 100 'x' bytes is easy to tell apart from any XML output.
  const QByteArray previous(100, 'x');
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(previous);
  }
  // The text must be larger than the 2048-byte limit set below, or the save would fit and succeed.
  ASSERT_GT(doc->Testo().size(), 2048);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
  // ignored, the write fails with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 2048;
  // Only the soft limit is lowered, so it can be raised back to the saved value afterwards.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const KvStatus full = doc->Salva(file);
  // The limit and the handler are restored right after the save, before any ASSERT below could end
  // the test early.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(full.ok());
  QFile after(file);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  // The old content is intact byte for byte, so the failed save never wrote into the target
  // itself.
  EXPECT_EQ(after.readAll(), previous);
  after.close();
  // QDir::Files counts files only, and one remains, so no temporary file was left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  // With room, the file is replaced whole.
  ASSERT_TRUE(doc->Salva(file).ok());
  EXPECT_EQ(AvcpSchemaErrors(file), "");
}

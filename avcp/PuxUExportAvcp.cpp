/*
 * Builds and writes the yearly publication of contracts under Legge 190. Contracts come from the
 * database through LeggiContratti and their participants through LeggiPartecipanti.
 * CostruisciDataset turns the checked contracts into an XML document and collects errors, which
 * block the export, and warnings, which only go to the log. EsportaXml writes the log and the
 * file, splits an oversized file into parts listed in an index file, and then marks the exported
 * contracts as published. EsportaFoglio feeds the same contracts to an external program as two
 * data packets to produce a spreadsheet.
 */
#include "PuxUExportAvcp.h"

#include "KvConnection.h"
#include "KvNumberText.h"
#include "KvParam.h"
#include "KvSql.h"
#include "KvTransaction.h"
#include "TKvAttShell.h"
#include "PuxUxmlLegge190.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>

namespace PuxExportAvcp {

namespace {

// Messages carry accented letters, so the literals are read as UTF-8 rather than Latin-1.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// The contracts of the institute: those of the working year, whatever their
// CIG date, and those of other years whose CIG was assigned within the dates
// in the contract's own year.
// The participants' amounts and dates are summed per contract before the
// join: grouping the joined rows would sort every participant row with the
// contract's long texts.
constexpr const char* kFromWhere =
    " FROM TAvc_Avcp avc"
    " LEFT JOIN (SELECT iAvcId, SUM(COALESCE(fAagImpAggiudic, 0)) AS fImpAggiudic, MIN(dAagDataInizioLav) AS "
    "dDataInizioLav, MAX(dAagDataFineLav) AS dDataFineLav, SUM(COALESCE(fAagImpLiquidato, 0)) AS fImpLiquidato FROM "
    "TAag_AvcpAggiudic GROUP BY iAvcId) aag ON avc.iAvcId = aag.iAvcId"
    " LEFT JOIN TCcd_CigCupDurc ccd ON avc.iCcdId_cig = ccd.iCcdId"
    " LEFT JOIN TScr_SceltaContr scr ON (((avc.iScrId = scr.iScrId) AND (:iAvcEsercizioFin >= 2019) AND "
    "(avc.iAvcEsercizioFin >= 2019)) OR ((avc.iScrId + 18 = scr.iScrId) AND (:iAvcEsercizioFin >= 2019) AND "
    "(avc.iAvcEsercizioFin < 2019)) OR ((avc.iScrId = scr.iScrId) AND (:iAvcEsercizioFin < 2019)))";

// Limits the rows to one institute. The date range and the year are the named parameters that
// parametri supplies, and :iAvcEsercizioFin is used several times across kFromWhere and kWhere.
constexpr const char* kWhere =
    " WHERE avc.iDwgId = :iDwgId AND (ccd.dCcdDataAssegn BETWEEN :dStart AND :dEnd AND ((ccd.dCcdDataAssegn IS NOT "
    "NULL) AND (avc.iAvcEsercizioFin = EXTRACT(YEAR FROM ccd.dCcdDataAssegn)) OR (avc.iAvcEsercizioFin = "
    ":iAvcEsercizioFin)) OR (avc.iAvcEsercizioFin = :iAvcEsercizioFin))";

// LeggiContratti reads these columns by position, so inserting a column shifts every index after
// it. Column 12 (CHECKED) is always 0 and is never read, and an unset publication date comes back
// as today's date.
constexpr const char* kSelect =
    "SELECT avc.iAvcId, avc.sAvcLDesc, avc.dAvcData, avc.iAvcEsercizioFin, ccd.sCcdCodice, ccd.sCcdLDesc, "
    "ccd.dCcdDataAssegn, scr.sScrSDesc || '-'|| scr.sScrLDesc AS sScrDesc, COALESCE(aag.fImpAggiudic, 0) AS "
    "fImpAggiudic, aag.dDataInizioLav, aag.dDataFineLav, COALESCE(aag.fImpLiquidato, 0) AS fImpLiquidato, "
    "CAST(0 AS INTEGER) AS CHECKED, COALESCE(avc.dAvcDataPubbAvcp, CURRENT_DATE) AS dAvcDataPubbAvcp, NULL AS "
    "nullField";

// The participants of the listed contracts in one statement, over the range
// of their ids (a list of ids in the statement is far slower for the engine);
// the rows of contracts in between that are not listed are left out after.
constexpr const char* kPartecipanti =
    "SELECT aag.iAvcId, ben.sBenCodFiscale, ben.sBenPartitaIva, ben.sBenRagSoc, aag.lAagAggiudic, ben.lBenEstero, "
    "aag.fAagImpAggiudic, aag.dAagDataInizioLav, aag.dAagDataFineLav, aag.fAagImpLiquidato, aag.iAagId"
    " FROM TAag_AvcpAggiudic aag"
    " INNER JOIN TBen_Beneficiari ben ON aag.iBenId = ben.iBenId"
    " WHERE aag.iAvcId BETWEEN :iDa AND :iA";

// Binds a Filtro to the four names used by kFromWhere and kWhere: the institute, the year, and the
// start and end dates that bound the CIG assignment date.
KvSql::Params parametri(const Filtro& f) {
  return {{QStringLiteral("iDwgId"), f.iDwgId},
          {QStringLiteral("iAvcEsercizioFin"), f.anno},
          {QStringLiteral("dStart"), f.dal},
          {QStringLiteral("dEnd"), f.al}};
}

// The contract's financial year as text, used only to name the contract in messages.
QString annoTesto(const Contratto& c) { return QString::number(c.iAvcEsercizioFin); }

// Amounts shown in warnings, with two decimals.
QString euro(double v) { return KvNumberText::Format(v, 2); }
// A fixed day/month/year pattern, so warnings read the same on every machine locale.
QString giorno(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The code a participant is published with: the fiscal code, else the VAT
// number.
QString codiceXml(const Partecipante& p) {
  // Trimming lets a blank fiscal code fall back to the VAT number. For example, "   " with VAT
  // "01234567890" gives the VAT.
  const QString cf = p.sBenCodFiscale.trimmed();
  return cf.isEmpty() ? p.sBenPartitaIva.trimmed() : cf;
}

// The code a participant is listed with in the spreadsheet: the VAT number,
// else the fiscal code.
QString codiceFoglio(const Partecipante& p) {
  // This is the opposite preference to codiceXml, so the spreadsheet and the XML can show
  // different codes for the same supplier.
  const QString iva = p.sBenPartitaIva.trimmed();
  return iva.isEmpty() ? p.sBenCodFiscale.trimmed() : iva;
}

// Precondition: c is a digit or an uppercase letter A..Z. ControllaCodiceFiscale uppercases the
// code and rejects other characters before it calls this.
int valoreDispari(QChar c) {
  // The odd-position values of the fiscal code, digits as the letters A..J.
  static const int tabella[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
  // A digit and its matching letter land on the same slot: '3' and 'D' both give index 3.
  const int i = c.isDigit() ? c.digitValue() : c.unicode() - 'A';
  return tabella[i];
}

// The even-position value is the plain digit or the letter's offset from 'A'. For example, '7'
// gives 7 and 'C' gives 2.
int valorePari(QChar c) { return c.isDigit() ? c.digitValue() : c.unicode() - 'A'; }

// ControllaCodiceFiscale calls this only with 16- or 11-character codes, so s is never empty when
// front() is read.
bool tuttiUguali(const QString& s) {
  for (QChar c : s)
    if (c != s.front()) return false;
  return true;
}

// Fills a single supplier (participant or awardee) and checks its code.
void riempiSingolo(const TXMLSingoloType& s, const Partecipante& p, QStringList& errori) {
  // The code is the fiscal code, else the VAT number. Anything appended to errori later blocks the
  // whole export in EsportaXml.
  const QString codice = codiceXml(p);
  const QString ragSoc = p.sBenRagSoc.trimmed();
  // A foreign supplier's code is not checked for form, only for presence. It is written even when
  // empty, and the error is recorded.
  if (p.estero) {
    if (codice.isEmpty()) errori << qs("Beneficiario %1 manca il codice fiscale / partita iva").arg(ragSoc);
    s.SetIdentificativoFiscaleEstero(codice);
  } else {
    if (const QString perche = ControllaCodiceFiscale(codice); !perche.isEmpty())
      errori << qs("Beneficiario %1 %2").arg(ragSoc, perche);
    s.SetCodiceFiscale(codice);
  }
  // The name is cut to 250 characters before it goes into the element.
  s.SetRagioneSociale(ragSoc.left(250));
}

// The quality checks of a contract that the schema does not make: they are
// reported and never block the export.
void controllaQualita(const Contratto& c, const QList<Partecipante>& righe, QStringList& avvisi) {
  // chi names the contract by CIG, CIG description and year, and prefixes every warning about it.
  const QString cig = c.sCcdCodice.trimmed();
  const QString chi = qs("CIG %1 (%2 del %3)").arg(cig, c.sCcdLDesc.trimmed(), annoTesto(c));
  bool aggiudicatario = false;
  for (const Partecipante& p : righe) {
    // The contract counts as awarded as soon as any one of its rows has the awardee flag.
    aggiudicatario = aggiudicatario || p.aggiudicatario;
    // The VAT number of an Italian supplier published with its fiscal code
    // is not checked by the export: a wrong check digit is worth a look.
    const QString iva = p.sBenPartitaIva.trimmed();
    // codiceXml exports the fiscal code when one is present, so a different VAT number is never
    // checked by riempiSingolo. It is checked here, and only produces a warning.
    if (!p.estero && !p.sBenCodFiscale.trimmed().isEmpty() && !iva.isEmpty() && iva != p.sBenCodFiscale.trimmed()) {
      if (const QString perche = ControllaCodiceFiscale(iva); !perche.isEmpty())
        avvisi << qs("Avviso: %1: la partita IVA %2 del beneficiario %3 non è corretta (%4)")
                      .arg(chi, iva, p.sBenRagSoc.trimmed(), perche);
    }
    // The dates are compared only for awardees and only when both are valid. A missing date gives
    // no warning.
    if (p.aggiudicatario && p.dAagDataInizioLav.isValid() && p.dAagDataFineLav.isValid() &&
        p.dAagDataFineLav < p.dAagDataInizioLav)
      avvisi << qs("Avviso: %1: per il beneficiario %2 la data di fine lavori %3 precede quella di inizio %4")
                    .arg(chi, p.sBenRagSoc.trimmed(), giorno(p.dAagDataFineLav), giorno(p.dAagDataInizioLav));
  }
  // This also fires for a contract that has no participants at all.
  if (!aggiudicatario) avvisi << qs("Avviso: %1: il contratto non ha un aggiudicatario").arg(chi);
  // Both amounts first go through their two-decimal text, so tiny floating-point differences that
  // print the same never produce a warning. Only a liquidated amount that is really larger does.
  if (KvNumberText::DecimalText(c.fImpLiquidato, 2) != KvNumberText::DecimalText(c.fImpAggiudic, 2) &&
      c.fImpLiquidato > c.fImpAggiudic)
    avvisi << qs("Avviso: %1: le somme liquidate (%2) superano l'importo di aggiudicazione (%3)")
                  .arg(chi, euro(c.fImpLiquidato), euro(c.fImpAggiudic));
}

// A missing CIG or contractor choice becomes a blocking error, but the lot is still filled so that
// every problem of the run is collected.
void riempiLotto(const TXMLLottoType& lotto, const Intestazione& h, const Contratto& c,
                 const QList<Partecipante>& righe, const QString& erroreSede, Dataset& d) {
  const QString cig = c.sCcdCodice.trimmed();
  if (cig.isEmpty())
    d.errori << qs("Manca il codice CIG per l'oggetto %1 del %2. Inserirlo nel menù AVCP in \"Inserimento / "
                   "Integrazione Dati\"")
                    .arg(c.sAvcLDesc, annoTesto(c));
  // The CIG is trimmed and cut to its first 10 characters.
  lotto.SetCig(cig.left(10));
  // erroreSede is computed once per dataset, so the same institute message is appended once for
  // each exported contract.
  if (!erroreSede.isEmpty()) d.errori << qs("Sede principale dell'istituto %1").arg(erroreSede);
  const TXMLStrutturaProponenteType struttura = lotto.StrutturaProponente();
  struttura.SetCodiceFiscaleProp(h.codiceFiscale);
  struttura.SetDenominazione(h.denominazione.left(250));
  lotto.SetOggetto(c.sCcdLDesc.left(250));
  if (c.sScrDesc.isEmpty())
    d.errori << qs("Manca il tipo di scelta del contraente nell'oggetto %1 del %2. Inserirlo nel menù AVCP in "
                   "\"Inserimento / Integrazione Dati\"")
                    .arg(c.sAvcLDesc, annoTesto(c));
  else lotto.SetSceltaContraente(c.sScrDesc);
  const TXMLPartecipantiType partecipanti = lotto.Partecipanti();
  // Every row becomes a participant. Awardees are then added a second time under the awardees
  // element.
  for (const Partecipante& p : righe) riempiSingolo(partecipanti.Partecipante().Add(), p, d.errori);
  const TXMLAggiudicatariType aggiudicatari = lotto.Aggiudicatari();
  for (const Partecipante& p : righe)
    if (p.aggiudicatario) riempiSingolo(aggiudicatari.Aggiudicatario().Add(), p, d.errori);
  // Legge190::Importo turns the amount into the published text or fails. On failure the reason
  // goes to errori, which blocks the export, and "0.00" is written so the element is still set.
  const auto importo = [&](double v, void (TXMLLottoType::*set)(const QString&) const) {
    const KvResult<QString> testo = Legge190::Importo(v);
    if (testo) (lotto.*set)(*testo);
    else {
      d.errori << qs("Oggetto %1 del %2: %3").arg(c.sAvcLDesc, annoTesto(c), testo.error());
      (lotto.*set)(QStringLiteral("0.00"));
    }
  };
  importo(c.fImpAggiudic, &TXMLLottoType::SetImportoAggiudicazione);
  // Both completion dates are optional. An invalid date leaves its element unset.
  const TXMLTempiCompletamentoType tempi = lotto.TempiCompletamento();
  if (c.dDataInizioLav.isValid()) tempi.SetDataInizio(Legge190::Data(c.dDataInizioLav));
  if (c.dDataFineLav.isValid()) tempi.SetDataUltimazione(Legge190::Data(c.dDataFineLav));
  importo(c.fImpLiquidato, &TXMLLottoType::SetImportoSommeLiquidate);
  // The quality warnings are collected after the lot is filled and never change it.
  controllaQualita(c, righe, d.avvisi);
}

// pubblicazione is the date of first publication and oggi is the date of this update, so a
// re-export keeps the first date and moves only the second.
void riempiMetadata(const TXMLMetadataType& m, const Intestazione& h, const QDate& pubblicazione, const QDate& oggi,
                    const QString& url) {
  m.SetTitolo(h.titolo);
  m.SetAbstract(h.abstract);
  m.SetDataPubblicazioneDataset(Legge190::Data(pubblicazione));
  m.SetEntePubblicatore(h.entePubblicatore);
  m.SetDataUltimoAggiornamentoDataset(Legge190::Data(oggi));
  m.SetAnnoRiferimento(h.anno);
  m.SetUrlFile(url);
  m.SetLicenza(QStringLiteral("IODL"));
}

// The first contract's date stands for the whole dataset. LeggiContratti sorts by CIG date with
// undated ones first, and kSelect replaces a missing date with today. An empty list, or an invalid
// date, gives oggi.
QDate dataPubblicazione(const QList<Contratto>& contratti, const QDate& oggi) {
  return contratti.isEmpty() || !contratti.first().dAvcDataPubbAvcp.isValid() ? oggi
                                                                              : contratti.first().dAvcDataPubbAvcp;
}

// Counts the bytes pugixml would emit without keeping them, so a lot can be measured before any
// part is built.
struct ByteWriter : pugi::xml_writer {
  qint64 size = 0;
  void write(const void*, size_t n) override { size += qint64(n); }
};

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open, a
// short write or a failed commit leaves any previous file untouched.
KvStatus scriviTesto(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
      !file.commit())
    return KvFail(qs("Impossibile scrivere il file %1.").arg(QDir::toNativeSeparators(path)), file.errorString());
  return {};
}

// The folder part of an address ("https://x.it/avcp/avcp2025.xml" ->
// "https://x.it/avcp/"), so that the parts are published beside the index.
QString baseUrl(const QString& url) {
  // Without any '/', the base is empty and the part addresses become bare file names.
  const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : url.left(slash + 1);
}

}  // namespace

// The complete statement is SELECT, then FROM with its joins, then WHERE, concatenated in that
// order.
QString TestoContratti() {
  return QString::fromLatin1(kSelect) + QString::fromLatin1(kFromWhere) + QString::fromLatin1(kWhere);
}

// Returns every contract of the filter, checked or not. checked is never read from the query and
// keeps whatever Contratto gives it by default.
KvResult<QList<Contratto>> LeggiContratti(const Filtro& filtro, QSqlDatabase db) {
  QList<Contratto> out;
  const KvStatus letto = KvSql::Rows(
      TestoContratti(), parametri(filtro),
      [&](const QSqlQuery& q) {
        Contratto c;
        c.iAvcId = q.value(0).toInt();
        c.sAvcLDesc = q.value(1).toString();
        c.dAvcData = q.value(2).toDate();
        c.iAvcEsercizioFin = q.value(3).toInt();
        c.sCcdCodice = q.value(4).toString();
        c.sCcdLDesc = q.value(5).toString();
        c.dCcdDataAssegn = q.value(6).toDate();
        c.sScrDesc = q.value(7).toString();
        c.fImpAggiudic = q.value(8).toDouble();
        c.dDataInizioLav = q.value(9).toDate();
        c.dDataFineLav = q.value(10).toDate();
        c.fImpLiquidato = q.value(11).toDouble();
        c.dAvcDataPubbAvcp = q.value(13).toDate();
        out.append(std::move(c));
      },
      db);
  // On a query failure nothing read so far is returned.
  if (!letto) return letto.failure();
  // By CIG date (none first) and code, sorted here rather than by the
  // engine, which would sort the long texts along.
  std::stable_sort(out.begin(), out.end(), [](const Contratto& a, const Contratto& b) {
    // Contracts with different dates sort by date, and an invalid date sorts before any valid one.
    // Equal dates fall back to the untrimmed code. stable_sort keeps the engine's order when both
    // keys match. For example, (none, "B"), (2024-03-01, "A") and (none, "A") sort as none/A,
    // none/B, 2024-03-01/A.
    if (a.dCcdDataAssegn != b.dCcdDataAssegn) {
      if (!a.dCcdDataAssegn.isValid()) return true;
      if (!b.dCcdDataAssegn.isValid()) return false;
      return a.dCcdDataAssegn < b.dCcdDataAssegn;
    }
    return a.sCcdCodice < b.sCcdCodice;
  });
  return out;
}

KvResult<Partecipanti> LeggiPartecipanti(const QList<Contratto>& contratti, QSqlDatabase db) {
  Partecipanti out;
  // An empty list returns an empty map without touching the database.
  if (contratti.isEmpty()) return out;
  QSet<int> elencati;
  // The range covers every listed id. For example, ids 5, 40 and 12 query 5..40, and the rows of
  // contracts 6..39 that are not in elencati are dropped as they are read.
  int da = contratti.first().iAvcId, a = da;
  for (const Contratto& c : contratti) {
    elencati.insert(c.iAvcId);
    da = std::min(da, c.iAvcId);
    a = std::max(a, c.iAvcId);
  }
  // Each row keeps its iAagId next to it so that the entry order can be restored after the query.
  QHash<int, QList<QPair<int, Partecipante>>> letti;
  const KvStatus letto = KvSql::Rows(
      QString::fromLatin1(kPartecipanti), {{QStringLiteral("iDa"), da}, {QStringLiteral("iA"), a}},
      [&](const QSqlQuery& q) {
        const int contratto = q.value(0).toInt();
        if (!elencati.contains(contratto)) return;
        Partecipante p;
        p.sBenCodFiscale = q.value(1).toString();
        p.sBenPartitaIva = q.value(2).toString();
        p.sBenRagSoc = q.value(3).toString();
        // Only the value 1 counts as set; any other value, NULL included, reads as false.
        p.aggiudicatario = q.value(4).toInt() == 1;
        p.estero = q.value(5).toInt() == 1;
        p.fAagImpAggiudic = q.value(6).toDouble();
        p.dAagDataInizioLav = q.value(7).toDate();
        p.dAagDataFineLav = q.value(8).toDate();
        p.fAagImpLiquidato = q.value(9).toDouble();
        letti[contratto].append({q.value(10).toInt(), std::move(p)});
      },
      db);
  if (!letto) return letto.failure();
  // In the order they were entered.
  for (auto it = letti.begin(); it != letti.end(); ++it) {
    // Rows are ordered by ascending iAagId. A contract with no rows gets no key in out, and
    // callers treat a missing key as an empty list.
    std::sort(it->begin(), it->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Partecipante>& lista = out[it.key()];
    for (auto& [id, p] : *it) lista.append(std::move(p));
  }
  return out;
}

// Reads the institute's main site. When the row holds fewer than three values, the Sede keeps its
// default fields.
KvResult<Sede> LeggiSede(int iDwgId, QSqlDatabase db) {
  const KvResult<QVariantList> riga = KvSql::FirstRow(
      QStringLiteral("SELECT sed.sSedMecCod, sed.sSedNomSDesc, sed.sSedNomCodiceFisc FROM VSed_Sedi sed WHERE "
                     "sed.lDwgSedMain = 1 AND sed.iDwgId = :iDwgId"),
      {{QStringLiteral("iDwgId"), iDwgId}}, db);
  if (!riga) return riga.failure();
  Sede s;
  if (riga->size() >= 3) {
    s.nome = riga->at(1).toString().left(250);
    s.codiceFiscale = riga->at(2).toString();
  }
  return s;
}

QString AbstractPredefinito(const QDate& oggi) {
  // The date as an Italian clerk writes it, whatever the locale of the machine.
  return QStringLiteral("Pubblicazione legge 190 del ") + oggi.toString(QStringLiteral("dd/MM/yyyy"));
}

// Returns an empty string for a well-formed code, otherwise the Italian reason. Sixteen characters
// are checked as an alphanumeric fiscal code and eleven as a numeric one. Any other length, empty
// excepted, fails on length.
QString ControllaCodiceFiscale(const QString& codice) {
  if (codice.isEmpty()) return qs("Manca il codice fiscale o la partita iva.");
  if (codice.size() == 16) {
    // Uppercasing lets lowercase letters pass. Only ASCII digits and letters are accepted.
    const QString cf = codice.toUpper();
    for (QChar c : cf)
      if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
        return qs("Il codice fiscale contiene dei caratteri non validi.");
    int somma = 0;
    // Index i counts from 0, so an even i is an odd position (1st, 3rd, …) and goes through the
    // table. Only the first 15 characters enter the sum.
    for (int i = 0; i < 15; ++i) somma += (i % 2 == 0) ? valoreDispari(cf[i]) : valorePari(cf[i]);
    // The 16th character must be 'A' plus the sum modulo 26. For example, a sum of 53 gives 53 %
    // 26 = 1, which is 'B'. A code made of one repeated character is refused even when its check
    // letter matches.
    if (tuttiUguali(cf) || QChar(u'A' + somma % 26) != cf[15])
      return qs("Il codice fiscale non è formalmente corretto.");
    return {};
  }
  if (codice.size() == 11) {
    for (QChar c : codice)
      if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return qs("Il codice fiscale / partita IVA contiene dei caratteri non validi.");
    int somma = 0;
    // Every second digit (i = 1, 3, …) is doubled, and 9 is subtracted when the result passes 9.
    // For example, 7 gives 14, which gives 5.
    for (int i = 0; i < 10; ++i) {
      int cifra = codice[i].digitValue();
      if (i % 2 == 1) {
        cifra *= 2;
        if (cifra > 9) cifra -= 9;
      }
      somma += cifra;
    }
    // For "12345678903" the sum of the first ten digits is 47, so (10 - 7) % 10 = 3, which matches
    // the last digit. A sum of 50 requires 0.
    if (tuttiUguali(codice) || (10 - somma % 10) % 10 != codice[10].digitValue())
      return qs("Il codice fiscale / partita IVA non è formalmente corretto.");
    return {};
  }
  return qs("La lunghezza del codice fiscale non è corretta.");
}

Dataset::Dataset() = default;
Dataset::Dataset(Dataset&&) noexcept = default;
Dataset& Dataset::operator=(Dataset&&) noexcept = default;
Dataset::~Dataset() = default;

// Builds the XML from the whole list, but only checked contracts become lots, in list order. Their
// ids go to esportati, which is what SegnaPubblicati later marks. The metadata publication date
// comes from the first contract even when it is unchecked.
Dataset CostruisciDataset(const Intestazione& h, const QList<Contratto>& contratti, const Partecipanti& partecipanti,
                          const QDate& oggi) {
  Dataset d;
  d.documento = NuovaPubblicazione();
  const TXMLPubblicazioneType p = d.documento->Pubblicazione();
  riempiMetadata(p.Metadata(), h, dataPubblicazione(contratti, oggi), oggi, h.url);
  const QString erroreSede = ControllaCodiceFiscale(h.codiceFiscale);
  const TXMLDataType data = p.Data();
  QHash<QString, int> cig;
  // A static empty list lets a contract without participants be passed by reference like the
  // others.
  static const QList<Partecipante> nessuno;
  for (const Contratto& c : contratti) {
    if (!c.checked) continue;
    const auto righe = partecipanti.constFind(c.iAvcId);
    riempiLotto(data.Lotto().Add(), h, c, righe == partecipanti.cend() ? nessuno : *righe, erroreSede, d);
    d.esportati << c.iAvcId;
    const QString codice = c.sCcdCodice.trimmed().left(10);
    // The check counts the trimmed first 10 characters. Empty codes and codes containing
    // "00000000" are left out. Two checked contracts with the same code give a count of 2 and one
    // warning.
    if (!codice.isEmpty() && !codice.contains(QStringLiteral("00000000"))) ++cig[codice];
  }
  QStringList doppi;
  for (auto it = cig.cbegin(); it != cig.cend(); ++it)
    if (it.value() > 1) doppi << qs("Avviso: il CIG %1 compare in %2 contratti esportati").arg(it.key()).arg(it.value());
  // QHash iterates in no fixed order, so the duplicate warnings are sorted to keep the log the
  // same from run to run.
  doppi.sort();
  d.avvisi << doppi;
  return d;
}

QByteArray TestoDataset(const TXMLDocumentoLegge190& documento) { return documento.Testo(); }

// Returns no lines when there are neither errors nor warnings, and EsportaXml then writes no log
// file.
QStringList RigheLog(const QStringList& errori, const QStringList& avvisi) {
  QStringList righe;
  if (!errori.isEmpty()) righe << QStringLiteral("Errori di esportazione:") << errori;
  if (!avvisi.isEmpty()) righe << qs("Avvisi (non impediscono l'esportazione):") << avvisi;
  return righe;
}

// One file per run, named with the time to the second. Lines are UTF-8 joined with CRLF. Returns
// the native path so it can be shown to the clerk.
KvResult<QString> ScriviLog(const QStringList& righe, const QDateTime& quando) {
  const QString cartella = KvSuiteWritePath(QStringLiteral("var\\log\\pux\\"));
  if (!QDir().mkpath(cartella))
    return KvFail(qs("Impossibile creare la cartella del log %1.").arg(QDir::toNativeSeparators(cartella)));
  const QString path = QDir(cartella).filePath(QStringLiteral("avcp_") +
                                               quando.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) +
                                               QStringLiteral(".log"));
  QByteArray testo;
  for (const QString& r : righe) testo += r.toUtf8() + "\r\n";
  if (KvStatus s = scriviTesto(path, testo); !s) return s.failure();
  return QDir::toNativeSeparators(path);
}

QString CartellaExport() { return KvSuitePath(TKvParam::GetDataDir(), QStringLiteral("Export\\AVCP\\")); }

// For anno "2024" and estensione "xml" this gives CartellaExport() followed by "avcp2024.xml".
QString FileExport(const QString& anno, const QString& estensione) {
  return CartellaExport() + QStringLiteral("avcp") + anno + QLatin1Char('.') + estensione;
}

KvResult<QStringList> ScriviDiviso(const Intestazione& h, const QList<Contratto>& contratti,
                                   const Partecipanti& partecipanti, const QString& file, const QDate& oggi,
                                   qint64 limite) {
  // The size of every contract as it is written, and of a dataset without
  // contracts: the parts are filled in order up to the limit.
  const Dataset tutto = CostruisciDataset(h, contratti, partecipanti, oggi);
  // A dataset with errors is not split, and only its first error is returned.
  if (!tutto.errori.isEmpty()) return KvFail(tutto.errori.first());
  QList<qint64> dimensioni;
  const pugi::xml_node data = tutto.documento->Pubblicazione().Data().Node();
  // Each lot is printed with the indent and the depth of 2 it has inside the document. dimensioni
  // therefore follows the order of the checked contracts, because CostruisciDataset adds one lot
  // per checked contract in list order.
  for (pugi::xml_node l = data.child("lotto"); l; l = l.next_sibling("lotto")) {
    ByteWriter w;
    l.print(w, "  ", pugi::format_indent, pugi::encoding_utf8, 2);
    dimensioni << w.size;
  }
  const QFileInfo info(file);
  const QString base = info.completeBaseName();
  const QString cartella = info.absolutePath();
  const QString urlBase = baseUrl(h.url);
  // A dataset without contracts, "<data />" standing for "<data>" and "</data>".
  Intestazione vuota = h;
  // The address appears in the metadata, so the empty dataset is measured with a five-digit part
  // name. That keeps the fixed size at least as large as for any real part name up to that number.
  vuota.url = urlBase + base + QStringLiteral("_99999.xml");
  const qint64 fisso = CostruisciDataset(vuota, {}, {}, oggi).documento->Testo().size() + 64;
  QList<QList<Contratto>> parti;
  QList<Contratto> corrente;
  qint64 dimensione = fisso;
  int i = 0;
  for (const Contratto& c : contratti) {
    if (!c.checked) continue;
    // value() gives 0 if there are more checked contracts than measured lots.
    const qint64 d = dimensioni.value(i++);
    // A part is closed when the next contract would push it past the limit, but an empty part
    // always takes one contract. For example, with limit 1000, fixed size 300 and sizes 400, 400,
    // 500: 700, then 1100 closes part 1; 700, then 1200 closes part 2; part 3 holds the 500.
    if (!corrente.isEmpty() && dimensione + d > limite) {
      parti << corrente;
      corrente.clear();
      dimensione = fisso;
    }
    corrente << c;
    dimensione += d;
  }
  // With no checked contracts, one empty part is still written so that the index lists at least
  // one dataset.
  if (!corrente.isEmpty() || parti.isEmpty()) parti << corrente;

  QStringList scritti;
  pugi::xml_document indice;
  pugi::xml_node decl = indice.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  // The index names its own schema and repeats the dataset metadata, with the index-specific
  // element names.
  pugi::xml_node radice = indice.append_child("indici");
  radice.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  radice.append_attribute("xsi:noNamespaceSchemaLocation") = "datasetIndiceAppaltiL190.xsd";
  pugi::xml_node m = radice.append_child("metadata");
  // Values go into pugixml as UTF-8 text.
  const auto testo = [](pugi::xml_node n, const char* nome, const QString& v) {
    n.append_child(nome).text().set(v.toUtf8().constData());
  };
  // The index uses the same first-contract publication date as the parts.
  const QDate pubblicazione = dataPubblicazione(contratti, oggi);
  testo(m, "titolo", h.titolo);
  testo(m, "abstract", h.abstract);
  testo(m, "dataPubblicazioneIndice", Legge190::Data(pubblicazione));
  testo(m, "entePubblicatore", h.entePubblicatore);
  testo(m, "dataUltimoAggiornamentoIndice", Legge190::Data(oggi));
  testo(m, "annoRiferimento", QString::number(h.anno));
  testo(m, "urlFile", h.url);
  testo(m, "licenza", QStringLiteral("IODL"));
  pugi::xml_node elenco = radice.append_child("indice");

  QStringList parteFile;
  // Parts are named base_1.xml, base_2.xml and so on, and each one's address sits beside the index
  // address.
  for (int n = 0; n < parti.size(); ++n) {
    const QString nome = base + QLatin1Char('_') + QString::number(n + 1) + QStringLiteral(".xml");
    Intestazione hp = h;
    hp.url = urlBase + nome;
    QList<Contratto> lista = parti.at(n);
    // The first contract of the whole list gives the publication date of every part.
    if (!contratti.isEmpty() && (lista.isEmpty() || lista.first().iAvcId != contratti.first().iAvcId)) {
      Contratto primo = contratti.first();
      primo.checked = false;
      lista.prepend(primo);
    }
    const Dataset parte = CostruisciDataset(hp, lista, partecipanti, oggi);
    const QByteArray bytes = parte.documento->Testo();
    // The packing relied on measured lots plus a margin, so the real bytes of each part are
    // checked against the limit again before writing.
    if (bytes.size() > limite)
      return KvFail(qs("Un contratto da solo supera il limite di %1 byte: il file non può essere diviso.")
                        .arg(QLocale(QLocale::Italian).toString(limite)));
    const QString path = QDir(cartella).filePath(nome);
    // Parts are written before the index. A failure partway leaves the earlier parts on disk and
    // no index written by this call.
    if (KvStatus s = scriviTesto(path, bytes); !s) return s.failure();
    parteFile << QDir::toNativeSeparators(path);
    pugi::xml_node ds = elenco.append_child("dataset");
    ds.append_attribute("id") = (base + QLatin1Char('_') + QString::number(n + 1)).toUtf8().constData();
    testo(ds, "linkDataset", hp.url);
    testo(ds, "dataUltimoAggiornamento", Legge190::Data(oggi));
  }
  // The index is collected in memory so that it goes through scriviTesto and its commit step like
  // the parts.
  struct Bytes : pugi::xml_writer {
    QByteArray b;
    void write(const void* d, size_t n) override { b.append(static_cast<const char*>(d), qsizetype(n)); }
  } w;
  // The index is written at the path of the full export, replacing that file.
  indice.save(w, "  ", pugi::format_indent, pugi::encoding_utf8);
  if (KvStatus s = scriviTesto(file, w.b); !s) return s.failure();
  // The returned list starts with the index, followed by the parts in order.
  scritti << QDir::toNativeSeparators(file) << parteFile;
  return scritti;
}

// Sets today's date only on contracts that have no publication date yet, so re-exports keep the
// first date. Returns how many rows changed, with a negative driver count read as 0.
KvResult<int> SegnaPubblicati(const QList<int>& contratti, QSqlDatabase db) {
  // An invalid handle falls back to the global connection.
  if (!db.isValid()) db = qqoKvGlobConn();
  int segnati = 0;
  // A few hundred contracts a statement, not one statement a contract.
  constexpr qsizetype kBlocco = 500;
  const KvStatus fatto = KvInTransaction(db, [&]() -> KvStatus {
    // All blocks run in one transaction, so a failing block leaves no contract marked. For
    // example, 1200 ids run as blocks of 500, 500 and 200. The ids are formatted integers, so the
    // IN list needs no quoting.
    for (qsizetype da = 0; da < contratti.size(); da += kBlocco) {
      QStringList ids;
      for (int id : contratti.mid(da, kBlocco)) ids << QString::number(id);
      QSqlQuery q(db);
      if (!q.exec(QStringLiteral("UPDATE TAvc_Avcp SET dAvcDataPubbAvcp = CURRENT_DATE WHERE dAvcDataPubbAvcp IS "
                                 "NULL AND iAvcId IN (%1)")
                      .arg(ids.join(QLatin1Char(',')))))
        return KvSql::Failure(q);
      segnati += std::max(0, q.numRowsAffected());
    }
    return {};
  });
  if (!fatto) return fatto.failure();
  return segnati;
}

// The order of steps is: build the dataset, log, stop on errors, create the folder, confirm
// overwrite, save, check the size and optionally split, then mark as published. Contracts are
// marked only after a file was written.
EsitoXml EsportaXml(const Intestazione& h, const QList<Contratto>& contratti, const Partecipanti& partecipanti,
                    const QString& file, const Messaggio& messaggio, QSqlDatabase db) {
  EsitoXml esito;
  const QDate oggi = QDate::currentDate();
  Dataset d = CostruisciDataset(h, contratti, partecipanti, oggi);
  esito.log = RigheLog(d.errori, d.avvisi);
  if (!esito.log.isEmpty()) {
    // A log that cannot be written does not stop the export; its error is added to the lines
    // returned to the caller.
    const KvResult<QString> log = ScriviLog(esito.log, QDateTime::currentDateTime());
    if (log) esito.fileLog = *log;
    else esito.log << log.error();
  }
  if (!d.errori.isEmpty()) {
    esito.stato = EsitoXml::Errori;
    messaggio(qs("Ci sono stati degli errori nell'esportazione, controllare il log."), TMsgDlgType::mtError, mbOK);
    return esito;
  }
  // Records the failure, shows it, and returns the outcome so that each failing step can return
  // through it.
  const auto fallito = [&](const QString& perche) {
    esito.stato = EsitoXml::Fallito;
    esito.errore = perche;
    messaggio(perche, TMsgDlgType::mtError, mbOK);
    return esito;
  };
  if (!QDir().mkpath(QFileInfo(file).absolutePath()))
    return fallito(qs("Impossibile creare la cartella %1.").arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())));
  const QString nativo = QDir::toNativeSeparators(file);
  // Any answer other than Yes, Cancel included, abandons the export without writing.
  if (QFileInfo::exists(file) &&
      messaggio(qs("Il file %1 esiste già.").arg(nativo) + QStringLiteral("\r\n") + qs("Vuoi sovrascriverlo?"),
                TMsgDlgType::mtWarning, mbYesNoCancel) != mrYes) {
    esito.stato = EsitoXml::Rinuncia;
    return esito;
  }
  const QByteArray bytes = d.documento->Testo();
  if (KvStatus s = d.documento->Salva(file); !s) return fallito(s.error() + QLatin1Char('\n') + s.detail());
  esito.file << nativo;
  esito.stato = EsitoXml::Scritto;
  // The size is read from the saved file on disk. If the clerk declines the split, the oversized
  // file stays written but no contract is marked as published.
  if (QFileInfo(file).size() > kDimensioneMassima) {
    messaggio(qs("File esportato troppo grande. Contattare Scolvane."), TMsgDlgType::mtError, mbOK);
    if (messaggio(qs("Il file supera il limite di 5.242.880 byte accettato per la pubblicazione.\r\nVuoi scriverlo "
                     "diviso in più parti, con un file indice che le elenca?"),
                  TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) {
      esito.stato = EsitoXml::TroppoGrande;
      return esito;
    }
    // The split writes its index over the single file just saved, so afterwards esito.file lists
    // the index and the parts.
    const KvResult<QStringList> diviso = ScriviDiviso(h, contratti, partecipanti, file, oggi);
    if (!diviso) return fallito(diviso.error());
    esito.file = *diviso;
    esito.stato = EsitoXml::Diviso;
  }
  const KvResult<int> segnati = SegnaPubblicati(d.esportati, db);
  if (!segnati) return fallito(segnati.error() + QLatin1Char('\n') + segnati.detail());
  esito.pubblicati = *segnati;
  QString fine = qs("Esportazione conclusa correttamente.");
  if (!d.avvisi.isEmpty())
    fine += QStringLiteral("\r\n") + qs("Ci sono degli avvisi da controllare nel log %1.").arg(esito.fileLog);
  messaggio(fine, TMsgDlgType::mtInformation, mbOK);
  return esito;
}

// The spreadsheet title: one text field and one row naming the year.
KvDataPacket PacchettoIntestazione(int anno) {
  KvDataPacket p;
  p.addField(QStringLiteral("Row1"), KvDpType::String, 255);
  p.rows.append({qs("Contratti di forniture, beni e servizi\r\nAnno ") + QString::number(anno)});
  return p;
}

// One row per checked contract, with fields in the order they are added. Participants are listed
// by codiceFoglio, VAT first. The object is the contract's description, or the CIG description
// when that is empty.
KvDataPacket PacchettoAvcp(const Intestazione& h, const QList<Contratto>& contratti,
                           const Partecipanti& partecipanti) {
  KvDataPacket p;
  p.addField(QStringLiteral("CIG"), KvDpType::String, 100);
  p.addField(QStringLiteral("Codice_fiscale"), KvDpType::String, 100);
  p.addField(QStringLiteral("Denominazione"), KvDpType::String, 256);
  p.addField(QStringLiteral("Oggetto"), KvDpType::String, 256);
  p.addField(QStringLiteral("Procedura_scelta"), KvDpType::String, 270);
  p.addField(QStringLiteral("Partecipanti"), KvDpType::String, 4096);
  p.addField(QStringLiteral("Aggiudicatari"), KvDpType::String, 4096);
  p.addField(QStringLiteral("Importo_aggiudicazione"), KvDpType::Money);
  p.addField(QStringLiteral("Data_inizio"), KvDpType::Date);
  p.addField(QStringLiteral("Data_fine"), KvDpType::Date);
  p.addField(QStringLiteral("Somme_liquidate"), KvDpType::Money);
  p.addField(QStringLiteral("iAvcId"), KvDpType::Int32);
  for (const Contratto& c : contratti) {
    if (!c.checked) continue;
    QStringList tutti, vincitori;
    for (const Partecipante& r : partecipanti.value(c.iAvcId)) {
      const QString riga = codiceFoglio(r) + QLatin1Char(' ') + r.sBenRagSoc;
      tutti << riga;
      if (r.aggiudicatario) vincitori << riga;
    }
    // An invalid date becomes a null value, leaving an empty cell instead of an invalid date.
    const auto data = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    p.rows.append({c.sCcdCodice, h.codiceFiscale, h.denominazione,
                   c.sAvcLDesc.isEmpty() ? c.sCcdLDesc : c.sAvcLDesc, c.sScrDesc,
                   tutti.join(QStringLiteral("\r\n")), vincitori.join(QStringLiteral("\r\n")), c.fImpAggiudic,
                   data(c.dDataInizioLav), data(c.dDataFineLav), c.fImpLiquidato, qint64(c.iAvcId)});
  }
  return p;
}

// The two file names are fixed because ArgomentiTabulon names them. The header packet is written
// first, and a failure there stops before the contracts packet.
KvStatus ScriviPacchetti(const QString& cartella, const Intestazione& h, const QList<Contratto>& contratti,
                         const Partecipanti& partecipanti) {
  if (KvStatus s = KvDataPacketSave(PacchettoIntestazione(h.anno), QDir(cartella).filePath(QStringLiteral("Intestazione.xml")));
      !s)
    return s;
  return KvDataPacketSave(PacchettoAvcp(h, contratti, partecipanti), QDir(cartella).filePath(QStringLiteral("avcp.xml")));
}

namespace {

// A file of the installation: under the installation root, else beside the
// running program (a build folder has the installation's layout).
QString fileInstallazione(const QString& relativo) {
  // When neither location exists, the installation path is returned anyway, so the later failure
  // names the expected place.
  const QString installato = KvSuitePath(TKvParam::GetMainDir(), relativo);
  if (QFileInfo::exists(installato)) return installato;
  const QString accanto = KvSuitePath(QCoreApplication::applicationDirPath(), relativo);
  if (QFileInfo::exists(accanto)) return accanto;
  return installato;
}

}  // namespace

QString ProgrammaTabulon() {
#ifdef Q_OS_WIN
  return fileInstallazione(QStringLiteral("BIN\\Tabulon.exe"));
#else
  return fileInstallazione(QStringLiteral("BIN/tabulon"));
#endif
}

QString ModelloFoglio() {
  return fileInstallazione(QStringLiteral("USR\\DATI\\") + TKvParam::GetApplCod() + QStringLiteral("\\avcp.xlsx"));
}

// Both sources go in a single argument separated by ';', header first. AppendSlash makes the
// folder end with a separator before the file names are added.
QStringList ArgomentiTabulon(const QString& cartella, const QString& destinazione, const QString& modello) {
  const QString t = AppendSlash(QDir::toNativeSeparators(cartella));
  return {QStringLiteral("--silent"),
          QStringLiteral("--source"),
          t + QStringLiteral("Intestazione.xml;") + t + QStringLiteral("avcp.xml"),
          QStringLiteral("--target"),
          QDir::toNativeSeparators(destinazione),
          QStringLiteral("--tpl"),
          QDir::toNativeSeparators(modello)};
}

KvStatus EsportaFoglio(const Intestazione& h, const QList<Contratto>& contratti, const Partecipanti& partecipanti,
                       const QString& destinazione, const QStringList& altriArgomenti) {
  // The folder and the two files go away with it, whatever happens.
  QTemporaryDir cartella;
  if (!cartella.isValid()) return KvFail(qs("Impossibile creare la cartella temporanea."), cartella.errorString());
  if (KvStatus s = ScriviPacchetti(cartella.path(), h, contratti, partecipanti); !s) return s;
  // The previous modification time lets the check after the run notice a file that existed but was
  // not rewritten.
  const QDateTime prima = QFileInfo(destinazione).lastModified();
  const bool esisteva = QFileInfo::exists(destinazione);
  TKvAttShell shell;
  shell.SetFileName(ProgrammaTabulon());
  shell.SetParam(ArgomentiTabulon(cartella.path(), destinazione, ModelloFoglio()) + altriArgomenti);
  // Waiting for the process keeps the temporary folder alive until the program has read both
  // packets.
  shell.SetWaitEndOfProcess(true);
  shell.SetShellStyle(TKvShellStyle::Normal);
  if (KvStatus s = shell.Execute(); !s) return s;
  const QFileInfo scritto(destinazione);
  // A non-zero exit code, a missing file, or an existing file whose modification time did not
  // change all count as no spreadsheet written.
  if (shell.ExitCode() != 0 || !scritto.exists() || (esisteva && scritto.lastModified() == prima))
    return KvFail(qs("Il foglio di calcolo %1 non è stato creato.").arg(QDir::toNativeSeparators(destinazione)));
  return {};
}

}  // namespace PuxExportAvcp

/*
 * Builds the article search window: a filter combo above the inherited list, and the SELECT text
 * the list runs for each filter and order. Imposta and the combo both end in applicaFiltro, which
 * rebuilds the statement, binds the working institute, year and supplier, and reruns the query
 * only once the list is open. exec writes the chosen filter back into the context's slot of
 * PuxFiltriArticoli, and the next Imposta with that context reads it from there.
 */
#include "PuxFSearchArt.h"

#include "PuxContesto.h"
#include "PuxServizi.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <iterator>

namespace {

// A context is an index into PuxFiltriArticoli; anything outside its bounds counts as no context,
// so the remembered choice is never read or written out of range.
bool contestoValido(int contesto) {
  return contesto >= 0 && contesto < int(std::size(PuxFiltriArticoli));
}

}  // namespace

// Any other value, 0 or an unexpected parameter alike, falls back to the own code SARTCOD.
QString CampoCodiceArticolo(int artCod) {
  switch (artCod) {
    case 1:
      return QStringLiteral("SARTCODCOSTRUT");
    case 2:
      return QStringLiteral("SARTCODISO");
    default:
      return QStringLiteral("SARTCOD");
  }
}

TfmPuxSearchArt::TfmPuxSearchArt(QWidget* parent) : TfmKvSearch(parent) {
  setObjectName(QStringLiteral("TfmPuxSearchArt"));
  SetCaption(QStringLiteral("Articoli"));
  SetWidth(780);

  auto* pannello = new QWidget(Content());
  pannello->setObjectName(QStringLiteral("pnFiltraArticoli"));
  auto* riga = new QHBoxLayout(pannello);
  riga->setContentsMargins(0, 0, 0, 0);
  auto* etichetta = new QLabel(QStringLiteral("Filtra Articoli per"), pannello);
  cbFiltro = new QComboBox(pannello);
  cbFiltro->setObjectName(QStringLiteral("cbFiltro"));
  cbFiltro->addItems(
      {QStringLiteral("(Nessuna condizione)"), QStringLiteral("Articoli in sottoscorta"), QStringLiteral("Fornitore")});
  etichetta->setBuddy(cbFiltro);
  riga->addWidget(etichetta);
  riga->addWidget(cbFiltro);
  riga->addStretch(1);
  ContentLayout()->insertWidget(0, pannello);
  connect(cbFiltro, &QComboBox::currentIndexChanged, this, [this] { applicaFiltro(); });
  // Gives the window its columns and statement from the start, with no filter context.
  Imposta(PerCodice);
}

TfmPuxSearchArt::~TfmPuxSearchArt() = default;

QString TfmPuxSearchArt::TestoRicerca(int filtro, int ordine) {
  // The code the clerk works with comes before the description (by code) or
  // right after it (by description), then the other two codes.
  const QString codice = QStringLiteral("ART.") + CampoCodiceArticolo(Contesto.ArtCod);
  // The loop always yields the two codes other than the working one: with ArtCod 1, codici holds
  // ART.SARTCOD and ART.SARTCODISO; an ArtCod outside 0..2 maps to SARTCOD, which the loop then
  // skips at 0.
  QStringList codici;
  for (int artCod = 0; artCod < 3; ++artCod)
    if (const QString altro = QStringLiteral("ART.") + CampoCodiceArticolo(artCod); altro != codice) codici << altro;
  const bool perCodice = ordine != PerDescrizione;
  const QString testa = (perCodice ? QStringList{codice, QStringLiteral("ART.SARTDESCS")}
                                   : QStringList{QStringLiteral("ART.SARTDESCS"), codice})
                            .join(QStringLiteral(", "));
  QString condizione;
  switch (filtro) {
    case Sottoscorta:
      condizione = QStringLiteral("GIA.FGIAGIACATT <= GIA.FGIASCORTAMIN AND GIA.FGIASCORTAMIN > 0");
      break;
    case Fornitore:
      // EXISTS rather than a join: an article listed twice for one supplier shows once.
      condizione =
          QStringLiteral("EXISTS (SELECT 1 FROM TARTBEN AB WHERE AB.IARTID = ART.IARTID AND AB.IBENID = :IBENID)");
      break;
    default:
      condizione = QStringLiteral("ART.IALVID IS NOT NULL");  // only articles with a VAT rate
      break;
  }
  // The four arguments fill %1 to %4 in order: by code with ArtCod 1, the select list runs
  // ART.IARTID, ART.SARTCODCOSTRUT, ART.SARTDESCS, ART.SARTCOD, ART.SARTCODISO, and the rows sort
  // on ART.SARTCODCOSTRUT before ##ORDERBY##.
  return QStringLiteral(
             "SELECT ART.IARTID, %1, %4, GIA.FGIAGIACATT, GIA.FGIAULTIMOCARICO, "
             "GIA.FGIACOSTOUNIMED, UNM.SUNMDESCS, SUBSTRING(ART.SARTDESCL FROM 1 FOR 255) AS SARTDESCL "
             "FROM TART_ARTICOLI ART INNER JOIN TGIA_GIACENZE GIA ON (ART.IARTID = GIA.IARTID) "
             "INNER JOIN TUNM_UNITAMISURA UNM ON (GIA.IUNMID = UNM.IUNMID) "
             "WHERE GIA.IDWGID = :IDWGID AND GIA.IGIAESERCIZIOFIN = :IESFIN AND ART.DDELETE IS NULL AND %2 "
             "AND ##WHERE## ORDER BY %3, ##ORDERBY##")
      .arg(testa, condizione, perCodice ? codice : QStringLiteral("ART.SARTDESCS"), codici.join(QStringLiteral(", ")));
}

void TfmPuxSearchArt::Imposta(int ordine, int contesto) {
  m_ordine = ordine == PerDescrizione ? PerDescrizione : PerCodice;
  m_contesto = contestoValido(contesto) ? contesto : -1;
  const bool perCodice = m_ordine == PerCodice;
  // The fifth column depends on the order: the unit when listing by code, the average unit cost
  // when listing by description.
  Fields().SetColumns({{.field = CampoCodiceArticolo(Contesto.ArtCod), .caption = "Codice", .width = 80},
                       {.field = "SARTDESCS", .caption = "Descrizione", .width = 400},
                       {.field = "FGIAGIACATT", .caption = "Giacenza", .width = 80},
                       {.field = "FGIAULTIMOCARICO", .caption = "Pr. ultimo carico", .width = 100},
                       perCodice ? KvColumn{.field = "SUNMDESCS", .caption = "Unità di Misura", .width = 100}
                                 : KvColumn{.field = "FGIACOSTOUNIMED", .caption = "Costo Unit. Medio", .width = 110}});
  const int ricordato = m_contesto >= 0 ? PuxFiltriArticoli[m_contesto] : NessunaCondizione;
  // The blocker keeps setCurrentIndex from calling applicaFiltro through the signal, so the
  // statement is rebuilt exactly once below, also when the index is unchanged and no signal would
  // come.
  const QSignalBlocker quieto(cbFiltro);
  // A remembered value outside the combo's items falls back to no condition.
  cbFiltro->setCurrentIndex(ricordato >= 0 && ricordato < cbFiltro->count() ? ricordato : NessunaCondizione);
  applicaFiltro();
}

void TfmPuxSearchArt::SetFornitore(int idBeneficiario) {
  m_fornitore = idBeneficiario;
  applicaFiltro();
}

void TfmPuxSearchArt::SetFiltro(int filtro) {
  // Choosing the filter already shown sends no signal, so nothing is read again.
  cbFiltro->setCurrentIndex(filtro);  // reads the list again through the signal
}

int TfmPuxSearchArt::FiltroScelto() const {
  return cbFiltro->currentIndex();
}

void TfmPuxSearchArt::applicaFiltro() {
  SetCommandText(TestoRicerca(FiltroScelto(), m_ordine));
  SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  SetParam(QStringLiteral("IESFIN"), Contesto.EsercizioFin);
  SetParam(QStringLiteral("IBENID"), m_fornitore);
  // Before the window first opens, only the statement and parameters are stored; once it is open,
  // each change reruns the query.
  if (IsOpen()) (void)Open();  // a failure is shown in the status line
}

int TfmPuxSearchArt::exec() {
  const int esito = TfmKvSearch::exec();
  // The choice is stored whatever the outcome of the run, cancelled or confirmed.
  if (m_contesto >= 0) PuxFiltriArticoli[m_contesto] = FiltroScelto();
  return esito;
}

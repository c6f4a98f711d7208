/*
 * Sends a quote request to one supplier. MailPreventivo resolves the report to print (the one
 * passed in, or the default of the "PrevMail" category), and MailStampaPreventivo asks for the
 * supplier and signatures when the print module has none, then exports the PDF into the quotes
 * folder. Depending on Contesto.Mail, the file then goes to Mail().InviaMailEsterna, or to
 * TfmPuxInviaMail followed by Mail().InviaMail and a record in TMAP_MAILPREV. The chosen supplier
 * is kept in dmPuxStampe()->FornitoreScelto, and FornitoreDellaMail sets it back to -1 when
 * MailPreventivo returns. MailImpostaPreventivi connects the quotes frame's mail button and its
 * menu of reports to this flow.
 */
#include "PuxUMailPreventivi.h"

#include "FenUDatabase.h"
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "KvQueryCollection.h"
#include "KvReport.h"
#include "KvSql.h"
#include "PuxCMail.h"
#include "PuxContesto.h"
#include "PuxFInserimentoFirme.h"
#include "PuxFInvMailPrev.h"
#include "PuxMPreventivi.h"
#include "PuxMStampe.h"
#include "PuxRPreventivi.h"
#include "mbaUReport.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The application and category are shared by the default-report lookup and the button's report
// menu, so both list the same reports.
constexpr int kApplicazione = 30;
const QString kCategoria = QStringLiteral("PrevMail");

// Carica reads column 0 (IBENID) as the item data and column 2 (SBENRAGSOC) as the caption.
const QString kFornitoriInvitati = QStringLiteral(
    " SELECT TBEN_BENEFICIARI.IBENID, TPREBEN.IPREBENID,  TBEN_BENEFICIARI.SBENRAGSOC, TPREBEN.IPREID, "
    "TBEN_BENEFICIARI.SBENPARTITAIVA, TBEN_BENEFICIARI.SBENCODFISCALE FROM TPREBEN INNER JOIN TBEN_BENEFICIARI ON "
    "(TPREBEN.IBENID = TBEN_BENEFICIARI.IBENID) WHERE TPREBEN.IPREID = :IPREID");

const QString kRegistro = QStringLiteral(
    " INSERT INTO TMAP_MAILPREV (IMAPID, IDWGID, IPREID, IBENID, SMAPOGGETTO, BMAPTESTO, SMAPMITT, SMAPDEST, "
    "DMAPDATAINVIO, IMAPESFIN) VALUES (:IMAPID, :IDWGID, :IPREID, :IBENID, :SMAPOGGETTO, :BMAPTESTO, :SMAPMITT, "
    ":SMAPDEST, :DMAPDATAINVIO, :IMAPESFIN);");

// The chosen supplier of the print module is the mail's supplier until the
// mail is done with it.
class FornitoreDellaMail {
 public:
  ~FornitoreDellaMail() {
    // -1 means no supplier is chosen, so the next MailStampaPreventivo asks again.
    if (TdmPuxStampe* dm = dmPuxStampe()) dm->FornitoreScelto = -1;
  }
};

KvResult<QString> ragioneSociale(int iBenId) {
  const auto nome = KvSql::Scalar(QStringLiteral("SELECT SBENRAGSOC FROM TBEN_BENEFICIARI WHERE IBENID = :IBENID"),
                                  {{QStringLiteral("IBENID"), iBenId}});
  if (!nome) return nome.failure();
  return nome->toString();
}

QString cartellaPreventivi() {
  // Without a folder set, the folder the settings window proposes, never
  // the root of the disk.
  const QString cartella = Mail().CartellaPreventivi().trimmed();
  // The folder is saved with native separators and is converted back before QDir uses it.
  if (!cartella.isEmpty()) return QDir::fromNativeSeparators(cartella);
  return KvSuiteWritePath(QStringLiteral("usr\\mba"));
}

// Runs an action each time the window comes back to the front or shows.
class AlRitorno : public QObject {
 public:
  AlRitorno(QObject* parent, std::function<void()> azione) : QObject(parent), m_azione(std::move(azione)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) m_azione();
    // Returning false lets the event still reach the window.
    return false;
  }

 private:
  std::function<void()> m_azione;
};

}  // namespace

// Takes the first 15 characters of the name, turns the characters not allowed in file names into
// spaces and drops all spaces. For example, "Preventivo12.pdf" with "Alfa Beta S.p.A. Nord" gives
// "Alfa Beta S.p.A", then "AlfaBetaSpA", and the result is "Preventivo12-AlfaBetaSpA.pdf".
QString MailNomeFileFornitore(const QString& percorso, const QString& ragioneSociale) {
  QString nome = ragioneSociale.left(15);
  for (const QChar c : QStringLiteral("\"*./:<>?\\|")) nome.replace(c, QLatin1Char(' '));
  nome.remove(QLatin1Char(' '));
  QString base = percorso;
  // The extension is removed without regard to case, so it is not doubled before the suffix.
  if (base.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) base.chop(4);
  return base + QLatin1Char('-') + nome + QStringLiteral(".pdf");
}

KvResult<int> MailStampaPredefinita(int iPreId) {
  const KvResult<TReportList> stampe = TReportList::Carica(kApplicazione, kCategoria);
  if (!stampe) return stampe.failure();
  TRptParams params;
  params.Add(QStringLiteral("IPREID"), iPreId);
  const KvResult<TReportList> filtrate = stampe->Filtra(params);
  if (!filtrate) return filtrate.failure();
  for (int i = 0; i < filtrate->Count(); ++i)
    if (!filtrate->Item(i).Generale()) return filtrate->Item(i).iYRptID;
  return filtrate->Count() > 0 ? filtrate->Item(0).iYRptID : 0;
}

TfmMailSceltaFornitore::TfmMailSceltaFornitore(QWidget* parent) : TfmKvDialog(parent) {
  setObjectName(QStringLiteral("TfmMailSceltaFornitore"));
  setWindowTitle(QStringLiteral("Seleziona il Fornitore"));
  lsFornitori = new QListWidget(this);
  lsFornitori->setObjectName(QStringLiteral("lsFornitori"));
  lsFornitori->setSortingEnabled(true);
  ContentLayout()->addWidget(lsFornitori);
  connect(lsFornitori, &QListWidget::itemDoubleClicked, this, &TfmKvDialog::accept);
  // OK needs a current row; clearing the list gives -1 and disables it again.
  connect(lsFornitori, &QListWidget::currentRowChanged, this, [this](int row) { SetOkEnabled(row >= 0); });
  SetOkEnabled(false);
  resize(420, 320);
}

KvStatus TfmMailSceltaFornitore::Carica(int iPreId) {
  lsFornitori->clear();
  return KvSql::Rows(kFornitoriInvitati, {{QStringLiteral("IPREID"), iPreId}}, [this](const QSqlQuery& q) {
    auto* item = new QListWidgetItem(q.value(2).toString(), lsFornitori);
    item->setData(Qt::UserRole, q.value(0).toInt());
  });
}

int TfmMailSceltaFornitore::Scelto() const {
  const QListWidgetItem* item = lsFornitori->currentItem();
  // -1 when nothing is chosen, the same value that means no supplier in FornitoreScelto.
  return item ? item->data(Qt::UserRole).toInt() : -1;
}

QString TfmMailSceltaFornitore::RagioneSociale() const {
  const QListWidgetItem* item = lsFornitori->currentItem();
  return item ? item->text() : QString();
}

KvResult<TMailPreventivo> MailStampaPreventivo(int iPreId, const QString& numero, int reportId, QWidget* parent) {
  // The print module must be ready before dmPuxStampe is used.
  if (KvStatus pronto = PreparaStampe(); !pronto) return pronto.failure();
  TdmPuxStampe* dm = dmPuxStampe();
  // The supplier and signatures are asked for only when none is set, so an earlier choice is
  // reused until FornitoreDellaMail clears it.
  if (dm->FornitoreScelto < 0) {
    TfmMailSceltaFornitore scelta(parent);
    if (KvStatus letti = scelta.Carica(iPreId); !letti) return letti.failure();
    if (scelta.lsFornitori->count() == 0)
      return KvFail(QStringLiteral("Attenzione!\nIl Preventivo non ha Fornitori a cui inviare la richiesta."));
    // Cancelling returns a failure with no text, as it does for the signatures below.
    if (scelta.exec() != QDialog::Accepted || scelta.Scelto() < 0) return KvFail(QString());
    const KvStatus firmeLette = dm->LeggiFirme();
    if (!firmeLette) return firmeLette.failure();
    const std::optional<TFirmeStampa> firme = ChiediFirme(dm->Firme(), parent);
    if (!firme) return KvFail(QString());
    dm->SetFirme(*firme);
    // The supplier is stored only after the signatures are confirmed, so cancelling at that step
    // leaves none set.
    dm->FornitoreScelto = scelta.Scelto();
  }
  TMailPreventivo p;
  p.iPreId = iPreId;
  p.iBenId = dm->FornitoreScelto;
  const auto nome = ragioneSociale(p.iBenId);
  if (!nome) return nome.failure();
  p.ragioneSociale = *nome;

  const QString cartella = cartellaPreventivi();
  // mkpath creates any missing parent folders and also succeeds when the folder already exists.
  if (!QDir().mkpath(cartella))
    return KvFail(QStringLiteral("Impossibile creare la cartella dei preventivi \"%1\".").arg(QDir::toNativeSeparators(cartella)));
  // With numero "12" the base name is "Preventivo12.pdf", and the supplier suffix is then added by
  // MailNomeFileFornitore.
  p.file = MailNomeFileFornitore(QDir(cartella).filePath(QStringLiteral("Preventivo") + numero + QStringLiteral(".pdf")),
                                 p.ragioneSociale);

  TKvReport report;
  if (KvStatus caricato = report.Load(reportId); !caricato) return caricato.failure();
  // The report is bound to this one quote, and from here on every exit calls ChiudiTutto.
  if (KvStatus collegato = dm->Collega(report, report.TemplateId(), {iPreId}); !collegato) return collegato.failure();
  const auto sede = Mail().SedeIstituto();
  TKvReportDocument::PdfInfo info;
  info.author = sede ? *sede : QString();
  info.producer = QStringLiteral("Pux - Scolvane S.r.l. -");
  info.subject = QStringLiteral("Preventivo d'Acquisto");
  // A file of that name from an earlier sending gives way to the new one.
  if (QFileInfo::exists(p.file) && !QFile::remove(p.file)) {
    dm->ChiudiTutto();
    return KvFail(QStringLiteral("Impossibile sostituire il file \"%1\": è aperto in un altro programma?")
                      .arg(QDir::toNativeSeparators(p.file)));
  }
  const KvStatus scritto = report.ExportPdf(p.file, info);
  dm->ChiudiTutto();
  if (!scritto) return scritto.failure();
  return p;
}

KvStatus MailRegistraInvio(int iPreId, int iBenId, const QString& oggetto, const QString& testo, const QString& mittente,
                           const QString& destinatario) {
  const KvResult<int> id = NuovoIdSu(QStringLiteral("TMAP_MAILPREV"), QSqlDatabase());
  if (!id) return id.failure();
  // The record takes its date from the server's timestamp, and the workgroup and fiscal year from
  // Contesto.
  return KvSql::Exec(kRegistro, {{QStringLiteral("IMAPID"), *id},
                                 {QStringLiteral("IDWGID"), Contesto.DwgId},
                                 {QStringLiteral("IPREID"), iPreId},
                                 {QStringLiteral("IBENID"), iBenId},
                                 {QStringLiteral("SMAPOGGETTO"), oggetto},
                                 {QStringLiteral("BMAPTESTO"), testo},
                                 {QStringLiteral("SMAPMITT"), mittente},
                                 {QStringLiteral("SMAPDEST"), destinatario},
                                 {QStringLiteral("DMAPDATAINVIO"), DataServerTimestamp()},
                                 {QStringLiteral("IMAPESFIN"), Contesto.EsercizioFin}});
}

bool MailComponiEInvia(const TMailPreventivo& preventivo, QWidget* parent) {
  const auto indirizzi = Mail().IndirizziBeneficiario(preventivo.iBenId);
  // It stops when the supplier's addresses cannot be read.
  if (!KvReport(indirizzi)) return false;
  TfmPuxInviaMail finestra(parent);
  finestra.setWindowTitle(finestra.windowTitle() + QStringLiteral(" al fornitore: ") + preventivo.ragioneSociale);
  finestra.SetMittente(Mail().Mittente());
  finestra.ImpostaIndirizzi(*indirizzi);
  // The exported PDF is attached in advance, and the user can remove it or add other files.
  finestra.AggiungiAllegato(preventivo.file);
  if (finestra.exec() != QDialog::Accepted) return false;

  // The server is checked only after the user confirms, just before sending.
  if (Mail().Server().trimmed().isEmpty()) {
    KvMessageDlg(QStringLiteral("Server di posta in uscita non settato!"), TMsgDlgType::mtError, mbOK);
    return false;
  }
  const QStringList destinatari = finestra.Destinatari();
  const KvStatus inviata =
      Mail().InviaMail(finestra.Oggetto(), finestra.Testo(), finestra.Allegati(), destinatari);
  if (!inviata) {
    KvShowFailure(inviata.failure());
    return false;
  }
  const KvStatus registrata = MailRegistraInvio(preventivo.iPreId, preventivo.iBenId, finestra.Oggetto(),
                                                finestra.Testo(), finestra.Mittente(), destinatari.value(0));
  if (!registrata) {
    // Sent all the same: the clerk must not send it twice.
    KvShowFailure(KvFail(QStringLiteral("E-mail inviata, ma non registrata nell'archivio delle e-mail inviate."),
                         registrata.error() + QLatin1Char(' ') + registrata.detail()));
    return true;
  }
  KvMessageDlg(QStringLiteral("E-mail inviata correttamente!"), TMsgDlgType::mtInformation, mbOK);
  return true;
}

void MailPreventivo(int iPreId, const QString& numero, int reportId, QWidget* parent) {
  // Declared first, so the supplier choice is cleared on every return path, including the early
  // ones.
  const FornitoreDellaMail libera;
  if (iPreId < 0) return;
  if (reportId <= 0) {
    const KvResult<int> predefinita = MailStampaPredefinita(iPreId);
    if (!KvReport(predefinita)) return;
    if (*predefinita <= 0) {
      KvMessageDlg(QStringLiteral("Nessuna stampa associata"), TMsgDlgType::mtWarning, mbOK);
      return;
    }
    reportId = *predefinita;
  }
  const KvResult<TMailPreventivo> stampato = MailStampaPreventivo(iPreId, numero, reportId, parent);
  if (!KvReport(stampato)) return;
  // On this route the file goes to the supplier's first address, or to an empty address when the
  // supplier has none.
  if (Contesto.Mail == 0) {
    const auto indirizzi = Mail().IndirizziBeneficiario(stampato->iBenId);
    if (!KvReport(indirizzi)) return;
    const KvStatus consegnata = Mail().InviaMailEsterna({stampato->file}, QStringLiteral("Preventivo di Fornitura"),
                                                        indirizzi->value(0), QString(), Mail().Mittente(), QString(),
                                                        QString());
    if (!consegnata) KvShowFailure(consegnata.failure());
    return;
  }
  MailComponiEInvia(*stampato, parent);
}

void MailImpostaPreventivi(TfrPuxPreventivi& frame) {
  QToolButton* bottone = frame.obMail;
  const auto avvia = [&frame](int reportId) {
    // Pending edits to the quote are saved first, and nothing is sent if the save fails or there
    // is no current quote.
    if (!frame.SavePending()) return;
    const int id = frame.dm->IdCorrente();
    if (id < 0) return;
    const QString numero = frame.dm->xqcPreventivi->FieldValue(QStringLiteral("SPRECOD")).toString();
    MailPreventivo(id, numero, reportId, &frame);
  };
  // A plain click passes 0, so MailPreventivo looks up the default report.
  QObject::connect(bottone, &QToolButton::clicked, &frame, [avvia] { avvia(0); });
  QMenu* menu = bottone->menu();
  QObject::connect(menu, &QMenu::aboutToShow, &frame, [menu, &frame] {
    // The menu is rebuilt each time it opens, so it lists the reports that match the current
    // quote.
    menu->clear();
    const KvResult<TReportList> stampe = TReportList::Carica(kApplicazione, kCategoria);
    TRptParams params;
    params.Add(QStringLiteral("IPREID"), frame.dm->IdCorrente());
    const KvResult<TReportList> filtrate = stampe ? stampe->Filtra(params) : KvResult<TReportList>(stampe.failure());
    if (!filtrate || filtrate->Count() == 0) {
      // The placeholder has no data, so its id reads as 0 and the triggered handler ignores it.
      menu->addAction(QStringLiteral("Nessuna stampa"))->setEnabled(false);
      return;
    }
    for (int i = 0; i < filtrate->Count(); ++i) menu->addAction(filtrate->Item(i).sYRptDesc)->setData(filtrate->Item(i).iYRptID);
  });
  QObject::connect(menu, &QMenu::triggered, &frame, [avvia](QAction* voce) {
    if (voce->data().toInt() > 0) avvia(voce->data().toInt());
  });
  // The mail route can change in the parameters while the window is open.
  const auto abilita = [bottone] { bottone->setEnabled(Contesto.Mail == 0 || Contesto.Mail == 1); };
  abilita();
  // The filter is parented to the frame, so it is deleted with it, and it checks the button again
  // on each show or activation.
  frame.installEventFilter(new AlRitorno(&frame, abilita));
}

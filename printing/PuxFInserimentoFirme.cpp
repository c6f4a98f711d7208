/*
 * Builds the signatures window shown before a print: two names and an approval date. On OK,
 * CanAccept runs its checks in turn and asks a yes/no question for each doubtful value; a No keeps
 * the window open with the focus back on that field. Only when every check passes or is accepted
 * are the names and date stored for Firme. ChiediFirme runs the window modally and returns those
 * values, or nothing when it is not accepted.
 */
#include "PuxFInserimentoFirme.h"

#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "PuxContesto.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {

// The question of a check; true when the clerk goes on with the print.
bool continua(const QString& testo, TMsgDlgType tipo = TMsgDlgType::mtWarning) {
  // Only Yes counts; No, or closing the question, returns false.
  return KvMessageDlg(testo, tipo, mbYesNo) == mrYes;
}

void resta(QWidget* campo) {
  campo->setFocus();
}

}  // namespace

TfmPuxInserimentoFirmeRPT::TfmPuxInserimentoFirmeRPT(QWidget* parent) : TfmKvDialog(parent) {
  setObjectName(QStringLiteral("TfmPuxInserimentoFirmeRPT"));
  setWindowTitle(QStringLiteral("Inserimento Firme"));

  auto* avviso = new QHBoxLayout();
  auto* icona = new QLabel(Content());
  icona->setObjectName(QStringLiteral("imInformazione"));
  icona->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  icona->setAlignment(Qt::AlignTop);
  laAttenzione = new QLabel(QStringLiteral("Attenzione !\nTutti i modelli che si è scelto di stampare saranno "
                                           "firmati secondo i dati inseriti in questa finestra"),
                            Content());
  laAttenzione->setObjectName(QStringLiteral("laAttenzione"));
  laAttenzione->setWordWrap(true);
  avviso->addWidget(icona);
  avviso->addWidget(laAttenzione, 1);
  ContentLayout()->addLayout(avviso);

  auto* form = new QFormLayout();
  edFirmaDirigenteScolastico = new QLineEdit(Content());
  edFirmaDirigenteScolastico->setObjectName(QStringLiteral("edFirmaDirigenteScolastico"));
  edFirmaDirettore = new QLineEdit(Content());
  edFirmaDirettore->setObjectName(QStringLiteral("edFirmaDirettore"));
  edDataApprovazioneModC = new TKvDBDateEdit(Content());
  edDataApprovazioneModC->setObjectName(QStringLiteral("edDataApprovazioneModC"));
  form->addRow(QStringLiteral("Firma Dirigente scolastico"), edFirmaDirigenteScolastico);
  form->addRow(QStringLiteral("Firma Direttore Servizi Generali e Amministrativi"), edFirmaDirettore);
  form->addRow(QStringLiteral("Data"), edDataApprovazioneModC);
  ContentLayout()->addLayout(form);

  // The field being typed in stands out in yellow; the others take the
  // window's colour.
  setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); } QLineEdit:focus { background: yellow; }"));
  resize(560, 200);
  // The window opens with the head's name field ready for typing.
  edFirmaDirigenteScolastico->setFocus();
}

TfmPuxInserimentoFirmeRPT::~TfmPuxInserimentoFirmeRPT() = default;

void TfmPuxInserimentoFirmeRPT::SetFirme(const TFirmeStampa& firme) {
  edFirmaDirigenteScolastico->setText(firme.dirigente);
  edFirmaDirettore->setText(firme.direttore);
}

bool TfmPuxInserimentoFirmeRPT::CanAccept() {
  const QString dirigente = edFirmaDirigenteScolastico->text();
  const QString direttore = edFirmaDirettore->text();
  const bool senzaDirigente = dirigente.trimmed().isEmpty();
  // One question covers both names: it is asked when either one is empty or only blanks. On No the
  // focus goes to the head's field when that one is blank, otherwise to the director's; for
  // example, head filled and director "  " focuses the director.
  if (senzaDirigente || direttore.trimmed().isEmpty()) {
    if (!continua(QStringLiteral("Attenzione!\nTutti i campi delle firme non sono stati compilati.\n"
                                 "Continuare ugualmente con la stampa?"))) {
      resta(senzaDirigente ? edFirmaDirigenteScolastico : edFirmaDirettore);
      return false;
    }
  }

  QLineEdit* testoData = edDataApprovazioneModC->LineEdit();
  // An empty date is allowed once its question is accepted; a typed date must be a valid day,
  // otherwise an error with no choice keeps the window open and selects the text.
  if (edDataApprovazioneModC->IsEmpty()) {
    if (!continua(QStringLiteral("Attenzione!\nTutti i campi delle date non sono stati compilati.\n"
                                 "Continuare ugualmente con la stampa?"))) {
      resta(testoData);
      return false;
    }
  } else {
    const QDate data = edDataApprovazioneModC->Date();
    if (!data.isValid()) {
      KvMessageDlg(QStringLiteral("Attenzione!\nData Errata"), TMsgDlgType::mtError, mbOK);
      resta(testoData);
      testoData->selectAll();
      return false;
    }
    // A start or end of the working year that is not a valid date is handed to DataInEsercizio as
    // nullopt rather than as an invalid date.
    const auto giorno = [](const QDate& d) { return d.isValid() ? std::optional<QDate>(d) : std::nullopt; };
    if (!DataInEsercizio(data, giorno(Contesto.InizioEsercizio), giorno(Contesto.FineEsercizio)) &&
        !continua(QStringLiteral("Attenzione!\nLa data immessa non è compresa nell'anno finanziario corrente. "
                                 "Continuare ugualmente con la stampa?"))) {
      resta(testoData);
      return false;
    }
    // The date is compared with DataServer, not with the machine's clock. A different day only
    // asks a question, shown as information rather than a warning.
    if (data != DataServer() &&
        !continua(QStringLiteral("Attenzione!\nLa data immessa non corrisponde alla data odierna. Continuare?"),
                  TMsgDlgType::mtInformation)) {
      resta(testoData);
      return false;
    }
  }

  // Stored only now: a window cancelled after a declined check signs nothing.
  const QDate data = edDataApprovazioneModC->Date();
  // Names are kept as typed, untrimmed. A valid date becomes text with a two-digit day and month
  // and a four-digit year; an empty date becomes empty text.
  m_confermate = {dirigente, direttore, data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString()};
  return true;
}

std::optional<TFirmeStampa> ChiediFirme(const TFirmeStampa& proposte, QWidget* parent) {
  TfmPuxInserimentoFirmeRPT finestra(parent);
  finestra.SetFirme(proposte);
  // A window not accepted, by Cancel or by closing it, returns nothing; the confirmed values are
  // read only after OK.
  if (finestra.exec() != QDialog::Accepted) return std::nullopt;
  return finestra.Firme();
}

/*
 * Runs the outgoing-mail settings window, with one tab for the SMTP connection and one for the PDF
 * folder of quote requests. The constructor builds the widgets, fills them with carica from
 * TMail's stored settings, and only then connects every editor to modificato, so the first fill
 * does not count as a change. Applica checks the sender, saves the folder file and then the
 * settings, makes the mail sender reload them, and fills the form again. Ok and Prova both call
 * Applica first, so the window closes, or the test message goes out, only once what is on screen
 * has been saved.
 */
#include "PuxFParmSmtp.h"

#include "KvMessageDlg.h"
#include "KvParam.h"
#include "PuxCMail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

TfmParmSmtp::TfmParmSmtp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfmParmSmtp"));
  setWindowTitle(QStringLiteral("Imposta Parametri Server"));
  // Closing, through Annulla or a successful Ok, destroys the widget, so callers must not keep a
  // pointer to it after close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(700, 470);

  pcPagine = new QTabWidget(this);
  pcPagine->setObjectName(QStringLiteral("pcPagine"));

  tsMail = new QWidget(pcPagine);
  tsMail->setObjectName(QStringLiteral("tsMail"));
  edServer = new QLineEdit(tsMail);
  edServer->setObjectName(QStringLiteral("edServer"));
  sePorta = new QSpinBox(tsMail);
  sePorta->setObjectName(QStringLiteral("sePorta"));
  // Valid TCP port numbers; 0 cannot be entered.
  sePorta->setRange(1, 65535);
  cbSicurezza = new QComboBox(tsMail);
  cbSicurezza->setObjectName(QStringLiteral("cbSicurezza"));
  // Each item stores its TMailSicurezza value as data, so carica finds it with findData and
  // Applica casts it back, whatever the item order.
  cbSicurezza->addItem(QStringLiteral("Automatica: TLS sulla porta 465, altrimenti STARTTLS se il server lo offre"),
                       int(TMailSicurezza::Automatica));
  cbSicurezza->addItem(QStringLiteral("STARTTLS obbligatorio"), int(TMailSicurezza::StartTls));
  cbSicurezza->addItem(QStringLiteral("TLS dall'inizio della connessione (SSL)"), int(TMailSicurezza::Tls));
  lbSicurezza = new QLabel(tsMail);
  lbSicurezza->setObjectName(QStringLiteral("lbSicurezza"));
  lbSicurezza->setWordWrap(true);
  ckAutenticazione = new QCheckBox(QStringLiteral("Il server richiede l'autenticazione"), tsMail);
  ckAutenticazione->setObjectName(QStringLiteral("ckAutenticazione"));
  edUtente = new QLineEdit(tsMail);
  edUtente->setObjectName(QStringLiteral("edUtente"));
  edPassword = new QLineEdit(tsMail);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  edMittente = new QLineEdit(tsMail);
  edMittente->setObjectName(QStringLiteral("edMittente"));
  edCertificato = new QLineEdit(tsMail);
  edCertificato->setObjectName(QStringLiteral("edCertificato"));
  edCertificato->setPlaceholderText(QStringLiteral("facoltativo: solo per un server con un certificato proprio"));
  buProva = new QPushButton(QStringLiteral("Prova invio e-mail"), tsMail);
  buProva->setObjectName(QStringLiteral("buProva"));

  auto* mail = new QFormLayout(tsMail);
  mail->addRow(QStringLiteral("Server di posta in uscita (SMTP):"), edServer);
  mail->addRow(QStringLiteral("Porta:"), sePorta);
  mail->addRow(QStringLiteral("Protezione della connessione:"), cbSicurezza);
  mail->addRow(QString(), lbSicurezza);
  mail->addRow(QString(), ckAutenticazione);
  mail->addRow(QStringLiteral("Utente:"), edUtente);
  mail->addRow(QStringLiteral("Password:"), edPassword);
  mail->addRow(QStringLiteral("Indirizzo del mittente:"), edMittente);
  mail->addRow(QStringLiteral("Certificato del server:"), edCertificato);
  auto* prova = new QHBoxLayout;
  prova->addStretch();
  prova->addWidget(buProva);
  mail->addRow(prova);
  pcPagine->addTab(tsMail, QStringLiteral("Posta in uscita"));

  tsCartella = new QWidget(pcPagine);
  tsCartella->setObjectName(QStringLiteral("tsCartella"));
  edDirectory = new QLineEdit(tsCartella);
  edDirectory->setObjectName(QStringLiteral("edDirectory"));
  // The folder can be changed only through Seleziona, whose setText still fires textChanged and
  // therefore modificato.
  edDirectory->setReadOnly(true);
  buSeleziona = new QPushButton(QStringLiteral("&Seleziona"), tsCartella);
  buSeleziona->setObjectName(QStringLiteral("buSeleziona"));
  auto* cartella = new QVBoxLayout(tsCartella);
  cartella->addWidget(new QLabel(QStringLiteral("Seleziona la cartella dove salvare i preventivi nel formato pdf"), tsCartella));
  auto* riga = new QHBoxLayout;
  riga->addWidget(edDirectory, 1);
  riga->addWidget(buSeleziona);
  cartella->addLayout(riga);
  cartella->addStretch();
  pcPagine->addTab(tsCartella, QStringLiteral("Cartella documenti"));

  buOk = new QPushButton(QStringLiteral("OK"), this);
  buOk->setObjectName(QStringLiteral("buOk"));
  buAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
  buAnnulla->setObjectName(QStringLiteral("buAnnulla"));
  buApplica = new QPushButton(QStringLiteral("Applica"), this);
  buApplica->setObjectName(QStringLiteral("buApplica"));
  auto* bottoni = new QHBoxLayout;
  bottoni->addStretch();
  bottoni->addWidget(buOk);
  bottoni->addWidget(buAnnulla);
  bottoni->addWidget(buApplica);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcPagine, 1);
  layout->addLayout(bottoni);

  // carica runs before the connections below, so filling the form neither sets m_modificato nor
  // enables "Applica".
  carica();

  for (QLineEdit* e : {edServer, edUtente, edPassword, edMittente, edCertificato, edDirectory})
    connect(e, &QLineEdit::textChanged, this, &TfmParmSmtp::modificato);
  connect(sePorta, &QSpinBox::valueChanged, this, &TfmParmSmtp::modificato);
  connect(cbSicurezza, &QComboBox::currentIndexChanged, this, &TfmParmSmtp::modificato);
  // Turning authentication on or off also switches the user and password fields.
  connect(ckAutenticazione, &QCheckBox::toggled, this, [this] {
    aggiornaAutenticazione();
    modificato();
  });
  connect(buSeleziona, &QPushButton::clicked, this, [this] {
    const QString scelta = ScegliCartella ? ScegliCartella(this, edDirectory->text())
                                          : QFileDialog::getExistingDirectory(this, QStringLiteral("Seleziona directory"),
                                                                              edDirectory->text());
    // An empty result (a cancelled dialog) leaves the folder unchanged; the path is shown with
    // native separators.
    if (!scelta.isEmpty()) edDirectory->setText(QDir::toNativeSeparators(scelta));
  });
  connect(buProva, &QPushButton::clicked, this, &TfmParmSmtp::Prova);
  connect(buApplica, &QPushButton::clicked, this, &TfmParmSmtp::Applica);
  connect(buOk, &QPushButton::clicked, this, &TfmParmSmtp::Ok);
  // Unsaved edits are discarded, because the widget is destroyed on close.
  connect(buAnnulla, &QPushButton::clicked, this, &QWidget::close);
  buApplica->setEnabled(false);
}

void TfmParmSmtp::carica() {
  const TMailImpostazioni s = TMail::LeggiImpostazioni();
  edServer->setText(s.Server);
  sePorta->setValue(s.Porta);
  // If the stored value matches no item, findData gives -1 and the combo is left with no
  // selection.
  cbSicurezza->setCurrentIndex(cbSicurezza->findData(int(s.Sicurezza)));
  ckAutenticazione->setChecked(s.Autenticazione);
  edUtente->setText(s.Utente);
  // The stored password is kept only in m_password and the field is cleared; the placeholder tells
  // the user a password exists only when one is stored.
  m_password = s.Password;
  edPassword->clear();
  edPassword->setPlaceholderText(m_password.isEmpty() ? QString()
                                                      : QStringLiteral("(memorizzata: scriverla solo per cambiarla)"));
  edMittente->setText(s.Mittente);
  edCertificato->setText(s.Certificato);
  lbSicurezza->setText(
      QStringLiteral("La connessione è protetta quando il server lo consente. Solo con un server che non offre né TLS né "
                     "STARTTLS utente, password e messaggi passano in chiaro: la prova di invio lo segnala."));
  QString cartella = TMail().CartellaPreventivi();
  // With no folder saved yet, a path built by KvSuiteWritePath is proposed instead.
  if (cartella.isEmpty()) cartella = QDir::toNativeSeparators(KvSuiteWritePath(QStringLiteral("usr\\mba")));
  edDirectory->setText(cartella);
  aggiornaAutenticazione();
  // When carica runs again from Applica the connections already exist, so the setters above have
  // called modificato; this resets the flag they set.
  m_modificato = false;
}

void TfmParmSmtp::modificato() {
  m_modificato = true;
  buApplica->setEnabled(true);
}

void TfmParmSmtp::aggiornaAutenticazione() {
  edUtente->setEnabled(ckAutenticazione->isChecked());
  edPassword->setEnabled(ckAutenticazione->isChecked());
}

bool TfmParmSmtp::Applica() {
  const QString mittente = edMittente->text().trimmed();
  // The only check is that an '@' is present, and an empty sender passes: "ufficio.acquisti" is
  // rejected, while "a@b" is accepted.
  if (!mittente.isEmpty() && !mittente.contains(QLatin1Char('@'))) {
    KvMessageDlg(QStringLiteral("Attenzione!\nL'indirizzo del mittente non è un indirizzo e-mail valido."),
                 TMsgDlgType::mtWarning, mbOK);
    pcPagine->setCurrentWidget(tsMail);
    edMittente->setFocus();
    return false;
  }
  // The folder first, as the only line of its file.
  QSaveFile cartella(TMail::FileCartellaDaScrivere());
  // If opening, writing or commit fails, QSaveFile leaves the earlier file as it was, and
  // returning here means the mail settings are not written either.
  if (!cartella.open(QIODevice::WriteOnly | QIODevice::Text) ||
      cartella.write(edDirectory->text().trimmed().toUtf8() + '\n') < 0 || !cartella.commit()) {
    KvMessageDlg(QStringLiteral("Impossibile salvare la cartella dei preventivi.\n%1").arg(cartella.errorString()),
                 TMsgDlgType::mtError, mbOK);
    return false;
  }
  TMailImpostazioni s;
  s.Server = edServer->text();
  s.Porta = sePorta->value();
  // The enum comes back from the item data stored in the constructor.
  s.Sicurezza = TMailSicurezza(cbSicurezza->currentData().toInt());
  s.Autenticazione = ckAutenticazione->isChecked();
  s.Utente = edUtente->text();
  // The previously stored password is passed on, with the typed text given separately to
  // ScriviImpostazioni.
  s.Password = m_password;
  s.Mittente = mittente;
  s.Certificato = edCertificato->text();
  const KvStatus scritto = TMail::ScriviImpostazioni(s, edPassword->text());
  if (!scritto) {
    KvShowFailure(scritto.failure());
    return false;
  }
  // After MailReimposta, carica reloads the saved values; this clears any typed password and
  // refreshes m_password.
  MailReimposta();
  carica();
  // carica has just enabled the button again through modificato, so it is turned off here.
  buApplica->setEnabled(false);
  return true;
}

void TfmParmSmtp::Ok() {
  // When Applica fails, the window stays open so the user can correct the field or retry.
  if (Applica()) close();
}

void TfmParmSmtp::Prova() {
  // Saving first means the test uses exactly the settings on screen, and it stops if they cannot
  // be saved.
  if (!Applica()) return;
  const QString proposto = edMittente->text().trimmed();
  const QString indirizzo =
      (ChiediIndirizzo ? ChiediIndirizzo(this, proposto)
                       : QInputDialog::getText(this, QStringLiteral("Prova invio e-mail"),
                                               QStringLiteral("Indirizzo a cui inviare il messaggio di prova:"),
                                               QLineEdit::Normal, proposto))
          .trimmed();
  // An empty or cancelled answer sends nothing.
  if (indirizzo.isEmpty()) return;
  const KvResult<QString> esito = MailProvaInvio(indirizzo);
  if (!esito) {
    KvShowFailure(esito.failure());
    return;
  }
  // On success, the text returned by MailProvaInvio is shown to the user.
  KvMessageDlg(*esito, TMsgDlgType::mtInformation, mbOK);
}

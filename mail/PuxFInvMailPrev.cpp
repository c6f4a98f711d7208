/*
 * Builds and runs the quote-mail dialog: the constructor lays out the sender field, the recipient
 * list, subject, text and attachment tree, and wires one context menu and the Delete key to both
 * lists. Addresses move between the address menu popMail and the list lsMailTo. Choosing one adds
 * a list item and deletes its menu action, and removing a recipient puts a new action back in the
 * menu. aggiornaInvia runs again on subject edits, on list rows inserted or removed and on
 * SetMittente, so the OK button follows the current fields. After exec the caller reads the result
 * through the getters.
 */
#include "PuxFInvMailPrev.h"

#include "KvMessageDlg.h"
#include "PuxImmagini.h"
#include "TKvAttShell.h"

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

// Caption of the only menu item when the supplier has no addresses; ScegliIndirizzo compares
// against it, so choosing it adds no recipient.
const QString TfmPuxInviaMail::kNessunIndirizzo = QStringLiteral("<Non ci sono indirizzi e-mail collegati al Beneficiario>");

TfmPuxInviaMail::TfmPuxInviaMail(QWidget* parent) : TfmKvDialog(parent) {
  setObjectName(QStringLiteral("TfmPuxInviaMail"));
  setWindowTitle(QStringLiteral("Invia e-Mail  preventivo"));
  SetOkCaption(QStringLiteral("Invia"));
  resize(620, 520);

  edMailMitt = new QLineEdit(this);
  edMailMitt->setObjectName(QStringLiteral("edMailMitt"));
  edMailMitt->setEnabled(false);

  lsMailTo = new QListWidget(this);
  lsMailTo->setObjectName(QStringLiteral("lsMailTo"));
  // Sorting keeps the recipients in alphabetical order, not the order they were chosen, and
  // Destinatari returns them in that order.
  lsMailTo->setSortingEnabled(true);
  lsMailTo->setMaximumHeight(90);
  // The custom policy sends right-clicks to the shared popMenu through customContextMenuRequested;
  // the event filter lets eventFilter handle the Delete key.
  lsMailTo->setContextMenuPolicy(Qt::CustomContextMenu);
  lsMailTo->installEventFilter(this);

  popMail = new QMenu(this);
  popMail->setObjectName(QStringLiteral("popMail"));
  // Every address item goes to ScegliIndirizzo, which moves it out of the menu into the recipient
  // list.
  connect(popMail, &QMenu::triggered, this, &TfmPuxInviaMail::ScegliIndirizzo);

  acAdd = new QAction(PuxImmagine(QStringLiteral("BENEFICIARI")), QStringLiteral("Aggiungi Contatto"), this);
  acAdd->setObjectName(QStringLiteral("acAdd"));
  acAdd->setToolTip(QStringLiteral("Aggiungi Contatto"));
  // The menu opens at the mouse position rather than under the button.
  connect(acAdd, &QAction::triggered, this, [this] { popMail->popup(QCursor::pos()); });
  btAdd = new QToolButton(this);
  btAdd->setObjectName(QStringLiteral("btAdd"));
  btAdd->setDefaultAction(acAdd);

  edOgg = new QLineEdit(this);
  edOgg->setObjectName(QStringLiteral("edOgg"));
  edOgg->setMaxLength(255);
  mTesto = new QPlainTextEdit(this);
  mTesto->setObjectName(QStringLiteral("mTesto"));
  mTesto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mTesto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mTesto->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  acAddFile = new QAction(PuxImmagine(QStringLiteral("MODELLI")), QStringLiteral("Aggiungi allegato"), this);
  acAddFile->setObjectName(QStringLiteral("acAddFile"));
  acAddFile->setToolTip(QStringLiteral("Aggiungi allegato"));
  connect(acAddFile, &QAction::triggered, this, &TfmPuxInviaMail::aggiungiFile);
  btAddFile = new QToolButton(this);
  btAddFile->setObjectName(QStringLiteral("btAddFile"));
  btAddFile->setDefaultAction(acAddFile);

  lsAll = new QTreeWidget(this);
  lsAll->setObjectName(QStringLiteral("lsAll"));
  lsAll->setColumnCount(1);
  lsAll->setHeaderLabels({QStringLiteral("Allegati")});
  lsAll->setRootIsDecorated(false);
  lsAll->setMaximumHeight(110);
  lsAll->setContextMenuPolicy(Qt::CustomContextMenu);
  lsAll->installEventFilter(this);
  // The lambda drops the item and column arguments because ApriAllegato works on currentItem,
  // which the double-click has already set.
  connect(lsAll, &QTreeWidget::itemDoubleClicked, this, [this] { ApriAllegato(); });

  popMenu = new QMenu(this);
  popMenu->setObjectName(QStringLiteral("popMenu"));
  // One menu serves both lists, so it has two "Cancella" entries; PreparaMenu shows only the one
  // that belongs to the list that was clicked.
  acCancellaMail = popMenu->addAction(QStringLiteral("Cancella"), this, &TfmPuxInviaMail::CancellaDestinatario);
  acCancellaMail->setObjectName(QStringLiteral("acCancellaMail"));
  acCancellaAllegato = popMenu->addAction(QStringLiteral("Cancella"), this, &TfmPuxInviaMail::CancellaAllegato);
  acCancellaAllegato->setObjectName(QStringLiteral("acCancellaAllegato"));
  acApri = popMenu->addAction(QStringLiteral("Apri"), this, &TfmPuxInviaMail::ApriAllegato);
  acApri->setObjectName(QStringLiteral("acApri"));
  for (QWidget* lista : {static_cast<QWidget*>(lsMailTo), static_cast<QWidget*>(lsAll)}) {
    connect(lista, &QWidget::customContextMenuRequested, this, [this, lista](const QPoint& pos) {
      PreparaMenu(lista);
      // pos is in the list's own coordinates and has to be mapped to screen coordinates for popup.
      popMenu->popup(lista->mapToGlobal(pos));
    });
  }

  auto* grid = new QGridLayout;
  auto etichetta = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(etichetta(QStringLiteral("da:"), edMailMitt), 0, 0);
  grid->addWidget(edMailMitt, 0, 1);
  grid->addWidget(etichetta(QStringLiteral("a:"), lsMailTo), 1, 0, Qt::AlignTop);
  grid->addWidget(lsMailTo, 1, 1);
  grid->addWidget(btAdd, 1, 2, Qt::AlignTop);
  grid->addWidget(etichetta(QStringLiteral("Oggetto:"), edOgg), 2, 0);
  grid->addWidget(edOgg, 2, 1, 1, 2);
  grid->addWidget(etichetta(QStringLiteral("Testo:"), mTesto), 3, 0, Qt::AlignTop);
  grid->addWidget(mTesto, 3, 1, 1, 2);
  // Column 0 of this row has no label; the tree's "Allegati" header serves as its title.
  grid->addWidget(lsAll, 4, 1);
  grid->addWidget(btAddFile, 4, 2, Qt::AlignTop);
  // Only the text row stretches, so extra height goes to the message body.
  grid->setRowStretch(3, 1);
  ContentLayout()->addLayout(grid);

  connect(edOgg, &QLineEdit::textChanged, this, &TfmPuxInviaMail::aggiornaInvia);
  // Listening on the model catches both addItem in ScegliIndirizzo and takeItem in
  // CancellaDestinatario, each of which changes the row count that aggiornaInvia checks.
  connect(lsMailTo->model(), &QAbstractItemModel::rowsInserted, this, &TfmPuxInviaMail::aggiornaInvia);
  connect(lsMailTo->model(), &QAbstractItemModel::rowsRemoved, this, &TfmPuxInviaMail::aggiornaInvia);
  // All fields start empty, so "Invia" starts disabled.
  aggiornaInvia();
}

void TfmPuxInviaMail::SetMittente(const QString& mittente) {
  edMailMitt->setText(mittente);
  aggiornaInvia();
}

void TfmPuxInviaMail::ImpostaIndirizzi(const QStringList& indirizzi) {
  popMail->clear();
  if (indirizzi.isEmpty()) {
    // The placeholder is the whole menu, and the early return leaves the recipient list untouched.
    popMail->addAction(kNessunIndirizzo);
    return;
  }
  for (const QString& indirizzo : indirizzi) popMail->addAction(indirizzo);
  // With exactly one address, it is moved straight into the recipient list, which leaves the menu
  // empty.
  if (indirizzi.size() == 1) ScegliIndirizzo(popMail->actions().constFirst());
}

void TfmPuxInviaMail::AggiungiAllegato(const QString& percorso) {
  if (percorso.isEmpty()) return;
  // Each path becomes a top-level item with the path in column 0, which Allegati and ApriAllegato
  // read back; the same path can be added twice.
  auto* item = new QTreeWidgetItem(lsAll, {percorso});
  item->setToolTip(0, percorso);
}

QAction* TfmPuxInviaMail::VoceIndirizzo(const QString& indirizzo) const {
  for (QAction* a : popMail->actions())
    if (QString(a->text()).remove(QLatin1Char('&')) == indirizzo) return a;
  return nullptr;
}

void TfmPuxInviaMail::ScegliIndirizzo(QAction* voce) {
  if (!voce) return;
  // Menus may add an accelerator's "&" to a caption.
  const QString indirizzo = QString(voce->text()).remove(QLatin1Char('&'));
  if (indirizzo == kNessunIndirizzo) return;
  auto* item = new QListWidgetItem(PuxImmagine(QStringLiteral("Z_SMTPPARM")), indirizzo);
  lsMailTo->addItem(item);
  // The action is taken out of the menu at once, but deleteLater waits for the event loop because
  // this call can come from that action's own triggered signal.
  popMail->removeAction(voce);
  voce->deleteLater();
}

void TfmPuxInviaMail::CancellaDestinatario() {
  QListWidgetItem* item = lsMailTo->currentItem();
  // A current row that is no longer selected is not removed, which matches the enabled state
  // PreparaMenu gives "Cancella".
  if (!item || !item->isSelected()) return;
  const QString indirizzo = item->text();
  delete lsMailTo->takeItem(lsMailTo->row(item));
  // The address goes back as a new action at the end of the menu, so it can be chosen again.
  popMail->addAction(indirizzo);
}

void TfmPuxInviaMail::CancellaAllegato() {
  QTreeWidgetItem* item = lsAll->currentItem();
  if (!item || !item->isSelected()) return;
  // Deleting a QTreeWidgetItem also takes it out of the tree.
  delete item;
}

void TfmPuxInviaMail::ApriAllegato() {
  QTreeWidgetItem* item = lsAll->currentItem();
  if (!item) return;
  const QFileInfo file(item->text(0));
  // Paths that are missing or that name a folder are skipped without a message.
  if (!file.isFile()) return;
  TKvAttShell shell;
  shell.SetFileName(file.fileName());
  shell.SetDirectory(file.absolutePath());
  const KvStatus opened = shell.Execute();
  if (!opened) KvShowFailure(opened.failure());
}

void TfmPuxInviaMail::PreparaMenu(QWidget* lista) {
  // Any widget other than lsMailTo is treated as the attachment list.
  const bool destinatari = lista == lsMailTo;
  acCancellaMail->setVisible(destinatari);
  acCancellaAllegato->setVisible(!destinatari);
  acApri->setVisible(!destinatari);
  // Enabled states are worked out for both lists whichever one is shown, each needing a current
  // item that is also selected.
  const QListWidgetItem* mail = lsMailTo->currentItem();
  acCancellaMail->setEnabled(mail && mail->isSelected());
  const QTreeWidgetItem* allegato = lsAll->currentItem();
  const bool conAllegato = allegato && allegato->isSelected();
  acCancellaAllegato->setEnabled(conAllegato);
  acApri->setEnabled(conAllegato);
}

QString TfmPuxInviaMail::Mittente() const { return edMailMitt->text(); }
QString TfmPuxInviaMail::Oggetto() const { return edOgg->text(); }
QString TfmPuxInviaMail::Testo() const { return mTesto->toPlainText(); }

QStringList TfmPuxInviaMail::Destinatari() const {
  QStringList out;
  for (int i = 0; i < lsMailTo->count(); ++i) out << lsMailTo->item(i)->text();
  return out;
}

QStringList TfmPuxInviaMail::Allegati() const {
  QStringList out;
  for (int i = 0; i < lsAll->topLevelItemCount(); ++i) out << lsAll->topLevelItem(i)->text(0);
  return out;
}

bool TfmPuxInviaMail::eventFilter(QObject* watched, QEvent* event) {
  // Only the Delete key is handled here; every other event goes to the base filter.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    if (watched == lsMailTo) {
      CancellaDestinatario();
      // Returning true consumes the key, so the list does not process it as well.
      return true;
    }
    if (watched == lsAll) {
      CancellaAllegato();
      return true;
    }
  }
  return TfmKvDialog::eventFilter(watched, event);
}

void TfmPuxInviaMail::aggiornaInvia() {
  // All three must hold: for example, with a sender and the subject "Offerta" but no recipient
  // yet, "Invia" stays disabled.
  SetOkEnabled(!edOgg->text().isEmpty() && lsMailTo->count() > 0 && !edMailMitt->text().isEmpty());
}

void TfmPuxInviaMail::aggiungiFile() {
  // A hook set in ScegliFile replaces the standard dialog; a cancelled dialog returns an empty
  // path, which AggiungiAllegato ignores.
  const QString percorso = ScegliFile ? ScegliFile(this)
                                      : QFileDialog::getOpenFileName(this, QStringLiteral("Aggiungi allegato"), QString(),
                                                                     QStringLiteral("Tutti i file (*.*)"));
  AggiungiAllegato(percorso);
}

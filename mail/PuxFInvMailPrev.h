#pragma once

#include "TfmKvDialog.h"

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;

// "Invia e-Mail  preventivo": the message of a quote request before it is
// sent. The caller fills the sender, the supplier's addresses (offered in
// the address menu, each one once) and the request file; the user picks the
// recipients, writes subject and text and adds or removes attachments.
// "Invia" is enabled only with a subject, a recipient and a sender.
class TfmPuxInviaMail : public TfmKvDialog {
  Q_OBJECT
 public:
  explicit TfmPuxInviaMail(QWidget* parent = nullptr);

  static const QString kNessunIndirizzo;

  QLineEdit* edMailMitt;
  QListWidget* lsMailTo;
  QLineEdit* edOgg;
  QPlainTextEdit* mTesto;
  QTreeWidget* lsAll;
  QAction* acAdd;
  QAction* acAddFile;
  QToolButton* btAdd;
  QToolButton* btAddFile;
  QMenu* popMail;
  QMenu* popMenu;
  QAction* acCancellaMail;
  QAction* acCancellaAllegato;
  QAction* acApri;

  void SetMittente(const QString& mittente);
  // The supplier's addresses in the address menu (the placeholder item
  // when there are none); a single address is chosen at once.
  void ImpostaIndirizzi(const QStringList& indirizzi);
  void AggiungiAllegato(const QString& percorso);

  // The address menu's item of the caption (null when absent), and choosing it.
  QAction* VoceIndirizzo(const QString& indirizzo) const;
  void ScegliIndirizzo(QAction* voce);
  // The selected recipient goes back into the address menu.
  void CancellaDestinatario();
  void CancellaAllegato();
  // Opens the selected attachment with its program, when the file exists.
  void ApriAllegato();
  // Builds the context menu for the list and tells which items show.
  void PreparaMenu(QWidget* lista);

  QString Mittente() const;
  QString Oggetto() const;
  QString Testo() const;
  QStringList Destinatari() const;  // in the order shown (sorted)
  QStringList Allegati() const;

  // The file chooser of "Aggiungi allegato" (a test puts its own).
  std::function<QString(QWidget* parent)> ScegliFile;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void aggiornaInvia();
  void aggiungiFile();
};

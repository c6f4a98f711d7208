#pragma once

#include "KvResult.h"
#include "TfmKvDialog.h"

#include <QString>
#include <QStringList>

class QListWidget;
class TfrPuxPreventivi;

// The quote request of a procedure sent to one invited supplier: printed to
// a PDF file named after the supplier, then handed to the user's mail
// program or composed and sent by the program itself, which keeps a log of
// every message sent.

// One request ready to be mailed.
struct TMailPreventivo {
  int iPreId = -1;
  int iBenId = -1;
  QString ragioneSociale;
  QString file;
};

// The request file renamed for its supplier: ".pdf" becomes "-", the first
// 15 characters of the business name without characters a file name cannot
// hold nor blanks, and ".pdf".
QString MailNomeFileFornitore(const QString& percorso, const QString& ragioneSociale);

// The first request print of the mail set for the procedure (0: none).
KvResult<int> MailStampaPredefinita(int iPreId);

// Prints the request of the procedure (print reportId of the mail set) for
// the supplier the user chooses, into the request folder, and names the
// file after the supplier. A failure without text: the user cancelled.
KvResult<TMailPreventivo> MailStampaPreventivo(int iPreId, const QString& numero, int reportId, QWidget* parent = nullptr);

// Records one message sent in the mail log.
KvStatus MailRegistraInvio(int iPreId, int iBenId, const QString& oggetto, const QString& testo, const QString& mittente,
                           const QString& destinatario);

// The composing window for the request; on "Invia" sends it, records it
// and confirms. False when nothing was sent (cancelled, or told why).
bool MailComponiEInvia(const TMailPreventivo& preventivo, QWidget* parent = nullptr);

// The mail button: print, then hand the file to the mail program (mail
// route 0) or compose and send it (route 1). The chosen supplier is
// cleared at the end, whatever happened.
void MailPreventivo(int iPreId, const QString& numero, int reportId, QWidget* parent = nullptr);

// Sets up the mail button of a procedures frame (enabled unless mail is
// switched off in the parameters; its menu lists the mail set's prints).
void MailImpostaPreventivi(TfrPuxPreventivi& frame);

// "Seleziona il Fornitore": the invited suppliers of a procedure, one to
// choose.
class TfmMailSceltaFornitore : public TfmKvDialog {
  Q_OBJECT
 public:
  explicit TfmMailSceltaFornitore(QWidget* parent = nullptr);
  KvStatus Carica(int iPreId);
  QListWidget* lsFornitori;
  int Scelto() const;
  QString RagioneSociale() const;
};

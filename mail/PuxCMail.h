#pragma once

#include "KvResult.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QTextStream;

// Outgoing-mail settings, as read from the configuration file at each sending.
// How the connection to the server is protected: Automatica uses TLS from
// the first byte on port 465 and STARTTLS elsewhere when the server offers
// it (plain only with a server that offers neither); StartTls refuses a
// server without it; Tls is TLS from the first byte on any port.
enum class TMailSicurezza { Automatica, StartTls, Tls };

struct TMailImpostazioni {
  QString Server;
  int Porta = 25;
  bool Autenticazione = false;
  QString Utente;
  QString Password;  // as stored: a reference to the secret store, never the password
  QString Mittente;
  TMailSicurezza Sicurezza = TMailSicurezza::Automatica;
  QString Certificato;  // the server's own certificate (PEM), for a server outside the public authorities
};

// One message ready to be sent: recipients, subject and text in any
// language (sent as UTF-8), attachments by path.
struct TMailMessaggio {
  QString Mittente;
  QStringList Destinatari;
  QString Oggetto;
  QString Testo;
  QStringList Allegati;
  QDateTime Data;
};

// The mail sender: reads the outgoing-mail settings of the installation,
// sends messages over SMTP, and answers the mail-related questions of the
// procedures (a supplier's addresses, the request folder, the seat's name).
class TMail {
 public:
  // Reads whether the configuration file exists, its server and sender, and
  // creates the configuration folder when missing.
  TMail();

  // The configuration file read: the user's copy, else the one shipped
  // with the installation, else where it will be written.
  static QString FileConfigurazione();
  // The file naming the folder where the request files are saved.
  static QString FileCartella();
  // Where the settings window writes it.
  static QString FileCartellaDaScrivere();
  // Reads the settings file now; a missing file gives the defaults.
  static TMailImpostazioni LeggiImpostazioni();
  // Writes the settings into the file, keeping the lines of other keys;
  // a non-empty password replaces the stored one (kept in the secret
  // store, the file holding only its reference).
  static KvStatus ScriviImpostazioni(const TMailImpostazioni& impostazioni, const QString& nuovaPassword = {});

  // The reference the settings file keeps in place of a password, and back.
  static KvResult<QString> CifraPassword(const QString& chiara);
  static KvResult<QString> DecifraPassword(const QString& cifrata);

  // The path read at creation: empty when the file did not exist then.
  QString PercorsoConfigurazione() const { return m_percorso; }
  QString Server() const { return m_server; }
  QString Mittente() const { return m_mittente; }

  // The supplier's live e-mail addresses (deleted ones left out).
  KvResult<QStringList> IndirizziBeneficiario(int ibenId) const;
  // Builds a message from the configured sender and sends it; attachments
  // whose file no longer exists are left out.
  KvStatus InviaMail(const QString& oggetto, const QString& testo, const QStringList& allegati,
                     const QStringList& destinatari, bool* protetta = nullptr) const;
  // Sends the message with the settings read now; protetta tells whether
  // the connection was protected (TLS) when it succeeded.
  KvStatus SpedisciMessaggio(const TMailMessaggio& messaggio, bool* protetta = nullptr) const;
  // Hands the message to the user's own mail program.
  KvStatus InviaMailEsterna(const QStringList& allegati, const QString& oggetto, const QString& indirizzo,
                            const QString& nome, const QString& mittente, const QString& nomeMittente,
                            const QString& testo) const;
  // The folder where request files are saved; empty (and the file created
  // empty) when it was never set.
  QString CartellaPreventivi() const;
  // The name of the working institute's seat.
  KvResult<QString> SedeIstituto() const;

 private:
  QString m_percorso;
  QString m_server;
  QString m_mittente;
};

// The process-wide sender, created at first use.
TMail& Mail();
// Makes the process-wide sender read the settings again (after they are
// saved, and between tests).
void MailReimposta();

// The message as sent over SMTP (headers and MIME body, CRLF lines).
QByteArray MailComponiMessaggio(const TMailMessaggio& messaggio);

// Sends the short test message of the settings to the address; the text
// tells the outcome (and warns when the connection was not protected).
KvResult<QString> MailProvaInvio(const QString& destinatario);

// "smtp-test --to ADDRESS": sends a short test message with the configured
// settings; 0 sent, 1 the server's error, 2 bad usage.
int MailComandoProvaSmtp(const QStringList& args, QTextStream& out, QTextStream& err);

// Registers the mail commands of the command line ("smtp-test").
void MailRegistraFinestre();

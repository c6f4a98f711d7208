#pragma once

#include "KvResult.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// "Imposta Parametri Server": the outgoing-mail settings (server, port,
// protection of the connection, login, password, sender) and the folder
// where quote requests are saved as PDF, with a test message. The password
// is kept in the secret store; the field shows empty, and what is typed
// there replaces the stored one.
class TfmParmSmtp : public QWidget {
  Q_OBJECT
 public:
  explicit TfmParmSmtp(QWidget* parent = nullptr);

  QTabWidget* pcPagine;
  QWidget* tsMail;
  QWidget* tsCartella;
  QLineEdit* edServer;
  QSpinBox* sePorta;
  QComboBox* cbSicurezza;
  QLabel* lbSicurezza;
  QCheckBox* ckAutenticazione;
  QLineEdit* edUtente;
  QLineEdit* edPassword;
  QLineEdit* edMittente;
  QLineEdit* edCertificato;
  QPushButton* buProva;
  QLineEdit* edDirectory;
  QPushButton* buSeleziona;
  QPushButton* buOk;
  QPushButton* buAnnulla;
  QPushButton* buApplica;

  bool Modificato() const { return m_modificato; }
  // Writes the folder file, then the mail settings; the process-wide sender
  // reads them again. False (told) when something could not be saved.
  bool Applica();
  void Ok();
  // Saves, asks the address and sends the test message, telling the outcome.
  void Prova();

  // The folder chooser and the test address question (a test puts its own;
  // an empty answer cancels).
  std::function<QString(QWidget* parent, const QString& attuale)> ScegliCartella;
  std::function<QString(QWidget* parent, const QString& proposto)> ChiediIndirizzo;

 private:
  void carica();
  void modificato();
  void aggiornaAutenticazione();

  QString m_password;  // the stored reference, kept when no new password is typed
  bool m_modificato = false;
};
